// IT's rules: words for states and times, the device list's order, the
// chain, roles and their assignment, and the pure side of a pairing code.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fakes/device_zone.hpp"
#include "screens/it/it_logic.hpp"
#include "screens/qr_logic.hpp"
#include "shared/live/pairing.hpp"

using namespace velto;
using namespace velto::screens;
using namespace velto::screens::it;
using nlohmann::json;
using shared::ItDevice;
using shared::Station;
using shared::Tone;

namespace {

using velto::fakes::DeviceZone;

Station station(std::int64_t table, const std::string& kind, std::int64_t position) {
  return {table, kind, position};
}

ItDevice device(const std::string& id, std::optional<Station> at,
                std::optional<std::string> function, bool online,
                std::optional<std::int64_t> revokedAtMs = std::nullopt, std::string label = "") {
  ItDevice d;
  d.id = id;
  d.station = std::move(at);
  d.function = std::move(function);
  d.online = online;
  d.revoked_at_ms = revokedAtMs;
  d.label = std::move(label);
  return d;
}

std::vector<std::string> ids(const std::vector<ItDevice>& devices) {
  std::vector<std::string> out;
  for (const auto& d : devices) out.push_back(d.id);
  return out;
}

shared::ItEvent event(std::int64_t seq, bool chainOk) {
  shared::ItEvent e;
  e.id = "1:" + std::to_string(seq);
  e.epoch = 1;
  e.seq = seq;
  e.chain_ok = chainOk;
  return e;
}

// ------------------------------------------------------------------ words ---

TEST(ItWords, AgoIsMeasuredByTheServersClockAndRoundsTheSecondsFirst) {
  constexpr std::int64_t server = 1'780'000'000'000;
  struct Case {
    std::optional<std::int64_t> ms;
    std::string said;
  };
  const std::vector<Case> cases = {
      {std::nullopt, "zatím ne"},
      {0, "zatím ne"},  // the server restarted and knows nothing yet
      {server, "před 0 s"},
      {server - 400, "před 0 s"},
      {server - 500, "před 1 s"},
      {server - 59'400, "před 59 s"},
      {server - 59'600, "před 1 min"},
      {server - 3'599'000, "před 59 min"},
      {server - 3'600'000, "před 1 h"},
      {server - 7'300'000, "před 2 h"},
      {server + 30'000, "před 0 s"},  // after the server's clock
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ago(c.ms, server), c.said) << (c.ms ? server - *c.ms : -1);
  }
}

TEST(ItWords, DeviceNamesAndTheSummary) {
  EXPECT_EQ(deviceName(station(1, "plus", 2), std::nullopt, "Tablet 7"),
            "Stůl 1 · Plusový porotce 2 · Tablet 7");
  EXPECT_EQ(deviceName(std::nullopt, std::nullopt, "Zařízení 3"), "Čeká na přidělení · Zařízení 3");
  EXPECT_EQ(deviceName(std::nullopt, "checkin", ""), "Prezence");
  EXPECT_EQ(deviceName(device("d", std::nullopt, "moderator", true, std::nullopt, "Notebook")),
            "Moderátor · Notebook");

  EXPECT_EQ(devicesSummary({}), "0 připojeno z 0");
  EXPECT_EQ(devicesSummary({device("a", std::nullopt, "it", true),
                            device("b", std::nullopt, "moderator", false),
                            device("c", std::nullopt, "checkin", true, 5),
                            device("d", std::nullopt, std::nullopt, true, 0)}),
            "2 připojeno z 3")
      << "a revoked device is not active; revoked_at_ms 0 is no revocation";
}

TEST(ItWords, WhoDidItInTheLog) {
  struct Case {
    json actor;
    std::string said;
  };
  const std::vector<Case> cases = {
      {{{"kind", "http"}}, "Organizátor"},
      {{{"kind", "system"}}, "Server"},
      {{{"kind", "device"}, {"function", "moderator"}}, "Moderátor"},
      {{{"kind", "device"},
        {"station", {{"table", 2}, {"seat_kind", "tech"}, {"seat_position", 1}}}},
       "Stůl 2 · Technický porotce 1"},
      {{{"kind", "device"}, {"function", "head_judge"}, {"debug", true}},
       "Předseda poroty (ladicí zařízení)"},
      {{{"kind", "device"}, {"debug", true}}, "nikdo (ladicí zařízení)"},
      {{{"kind", "device"}, {"function", "moderator"}, {"debug", false}}, "Moderátor"},
      {{{"kind", "device"}}, "Zařízení"},
      {{{"function", "timekeeper"}}, "timekeeper"},
      {{{"kind", "device"}, {"station", "stůl 1"}, {"function", 7}}, "Zařízení"},
      {json(), "Zařízení"},
      {json("http"), "Zařízení"},
      {json::array(), "Zařízení"},
  };
  for (const auto& c : cases) EXPECT_EQ(actorLabel(c.actor), c.said) << c.actor.dump();
}

TEST(ItWords, CountsOfEvents) {
  struct Case {
    std::int64_t n;
    std::string count;
    std::string genitive;
  };
  const std::vector<Case> cases = {
      {0, "0 událostí", "0 událostí"}, {1, "1 událost", "1 události"},
      {2, "2 události", "2 událostí"}, {4, "4 události", "4 událostí"},
      {5, "5 událostí", "5 událostí"}, {22, "22 událostí", "22 událostí"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(eventsCount(c.n), c.count);
    EXPECT_EQ(eventsGenitive(c.n), c.genitive);
  }
}

TEST(ItWords, StatusesDeviceStatesAndTheChain) {
  const std::vector<std::pair<std::string, std::string>> statuses = {{"draft", "Připravuje se"},
                                                                     {"published", "Zveřejněno"},
                                                                     {"running", "Probíhá"},
                                                                     {"finished", "Dokončeno"},
                                                                     {"archived", "Archivováno"},
                                                                     {"paused", "paused"},
                                                                     {"", ""}};
  for (const auto& [status, word] : statuses) EXPECT_EQ(statusLabel(status), word);

  EXPECT_EQ(deviceStateChip("online"), (StateChip{"Připojeno", Tone::Ok, "wifi"}));
  EXPECT_EQ(deviceStateChip("offline"), (StateChip{"Nepřipojeno", Tone::Warn, "wifi-off"}));
  EXPECT_EQ(deviceStateChip("revoked"), (StateChip{"Odvoláno", Tone::Mute, "ban"}));

  EXPECT_EQ(chainLabel(ChainState::None), "Nic nenačteno");
  EXPECT_EQ(chainTone(ChainState::None), Tone::Mute);
  EXPECT_EQ(chainLabel(ChainState::Broken), "Přerušen");
  EXPECT_EQ(chainTone(ChainState::Broken), Tone::Err);
  EXPECT_EQ(chainLabel(ChainState::Ok), "V pořádku");
  EXPECT_EQ(chainTone(ChainState::Ok), Tone::Ok);
}

TEST(ItWords, TimesOnThisDevicesClockAndZone) {
  const DeviceZone prague("Europe/Prague");
  EXPECT_EQ(clockTime(1'768'480'920'000), "13:42");  // 12:42 UTC in January

  struct Case {
    std::string iso;
    std::string shown;
  };
  const std::vector<Case> cases = {
      {"2026-01-15T12:42:05Z", "13:42:05"},
      {"2026-07-15T11:42:05.123Z", "13:42:05"},  // summer time, a fraction
      {"2026-07-15T13:42:05+02:00", "13:42:05"},
      {"2026-01-15T08:42:05-0500", "14:42:05"},
      {"2026-01-15T23:30:00Z", "00:30:00"},  // past midnight here
      {"2026-01-15T10:42", "10:42:00"},      // no offset: a wall time already
      {"2026-01-15 10:42:05", "10:42:05"},
      {"", ""},
      {"10:42:05", ""},
      {"2026-01-15T25:00:00Z", ""},
      {"2026-01-15T10:42:05Q", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(logTime(c.iso), c.shown) << c.iso;

  const DeviceZone utc("UTC");
  EXPECT_EQ(logTime("2026-01-15T12:42:05Z"), "12:42:05");
  EXPECT_EQ(clockTime(1'768'480'920'000), "12:42");
}

// ---------------------------------------------------------------- devices ---

TEST(ItDevices, OrderOfTheList) {
  // A revoked moderator, an offline plus seat of table 2, an online head judge
  // and self (offline by the server, the IT laptop).
  const std::vector<ItDevice> fleet = {
      device("mod", std::nullopt, "moderator", true, 100),
      device("plus2", station(2, "plus", 1), std::nullopt, false),
      device("head", std::nullopt, "head_judge", true),
      device("self", std::nullopt, "it", false),
  };
  EXPECT_EQ(ids(devicesInOrder(fleet, "self")),
            (std::vector<std::string>{"plus2", "head", "self", "mod"}));
  EXPECT_EQ(ids(devicesInOrder(fleet)), (std::vector<std::string>{"self", "plus2", "head", "mod"}))
      << "without self the laptop is offline, as the server says, and a function comes first";

  const std::vector<ItDevice> revokedSelf = {device("self", std::nullopt, "it", true, 5),
                                             device("other", std::nullopt, "it", false)};
  EXPECT_EQ(ids(devicesInOrder(revokedSelf, "self")), (std::vector<std::string>{"other", "self"}))
      << "a revoked self stays with the revoked";

  const std::vector<ItDevice> online = {
      device("t2tech1", station(2, "tech", 1), std::nullopt, true),
      device("t1tech2", station(1, "tech", 2), std::nullopt, true),
      device("t1plus3", station(1, "plus", 3), std::nullopt, true),
      device("waiting1", std::nullopt, std::nullopt, true),
      device("t1tech1", station(1, "tech", 1), std::nullopt, true),
      device("odd", std::nullopt, "timekeeper", true),
      device("debug", std::nullopt, "debug", true),
      device("it", std::nullopt, "it", true),
      device("t1plus1", station(1, "plus", 1), std::nullopt, true),
      device("checkin", std::nullopt, "checkin", true),
      device("waiting2", std::nullopt, std::nullopt, true),
      device("mod", std::nullopt, "moderator", true),
  };
  EXPECT_EQ(
      ids(devicesInOrder(online)),
      (std::vector<std::string>{"mod", "checkin", "it", "debug", "waiting1", "odd", "waiting2",
                                "t1plus1", "t1plus3", "t1tech1", "t1tech2", "t2tech1"}));
}

TEST(ItDevices, WhoLosesAPlace) {
  const std::vector<Station> stations = {station(1, "plus", 1), station(1, "plus", 2),
                                         station(1, "tech", 1)};
  const std::vector<ItDevice> devices = {
      device("gone", station(1, "plus", 1), std::nullopt, true, 7),
      device("a", station(1, "plus", 2), std::nullopt, false),
      device("mod", std::nullopt, "moderator", true),
      device("far", station(3, "plus", 1), std::nullopt, true),
  };
  struct Case {
    std::string value;
    const char* holder;
  };
  const std::vector<Case> cases = {
      {"s:1:plus:2", "a"},
      {"s:1:plus:1", nullptr},   // its holder was revoked
      {"s:1:tech:1", nullptr},   // nobody holds it
      {"f:moderator", nullptr},  // a function may be held by any number
      {"s:3:plus:1", nullptr},   // a place the tables no longer have
      {"", nullptr},
  };
  for (const auto& c : cases) {
    const ItDevice* holder = replacedBy(c.value, stations, devices);
    if (c.holder) {
      ASSERT_NE(holder, nullptr) << c.value;
      EXPECT_EQ(holder->id, c.holder);
    } else {
      EXPECT_EQ(holder, nullptr) << c.value;
    }
  }
}

TEST(ItChain, OnlyWhatIsLoadedCounts) {
  struct Case {
    std::vector<shared::ItEvent> events;
    ChainCounts counts;
    ChainState state;
  };
  const std::vector<Case> cases = {
      {{}, {0, 0}, ChainState::None},
      {{event(3, true), event(2, true), event(1, true)}, {3, 0}, ChainState::Ok},
      {{event(3, true), event(2, false), event(1, true)}, {3, 1}, ChainState::Broken},
      {{event(9, false), event(8, false)}, {2, 2}, ChainState::Broken},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(chainOf(c.events), c.counts);
    EXPECT_EQ(chainState(chainOf(c.events)), c.state);
  }
  EXPECT_EQ(chainStateText(ChainState::None), "none");
  EXPECT_EQ(chainStateText(ChainState::Broken), "broken");
  EXPECT_EQ(chainStateText(ChainState::Ok), "ok");
}

// ------------------------------------------------------------------ roles ---

TEST(ItRoles, SelectValuesAndTheirTargets) {
  EXPECT_EQ(placeValue(station(1, "plus", 2)), "s:1:plus:2");
  EXPECT_EQ(functionValue("checkin"), "f:checkin");
  EXPECT_EQ(deviceValue("d1"), "d:d1");
  EXPECT_EQ(fleetValue("t7"), "t:t7");

  const std::vector<Station> stations = {station(1, "plus", 2), station(2, "tech", 1)};
  struct Case {
    std::string value;
    std::optional<live::ActAs> target;
  };
  const std::vector<Case> cases = {
      {"s:1:plus:2", live::ActAs(station(1, "plus", 2))},
      {"s:2:tech:1", live::ActAs(station(2, "tech", 1))},
      {"s:3:plus:1", std::nullopt},  // not among the tables offered
      {"f:moderator", live::ActAs(std::string("moderator"))},
      {"f:", std::nullopt},
      {"d:d1", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(pairingTarget(c.value, stations), c.target) << c.value;
}

TEST(ItRoles, WhoARoleMayGoTo) {
  ItDevice tablet = device("dt", station(1, "plus", 1), std::nullopt, true);
  tablet.fleet_device_id = "t7";
  const std::vector<ItDevice> devices = {
      device("d1", std::nullopt, std::nullopt, true, std::nullopt, "Notebook"),
      device("d2", std::nullopt, "moderator", false),
      device("d3", std::nullopt, "it", true, 9, "Starý"),
      tablet,
  };
  shared::FleetName t7{"t7", "Tablet 7", std::nullopt};
  shared::Role elsewhere;
  elsewhere.competition_name = "Jarní pohár";
  elsewhere.function = "checkin";
  shared::FleetName t8{"t8", "Tablet 8", std::vector{elsewhere}};
  EXPECT_EQ(
      assignees(devices, {t7, t8}),
      (Assignees{{{"d:d1", "Notebook"}, {"d:d2", "bez názvu"}},
                 {{"t:t7", "Tablet 7"}, {"t:t8", "Tablet 8 (teď: Jarní pohár · Prezence)"}}}));
  EXPECT_EQ(assignees({}, {}), Assignees{});

  EXPECT_TRUE(isAssignee("d:dt", tablet));
  EXPECT_TRUE(isAssignee("t:t7", tablet));
  EXPECT_FALSE(isAssignee("t:dt", tablet));
  EXPECT_FALSE(isAssignee("d:t7", tablet));
  EXPECT_TRUE(isAssignee("d:d1", devices[0]));
  EXPECT_FALSE(isAssignee("t:d1", devices[0]));
}

TEST(ItRoles, TheDataOfAnAssignment) {
  const std::vector<Station> stations = {station(1, "plus", 1), station(1, "plus", 2)};
  struct Case {
    std::string assignee;
    std::string role;
    std::optional<json> data;
  };
  const std::vector<Case> cases = {
      {"d:d1", "s:1:plus:2",
       json{{"device", "d1"},
            {"station", {{"table", 1}, {"seat_kind", "plus"}, {"seat_position", 2}}}}},
      {"t:t7", "f:moderator", json{{"fleet_device", "t7"}, {"function", "moderator"}}},
      {"d:d1", "s:4:plus:1", std::nullopt},  // a place the tables no longer have
      {"", "f:moderator", std::nullopt},
      {"d:d1", "", std::nullopt},
      {"d:", "f:it", std::nullopt},
      {"x:d1", "f:it", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(assignData(c.assignee, c.role, stations), c.data) << c.assignee << " " << c.role;
  }
}

// --------------------------------------------------------- pairing codes ---

TEST(ItPairingCode, TheQrImageReadsBackAsItsText) {
  const std::vector<std::string> texts = {
      shared::pairingQrText("https://hala.example.cz", "7KQ2-M9XD"),
      shared::pairingQrText("http://127.0.0.1:8080", "ABCD-EFGH"),
      shared::pairingQrText("https://sál-č1.example.cz", "0000-0000"),
  };
  for (const auto& text : texts) {
    SCOPED_TRACE(text);
    const QrImage image = qrImage(text);
    ASSERT_GT(image.size, 0);
    EXPECT_EQ(image.rgba.size(), static_cast<std::size_t>(image.size) * image.size * 4);
    EXPECT_EQ(image.size % 4, 0) << "4 px a module";
    // The quiet zone of 4 modules is white all round.
    for (int y = 0; y < image.size; ++y) {
      for (int x = 0; x < image.size; ++x) {
        if (y >= 16 && y < image.size - 16 && x >= 16 && x < image.size - 16) continue;
        const auto px = (static_cast<std::size_t>(y) * image.size + x) * 4;
        ASSERT_EQ(image.rgba[px], 0xff) << x << "," << y;
      }
    }
    EXPECT_EQ(decodeFrame(image.rgba, image.size, image.size), text);
  }
  // Level M, the smallest version: the pairing text of an ordinary address
  // fits version 5 (37 modules).
  EXPECT_EQ(qrImage(texts[0]).size, (37 + 8) * 4);
}

TEST(ItPairingCode, StatesOfAnIssuedCode) {
  constexpr std::int64_t issuedAt = 1'780'000'000'000;
  const Issued issued{"cmd-1", "7KQ2-M9XD", {}, issuedAt + PAIRING_CODE_TTL_MS};
  live::Pending waiting;
  waiting.id = "cmd-1";
  waiting.type = "device.pairing_create";
  const live::RefusedCommand refused{"cmd-1", "device.pairing_create", "not_running",
                                     "Soutěž neběží."};
  const live::RefusedCommand otherRefused{"cmd-0", "device.assign", "x", ""};

  struct Case {
    const char* name;
    std::vector<live::Pending> outbox;
    std::optional<live::RefusedCommand> refusal;
    std::int64_t now;
    IssuedState state;
  };
  const std::vector<Case> cases = {
      {"in the outbox", {waiting}, std::nullopt, issuedAt, IssuedState::Sending},
      {"through", {}, std::nullopt, issuedAt + 1000, IssuedState::Valid},
      {"another command refused", {}, otherRefused, issuedAt, IssuedState::Valid},
      {"refused", {}, refused, issuedAt, IssuedState::Refused},
      {"refused, after ten minutes", {}, refused, issuedAt + 700'000, IssuedState::Refused},
      {"still in the outbox after ten minutes",
       {waiting},
       std::nullopt,
       issuedAt + 700'000,
       IssuedState::Sending},
      {"half a second left",
       {},
       std::nullopt,
       issuedAt + PAIRING_CODE_TTL_MS - 500,
       IssuedState::Valid},
      {"less than half a second left",
       {},
       std::nullopt,
       issuedAt + PAIRING_CODE_TTL_MS - 499,
       IssuedState::Expired},
      {"out of time", {}, std::nullopt, issuedAt + PAIRING_CODE_TTL_MS, IssuedState::Expired},
  };
  for (const auto& c : cases) {
    live::ClientState state;
    state.outbox = c.outbox;
    state.lastRefusal = c.refusal;
    EXPECT_EQ(issuedState(issued, state, c.now), c.state) << c.name;
  }
  EXPECT_EQ(issuedStateText(IssuedState::Refused), "refused");
  EXPECT_EQ(issuedStateText(IssuedState::Sending), "sending");
  EXPECT_EQ(issuedStateText(IssuedState::Expired), "expired");
  EXPECT_EQ(issuedStateText(IssuedState::Valid), "valid");
}

TEST(ItPairingCode, TheCountdown) {
  struct Case {
    std::int64_t leftMs;
    std::int64_t seconds;
    std::string shown;
  };
  const std::vector<Case> cases = {
      {600'000, 600, "10:00"}, {545'000, 545, "9:05"}, {545'400, 545, "9:05"},
      {544'500, 545, "9:05"},  {7'000, 7, "0:07"},     {60'000, 60, "1:00"},
      {499, 0, "0:00"},        {0, 0, "0:00"},         {-5'000, 0, "0:00"},
  };
  constexpr std::int64_t now = 1'000'000;
  for (const auto& c : cases) {
    EXPECT_EQ(secondsLeft(now + c.leftMs, now), c.seconds) << c.leftMs;
    EXPECT_EQ(formatLeft(secondsLeft(now + c.leftMs, now)), c.shown) << c.leftMs;
  }
}

TEST(ItPairingCode, OnlyTheHashLeavesTheDevice) {
  const CommandDraft draft = pairingCreateCommand("7kq2-m9xd");
  EXPECT_EQ(draft.type, "device.pairing_create");
  EXPECT_EQ(draft.data, (json{{"code_hash", shared::hashPairingCode("7KQ2M9XD")}}));
  EXPECT_EQ(draft.data.dump().find("7KQ2"), std::string::npos);
  EXPECT_EQ(draft.data["code_hash"].get<std::string>().size(), 64u);
}

}  // namespace
