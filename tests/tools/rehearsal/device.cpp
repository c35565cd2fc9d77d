/*
 * Runs one screenless hall device on a single GLib main loop. `Device::run` takes the path the
 * real app does: `identityOf` loads or pairs an identity, `pairingOf` polls until the device holds
 * a role, then one LiveClient is loaded from the store, reports `ready`, and runs while `obey`
 * carries out orders. `readOrders` watches standard input and hands each line to `order`, which
 * queues it in `queue_` and wakes `obey` through `orders_`. `follow` sees the client's states and
 * turns changes in the outbox into the `confirmed`, `refused` and `revoked` reports.
 */
#include "device.hpp"

#include <glib.h>

#include <cstdio>
#include <deque>
#include <exception>
#include <set>
#include <stdexcept>
#include <string>

#include "live/client.hpp"
#include "live/device.hpp"
#include "live/store.hpp"
#include "platform/async.hpp"
#include "platform/glib_executor.hpp"
#include "platform/soup_http.hpp"
#include "platform/wakeup.hpp"

namespace velto::rehearsal {

namespace {

using platform::Task;

// Flushed after every line, so the rehearsal reading the other end of the pipe sees each report at
// once rather than when a buffer fills.
void say(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

// Members are built in declaration order, so `executor_` exists before `http_`, `store_` and
// `orders_`, which are all built on it in the constructor.
class Device {
 public:
  Device(const DeviceOptions& options, GMainLoop* loop)
      : options_(options),
        loop_(loop),
        http_(executor_),
        store_(executor_, options.storePath),
        orders_(executor_) {}

  // Each step waits for the one before: no client is built until a pairing is stored, and no order
  // is obeyed until the outbox has been loaded and reported.
  Task<void> run() {
    const live::Identity identity = co_await identityOf();
    say("paired " + identity.id);
    const live::Pairing pairing = co_await pairingOf(identity);
    live::ClientOptions options;
    options.server = pairing.server;
    options.competitionId = pairing.competition_id;
    options.token = pairing.token;
    options.assignment = pairing.assignment_id;
    options.store = &store_;
    options.keyPrefix = pairing.device_id;
    // The hall's timings shortened in step with the server's keepalive, so
    // that a silenced stream or a dead request costs the day seconds, not
    // minutes.
    options.backoffMs = {50, 1'000};
    options.silenceMs = 1'500;
    options.requestTimeoutMs = 3'000;
    live::LiveClient client(options, executor_, http_);
    // `follow` runs on the client's state changes from here on, so a command stored and then sent
    // is seen leaving the outbox.
    auto watch = client.subscribe([this](const live::ClientState& state) { follow(state); });
    // A load that fails on the store, for instance while `disk fail` is in force, is tried again
    // every 100 ms rather than ending the device.
    while (true) {
      try {
        co_await client.load();
        break;
      } catch (const live::StoreError&) {
      }
      co_await platform::sleep(executor_, 100);
    }
    // Lists what the store held at start, e.g. "ready D 2 a b". The same ids seed `outbox_`, so
    // `follow` later reports each of them as confirmed or refused.
    std::string line =
        "ready " + pairing.device_id + " " + std::to_string(client.state().outbox.size());
    for (const auto& p : client.state().outbox) {
      line += " " + p.id;
      outbox_.insert(p.id);
    }
    say(line);
    platform::TaskScope running;
    // A failure of `client.run` ends the whole process through `fail`, with status 1.
    running.onError([this](std::exception_ptr error) { fail(error); });
    running.spawn(client.run());
    // `obey` returns only on a `quit` order, and only then is the client stopped.
    co_await obey(client);
    client.stop();
  }

  // Lines other than the two disk orders are queued in arrival order and handled one at a time by
  // `obey`.
  void order(std::string line) {
    // The disk answers at once, even while a submit waits on it.
    if (line == "disk fail" || line == "disk ok") {
      setDiskFailing(line == "disk fail");
      return;
    }
    queue_.push_back(std::move(line));
    orders_.notify();
  }

  // Prints the error with the store path to tell devices apart, then quits the loop with status 1;
  // `runDevice` then returns 1 and does not print `bye`.
  void fail(std::exception_ptr error) {
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "velto-rehearsal device %s: %s\n", options_.storePath.c_str(), e.what());
    }
    status_ = 1;
    g_main_loop_quit(loop_);
  }

  int status() const { return status_; }

 private:
  // A stored identity always wins over `options_.code`. A StoreError is retried after 100 ms. A
  // store with no identity and no code throws a runtime_error, which ends the device through the
  // scope's error handler.
  Task<live::Identity> identityOf() {
    while (true) {
      try {
        if (auto stored = co_await live::loadIdentity(store_)) co_return *stored;
        // Started again, it must find itself in its store.
        if (options_.code.empty()) throw std::runtime_error("the store holds no identity");
        co_return co_await live::pair(store_, executor_, http_, options_.server, options_.code);
      } catch (const live::StoreError&) {
      }
      co_await platform::sleep(executor_, 100);
    }
  }

  // What the wait screen does: ask who the device is until it holds a role.
  Task<live::Pairing> pairingOf(const live::Identity& identity) {
    // Polls every 100 ms. An answer that is not Ok, or a role list `pickRole` gives nothing from,
    // just waits for the next round. The pairing is saved before returning, so a restart finds it
    // on its first load.
    while (true) {
      try {
        if (auto stored = co_await live::loadPairing(store_)) co_return *stored;
        const live::MeAnswer answer = co_await live::fetchMe(executor_, http_, identity);
        if (answer.kind == live::MeAnswer::Kind::Ok) {
          if (auto role = live::pickRole(answer.me->roles)) {
            const live::Pairing pairing = live::pairingOf(identity, *role);
            co_await live::savePairing(store_, pairing);
            co_return pairing;
          }
        }
      } catch (const live::StoreError&) {
      }
      co_await platform::sleep(executor_, 100);
    }
  }

  // An order "submit device.x {\"a\":1}" gives the type "device.x", read from character 7 up to
  // the next space, and the data parsed from everything after that space.
  Task<void> obey(live::LiveClient& client) {
    while (true) {
      while (queue_.empty()) co_await orders_.wait();
      const std::string line = std::move(queue_.front());
      queue_.pop_front();
      if (line == "quit") co_return;
      if (line.rfind("submit ", 0) != 0) {
        std::fprintf(stderr, "velto-rehearsal device: unknown order \"%s\"\n", line.c_str());
        continue;
      }
      const auto space = line.find(' ', 7);
      const std::string type = line.substr(7, space - 7);
      const auto data = nlohmann::json::parse(line.substr(space + 1));
      // Any exception from `submit`, a store failure included, drops the unstored attempt and
      // reports its reason. The loop then goes on with the next order, as a screen lets the judge
      // try again.
      try {
        const auto id = co_await client.submit(type, data);
        // A submit that completes without an id is reported as `nothing`.
        say(id ? "submitted " + *id : "nothing");
      } catch (const std::exception& e) {
        client.dismissUnstored();
        say(std::string("unstored ") + e.what());
      }
    }
  }

  // A command leaves the outbox when the log shows it, or when it was refused.
  void follow(const live::ClientState& state) {
    // The first revocation is always reported; a later one only if the outbox has gained commands
    // since.
    if (state.connection == live::Connection::Revoked) {
      // Its outbox was wiped, not sent: nothing of it is confirmed.
      if (!outbox_.empty() || !revoked_) say("revoked");
      revoked_ = true;
      outbox_.clear();
      return;
    }
    // An id that was in the last outbox and is gone from this one has left it. It counts as
    // refused only if it is the client's most recent refusal, and as confirmed otherwise.
    std::set<std::string> now;
    for (const auto& p : state.outbox) now.insert(p.id);
    for (const auto& id : outbox_) {
      if (now.count(id)) continue;
      if (state.lastRefusal && state.lastRefusal->id == id) {
        say("refused " + id + " " + state.lastRefusal->code);
      } else {
        say("confirmed " + id);
      }
    }
    // Taking the new outbox whole also starts tracking ids added since the previous state.
    outbox_ = std::move(now);
  }

  DeviceOptions options_;
  GMainLoop* loop_;
  platform::GlibExecutor executor_;
  platform::SoupHttp http_;
  live::SqliteStore store_;
  platform::Wakeup orders_;
  std::deque<std::string> queue_;
  // Command ids the client's outbox held at the last state `follow` saw.
  std::set<std::string> outbox_;
  bool revoked_ = false;
  int status_ = 0;
};

// Stdin is non-blocking, so every complete line available is read and ordered before
// G_IO_STATUS_AGAIN hands control back to the loop. Trailing CR and LF are stripped, so "quit\r\n"
// arrives as "quit". End of file or an error removes the watch.
gboolean readOrders(GIOChannel* channel, GIOCondition, gpointer data) {
  auto* device = static_cast<Device*>(data);
  gchar* line = nullptr;
  gsize length = 0;
  while (true) {
    const GIOStatus status = g_io_channel_read_line(channel, &line, &length, nullptr, nullptr);
    if (status == G_IO_STATUS_NORMAL) {
      std::string text(line, length);
      g_free(line);
      while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
      device->order(std::move(text));
      continue;
    }
    if (status == G_IO_STATUS_AGAIN) return G_SOURCE_CONTINUE;
    // The rehearsal went away: leave as asked.
    device->order("quit");
    return G_SOURCE_REMOVE;
  }
}

}  // namespace

// `installDisk` must come before the Device, whose store opens its database, so that the database
// goes through the rehearsal's VFS.
int runDevice(const DeviceOptions& options) {
  installDisk(options.disk, options.weakSync);
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  int status = 0;
  {
    Device device(options, loop);
    // File descriptor 0 is the pipe the rehearsal writes orders into.
    GIOChannel* channel = g_io_channel_unix_new(0);
    g_io_channel_set_flags(channel, G_IO_FLAG_NONBLOCK, nullptr);
    const guint watch =
        g_io_add_watch(channel, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP), readOrders, &device);
    platform::TaskScope scope;
    scope.onError([&](std::exception_ptr error) { device.fail(error); });
    // Quits the loop once `run` ends normally after a `quit` order; a failure quits it through
    // `fail` instead.
    const auto whole = [&]() -> Task<void> {
      co_await device.run();
      g_main_loop_quit(loop);
    };
    scope.spawn(whole());
    g_main_loop_run(loop);
    // The watch is removed before `device` is destroyed, because `readOrders` holds a pointer to
    // it.
    g_source_remove(watch);
    g_io_channel_unref(channel);
    status = device.status();
  }
  g_main_loop_unref(loop);
  // `bye` tells the rehearsal the device stopped of its own accord with status 0.
  if (status == 0) say("bye");
  return status;
}

}  // namespace velto::rehearsal
