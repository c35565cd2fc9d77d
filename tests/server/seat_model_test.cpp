// A judge's place as the model decides it: what a score must be, averages
// and far-off areas, confirmation, and the head judge acting for a place.

#include <gmock/gmock.h>

#include "model_fixture.hpp"

using namespace velto::server;
using namespace velto::server::testing;
using nlohmann::json;

namespace {

// Builds a score's areas object from its two marks, tech and dojem.
json areas(json tech, json dojem) {
  return {{"tech", std::move(tech)}, {"dojem", std::move(dojem)}};
}

TEST_F(ModelTest, AScoreNeedsEveryAreaWithinItsMaximumAndOnItsStep) {
  open("pA"), call({"a1"});
  const Actor plus1 = place(1, "plus", 1);
  struct Case {
    const char* name;
    Actor by;
    json data;
    const char* code;
  };
  // An empty code means the command is accepted. 1000 is the maximum and lies on the 25 step,
  // while 1025, 510 and −25 are refused as bad_score. A wrong type, an extra area, a list instead
  // of an object or a missing entry gives bad_data. The rest check who may submit: a known and
  // called start, a plus seat at the start's table, and acting for a seat only by the head judge
  // and only for a seat the table has.
  const std::vector<Case> cases = {
      {"an area missing", plus1, {{"entry", "a1"}, {"areas", {{"tech", 500}}}}, "bad_score"},
      {"above the maximum", plus1, {{"entry", "a1"}, {"areas", areas(1025, 500)}}, "bad_score"},
      {"off the step", plus1, {{"entry", "a1"}, {"areas", areas(510, 500)}}, "bad_score"},
      {"negative", plus1, {{"entry", "a1"}, {"areas", areas(-25, 500)}}, "bad_score"},
      {"an area the sheet lacks",
       plus1,
       {{"entry", "a1"}, {"areas", {{"tech", 500}, {"dojem", 500}, {"x", 0}}}},
       "bad_data"},
      {"a mark as text", plus1, {{"entry", "a1"}, {"areas", areas("5", 500)}}, "bad_data"},
      {"a fraction", plus1, {{"entry", "a1"}, {"areas", areas(5.5, 500)}}, "bad_data"},
      {"areas a list", plus1, {{"entry", "a1"}, {"areas", json::array()}}, "bad_data"},
      {"no entry", plus1, {{"areas", areas(500, 500)}}, "bad_data"},
      {"unknown start", plus1, {{"entry", "x"}, {"areas", areas(500, 500)}}, "unknown_entry"},
      {"not on the floor yet", plus1, {{"entry", "a2"}, {"areas", areas(500, 500)}}, "not_called"},
      {"a technical seat",
       place(1, "tech", 1),
       {{"entry", "a1"}, {"areas", areas(500, 500)}},
       "wrong_seat"},
      {"another table",
       place(2, "plus", 1),
       {{"entry", "a1"}, {"areas", areas(500, 500)}},
       "not_your_table"},
      {"the moderator", kModerator, {{"entry", "a1"}, {"areas", areas(500, 500)}}, "not_allowed"},
      {"the head judge without a place",
       kHeadJudge,
       {{"entry", "a1"}, {"areas", areas(500, 500)}},
       "not_allowed"},
      {"acting for a seat the table lacks",
       kHeadJudge,
       {{"entry", "a1"}, {"areas", areas(500, 500)}, {"seat", {{"kind", "plus"}, {"position", 4}}}},
       "unknown_place"},
      {"a plus seat acting",
       plus1,
       {{"entry", "a1"}, {"areas", areas(500, 500)}, {"seat", {{"kind", "plus"}, {"position", 2}}}},
       "not_allowed"},
      {"the maximum on the step", plus1, {{"entry", "a1"}, {"areas", areas(1000, 0)}}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(refusal(c.by, "score.submit", c.data), c.code);
  }
  // The refusal's message names the step for a mark off it and the maximum for a mark above it.
  EXPECT_THAT(refusalMessage(plus1, "score.submit", {{"entry", "a1"}, {"areas", areas(510, 500)}}),
              ::testing::HasSubstr("po 0,25 b."));
  EXPECT_THAT(refusalMessage(plus1, "score.submit", {{"entry", "a1"}, {"areas", areas(1025, 500)}}),
              ::testing::HasSubstr("nejvýš 10 b."));
}

TEST_F(ModelTest, ASeatSeesItsScoreAndOnceAllScoredTheAverageAndFarOffAreas) {
  open("pA"), call({"a1"});
  // With only seat 1 scored, the seat sees its own total of 1000 but neither the panel average nor
  // far-off areas. Its entries hold both starts of the category, with a1 current.
  score("a1", 1, 1, 500, 500);
  auto v = model_.seatView({1, "plus", 1}, std::nullopt);
  ASSERT_EQ(v.entries.size(), 2u);
  EXPECT_TRUE(v.entries[0].current);
  ASSERT_TRUE(v.entries[0].score);
  EXPECT_EQ(v.entries[0].score->total_cp, 1000);
  EXPECT_FALSE(v.entries[0].panel_avg);
  EXPECT_FALSE(v.entries[0].off_areas);

  // Tolerance 100: technique 500, 475, 650 averages 541,67; seat 3 is 108,33
  // off. Dojem 500, 500, 650 averages 550; seat 3 is exactly 100 off: not far.
  score("a1", 1, 2, 475, 500);
  score("a1", 1, 3, 650, 650);
  // Technique is 1625 / 3 = 541,67, shown rounded to 542; dojem is 1650 / 3 = 550.
  const std::map<std::string, std::int64_t> average = {{"tech", 542}, {"dojem", 550}};
  struct Case {
    std::int64_t position;
    std::vector<std::string> off;
  };
  // Every seat sees the same averages, but only seat 3 is flagged, and only for tech. Its 650 is
  // 108,33 from the average, while seat 2's 475 is only 66,67 off.
  for (const auto& c : std::vector<Case>{{1, {}}, {2, {}}, {3, {"tech"}}}) {
    SCOPED_TRACE(c.position);
    v = model_.seatView({1, "plus", c.position}, std::nullopt);
    EXPECT_EQ(v.entries[0].panel_avg, average);
    EXPECT_EQ(v.entries[0].off_areas, c.off);
  }
  // A plus seat's view carries both areas, no deduction items, and each start's team under names.
  EXPECT_EQ(v.areas.size(), 2u);
  EXPECT_TRUE(v.items.empty());
  EXPECT_EQ(v.names.at("a1").team, "Tým Jedna");
}

TEST_F(ModelTest, ConfirmingACategoryAndCanConfirm) {
  // Only a1 is judged, so seat 1 cannot confirm, and the refusal names start number 2 as still
  // left.
  open("pA"), call({"a1"}), judgeA("a1");
  const velto::shared::Station plus1{1, "plus", 1};
  EXPECT_FALSE(model_.seatView(plus1, std::nullopt).can_confirm);
  EXPECT_THAT(refusalMessage(place(1, "plus", 1), "category.confirm",
                             {{"panel", "pA"}, {"category", "cA"}}),
              ::testing::HasSubstr("Zbývá č. 2"));
  call({"a2"});
  // Seat 1 has now scored both starts and may confirm. Seat 2 has no score for a2 and may not.
  score("a2", 1, 1, 500, 500);
  EXPECT_TRUE(model_.seatView(plus1, std::nullopt).can_confirm);
  EXPECT_FALSE(model_.seatView({1, "plus", 2}, std::nullopt).can_confirm);
  // After confirming, the seat shows confirmed, can_confirm turns false, and a second confirm is
  // refused.
  confirm("pA", "cA", 1, "plus", 1);
  auto v = model_.seatView(plus1, std::nullopt);
  EXPECT_TRUE(v.confirmed);
  EXPECT_FALSE(v.can_confirm);
  EXPECT_EQ(refusal(place(1, "plus", 1), "category.confirm", {{"panel", "pA"}, {"category", "cA"}}),
            "already_confirmed");
  // A confirmed place refuses changes, but the head judge acting for it may.
  EXPECT_EQ(
      refusal(place(1, "plus", 1), "score.submit", {{"entry", "a2"}, {"areas", areas(525, 500)}}),
      "place_confirmed");
  // The head judge acts for the confirmed seat by naming it in seat. The single draft is
  // score.revised, carrying that seat and the note, and the seat's total for a2 becomes 1025.
  const auto drafts = run(kHeadJudge, "score.submit",
                          {{"entry", "a2"},
                           {"areas", areas(525, 500)},
                           {"seat", {{"kind", "plus"}, {"position", 1}}},
                           {"note", "Překlep porotkyně"}});
  ASSERT_EQ(drafts.size(), 1u);
  EXPECT_EQ(drafts[0].type, "score.revised");
  EXPECT_EQ(drafts[0].data.at("seat"), (json{{"kind", "plus"}, {"position", 1}}));
  EXPECT_EQ(drafts[0].data.at("note"), "Překlep porotkyně");
  EXPECT_EQ(model_.seatView(plus1, std::nullopt).entries[1].score->total_cp, 1025);

  struct Case {
    const char* name;
    Actor by;
    json data;
    const char* code;
  };
  // Confirm refusals: table 2 on pB's cL is not_open; cZ is not pA's; the panel id is unknown;
  // table 2 confirms for pA; the category is not text; the note has 501 characters.
  const std::vector<Case> cases = {
      {"a seat the category does not need",
       place(2, "plus", 1),
       {{"panel", "pB"}, {"category", "cL"}},
       "not_open"},
      {"another panel's category",
       place(1, "plus", 2),
       {{"panel", "pA"}, {"category", "cZ"}},
       "unknown_category"},
      {"unknown panel", place(1, "plus", 2), {{"panel", "x"}, {"category", "cA"}}, "unknown_panel"},
      {"another table",
       place(2, "plus", 1),
       {{"panel", "pA"}, {"category", "cA"}},
       "not_your_table"},
      {"category not a text", place(1, "plus", 2), {{"panel", "pA"}, {"category", 7}}, "bad_data"},
      {"note too long",
       kHeadJudge,
       {{"panel", "pA"},
        {"category", "cA"},
        {"seat", {{"kind", "plus"}, {"position", 2}}},
        {"note", std::string(501, 'x')}},
       "bad_data"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(refusal(c.by, "category.confirm", c.data), c.code);
  }
}

TEST_F(ModelTest, DeductionsAreRecordedAndConfirmedInOneCommand) {
  open("pA"), call({"a1"});
  const Actor tech = place(1, "tech", 1);
  // One entry.confirm both records the deductions and confirms the seat, giving two drafts. The
  // recorded list keeps only nonzero counts, so cas at 0 is left out.
  auto drafts =
      run(tech, "entry.confirm",
          {{"entry", "a1"},
           {"deductions", {{{"item", "pad"}, {"count", 2}}, {{"item", "cas"}, {"count", 0}}}}});
  ASSERT_EQ(drafts.size(), 2u);
  EXPECT_EQ(drafts[0].type, "deduction.recorded");
  EXPECT_EQ(drafts[0].data.at("deductions"), (json{{{"item", "pad"}, {"count", 2}}}));
  EXPECT_EQ(drafts[1].type, "entry.seat_confirmed");
  // Two pad items make a technical total of 100, shown as confirmed and carrying a version.
  auto v = model_.seatView({1, "tech", 1}, std::nullopt);
  ASSERT_TRUE(v.entries[0].tech);
  EXPECT_EQ(v.entries[0].tech->total_cp, 100);
  EXPECT_TRUE(v.entries[0].tech->confirmed);
  const std::string version = v.entries[0].tech->version;
  // Unchanged: confirms what is stored, and the version moves.
  drafts = run(tech, "entry.confirm", {{"entry", "a1"}});
  ASSERT_EQ(drafts.size(), 1u);
  EXPECT_EQ(drafts[0].data.at("total_cp"), 100);
  EXPECT_NE(model_.seatView({1, "tech", 1}, std::nullopt).entries[0].tech->version, version);
  // v is the view read before the second confirm; the technical seat's sheet lists two deduction
  // items.
  EXPECT_EQ(v.items.size(), 2u);

  struct Case {
    const char* name;
    json data;
    const char* code;
  };
  // Counts run from 0 to 10000, each item appears at most once, and the deductions must be a list.
  // An empty list is accepted as no deductions.
  const std::vector<Case> cases = {
      {"an unknown item",
       {{"entry", "a1"}, {"deductions", {{{"item", "x"}, {"count", 1}}}}},
       "bad_data"},
      {"a count above 10000",
       {{"entry", "a1"}, {"deductions", {{{"item", "pad"}, {"count", 10001}}}}},
       "bad_data"},
      {"a negative count",
       {{"entry", "a1"}, {"deductions", {{{"item", "pad"}, {"count", -1}}}}},
       "bad_data"},
      {"an item twice",
       {{"entry", "a1"},
        {"deductions", {{{"item", "pad"}, {"count", 1}}, {{"item", "pad"}, {"count", 2}}}}},
       "bad_data"},
      {"deductions not a list", {{"entry", "a1"}, {"deductions", {{"pad", 1}}}}, "bad_data"},
      {"empty list: no deductions", {{"entry", "a1"}, {"deductions", json::array()}}, ""},
      {"not called", {{"entry", "a2"}}, "not_called"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(refusal(tech, "entry.confirm", c.data), c.code);
  }
}

TEST_F(ModelTest, ADnfIsMarkedAndTakenBack) {
  open("pA"), call({"a1"});
  const Actor tech = place(1, "tech", 1);
  // The dnf flag is required, and a plus seat may not set it.
  EXPECT_EQ(refusal(tech, "entry.dnf", {{"entry", "a1"}}), "bad_data");
  EXPECT_EQ(refusal(place(1, "plus", 1), "entry.dnf", {{"entry", "a1"}, {"dnf", true}}),
            "wrong_seat");
  // Once set, the plus seat sees the DNF, and both scoring and confirming the start are refused.
  // The head judge clears it by acting for the technical seat with dnf false.
  run(tech, "entry.dnf", {{"entry", "a1"}, {"dnf", true}});
  EXPECT_EQ(model_.seatView({1, "plus", 1}, std::nullopt).entries[0].dnf, true);
  EXPECT_EQ(
      refusal(place(1, "plus", 1), "score.submit", {{"entry", "a1"}, {"areas", areas(500, 500)}}),
      "entry_dnf");
  EXPECT_EQ(refusal(tech, "entry.confirm", {{"entry", "a1"}}), "entry_dnf");
  run(kHeadJudge, "entry.dnf",
      {{"entry", "a1"}, {"dnf", false}, {"seat", {{"kind", "tech"}, {"position", 1}}}});
  EXPECT_FALSE(model_.seatView({1, "plus", 1}, std::nullopt).entries[0].dnf);
}

TEST_F(ModelTest, AStartOfAnEarlierCategoryLeftUnjudgedIsBehind) {
  // Category B struck off whole, so the panel passes on to L; then one of
  // its starts comes back and is called while L is open.
  open("pA"), call({"a1"}), judgeA("a1"), call({"a2"}), judgeA("a2"), confirmA();
  run(kDesk, "startlist.scratch", {{"row", "r-b1"}, {"note", "Nedostavili se"}});
  run(kDesk, "startlist.scratch", {{"row", "r-b2"}, {"note", "Nedostavili se"}});
  open("pA"), open("pB");
  call({"l1", "l2"});
  run(kDesk, "startlist.unscratch", {{"row", "r-b1"}});
  // b1 is next and resumes its category, but it is blocked as panel_waiting while l1 is still
  // being judged.
  auto flow = model_.flowView({});
  ASSERT_EQ(flow.next.size(), 1u);
  EXPECT_EQ(flow.next[0].entry, "b1");
  EXPECT_EQ(flow.resumes, true);
  EXPECT_EQ(flow.next[0].blocked, "panel_waiting");
  for (int p = 1; p <= 2; ++p) score("l1", 1, p, 500, 500);
  deductions("l1", 1, 0, 0);
  flow = model_.flowView({});
  // With l1's marks and deductions in, b1 is ready, and calling it opens no category.
  EXPECT_TRUE(flow.next[0].ready);
  EXPECT_FALSE(flow.next[0].opens_category);
  call({"b1"});

  // The seat stays on cL and lists b1 behind, with B's title and b1's number to show it.
  const auto v = model_.seatView({1, "plus", 1}, std::nullopt);
  EXPECT_EQ(v.category, "cL");
  ASSERT_EQ(v.behind.size(), 1u);
  EXPECT_EQ(v.behind[0].entry, "b1");
  EXPECT_EQ(v.categories.at("cB"), "Duo");
  EXPECT_EQ(v.names.at("b1").number, 3);
  // The head judge opens category B for the place and finishes it there.
  const auto earlier = model_.seatView({1, "plus", 1}, std::string("cB"));
  EXPECT_EQ(earlier.category, "cB");
  ASSERT_EQ(earlier.entries.size(), 1u);
  EXPECT_TRUE(earlier.entries[0].current);
  EXPECT_TRUE(earlier.behind.empty());
  // Once seat 1 scores b1, nothing is behind. Plus seat 3 never had b1 behind, because B uses only
  // two plus seats.
  score("b1", 1, 1, 500, 500);
  EXPECT_TRUE(model_.seatView({1, "plus", 1}, std::nullopt).behind.empty());
  // Category B needs two plus seats: the third has nothing behind.
  EXPECT_TRUE(model_.seatView({1, "plus", 3}, std::nullopt).behind.empty());
}

}  // namespace
