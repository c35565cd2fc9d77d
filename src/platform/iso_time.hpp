#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace velto::platform {

// An ISO 8601 date and time as the server writes it ("2026-12-16T09:05:00Z",
// with or without seconds, fraction and offset).
struct IsoTime {
  std::int64_t days = 0;  // since 1970-01-01
  std::int64_t secondOfDay = 0;
  std::optional<std::int64_t> offsetMinutes;  // none: a wall time already
};

// Nothing for any other text. A leap second reads as the second before it.
std::optional<IsoTime> parseIsoTime(std::string_view iso);

// Milliseconds since the Unix epoch; only for a time with an offset.
inline std::int64_t utcMsOf(const IsoTime& time) {
  return time.days * 86'400'000 + time.secondOfDay * 1000 - time.offsetMinutes.value_or(0) * 60'000;
}

// A moment's offset from UTC in the device's own time zone, and in Prague's.
std::int64_t deviceOffsetMs(std::int64_t utcMs);
std::int64_t pragueOffsetMs(std::int64_t utcMs);

// Milliseconds since local midnight of a moment, given its zone's offset.
inline std::int64_t msOfDay(std::int64_t utcMs, std::int64_t offsetMs) {
  constexpr std::int64_t dayMs = 86'400'000;
  const std::int64_t ofDay = (utcMs + offsetMs) % dayMs;
  return ofDay < 0 ? ofDay + dayMs : ofDay;
}

}  // namespace velto::platform
