// The views' answers made once for a state of the model: whatever was read
// before, a read after a move answers what the model says now.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "model_fixture.hpp"
#include "view_cache.hpp"

namespace velto::server::testing {
namespace {

using nlohmann::json;

// cache_ is a member of the derived class, so it is built after the fixture's model_ and reads
// from it.
class ViewCacheTest : public ModelTest {
 protected:
  ViewCache cache_{model_};

  // Every view a hall reads, as the cache answers it, against the model's
  // own answer now.
  void expectFresh(const std::string& after) {
    // Each answer compares the cache's text with the model's view dumped as JSON now. It covers
    // flow with and without places, results, three seats, plus 3 opened on cA, and check-in for an
    // empty day and for d1.
    SCOPED_TRACE("after " + after);
    const std::vector<PlaceDevice> places = {{{1, "plus", 1}, true}, {{2, "tech", 1}, false}};
    EXPECT_EQ(cache_.flow({}), json(model_.flowView({})).dump());
    EXPECT_EQ(cache_.flow(places), json(model_.flowView(places)).dump());
    EXPECT_EQ(cache_.results(), json(model_.resultsView()).dump());
    for (const shared::Station& s : {shared::Station{1, "plus", 1}, shared::Station{1, "tech", 1},
                                     shared::Station{2, "plus", 2}}) {
      EXPECT_EQ(cache_.seat(s, std::nullopt), json(model_.seatView(s, std::nullopt)).dump());
    }
    const shared::Station head{1, "plus", 3};
    EXPECT_EQ(cache_.seat(head, "cA"), json(model_.seatView(head, "cA")).dump());
    for (const char* day : {"", "d1"}) {
      EXPECT_EQ(cache_.checkIn(day), json(model_.checkInView(day)).dump()) << day;
    }
  }
};

TEST_F(ViewCacheTest, EveryKindOfEventIsSeenByTheNextRead) {
  struct Step {
    const char* what;
    std::function<void()> run;
  };
  // Each step is a different kind of event in the order of a day. The day ends with every
  // remaining row struck off and day d2 started.
  const std::vector<Step> day = {
      {"a mark",
       [&] {
         run(kDesk, "checkin.mark",
             {{"day", "d1"}, {"memberships", {"m1"}}, {"status", "present"}});
       }},
      {"a category opened", [&] { open("pA"); }},
      {"a call", [&] { call({"a1"}); }},
      {"marks",
       [&] {
         for (int p = 1; p <= 3; ++p) score("a1", 1, p, 500, 500);
       }},
      {"a revised mark", [&] { score("a1", 1, 2, 600, 450); }},
      {"deductions", [&] { deductions("a1", 1, 1, 2); }},
      {"a DNF",
       [&] {
         run(place(1, "tech", 1), "entry.dnf", {{"entry", "a1"}, {"dnf", true}});
       }},
      {"a start set aside",
       [&] {
         run(kModerator, "entry.set_aside", {{"entry", "a2"}, {"reason", "hudba"}});
       }},
      {"the advancer",
       [&] {
         run(kHeadJudge, "panel.set_advancer", {{"advancer", "head_judge"}});
       }},
      {"the advancer back",
       [&] {
         run(kIt, "panel.set_advancer", {{"advancer", "moderator"}});
       }},
      {"a no-show",
       [&] {
         run(kDesk, "checkin.mark",
             {{"day", "d1"}, {"memberships", {"m2", "m3"}}, {"status", "present"}});
         run(kDesk, "checkin.mark",
             {{"day", "d1"}, {"memberships", {"m4"}}, {"status", "no_show"}});
       }},
      {"a start without",
       [&] {
         run(kDesk, "checkin.starts_without", {{"day", "d1"}, {"entry", "b1"}});
       }},
      {"another no-show",
       [&] {
         run(kDesk, "checkin.mark",
             {{"day", "d1"}, {"memberships", {"m3"}}, {"status", "no_show"}});
       }},
      {"a handoff",
       [&] {
         run(kDesk, "checkin.handoff",
             {{"day", "d1"}, {"entry", "b1"}, {"note", "Trenérka rozhodne"}});
       }},
      {"a scratch",
       [&] {
         run(kDesk, "startlist.scratch", {{"row", "r-b2"}, {"note", "Nedostavili se"}});
       }},
      {"an unscratch",
       [&] {
         run(kDesk, "startlist.unscratch", {{"row", "r-b2"}});
       }},
      {"the start set aside called", [&] { jump("a2"); }},
      {"its marks", [&] { judgeA("a2"); }},
      {"the category confirmed", [&] { confirmA(); }},
      {"the results approved",
       [&] {
         // The approval takes the current hash from the model's results first.
         const auto results = model_.resultsView();
         for (const auto& c : results.categories) {
           if (c.category == "cA") {
             run(kHeadJudge, "category.results_approve", {{"category", "cA"}, {"hash", c.hash}});
           }
         }
       }},
      {"the rest struck off",
       [&] {
         for (const char* e : {"r-b1", "r-b2", "r-l1", "r-l2", "r-l3", "r-n9"}) {
           run(kDesk, "startlist.scratch", {{"row", e}, {"note", "Nedostavili se"}});
         }
       }},
      {"the next day",
       [&] {
         run(kIt, "day.start", {{"day", "d2"}});
       }},
  };
  expectFresh("the start");
  // Every step must add to the event log, and moved is called after each step before any read.
  std::size_t events = log_.size();
  for (std::size_t i = 0; i < day.size(); ++i) {
    day[i].run();
    ASSERT_GT(log_.size(), events) << day[i].what << " wrote no event";
    events = log_.size();
    // Steps with i % 3 == 1, that is 1, 4, 7 and so on, are not read, so the read after the
    // following step covers two moves.
    cache_.moved();
    // Some moves are read, some are not: a read comes after one or two.
    if (i % 3 != 1) expectFresh(day[i].what);
  }
  expectFresh("the whole day");
  // After day d2 starts, the check-in view asked with an empty day reports d2.
  EXPECT_EQ(model_.checkInView("").day, "d2");
}

TEST_F(ViewCacheTest, AViewIsMadeOnceForAStateOfTheModel) {
  open("pA");
  cache_.moved();
  // The pointer is kept to show that a second read returns the same stored string.
  const std::string* text = &cache_.flow({});
  const std::string first = *text;
  // Read again unchanged: the same text, not made again.
  EXPECT_EQ(&cache_.flow({}), text);
  EXPECT_EQ(cache_.flow({}), first);

  // Places that changed make it again without a move.
  const std::vector<PlaceDevice> places = {{{1, "plus", 1}, true}};
  // A new set of places is answered fresh without a move. Afterwards the answer for no places is
  // still the first text.
  EXPECT_EQ(cache_.flow(places), json(model_.flowView(places)).dump());
  EXPECT_NE(cache_.flow(places), first);
  EXPECT_EQ(cache_.flow({}), first);
}

}  // namespace
}  // namespace velto::server::testing
