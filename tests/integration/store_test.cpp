/*
 * Tests SqliteStore, a JSON key-value store on a SQLite file, through its asynchronous Task
 * interface on a private GLib main context. The fixture makes a temporary directory and pushes the
 * context. run() spawns a task, turns the loop until the task finishes or a timer fires, and
 * rethrows the task's exception; errorOf turns a StoreError into its message. The tests cover
 * round trips, write ordering, the lifetime of tasks and store, failure and recovery, file modes,
 * refusal of unusable files, key helpers, prefix reads and batch writes. The last test kills a
 * separate writer process at random moments.
 */
#include "live/store.hpp"

#include <glib.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/glib_executor.hpp"
#include "platform/sqlite.hpp"
#include "platform/task.hpp"

using namespace velto::live;
using namespace velto::platform;
using nlohmann::json;
using ::testing::HasSubstr;

namespace {

// g_dir_make_tmp replaces XXXXXX to make a new directory. On failure this throws with GLib's
// message.
std::string makeTempDir() {
  GError* error = nullptr;
  gchar* dir = g_dir_make_tmp("velto-store-XXXXXX", &error);
  if (!dir) {
    std::string message = error->message;
    g_error_free(error);
    throw std::runtime_error(message);
  }
  std::string result(dir);
  g_free(dir);
  return result;
}

// Returns the permission bits, including setuid, setgid and sticky (07777), or -1 when stat fails.
int modeOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return -1;
  return static_cast<int>(st.st_mode & 07777);
}

// A real SQLite file in a temporary directory, and a private GLib main context
// that the tests turn by hand, bounded in time.
class StoreTest : public ::testing::Test {
 protected:
  // The context is pushed before the executor is made. Only the paths are set here: the store
  // directory is left for the store to create.
  void SetUp() override {
    context_ = g_main_context_new();
    g_main_context_push_thread_default(context_);
    executor_ = std::make_unique<GlibExecutor>(context_);
    dir_ = makeTempDir();
    storeDir_ = dir_ + "/velto-hall";
    path_ = storeDir_ + "/velto-hall.db";
  }

  // Reverse order: the executor goes before its context is popped and released, then the whole
  // temporary tree is removed.
  void TearDown() override {
    executor_.reset();
    g_main_context_pop_thread_default(context_);
    g_main_context_unref(context_);
    std::filesystem::remove_all(dir_);
  }

  // Runs `task` on the loop until it ends; fails if it takes longer than `limitMs`.
  template <typename T>
  T run(Task<T> task, int64_t limitMs = 5'000) {
    struct Result {
      // For a void task, value is set to true once it ends, so one optional marks completion for
      // every T.
      std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
      std::exception_ptr error;
    } result;
    TaskScope scope;
    scope.spawn([](Task<T> t, Result& out) -> Task<void> {
      try {
        if constexpr (std::is_void_v<T>) {
          co_await std::move(t);
          out.value = true;
        } else {
          out.value.emplace(co_await std::move(t));
        }
      } catch (...) {
        out.error = std::current_exception();
      }
    }(std::move(task), result));
    bool late = false;
    // When limitMs passes, the timer sets late. That also wakes the blocking iteration below, so a
    // stuck task ends the loop and run throws.
    const auto timer = executor_->startTimer(limitMs, [&] { late = true; });
    while (!result.value && !result.error && !late) g_main_context_iteration(context_, TRUE);
    executor_->cancelTimer(timer);
    // The task's own exception is reported ahead of the time-out.
    if (result.error) std::rethrow_exception(result.error);
    if (!result.value) throw std::runtime_error("the task did not finish in time");
    if constexpr (!std::is_void_v<T>) return std::move(*result.value);
  }

  // The StoreError's message, or "" when the task succeeded.
  template <typename T>
  std::string errorOf(Task<T> task) {
    // Only StoreError is caught; anything else, including run's time-out runtime_error,
    // propagates.
    try {
      run(std::move(task));
    } catch (const StoreError& e) {
      return e.what();
    }
    return "";
  }

  // Runs whatever is ready, without waiting for more.
  void drain() {
    while (g_main_context_iteration(context_, FALSE)) {
    }
  }

  // Each call builds a new store on the current path_, which a test may change first.
  std::unique_ptr<SqliteStore> open() { return std::make_unique<SqliteStore>(*executor_, path_); }

  GMainContext* context_ = nullptr;
  std::unique_ptr<GlibExecutor> executor_;
  std::string dir_;
  std::string storeDir_;
  std::string path_;
};

TEST_F(StoreTest, AnAbsentKeyGivesNothingAndDeletingItSucceeds) {
  auto store = open();
  EXPECT_EQ(run(store->get("identity")), std::nullopt);
  // Deleting a key that was never set is not an error.
  EXPECT_NO_THROW(run(store->del("identity")));
  EXPECT_EQ(run(store->get("identity")), std::nullopt);
}

TEST_F(StoreTest, EveryKindOfValueComesBackEqualAndStoredAsCompactText) {
  // Covers the int64 and uint64 extremes, doubles, non-ASCII text with quotes, a backslash and a
  // newline, an embedded NUL byte, empty containers and nesting.
  const std::vector<json> values = {
      nullptr,
      true,
      false,
      0,
      -42,
      std::numeric_limits<int64_t>::max(),
      std::numeric_limits<int64_t>::min(),
      std::numeric_limits<uint64_t>::max(),
      0.1,
      -1.5e300,
      "",
      "Příliš žluťoučký kůň − \"uvozovky\" \\ \n konec",
      std::string("nul\0uvnitř", sizeof("nul\0uvnitř") - 1),
      json::array(),
      json::object(),
      {{"device_id", "d-7"}, {"outbox", {{{"command_id", "c1"}, {"data", {1, 2.5, nullptr}}}}}},
  };
  auto store = open();
  for (std::size_t i = 0; i < values.size(); ++i) {
    const std::string key = "v" + std::to_string(i);
    run(store->set(key, values[i]));
    auto back = run(store->get(key));
    ASSERT_TRUE(back.has_value()) << values[i].dump();
    EXPECT_EQ(*back, values[i]) << values[i].dump();
  }

  // A raw connection reads the kv table directly. Each stored value must equal dump() with no
  // indent, which is compact text.
  Database raw(path_);
  for (std::size_t i = 0; i < values.size(); ++i) {
    auto select = raw.prepare("SELECT value FROM kv WHERE key = ?1");
    select.bind(1, "v" + std::to_string(i));
    ASSERT_TRUE(select.step());
    EXPECT_EQ(select.columnText(0), values[i].dump());
  }
}

TEST_F(StoreTest, ValuesAreIndependentCopies) {
  auto store = open();
  json written = {{"seq", 1}, {"items", {"a"}}};
  // The Task is created here but awaited only after the caller's object changes.
  auto writing = store->set("k", written);
  written["items"].push_back("b");  // after the call, before the write completed
  run(std::move(writing));

  auto read = run(store->get("k"));
  (*read)["seq"] = 99;
  EXPECT_EQ(run(store->get("k")), (json{{"seq", 1}, {"items", {"a"}}}));
}

TEST_F(StoreTest, WritingTheSameValueTwiceLeavesOneValue) {
  auto store = open();
  run(store->set("pairing", {{"role", "moderator"}}));
  run(store->set("pairing", {{"role", "moderator"}}));
  Database raw(path_);
  auto count = raw.prepare("SELECT count(*) FROM kv");
  ASSERT_TRUE(count.step());
  // Setting one key twice overwrites it rather than adding a row.
  EXPECT_EQ(count.columnInt(0), 1);
  EXPECT_EQ(run(store->get("pairing")), (json{{"role", "moderator"}}));
}

// Awaits each valid task in turn; invalid entries are skipped.
Task<void> awaitAll(std::vector<Task<void>> tasks) {
  for (auto& task : tasks) {
    if (task.valid()) co_await std::move(task);
  }
}

TEST_F(StoreTest, WritesIssuedBackToBackLeaveTheLastIssuedWhateverIsAwaited) {
  struct Case {
    const char* name;
    bool endWithDelete;
  };
  for (const Case& c : {Case{"last is a write", false}, Case{"last is a delete", true}}) {
    SCOPED_TRACE(c.name);
    auto store = open();
    std::vector<Task<void>> issued;
    // 40 operations on one key: every third one (i % 3 == 2) deletes, and the rest set {"n": i}.
    for (int i = 0; i < 40; ++i) {
      issued.push_back(i % 3 == 2 ? store->del("outbox") : store->set("outbox", {{"n", i}}));
    }
    issued.push_back(c.endWithDelete ? store->del("outbox") : store->set("outbox", {{"n", 1000}}));
    // Await newest first and drop every other Task unawaited: neither may
    // change what lands.
    std::vector<Task<void>> awaited;
    // Walks from newest to oldest, keeping even indexes plus the last issued task. With 41 tasks
    // the last index, 40, is already even. The rest are destroyed unawaited by clear().
    for (std::size_t i = issued.size(); i-- > 0;) {
      if (i % 2 == 0 || i + 1 == issued.size()) awaited.push_back(std::move(issued[i]));
    }
    issued.clear();
    run(awaitAll(std::move(awaited)));
    auto expected = c.endWithDelete ? std::nullopt : std::optional<json>(json{{"n", 1000}});
    EXPECT_EQ(run(store->get("outbox")), expected);
    // The file persists across cases, so the key is cleared before the next store opens it.
    run(store->del("outbox"));
  }
}

Task<void> setAndMark(KV& store, std::string key, json value, bool& completed) {
  co_await store.set(std::move(key), std::move(value));
  completed = true;
}

TEST_F(StoreTest, AWaiterThatWentAwayLosesOnlyItsCompletion) {
  auto store = open();
  bool completed = false;
  {
    TaskScope scope;
    // The scope ends at once, destroying the waiting task while its set is still pending.
    scope.spawn(setAndMark(*store, "epoch", 3, completed));
  }
  EXPECT_EQ(run(store->get("epoch")), 3) << "the write was issued, so it lands";
  drain();
  // The destroyed waiter is never resumed.
  EXPECT_FALSE(completed);
}

TEST_F(StoreTest, DestroyingTheStoreLandsIssuedWritesAndDeliversNothingAfter) {
  bool completed = false;
  // This scope outlives the store, so its 20 waiting tasks are still pending when the store is
  // destroyed.
  TaskScope waiting;
  {
    auto store = open();
    // Twenty writes to one key, issued in order 1 to 20, none awaited.
    for (int i = 1; i <= 20; ++i) waiting.spawn(setAndMark(*store, "epoch", i, completed));
  }
  drain();
  EXPECT_FALSE(completed) << "no completion after the store is gone";
  auto again = open();
  // Every issued write landed in issue order, so a new store reads the last value, 20.
  EXPECT_EQ(run(again->get("epoch")), 20);
}

TEST_F(StoreTest, ValuesSurviveRecreatingTheStore) {
  {
    auto store = open();
    run(store->set("identity", {{"device_id", "d-1"}, {"token", "secret"}}));
    run(store->set("d-1:epoch", 4));
    run(store->set("gone", 1));
    run(store->del("gone"));
  }
  auto store = open();
  EXPECT_EQ(run(store->get("identity")), (json{{"device_id", "d-1"}, {"token", "secret"}}));
  EXPECT_EQ(run(store->get("d-1:epoch")), 4);
  EXPECT_EQ(run(store->get("gone")), std::nullopt);
}

TEST_F(StoreTest, AfterThePlatformClosedTheConnectionTheNextWriteOpensANewOne) {
  auto store = open();
  run(store->set("k", 1));
  // The next operation after each close must reopen, including after two closes in a row.
  store->closeConnection();
  run(store->set("k", 2));
  store->closeConnection();
  store->closeConnection();
  EXPECT_EQ(run(store->get("k")), 2);
}

TEST_F(StoreTest, AFailedOpenFailsThatOperationOnlyAndTheNextOpensAgain) {
  // The store's directory cannot be made while a regular file stands in its way
  // (permissions would not stop a test running as root).
  const std::string blocker = dir_ + "/blocker";
  ASSERT_TRUE(g_file_set_contents(blocker.c_str(), "x", 1, nullptr));
  // The store's directory would sit below a regular file, so creating it fails.
  path_ = blocker + "/velto-hall/velto-hall.db";
  auto store = open();

  // Error messages name the operation and the quoted key.
  EXPECT_THAT(errorOf(store->set("k", 1)), HasSubstr("cannot write \"k\""));
  EXPECT_THAT(errorOf(store->get("k")), HasSubstr("cannot read \"k\""));

  // Once the file is gone, the same store succeeds, so the earlier failure was not kept.
  ASSERT_EQ(::unlink(blocker.c_str()), 0);
  run(store->set("k", 2));
  EXPECT_EQ(run(store->get("k")), 2);
}

TEST_F(StoreTest, AWriteRefusedByALockFailsAloneAndTheNextWriteSucceeds) {
  auto store = open();
  run(store->set("k", 1));

  Database other(path_);
  // BEGIN IMMEDIATE takes the write lock on the other connection, so the store's write must fail
  // with a lock error.
  other.exec("BEGIN IMMEDIATE");
  EXPECT_THAT(errorOf(store->set("k", 2)), HasSubstr("locked"));
  EXPECT_EQ(run(store->get("k")), 1) << "a read still opens while another connection writes";
  other.exec("ROLLBACK");

  run(store->set("k", 3));
  EXPECT_EQ(run(store->get("k")), 3);
}

TEST_F(StoreTest, TheFileIsPrivateAndAnExistingDirectoryKeepsItsMode) {
  struct Case {
    const char* name;
    int existingDirMode;  // 0: the store makes the directory
    int expectedDirMode;
  };
  for (const Case& c : {Case{"new directory", 0, 0700}, Case{"existing directory", 0755, 0755}}) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(storeDir_);
    if (c.existingDirMode) {
      // mkdir followed by chmod, so the umask cannot change the mode under test.
      ASSERT_EQ(::mkdir(storeDir_.c_str(), 0700), 0);
      ASSERT_EQ(::chmod(storeDir_.c_str(), static_cast<mode_t>(c.existingDirMode)), 0);
    }
    auto store = open();
    run(store->set("identity", {{"token", "secret"}}));
    EXPECT_EQ(modeOf(storeDir_), c.expectedDirMode);
    // The database file is 0600 in both cases.
    EXPECT_EQ(modeOf(path_), 0600);
    // The WAL side files may not exist at this point; when they do, they must also be 0600.
    for (const char* suffix : {"-wal", "-shm"}) {
      const std::string side = path_ + suffix;
      if (std::filesystem::exists(side)) {
        EXPECT_EQ(modeOf(side), 0600) << side;
      }
    }
  }
}

TEST_F(StoreTest, AFileItCannotOwnIsRefusedAndLeftUntouched) {
  struct Case {
    const char* name;
    std::function<void(const std::string&)> make;
    const char* reason;
  };
  const std::vector<Case> cases = {
      {"newer version",
       [](const std::string& path) {
         Database db(path);
         db.exec("CREATE TABLE later(x); PRAGMA user_version=2;");
       },
       "version 2, newer"},
      {"not a database",
       [](const std::string& path) {
         // 4096 bytes of 'x', which is not in SQLite's file format.
         ASSERT_TRUE(
             g_file_set_contents(path.c_str(), std::string(4096, 'x').c_str(), 4096, nullptr));
       },
       "not a database"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(storeDir_);
    std::filesystem::create_directories(storeDir_);
    c.make(path_);
    // The file's bytes before the store sees it, compared after the store is gone.
    std::string before;
    ASSERT_TRUE(std::filesystem::exists(path_));
    {
      gchar* contents = nullptr;
      gsize size = 0;
      ASSERT_TRUE(g_file_get_contents(path_.c_str(), &contents, &size, nullptr));
      before.assign(contents, size);
      g_free(contents);
    }
    auto store = open();
    EXPECT_THAT(errorOf(store->get("k")), HasSubstr(c.reason));
    EXPECT_THAT(errorOf(store->set("k", 1)), HasSubstr(c.reason));
    // The store is destroyed before the comparison, so anything it does on close happens first.
    store.reset();

    gchar* contents = nullptr;
    gsize size = 0;
    ASSERT_TRUE(g_file_get_contents(path_.c_str(), &contents, &size, nullptr));
    EXPECT_TRUE(std::string(contents, size) == before) << "the file was changed";
    g_free(contents);
    // No write-ahead log was created either.
    EXPECT_FALSE(std::filesystem::exists(path_ + "-wal"));
  }
}

TEST_F(StoreTest, AVersionChangeWhileOpenStopsTheStoreUntilItIsUndone) {
  auto store = open();
  run(store->set("k", 1));
  Database other(path_);
  // Another connection raises the version under an already open store.
  other.exec("PRAGMA user_version=2");
  // The read reports the change, and the write then reports the version as newer.
  EXPECT_THAT(errorOf(store->get("k")), HasSubstr("changed to version 2"));
  EXPECT_THAT(errorOf(store->set("k", 2)), HasSubstr("version 2, newer"));
  // Putting version 1 back lets the same store read again.
  other.exec("PRAGMA user_version=1");
  EXPECT_EQ(run(store->get("k")), 1);
}

TEST(ClientKeys, PrefixedByTheDeviceIdOrBare) {
  struct Case {
    std::string prefix;
    std::string outbox;
    std::string rows;
    std::string epoch;
  };
  // With an empty prefix the keys are bare. Otherwise the prefix and ':' come first, and a prefix
  // containing ':' is used as it stands.
  for (const Case& c : std::vector<Case>{
           {"", "outbox", "outbox/", "epoch"},
           {"d-7", "d-7:outbox", "d-7:outbox/", "d-7:epoch"},
           {"a:b", "a:b:outbox", "a:b:outbox/", "a:b:epoch"},
       }) {
    const ClientKeys keys = clientKeys(c.prefix);
    EXPECT_EQ(keys.outbox, c.outbox) << c.prefix;
    EXPECT_EQ(keys.outboxRows, c.rows) << c.prefix;
    EXPECT_EQ(keys.epoch, c.epoch) << c.prefix;
  }
}

TEST(ClientKeys, CommandKeysSortAsTheirNumbersAndReadBack) {
  const ClientKeys keys = clientKeys("d-7");
  // Numbers are zero-padded to 12 digits, so byte order matches numeric order: ".../000000000009"
  // sorts before ".../000000000010".
  EXPECT_EQ(outboxRowKey(keys, 1), "d-7:outbox/000000000001");
  std::vector<std::string> sorted;
  for (const uint64_t n : {1u, 9u, 10u, 99u, 100u, 123'456u}) {
    const std::string key = outboxRowKey(keys, n);
    EXPECT_EQ(outboxRowNumber(keys, key), n);
    if (!sorted.empty()) EXPECT_LT(sorted.back(), key);
    sorted.push_back(key);
  }
  // Rejected: no row slash, too few digits, a non-digit, another device's prefix, and a key of
  // another kind.
  for (const char* other : {"d-7:outbox", "d-7:outbox/12", "d-7:outbox/00000000000x",
                            "d-8:outbox/000000000001", "d-7:epoch"}) {
    EXPECT_EQ(outboxRowNumber(keys, other), std::nullopt) << other;
  }
}

TEST_F(StoreTest, APrefixReadGivesItsKeysInByteOrderAndNoOthers) {
  auto store = open();
  // Near misses on purpose: the bare key, "d:outbox0" (where '0' sorts after '/'), another prefix,
  // "e", and a two-byte UTF-8 key.
  for (const char* key : {"d:outbox/2", "d:outbox/10", "d:outbox", "d:outbox0", "d:outbox/",
                          "d:outbox/\xC3\xA9", "c:outbox/1", "e"}) {
    run(store->set(key, key));
  }
  std::vector<std::string> keys;
  for (const auto& row : run(store->getPrefix("d:outbox/"))) {
    EXPECT_EQ(row.value, row.key);
    keys.push_back(row.key);
  }
  // In byte order, the bare "d:outbox/" comes first, "10" comes before "2", and the key starting
  // with byte 0xC3 comes last.
  EXPECT_EQ(keys, (std::vector<std::string>{"d:outbox/", "d:outbox/10", "d:outbox/2",
                                            "d:outbox/\xC3\xA9"}));
  EXPECT_EQ(run(store->getPrefix("x")).size(), 0u);
  EXPECT_EQ(run(store->getPrefix("")).size(), 8u) << "an empty prefix is every key";
}

TEST_F(StoreTest, AWriteAppliesItsChangesInOrderAllOrNone) {
  using Kind = KV::Change::Kind;
  auto store = open();
  for (const char* key : {"d:outbox", "d:outbox/1", "d:outbox/2", "d:outbox0", "d:epoch"}) {
    run(store->set(key, 1));
  }
  // Applied in order: DelPrefix removes outbox/1 and outbox/2, outbox/3 is then set, the bare
  // outbox is deleted, epoch becomes 4, and deleting an absent key is not an error. Set values are
  // given as JSON text.
  run(store->write({{Kind::DelPrefix, "d:outbox/", ""},
                    {Kind::Set, "d:outbox/3", R"({"id":"c"})"},
                    {Kind::Del, "d:outbox", ""},
                    {Kind::Set, "d:epoch", "4"},
                    {Kind::Del, "absent", ""}}));
  // d:outbox0 survives because DelPrefix matched only "d:outbox/".
  std::vector<KV::Row> expected = {{"d:epoch", 4}, {"d:outbox/3", {{"id", "c"}}}, {"d:outbox0", 1}};
  EXPECT_EQ(run(store->getPrefix("d:")), expected);

  // A write refused as a whole changes nothing of what it carried.
  Database other(path_);
  other.exec("BEGIN IMMEDIATE");
  // The refused batch's message names its first key plus "and more", and neither change applies.
  EXPECT_THAT(errorOf(store->write({{Kind::Set, "d:outbox/4", "4"}, {Kind::DelPrefix, "d:", ""}})),
              HasSubstr("cannot write \"d:outbox/4\" and more"));
  other.exec("ROLLBACK");
  EXPECT_EQ(run(store->getPrefix("d:")), expected);
  // An empty batch succeeds.
  EXPECT_NO_THROW(run(store->write({})));
}

#ifndef STORE_WRITER
#error "STORE_WRITER must name the store_writer executable"
#endif

// Power cuts, for real: a writer process is killed at random moments, and the
// database must still be intact and hold, for every key, at least the last
// value the writer was told was stored.
TEST_F(StoreTest, KillingTheWriterAtAnyMomentLosesNoAcknowledgedWrite) {
  // The seed and every delay go into the trace, so a failing run can be repeated.
  const unsigned seed = std::random_device{}();
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> delayMs(20, 300);
  std::ostringstream history;
  history << "seed " << seed << ", delays (ms):";

  std::map<std::string, int64_t> acknowledged;
  std::size_t acknowledgements = 0;
  for (int round = 0; round < 8; ++round) {
    const int delay = delayMs(random);
    history << ' ' << delay;
    SCOPED_TRACE("round " + std::to_string(round) + " " + history.str());

    // Each round passes the writer a larger starting number, (round + 1) × 1'000'000'000; round 2
    // passes 3'000'000'000.
    const std::string first = std::to_string(int64_t{round + 1} * 1'000'000'000);
    const char* argv[] = {STORE_WRITER, path_.c_str(), first.c_str(), nullptr};
    GPid pid = 0;
    int out = -1;
    int err = -1;
    GError* error = nullptr;
    // G_SPAWN_DO_NOT_REAP_CHILD leaves the child for the waitpid below, which collects its status.
    ASSERT_TRUE(g_spawn_async_with_pipes(nullptr, const_cast<char**>(argv), nullptr,
                                         G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr, &pid, nullptr,
                                         &out, &err, &error))
        << (error ? error->message : "");

    std::string received;
    // Waits up to timeoutMs for output and appends one read. It returns false on time-out, error
    // or end of file.
    auto readSome = [&](int timeoutMs) {
      pollfd fd{out, POLLIN, 0};
      if (::poll(&fd, 1, timeoutMs) <= 0) return false;
      char buffer[4096];
      const ssize_t n = ::read(out, buffer, sizeof buffer);
      if (n <= 0) return false;
      received.append(buffer, static_cast<std::size_t>(n));
      return true;
    };
    const auto killAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(delay);
    // Reads until the random kill moment. duration_cast truncates, so the +1 keeps the poll from
    // having a zero timeout and spinning when less than a millisecond remains.
    for (auto now = std::chrono::steady_clock::now(); now < killAt;
         now = std::chrono::steady_clock::now()) {
      readSome(static_cast<int>(
          std::chrono::duration_cast<std::chrono::milliseconds>(killAt - now).count() + 1));
    }
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    g_spawn_close_pid(pid);
    // Collects what the writer flushed before dying, until the pipe ends or stays quiet for a
    // second.
    while (readSome(1'000)) {
    }
    std::string errors;
    for (char buffer[512];;) {
      const ssize_t n = ::read(err, buffer, sizeof buffer);
      if (n <= 0) break;
      errors.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(out);
    ::close(err);
    // The writer must have been killed, not have exited on its own; its stderr explains an early
    // exit.
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself: " << errors;

    // Only whole lines were acknowledged.
    std::istringstream lines(received.substr(0, received.rfind('\n') + 1));
    // If received is "k1 5\nk2 7\nk3", the cut above keeps the first two lines. With no newline at
    // all, npos + 1 wraps to 0 and nothing is kept.
    std::string key;
    int64_t value = 0;
    // Each line is a key and a number; a later line for the same key replaces the earlier value,
    // across all rounds.
    while (lines >> key >> value) {
      acknowledged[key] = value;
      ++acknowledgements;
    }

    // A writer killed before its first open completed leaves no file or no
    // table, and then nothing was acknowledged either.
    if (!g_file_test(path_.c_str(), G_FILE_TEST_EXISTS)) {
      EXPECT_TRUE(acknowledged.empty()) << "acknowledged writes without a file";
      continue;
    }
    Database raw(path_);
    // Checks the whole file after the kill.
    auto check = raw.prepare("PRAGMA integrity_check");
    ASSERT_TRUE(check.step());
    EXPECT_EQ(check.columnText(0), "ok");
    auto table = raw.prepare("SELECT 1 FROM sqlite_master WHERE name = 'kv'");
    if (!table.step()) {
      EXPECT_TRUE(acknowledged.empty()) << "acknowledged writes without a table";
      continue;
    }
    std::map<std::string, int64_t> stored;
    std::map<std::string, int64_t> twins;
    auto rows = raw.prepare("SELECT key, value FROM kv");
    while (rows.step()) {
      // Every stored value is an object with an integer n.
      const int64_t n = json::parse(rows.columnText(1)).at("n").get<int64_t>();
      std::string key = rows.columnText(0);
      // Keys "twin-kX" hold a second copy; removing the prefix files them under the same key as
      // the originals.
      const bool twin = key.starts_with("twin-");
      if (twin) key.erase(0, 5);
      // Each n belongs to key k(n mod 4). For example, n = 1'000'000'006 must sit under k2, so a
      // value under the wrong key is caught.
      EXPECT_EQ(key, "k" + std::to_string(n % 4)) << "a value under another key";
      (twin ? twins : stored)[key] = n;
    }
    for (const auto& [k, n] : stored) {
      // For odd n the twin must hold the same n, so both rows of one write landed together.
      if (n % 2 == 1) EXPECT_EQ(twins[k], n) << k << ": a write landed in part";
    }
    for (const auto& [k, last] : acknowledged) {
      ASSERT_TRUE(stored.count(k)) << k << " lost";
      // The stored value may be ahead of the acknowledged one, since a write can land before its
      // line is read, but never behind it.
      EXPECT_GE(stored[k], last) << k << " went back before its acknowledged value";
    }
  }
  EXPECT_GT(acknowledgements, 0u) << "the writer never got to write";

  // And the store itself opens the survivor.
  auto store = open();
  // The store itself opens the file left by the last kill and reads each acknowledged key at or
  // beyond its last acknowledged value.
  for (const auto& [k, last] : acknowledged) {
    auto value = run(store->get(k));
    ASSERT_TRUE(value.has_value()) << k;
    EXPECT_GE(value->at("n").get<int64_t>(), last) << k;
  }
}

}  // namespace
