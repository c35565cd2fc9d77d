#include "live/holds.hpp"

#include <gtest/gtest.h>

using namespace velto;
using namespace velto::live;
using nlohmann::json;
using shared::Station;

namespace {

Pending command(const std::string& type, json data, const std::string& id = "") {
  static int next = 0;
  return Pending{id.empty() ? "cmd-" + std::to_string(++next) : id,
                 type,
                 std::move(data),
                 0,
                 std::nullopt,
                 std::nullopt};
}

json seat(const std::string& kind, int position) {
  return {{"kind", kind}, {"position", position}};
}

RefusedCommand refusal(const std::string& id, const std::string& type) {
  return RefusedCommand{id, type, "not_allowed", "Nelze."};
}

const Station PLUS_1{1, "plus", 1};
const Station PLUS_2{1, "plus", 2};
const Station TECH_1{1, "tech", 1};

TEST(Holds, AScoreHoldsOnlyThePlaceItNames) {
  struct Case {
    const char* name;
    Outbox outbox;
    std::optional<Station> station;
    bool held;
  };
  const Outbox forPlus2 = {command("score.submit", {{"entry", "e1"}, {"seat", seat("plus", 2)}})};
  const Outbox own = {command("score.submit", {{"entry", "e1"}})};
  const std::vector<Case> cases = {
      {"the head judge for plus 2, asked for plus 2", forPlus2, PLUS_2, true},
      {"... asked for plus 1", forPlus2, PLUS_1, false},
      {"... asked for a tech seat of the same position", forPlus2, Station{1, "tech", 2}, false},
      {"... asked without a place", forPlus2, std::nullopt, false},
      {"a device's own, asked without a place", own, std::nullopt, true},
      {"a device's own, asked for a place", own, PLUS_1, false},
      {"another start", {command("score.submit", {{"entry", "e2"}})}, std::nullopt, false},
      {"another command for the start",
       {command("category.confirm", {{"entry", "e1"}})},
       std::nullopt,
       false},
      {"an empty outbox", {}, std::nullopt, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(scoreSending(c.outbox, "e1", c.station), c.held);
  }
}

TEST(Holds, ADnfHoldsEveryPlaceOfItsStartAndOtherTechnicalCommandsOnlyTheirOwn) {
  struct Case {
    const char* name;
    Pending pending;
    std::optional<Station> station;
    bool held;
  };
  const auto dnf = command("entry.dnf", {{"entry", "e1"}, {"seat", seat("tech", 1)}});
  const auto deduction = command("deduction.record", {{"entry", "e1"}, {"seat", seat("tech", 1)}});
  const auto confirm = command("entry.confirm", {{"entry", "e1"}});
  const std::vector<Case> cases = {
      {"a DNF, asked for its own place", dnf, TECH_1, true},
      {"a DNF, asked for another place", dnf, Station{1, "tech", 2}, true},
      {"a DNF, asked without a place", dnf, std::nullopt, true},
      {"a deduction for tech 1, asked for tech 1", deduction, TECH_1, true},
      {"a deduction for tech 1, asked for tech 2", deduction, Station{1, "tech", 2}, false},
      {"a deduction for tech 1, asked without a place", deduction, std::nullopt, false},
      {"an own confirmation, asked without a place", confirm, std::nullopt, true},
      {"an own confirmation, asked for a place", confirm, TECH_1, false},
      {"a score is no technical command", command("score.submit", {{"entry", "e1"}}), std::nullopt,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(techSending({c.pending}, "e1", c.station), c.held);
  }
  EXPECT_FALSE(techSending({dnf}, "e2", std::nullopt)) << "another start";
}

TEST(Holds, AConfirmationHoldsItsCategoryAtItsPlace) {
  const Outbox outbox = {
      command("category.confirm", {{"category", "c1"}, {"seat", seat("plus", 1)}})};
  EXPECT_TRUE(confirmSending(outbox, "c1", PLUS_1));
  EXPECT_FALSE(confirmSending(outbox, "c1", PLUS_2));
  EXPECT_FALSE(confirmSending(outbox, "c1", std::nullopt));
  EXPECT_FALSE(confirmSending(outbox, "c2", PLUS_1));
}

TEST(Holds, AResolutionHoldsOnlyThePrihlaskaItNamesByEntryOrByRow) {
  const Outbox outbox = {
      command("checkin.mark", {{"entry", "e1"}, {"memberships", {"m1"}}}),
      command("startlist.scratch", {{"row", "r1"}}),
      command("checkin.handoff", {{"entry", "e2"}, {"note", "volá trenér"}}),
      command("checkin.starts_without", {{"entry", "e2"}}),
  };
  struct Case {
    const char* entry;
    const char* row;
    std::optional<std::string> resolving;
  };
  const std::vector<Case> cases = {
      {"e9", "r1", "startlist.scratch"},  // a strike-off names the row, whatever the entry
      {"e2", "r2", "checkin.handoff"},    // the first in queue order
      {"e1", "r5", std::nullopt},         // a mark is no resolution
      {"e3", "r3", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    EXPECT_EQ(checkInResolving(outbox, c.entry, c.row), c.resolving);
  }
}

TEST(Holds, MarksHoldTheirOwnPeopleTogether) {
  const Outbox outbox = {
      command("checkin.mark", {{"memberships", {"m1", "m2"}}, {"status", "present"}}),
      command("checkin.handoff", {{"entry", "e1"}, {"memberships", {"m9"}}}),
      command("checkin.mark", {{"memberships", {"m2", "m3"}}, {"status", "no_show"}}),
  };
  EXPECT_EQ(checkInMarking(outbox), (std::set<std::string>{"m1", "m2", "m3"}));
  EXPECT_TRUE(checkInMarking({}).empty());
}

TEST(Holds, ApprovalsAndDeviceCommandsHoldWhatTheyName) {
  const Outbox outbox = {
      command("category.results_approve", {{"category", "c1"}, {"hash", "h"}}),
      command("device.revoke", {{"device", "d1"}}),
      command("device.unassign", {{"device", "d2"}}),
  };
  EXPECT_TRUE(resultsApproving(outbox, "c1"));
  EXPECT_FALSE(resultsApproving(outbox, "c2"));
  EXPECT_TRUE(deviceRevoking(outbox, "d1"));
  EXPECT_FALSE(deviceRevoking(outbox, "d2"));
  EXPECT_TRUE(deviceUnassigning(outbox, "d2"));
  EXPECT_FALSE(deviceUnassigning(outbox, "d1"));
}

TEST(Holds, AFollowedCommandIsWaitingUntilItLeavesAndRefusedWhenItWasLast) {
  const Outbox outbox = {command("score.submit", {}, "a"), command("score.submit", {}, "b")};
  EXPECT_TRUE(commandWaiting(outbox, "b"));
  EXPECT_FALSE(commandWaiting(outbox, "c"));
  EXPECT_TRUE(commandRefused(refusal("c", "score.submit"), "c"));
  EXPECT_FALSE(commandRefused(refusal("c", "score.submit"), "a"));
  EXPECT_FALSE(commandRefused(std::nullopt, "c"));
}

TEST(Holds, TheModeratorsButtonsHoldUntilANewerViewOrRefusal) {
  const auto view = std::make_shared<const shared::FlowView>();
  const auto sameContent = std::make_shared<const shared::FlowView>(*view);
  const CalledFrom called{view, std::nullopt};
  const CalledFrom calledUnderRefusal{view, "old"};
  struct Case {
    const char* name;
    Outbox outbox;
    std::optional<CalledFrom> called;
    const shared::FlowView* shown;
    std::optional<RefusedCommand> lastRefusal;
    bool held;
  };
  const std::vector<Case> cases = {
      {"a flow command on its way",
       {command("entry.set_aside", {{"entry", "e1"}})},
       std::nullopt,
       view.get(),
       std::nullopt,
       true},
      {"a category switch on its way",
       {command("category.switch", {})},
       std::nullopt,
       view.get(),
       std::nullopt,
       true},
      {"another command on its way",
       {command("checkin.mark", {})},
       std::nullopt,
       view.get(),
       std::nullopt,
       false},
      {"called, and still the view it was called from", {}, called, view.get(), std::nullopt, true},
      {"called, and a new read with the same content",
       {},
       called,
       sameContent.get(),
       std::nullopt,
       false},
      {"called, and the call refused", {}, called, view.get(), refusal("x", "entry.call"), false},
      {"called under a refusal that still stands",
       {},
       calledUnderRefusal,
       view.get(),
       refusal("old", "entry.call"),
       true},
      {"called under a refusal, then another",
       {},
       calledUnderRefusal,
       view.get(),
       refusal("new", "entry.call"),
       false},
      {"called under a refusal since dismissed",
       {},
       calledUnderRefusal,
       view.get(),
       std::nullopt,
       false},
      {"nothing called", {}, std::nullopt, view.get(), std::nullopt, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(flowHeld(c.outbox, c.called, c.shown, c.lastRefusal), c.held);
  }
}

TEST(Holds, TheNewestAdvancerAskedForWins) {
  EXPECT_EQ(advancerSetting({command("panel.set_advancer", {{"advancer", "moderator"}}),
                             command("panel.set_advancer", {{"advancer", "head_judge"}})}),
            "head_judge");
  EXPECT_EQ(advancerSetting({command("panel.set_advancer", {{"advancer", "moderator"}}),
                             command("panel.set_advancer", {{"advancer", nullptr}})}),
            "moderator")
      << "one without a text advancer is passed over";
  EXPECT_EQ(advancerSetting({command("entry.call", {{"advancer", "moderator"}})}), std::nullopt);
  EXPECT_EQ(advancerSetting({}), std::nullopt);
}

TEST(Holds, AChoiceOfAdvancerIsShownUntilReadBackRefusedOrFifteenSecondsOld) {
  const std::int64_t t = 1'000'000;
  shared::FlowView old;
  old.advancer = "moderator";
  shared::FlowView readBack;
  readBack.advancer = "head_judge";
  const AdvancerFrom chosen{std::nullopt, "head_judge", t};
  const AdvancerFrom chosenUnderRefusal{"r0", "head_judge", t};
  struct Case {
    const char* name;
    Outbox outbox;
    std::optional<AdvancerFrom> from;
    const shared::FlowView* view;
    std::optional<RefusedCommand> lastRefusal;
    std::int64_t now;
    std::optional<std::string> shown;
  };
  const std::vector<Case> cases = {
      {"still in the outbox",
       {command("panel.set_advancer", {{"advancer", "head_judge"}})},
       std::nullopt,
       &old,
       std::nullopt,
       t,
       "head_judge"},
      {"gone from the outbox, the view still old",
       {},
       chosen,
       &old,
       std::nullopt,
       t + 1,
       "head_judge"},
      {"... at 15 000 ms", {}, chosen, &old, std::nullopt, t + 15'000, "head_judge"},
      {"... at 15 001 ms", {}, chosen, &old, std::nullopt, t + 15'001, std::nullopt},
      {"... with no view yet", {}, chosen, nullptr, std::nullopt, t + 1, "head_judge"},
      {"read back", {}, chosen, &readBack, std::nullopt, t + 1, std::nullopt},
      {"refused with a new id",
       {},
       chosen,
       &old,
       refusal("r1", "panel.set_advancer"),
       t + 1,
       std::nullopt},
      {"the refusal standing when it was chosen",
       {},
       chosenUnderRefusal,
       &old,
       refusal("r0", "panel.set_advancer"),
       t + 1,
       "head_judge"},
      {"a refusal of another command",
       {},
       chosen,
       &old,
       refusal("r2", "entry.call"),
       t + 1,
       "head_judge"},
      {"nothing chosen", {}, std::nullopt, &old, std::nullopt, t, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(advancerShown(c.outbox, c.from, c.view, c.lastRefusal, c.now), c.shown);
  }
}

}  // namespace
