#pragma once

// How far a judge's place is through its category, read from the seat view.
// Progress only reads the view aloud: whether the category may be confirmed is
// the server's `can_confirm`.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "shared/live/protocol.hpp"

namespace velto::judge {

struct SeatProgress {
  std::int64_t done = 0;
  std::int64_t total = 0;
  std::vector<std::int64_t> remaining;  // start numbers, in the view's order
  friend bool operator==(const SeatProgress&, const SeatProgress&) = default;
};

enum class ProgressMark { Done, Dnf, Live, Todo };

// "done", "dnf", "live" or "todo".
std::string_view progressMarkText(ProgressMark mark);

// Whether the view's place has done its part on one start; a DNF start needs
// nothing more from anybody.
bool judgedBySeat(const shared::SeatView& view, const shared::SeatEntry& entry);

SeatProgress seatProgress(const shared::SeatView& view);

// Start numbers as a short reading: 21, 24–26, 30.
std::string numberRuns(std::vector<std::int64_t> numbers);

std::vector<ProgressMark> progressMarks(const shared::SeatView& view);

// "HH:MM" of a server time stamp on the device's own clock and time zone.
std::string clockTime(std::int64_t ms);

// "č. {number} {title}", or "Start" when the view does not name the start.
std::string startName(const shared::SeatView& view, const std::string& entry);

}  // namespace velto::judge
