// A hall device killed at random moments while it submits and sends, then
// started again from the same store: every command whose submit completed as
// stored reaches the server's log exactly once, in the order submitted, and
// none whose submit completed as failed ever does, even when the disk's sync
// failed under it (injected by strace) and the failed write may have landed.
#include <glib.h>
#include <glib/gstdio.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "fakes/dev_server.hpp"

#ifndef CLIENT_RUNNER
#error "the kill test needs CLIENT_RUNNER"
#endif

namespace {

using Clock = std::chrono::steady_clock;

// A child process whose standard output is read line by line.
class Runner {
 public:
  explicit Runner(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    GError* error = nullptr;
    if (!g_spawn_async_with_pipes(nullptr, argv.data(), nullptr, G_SPAWN_DO_NOT_REAP_CHILD, nullptr,
                                  nullptr, &pid_, nullptr, &out_, nullptr, &error)) {
      ADD_FAILURE() << error->message;
      g_error_free(error);
    }
  }
  ~Runner() {
    if (pid_ > 0) kill();
    if (out_ >= 0) ::close(out_);
  }

  // Reads what arrives until `deadline` or until `stop` says enough.
  template <class Stop>
  void readUntil(Clock::time_point deadline, Stop stop) {
    while (!stop() && Clock::now() < deadline) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      pollfd fd{out_, POLLIN, 0};
      if (::poll(&fd, 1, static_cast<int>(left) + 1) <= 0) continue;
      char buffer[4096];
      const ssize_t n = ::read(out_, buffer, sizeof buffer);
      if (n <= 0) break;
      received_.append(buffer, static_cast<std::size_t>(n));
    }
  }

  // SIGKILL: no chance to finish anything, as in a power cut. A runner under
  // strace is killed by the pid it printed; strace ends once it is gone.
  void kill() {
    const pid_t runner = runnerPid();
    if (runner > 0 && runner != pid_) ::kill(runner, SIGKILL);
    int status = 0;
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (runner > 0 && runner != pid_ && ::waitpid(pid_, &status, WNOHANG) == 0) {
      if (Clock::now() > deadline) {
        ADD_FAILURE() << "strace did not end after its runner was killed";
        break;
      }
      g_usleep(5'000);
    }
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, &status, 0);
    g_spawn_close_pid(pid_);
    pid_ = -1;
    readUntil(Clock::now() + std::chrono::milliseconds(200), [] { return false; });
  }

  // The pid the runner printed first, or 0 before it did.
  pid_t runnerPid() const {
    for (const auto& line : lines()) {
      if (line.rfind("pid ", 0) == 0) return static_cast<pid_t>(std::stol(line.substr(4)));
    }
    return 0;
  }

  // Only whole lines count: a line cut by the kill was never reported.
  std::vector<std::string> lines() const {
    std::vector<std::string> out;
    std::istringstream in(received_.substr(0, received_.rfind('\n') + 1));
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }

 private:
  GPid pid_ = -1;
  int out_ = -1;
  std::string received_;
};

std::vector<std::string> loggedCommandIds(const std::string& path,
                                          const std::set<std::string>& ours) {
  sqlite3* db = nullptr;
  std::vector<std::string> out;
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "SELECT command_id FROM events ORDER BY seq", -1, &st, nullptr);
  while (sqlite3_step(st) == SQLITE_ROW) {
    std::string id = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    if (ours.contains(id)) out.push_back(std::move(id));
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  return out;
}

std::set<std::string> storedCodeHashes(const std::string& path) {
  sqlite3* db = nullptr;
  std::set<std::string> out;
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "SELECT code_hash FROM pairings", -1, &st, nullptr);
  while (sqlite3_step(st) == SQLITE_ROW) {
    out.insert(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  return out;
}

// The runner's command number N carries the hash of N.
std::string codeHash(const std::string& number) {
  gchar* hex = g_compute_checksum_for_string(G_CHECKSUM_SHA256, number.c_str(), -1);
  std::string out = hex;
  g_free(hex);
  return out;
}

void removeStore(gchar* dir) {
  for (const char* name : {"/velto-hall.db", "/velto-hall.db-wal", "/velto-hall.db-shm"}) {
    g_remove((std::string(dir) + name).c_str());
  }
  g_rmdir(dir);
  g_free(dir);
}

// A paired IT device whose store the runner keeps from one start to the next.
class LiveClientKill : public ::testing::Test {
 protected:
  LiveClientKill() : server_(serverOptions()), device_(server_.pairDevice({{"function", "it"}})) {}
  ~LiveClientKill() override { removeStore(dir_); }

  static velto::fakes::DevServerOptions serverOptions() {
    auto options = velto::fakes::devServerDefaults();
    options.keepaliveMs = 300;
    return options;
  }

  std::vector<std::string> runnerArgs(long long first, long long count) const {
    return {CLIENT_RUNNER, server_.baseUrl(),     server_.competitionId(),
            device_.token, device_.assignment,    device_.id,
            store_,        std::to_string(first), std::to_string(count)};
  }

  // Started once more, the runner sends what the kills left in its outbox.
  bool drainsTheOutbox() {
    Runner last(runnerArgs(0, 0));
    bool drained = false;
    last.readUntil(Clock::now() + std::chrono::seconds(30), [&] {
      const auto lines = last.lines();
      drained = std::find(lines.begin(), lines.end(), "drained") != lines.end();
      return drained;
    });
    return drained;
  }

  // Each "submitted N ID" and "failed N" line the runner printed.
  template <class Report>
  static void readReports(const Runner& runner, Report report) {
    for (const auto& line : runner.lines()) {
      std::istringstream words(line);
      std::string word, number, id;
      words >> word >> number >> id;
      report(word, number, id);
    }
  }

  velto::fakes::DevServer server_;
  velto::fakes::DevServer::Device device_;
  gchar* dir_ = g_dir_make_tmp("velto-kill-XXXXXX", nullptr);
  std::string store_ = std::string(dir_) + "/velto-hall.db";
};

TEST_F(LiveClientKill, EveryStoredCommandReachesTheLogOnceInOrderAcrossKills) {
  const unsigned seed = std::random_device{}();
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> delayMs(80, 700);
  std::ostringstream history;
  history << "seed " << seed << ", delays (ms):";

  std::vector<std::string> reported;
  for (int round = 0; round < 6; ++round) {
    const int delay = delayMs(random);
    history << ' ' << delay;
    Runner runner(runnerArgs((round + 1) * 100'000LL, 1'000'000));
    runner.readUntil(Clock::now() + std::chrono::milliseconds(delay), [] { return false; });
    runner.kill();
    readReports(runner, [&](const std::string& word, const std::string&, const std::string& id) {
      if (word == "submitted") reported.push_back(id);
    });
  }
  SCOPED_TRACE(history.str());
  ASSERT_GT(reported.size(), 20u) << "the runner hardly ran";

  ASSERT_TRUE(drainsTheOutbox()) << "the outbox never emptied";

  const std::set<std::string> ours(reported.begin(), reported.end());
  EXPECT_EQ(loggedCommandIds(server_.databasePath(), ours), reported);
}

// A device updated in the middle of a competition starts with commands an
// earlier version queued as one list. Killed at random moments while it moves
// them into keys of their own and sends them, it still delivers each once, in
// the order queued.
TEST_F(LiveClientKill, AnEarlierVersionsQueuedCommandsReachTheLogOnceInOrderAcrossKills) {
  nlohmann::json list = nlohmann::json::array();
  std::vector<std::string> queued;
  for (int i = 0; i < 300; ++i) {
    gchar* id = g_uuid_string_random();
    queued.push_back(id);
    g_free(id);
    list.push_back({{"id", queued.back()},
                    {"type", "device.pairing_create"},
                    {"data", {{"code_hash", codeHash(std::to_string(900'000 + i))}}},
                    {"waitingSinceMs", 1},
                    {"ack", nullptr}});
  }
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(store_.c_str(), &db), SQLITE_OK);
    const std::string sql =
        "PRAGMA journal_mode=WAL; PRAGMA user_version=1;"
        "CREATE TABLE kv(key TEXT PRIMARY KEY, value TEXT NOT NULL);"
        "INSERT INTO kv VALUES('" +
        device_.id + ":outbox', '" + list.dump() + "');";
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
  }

  const unsigned seed = std::random_device{}();
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> delayMs(5, 250);
  std::ostringstream history;
  history << "seed " << seed << ", delays (ms):";
  for (int round = 0; round < 6; ++round) {
    const int delay = delayMs(random);
    history << ' ' << delay;
    Runner runner(runnerArgs(0, 0));
    runner.readUntil(Clock::now() + std::chrono::milliseconds(delay), [] { return false; });
    runner.kill();
  }
  SCOPED_TRACE(history.str());

  ASSERT_TRUE(drainsTheOutbox()) << "the outbox never emptied";
  const std::set<std::string> ours(queued.begin(), queued.end());
  EXPECT_EQ(loggedCommandIds(server_.databasePath(), ours), queued);
}

// After a failed sync nobody knows what the disk holds: SQLite may find the
// "failed" write in its WAL at the next open. Each round fails a window of the
// runner's fdatasync calls (some never end), kills it at a random moment and
// starts the next round from the same store.
TEST_F(LiveClientKill, ASubmitToldAsFailedNeverReachesTheLogAfterFailedSyncsAndKills) {
  gchar* strace = g_find_program_in_path("strace");
  ASSERT_NE(strace, nullptr) << "strace is missing (scripts/setup installs it)";
  const std::string stracePath = strace;
  g_free(strace);

  const unsigned seed = std::random_device{}();
  std::mt19937 random(seed);
  std::ostringstream history;
  history << "seed " << seed << ", rounds (failing fdatasync calls, kill after ms):";

  std::vector<std::string> stored;
  std::vector<std::string> failed;
  for (int round = 0; round < 24; ++round) {
    const int from = std::uniform_int_distribution<int>(2, 30)(random);
    const int length = std::uniform_int_distribution<int>(0, 6)(random);
    const int delay = std::uniform_int_distribution<int>(150, 600)(random);
    // A window of 0 never ends: the disk stays broken until the kill.
    const std::string when =
        std::to_string(from) + (length == 0 ? "+" : ".." + std::to_string(from + length - 1));
    history << ' ' << when << '/' << delay;
    std::vector<std::string> args{stracePath,  "-f",
                                  "-qq",       "-o",
                                  "/dev/null", "--seccomp-bpf",
                                  "-e",        "trace=fdatasync",
                                  "-e",        "inject=fdatasync:error=EIO:when=" + when};
    const auto runner = runnerArgs((round + 1) * 100'000LL, 1'000'000);
    args.insert(args.end(), runner.begin(), runner.end());
    Runner traced(args);
    traced.readUntil(Clock::now() + std::chrono::milliseconds(delay), [] { return false; });
    traced.kill();
    readReports(traced,
                [&](const std::string& word, const std::string& number, const std::string& id) {
                  if (word == "submitted") stored.push_back(id);
                  if (word == "failed") failed.push_back(number);
                });
  }
  SCOPED_TRACE(history.str());
  ASSERT_GT(stored.size(), 20u) << "the runner hardly ran";
  ASSERT_FALSE(failed.empty()) << "no submit was told it failed: the faults missed";

  ASSERT_TRUE(drainsTheOutbox()) << "the outbox never emptied";

  const std::set<std::string> ours(stored.begin(), stored.end());
  EXPECT_EQ(loggedCommandIds(server_.databasePath(), ours), stored)
      << "a command told as stored is missing, duplicated or out of order";
  const auto hashes = storedCodeHashes(server_.databasePath());
  std::vector<std::string> reachedAfterFailing;
  for (const auto& number : failed) {
    if (hashes.contains(codeHash(number))) reachedAfterFailing.push_back(number);
  }
  EXPECT_EQ(reachedAfterFailing, std::vector<std::string>{})
      << "of " << failed.size() << " submits told as failed";
}

}  // namespace
