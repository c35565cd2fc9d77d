/*
 * Tests the point helpers, which work in integer hundredths of a point. formatPoints writes the
 * fewest decimals, formatScore always writes two, and formatAverage rounds to the decimals the
 * step needs. parsePoints reads typed text with a comma or a point as the separator. unfinished
 * spots a number still being typed, and pointsProblem picks the text shown for a value that does
 * not fit. Round trips and the 64-bit limits are checked as well.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "judge/points.hpp"

using namespace velto::judge;

namespace {

// 850 gives "8,5" as a figure and "8,50" as a score, and 1000 gives "10" and "10,00".
TEST(Points, FormatsJudgesFiguresAndScores) {
  struct Case {
    std::int64_t cp;
    std::string points;
    std::string score;
  };
  const std::vector<Case> cases = {
      {850, "8,5", "8,50"},  {1000, "10", "10,00"},       {825, "8,25", "8,25"},
      {805, "8,05", "8,05"}, {50, "0,5", "0,50"},         {5, "0,05", "0,05"},
      {0, "0", "0,00"},      {1025, "10,25", "10,25"},    {10, "0,1", "0,10"},
      {1, "0,01", "0,01"},   {100000, "1000", "1000,00"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(formatPoints(c.cp), c.points) << c.cp;
    EXPECT_EQ(formatScore(c.cp), c.score) << c.cp;
  }
}

// A step that is a multiple of 100 needs no decimals, a multiple of 10 needs one, and anything
// else needs two. Zero and negative steps fall into the last group.
TEST(Points, StepDecimals) {
  struct Case {
    std::int64_t step;
    int decimals;
  };
  const std::vector<Case> cases = {{100, 0}, {200, 0}, {10, 1}, {50, 1},  {1, 2},
                                   {5, 2},   {25, 2},  {0, 2},  {-100, 2}};
  for (const auto& c : cases) EXPECT_EQ(stepDecimals(c.step), c.decimals) << c.step;
}

// Rounding goes to the step's number of decimals, not to the step itself. 837 on the 50 step needs
// one decimal and gives "8,4", not "8,5". A half goes up: 805 on the 10 step gives "8,1", and 850
// on the 100 step gives "9".
TEST(Points, FormatsAveragesToTheDecimalsOfTheStep) {
  struct Case {
    std::int64_t cp;
    std::int64_t step;
    std::string text;
  };
  const std::vector<Case> cases = {
      {803, 10, "8,0"}, {805, 10, "8,1"}, {825, 10, "8,3"}, {995, 10, "10,0"},  {950, 50, "9,5"},
      {837, 50, "8,4"}, {849, 100, "8"},  {850, 100, "9"},  {804, 5, "8,04"},   {833, 1, "8,33"},
      {0, 10, "0,0"},   {4, 10, "0,0"},   {0, 0, "0,00"},   {1049, 0, "10,49"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(formatAverage(c.cp, c.step), c.text) << c.cp << "/" << c.step;
}

// Surrounding spaces, tabs and newlines are trimmed, and leading zeros are accepted. At most two
// decimals are read. Signs, letters, inner spaces and a second separator are rejected, and a
// figure too large for 64 bits gives nullopt rather than wrapping.
TEST(Points, ParsesWhatAJudgeTypes) {
  struct Case {
    std::string typed;
    std::optional<std::int64_t> cp;
  };
  const std::vector<Case> cases = {
      {"8,5", 850},
      {"8.5", 850},
      {"  8,5 ", 850},
      {"\t8,5\n", 850},
      {"08,5", 850},
      {"8", 800},
      {"85", 8500},
      {"0,05", 5},
      {"8,29", 829},
      {"10,25", 1025},
      {"0", 0},
      {"8,255", std::nullopt},
      {"8,", std::nullopt},
      {"8.", std::nullopt},
      {",5", std::nullopt},
      {".5", std::nullopt},
      {"8,5,1", std::nullopt},
      {"8.5.1", std::nullopt},
      {"8,5.", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"-8", std::nullopt},
      {"+8", std::nullopt},
      {"8a", std::nullopt},
      {"8 ,5", std::nullopt},
      {"osm", std::nullopt},
      {"99999999999999999999", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parsePoints(c.typed), c.cp) << "[" << c.typed << "]";
}

// Values come from the server: every 64-bit input is formatted and read
// exactly, without overflowing on the way.
TEST(Points, TheEdgesOfSixtyFourBitsFormatAndParseExactly) {
  constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t min = std::numeric_limits<std::int64_t>::min();
  struct Average {
    std::int64_t cp;
    std::int64_t step;
    std::string text;
  };
  // The maximum is 92233720368547758,07 points. With no decimals it rounds down to ...58. The
  // minimum's ,08 becomes ,1 at one decimal, rounding away from zero.
  const std::vector<Average> averages = {
      {max, 100, "92233720368547758"},
      {max, 10, "92233720368547758,1"},
      {max, 1, "92233720368547758,07"},
      {max - 57, 100, "92233720368547758"},  // ...57,50: a tie goes up
      {max - 58, 100, "92233720368547757"},
      {min, 100, "-92233720368547758"},
      {min, 10, "-92233720368547758,1"},
      {min, 1, "-92233720368547758,08"},
  };
  for (const auto& c : averages) {
    EXPECT_EQ(formatAverage(c.cp, c.step), c.text) << c.cp << " on " << c.step;
  }
  EXPECT_EQ(formatScore(max), "92233720368547758,07");
  // The magnitude of the minimum cannot be held as a positive 64-bit value, yet it is written
  // exactly. -805 on the 10 step gives "8,1", so the half goes away from zero.
  EXPECT_EQ(formatAverageMagnitude(min, 1), "92233720368547758,08");
  EXPECT_EQ(formatAverageMagnitude(min + 1, 1), "92233720368547758,07");
  EXPECT_EQ(formatAverageMagnitude(-805, 10), "8,1");

  struct Parse {
    std::string typed;
    std::optional<std::int64_t> cp;
  };
  // "...58,07" is exactly the maximum, and anything above it is rejected rather than wrapped.
  // Thirty leading zeros still read as 850.
  const std::vector<Parse> parses = {
      {"92233720368547758", 9'223'372'036'854'775'800},
      {"92233720368547758,07", max},
      {"92233720368547758,08", std::nullopt},
      {"92233720368547758,1", std::nullopt},
      {"92233720368547759", std::nullopt},
      {"922337203685477580", std::nullopt},
      {"9223372036854775807", std::nullopt},
      {"00000000000000000000000000008,5", 850},
  };
  for (const auto& c : parses) EXPECT_EQ(parsePoints(c.typed), c.cp) << "[" << c.typed << "]";
}

// Unfinished means digits followed by one trailing separator, with spaces trimmed. A lone
// separator, a doubled one or a letter before it does not count.
TEST(Points, TellsANumberStillBeingTyped) {
  struct Case {
    std::string typed;
    bool unfinished;
  };
  const std::vector<Case> cases = {{"8,", true},  {"8.", true},   {" 12, ", true}, {"8,5", false},
                                   {"8", false},  {",", false},   {"", false},     {"8,,", false},
                                   {"a,", false}, {"8,5,", false}};
  for (const auto& c : cases) EXPECT_EQ(unfinished(c.typed), c.unfinished) << "[" << c.typed << "]";
  // What is unfinished is no value yet, and so shows no problem of its own.
  EXPECT_FALSE(parsePoints("8,").has_value());
}

// A missing value gets the not-a-number text. Above the maximum or below zero gets the maximum
// text, and step 0 turns the step check off. The maximum and step appear as formatPoints writes
// them: step 100 shows 1, step 25 shows 0,25.
TEST(Points, SaysWhyAValueDoesNotFit) {
  struct Case {
    std::optional<std::int64_t> cp;
    std::int64_t max;
    std::int64_t step;
    std::optional<std::string> problem;
  };
  const std::vector<Case> cases = {
      {std::nullopt, 1000, 50, "Zadejte číslo."},
      {825, 1000, 50, "Po 0,5 b."},
      {1050, 1000, 50, "Nejvýš 10 b."},
      {1050, 1000, 0, "Nejvýš 10 b."},
      {825, 1000, 0, std::nullopt},
      {825, 1000, 10, "Po 0,1 b."},
      {-50, 1000, 50, "Nejvýš 10 b."},
      {1000, 1000, 50, std::nullopt},
      {0, 1000, 50, std::nullopt},
      {8500, 1000, 10, "Nejvýš 10 b."},
      {850, 1050, 100, "Po 1 b."},
      {829, 1025, 25, "Po 0,25 b."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pointsProblem(c.cp, c.max, c.step), c.problem)
        << c.cp.value_or(-1) << " max " << c.max << " step " << c.step;
  }
}

// Every value from 0 to 100000 hundredths parses back from both forms. The score form must have
// exactly two digits after its comma.
TEST(Points, EveryFigureReadsBackExactly) {
  for (std::int64_t cp = 0; cp <= 100'000; ++cp) {
    const std::string points = formatPoints(cp);
    ASSERT_EQ(parsePoints(points), cp) << points;
    const std::string score = formatScore(cp);
    const auto comma = score.find(',');
    ASSERT_NE(comma, std::string::npos) << score;
    ASSERT_EQ(score.size() - comma - 1, 2u) << score;
    ASSERT_EQ(parsePoints(score), cp) << score;
  }
}

}  // namespace
