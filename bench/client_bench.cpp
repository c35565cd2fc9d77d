// The live client's costs, each against what the platform alone would take
// (client_bench [part ...] runs only the parts named by number):
//   1. submit until durable, against a bare SQLite commit of the same row
//      (same disk, same run);
//   2. how that cost grows with the outbox's length (goal: flat);
//   3. draining 1 000 commands queued while offline, against 1 000 sequential
//      loopback round trips to the same server without the client;
//   4. the rate at which a backlog of 10 000 events is applied after a reconnect,
//      and the longest the main loop is kept from drawing meanwhile.
#include <glib.h>
#include <glib/gstdio.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <time.h>

#include <libsoup/soup.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "fakes/dev_server.hpp"
#include "live/client.hpp"
#include "live/store.hpp"
#include "platform/glib_executor.hpp"
#include "platform/soup_http.hpp"

using namespace velto;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

namespace {

// CPU time of this process (every thread), user and system.
double cpuMs() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// The calling thread's CPU time: on a busy machine it tells the work done
// from the time spent waiting for a core.
double threadCpuMs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Figures {
  double median;
  double p99;
};

Figures figures(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return {v[v.size() / 2], v[std::min(v.size() - 1, v.size() * 99 / 100)]};
}

std::string tempDir() {
  gchar* dir = g_dir_make_tmp("velto-cbench-XXXXXX", nullptr);
  std::string out = dir;
  g_free(dir);
  return out;
}

void removeDb(const std::string& path) {
  for (const char* tail : {"", "-wal", "-shm"}) g_remove((path + tail).c_str());
}

// Runs the default main context until `done`, at most `limitMs`, blocking
// between events as the program's own loop does: a loop that polls would be
// measured faster than any device ever runs.
bool runUntil(const std::function<bool()>& done, int64_t limitMs) {
  bool late = false;
  const guint limit = g_timeout_add(
      static_cast<guint>(limitMs),
      [](gpointer flag) -> gboolean {
        *static_cast<bool*>(flag) = true;
        return G_SOURCE_REMOVE;
      },
      &late);
  while (!done() && !late) g_main_context_iteration(nullptr, TRUE);
  if (!late) g_source_remove(limit);
  return done();
}

json commandData(int n) {
  return {{"code_hash", fakes::sha256Hex(std::to_string(n))}};
}

// A client on the real store, pointed at `server` (empty: nobody answers).
struct Device {
  Device(const std::string& dbPath, const std::string& server, const std::string& competition,
         const fakes::DevServer::Device* paired)
      : http(executor), store(executor, dbPath) {
    live::ClientOptions options;
    options.server = server.empty() ? "http://127.0.0.1:9" : server;
    options.competitionId = competition.empty() ? "c" : competition;
    options.token = paired ? paired->token : "t";
    if (paired) options.assignment = paired->assignment;
    options.store = &store;
    options.keyPrefix = "bench";
    client = std::make_unique<live::LiveClient>(options, executor, http);
    // As the program's screens do: every published state is taken and kept.
    subscription = client->subscribe([this](const live::ClientState& s) { shown = s; });
    bool loaded = false;
    scope.spawn([](live::LiveClient& c, bool& done) -> platform::Task<void> {
      co_await c.load();
      done = true;
    }(*client, loaded));
    runUntil([&] { return loaded; }, 5'000);
  }
  ~Device() {
    client->stop();
    runUntil([] { return false; }, 50);
  }

  double submit(int n) {
    bool done = false;
    const auto start = Clock::now();
    scope.spawn([](live::LiveClient& c, json d, bool& finished) -> platform::Task<void> {
      co_await c.submit("device.pairing_create", std::move(d));
      finished = true;
    }(*client, commandData(n), done));
    runUntil([&] { return done; }, 5'000);
    return msSince(start);
  }

  platform::GlibExecutor executor;
  platform::SoupHttp http;
  live::SqliteStore store;
  std::unique_ptr<live::LiveClient> client;
  live::Subscription subscription;
  live::ClientState shown;
  platform::TaskScope scope;
};

// A bare commit of exactly the row a submit wrote, on a connection kept open
// between calls.
class BareCommit {
 public:
  explicit BareCommit(const std::string& path) {
    sqlite3_open(path.c_str(), &db_);
    sqlite3_exec(db_,
                 "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"
                 "CREATE TABLE IF NOT EXISTS kv(key TEXT PRIMARY KEY, value TEXT NOT NULL);",
                 nullptr, nullptr, nullptr);
    sqlite3_prepare_v2(db_, "INSERT OR REPLACE INTO kv VALUES(?, ?)", -1, &st_, nullptr);
  }
  ~BareCommit() {
    sqlite3_finalize(st_);
    sqlite3_close(db_);
  }
  // The newest command of `outbox`, under a key of its own as the store keeps it.
  double commitLast(const live::Outbox& outbox) {
    return commit(live::outboxRowKey(live::clientKeys("bench"), ++rows_),
                  json(outbox.back()).dump());
  }
  double commit(const std::string& key, const std::string& value) {
    const auto start = Clock::now();
    sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_bind_text(st_, 1, key.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st_, 2, value.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_step(st_);
    sqlite3_reset(st_);
    sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    return msSince(start);
  }

 private:
  sqlite3* db_ = nullptr;
  sqlite3_stmt* st_ = nullptr;
  uint64_t rows_ = 0;
};

void submitAgainstBare(const std::string& dir) {
  // Each submit is followed by a bare commit of the very row it wrote, so
  // both write the same bytes to the same disk at the same moment.
  std::vector<double> submit, bare;
  for (int pass = 0; pass < 4; ++pass) {
    removeDb(dir + "/submit.db");
    removeDb(dir + "/bare.db");
    Device device(dir + "/submit.db", "", "", nullptr);
    BareCommit raw(dir + "/bare.db");
    for (int i = 0; i < 50; ++i) {
      submit.push_back(device.submit(pass * 1000 + i));
      bare.push_back(raw.commitLast(device.shown.outbox));
    }
  }
  const Figures s = figures(submit);
  const Figures b = figures(bare);
  std::printf("1. submit until durable: median %.3f ms, p99 %.3f ms\n", s.median, s.p99);
  std::printf("   bare SQLite commit:    median %.3f ms, p99 %.3f ms\n", b.median, b.p99);
  std::printf("   ratio: median %.2f, p99 %.2f (goal at most 1.3)\n", s.median / b.median,
              s.p99 / b.p99);
}

void outboxGrowth(const std::string& dir) {
  std::printf("2. submit cost by outbox length, against a bare commit of the same row:\n");
  // One device per length, their submits taken in turns, so that a disk
  // whose speed drifts during the run weighs on every length alike.
  const std::vector<int> lengths = {1, 10, 100, 1000};
  std::vector<std::unique_ptr<Device>> devices;
  int n = 0;
  for (const int length : lengths) {
    const std::string path = dir + "/growth" + std::to_string(length) + ".db";
    removeDb(path);
    devices.push_back(std::make_unique<Device>(path, "", "", nullptr));
    while (static_cast<int>(devices.back()->shown.outbox.size()) < length - 1) {
      devices.back()->submit(n++);
    }
  }
  removeDb(dir + "/bare.db");
  BareCommit raw(dir + "/bare.db");
  std::vector<std::vector<double>> ms(lengths.size()), bare(lengths.size());
  for (int round = 0; round < 15; ++round) {
    for (std::size_t i = 0; i < lengths.size(); ++i) {
      ms[i].push_back(devices[i]->submit(n++));
      bare[i].push_back(raw.commitLast(devices[i]->shown.outbox));
    }
  }
  const double empty = figures(ms[0]).median;
  for (std::size_t i = 0; i < lengths.size(); ++i) {
    const double median = figures(ms[i]).median;
    std::printf("   length %5d: median %.3f ms (%.2f of length 1; goal at most 2); bare %.3f ms\n",
                lengths[i], median, median / empty, figures(bare[i]).median);
  }
  devices.clear();
  for (const int length : lengths) removeDb(dir + "/growth" + std::to_string(length) + ".db");
}

void drainAgainstRoundTrips(const std::string& dir) {
  auto options = fakes::devServerDefaults();
  fakes::DevServer server(options);
  const auto paired = server.pairDevice({{"function", "it"}});

  removeDb(dir + "/drain.db");
  Device device(dir + "/drain.db", server.baseUrl(), server.competitionId(), &paired);
  for (int i = 0; i < 1000; ++i) device.submit(10'000 + i);
  const double cpuBefore = cpuMs();
  const auto start = Clock::now();
  device.scope.spawn(device.client->run());
  runUntil([&] { return device.shown.outbox.empty(); }, 120'000);
  const double drainMs = msSince(start);
  const double drainCpu = cpuMs() - cpuBefore;

  // The same number of commands, one after another, without the client.
  platform::GlibExecutor executor;
  platform::SoupHttp http(executor);
  bool done = false;
  const double rawCpuBefore = cpuMs();
  const auto rawStart = Clock::now();
  platform::TaskScope scope;
  scope.spawn([](platform::Http& h, std::string url, std::string token, std::string assignment,
                 bool& finished) -> platform::Task<void> {
    for (int i = 0; i < 1000; ++i) {
      platform::HttpRequest request(
          "POST", url, {{"Authorization", "Bearer " + token}, {"X-Live-Assignment", assignment}},
          platform::HttpBody{"application/json", json{{"command_id", shared::newCommandId()},
                                                      {"type", "device.pairing_create"},
                                                      {"data", commandData(20'000 + i)}}
                                                     .dump()});
      request.repeatable = true;  // as the client's commands
      auto response = co_await h.send(std::move(request));
      co_await response->readAll({}, 1 << 20);
    }
    finished = true;
  }(http, server.liveBase() + "/commands", paired.token, paired.assignment, done));
  runUntil([&] { return done; }, 120'000);
  const double rawMs = msSince(rawStart);
  const double rawCpu = cpuMs() - rawCpuBefore;
  std::printf(
      "3. drain 1000 queued commands: %.0f ms; 1000 bare round trips: %.0f ms;"
      " ratio %.2f (goal at most 1.5); this process's CPU: %.0f ms against %.0f ms\n",
      drainMs, rawMs, drainMs / rawMs, drainCpu, rawCpu);
}

// The main loop's own work per iteration, without the time it waits in poll.
struct IterationClock {
  static gint poll(GPollFD* fds, guint n, gint timeout) {
    const auto start = Clock::now();
    const gint ready = g_poll(fds, n, timeout);
    polled += Clock::now() - start;
    return ready;
  }
  static inline Clock::duration polled{};
};

// A stand-in that answers a snapshot at 1:0 and a stream holding `events`
// events at once, as a server does for a device that comes back; served from
// a thread of its own, over real loopback HTTP.
class BacklogServer {
 public:
  explicit BacklogServer(int events) {
    stream_ = "event: keepalive\ndata: {\"epoch\":1,\"id\":\"1:0\"}\n\n";
    for (int seq = 1; seq <= events; ++seq) {
      stream_ += "data: " +
                 json{{"id", "1:" + std::to_string(seq)},
                      {"epoch", 1},
                      {"seq", seq},
                      {"type", "entry.called"},
                      {"command_id", "x" + std::to_string(seq)},
                      {"command_type", "entry.call"},
                      {"actor", {{"kind", "device"}}},
                      {"data", {{"entry", "e-1"}}},
                      {"at", "2026-12-16T10:00:00Z"},
                      {"prev_hash", std::string(64, 'a')}}
                     .dump() +
                 "\n\n";
    }
    thread_ = std::thread([this] { run(); });
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [this] { return port_ != 0; });
  }
  ~BacklogServer() {
    g_main_loop_quit(loop_);
    thread_.join();
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

 private:
  static void serve(SoupServer*, SoupServerMessage* msg, const char* path, GHashTable*,
                    gpointer self) {
    const auto* server = static_cast<BacklogServer*>(self);
    soup_server_message_set_status(msg, 200, nullptr);
    if (std::string(path).ends_with("/snapshot")) {
      const std::string body =
          R"({"id":"1:0","epoch":1,"status":"running","lease_holder":"a","performances":[]})";
      soup_server_message_set_response(msg, "application/json", SOUP_MEMORY_COPY, body.data(),
                                       body.size());
    } else {
      soup_server_message_set_response(msg, "text/event-stream", SOUP_MEMORY_COPY,
                                       server->stream_.data(), server->stream_.size());
    }
  }
  void run() {
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    loop_ = g_main_loop_new(context, FALSE);
    SoupServer* server = soup_server_new(nullptr, nullptr);
    soup_server_add_handler(server, "/api/live/c", &BacklogServer::serve, this, nullptr);
    soup_server_listen_local(server, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, nullptr);
    GSList* uris = soup_server_get_uris(server);
    {
      std::lock_guard lock(mutex_);
      port_ = g_uri_get_port(static_cast<GUri*>(uris->data));
    }
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
    ready_.notify_all();
    g_main_loop_run(loop_);
    soup_server_disconnect(server);
    g_object_unref(server);
    g_main_loop_unref(loop_);
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
  }

  std::string stream_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable ready_;
  int port_ = 0;
  GMainLoop* loop_ = nullptr;
};

void backlog(const std::string& dir) {
  constexpr int kEvents = 10'000;
  BacklogServer server(kEvents);
  removeDb(dir + "/backlog.db");
  Device device(dir + "/backlog.db", server.url(), "c", nullptr);
  const std::string goal = "1:" + std::to_string(kEvents);

  g_main_context_set_poll_func(nullptr, &IterationClock::poll);
  double longest = 0;
  const double cpuStart = threadCpuMs();
  const auto start = Clock::now();
  device.scope.spawn(device.client->run());
  // Ends by itself once the backlog is in; 30 s at most.
  const auto limit = start + std::chrono::seconds(30);
  while (device.client->state().position != goal && Clock::now() < limit) {
    IterationClock::polled = {};
    const auto began = Clock::now();
    g_main_context_iteration(nullptr, TRUE);
    const double ms =
        std::chrono::duration<double, std::milli>(Clock::now() - began - IterationClock::polled)
            .count();
    longest = std::max(longest, ms);
  }
  const double total = msSince(start);
  const double cpu = threadCpuMs() - cpuStart;
  g_main_context_set_poll_func(nullptr, g_poll);
  std::printf(
      "4. backlog over loopback: %s reached, %d events in %.0f ms = %.0f events/s (goal at"
      " least 100000; %.0f ms of the loop thread's CPU time, %.0f events per CPU second);"
      " longest main-loop iteration %.2f ms (goal at most 16.7)\n",
      device.client->state().position.c_str(), kEvents, total, kEvents / (total / 1000), cpu,
      kEvents / (cpu / 1000), longest);
}

}  // namespace

// With numbers (client_bench 4), only those parts run.
int main(int argc, char** argv) {
  const auto wanted = [&](int part) {
    if (argc < 2) return true;
    for (int i = 1; i < argc; ++i)
      if (std::atoi(argv[i]) == part) return true;
    return false;
  };
  const std::string dir = tempDir();
  if (wanted(1)) submitAgainstBare(dir);
  if (wanted(2)) outboxGrowth(dir);
  if (wanted(3)) drainAgainstRoundTrips(dir);
  if (wanted(4)) backlog(dir);
  for (const char* name : {"/submit.db", "/bare.db", "/drain.db", "/backlog.db"}) {
    removeDb(dir + name);
  }
  g_rmdir(dir.c_str());
  return 0;
}
