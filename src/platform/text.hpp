#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velto::platform {

// Trims Unicode white space and the byte order mark at both ends (as a web
// page's trim would), then keeps at most `limit` characters, never cutting one.
std::string trimmedText(std::string_view text, std::size_t limit);

// The non-empty parts joined by `separator`.
std::string joinNonEmpty(const std::vector<std::string>& parts, std::string_view separator);

// Unicode white space or the byte order mark: what trimming takes away.
bool isTrimmedSpace(std::int32_t codePoint);

// Reads exactly `count` ASCII digits at `pos`, moving past them; none when
// any of them is missing or no digit.
std::optional<std::int64_t> readDigits(std::string_view text, std::size_t& pos, std::size_t count);

// 0..99 as two digits ("07").
std::string twoDigits(std::int64_t n);

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar.
std::int64_t daysFromCivil(std::int64_t year, std::int64_t month, std::int64_t day);

}  // namespace velto::platform
