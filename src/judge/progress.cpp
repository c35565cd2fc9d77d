/*
 * Reads a seat view into the judge's progress: the number of starts done, the numbers still open,
 * a mark per start, and short texts for number runs, clock times and start names. The counts and
 * marks rest on judgedBySeat, which decides per seat kind whether the place has done its part.
 */
#include "judge/progress.hpp"

#include <algorithm>
#include <memory>

#include "platform/iso_time.hpp"

namespace velto::judge {

std::string_view progressMarkText(ProgressMark mark) {
  switch (mark) {
    case ProgressMark::Done:
      return "done";
    case ProgressMark::Dnf:
      return "dnf";
    case ProgressMark::Live:
      return "live";
    case ProgressMark::Todo:
      return "todo";
  }
  // Reached only for a value outside the enumerators.
  return "todo";
}

bool judgedBySeat(const shared::SeatView& view, const shared::SeatEntry& entry) {
  if (entry.dnf.value_or(false)) return true;
  // A plus seat is done once a score is stored; any other kind needs a confirmed tech record.
  if (view.station.seat_kind == "plus") return entry.score.has_value();
  return entry.tech.has_value() && entry.tech->confirmed;
}

SeatProgress seatProgress(const shared::SeatView& view) {
  SeatProgress progress;
  progress.total = static_cast<std::int64_t>(view.entries.size());
  for (const auto& entry : view.entries) {
    if (judgedBySeat(view, entry)) {
      ++progress.done;
      continue;
    }
    const auto name = view.names.find(entry.entry);
    // A start the view does not name still counts in total but is left out of remaining.
    if (name != view.names.end()) progress.remaining.push_back(name->second.number);
  }
  return progress;
}

std::string numberRuns(std::vector<std::int64_t> numbers) {
  std::sort(numbers.begin(), numbers.end());
  // Sorted and deduplicated first, so input order and repeats do not matter.
  numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
  std::string out;
  auto piece = [&out](const std::string& text) {
    if (!out.empty()) out += ", ";
    out += text;
  };
  std::size_t i = 0;
  while (i < numbers.size()) {
    std::size_t j = i;
    while (j + 1 < numbers.size() && numbers[j + 1] == numbers[j] + 1) ++j;
    // Only runs of three or more collapse: 24, 25, 26 reads "24–26", while 24, 25 stays "24, 25".
    if (j - i >= 2) {
      piece(std::to_string(numbers[i]) + "\u2013" + std::to_string(numbers[j]));
    } else {
      for (std::size_t k = i; k <= j; ++k) piece(std::to_string(numbers[k]));
    }
    i = j + 1;
  }
  return out;
}

std::vector<ProgressMark> progressMarks(const shared::SeatView& view) {
  std::vector<ProgressMark> marks;
  marks.reserve(view.entries.size());
  for (const auto& entry : view.entries) {
    // DNF is checked first because judgedBySeat also returns true for it.
    if (entry.dnf.value_or(false)) {
      marks.push_back(ProgressMark::Dnf);
    } else if (judgedBySeat(view, entry)) {
      marks.push_back(ProgressMark::Done);
    } else if (entry.current) {
      marks.push_back(ProgressMark::Live);
    } else {
      marks.push_back(ProgressMark::Todo);
    }
  }
  return marks;
}

std::string clockTime(std::int64_t ms) {
  // Minutes into the local day: 09:05 is 545, read back as "09" and "05".
  const std::int64_t minutes = platform::msOfDay(ms, platform::deviceOffsetMs(ms)) / 60'000;
  const auto two = [](std::int64_t n) {
    return std::string(1, static_cast<char>('0' + n / 10)) + static_cast<char>('0' + n % 10);
  };
  return two(minutes / 60) + ":" + two(minutes % 60);
}

std::string startName(const shared::SeatView& view, const std::string& entry) {
  const auto name = view.names.find(entry);
  if (name == view.names.end()) return "Start";
  return "č. " + std::to_string(name->second.number) + " " + name->second.title;
}

}  // namespace velto::judge
