/*
 * Pairs an IT-function device with a dev server and runs its live client on a private GLib loop.
 * Each driving method spawns a coroutine that raises a flag when its await finishes, then spins
 * the loop until the flag holds, throwing after a deadline. The subscription copies every
 * published state into `last`, which submitThrough polls.
 */
#include "fakes/it_device.hpp"

#include <glib.h>
#include <glib/gstdio.h>

#include <optional>
#include <stdexcept>
#include <utility>

#include "live/holds.hpp"

namespace velto::fakes {

// Members are built in declaration order, so the loop exists before executor takes its context,
// and dir before storePath is made from it.
PairedItDevice::PairedItDevice(DevServer& server,
                               const std::function<void(live::ClientOptions&)>& tune)
    : dir(tempDir("velto-it-device-XXXXXX")),
      storePath(dir + "/velto-hall.db"),
      paired(server.pairDevice({{"function", "it"}})),
      executor(loop.context()),
      http(executor),
      store(executor, storePath) {
  live::ClientOptions options;
  options.server = server.baseUrl();
  options.competitionId = server.competitionId();
  options.token = paired.token;
  options.assignment = paired.assignment;
  options.store = &store;
  options.keyPrefix = paired.id;
  if (tune) tune(options);
  client = std::make_unique<live::LiveClient>(options, executor, http);
  subscription = client->subscribe([this](const live::ClientState& s) { last = s; });
}

PairedItDevice::~PairedItDevice() {
  // The scope, whose coroutines use the client, goes before the client, and both go before the
  // store's files are removed.
  scope.reset();
  client.reset();
  // The -wal and -shm files sit beside the database, and g_rmdir removes only an empty directory.
  for (const char* name : {"/velto-hall.db", "/velto-hall.db-wal", "/velto-hall.db-shm"}) {
    g_remove((dir + name).c_str());
  }
  g_rmdir(dir.c_str());
}

void PairedItDevice::start() {
  bool loaded = false;
  scope->spawn([](live::LiveClient& c, bool& done) -> platform::Task<void> {
    co_await c.load();
    // The flag flips after load, so start returns while run keeps going on the scope.
    done = true;
    co_await c.run();
  }(*client, loaded));
  if (!loop.runUntil([&] { return loaded; }, 5'000))
    throw std::runtime_error("the client's load did not end");
}

std::string PairedItDevice::submit(const std::string& type, nlohmann::json data) {
  std::optional<std::string> id;
  bool done = false;
  scope->spawn([](live::LiveClient& c, std::string t, nlohmann::json d,
                  std::optional<std::string>& out, bool& finished) -> platform::Task<void> {
    out = co_await c.submit(std::move(t), std::move(d));
    finished = true;
  }(*client, type, std::move(data), id, done));
  if (!loop.runUntil([&] { return done; }, 5'000))
    throw std::runtime_error("submitting " + type + " did not end");
  return id.value_or("");
}

void PairedItDevice::submitThrough(const std::string& type, nlohmann::json data) {
  const std::string id = submit(type, std::move(data));
  if (id.empty()) throw std::runtime_error("the client took no " + type);
  // Uses the loop's 10-second default and waits until the command has left the outbox of the
  // latest state.
  if (!loop.runUntil([&] { return !live::commandWaiting(last.outbox, id); }))
    throw std::runtime_error("the log never showed " + type + " " + id);
  if (live::commandRefused(last.lastRefusal, id))
    throw std::runtime_error(type + " refused: " + last.lastRefusal->message);
}

}  // namespace velto::fakes
