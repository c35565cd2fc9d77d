// Tablets of the fleet over real HTTP: one server holding two competitions,
// a tablet paired once that serves both, and what IT and the tablet see.

#include <gtest/gtest.h>

#include <string>

#include "fakes/dev_server.hpp"
#include "shared/live/protocol.hpp"

using namespace velto::fakes;
using namespace velto::shared;
using nlohmann::json;

namespace {

// Competition id of the extra seed loaded next to the default competition.
constexpr const char* kSpring = "jarni-pohar-2025";

class FleetTest : public ::testing::Test {
 protected:
  // The defaults plus one more seed file, so this one server holds two competitions.
  DevServer server_{[] {
    auto options = devServerDefaults();
    options.moreSeeds.push_back(HALL_SOURCE_DIR "/server/seeds/spring.json");
    return options;
  }()};

  // Root of one competition's API. The /me and /pair routes sit outside any competition.
  std::string base(const std::string& competition) {
    return server_.baseUrl() + "/api/live/" + competition;
  }
  HttpAnswer send(const Headers& headers, const std::string& competition, const std::string& type,
                  const json& data) {
    return httpRequest("POST", base(competition) + "/commands", headers,
                       json{{"command_id", newCommandId()}, {"type", type}, {"data", data}}.dump());
  }
  // Identifies the bearer by token alone, without an assignment header. This is how the tablet's
  // wait screen learns every role it has.
  Me me(const std::string& token) {
    const HttpAnswer answer =
        httpRequest("GET", server_.baseUrl() + "/api/live/me?protocol=3&app_version=0.3.0",
                    {{"Authorization", "Bearer " + token}});
    EXPECT_EQ(answer.status, 200) << answer.body;
    return parseBody<Me>(answer.body);
  }
  ItView itView(const DevServer::Device& it, const std::string& competition) {
    const HttpAnswer answer = httpRequest("GET", base(competition) + "/it", it.headers());
    EXPECT_EQ(answer.status, 200) << answer.body;
    return parseBody<ItView>(answer.body);
  }
};

TEST_F(FleetTest, ATabletPairedOnceServesTwoCompetitions) {
  // The first fleet tablet gets id t-1, kind fleet and no roles until an IT device assigns it one.
  const auto tablet = server_.pairFleetTablet();
  EXPECT_EQ(tablet.id, "t-1");
  Me who = me(tablet.token);
  EXPECT_EQ(who.kind, "fleet");
  EXPECT_EQ(who.name, "Tablet 1");
  EXPECT_TRUE(who.roles.empty());

  const auto itHall = server_.pairDevice({{"function", "it"}});
  // One IT device per competition. The spring one is paired by naming its competition.
  const auto itSpring = server_.pairDevice({{"function", "it"}, {"competition", kSpring}});
  ItView hall = itView(itHall, server_.competitionId());
  ASSERT_EQ(hall.fleet.size(), 1u);
  EXPECT_EQ(hall.fleet[0].id, "t-1");
  // Before the spring competition has assigned the tablet, the hall's IT view shows no elsewhere
  // list for it.
  EXPECT_FALSE(hall.fleet[0].elsewhere);

  // IT of each competition gives the tablet a role there.
  ASSERT_EQ(send(itSpring.headers(), kSpring, "device.assign",
                 {{"fleet_device", "t-1"},
                  {"station", {{"table", 1}, {"seat_kind", "plus"}, {"seat_position", 2}}}})
                .status,
            200);
  // After the spring IT places the tablet at plus seat 2, the hall IT sees exactly that station
  // under elsewhere.
  hall = itView(itHall, server_.competitionId());
  ASSERT_TRUE(hall.fleet[0].elsewhere);
  ASSERT_EQ(hall.fleet[0].elsewhere->size(), 1u);
  EXPECT_EQ(hall.fleet[0].elsewhere->at(0).competition_id, kSpring);
  EXPECT_EQ(hall.fleet[0].elsewhere->at(0).station, (Station{1, "plus", 2}));
  ASSERT_EQ(send(itHall.headers(), server_.competitionId(), "device.assign",
                 {{"fleet_device", "t-1"}, {"function", "moderator"}})
                .status,
            200);
  hall = itView(itHall, server_.competitionId());
  // Finds the tablet's row by fleet_device_id. Its label comes from the tablet's name, not from
  // the function assigned.
  const ItDevice* row = nullptr;
  for (const auto& d : hall.devices) {
    if (d.fleet_device_id == "t-1") row = &d;
  }
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->function, "moderator");
  EXPECT_EQ(row->label, "Tablet 1");

  // The wait screen sees both roles and takes either.
  who = me(tablet.token);
  ASSERT_EQ(who.roles.size(), 2u);
  for (const auto& role : who.roles) {
    SCOPED_TRACE(role.competition_id);
    // X-Live-Assignment picks which of the tablet's roles a request acts under. Roles with a
    // station read the seat view; the others read the flow view.
    const Headers headers = {{"Authorization", "Bearer " + tablet.token},
                             {"X-Live-Assignment", role.assignment_id}};
    const std::string view = role.station ? "seat" : "flow";
    EXPECT_EQ(httpRequest("GET", base(role.competition_id) + "/" + view, headers).status, 200);
  }

  // A competition over does not count as elsewhere, nor as a role.
  server_.control("POST", "status", {{"status", "finished"}, {"competition", kSpring}});
  // Once spring is finished, only the hall role is left, and elsewhere is empty again.
  EXPECT_EQ(me(tablet.token).roles.size(), 1u);
  EXPECT_FALSE(itView(itHall, server_.competitionId()).fleet[0].elsewhere);

  // Devices of one competition reach only it.
  const HttpAnswer wrong = httpRequest("GET", base(kSpring) + "/flow", itHall.headers());
  // An IT token of the hall is refused at spring. Assigning an unknown fleet id is refused with
  // its own code.
  EXPECT_EQ(wrong.json().value("code", ""), "not_your_competition");
  EXPECT_EQ(send(itHall.headers(), server_.competitionId(), "device.assign",
                 {{"fleet_device", "t-9"}, {"function", "moderator"}})
                .json()
                .value("code", ""),
            "unknown_device");
}

TEST_F(FleetTest, AFleetCodePairsOnceAndTheTabletSurvivesARestart) {
  // The control endpoint mints a fleet pairing code. Its "wire" field is sent back exactly as
  // received.
  const json code = server_.control("POST", "fleet/pairings");
  // Pairing carries no headers: the code alone identifies the request.
  const auto pair = [&] {
    return httpRequest(
        "POST", server_.baseUrl() + "/api/live/pair", {},
        json{{"code", code.at("wire")}, {"protocol", 3}, {"app_version", "0.3.0"}}.dump());
  };
  const HttpAnswer first = pair();
  ASSERT_EQ(first.status, 200) << first.body;
  const auto result = parseBody<PairResult>(first.body);
  EXPECT_EQ(result.kind, "fleet");
  // A fleet tablet is bound to no competition, so competition_id is absent.
  EXPECT_FALSE(result.competition_id);
  EXPECT_EQ(pair().json().value("code", ""), "code_used");
  // After the restart the same token still resolves to the same tablet id.
  server_.restart();
  EXPECT_EQ(me(result.token).id, result.id);
}

}  // namespace
