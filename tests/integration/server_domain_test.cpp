// The competition behind the views, over real HTTP against the real binary:
// each view read with the app's own readers, commands judged by the model,
// and a restart that keeps everything.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "fakes/dev_server.hpp"
#include "shared/live/protocol.hpp"

using namespace velto::fakes;
using namespace velto::shared;
using nlohmann::json;

namespace {

json station(int table, const std::string& kind, int position) {
  return {{"station", {{"table", table}, {"seat_kind", kind}, {"seat_position", position}}}};
}

// Fixture with one dev server per test and one HTTP session shared by the helpers. The helpers
// send every request with the calling device's headers, so the server judges each request by that
// device's role.
class DomainTest : public ::testing::Test {
 protected:
  DevServer server_{devServerDefaults()};
  HttpSession http_;

  // Returns the answer unchecked, so the refusal checks can read its status and code.
  HttpAnswer get(const DevServer::Device& d, const std::string& path) {
    return http_.request("GET", server_.liveBase() + "/" + path, d.headers());
  }
  template <class T>
  T view(const DevServer::Device& d, const std::string& path) {
    const HttpAnswer answer = get(d, path);
    EXPECT_EQ(answer.status, 200) << path << ": " << answer.body;
    return parseBody<T>(answer.body);
  }
  // Wraps data in the command envelope with a new command_id on each call, so no two commands sent
  // here share an id.
  HttpAnswer send(const DevServer::Device& d, const std::string& type, const json& data) {
    return http_.request(
        "POST", server_.liveBase() + "/commands", d.headers(),
        json{{"command_id", newCommandId()}, {"type", type}, {"data", data}}.dump());
  }
  // An ASSERT failure here returns only from this helper. The test itself goes on to its next
  // line.
  void ok(const DevServer::Device& d, const std::string& type, const json& data) {
    const HttpAnswer answer = send(d, type, data);
    ASSERT_EQ(answer.status, 200) << type << ": " << answer.body;
  }
};

// The three areas sum to 800 + 750 + 850 = 2400. That is the total_cp the seat and results views
// must show for e-001.
const json kAreas = {{"a-technika", 800}, {"a-choreografie", 750}, {"a-dojem", 850}};

TEST_F(DomainTest, EveryViewReadsWithTheAppsReadersAndARestartKeepsIt) {
  const auto moderator = server_.pairDevice({{"function", "moderator"}});
  const auto head = server_.pairDevice({{"function", "head_judge"}});
  const auto desk = server_.pairDevice({{"function", "checkin"}});
  const auto plus1 = server_.pairDevice(station(1, "plus", 1));
  const auto tech1 = server_.pairDevice(station(1, "tech", 1));
  // Keeping this stream open is what marks plus1's place online. A place that is paired but has no
  // stream open is paired only.
  EventStream online(server_.liveBase() + "/stream", plus1.headers());
  ASSERT_EQ(online.status(), 200);

  // Read before any command, the flow offers e-001 as the one next entry, and that entry opens its
  // category.
  auto flow = view<FlowView>(moderator, flowPath());
  ASSERT_EQ(flow.next.size(), 1u);
  EXPECT_EQ(flow.next[0].entry, "e-001");
  EXPECT_EQ(flow.next[0].opens_category, true);
  const auto& places = flow.panels[0].places;
  ASSERT_GE(places.size(), 4u);
  EXPECT_TRUE(places[0].paired && places[0].online);
  EXPECT_TRUE(places[1].paired == false);

  // The order matters: switch panel p-a to the category, call e-001, and only then score it and
  // confirm it. The check-in mark does not depend on the others.
  ok(moderator, "category.switch", {{"panel", "p-a"}});
  ok(moderator, "entry.call", {{"entries", {"e-001"}}});
  ok(plus1, "score.submit", {{"entry", "e-001"}, {"areas", kAreas}});
  ok(tech1, "entry.confirm",
     {{"entry", "e-001"}, {"deductions", {{{"item", "i-pad"}, {"count", 1}}}}});
  ok(desk, "checkin.mark",
     {{"day", "d-sobota"}, {"memberships", {"m-0055"}}, {"status", "present"}});

  const auto seat = view<SeatView>(plus1, seatPath());
  EXPECT_EQ(seat.category, "c-sb-kad");
  ASSERT_FALSE(seat.entries.empty());
  EXPECT_EQ(seat.entries[0].score->total_cp, 2400);
  EXPECT_EQ(seat.areas.size(), 3u);
  // The head judge reads another seat by naming its station explicitly. There the single i-pad
  // deduction shows as a tech total of 50.
  const auto acted = view<SeatView>(head, seatPath(Station{1, "tech", 1}, std::nullopt));
  EXPECT_EQ(acted.entries[0].tech->total_cp, 50);
  const auto results = view<ResultsView>(head, resultsPath());
  ASSERT_EQ(results.categories.size(), 1u);
  EXPECT_EQ(results.categories[0].rows[0].plus[0], 2400);
  EXPECT_EQ(results.categories[0].status, "preliminary");
  const auto checkin = view<CheckInView>(desk, checkinPath(std::nullopt));
  EXPECT_EQ(checkin.day, "d-sobota");
  EXPECT_FALSE(checkin.teams.empty());
  const auto snapshot = view<Snapshot>(moderator, snapshotPath());
  ASSERT_EQ(snapshot.performances.size(), 1u);
  EXPECT_EQ(snapshot.performances[0].entry, "e-001");

  // Wrong roles and wrong shapes, refused with a sentence and a code.
  EXPECT_EQ(get(plus1, flowPath()).status, 403);
  EXPECT_EQ(get(moderator, seatPath()).json().value("code", ""), "not_a_place");
  EXPECT_EQ(get(plus1, seatPath(Station{1, "plus", 2}, std::nullopt)).status, 403);
  // The head judge may read seats of other kinds (see the tech seat above), so this refusal comes
  // from the query itself and is reported as bad_query.
  EXPECT_EQ(get(head, "seat?table=1&kind=plus&position=9").json().value("code", ""), "bad_query");
  EXPECT_EQ(get(desk, checkinPath(std::string("d-x"))).json().value("code", ""), "bad_query");
  // Entries sent as a bare string fail the shape check (422, bad_data). The same call with a list
  // passes that check and is refused on state instead, with a message naming the panel.
  HttpAnswer refused = send(moderator, "entry.call", {{"entries", "e-002"}});
  EXPECT_EQ(refused.status, 422);
  EXPECT_EQ(refused.json().value("code", ""), "bad_data");
  refused = send(moderator, "entry.call", {{"entries", {"e-002"}}});
  EXPECT_EQ(refused.json().value("code", ""), "not_ready");
  EXPECT_THAT(refused.json().value("message", ""), ::testing::HasSubstr("Porota A"));

  // Raw bodies are taken before the restart. Seat, results and check-in must come back byte for
  // byte; flow is compared after parsing.
  const std::string before = get(moderator, flowPath()).body;
  const std::string seatBefore = get(plus1, seatPath()).body;
  const std::string resultsBefore = get(head, resultsPath()).body;
  const std::string checkinBefore = get(desk, checkinPath(std::nullopt)).body;
  server_.restart();
  // A new session, so no connection opened before the restart is reused.
  HttpSession fresh;
  const auto again = [&](const DevServer::Device& d, const std::string& path) {
    return fresh.request("GET", server_.liveBase() + "/" + path, d.headers()).body;
  };
  // Places are online only while a stream is open; the stream died with the
  // process, so compare without them.
  auto flowAfter = parseBody<FlowView>(again(moderator, flowPath()));
  auto flowBefore = parseBody<FlowView>(before);
  for (auto* v : {&flowAfter, &flowBefore}) {
    for (auto& p : v->panels) {
      for (auto& place : p.places) place.online = false;
    }
  }
  EXPECT_EQ(flowAfter, flowBefore);
  EXPECT_EQ(again(plus1, seatPath()), seatBefore);
  EXPECT_EQ(again(head, resultsPath()), resultsBefore);
  EXPECT_EQ(again(desk, checkinPath(std::nullopt)), checkinBefore);
}

}  // namespace
