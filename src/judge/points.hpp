#pragma once

// Points are integer centipoints everywhere: 850 is 8,5 points. These turn
// them into the Czech text a judge reads and back, exactly, without ever
// passing through floating point.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velto::judge {

// The shortest form: 850 "8,5", 1000 "10", 805 "8,05". For cp >= 0; a caller
// that shows a negative value writes the sign (U+2212) itself.
std::string formatPoints(std::int64_t cp);

// Always two decimals, for the columns of a results table: 850 "8,50".
std::string formatScore(std::int64_t cp);

// An average rounded half up to the decimals of the area's step (not to a
// multiple of the step): 837 on a step of 50 reads "8,4". For cp >= 0.
std::string formatAverage(std::int64_t cp, std::int64_t stepCp);
// formatAverage of |cp|, for a caller that writes the sign itself; exact for
// every cp, the lowest included, whose magnitude int64 cannot hold.
std::string formatAverageMagnitude(std::int64_t cp, std::int64_t stepCp);

// 0 for whole-point steps, 1 for tenths, 2 otherwise (0 and below included).
int stepDecimals(std::int64_t stepCp);

// Digits, optionally a comma or point and one or two digits, white space
// around allowed; anything else is none, and so is a value whose centipoints
// int64 cannot hold. Digits alone are whole points.
std::optional<std::int64_t> parsePoints(std::string_view typed);

// "8," or "8.": a number still being typed, neither wrong nor a value.
bool unfinished(std::string_view typed);

// Why a value does not fit an area, or none when it does.
std::optional<std::string> pointsProblem(std::optional<std::int64_t> cp, std::int64_t maxCp,
                                         std::int64_t stepCp);

}  // namespace velto::judge
