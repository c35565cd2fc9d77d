/*
 * Parses the ISO 8601 date-times the server writes into a day count, a second of the day and an
 * optional offset, and reads zone offsets from ICU. parseIsoTime moves one cursor through the
 * text, reading each numeric field through readDigits and each separator through expect; a wrong
 * character, an out-of-range field or any leftover text yields nothing. Both offset helpers share
 * offsetIn, which asks an ICU zone for its total offset at a given moment.
 */
#include "platform/iso_time.hpp"

#include <unicode/timezone.h>

#include <algorithm>
#include <memory>

#include "platform/text.hpp"

namespace velto::platform {

namespace {

// Moves past one character only when it is one of `one_of`; at the end of the text or on any other
// character it returns false and leaves `pos` where it was.
bool expect(std::string_view text, std::size_t& pos, std::string_view one_of) {
  if (pos >= text.size() || one_of.find(text[pos]) == std::string_view::npos) return false;
  ++pos;
  return true;
}

}  // namespace

std::optional<IsoTime> parseIsoTime(std::string_view iso) {
  std::size_t pos = 0;
  const auto year = readDigits(iso, pos, 4);
  if (!year || !expect(iso, pos, "-")) return std::nullopt;
  const auto month = readDigits(iso, pos, 2);
  if (!month || !expect(iso, pos, "-")) return std::nullopt;
  const auto day = readDigits(iso, pos, 2);
  // The date and the time may be split by T, t or a space, so "2026-12-16 09:05" parses as well.
  if (!day || !expect(iso, pos, "Tt ")) return std::nullopt;
  const auto hour = readDigits(iso, pos, 2);
  if (!hour || !expect(iso, pos, ":")) return std::nullopt;
  const auto minute = readDigits(iso, pos, 2);
  // Month 1–12, day 1–31, hour 0–23 and minute 0–59 are checked before the optional seconds;
  // anything outside is refused.
  if (!minute || *month < 1 || *month > 12 || *day < 1 || *day > 31 || *hour > 23 || *minute > 59) {
    return std::nullopt;
  }
  std::int64_t second = 0;
  if (pos < iso.size() && iso[pos] == ':') {
    ++pos;
    const auto s = readDigits(iso, pos, 2);
    if (!s || *s > 60) return std::nullopt;
    second = std::min<std::int64_t>(*s, 59);  // a leap second reads as the one before
    // A fraction after '.' or ',' needs at least one digit and is skipped: it never reaches the
    // result.
    if (pos < iso.size() && (iso[pos] == '.' || iso[pos] == ',')) {
      ++pos;
      const std::size_t from = pos;
      while (pos < iso.size() && iso[pos] >= '0' && iso[pos] <= '9') ++pos;
      if (pos == from) return std::nullopt;
    }
  }
  // For 09:05:30 secondOfDay is (9*60+5)*60+30 = 32730; the offset stays empty, so text that ends
  // here is a wall time.
  IsoTime out{daysFromCivil(*year, *month, *day), (*hour * 60 + *minute) * 60 + second, {}};
  if (pos == iso.size()) return out;
  if (iso[pos] == 'Z' || iso[pos] == 'z') {
    ++pos;
    out.offsetMinutes = 0;
  } else if (iso[pos] == '+' || iso[pos] == '-') {
    const std::int64_t sign = iso[pos] == '-' ? -1 : 1;
    ++pos;
    const auto oh = readDigits(iso, pos, 2);
    if (!oh) return std::nullopt;
    if (pos < iso.size() && iso[pos] == ':') ++pos;
    const auto om = readDigits(iso, pos, 2);
    if (!om || *oh > 23 || *om > 59) return std::nullopt;
    out.offsetMinutes = sign * (*oh * 60 + *om);
  }
  // Any character after the offset, or after the time when no offset form matched, rejects the
  // whole string.
  if (pos != iso.size()) return std::nullopt;
  return out;
}

namespace {
// Standard offset plus daylight saving, in milliseconds; `false` makes ICU read the moment as UTC.
// An ICU failure gives 0, treated as UTC.
std::int64_t offsetIn(const icu::TimeZone& zone, std::int64_t utcMs) {
  std::int32_t raw = 0;
  std::int32_t dst = 0;
  UErrorCode status = U_ZERO_ERROR;
  zone.getOffset(static_cast<UDate>(utcMs), false, raw, dst, status);
  return U_FAILURE(status) ? 0 : raw + dst;
}
}  // namespace

// The device's zone is looked up each time: a person may change it while the
// program runs.
std::int64_t deviceOffsetMs(std::int64_t utcMs) {
  const std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
  return offsetIn(*zone, utcMs);
}

std::int64_t pragueOffsetMs(std::int64_t utcMs) {
  // A function-local static: the Prague zone is built once, on the first call, and reused
  // afterwards.
  static const std::unique_ptr<const icu::TimeZone> prague(
      icu::TimeZone::createTimeZone("Europe/Prague"));
  return offsetIn(*prague, utcMs);
}

}  // namespace velto::platform
