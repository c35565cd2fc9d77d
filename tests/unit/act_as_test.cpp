/*
 * These tests check how act-as values are read and written and how seat lists are derived.
 * parseActAs gives nothing for an absent or empty value, and a Station only for the exact form
 * station:number:plus|tech:number. Any other text comes back whole as a function name.
 * stationActAs writes the form parseActAs reads. seatsOfTables keeps the tables' given order,
 * while placesOf orders tables by number and takes the largest need of any panel.
 */
#include "live/act_as.hpp"

#include <gtest/gtest.h>

using namespace velto;
using live::ActAs;
using shared::Station;

namespace {

TEST(ActAs, AValueReadsAsAPlaceAFunctionOrNobody) {
  struct Case {
    std::optional<std::string> value;
    std::optional<ActAs> read;
  };
  // Numbers with leading zeros are accepted. Signs, blanks, wrong case, missing or extra parts and
  // numbers too large to store all fall back to the whole string.
  const std::vector<Case> cases = {
      {std::nullopt, std::nullopt},
      {"", std::nullopt},
      {"station:1:plus:2", Station{1, "plus", 2}},
      {"station:3:tech:1", Station{3, "tech", 1}},
      {"station:012:plus:007", Station{12, "plus", 7}},
      {"moderator", std::string("moderator")},
      {"head_judge", std::string("head_judge")},
      // Anything that is not exactly a place goes back whole, as a function
      // the server will refuse.
      {"station:1:judge:2", std::string("station:1:judge:2")},
      {"station:1:Plus:2", std::string("station:1:Plus:2")},
      {"station:1:plus:", std::string("station:1:plus:")},
      {"station::plus:2", std::string("station::plus:2")},
      {"station:1:plus:2:3", std::string("station:1:plus:2:3")},
      {"station:-1:plus:2", std::string("station:-1:plus:2")},
      {"station:1:plus:+2", std::string("station:1:plus:+2")},
      {" station:1:plus:2", std::string(" station:1:plus:2")},
      {"station:99999999999999999999:plus:1", std::string("station:99999999999999999999:plus:1")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value.value_or("(none)"));
    EXPECT_EQ(live::parseActAs(c.value), c.read);
  }
}

TEST(ActAs, APlaceWrittenAndReadBackIsTheSamePlace) {
  for (const Station& station : {Station{1, "plus", 2}, Station{14, "tech", 3}}) {
    const std::string text = live::stationActAs(station);
    EXPECT_EQ(live::parseActAs(text), ActAs(station)) << text;
  }
  EXPECT_EQ(live::stationActAs(Station{1, "plus", 2}), "station:1:plus:2");
}

TEST(ActAs, TablesListTheirPlusSeatsThenTheirTechnicalSeats) {
  // Table 2 gives plus 1, plus 2 and tech 1, and table 1 gives plus 1. Table 3 has no seats, so it
  // adds nothing.
  const std::vector<shared::JudgingTable> tables = {{2, 2, 1}, {1, 1, 0}, {3, 0, 0}};
  EXPECT_EQ(live::seatsOfTables(tables),
            (std::vector<Station>{{2, "plus", 1}, {2, "plus", 2}, {2, "tech", 1}, {1, "plus", 1}}))
      << "in the order given";
}

// mostPlus and mostTech default to 0, so a panel then needs only its own plus and tech counts.
shared::FlowPanel panel(std::int64_t table, std::int64_t plus, std::int64_t tech,
                        std::int64_t mostPlus = 0, std::int64_t mostTech = 0) {
  shared::FlowPanel p;
  p.table = table;
  p.plus_judges = plus;
  p.tech_judges = tech;
  p.most_plus_judges = mostPlus;
  p.most_tech_judges = mostTech;
  return p;
}

TEST(ActAs, ThePlacesOfAFlowAreTheMostAnyPanelAtATableNeeds) {
  struct Case {
    const char* name;
    std::vector<shared::FlowPanel> panels;
    std::vector<Station> places;
  };
  // For two panels at table 1, plus is max(3, 5) = 5 and tech is max(1, 0) = 1. In the third case,
  // most_plus 2 and most_tech 1 exceed the panel's own 1 and 0.
  const std::vector<Case> cases = {
      {"two panels at one table",
       {panel(1, 3, 1), panel(1, 5, 0)},
       {{1, "plus", 1},
        {1, "plus", 2},
        {1, "plus", 3},
        {1, "plus", 4},
        {1, "plus", 5},
        {1, "tech", 1}}},
      {"tables by number",
       {panel(2, 1, 0), panel(1, 1, 1)},
       {{1, "plus", 1}, {1, "tech", 1}, {2, "plus", 1}}},
      {"what any category needs counts",
       {panel(1, 1, 0, 2, 1)},
       {{1, "plus", 1}, {1, "plus", 2}, {1, "tech", 1}}},
      {"no panels", {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    shared::FlowView flow;
    flow.panels = c.panels;
    EXPECT_EQ(live::placesOf(&flow), c.places);
  }
  EXPECT_TRUE(live::placesOf(nullptr).empty()) << "no view, no places";
}

}  // namespace
