// The check-in as the model judges it: marks, each problem and group of a
// přihláška, and its resolutions.

#include <gmock/gmock.h>

#include "model_fixture.hpp"

using namespace velto::server;
using namespace velto::server::testing;
using nlohmann::json;

namespace {

// Marks the listed memberships on day d1 with one status, as the desk does.
void mark(ModelTest& t, const std::vector<std::string>& people, const std::string& status) {
  t.run(kDesk, "checkin.mark", {{"day", "d1"}, {"memberships", people}, {"status", status}});
}

// b1 has m2, m3, m4 and may start with two of them.
TEST_F(ModelTest, EachProblemAndGroupOfAPrihlaska) {
  // Each case marks people and may resolve b1, then checks its problem, group, pending count and
  // missing people.
  struct Case {
    const char* name;
    std::function<void(Scenario&)> marks;
    std::optional<std::string> problem;
    std::string group;
    std::int64_t pending;
    std::vector<std::string> missing;
  };
  const std::vector<Case> cases = {
      {"nobody marked", [](Scenario&) {}, std::nullopt, "waiting", 3, {}},
      {"all here",
       [](Scenario& t) {
         mark(t, {"m2", "m3", "m4"}, "present");
       },
       std::nullopt,
       "ok",
       0,
       {}},
      {"one missing, enough left",
       [](Scenario& t) {
         // Two present meet the minimum of two, so m4's absence is only missing.
         mark(t, {"m2", "m3"}, "present"), mark(t, {"m4"}, "no_show");
       },
       "missing",
       "problem",
       0,
       {"m4"}},
      {"one missing while one is not marked",
       [](Scenario& t) { mark(t, {"m4"}, "no_show"); },
       "missing",
       "problem",
       2,
       {"m4"}},
      {"two missing: below the minimum",
       [](Scenario& t) {
         // One present is below the minimum of two, which outranks plain missing.
         mark(t, {"m2"}, "present"), mark(t, {"m3", "m4"}, "no_show");
       },
       "below_minimum",
       "problem",
       0,
       {"m3", "m4"}},
      {"nobody came",
       [](Scenario& t) {
         // Nobody present is its own problem, not below_minimum.
         mark(t, {"m2", "m3", "m4"}, "no_show");
       },
       "nobody",
       "problem",
       0,
       {"m2", "m3", "m4"}},
      {"the last mark stands",
       [](Scenario& t) {
         // The later present mark for all three overrides the earlier no_show, whatever order the
         // names are listed in.
         mark(t, {"m2", "m3", "m4"}, "no_show"), mark(t, {"m3", "m4", "m2"}, "present");
       },
       std::nullopt,
       "ok",
       0,
       {}},
      {"starts without them",
       [](Scenario& t) {
         mark(t, {"m2", "m3"}, "present"), mark(t, {"m4"}, "no_show");
         // Starting without m4 turns the problem into ok while m4 stays listed as missing.
         t.run(kDesk, "checkin.starts_without", {{"day", "d1"}, {"entry", "b1"}});
       },
       std::nullopt,
       "ok",
       0,
       {"m4"}},
      {"starts without one, then another goes missing",
       [](Scenario& t) {
         mark(t, {"m2", "m3"}, "present"), mark(t, {"m4"}, "no_show");
         t.run(kDesk, "checkin.starts_without", {{"day", "d1"}, {"entry", "b1"}});
         // m3 going missing after the resolution leaves one present, so below_minimum returns; the
         // resolution does not cover a later absence.
         mark(t, {"m3"}, "no_show");
       },
       "below_minimum",
       "problem",
       0,
       {"m3", "m4"}},
      {"handed off",
       [](Scenario& t) {
         mark(t, {"m2"}, "present"), mark(t, {"m3", "m4"}, "no_show");
         // A handoff moves b1 into its own group but keeps the problem code.
         t.run(kDesk, "checkin.handoff",
               {{"day", "d1"}, {"entry", "b1"}, {"note", "Volat trenérce"}});
       },
       "below_minimum",
       "handed_off",
       0,
       {"m3", "m4"}},
      {"struck off",
       [](Scenario& t) {
         mark(t, {"m2", "m3", "m4"}, "no_show");
         // Scratching the row clears the problem of a team that never came.
         t.run(kDesk, "startlist.scratch", {{"row", "r-b1"}, {"note", "Nedostavili se"}});
       },
       std::nullopt,
       "ok",
       0,
       {"m2", "m3", "m4"}},
      {"struck off, and then somebody came",
       [](Scenario& t) {
         mark(t, {"m2", "m3", "m4"}, "no_show");
         t.run(kDesk, "startlist.scratch", {{"row", "r-b1"}, {"note", "Nedostavili se"}});
         // A member arriving after the scratch raises late_arrival, and m2 leaves the missing
         // list.
         mark(t, {"m2"}, "present");
       },
       "late_arrival",
       "problem",
       0,
       {"m3", "m4"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario t;
    c.marks(t);
    const auto v = t.model_.checkInView("d1");
    const auto& e = v.entries.at("b1");
    EXPECT_EQ(e.problem, c.problem);
    EXPECT_EQ(e.group, c.group);
    EXPECT_EQ(e.pending, c.pending);
    EXPECT_EQ(e.missing, c.missing);
    // Each missing membership gets a name.
    EXPECT_EQ(e.missing_names.size(), c.missing.size());
    const auto flow = t.model_.flowView({});
    // For an entry still standing, the running order shows problem for the problem group,
    // otherwise pending while anyone is unmarked, otherwise nothing; a handoff counts as neither.
    if (!e.scratched) {
      const std::optional<std::string> signal =
          c.group == "problem" ? std::optional<std::string>("problem")
          : c.pending > 0      ? std::optional<std::string>("pending")
                               : std::nullopt;
      EXPECT_EQ(flow.entries.at("b1").checkin, signal);
    }
  }
}

TEST_F(ModelTest, TheCheckInViewCountsTeamsAndNamesTheDay) {
  mark(*this, {"m2", "m3"}, "present");
  mark(*this, {"m4"}, "no_show");
  // The repeated no_show mark is counted once, so no_show stays 1.
  mark(*this, {"m4"}, "no_show");
  // An empty day asks for the current one, d1.
  const auto v = model_.checkInView("");
  EXPECT_EQ(v.day, "d1");
  ASSERT_EQ(v.days.size(), 2u);
  EXPECT_EQ(v.days[1].date, "2025-05-18");
  ASSERT_EQ(v.teams.size(), 2u);
  const auto& t1 = v.teams[0];
  EXPECT_EQ(t1.name, "Tým Jedna");
  EXPECT_EQ(t1.people.size(), 4u);  // m1 to m4 have starts on day 1
  EXPECT_EQ(t1.present, 2);
  EXPECT_EQ(t1.no_show, 1);
  // b1 is the team's one entry with a problem.
  EXPECT_EQ(t1.problems, 1);
  EXPECT_EQ(t1.people[0].entries, (std::vector<std::string>{"a1", "l1"}));
  EXPECT_EQ(t1.people[1].status, "present");
  // A mark's time is the fixture's clock, now_.
  EXPECT_EQ(t1.people[1].at_ms, now_);
  EXPECT_EQ(v.entries.at("a1").category, "Sólo · Kadetky");
  EXPECT_EQ(v.entries.at("a1").row, "r-a1");
  EXPECT_EQ(v.entries.at("b1").min_count, 2);
  // z1 belongs to day 2 and is not listed for d1.
  EXPECT_FALSE(v.entries.count("z1"));
  EXPECT_EQ(model_.checkInView("d2").teams[0].people.size(), 3u);  // m1, m2, m4
}

TEST_F(ModelTest, ResolutionsAreRefusedWhenTheyDoNotApply) {
  mark(*this, {"m2"}, "present");
  mark(*this, {"m3", "m4"}, "no_show");  // b1 below its minimum
  struct Case {
    const char* name;
    Actor by;
    std::string type;
    json data;
    const char* code;
  };
  const std::vector<Case> cases = {
      {"start without too few",
       kDesk,
       "checkin.starts_without",
       {{"day", "d1"}, {"entry", "b1"}},
       "below_minimum"},
      {"start without nothing to resolve",
       kDesk,
       "checkin.starts_without",
       {{"day", "d1"}, {"entry", "a1"}},
       "nothing_to_resolve"},
      {"hand off nothing",
       kDesk,
       "checkin.handoff",
       {{"day", "d1"}, {"entry", "a1"}, {"note", ""}},
       "nothing_to_resolve"},
      {"an entry of another day",
       kDesk,
       "checkin.handoff",
       {{"day", "d2"}, {"entry", "b1"}, {"note", ""}},
       "unknown_entry"},
      {"note too long",
       kDesk,
       "checkin.handoff",
       {{"day", "d1"}, {"entry", "b1"}, {"note", std::string(501, 'x')}},
       "bad_data"},
      {"unscratch what stands", kDesk, "startlist.unscratch", {{"row", "r-b1"}}, "not_scratched"},
      {"unknown row", kDesk, "startlist.scratch", {{"row", "r-x"}}, "unknown_entry"},
      {"mark by a moderator",
       kModerator,
       "checkin.mark",
       {{"day", "d1"}, {"memberships", {"m1"}}, {"status", "present"}},
       "not_allowed"},
      {"mark a stranger",
       kDesk,
       "checkin.mark",
       {{"day", "d1"}, {"memberships", {"m1", "x"}}, {"status", "present"}},
       "unknown_person"},
      {"mark nobody",
       kDesk,
       "checkin.mark",
       {{"day", "d1"}, {"memberships", json::array()}, {"status", "present"}},
       "bad_data"},
      {"mark as late",
       kDesk,
       "checkin.mark",
       {{"day", "d1"}, {"memberships", {"m1"}}, {"status", "late"}},
       "bad_data"},
      {"an unknown day",
       kIt,
       "checkin.mark",
       {{"day", "d9"}, {"memberships", {"m1"}}, {"status", "present"}},
       "unknown_day"},
      {"hand off", kDesk, "checkin.handoff", {{"day", "d1"}, {"entry", "b1"}, {"note", " "}}, ""},
  };
  // refusal gives the code, or an empty string when accepted; the last case, a handoff with a
  // blank note, is accepted.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(refusal(c.by, c.type, c.data), c.code);
  }
  // The accepted probe above left b1 not handed off, so this handoff runs, and its note is the one
  // kept.
  run(kDesk, "checkin.handoff", {{"day", "d1"}, {"entry", "b1"}, {"note", "Trenérka rozhodne"}});
  // A second handoff of the same entry is refused.
  EXPECT_EQ(refusal(kDesk, "checkin.handoff", {{"day", "d1"}, {"entry", "b1"}, {"note", ""}}),
            "already_handed_off");
  const auto e = model_.checkInView("d1").entries.at("b1");
  EXPECT_EQ(e.handoff_note, "Trenérka rozhodne");
  EXPECT_EQ(e.handoff_at_ms, now_);
}

TEST_F(ModelTest, AStruckOffStartLeavesTheQueueAndComesBackOnlyBeforeConfirmation) {
  run(kDesk, "startlist.scratch", {{"row", "r-a2"}, {"note", "Nedostavili se"}});
  // Scratching a start twice is refused.
  EXPECT_EQ(refusal(kDesk, "startlist.scratch", {{"row", "r-a2"}}), "already_scratched");
  open("pA"), call({"a1"});
  // A start already called cannot be scratched.
  EXPECT_EQ(refusal(kDesk, "startlist.scratch", {{"row", "r-a1"}}), "already_called");
  // A scratched start cannot be jumped to either.
  EXPECT_EQ(refusal(kModerator, "entry.call", {{"entries", {"a2"}}, {"jump", true}}), "scratched");
  judgeA("a1");
  auto v = model_.flowView({});
  // With a2 scratched, b1 follows a1 once a1 is judged.
  EXPECT_EQ(v.next[0].entry, "b1");
  // The seat sees only a1 of category A.
  EXPECT_EQ(model_.seatView({1, "plus", 1}, std::nullopt).entries.size(), 1u);
  confirm("pA", "cA", 1, "plus", 1);
  EXPECT_EQ(model_.checkInView("d1").entries.at("a2").category_confirmed, true);
  // Once the category is confirmed the scratch is final, and the refusal's message says why.
  EXPECT_EQ(refusalMessage(kDesk, "startlist.unscratch", {{"row", "r-a2"}}),
            "Kategorii už porota potvrdila, start se do ní vrátit nemůže.");
}

}  // namespace
