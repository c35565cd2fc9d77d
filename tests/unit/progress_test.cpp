/*
 * Tests how a seat's progress is read and shown. A plus seat has judged an entry once it is scored
 * or DNF, and a technical seat once its sheet is confirmed or the entry is DNF. Entries get a mark
 * each, sets of start numbers are written as runs, and a start is named by its number and title.
 * Clock times follow the device's time zone, and a judge's own totals are ranked with shared
 * places.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "fakes/device_zone.hpp"
#include "judge/progress.hpp"
#include "judge/rank.hpp"

using namespace velto::judge;
using velto::shared::SeatEntry;
using velto::shared::SeatScore;
using velto::shared::SeatTech;
using velto::shared::SeatView;

namespace {

// A bare entry holding only its id: no score, not DNF, not current.
SeatEntry entry(const std::string& id) {
  SeatEntry e;
  e.entry = id;
  return e;
}

// Start numbers run from 21 in entry order. Every entry gets a name unless a test erases it.
SeatView viewOf(const std::string& kind, std::vector<SeatEntry> entries) {
  SeatView view;
  view.station = {1, kind, 1};
  view.entries = std::move(entries);
  for (std::size_t i = 0; i < view.entries.size(); ++i) {
    view.names[view.entries[i].entry] = {static_cast<std::int64_t>(21 + i), "Titul", "Tým"};
  }
  return view;
}

TEST(Progress, ReadsAPlusSeatsProgressThroughItsCategory) {
  auto scored = entry("e1");
  scored.score = SeatScore{{{"a", 800}}, 800, 1};
  auto dnf = entry("e2");
  dnf.dnf = true;
  auto live = entry("e3");
  live.current = true;
  live.called_at_ms = 5;
  auto aside = entry("e4");
  aside.set_aside = true;
  auto unnamed = entry("e5");
  auto view = viewOf("plus", {scored, dnf, live, aside, unnamed});
  view.names.erase("e5");

  EXPECT_EQ(seatProgress(view), (SeatProgress{2, 5, {23, 24}}));
  EXPECT_EQ(progressMarks(view),
            (std::vector<ProgressMark>{ProgressMark::Done, ProgressMark::Dnf, ProgressMark::Live,
                                       ProgressMark::Todo, ProgressMark::Todo}));
}

TEST(Progress, ATechnicalSeatHasJudgedOnceItsSheetIsConfirmed) {
  struct Case {
    const char* name;
    std::optional<SeatTech> tech;
    std::optional<SeatScore> score;
    bool dnf;
    bool judged;
  };
  // For a technical seat only a confirmed sheet or DNF counts as judged. A score on its own does
  // not.
  const std::vector<Case> cases = {
      {"no sheet", std::nullopt, std::nullopt, false, false},
      {"sheet not confirmed", SeatTech{{}, 0, false, "v1"}, std::nullopt, false, false},
      {"sheet confirmed", SeatTech{{}, 0, true, "v1"}, std::nullopt, false, true},
      {"a score means nothing to a technical seat", std::nullopt, SeatScore{}, false, false},
      {"DNF is always judged", std::nullopt, std::nullopt, true, true},
  };
  for (const auto& c : cases) {
    auto e = entry("e1");
    e.tech = c.tech;
    e.score = c.score;
    if (c.dnf) e.dnf = true;
    const auto view = viewOf("tech", {e});
    EXPECT_EQ(judgedBySeat(view, view.entries[0]), c.judged) << c.name;
  }
}

TEST(Progress, AnEmptyViewHasNoProgressAndNoMarks) {
  const auto view = viewOf("plus", {});
  EXPECT_EQ(seatProgress(view), (SeatProgress{0, 0, {}}));
  EXPECT_TRUE(progressMarks(view).empty());
}

TEST(Progress, WritesStartNumbersAsRuns) {
  struct Case {
    std::vector<std::int64_t> numbers;
    std::string text;
  };
  // Numbers are sorted and repeats dropped. Three or more in a row become an en-dash run, while
  // two in a row stay separate: 24, 25 stays as it is, and 4, 5, 6 becomes 4–6.
  const std::vector<Case> cases = {
      {{21, 24, 25, 26, 30}, "21, 24\u201326, 30"},
      {{24, 25}, "24, 25"},
      {{28, 24, 26, 25, 27}, "24\u201328"},
      {{}, ""},
      {{1, 2, 3, 5}, "1\u20133, 5"},
      {{1, 3}, "1, 3"},
      {{7}, "7"},
      {{5, 5, 4, 6, 6}, "4\u20136"},
      {{1, 2, 4, 5, 6, 8, 9}, "1, 2, 4\u20136, 8, 9"},
  };
  for (const auto& c : cases) EXPECT_EQ(numberRuns(c.numbers), c.text);
}

TEST(Progress, NamesAStart) {
  const auto view = viewOf("plus", {entry("e1")});
  // The name is built from the start number and title. An unknown entry gets the fallback "Start".
  EXPECT_EQ(startName(view, "e1"), "č. 21 Titul");
  EXPECT_EQ(startName(view, "nobody"), "Start");
}

using velto::fakes::DeviceZone;

// Each DeviceZone holds only for its block. Times are cut to hours and minutes, not rounded, so
// 08:05:59 becomes "08:05".
TEST(Progress, ClockTimeFollowsTheDevicesZone) {
  // 2026-04-26 12:33:00 UTC and 2026-01-10 08:05:59 UTC.
  const std::int64_t summer = 1'777'206'780'000;
  const std::int64_t winter = 1'768'032'359'000;
  {
    DeviceZone zone("Europe/Prague");
    EXPECT_EQ(clockTime(summer), "14:33");
    EXPECT_EQ(clockTime(winter), "09:05");
  }
  {
    DeviceZone zone("UTC");
    EXPECT_EQ(clockTime(summer), "12:33");
    EXPECT_EQ(clockTime(winter), "08:05");
  }
  {
    DeviceZone zone("America/New_York");
    EXPECT_EQ(clockTime(summer), "08:33");
    EXPECT_EQ(clockTime(winter), "03:05");
  }
}

TEST(Rank, PlacesTheJudgesOwnTotals) {
  struct Case {
    const char* name;
    std::map<std::string, std::int64_t> totals;
    std::map<std::string, std::int64_t> places;
  };
  // Higher totals come first. Tied totals share a place and the next place is skipped, giving 1,
  // 2, 2, 4, and one hundredth is enough to separate two entries.
  const std::vector<Case> cases = {
      {"ties share a place and skip the next",
       {{"a", 1800}, {"b", 1750}, {"c", 1750}, {"d", 1600}},
       {{"a", 1}, {"b", 2}, {"c", 2}, {"d", 4}}},
      {"one entry", {{"a", 900}}, {{"a", 1}}},
      {"three equal", {{"a", 900}, {"b", 900}, {"c", 900}}, {{"a", 1}, {"b", 1}, {"c", 1}}},
      {"one centipoint apart", {{"a", 900}, {"b", 901}}, {{"a", 2}, {"b", 1}}},
      {"nothing scored", {}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(ownRanks(c.totals), c.places) << c.name;
}

}  // namespace
