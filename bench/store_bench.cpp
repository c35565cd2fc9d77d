// Latency of a durable `set` of a 2 KB value through the device store, against
// a bare SQLite commit with synchronous=FULL on the same disk, in one run.
#include <glib.h>
#include <glib/gstdio.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "live/store.hpp"
#include "platform/glib_executor.hpp"
#include "platform/task.hpp"

using Clock = std::chrono::steady_clock;

namespace {

// Each call of bareCommits and storeSets times this many writes, so main's three passes give each
// side 1200 samples.
constexpr int kRounds = 400;

struct Figures {
  double median;
  double p99;
};

// Sorts its own copy and indexes it: with 1200 samples the median is element 600 and the p99 is
// element 1188 (1200 * 99 / 100), clamped to the last element for small counts.
Figures figures(std::vector<double> us) {
  std::sort(us.begin(), us.end());
  return {us[us.size() / 2], us[std::min(us.size() - 1, us.size() * 99 / 100)]};
}

// Each write carries a different value, as every outbox write does: SQLite
// skips rewriting a row whose content did not change, and with it the sync.
std::vector<double> bareCommits(const std::string& path, const nlohmann::json& base) {
  sqlite3* db = nullptr;
  // The database file is reused across passes: the table is created only if it does not exist yet,
  // and its single row is replaced each round.
  sqlite3_open(path.c_str(), &db);
  // In WAL mode, synchronous=FULL syncs the WAL on every commit, which is the durable baseline the
  // store is measured against.
  sqlite3_exec(db,
               "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"
               "CREATE TABLE IF NOT EXISTS kv(key TEXT PRIMARY KEY, value TEXT NOT NULL);",
               nullptr, nullptr, nullptr);
  sqlite3_stmt* stmt = nullptr;
  // Prepared once and reused every round through bind, step and reset.
  sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO kv(key, value) VALUES('k', ?)", -1, &stmt,
                     nullptr);
  std::vector<double> us;
  for (int i = 0; i < kRounds; ++i) {
    nlohmann::json changed = base;
    // Only the first command's waitingSinceMs changes, so the value differs each round while
    // keeping the same size.
    changed[0]["waitingSinceMs"] = i;
    const std::string value = changed.dump();
    // The timing covers BEGIN through COMMIT; serialising the JSON happens before it.
    const auto start = Clock::now();
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    // SQLITE_STATIC is enough because `value` lives until the round ends, after the step has run.
    sqlite3_bind_text(stmt, 1, value.c_str(), static_cast<int>(value.size()), SQLITE_STATIC);
    sqlite3_step(stmt);
    sqlite3_reset(stmt);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return us;
}

std::vector<double> storeSets(const std::string& path, const nlohmann::json& value) {
  GMainContext* context = g_main_context_new();
  // The context is the thread default while the executor and store exist; it is popped only after
  // the inner block has destroyed them.
  g_main_context_push_thread_default(context);
  std::vector<double> us;
  {
    velto::platform::GlibExecutor executor(context);
    velto::live::SqliteStore store(executor, path);
    bool done = false;
    velto::platform::TaskScope scope;
    scope.spawn([](velto::live::KV& kv, const nlohmann::json& v, std::vector<double>& out,
                   bool& finished) -> velto::platform::Task<void> {
      // An untimed first write keeps any first-write costs out of the samples.
      co_await kv.set("warm-up", v);
      for (int i = 0; i < kRounds; ++i) {
        nlohmann::json changed = v;
        changed[0]["waitingSinceMs"] = i;
        const auto start = Clock::now();
        // Each sample runs from the call until the awaited set resumes the coroutine, through the
        // executor's dispatch.
        co_await kv.set("outbox", std::move(changed));
        out.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
      }
      finished = true;
    }(store, value, us, done));
    while (!done) g_main_context_iteration(context, TRUE);
  }
  g_main_context_pop_thread_default(context);
  g_main_context_unref(context);
  return us;
}

}  // namespace

int main() {
  gchar* dir = g_dir_make_tmp("velto-bench-XXXXXX", nullptr);
  const std::string base = dir;
  g_free(dir);

  // An outbox of a few commands, about 2 KB of JSON.
  nlohmann::json value = nlohmann::json::array();
  // Appends identical commands until the dump reaches 2048 bytes, so the value ends just over 2
  // KB.
  while (value.dump().size() < 2048) {
    value.push_back({{"id", "0b8f4a3e-8a51-4c3e-9d6b-2b7f1c0e9a11"},
                     {"type", "score.submit"},
                     {"data", {{"entry", "e-17"}, {"area", "a-2"}, {"points_cp", 850}}},
                     {"waitingSinceMs", 1'780'000'000'000},
                     {"ack", nullptr}});
  }
  const std::string text = value.dump();

  // Interleave the two so that both see the same disk conditions.
  std::vector<double> bare, store;
  // Each pass runs bare first, then store, so drifting disk conditions touch both sides alike.
  for (int pass = 0; pass < 3; ++pass) {
    auto b = bareCommits(base + "/bare.db", value);
    auto s = storeSets(base + "/store.db", value);
    bare.insert(bare.end(), b.begin(), b.end());
    store.insert(store.end(), s.begin(), s.end());
  }
  const Figures fb = figures(bare);
  const Figures fs = figures(store);
  std::printf("value size: %zu bytes, %zu writes each\n", text.size(), bare.size());
  std::printf("bare SQLite commit (synchronous=FULL): median %.0f us, p99 %.0f us\n", fb.median,
              fb.p99);
  std::printf("store set until durable:               median %.0f us, p99 %.0f us\n", fs.median,
              fs.p99);
  std::printf("ratio store/bare: median %.2f, p99 %.2f (goal at most 1.3)\n", fs.median / fb.median,
              fs.p99 / fb.p99);

  // WAL mode leaves -wal and -shm files beside each database, and g_rmdir only removes an empty
  // directory.
  for (const char* name :
       {"bare.db", "bare.db-wal", "bare.db-shm", "store.db", "store.db-wal", "store.db-shm"}) {
    g_remove((base + "/" + name).c_str());
  }
  g_rmdir(base.c_str());
  return 0;
}
