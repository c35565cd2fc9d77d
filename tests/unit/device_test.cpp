/*
 * Tests the device-side pairing helpers: turning a typed server into a root address, choosing one
 * role from those offered, combining an identity and a role into a pairing, the JSON form of
 * stored records, and the server proposed by default for a page origin. The role() helper and the
 * IDENTITY constant build minimal inputs, so each case states only what differs.
 */
#include "live/device.hpp"

#include <gtest/gtest.h>

using namespace velto;
using namespace velto::live;
using nlohmann::json;
using shared::Role;
using shared::Station;

namespace {

TEST(Device, TheServerAsTypedBecomesARoot) {
  struct Case {
    const char* typed;
    const char* root;
  };
  const std::vector<Case> cases = {
      {"  hala.local/  ", "https://hala.local"},
      {"hala.local///", "https://hala.local"},
      {"hala.local:8443/", "https://hala.local:8443"},
      {"\thala.local\n", "https://hala.local"},
      {"HTTP://Hala.Local/", "HTTP://Hala.Local"},
      {"http://127.0.0.1:8080", "http://127.0.0.1:8080"},
      {"https://orsav.example/souteze/", "https://orsav.example/souteze"},
      {"svn+ssh://x", "svn+ssh://x"},
      {"1http://x", "https://1http://x"},  // a scheme starts with a letter
      {"://x", "https://://x"},
      {"", "https://"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(serverRoot(c.typed), c.root);
  }
}

// Builds a role whose identifiers all derive from the competition id, e.g. "a" gives device dev-a
// and assignment as-a, so a case can tell which role was picked from its competition alone.
Role role(const std::string& competition, const std::string& status) {
  Role r;
  r.competition_id = competition;
  r.competition_name = "Soutěž " + competition;
  r.competition_status = status;
  r.device_id = "dev-" + competition;
  r.assignment_id = "as-" + competition;
  r.label = "Role " + competition;
  return r;
}

// A lone role is taken whatever its status. Among several, a role is taken only when exactly one
// is running, so zero or two running roles give none.
TEST(Device, ADeviceTakesTheRunningRoleOrItsOnlyOne) {
  struct Case {
    const char* name;
    std::vector<Role> roles;
    std::optional<std::string> taken;  // its competition
  };
  const std::vector<Case> cases = {
      {"two, one running", {role("a", "finished"), role("b", "running")}, "b"},
      {"two, none running", {role("a", "finished"), role("b", "archived")}, std::nullopt},
      {"two running", {role("a", "running"), role("b", "running")}, std::nullopt},
      {"one finished", {role("a", "finished")}, "a"},
      {"one not yet running", {role("a", "prepared")}, "a"},
      {"none", {}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto taken = pickRole(c.roles);
    ASSERT_EQ(taken.has_value(), c.taken.has_value());
    if (taken) EXPECT_EQ(taken->competition_id, *c.taken);
  }
}

// Shared identity whose fifth field is absent. Its server and token are the ones a pairing must
// carry over.
const Identity IDENTITY{"fleet", "tok", "f7", "Tablet 7", std::nullopt, "https://hala.local"};

TEST(Device, APairingRunsTheRoleWithTheIdentitysServerAndToken) {
  Role judge = role("k1", "running");
  judge.station = Station{1, "tech", 2};
  // The pairing takes server and token from the identity, and device, competition, assignment,
  // station and label from the role. A role with no function gives an empty function text.
  EXPECT_EQ(pairingOf(IDENTITY, judge), (Pairing{"https://hala.local", "tok", "dev-k1", "k1",
                                                 "as-k1", Station{1, "tech", 2}, "", "Role k1"}));

  Role moderator = role("k1", "running");
  moderator.function = "moderator";
  EXPECT_EQ(pairingOf(IDENTITY, moderator).function, "moderator");
  EXPECT_EQ(pairingOf(IDENTITY, moderator).station, std::nullopt);

  Role bare = role("k1", "running");
  // An empty assignment id on the role becomes an absent assignment in the pairing, while an
  // absent function becomes empty text.
  bare.assignment_id = "";
  const Pairing pairing = pairingOf(IDENTITY, bare);
  EXPECT_EQ(pairing.function, "") << "no function: empty text";
  EXPECT_EQ(pairing.station, std::nullopt) << "no station: null";
  EXPECT_EQ(pairing.assignment_id, std::nullopt) << "no assignment header to send";
}

TEST(Device, StoredRecordsReadBackEqualAndKeepTheirFieldNames) {
  const Identity identity{"competition", "tok", "dev-3", "Zařízení 3", "k1", "https://hala.local"};
  EXPECT_EQ(json(identity).get<Identity>(), identity);
  EXPECT_EQ(json(IDENTITY).get<Identity>(), IDENTITY);
  // An identity whose fifth field is absent writes no competition_id key at all, instead of
  // writing null.
  EXPECT_FALSE(json(IDENTITY).contains("competition_id"));

  const Pairing place{"https://hala.local",  "tok", "dev-3", "k1", "as-1",
                      Station{1, "plus", 2}, "",    "Stůl 1"};
  const Pairing function{"https://hala.local", "tok",        "dev-3", "k1",
                         std::nullopt,         std::nullopt, "it",    "IT"};
  EXPECT_EQ(json(place).get<Pairing>(), place);
  EXPECT_EQ(json(function).get<Pairing>(), function);
  // In the exact JSON, a missing station is written as null, while a missing assignment id
  // produces no key.
  EXPECT_EQ(json(function), (json{{"server", "https://hala.local"},
                                  {"token", "tok"},
                                  {"device_id", "dev-3"},
                                  {"competition_id", "k1"},
                                  {"station", nullptr},
                                  {"function", "it"},
                                  {"label", "IT"}}));
  // The act-as storage key is the device id followed by :act-as, so it differs per device.
  EXPECT_EQ(actAsKey(function), "dev-3:act-as");
}

TEST(Device, TheDesktopAndOwnPagesProposeTheHallServer) {
  struct Case {
    std::optional<std::string> origin;
    std::string proposed;
  };
  const std::vector<Case> cases = {
      {std::nullopt, "https://hala.local"},  // the desktop shell
      {"http://localhost", "https://hala.local"},
      {"https://localhost", "https://hala.local"},
      {"http://localhost:5173", "http://localhost:5173"},  // a served page
      {"http://localhost/app", "http://localhost/app"},
      {"https://orsav.example", "https://orsav.example"},
      {"http://127.0.0.1", "http://127.0.0.1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.origin.value_or("(desktop)"));
    EXPECT_EQ(defaultServer(c.origin), c.proposed);
  }
}

}  // namespace
