// A hall device killed at random moments while it submits and sends, then
// started again from the same store: every command whose submit completed
// reaches the server's log exactly once, in the order submitted.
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

  // SIGKILL: no chance to finish anything, as in a power cut.
  void kill() {
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    g_spawn_close_pid(pid_);
    pid_ = -1;
    readUntil(Clock::now() + std::chrono::milliseconds(200), [] { return false; });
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

TEST(LiveClientKill, EveryStoredCommandReachesTheLogOnceInOrderAcrossKills) {
  auto options = velto::fakes::devServerDefaults();
  options.keepaliveMs = 300;
  velto::fakes::DevServer server(options);
  const auto device = server.pairDevice({{"function", "it"}});
  gchar* dir = g_dir_make_tmp("velto-kill-XXXXXX", nullptr);
  const std::string store = std::string(dir) + "/velto-hall.db";

  auto runnerArgs = [&](long long first, long long count) {
    return std::vector<std::string>{CLIENT_RUNNER, server.baseUrl(),      server.competitionId(),
                                    device.token,  device.assignment,     device.id,
                                    store,         std::to_string(first), std::to_string(count)};
  };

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
    for (const auto& line : runner.lines()) {
      std::istringstream words(line);
      std::string word, number, id;
      words >> word >> number >> id;
      if (word == "submitted") reported.push_back(id);
    }
  }
  SCOPED_TRACE(history.str());
  ASSERT_GT(reported.size(), 20u) << "the runner hardly ran";

  // Started once more, it sends what the kills left in its outbox.
  Runner last(runnerArgs(0, 0));
  bool drained = false;
  last.readUntil(Clock::now() + std::chrono::seconds(30), [&] {
    const auto lines = last.lines();
    drained = std::find(lines.begin(), lines.end(), "drained") != lines.end();
    return drained;
  });
  ASSERT_TRUE(drained) << "the outbox never emptied";

  const std::set<std::string> ours(reported.begin(), reported.end());
  EXPECT_EQ(loggedCommandIds(server.databasePath(), ours), reported);

  for (const char* name : {"/velto-hall.db", "/velto-hall.db-wal", "/velto-hall.db-shm"}) {
    g_remove((std::string(dir) + name).c_str());
  }
  g_rmdir(dir);
  g_free(dir);
}

}  // namespace
