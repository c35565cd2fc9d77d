// Commands judged close together share one transaction and one sync; each
// is answered, and its events streamed, only once that group is durable.

#include <glib.h>
#include <glib/gstdio.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "competition.hpp"
#include "crypto.hpp"
#include "model_fixture.hpp"
#include "shared/live/protocol.hpp"

namespace velto::server::testing {
namespace {

using nlohmann::json;

struct Heard final : CompetitionListener {
  void eventsWritten(const std::vector<shared::LiveEvent>& events) override {
    for (const auto& e : events) seqs.push_back(e.seq);
  }
  void deviceChanged(const DeviceRow&, const DeviceRow&) override {}
  std::vector<std::int64_t> seqs;
};

// The number of events a second connection to the file sees: only what was
// committed.
std::int64_t committedEvents(const std::string& path) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "SELECT count(*) FROM events", -1, &st, nullptr);
  std::int64_t n = -1;
  if (st && sqlite3_step(st) == SQLITE_ROW) n = sqlite3_column_int64(st, 0);
  sqlite3_finalize(st);
  sqlite3_close(db);
  return n;
}

// Turns the loop until `done`, at most 10 s: false when it never came.
template <typename Done>
bool runLoopUntil(Done done) {
  bool late = false;
  const guint deadline = g_timeout_add_seconds(
      10,
      [](gpointer flag) {
        *static_cast<bool*>(flag) = true;
        return G_SOURCE_REMOVE;
      },
      &late);
  while (!done() && !late) g_main_context_iteration(nullptr, TRUE);
  if (!late) g_source_remove(deadline);
  return done();
}

class GroupCommit : public ::testing::Test {
 protected:
  void SetUp() override {
    gchar* dir = g_dir_make_tmp("velto-group-XXXXXX", nullptr);
    dir_ = dir;
    g_free(dir);
    path_ = dir_ + "/log.sqlite";
    open();
    caller_.device.id = "dev-it";
    caller_.function = "it";
    caller_.actor = {{"kind", "device"}, {"device", "dev-it"}};
  }
  void TearDown() override {
    competition_.reset();
    for (const char* tail : {"", "-wal", "-shm"}) g_remove((path_ + tail).c_str());
    g_rmdir(dir_.c_str());
  }
  void open() {
    competition_.reset();
    competition_ = std::make_unique<Competition>(parseSeed(json::parse(kSmallSeed)), path_, "hala");
    competition_->setListener(&heard_);
  }
  CommandAnswer send(const std::string& id, char hashDigit) {
    return send(id, std::string(64, hashDigit));
  }
  CommandAnswer send(const std::string& id, const std::string& codeHash) {
    const json body = {
        {"command_id", id}, {"type", "device.pairing_create"}, {"data", {{"code_hash", codeHash}}}};
    return competition_->command(caller_, body.dump());
  }

  std::string dir_, path_;
  Heard heard_;
  Caller caller_;
  std::unique_ptr<Competition> competition_;
};

TEST_F(GroupCommit, CommandsAreAnsweredAndStreamedOnlyOnceTheirGroupIsDurable) {
  const std::string first = shared::newCommandId(), second = shared::newCommandId();
  const std::int64_t before = committedEvents(path_);
  EXPECT_EQ(send(first, 'a').status, 200);
  // Judged after the first: its repeat in the same group is a duplicate.
  const CommandAnswer again = send(first, 'a');
  EXPECT_TRUE(again.body.value("duplicate", false));
  EXPECT_EQ(send(second, 'b').status, 200);
  ASSERT_TRUE(competition_->writesPending());
  EXPECT_EQ(committedEvents(path_), before) << "nothing is committed before the group is";
  EXPECT_TRUE(heard_.seqs.empty()) << "a stream heard of events not yet durable";

  std::vector<bool> told;
  competition_->whenDurable([&](bool durable) { told.push_back(durable); });
  competition_->whenDurable([&](bool durable) { told.push_back(durable); });
  EXPECT_TRUE(told.empty());
  ASSERT_TRUE(competition_->flushWrites());
  EXPECT_EQ(told, (std::vector<bool>{true, true}));
  EXPECT_EQ(committedEvents(path_), before + 2);
  EXPECT_EQ(heard_.seqs, (std::vector<std::int64_t>{before + 1, before + 2}));
  EXPECT_FALSE(competition_->writesPending());

  // Nothing open: a waiter is told at once.
  bool now = false;
  competition_->whenDurable([&](bool durable) { now = durable; });
  EXPECT_TRUE(now);

  // What the group wrote is what a restart reads.
  open();
  EXPECT_EQ(competition_->head().seq, before + 2);
  EXPECT_TRUE(send(second, 'b').body.value("duplicate", false));
}

TEST_F(GroupCommit, TheLoopSyncsTheGroupOnceNothingMoreIsReady) {
  send(shared::newCommandId(), 'c');
  ASSERT_TRUE(competition_->writesPending());
  // The group waits for an idle loop, then is written by itself.
  ASSERT_TRUE(runLoopUntil([&] { return !competition_->writesPending(); }))
      << "the group was never written";
  EXPECT_EQ(heard_.seqs.size(), 1u);
}

TEST_F(GroupCommit, TheNextGroupIsJudgedWhileTheLastIsWritten) {
  const std::string first = shared::newCommandId(), second = shared::newCommandId();
  const std::int64_t before = committedEvents(path_);
  send(first, 'd');
  std::vector<std::string> told;
  competition_->whenDurable([&](bool durable) { told.push_back(durable ? "first" : "lost"); });
  // The loop goes idle and hands the group over; the writer commits it on its
  // own while the loop goes on.
  ASSERT_TRUE(runLoopUntil([&] { return committedEvents(path_) == before + 1; }))
      << "the first group was never written";

  // Judged while the first group may still wait to be told durable: its
  // repeat is a duplicate, and the new command joins a group of its own.
  EXPECT_TRUE(send(first, 'd').body.value("duplicate", false));
  EXPECT_EQ(send(second, 'e').status, 200);
  competition_->whenDurable([&](bool durable) { told.push_back(durable ? "second" : "lost"); });
  ASSERT_TRUE(runLoopUntil([&] { return !competition_->writesPending(); }))
      << "the second group was never written";
  EXPECT_EQ(told, (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(heard_.seqs, (std::vector<std::int64_t>{before + 1, before + 2}));
  EXPECT_EQ(committedEvents(path_), before + 2);

  open();
  EXPECT_EQ(competition_->head().seq, before + 2);
  EXPECT_TRUE(send(first, 'd').body.value("duplicate", false));
}

// Runs SQL on a connection of its own, as another program would.
void runSql(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
  sqlite3_busy_timeout(db, 5000);
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
      << sqlite3_errmsg(db);
  sqlite3_close(db);
}

TEST_F(GroupCommit, ALostGroupTakesTheGroupJudgedOnTopOfItAlong) {
  const std::string kept = shared::newCommandId(), lost = shared::newCommandId(),
                    after = shared::newCommandId();
  ASSERT_EQ(send(kept, 'f').status, 200);
  ASSERT_TRUE(competition_->flushWrites());
  const shared::Ref head = competition_->head();
  // The disk refuses the next command's event.
  runSql(path_, "CREATE TRIGGER refuse BEFORE INSERT ON events WHEN NEW.command_id = '" + lost +
                    "' BEGIN SELECT RAISE(ABORT, 'no room'); END");

  // Nothing else for the loop to do (the flush above left the writer's wake-up
  // behind).
  for (int turn = 0; turn < 1000 && g_main_context_iteration(nullptr, FALSE); ++turn) {
  }

  ASSERT_EQ(send(lost, 'a').status, 200);
  std::vector<bool> told;
  competition_->whenDurable([&](bool durable) { told.push_back(durable); });
  // One turn of the loop hands the group over; the next command is judged on
  // top of it and waits in a group of its own.
  g_main_context_iteration(nullptr, FALSE);
  ASSERT_EQ(send(after, 'b').status, 200);
  competition_->whenDurable([&](bool durable) { told.push_back(durable); });
  EXPECT_FALSE(competition_->flushWrites());
  EXPECT_EQ(told, (std::vector<bool>{false, false}));
  EXPECT_EQ(competition_->head().seq, head.seq) << "memory went back to what the log holds";
  EXPECT_EQ(committedEvents(path_), head.seq);
  EXPECT_EQ(heard_.seqs.back(), head.seq) << "a stream heard of a lost event";

  // Both come again and are judged anew, chained to what the log holds.
  runSql(path_, "DROP TRIGGER refuse");
  EXPECT_FALSE(send(lost, 'a').body.value("duplicate", false));
  EXPECT_FALSE(send(after, 'b').body.value("duplicate", false));
  ASSERT_TRUE(competition_->flushWrites());
  EXPECT_EQ(committedEvents(path_), head.seq + 2);
  EXPECT_EQ(heard_.seqs.back(), head.seq + 2);
  open();
  EXPECT_EQ(competition_->head().seq, head.seq + 2);
  shared::ItEventsPage page = competition_->eventsPage({"", "", 0, 3});
  for (const auto& e : page.events) EXPECT_TRUE(e.chain_ok) << e.id;
}

TEST_F(GroupCommit, AViewReadAfterAGroupIsWhatTheLogHolds) {
  Caller moderator = caller_;
  moderator.device.id = "dev-mod";
  moderator.function = "moderator";
  moderator.actor = {{"kind", "device"}, {"device", "dev-mod"}};
  const auto open = [&](const std::string& id) {
    const json body = {
        {"command_id", id}, {"type", "category.switch"}, {"data", {{"panel", "pA"}}}};
    return competition_->command(moderator, body.dump());
  };
  const auto fresh = [&] { return json(competition_->model().flowView({})).dump(); };
  const auto turnLoop = [] {
    for (int turn = 0; turn < 1000 && g_main_context_iteration(nullptr, FALSE); ++turn) {
    }
  };
  ASSERT_TRUE(competition_->flushWrites());
  const std::string before = competition_->views().flow({});
  EXPECT_EQ(before, fresh());

  // The disk refuses the switch: memory judged it, then went back.
  const std::string lost = shared::newCommandId();
  runSql(path_, "CREATE TRIGGER refuse BEFORE INSERT ON events WHEN NEW.command_id = '" + lost +
                    "' BEGIN SELECT RAISE(ABORT, 'no room'); END");
  turnLoop();
  ASSERT_EQ(open(lost).status, 200);
  turnLoop();
  EXPECT_FALSE(competition_->flushWrites());
  turnLoop();
  EXPECT_EQ(competition_->views().flow({}), before) << "a lost event showed in the view";

  // Again, durable: the next read shows it.
  runSql(path_, "DROP TRIGGER refuse");
  ASSERT_EQ(open(lost).status, 200);
  ASSERT_TRUE(competition_->flushWrites());
  const std::string after = competition_->views().flow({});
  EXPECT_EQ(after, fresh());
  EXPECT_NE(after, before);
  EXPECT_EQ(json::parse(after)["panels"][0].value("open_category", ""), "cA");
}

TEST_F(GroupCommit, TheLogIsCopiedBackIntoTheDatabaseBehindTheWriter) {
  const auto bytes = [](const std::string& path) {
    GStatBuf st;
    return g_stat(path.c_str(), &st) == 0 ? static_cast<std::int64_t>(st.st_size) : -1;
  };
  const std::int64_t before = bytes(path_);
  // Enough groups for well over the thousand pages of write-ahead file after
  // which it is copied back: nobody else copies it while the writer runs.
  for (int i = 0; i < 200; ++i) {
    const std::string id = shared::newCommandId();
    ASSERT_EQ(send(id, sha256Hex(id)).status, 200);
    ASSERT_TRUE(competition_->flushWrites());
  }
  const std::int64_t deadline = g_get_monotonic_time() + 10 * G_USEC_PER_SEC;
  while (bytes(path_) <= before && g_get_monotonic_time() < deadline) g_usleep(1000);
  EXPECT_GT(bytes(path_), before) << "the database never took in its write-ahead file";
  EXPECT_EQ(committedEvents(path_), competition_->head().seq);
}

}  // namespace
}  // namespace velto::server::testing
