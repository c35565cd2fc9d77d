#include <gtest/gtest.h>

#include <string>
#include <vector>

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
  EXPECT_EQ(daysFromCivil(2000, 3, 1), 11'017);
  EXPECT_EQ(daysFromCivil(2026, 12, 16), 20'803);
  EXPECT_EQ(daysFromCivil(1969, 12, 31), -1);
}

}  // namespace
