#pragma once

// The plus judge's phone rules: one start and one area at a time, the step
// buttons beside the keypad, and each start's state in the list of starts.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "screens/judge/seat_logic.hpp"
#include "shared/live/protocol.hpp"

namespace velto::screens::plus {

// Where the phone is in a start: an area index, or the review.
struct PhoneStep {
  bool review = false;
  std::size_t area = 0;
  static PhoneStep reviewStep() { return {true, 0}; }
  static PhoneStep areaStep(std::size_t area) { return {false, area}; }
  friend bool operator==(const PhoneStep&, const PhoneStep&) = default;
};

// Large down, small down, small up, large up, in centipoints.
std::array<std::int64_t, 4> areaSteps(const shared::ScoringArea& area);
// "−0,1", "+1".
std::string stepLabel(std::int64_t cp);
// The text after a step, kept between 0 and the maximum and not snapped to
// the step; none when the step cannot move the value.
std::optional<std::string> stepped(std::string_view text, std::int64_t step,
                                   const shared::ScoringArea& area);
bool canStep(std::string_view text, std::int64_t step, const shared::ScoringArea& area);

// The first area without a text, or the review when each has one.
PhoneStep openingStep(const shared::SeatView& view,
                      const std::map<std::string, std::string>& typed);
// The start on the floor; else the last called and not DNF; else the first.
std::optional<std::string> defaultEntry(const shared::SeatView& view);
// "Další: {name}", on the last area "Zkontrolovat".
std::string nextLabel(const shared::SeatView& view, std::size_t area);

// What the phone's list says of a start.
struct PlusEntryFacts {
  bool sending = false;
  bool changed = false;
};
judging::EntryState plusEntryState(const shared::SeatEntry& entry, PlusEntryFacts facts);

// "{area}: {value}", the value "bez hodnoty" while empty.
std::string valueName(std::string_view area, std::string_view text);

// The line under the review's dock.
struct ReviewFacts {
  bool failed = false;
  bool locked = false;
  bool clean = false;
  std::int64_t submittedAtMs = 0;
  std::vector<std::string> missing;  // names of empty or wrong areas
  bool scored = false;
};
std::string reviewLine(const ReviewFacts& facts);
// "Odeslat opravu č. {number}" or "Odeslat č. {number}".
std::string reviewSendLabel(const shared::SeatView& view, const std::string& entry, bool scored);

}  // namespace velto::screens::plus
