// The running order as the model decides it: readiness of the next start,
// every reason a start waits, and the moderator's commands.

#include <gmock/gmock.h>

#include "model_fixture.hpp"

using namespace velto::server;
using namespace velto::server::testing;
using nlohmann::json;
using velto::shared::Seat;

namespace {

using Seats = std::vector<Seat>;
// Panel A's seats in the order waiting_on lists them: three plus judges and one tech.
const Seats kAllA = {{"plus", 1}, {"plus", 2}, {"plus", 3}, {"tech", 1}};

TEST_F(ModelTest, TheFirstStartOpensItsCategoryBySwitchThenGoes) {
  auto v = model_.flowView({});
  ASSERT_EQ(v.next.size(), 1u);
  EXPECT_EQ(v.next[0].entry, "a1");
  EXPECT_TRUE(v.next[0].ready);
  EXPECT_EQ(v.next[0].opens_category, true);
  // The first start's category is not open yet, so calling it is refused until the panel is
  // switched.
  EXPECT_EQ(refusal(kModerator, "entry.call", {{"entries", {"a1"}}}), "category_not_open");

  open("pA");
  v = model_.flowView({});
  EXPECT_EQ(v.panels[0].open_category, "cA");
  // Opening cA leaves two starts to go, a1 and a2; calling a1 drops it to one.
  EXPECT_EQ(v.panels[0].remaining, 2);
  EXPECT_FALSE(v.next[0].opens_category);
  call({"a1"});
  v = model_.flowView({});
  ASSERT_EQ(v.last.size(), 1u);
  EXPECT_EQ(v.last[0].entry, "a1");
  // A start just called waits on every seat of its panel.
  EXPECT_EQ(v.last[0].waiting_on, kAllA);
  EXPECT_EQ(v.last[0].called_at_ms, now_);
  EXPECT_EQ(v.panels[0].current->entry, "a1");
  EXPECT_EQ(v.panels[0].remaining, 1);
  // One call makes one performance.
  EXPECT_EQ(model_.performances().size(), 1u);
}

// Each case sets up day 1, then checks one start's readiness, its blocked reason, the seats it
// waits on and whether calling it would open a category.
TEST_F(ModelTest, EachBlockedReasonOfTheNextStart) {
  struct Case {
    const char* name;
    std::function<void(Scenario&)> setUp;
    std::string entry;
    bool ready;
    std::optional<std::string> blocked;
    Seats waiting;
    bool opens;
  };
  const std::vector<Case> cases = {
      {"the panel still judges", [](Scenario& t) { t.open("pA"), t.call({"a1"}); }, "a2", false,
       "panel_waiting", kAllA, false},
      {"one seat left",
       [](Scenario& t) {
         t.open("pA"), t.call({"a1"});
         // Three plus judges score a1, leaving only the tech seat.
         for (int p = 1; p <= 3; ++p) t.score("a1", 1, p, 500, 500);
       },
       "a2", false, "panel_waiting", Seats{{"tech", 1}}, false},
      {"judged",
       [](Scenario& t) { t.open("pA"), t.call({"a1"}), t.judgeA("a1"); },
       "a2",
       true,
       std::nullopt,
       {},
       false},
      {"a DNF needs nobody",
       [](Scenario& t) {
         t.open("pA"), t.call({"a1"});
         // The tech place marking a1 as DNF ends the wait on every seat.
         t.run(place(1, "tech", 1), "entry.dnf", {{"entry", "a1"}, {"dnf", true}});
       },
       "a2",
       true,
       std::nullopt,
       {},
       false},
      {"the open category not confirmed",
       [](Scenario& t) {
         t.open("pA"), t.call({"a1"}), t.judgeA("a1"), t.call({"a2"}), t.judgeA("a2");
         // Both starts are judged and plus 2 has confirmed, so b1 waits on the other three seats
         // to confirm cA.
         t.confirm("pA", "cA", 1, "plus", 2);
       },
       "b1", false, "category_not_confirmed", Seats{{"plus", 1}, {"plus", 3}, {"tech", 1}}, false},
      {"confirmed: the next category may open",
       [](Scenario& t) {
         t.open("pA"), t.call({"a1"}), t.judgeA("a1"), t.call({"a2"}), t.judgeA("a2");
         // With cA confirmed, b1 is ready, and calling it opens cB.
         t.confirmA();
       },
       "b1",
       true,
       std::nullopt,
       {},
       true},
      {"a set-aside start keeps its category from confirming",
       [](Scenario& t) {
         t.open("pA"), t.call({"a1"}), t.judgeA("a1");
         // a2 set aside keeps cA from confirming, so b1 waits on every seat.
         t.run(kModerator, "entry.set_aside", {{"entry", "a2"}, {"reason", "hudba"}});
       },
       "b1", false, "category_not_confirmed", kAllA, false},
      {"a category passed over with its starts set aside",
       [](Scenario& t) {
         t.open("pA"), t.call({"a1"}), t.judgeA("a1"), t.call({"a2"}), t.judgeA("a2");
         t.confirmA();
         t.run(kModerator, "entry.set_aside", {{"entry", "b1"}, {"reason", ""}});
         // Setting aside both cB starts passes cB over, which blocks l1 as category_skipped.
         t.run(kModerator, "entry.set_aside", {{"entry", "b2"}, {"reason", ""}});
       },
       "l1",
       false,
       "category_skipped",
       {},
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario t;
    c.setUp(t);
    const auto v = t.model_.flowView({});
    const auto* s = t.step(v, c.entry);
    // The case fails if the start is not in the view.
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->ready, c.ready);
    EXPECT_EQ(s->blocked, c.blocked);
    EXPECT_EQ(s->waiting_on, c.waiting);
    // An absent opens_category counts as false.
    EXPECT_EQ(s->opens_category.value_or(false), c.opens);
    if (!c.ready) {
      std::vector<std::string> next;
      for (const auto& n : v.next) next.push_back(n.entry);
      // A start that is not ready cannot be called, even as part of the whole next group.
      EXPECT_EQ(t.refusal(kModerator, "entry.call", {{"entries", next}}), "not_ready");
    }
  }
}

TEST_F(ModelTest, AParallelGroupGoesWholeAndEachLaneSwitchesItsPanel) {
  // Runs category A through, then calls and scores b1 and b2 and confirms cB on both plus seats,
  // so the lanes l1 and l2 come next.
  open("pA"), call({"a1"}), judgeA("a1"), call({"a2"}), judgeA("a2"), confirmA();
  open("pA"), call({"b1"});
  score("b1", 1, 1, 500, 500), score("b1", 1, 2, 500, 500);
  call({"b2"});
  score("b2", 1, 1, 500, 500), score("b2", 1, 2, 500, 500);
  confirm("pA", "cB", 1, "plus", 1), confirm("pA", "cB", 1, "plus", 2);

  auto v = model_.flowView({});
  ASSERT_EQ(v.next.size(), 2u);
  EXPECT_EQ(v.next[0].entry, "l1");
  EXPECT_EQ(v.next[0].lane, 1);
  EXPECT_EQ(v.next[1].entry, "l2");
  EXPECT_TRUE(v.next[0].opens_category && v.next[1].opens_category);
  // Both lanes' categories must be open first, and calling one lane alone is refused as not_next
  // because the group goes whole.
  EXPECT_EQ(refusal(kModerator, "entry.call", {{"entries", {"l1", "l2"}}}), "category_not_open");
  EXPECT_EQ(refusal(kModerator, "entry.call", {{"entries", {"l1"}}}), "not_next");
  open("pA"), open("pB");
  // Each lane switches its own panel, so pB has nothing left to open.
  EXPECT_EQ(refusal(kModerator, "category.switch", {{"panel", "pB"}}), "nothing_to_open");
  // The call may list the lanes in any order; last lists them by lane.
  call({"l2", "l1"});
  v = model_.flowView({});
  ASSERT_EQ(v.last.size(), 2u);
  EXPECT_EQ(v.last[0].entry, "l1");
  EXPECT_EQ(v.last[1].entry, "l2");
  // Lane 2 has no more starts: lane 1 goes on alone once its panel judged.
  ASSERT_EQ(v.next.size(), 1u);
  EXPECT_EQ(v.next[0].entry, "l3");
  EXPECT_EQ(v.next[0].blocked, "panel_waiting");
  // The lineup of cL holds its three starts, l1 to l3.
  EXPECT_EQ(v.lineup->at("cL").size(), 3u);
}

TEST_F(ModelTest, ASetAsideStartIsCalledOutOfTurnAndTheQueueResumes) {
  open("pA");
  // The reason is kept exactly as given, spaces included.
  run(kModerator, "entry.set_aside", {{"entry", "a1"}, {"reason", "  Chybí hudba "}});
  auto v = model_.flowView({});
  ASSERT_EQ(v.set_aside.size(), 1u);
  EXPECT_EQ(v.set_aside[0].set_aside_reason, "  Chybí hudba ");
  EXPECT_EQ(v.next[0].entry, "a2");
  call({"a2"}), judgeA("a2");
  // While a1 is set aside the seat cannot confirm category A.
  EXPECT_EQ(model_.seatView({1, "plus", 1}, std::nullopt).can_confirm, false);
  // Jumping to a1 calls it out of turn and takes it off the set-aside list.
  jump("a1");
  v = model_.flowView({});
  EXPECT_TRUE(v.set_aside.empty());
  EXPECT_EQ(v.last[0].entry, "a1");
  // Calling a set-aside start leaves no queue to resume.
  EXPECT_FALSE(v.resumes.has_value());
  judgeA("a1");
  EXPECT_EQ(model_.seatView({1, "plus", 1}, std::nullopt).can_confirm, true);

  // A jump ahead leaves the queue where it was: it resumes before the jump.
  confirmA(), open("pA");
  // Jumping ahead to b2 leaves b1 next, and the view says the queue resumes there.
  jump("b2");
  v = model_.flowView({});
  EXPECT_EQ(v.next[0].entry, "b1");
  EXPECT_EQ(v.resumes, true);
}

TEST_F(ModelTest, CallingAgainOnlyMovesTheCallTime) {
  open("pA"), call({"a1"});
  // A minute later the same start is called again.
  now_ += 60'000;
  const auto drafts = run(kModerator, "entry.call", {{"entries", {"a1"}}});
  ASSERT_EQ(drafts.size(), 1u);
  // The call is marked as again, moves only the call time and makes no second performance.
  EXPECT_EQ(drafts[0].data.at("again"), true);
  const auto v = model_.flowView({});
  EXPECT_EQ(v.last[0].called_at_ms, now_);
  EXPECT_EQ(v.next[0].entry, "a2");
  EXPECT_EQ(model_.performances().size(), 1u);
}

TEST_F(ModelTest, TheAdvancerAloneMovesTheFloor) {
  // Only the current advancer may switch a category, and at first that is the moderator, so even
  // the head judge is refused.
  EXPECT_EQ(refusal(kHeadJudge, "category.switch", {{"panel", "pA"}}), "not_advancer");
  // The moderator may not choose the advancer; the head judge and IT may.
  EXPECT_EQ(refusal(kModerator, "panel.set_advancer", {{"advancer", "head_judge"}}), "not_allowed");
  run(kHeadJudge, "panel.set_advancer", {{"advancer", "head_judge"}});
  EXPECT_EQ(model_.flowView({}).advancer, "head_judge");
  EXPECT_EQ(refusal(kModerator, "category.switch", {{"panel", "pA"}}), "not_advancer");
  EXPECT_EQ(refusal(kHeadJudge, "category.switch", {{"panel", "pA"}}), "");
  run(kIt, "panel.set_advancer", {{"advancer", "moderator"}});
  EXPECT_EQ(refusal(kModerator, "category.switch", {{"panel", "pA"}}), "");
}

TEST_F(ModelTest, FlowRefusalsAndWrongShapes) {
  // 192 characters exceed the limit for a set-aside reason.
  const std::string tooLong(192, 'x');
  struct Case {
    const char* name;
    Actor by;
    std::string type;
    json data;
    const char* code;
  };
  const std::vector<Case> cases = {
      {"data not an object", kModerator, "entry.call", json::array(), "bad_data"},
      {"entries not a list", kModerator, "entry.call", {{"entries", "a1"}}, "bad_data"},
      {"empty list", kModerator, "entry.call", {{"entries", json::array()}}, "bad_data"},
      {"an id twice", kModerator, "entry.call", {{"entries", {"a1", "a1"}}}, "bad_data"},
      {"a number as id", kModerator, "entry.call", {{"entries", {1}}}, "bad_data"},
      {"jump not a flag",
       kModerator,
       "entry.call",
       {{"entries", {"a1"}}, {"jump", "yes"}},
       "bad_data"},
      {"jump of two",
       kModerator,
       "entry.call",
       {{"entries", {"a1", "a2"}}, {"jump", true}},
       "bad_data"},
      {"unknown start", kModerator, "entry.call", {{"entries", {"x"}}}, "unknown_entry"},
      {"a day not started",
       kModerator,
       "entry.call",
       {{"entries", {"z1"}}, {"jump", true}},
       "day_not_started"},
      {"reason too long",
       kModerator,
       "entry.set_aside",
       {{"entry", "a1"}, {"reason", tooLong}},
       "bad_data"},
      {"reason 191 characters of Czech",
       kModerator,
       "entry.set_aside",
       {{"entry", "a1"},
        {"reason",
         [] {
           std::string s;
           // 191 copies of č are 382 bytes in UTF-8 yet are accepted while 192 bytes of x are not,
           // so the limit counts characters.
           for (int i = 0; i < 191; ++i) s += "č";
           return s;
         }()}},
       ""},
      {"set aside without a panel", kModerator, "entry.set_aside", {{"entry", "n9"}}, "no_panel"},
      {"unknown panel", kModerator, "category.switch", {{"panel", "x"}}, "unknown_panel"},
      {"panel not a text", kModerator, "category.switch", {{"panel", 1}}, "bad_data"},
      {"advancer unknown", kHeadJudge, "panel.set_advancer", {{"advancer", "it"}}, "bad_data"},
      {"a day not next", kIt, "day.start", {{"day", "d1"}}, "day_started"},
      {"unknown day", kIt, "day.start", {{"day", "d9"}}, "unknown_day"},
      {"day not over", kIt, "day.start", {{"day", "d2"}}, "day_not_ended"},
      {"day by the moderator", kModerator, "day.start", {{"day", "d2"}}, "not_allowed"},
  };
  // Each case must come back with exactly its code; an empty code means accepted.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(refusal(c.by, c.type, c.data), c.code);
  }
}

TEST_F(ModelTest, AStartWithoutAPanelStopsTheQueueUntilStruckOff) {
  // Run day 1 to its start without a panel.
  open("pA"), call({"a1"}), judgeA("a1"), call({"a2"}), judgeA("a2"), confirmA();
  // Strikes off every remaining day-1 start that has a panel, leaving only n9.
  for (const char* e : {"r-b1", "r-b2", "r-l1", "r-l2", "r-l3"}) {
    run(kDesk, "startlist.scratch", {{"row", e}, {"note", "Nedostavili se"}});
  }
  auto v = model_.flowView({});
  ASSERT_EQ(v.next.size(), 1u);
  EXPECT_EQ(v.next[0].entry, "n9");
  EXPECT_EQ(v.next[0].blocked, "no_panel");
  // A start with no panel blocks the queue, and the day does not end while it stands.
  EXPECT_FALSE(v.day_ended.has_value());
  run(kDesk, "startlist.scratch", {{"row", "r-n9"}, {"note", "Nedostavili se"}});
  v = model_.flowView({});
  EXPECT_TRUE(v.next.empty());
  EXPECT_EQ(v.day_ended, true);
  EXPECT_FALSE(v.done);
  ASSERT_TRUE(v.next_day);
  EXPECT_EQ(v.next_day->id, "d2");
  // 32 400 seconds is 09:00.
  EXPECT_EQ(v.next_day->start_seconds, 32400);
  // Until day 2 starts, table 1 still belongs to panel A.
  EXPECT_EQ(model_.seatView({1, "plus", 1}, std::nullopt).panel, "pA");
  run(kIt, "day.start", {{"day", "d2"}});
  v = model_.flowView({});
  EXPECT_FALSE(v.next_day);
  EXPECT_EQ(v.next[0].entry, "z1");
  // After IT starts d2, the current day in the check-in view is d2.
  EXPECT_EQ(model_.checkInView("").day, "d2");
  // Table 1 is panel Z's on the second day: its places follow it.
  auto seat = model_.seatView({1, "plus", 1}, std::nullopt);
  EXPECT_EQ(seat.panel, "pZ");
  // No category until pZ is switched open.
  EXPECT_FALSE(seat.category);
  open("pZ");
  seat = model_.seatView({1, "plus", 1}, std::nullopt);
  EXPECT_EQ(seat.category, "cZ");
  // Once pZ is open, the seat sees cZ's four starts.
  EXPECT_EQ(seat.entries.size(), 4u);
}

TEST_F(ModelTest, DelayFollowsTheLastCallAndProjectsTheRest) {
  open("pA");
  now_ += 10 * 60'000;  // 09:10, planned 09:00
  call({"a1"});
  const auto v = model_.flowView({});
  // 10 minutes late is 600 seconds of delay.
  EXPECT_EQ(v.delay_seconds, 600);
  EXPECT_FALSE(v.entries.at("a1").expected_at);
  EXPECT_EQ(v.entries.at("a2").planned_at, "2025-05-17T09:05:00+02:00");
  // a2, planned for 09:05, is expected 600 s later at 09:15; a1, already called, has no expected
  // time.
  EXPECT_EQ(v.entries.at("a2").expected_at, "2025-05-17T09:15:00+02:00");
  EXPECT_EQ(v.entries.at("a2").team, "Tým Dva");
  EXPECT_EQ(v.entries.at("a2").checkin, "pending");
}

TEST_F(ModelTest, PlacesSayWhichDevicesArePairedAndOnline) {
  // Each pair is a place and whether its device is online; places not listed are unpaired.
  const auto v = model_.flowView({{{1, "plus", 2}, true}, {{1, "tech", 1}, false}});
  const auto& places = v.panels[0].places;
  ASSERT_EQ(places.size(), 4u);  // the most any of panel A's categories needs
  EXPECT_FALSE(places[0].paired);
  EXPECT_TRUE(places[1].paired && places[1].online);
  // Index 3 is the tech seat, after the three plus seats.
  EXPECT_TRUE(places[3].paired && !places[3].online);
  EXPECT_EQ(v.panels[0].most_plus_judges, 3);
}

TEST_F(ModelTest, ReplayingTheLogRebuildsTheSameModel) {
  open("pA"), call({"a1"}), judgeA("a1");
  run(kModerator, "entry.set_aside", {{"entry", "a2"}, {"reason", "x"}});
  run(kDesk, "checkin.mark", {{"day", "d1"}, {"memberships", {"m2", "m3"}}, {"status", "present"}});
  // A fresh model from the same seed, fed the logged decisions in order, must give equal flow,
  // seat, results and check-in views.
  Model replayed(seed_);
  for (const auto& d : log_) replayed.apply(d.type, d.data);
  EXPECT_EQ(replayed.flowView({}), model_.flowView({}));
  EXPECT_EQ(replayed.seatView({1, "plus", 1}, std::nullopt),
            model_.seatView({1, "plus", 1}, std::nullopt));
  EXPECT_EQ(replayed.resultsView(), model_.resultsView());
  EXPECT_EQ(replayed.checkInView(""), model_.checkInView(""));
}

}  // namespace

namespace {

// Every command of the model, fed data of every wrong shape: each is refused
// with a code and a sentence, never anything else thrown, and nothing moves.
TEST_F(ModelTest, DataOfAnyShapeIsRefusedNeverACrash) {
  // With a1 called, the model has state that a wrongly accepted command could change.
  open("pA"), call({"a1"});
  const auto before = model_.flowView({});
  const std::vector<std::string> types = {"entry.call",         "entry.set_aside",
                                          "category.switch",    "panel.set_advancer",
                                          "day.start",          "score.submit",
                                          "entry.confirm",      "entry.dnf",
                                          "category.confirm",   "category.results_approve",
                                          "checkin.mark",       "checkin.starts_without",
                                          "checkin.handoff",    "startlist.scratch",
                                          "startlist.unscratch"};
  // Non-objects, nulls where lists or texts belong, wrong types inside lists and seats, and the
  // largest unsigned 64-bit value as a score.
  const std::vector<json> shapes = {
      nullptr,
      json::array(),
      "a1",
      7,
      2.5,
      true,
      json::object(),
      {{"entries", nullptr}},
      {{"entries", {nullptr}}},
      {{"entries", {{{"x", 1}}}}},
      {{"entry", 1}},
      {{"entry", "a1"}, {"areas", {{"tech", nullptr}}}},
      {{"entry", "a1"}, {"areas", {{"tech", 18446744073709551615ull}, {"dojem", 0}}}},
      {{"entry", "a1"}, {"deductions", {nullptr}}},
      {{"entry", "a1"}, {"deductions", {{{"item", 1}}}}},
      {{"entry", "a1"}, {"dnf", "yes"}},
      {{"entry", "a1"}, {"seat", "plus"}},
      {{"entry", "a1"}, {"seat", {{"kind", "plus"}, {"position", "1"}}}},
      {{"entry", "a1"}, {"seat", {{"kind", "plus"}}}},
      {{"panel", json::array()}},
      {{"category", "cA"}, {"panel", "pA"}, {"seat", {{"kind", "x"}, {"position", 1}}}},
      {{"day", "d1"}, {"memberships", {1, 2}}, {"status", "present"}},
      {{"day", "d1"}, {"memberships", "m1"}, {"status", "present"}},
      {{"row", nullptr}},
      {{"row", "r-a2"}, {"note", 5}},
      {{"day", nullptr}, {"entry", "b1"}},
      {{"category", "cA"}, {"hash", 5}},
      {{"advancer", nullptr}}};
  const std::vector<Actor> actors = {kModerator, kHeadJudge,          kIt,
                                     kDesk,      place(1, "plus", 1), place(1, "tech", 1)};
  // 15 command types, 28 shapes and 6 actors: 2 520 decisions.
  for (const auto& type : types) {
    for (const auto& data : shapes) {
      for (const auto& actor : actors) {
        SCOPED_TRACE(type + " " + data.dump());
        try {
          model_.decide(actor, type, data, now_);
          // Taken: only a shape that is whole may get here.
          EXPECT_TRUE(data.is_object());
        } catch (const Rejected& r) {
          EXPECT_FALSE(r.message().empty());
          // A refused non-object must be bad_data; other refusals may carry any code, but always a
          // message.
          if (!data.is_object()) EXPECT_EQ(r.code(), "bad_data");
        } catch (const std::exception& e) {
          // Any other exception fails the test.
          ADD_FAILURE() << "threw " << e.what();
        }
      }
    }
  }
  // No decision above, taken or refused, may have changed the flow view.
  EXPECT_EQ(model_.flowView({}), before);
}

}  // namespace
