// Results as the model computes them: formulas, rounding, ranks, DNF,
// status, the fingerprint and the approval.

#include <gmock/gmock.h>

#include "model_fixture.hpp"

using namespace velto::server;
using namespace velto::server::testing;
using nlohmann::json;
using velto::shared::ResultsCategory;

namespace {

// Searches the view's categories for the id and returns a pointer into v.categories, or nullptr
// when no category matches; callers copy what they need while the view still exists.
const ResultsCategory* categoryOf(const velto::shared::ResultsView& v, const std::string& id) {
  for (const auto& c : v.categories) {
    if (c.category == id) return &c;
  }
  return nullptr;
}

TEST_F(ModelTest, ResultsFollowTheFormulaAndRoundHalfUpToTheUnit) {
  // Category A: average of three plus totals minus the deductions. Totals
  // 1000, 1025, 1050 average 1025; minus 2 × 0,50 leaves 9,25 → 9,30.
  open("pA"), call({"a1"});
  score("a1", 1, 1, 500, 500), score("a1", 1, 2, 525, 500), score("a1", 1, 3, 550, 500);
  // The row is copied out of the temporary view. With only plus marks in, the three totals are set
  // but deductions, result and rank stay empty, so the result waits for the deductions.
  auto row = categoryOf(model_.resultsView(), "cA")->rows[0];
  EXPECT_EQ(row.plus, (std::vector<std::optional<std::int64_t>>{1000, 1025, 1050}));
  EXPECT_FALSE(row.deductions_cp);
  EXPECT_FALSE(row.result_cp);
  EXPECT_FALSE(row.rank);
  // Once deductions are recorded, the row gets its deductions total of 100, a result and rank 1.
  deductions("a1", 1, 2, 0);
  row = categoryOf(model_.resultsView(), "cA")->rows[0];
  EXPECT_EQ(row.deductions_cp, 100);
  EXPECT_EQ(row.result_cp, 930);
  EXPECT_EQ(row.rank, 1);

  // Seconds at 0,05 each: 10,25 − 0,05 = 10,20; at the unit's half 10,05
  // goes up to 10,10 and 9,95 up to 10,00.
  struct Case {
    std::int64_t seconds;
    std::int64_t result;
  };
  // Each case replaces the deductions with 0 items and the given seconds. For 4 s, 1025 − 20 =
  // 1005 rounds up to 1010. For 3 s, 1010 is exact. For 6 s, 995 rounds up to 1000. The unit is 10
  // hundredths.
  for (const auto& c : std::vector<Case>{{1, 1020}, {4, 1010}, {3, 1010}, {5, 1000}, {6, 1000}}) {
    SCOPED_TRACE(c.seconds);
    deductions("a1", 1, 0, c.seconds);
    EXPECT_EQ(categoryOf(model_.resultsView(), "cA")->rows[0].result_cp, c.result);
  }
}

TEST_F(ModelTest, ANegativeResultRoundsHalfUpTowardsZero) {
  open("pA"), call({"a1"});
  // Every area is marked 0, so the average is 0 and the result is just minus 5 hundredths for each
  // second.
  for (int p = 1; p <= 3; ++p) score("a1", 1, p, 0, 0);
  struct Case {
    std::int64_t seconds;
    std::int64_t result;
  };
  // −0,05 is half a unit: up to 0; −0,10 stays; −0,15 goes up to −0,10.
  for (const auto& c : std::vector<Case>{{1, 0}, {2, -10}, {3, -10}, {4, -20}}) {
    SCOPED_TRACE(c.seconds);
    deductions("a1", 1, 0, c.seconds);
    EXPECT_EQ(categoryOf(model_.resultsView(), "cA")->rows[0].result_cp, c.result);
  }
}

TEST_F(ModelTest, TiesShareAPlaceAndDnfComesLastWithoutOne) {
  // Category A is judged on both starts and confirmed; the next open of pA then serves category
  // B's start b1.
  open("pA"), call({"a1"}), judgeA("a1"), call({"a2"}), judgeA("a2"), confirmA();
  open("pA"), call({"b1"});
  // Category B: two plus seats, sum. b1 and b2 tie.
  score("b1", 1, 1, 500, 500), score("b1", 1, 2, 500, 500);
  call({"b2"});
  score("b2", 1, 1, 500, 500), score("b2", 1, 2, 500, 500);
  // Equal sums of 2000 share rank 1. B's rows show deductions of 0 and a rank although no
  // deductions were recorded for them.
  auto c = *categoryOf(model_.resultsView(), "cB");
  ASSERT_EQ(c.rows.size(), 2u);
  EXPECT_EQ(c.rows[0].rank, 1);
  EXPECT_EQ(c.rows[1].rank, 1);
  EXPECT_EQ(c.rows[0].result_cp, 2000);
  EXPECT_EQ(c.rows[0].deductions_cp, 0);
  EXPECT_EQ(c.formula, "sum");

  // The lanes' category: two judged, then one called and not judged, then
  // the same one ended as DNF.
  confirm("pA", "cB", 1, "plus", 1), confirm("pA", "cB", 1, "plus", 2);
  open("pA"), open("pB"), call({"l1", "l2"});
  for (int p = 1; p <= 2; ++p) score("l1", 1, p, 500, 500), score("l2", 2, p, 600, 600);
  deductions("l1", 1, 0, 0), deductions("l2", 2, 0, 0);
  call({"l3"});
  // l2's marks of 600 put it ahead of l1. l3 was called but has no marks, so it is listed last
  // without a rank.
  c = *categoryOf(model_.resultsView(), "cL");
  ASSERT_EQ(c.rows.size(), 3u);
  EXPECT_EQ(c.rows[0].entry, "l2");
  EXPECT_EQ(c.rows[1].entry, "l1");
  EXPECT_EQ(c.rows[2].entry, "l3");
  EXPECT_FALSE(c.rows[2].rank);
  // Table 1's technical seat marks l3 DNF. The row keeps last place with neither rank nor result,
  // and the status is still preliminary.
  run(place(1, "tech", 1), "entry.dnf", {{"entry", "l3"}, {"dnf", true}});
  c = *categoryOf(model_.resultsView(), "cL");
  EXPECT_EQ(c.rows[2].dnf, true);
  EXPECT_FALSE(c.rows[2].rank);
  EXPECT_FALSE(c.rows[2].result_cp);
  EXPECT_EQ(c.status, "preliminary");
}

TEST_F(ModelTest, RanksSkipAfterATie) {
  // Day 1 struck off whole; day 2's category Z has four starts.
  for (const char* row : {"r-a1", "r-a2", "r-b1", "r-b2", "r-l1", "r-l2", "r-l3", "r-n9"}) {
    run(kDesk, "startlist.scratch", {{"row", row}, {"note", "Nedostavili se"}});
  }
  run(kIt, "day.start", {{"day", "d2"}});
  open("pZ");
  // Both plus seats give the same mark to both areas, so the results differ only by that mark.
  const std::vector<std::pair<std::string, std::int64_t>> marks = {
      {"z1", 500}, {"z2", 600}, {"z3", 600}, {"z4", 700}};
  for (const auto& [entry, mark] : marks) {
    call({entry});
    for (int p = 1; p <= 2; ++p) score(entry, 1, p, mark, mark);
    deductions(entry, 1, 0, 0);
  }
  const auto c = *categoryOf(model_.resultsView(), "cZ");
  std::vector<std::string> order;
  std::vector<std::optional<std::int64_t>> ranks;
  for (const auto& r : c.rows) order.push_back(r.entry), ranks.push_back(r.rank);
  EXPECT_EQ(order, (std::vector<std::string>{"z4", "z2", "z3", "z1"}));
  // Ranks count the rows above: the two 600s share 2, and z1 gets 4, not 3.
  EXPECT_EQ(ranks, (std::vector<std::optional<std::int64_t>>{1, 2, 2, 4}));
}

TEST_F(ModelTest, ApprovalNamesTheResultsItSawAndAChangeAsksForANewOne) {
  // a2 is judged with 550 passed to judgeA. Approval before confirmation is refused.
  open("pA"), call({"a1"}), judgeA("a1"), call({"a2"}), judgeA("a2", 550);
  auto c = *categoryOf(model_.resultsView(), "cA");
  EXPECT_EQ(c.status, "preliminary");
  EXPECT_EQ(refusal(kHeadJudge, "category.results_approve", {{"category", "cA"}, {"hash", c.hash}}),
            "not_confirmed");
  confirmA();
  c = *categoryOf(model_.resultsView(), "cA");
  // Confirmation moves the status to awaiting_approval at version 0, with a2 ranked first.
  EXPECT_EQ(c.status, "awaiting_approval");
  EXPECT_EQ(c.version, 0);
  EXPECT_EQ(c.rows[0].entry, "a2");

  struct Case {
    const char* name;
    Actor by;
    json data;
    const char* code;
  };
  const std::vector<Case> cases = {
      {"a stale fingerprint", kHeadJudge, {{"category", "cA"}, {"hash", "0"}}, "results_changed"},
      {"not the head judge", kIt, {{"category", "cA"}, {"hash", c.hash}}, "not_allowed"},
      {"unknown category", kHeadJudge, {{"category", "x"}, {"hash", c.hash}}, "unknown_category"},
      {"hash missing", kHeadJudge, {{"category", "cA"}}, "bad_data"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(refusal(k.by, "category.results_approve", k.data), k.code);
  }
  // Approving with the current hash sets version 1 and clears changed. Approving the same results
  // again is refused.
  run(kHeadJudge, "category.results_approve", {{"category", "cA"}, {"hash", c.hash}});
  c = *categoryOf(model_.resultsView(), "cA");
  EXPECT_EQ(c.status, "approved");
  EXPECT_EQ(c.version, 1);
  EXPECT_FALSE(c.changed);
  EXPECT_EQ(refusal(kHeadJudge, "category.results_approve", {{"category", "cA"}, {"hash", c.hash}}),
            "already_approved");

  // The head judge's revision of a1 changes the results. The status falls back with changed set,
  // the version stays 1 until the next approval, and the old hash is refused.
  const std::string approvedHash = c.hash;
  run(kHeadJudge, "score.submit",
      {{"entry", "a1"},
       {"areas", {{"tech", 550}, {"dojem", 500}}},
       {"seat", {{"kind", "plus"}, {"position", 2}}}});
  c = *categoryOf(model_.resultsView(), "cA");
  EXPECT_EQ(c.status, "awaiting_approval");
  EXPECT_TRUE(c.changed);
  EXPECT_EQ(c.version, 1);
  EXPECT_NE(c.hash, approvedHash);
  EXPECT_EQ(
      refusal(kHeadJudge, "category.results_approve", {{"category", "cA"}, {"hash", approvedHash}}),
      "results_changed");
  run(kHeadJudge, "category.results_approve", {{"category", "cA"}, {"hash", c.hash}});
  c = *categoryOf(model_.resultsView(), "cA");
  EXPECT_EQ(c.version, 2);
  EXPECT_EQ(c.status, "approved");
}

TEST_F(ModelTest, OnlyCategoriesUnderWayAreListed) {
  // Nothing is listed before any category opens. Once cA opens it shows both of its starts, a2
  // included though not called, together with entry titles and panel names.
  EXPECT_TRUE(model_.resultsView().categories.empty());
  open("pA"), call({"a1"});
  const auto v = model_.resultsView();
  ASSERT_EQ(v.categories.size(), 1u);
  EXPECT_EQ(v.categories[0].rows.size(), 2u);
  EXPECT_EQ(v.entries.at("a2").title, "Dva");
  EXPECT_EQ(v.panels.at("pA"), "Porota A");
}

}  // namespace
