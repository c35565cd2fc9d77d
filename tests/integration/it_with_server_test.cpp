// IT's rules against the real competition server stand-in over loopback: a
// pairing code issued on this screen pairs a new device, the IT view the
// server computes drives the device list and the role form, and the event
// log's loader follows the real hash-chained log.
#include <glib.h>
#include <glib/gstdio.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "fakes/dev_server.hpp"
#include "fakes/it_device.hpp"
#include "fakes/main_loop.hpp"
#include "live/act_as.hpp"
#include "live/client.hpp"
#include "live/holds.hpp"
#include "live/store.hpp"
#include "live/use_log.hpp"
#include "platform/glib_executor.hpp"
#include "platform/soup_http.hpp"
#include "screens/it/it_logic.hpp"
#include "screens/it/overview_logic.hpp"
#include "screens/qr_logic.hpp"
#include "shared/live/pairing.hpp"

#ifndef DEVSERVER_BIN
#error "integration tests need DEVSERVER_BIN"
#endif

using namespace velto;
using nlohmann::json;

namespace {

using fakes::sha256Hex;

// IT's laptop: a device of the demo competition with the function "it", its
// own store and its live client, running and live.
struct Laptop : fakes::PairedItDevice {
  // Starts the client and waits for a live connection. EXPECT is used rather than ASSERT because
  // ASSERT cannot be used in a constructor, so a device that never goes live lets the test
  // continue and fail at a later step.
  explicit Laptop(fakes::DevServer& server) : PairedItDevice(server) {
    start();
    EXPECT_TRUE(loop.runUntil([&] { return last.connection == live::Connection::Live; }));
  }

  // Reads the IT view through the laptop's own live client. The read runs as a coroutine in the
  // laptop's scope, and the loop turns until it sets `done`, so the method never returns before
  // the read has finished.
  shared::ItView itView() {
    std::optional<json> body;
    bool done = false;
    // The coroutine gets the client, the result slot and the flag as parameters, not as lambda
    // captures, so it does not depend on a lambda object that ends before the coroutine does.
    scope->spawn(
        [](live::LiveClient& c, std::optional<json>& out, bool& finished) -> platform::Task<void> {
          out = co_await c.read(shared::itPath(), {});
          finished = true;
        }(*client, body, done));
    EXPECT_TRUE(loop.runUntil([&] { return done; }));
    // An empty read leaves `body` unset, and the caller then gets a default ItView with no devices
    // or pairings.
    return body ? body->get<shared::ItView>() : shared::ItView{};
  }
};

// Linear search by id. The pointer points into `view.devices`, so it is valid only while that view
// lives. Returns nullptr when no device has that id.
const shared::ItDevice* deviceById(const shared::ItView& view, const std::string& id) {
  for (const auto& d : view.devices) {
    if (d.id == id) return &d;
  }
  return nullptr;
}

TEST(ItWithServer, ACodeIssuedOnThisScreenPairsANewDevice) {
  // The argument is the keepalive beat in milliseconds, as the conformance tests pass
  // `kKeepaliveMs`.
  fakes::DevServer server(fakes::devServerDefaults(300));
  Laptop laptop(server);
  // The issuer gets the server's base URL because that URL goes into the QR code, which is checked
  // below against what a camera would read.
  screens::it::PairingCodeIssuer issuer(*laptop.client, server.baseUrl(), laptop.executor);

  bool issued = false;
  laptop.scope->spawn([](screens::it::PairingCodeIssuer& i, bool& out) -> platform::Task<void> {
    out = co_await i.issue();
  }(issuer, issued));
  // The first wait covers the command being accepted. The second waits until the client's
  // published state shows the code as valid.
  ASSERT_TRUE(laptop.loop.runUntil([&] { return issued; }));
  ASSERT_TRUE(laptop.loop.runUntil(
      [&] { return issuer.state(laptop.last) == screens::it::IssuedState::Valid; }));
  // A code lives ten minutes (600 s), so more than 590 s left allows up to ten seconds for issuing
  // and the two waits.
  EXPECT_GT(issuer.secondsLeft(), 590);

  // What the new device's camera would read off the screen.
  const auto& qr = issuer.issued()->qr;
  // The RGBA frame is square, so `qr.size` is both its width and its height.
  const auto text = screens::decodeFrame(qr.rgba, qr.size, qr.size);
  ASSERT_TRUE(text);
  const auto read = shared::parsePairingQr(*text);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->url, server.baseUrl());
  // The QR carries the normalized form of the code, not the form shown on screen. The pairing
  // endpoint refuses the shown form.
  EXPECT_EQ(read->code, shared::normalizePairingCode(issuer.issued()->code));

  const shared::ItView before = laptop.itView();
  // Before anyone pairs, the server lists exactly one open pairing, known only by its hash.
  ASSERT_EQ(before.pairings.size(), 1u) << "the server holds the code's hash";
  // No auth headers are sent: a new device has no token yet. The lambda is called twice to show
  // that the second use is refused with 410.
  const auto pair = [&] {
    return fakes::httpRequest(
        "POST", read->url + "/api/live/pair", {},
        json{{"code", read->code}, {"protocol", 3}, {"app_version", "0.3.0"}}.dump());
  };
  const fakes::HttpAnswer answer = pair();
  ASSERT_EQ(answer.status, 200) << answer.body;
  const std::string newcomer = answer.json().at("id");
  EXPECT_EQ(pair().status, 410) << "a code pairs once";

  const shared::ItView after = laptop.itView();
  EXPECT_TRUE(after.pairings.empty());
  const auto* device = deviceById(after, newcomer);
  ASSERT_NE(device, nullptr);
  // A device paired with a plain code has neither a station nor a function, so it waits for IT to
  // give it a role.
  EXPECT_FALSE(device->station);
  EXPECT_FALSE(device->function);

  // It waits for a role and has no stream open; the laptop is reading, so it
  // never counts as offline.
  const auto devices = screens::it::devicesOverview(after.devices, laptop.paired.id);
  EXPECT_EQ(devices.offline, (std::vector<std::string>{"Čeká na přidělení"}));
  EXPECT_EQ(devices.active, 2);
  // Only the IT view is given; every other source is null. The single entry is keyed `off:` plus
  // the device id.
  const auto list =
      screens::it::attentionList(nullptr, &after, nullptr, nullptr, {}, laptop.paired.id);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].key, "off:" + newcomer);
  EXPECT_EQ(list[0].title, "Čeká na přidělení · nepřipojeno");
  // The unplaced newcomer sorts to the front of the device list.
  EXPECT_EQ(screens::it::devicesInOrder(after.devices, laptop.paired.id).front().id, newcomer);
}

TEST(ItWithServer, TheRoleFormAssignsAPlaceAndTheServerMovesIt) {
  fakes::DevServer server(fakes::devServerDefaults(300));
  Laptop laptop(server);
  // Both devices are paired without a role, so both appear among the assignees.
  const auto first = server.pairDevice();
  const auto second = server.pairDevice();

  shared::ItView view = laptop.itView();
  const auto stations = live::seatsOfTables(view.tables);
  ASSERT_FALSE(stations.empty());
  const std::string place = screens::it::placeValue(stations.front());
  const auto choices = screens::it::assignees(view.devices, view.fleet);
  std::set<std::string> values;
  for (const auto& c : choices.devices) values.insert(c.value);
  EXPECT_TRUE(values.count(screens::it::deviceValue(first.id)));
  EXPECT_TRUE(values.count(screens::it::deviceValue(second.id)));
  // Nothing holds the first station yet, so no device would be replaced.
  EXPECT_EQ(screens::it::replacedBy(place, stations, view.devices), nullptr);

  // assignData returns nothing when the chosen value and place do not make a valid command. ASSERT
  // stops the test there.
  auto data = screens::it::assignData(screens::it::deviceValue(first.id), place, stations);
  ASSERT_TRUE(data);
  laptop.submitThrough("device.assign", *data);
  view = laptop.itView();
  ASSERT_NE(deviceById(view, first.id), nullptr);
  EXPECT_EQ(deviceById(view, first.id)->station, stations.front());
  // After the assignment, the place reports the first device as its holder. That is the device the
  // form would warn about replacing.
  const auto* holder = screens::it::replacedBy(place, stations, view.devices);
  ASSERT_NE(holder, nullptr);
  EXPECT_EQ(holder->id, first.id);
  EXPECT_TRUE(screens::it::isAssignee(screens::it::deviceValue(first.id), *holder));

  // A place holds one device: giving it to the second takes it from the first.
  data = screens::it::assignData(screens::it::deviceValue(second.id), place, stations);
  ASSERT_TRUE(data);
  laptop.submitThrough("device.assign", *data);
  view = laptop.itView();
  holder = screens::it::replacedBy(place, stations, view.devices);
  ASSERT_NE(holder, nullptr);
  EXPECT_EQ(holder->id, second.id);
  // The server unassigns the previous holder when the place is given to the second device. The
  // first device is left with no station.
  EXPECT_FALSE(deviceById(view, first.id)->station);

  // `f:checkin` names a function instead of a place. The same assignData turns it into a function
  // assignment.
  data = screens::it::assignData(screens::it::deviceValue(first.id), "f:checkin", stations);
  ASSERT_TRUE(data);
  laptop.submitThrough("device.assign", *data);
  view = laptop.itView();
  EXPECT_EQ(deviceById(view, first.id)->function, "checkin");
  // `rfind(..., 0) == 0` is a prefix test: the device's display name starts with the check-in
  // label.
  EXPECT_EQ(screens::it::deviceName(*deviceById(view, first.id)).rfind("Prezence", 0), 0u);
}

TEST(ItWithServer, TheLogLoaderFollowsTheRealLog) {
  fakes::DevServer server(fakes::devServerDefaults(300));
  Laptop laptop(server);
  // Each accepted pairing_create appends one event, which gives the log more than one page.
  for (int i = 0; i < 60; ++i) {
    laptop.submitThrough("device.pairing_create",
                         {{"code_hash", sha256Hex("LOG" + std::to_string(i))}});
  }
  const std::int64_t head = shared::parseRef(laptop.last.position)->seq;
  // The head is above 60 because the laptop's own pairing and role were logged before these 60
  // commands.
  ASSERT_GT(head, 60);

  // The log loads its newest page as soon as it is built from a position. No explicit call is
  // needed.
  live::EventLog log(laptop.executor, *laptop.client, laptop.last.position);
  ASSERT_TRUE(laptop.loop.runUntil([&] { return !log.events().empty(); }));
  ASSERT_EQ(log.events().size(), static_cast<std::size_t>(live::LOG_PAGE_SIZE));
  EXPECT_EQ(log.events().front().seq, head) << "newest first";
  // A non-zero `before` means older events remain and a further page can be requested.
  EXPECT_NE(log.before(), 0);
  EXPECT_EQ(screens::it::chainState(screens::it::chainOf(log.events())),
            screens::it::ChainState::Ok);

  // Each `older()` must add events. A page that added nothing would make this loop spin, so the
  // ASSERT stops it.
  while (log.before() != 0) {
    const auto loaded = log.events().size();
    log.older();
    ASSERT_TRUE(laptop.loop.runUntil([&] { return !log.loadingOlder(); }));
    ASSERT_FALSE(log.error());
    ASSERT_GT(log.events().size(), loaded);
  }
  // Event seqs start at 1 and grow by one, so once every page is loaded the count equals the
  // head's seq.
  ASSERT_EQ(log.events().size(), static_cast<std::size_t>(head));
  for (std::size_t i = 0; i < log.events().size(); ++i) {
    EXPECT_EQ(log.events()[i].seq, head - static_cast<std::int64_t>(i));
  }

  // Somebody changes a stored event after the fact: the next newest page
  // carries the broken link after it, and what the page overlaps is replaced
  // by the page's own judgement.
  const std::int64_t changed = head - 10;
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(server.databasePath().c_str(), &db), SQLITE_OK);
  // The server holds the same database file open, so a busy timeout lets this write wait for the
  // lock instead of failing at once.
  sqlite3_busy_timeout(db, 5000);
  const std::string forge =
      "UPDATE events SET data = '{\"forged\":true}' WHERE seq = " + std::to_string(changed);
  ASSERT_EQ(sqlite3_exec(db, forge.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  // A new event moves the position. Setting it makes the log fetch the newest page again, and that
  // page overlaps the forged event.
  laptop.submitThrough("device.pairing_create", {{"code_hash", sha256Hex("LOG-after")}});
  log.setPosition(laptop.last.position);
  ASSERT_TRUE(laptop.loop.runUntil([&] { return log.events().front().seq == head + 1; }));
  EXPECT_EQ(log.events().size(), static_cast<std::size_t>(head + 1));
  // The counts are the events checked and the broken links. The change breaks exactly one link,
  // the one after the forged event.
  EXPECT_EQ(screens::it::chainOf(log.events()), (screens::it::ChainCounts{head + 1, 1}));
  EXPECT_EQ(screens::it::chainState(screens::it::chainOf(log.events())),
            screens::it::ChainState::Broken);
  // Only the event after the changed one fails. Its prev_hash no longer matches the altered event,
  // while the altered event's own link to the one before it is still intact.
  for (const auto& e : log.events()) EXPECT_EQ(e.chain_ok, e.seq != changed + 1) << e.id;

  // A filter restarts the pages with the server's own filtering.
  log.setFilter({"device.paired", ""});
  ASSERT_TRUE(laptop.loop.runUntil(
      [&] { return !log.events().empty() && log.events().front().type == "device.paired"; }));
  for (const auto& e : log.events()) EXPECT_EQ(e.type, "device.paired");
  // All matching events fit in one page, so there is nothing older to load.
  EXPECT_EQ(log.before(), 0);
  EXPECT_EQ(screens::it::actorLabel(log.events().front().actor), "Zařízení")
      << "a device pairing itself";
}

}  // namespace
