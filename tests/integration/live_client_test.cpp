// The live client against the real competition server stand-in over loopback,
// with a real SQLite store: what a judge's device lives through in a hall.
#include <glib.h>
#include <glib/gstdio.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fakes/dev_server.hpp"
#include "fakes/it_device.hpp"
#include "fakes/main_loop.hpp"
#include "live/client.hpp"
#include "live/store.hpp"
#include "platform/glib_executor.hpp"
#include "platform/soup_http.hpp"

#ifndef DEVSERVER_BIN
#error "integration tests need DEVSERVER_BIN"
#endif

using namespace velto;
using nlohmann::json;

namespace {

// Reads a device store's file the way the next start would see it.
std::optional<json> storedValue(const std::string& path, const std::string& key) {
  sqlite3* db = nullptr;
  std::optional<json> out;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT value FROM kv WHERE key = ?", -1, &st, nullptr);
    sqlite3_bind_text(st, 1, key.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(st) == SQLITE_ROW) {
      out = json::parse(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    }
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return out;
}

// The command ids of the server's log in log order, one entry per event, of
// the commands among `ours` (the control interface writes to the log too).
std::vector<std::string> loggedCommandIds(const std::string& path, const std::string& type,
                                          const std::vector<std::string>& ours) {
  sqlite3* db = nullptr;
  std::vector<std::string> out;
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "SELECT command_id FROM events WHERE command_type = ? ORDER BY seq", -1,
                     &st, nullptr);
  sqlite3_bind_text(st, 1, type.c_str(), -1, SQLITE_TRANSIENT);
  while (sqlite3_step(st) == SQLITE_ROW) {
    std::string id = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    if (std::find(ours.begin(), ours.end(), id) != ours.end()) out.push_back(std::move(id));
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  return out;
}

// The commands a device store holds in queue order, as the next start reads
// them; none when an earlier version's list is still there.
std::optional<json> storedOutbox(const std::string& path, const std::string& deviceId) {
  if (storedValue(path, deviceId + ":outbox")) return std::nullopt;
  sqlite3* db = nullptr;
  json out = json::array();
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT value FROM kv WHERE key LIKE ? ORDER BY key", -1, &st, nullptr);
    const std::string pattern = deviceId + ":outbox/%";
    sqlite3_bind_text(st, 1, pattern.c_str(), -1, SQLITE_TRANSIENT);
    while (sqlite3_step(st) == SQLITE_ROW) {
      out.push_back(json::parse(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))));
    }
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return out;
}

std::string codeHash(int i) {
  return fakes::sha256Hex(std::to_string(i));
}

// An IT device whose client gives up and heals faster than in the hall, so
// that faults heal within the test.
struct Device : fakes::PairedItDevice {
  explicit Device(fakes::DevServer& server)
      : PairedItDevice(server, [](live::ClientOptions& options) {
          options.backoffMs = {50, 400};
          options.silenceMs = 1'500;
          options.requestTimeoutMs = 2'000;
        }) {}
};

TEST(LiveClientWithServer, EveryCommandReachesTheLogOnceInOrderThroughHandoversAndFaults) {
  fakes::DevServer server(fakes::devServerDefaults(300));
  Device device(server);
  device.start();

  std::vector<std::string> submitted;
  for (int i = 0; i < 300; ++i) {
    submitted.push_back(device.submit("device.pairing_create", {{"code_hash", codeHash(i)}}));
    ASSERT_FALSE(submitted.back().empty());
    switch (i % 60) {
      case 10:
        server.handover();
        break;
      case 20:
        server.dropStreams();
        break;
      case 30:
        server.silenceStreams();
        break;
      case 40:
        server.loseAnswers(3);
        break;
      case 50:
        server.failNext("commands", 2, 503);
        break;
    }
    // Let the device work a little between submits, as a judge types.
    device.loop.runUntil([] { return false; }, i % 7 == 0 ? 30 : 0);
  }
  ASSERT_TRUE(device.loop.runUntil([&] { return device.last.outbox.empty(); }, 60'000))
      << device.last.outbox.size() << " commands still waiting";

  EXPECT_EQ(loggedCommandIds(server.databasePath(), "device.pairing_create", submitted), submitted);
  // The last removal is written after the state that shows it was published.
  EXPECT_TRUE(device.loop.runUntil(
      [&] { return storedOutbox(device.storePath, device.paired.id) == json::array(); }, 5'000))
      << "the stored outbox still holds "
      << storedOutbox(device.storePath, device.paired.id).value_or(json()).dump();
  EXPECT_EQ(device.last.epoch, 6) << "five handovers";
  EXPECT_EQ(storedValue(device.storePath, device.paired.id + ":epoch"), json(6));
}

TEST(LiveClientWithServer, AStaleInstanceShowsStaleUntilTheCurrentOneAnswers) {
  fakes::DevServer server(fakes::devServerDefaults(300));
  Device device(server);
  device.start();
  ASSERT_TRUE(device.loop.runUntil([&] { return device.last.connection == live::Connection::Live; },
                                   5'000));
  server.handover();
  ASSERT_TRUE(device.loop.runUntil([&] { return device.last.epoch == 2; }, 5'000));
  server.setStale(true);
  server.dropStreams();
  const auto id = device.submit("device.pairing_create", {{"code_hash", codeHash(1)}});
  ASSERT_TRUE(device.loop.runUntil(
      [&] { return device.last.connection == live::Connection::Stale; }, 5'000));
  EXPECT_EQ(device.last.outbox.size(), 1u) << "nothing from a stale instance applies";
  server.setStale(false);
  ASSERT_TRUE(device.loop.runUntil([&] { return device.last.outbox.empty(); }, 10'000));
  EXPECT_EQ(device.last.connection, live::Connection::Live);
  EXPECT_EQ(loggedCommandIds(server.databasePath(), "device.pairing_create", {id}),
            std::vector<std::string>{id});
}

TEST(LiveClientWithServer, ARevokedDeviceStopsWipesItsOutboxAndWritesNothingMore) {
  fakes::DevServer server(fakes::devServerDefaults(300));
  Device device(server);
  device.start();
  ASSERT_TRUE(device.loop.runUntil([&] { return device.last.connection == live::Connection::Live; },
                                   5'000));
  server.failNext("commands", 1000, 503);  // keep a command waiting in the outbox
  device.submit("device.pairing_create", {{"code_hash", codeHash(7)}});
  ASSERT_EQ(storedOutbox(device.storePath, device.paired.id).value_or(json()).size(), 1u);

  server.revoke(device.paired.id);
  ASSERT_TRUE(device.loop.runUntil(
      [&] { return device.last.connection == live::Connection::Revoked; }, 5'000));
  ASSERT_TRUE(device.loop.runUntil(
      [&] { return storedOutbox(device.storePath, device.paired.id) == json::array(); }, 5'000))
      << "the stored outbox is deleted";
  EXPECT_TRUE(device.last.outbox.empty());

  GStatBuf before{};
  g_stat((device.storePath + "-wal").c_str(), &before);
  device.loop.runUntil([] { return false; }, 1'500);
  GStatBuf after{};
  g_stat((device.storePath + "-wal").c_str(), &after);
  EXPECT_EQ(before.st_mtime, after.st_mtime);
  EXPECT_EQ(before.st_size, after.st_size) << "nothing written after the revocation";
  EXPECT_EQ(storedOutbox(device.storePath, device.paired.id), json::array());
}

// A device updated in the middle of a competition, with commands an earlier
// version queued as one list: they all reach the log, once, in their order.
TEST(LiveClientWithServer, CommandsQueuedByAnEarlierVersionAllGoOnceInOrder) {
  fakes::DevServer server(fakes::devServerDefaults(300));
  Device device(server);
  json list = json::array();
  std::vector<std::string> queued;
  for (int i = 0; i < 40; ++i) {
    queued.push_back(shared::newCommandId());
    list.push_back({{"id", queued.back()},
                    {"type", "device.pairing_create"},
                    {"data", {{"code_hash", codeHash(1'000 + i)}}},
                    {"waitingSinceMs", 1},
                    {"ack", nullptr}});
  }
  bool seeded = false;
  device.scope->spawn(
      [](live::KV& store, std::string key, json value, bool& done) -> platform::Task<void> {
        co_await store.set(std::move(key), std::move(value));
        done = true;
      }(device.store, device.paired.id + ":outbox", list, seeded));
  ASSERT_TRUE(device.loop.runUntil([&] { return seeded; }, 5'000));

  device.start();
  EXPECT_EQ(device.last.outbox.size(), queued.size());
  EXPECT_EQ(storedOutbox(device.storePath, device.paired.id).value_or(json()).size(), queued.size())
      << "moved into keys of their own as the client loaded";
  queued.push_back(device.submit("device.pairing_create", {{"code_hash", codeHash(2'000)}}));
  ASSERT_TRUE(device.loop.runUntil([&] { return device.last.outbox.empty(); }, 30'000))
      << device.last.outbox.size() << " commands still waiting";
  EXPECT_EQ(loggedCommandIds(server.databasePath(), "device.pairing_create", queued), queued);
  EXPECT_TRUE(device.loop.runUntil(
      [&] { return storedOutbox(device.storePath, device.paired.id) == json::array(); }, 5'000));
}

}  // namespace
