// The screens' own words over the views the server stand-in computes in the
// middle of the scripted demo day: the verdicts the screens read aloud come
// from the server, and they read as a moderator and a check-in desk expect.

#include <gtest/gtest.h>

#include <string>

#include "fakes/dev_server.hpp"
#include "fakes/scripted_day.hpp"
#include "screens/checkin/checkin_logic.hpp"
#include "screens/moderator/moderator_logic.hpp"
#include "shared/live/protocol.hpp"

using namespace velto;
using namespace velto::fakes;
using nlohmann::json;

namespace {

TEST(ScreensWithServer, SetAsideDuosHoldTheLaneOfTheirPanelAndTheDeskSeesItsProblems) {
  DevServer server(devServerDefaults());
  ScriptedDay day(server.liveBase(), [&](const json& role) { return server.pairDevice(role); });
  const DayPlan plan = demoSaturday();

  // The check-in's first actions: every mark, then its problems resolved.
  ASSERT_TRUE(day.step(plan));
  ASSERT_TRUE(day.step(plan));
  const auto desk = server.pairDevice({{"function", "checkin"}});
  const auto checkin = shared::parseBody<shared::CheckInView>(
      httpRequest("GET", server.liveBase() + "/checkin", desk.headers()).body);
  const auto problems = screens::checkin::dayProblems(checkin);
  ASSERT_FALSE(problems.empty());
  std::map<std::string, std::string> said;
  for (const auto& e : problems) said[e.entry] = screens::checkin::entryStateLabel(e);
  EXPECT_EQ(said["e-005"], "Nikdo nepřišel");
  EXPECT_EQ(said["e-009"], "Formace bez nich nemůže startovat");
  EXPECT_EQ(said["e-011"], "Startovat může");
  EXPECT_EQ(
      screens::checkin::entryActions(checkin.entries.at("e-011")),
      (std::vector<screens::checkin::EntryAction>{screens::checkin::EntryAction::StartsWithout,
                                                  screens::checkin::EntryAction::Handoff}));

  // On until the Saturday's group waits on the two set-aside duos of its
  // second lane's panel.
  shared::FlowView flow;
  bool held = false;
  for (int i = 0; i < 600 && !held; ++i) {
    ASSERT_TRUE(day.step(plan));
    flow = day.flow();
    held = flow.next.size() == 2 && flow.next[1].blocked == "category_skipped";
  }
  ASSERT_TRUE(held);
  EXPECT_EQ(flow.next[1].entry, "e-024");
  EXPECT_EQ(flow.next[1].lane, 2);
  EXPECT_TRUE(screens::readySteps(flow).empty());
  EXPECT_TRUE(screens::asideHoldsQueue(flow));
  EXPECT_EQ(screens::holdingAside(flow), (std::set<std::string>{"e-070", "e-071"}));
  EXPECT_EQ(screens::callBlockedReason(flow),
            "Nejdřív zavolejte odložené starty č. 70, č. 71, nebo je přeškrtněte.");
  EXPECT_EQ(screens::stepReason(flow.next[1], flow),
            "Porota B má na řadě ještě kategorii Duo pom-pom · Kadetky. Nejdřív zavolejte nebo "
            "přeškrtněte odložené starty č. 70, č. 71.");
  ASSERT_EQ(flow.set_aside.size(), 2u);
  EXPECT_EQ(flow.set_aside[0].set_aside_reason, "Chybí hudba");
  EXPECT_TRUE(flow.set_aside[0].ready);
  EXPECT_EQ(flow.set_aside[0].opens_category, true);
  EXPECT_EQ(screens::laneStartLabel(flow.next[1], flow),
            "Dráha 2 · č. 24 " + flow.entries.at("e-024").title);
}

}  // namespace
