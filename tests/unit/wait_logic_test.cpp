// What the wait screen shows, from the identity and the answers so far.
#include "screens/wait_logic.hpp"

#include <gtest/gtest.h>

using namespace velto;
using namespace velto::screens;
using Kind = live::MeAnswer::Kind;

namespace {

// DEVICE's name, Zařízení 3, is what the title shows before any answer arrives.
const live::Identity DEVICE{"competition", "tok", "dev-3",
                            "Zařízení 3",  "k1",  "https://hala.local"};
const live::Identity TABLET{"fleet", "tok", "tab-7", "Tablet 7", std::nullopt, "https://is.cz"};

// The competition, device and assignment ids all derive from the competition name, so two roles
// differ only by name, status, function and station.
shared::Role role(std::string competition, std::string status, std::optional<std::string> function,
                  std::optional<shared::Station> station = std::nullopt) {
  shared::Role r;
  r.competition_id = competition + "-id";
  r.competition_name = std::move(competition);
  r.competition_status = std::move(status);
  r.device_id = "dev-" + r.competition_id;
  r.assignment_id = "as-" + r.competition_id;
  r.function = std::move(function);
  r.station = std::move(station);
  return r;
}

// The answer gets a competition only when a status is given, which is how the fleet cases have
// none.
shared::Me me(std::optional<std::string> competitionStatus, std::vector<shared::Role> roles,
              std::string name = "Zařízení 3 u stolu") {
  shared::Me m;
  m.kind = "competition";
  m.id = "dev-3";
  m.name = std::move(name);
  if (competitionStatus)
    m.competition = shared::MeCompetition{"k1", "Jarní pohár", *competitionStatus};
  m.roles = std::move(roles);
  return m;
}

TEST(WaitView, TitleAndLeadFollowTheLastAnswer) {
  const std::string federation =
      "Zařízení federace. Roli přidělí organizátor soutěže na stránce Zařízení nebo IT v hale.";
  const std::string paired =
      "Spárováno se soutěží Jarní pohár. Roli přidělí organizátor na stránce Zařízení nebo IT v "
      "hale.";
  const std::string several = "Zařízení má roli ve více soutěžích. Vyberte, ve které teď pracuje.";
  const std::string finished =
      "Soutěž Jarní pohár skončila. Zrušte spárování. Pro další soutěž zařízení spárujte novým "
      "kódem.";
  const auto twoRoles =
      std::vector{role("Jarní pohár", "draft", "it"), role("Zimní pohár", "draft", "moderator")};
  struct Case {
    const char* name;
    std::optional<shared::Me> me;
    std::string title;
    std::string lead;
    bool over;
  };
  // The title starts with the answer's name once there is one, else the identity's, and over is
  // true for finished and archived. The lead prefers the ended text, then the several-roles text
  // when two roles exist, then the paired text naming the answer's competition, else the
  // federation text.
  const std::vector<Case> cases = {
      {"no answer yet", std::nullopt, "Zařízení 3 · Čeká na přidělení", federation, false},
      {"a device of a running competition", me("running", {}),
       "Zařízení 3 u stolu · Čeká na přidělení", paired, false},
      {"a fleet tablet with no competition", me(std::nullopt, {}),
       "Zařízení 3 u stolu · Čeká na přidělení", federation, false},
      {"several roles", me(std::nullopt, twoRoles), "Zařízení 3 u stolu · Čeká na přidělení",
       several, false},
      {"several roles in a competition", me("running", twoRoles),
       "Zařízení 3 u stolu · Čeká na přidělení", several, false},
      {"finished", me("finished", {}), "Zařízení 3 u stolu · Soutěž skončila", finished, true},
      {"archived, with roles", me("archived", twoRoles), "Zařízení 3 u stolu · Soutěž skončila",
       finished, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WaitState state;
    state.me = c.me;
    // Each case with an answer also records the last answer kind as Ok.
    if (c.me) state.lastKind = Kind::Ok;
    const WaitView view = waitView(DEVICE, state);
    EXPECT_EQ(view.title, c.title);
    EXPECT_EQ(view.lead, c.lead);
    EXPECT_EQ(view.over, c.over);
  }
}

TEST(WaitView, SeveralRolesBecomeButtonsInTheOrderReceivedUnlessItIsOver) {
  // A label puts the competition name before the station or the function. Each choice carries the
  // received role unchanged, and the choices keep the order of the roles.
  shared::Station place{1, "plus", 2};
  WaitState state;
  state.lastKind = Kind::Ok;
  state.me = me(std::nullopt, {role("Zimní pohár", "draft", std::nullopt, place),
                               role("Jarní pohár", "draft", "checkin")});
  const WaitView view = waitView(TABLET, state);
  ASSERT_EQ(view.choices.size(), 2u);
  EXPECT_EQ(view.choices[0].label, "Zimní pohár: Stůl 1 · Plusový porotce 2");
  EXPECT_EQ(view.choices[0].role, state.me->roles[0]);
  EXPECT_EQ(view.choices[1].label, "Jarní pohár: Prezence");

  // With one role left nothing is offered. Adding the role back while the competition is finished
  // still leaves no choices.
  state.me->roles.pop_back();
  EXPECT_TRUE(waitView(TABLET, state).choices.empty()) << "one role is taken, not offered";
  state.me->roles.push_back(role("Jarní pohár", "draft", "checkin"));
  state.me->competition = shared::MeCompetition{"k1", "Jarní pohár", "finished"};
  EXPECT_TRUE(waitView(TABLET, state).choices.empty()) << "over: nothing to pick";
}

TEST(WaitView, BannersFollowTheLastAnswerOnly) {
  struct Case {
    const char* name;
    std::optional<Kind> kind;
    std::string message;
    std::optional<WaitBanner> banner;
  };
  // Offline gives a warning. Outdated gives an error whose second line is the server's message, or
  // a fixed fallback when that message is empty. Ok shows nothing even with an old message still
  // stored.
  const std::vector<Case> cases = {
      {"no answer yet", std::nullopt, "", std::nullopt},
      {"offline", Kind::Offline, "",
       WaitBanner{shared::Tone::Warn, "Server neodpovídá.", "Zařízení se ptá znovu samo."}},
      {"outdated with the server's sentence", Kind::Outdated, "Server mluví verzí 4.",
       WaitBanner{shared::Tone::Err, "Aplikace v zařízení je jiné verze než server.",
                  "Server mluví verzí 4."}},
      {"outdated without one", Kind::Outdated, "",
       WaitBanner{shared::Tone::Err, "Aplikace v zařízení je jiné verze než server.",
                  "Aktualizujte ji."}},
      {"ok after anything", Kind::Ok, "Server mluví verzí 4.", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WaitState state;
    state.lastKind = c.kind;
    state.outdatedMessage = c.message;
    EXPECT_EQ(waitView(DEVICE, state).banner, c.banner);
  }
}

TEST(WaitWords, TheUnpairConfirmationTellsAFleetTabletWhereItsNewCodeComesFrom) {
  // Only the fleet kind gets the longer sentence, and the competition kind gets the short one.
  EXPECT_EQ(unpairText(TABLET.kind),
            "Zařízení federace pak znovu spárujete jen novým kódem z administrace.");
  EXPECT_EQ(unpairText(DEVICE.kind), "Zařízení pak znovu spárujete jen novým kódem.");
}

}  // namespace
