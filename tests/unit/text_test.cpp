/*
 * Checks the text helpers and the time parser against tables, with each row labelled so a failure
 * names its case. Trimming and its limit count letters, not UTF-8 bytes. Times with an offset are
 * compared as UTC milliseconds.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/iso_time.hpp"
#include "platform/text.hpp"

using velto::platform::daysFromCivil;
using velto::platform::joinNonEmpty;
using velto::platform::trimmedText;

namespace {

TEST(TrimmedText, TrimsLikeAPageAndCountsCharactersNotBytes) {
  struct Case {
    const char* name;
    std::string text;
    std::size_t limit;
    std::string expected;
  };
  // No-break space, byte order mark and em space are trimmed like ASCII blanks, and the limit
  // applies after trimming.
  const std::vector<Case> cases = {
      {"plain", "  Nedostavili se \n", 100, "Nedostavili se"},
      {"no-break space and byte order mark", "\u00a0\ufeffZraněná\u2003", 100, "Zraněná"},
      {"only white space", " \t\u00a0", 100, ""},
      {"cut after trimming", "  žluťoučký kůň", 5, "žluťo"},
      {"a cut never splits a letter", "řřř", 2, "řř"},
      {"inner space kept", "a  b", 100, "a  b"},
      {"nothing allowed", "abc", 0, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(trimmedText(c.text, c.limit), c.expected) << c.name;
}

TEST(JoinNonEmpty, SkipsEmptyParts) {
  EXPECT_EQ(joinNonEmpty({"a", "", "b", ""}, " · "), "a · b");
  EXPECT_EQ(joinNonEmpty({"", ""}, ", "), "");
}

TEST(DaysFromCivil, CountsFromTheUnixEpoch) {
  EXPECT_EQ(daysFromCivil(1970, 1, 1), 0);
  // 1970 to 1999 hold 10,957 days, and January plus February of the leap year 2000 add 60.
  EXPECT_EQ(daysFromCivil(2000, 3, 1), 11'017);
  EXPECT_EQ(daysFromCivil(2026, 12, 16), 20'803);
  EXPECT_EQ(daysFromCivil(1969, 12, 31), -1);
}

}  // namespace

namespace {

TEST(ParseIsoTime, ReadsTheServersTimesAndRefusesTheRest) {
  using velto::platform::parseIsoTime;
  using velto::platform::utcMsOf;
  struct Case {
    const char* text;
    std::optional<int64_t> utcMs;  // nothing: read as a wall time
    bool readable;
  };
  // Midnight UTC of that day: 20,803 days times 86,400,000 ms.
  const int64_t day = daysFromCivil(2026, 12, 16) * 86'400'000;
  // The expected values drop the .250 fraction, read second 60 as 59, and accept a space separator
  // and +0100; month 13, hour 24 and trailing text are refused.
  const std::vector<Case> cases = {
      {"2026-12-16T09:05:00Z", day + (9 * 60 + 5) * 60'000, true},
      {"2026-12-16T10:05:00.250+01:00", day + (9 * 60 + 5) * 60'000, true},
      {"2026-12-16 10:05+0100", day + (9 * 60 + 5) * 60'000, true},
      {"2026-12-16T09:04:60Z", day + (9 * 60 + 4) * 60'000 + 59'000, true},
      {"2026-12-16T10:05", std::nullopt, true},
      {"2026-13-16T10:05Z", std::nullopt, false},
      {"2026-12-16T24:00Z", std::nullopt, false},
      {"2026-12-16T10:05Z trailing", std::nullopt, false},
      {"", std::nullopt, false},
  };
  for (const auto& c : cases) {
    const auto time = parseIsoTime(c.text);
    ASSERT_EQ(time.has_value(), c.readable) << c.text;
    if (!time) continue;
    // A time without an offset parses but has no UTC value to compare.
    EXPECT_EQ(time->offsetMinutes.has_value(), c.utcMs.has_value()) << c.text;
    if (c.utcMs) EXPECT_EQ(utcMsOf(*time), *c.utcMs) << c.text;
  }
}

}  // namespace
