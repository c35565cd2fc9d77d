/*
 * Checks the in-memory key-value fake. Its operations finish on a later executor turn, not inside
 * the call. Failures can be injected for the next n operations or until healed, for all operations
 * or for writes only. Completions can be held and released in any order, while the writes
 * themselves apply when issued. note and noteGet wrap each operation in a task that logs its
 * outcome, so the order of the log shows the order of completion.
 */
#include "fakes/memory_kv.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fakes/virtual_executor.hpp"
#include "platform/task.hpp"

using namespace velto;
using fakes::MemoryKV;
using fakes::VirtualExecutor;
using nlohmann::json;
using platform::Task;
using platform::TaskScope;

namespace {

// Awaits one operation and notes "ok" or "fail" under its name when it ends.
Task<void> note(Task<void> operation, std::string name, std::vector<std::string>& log) {
  // Only StoreError is logged as "fail"; any other exception leaves the task.
  try {
    co_await std::move(operation);
    log.push_back(name + " ok");
  } catch (const live::StoreError&) {
    log.push_back(name + " fail");
  }
}

// Logs the value read as JSON text, so 1 is logged as "1". A missing key is logged as "none".
Task<void> noteGet(Task<std::optional<json>> operation, std::string name,
                   std::vector<std::string>& log) {
  try {
    auto value = co_await std::move(operation);
    log.push_back(name + (value ? " " + value->dump() : " none"));
  } catch (const live::StoreError&) {
    log.push_back(name + " fail");
  }
}

// Nothing is logged before runUntilIdle, which shows that completion waits for the executor.
TEST(MemoryKV, CompletesOnALaterTurnLikeTheRealStore) {
  VirtualExecutor ex;
  MemoryKV kv(ex);
  std::vector<std::string> log;
  TaskScope scope;
  scope.spawn(note(kv.set("k", 1), "set", log));
  scope.spawn(noteGet(kv.get("k"), "get", log));
  EXPECT_TRUE(log.empty());
  ex.runUntilIdle();
  EXPECT_EQ(log, (std::vector<std::string>{"set ok", "get 1"}));
}

// Each case issues get, set, del, set, get against a key seeded with 0. A failed write leaves the
// stored value unchanged.
TEST(MemoryKV, InjectedFailuresHitTheOperationsAskedForAndChangeNothing) {
  struct Case {
    const char* name;
    std::function<void(MemoryKV&)> inject;
    std::vector<std::string> expected;
  };
  // failNext(2) hits the next two operations in issue order, whatever their kind: the get and the
  // first set. Limiting it to writes lets the get pass and hits the first set. failAlways keeps
  // failing until heal.
  const std::vector<Case> cases = {
      {"next two of any kind",
       [](MemoryKV& kv) { kv.failNext(2); },
       {"get fail", "set fail", "del ok", "set ok", "get 2"}},
      {"next write only",
       [](MemoryKV& kv) { kv.failNext(1, MemoryKV::Ops::Writes); },
       {"get 0", "set fail", "del ok", "set ok", "get 2"}},
      {"every write until healed",
       [](MemoryKV& kv) { kv.failAlways(MemoryKV::Ops::Writes); },
       {"get 0", "set fail", "del fail", "set fail", "get 0"}},
      {"everything until healed",
       [](MemoryKV& kv) { kv.failAlways(); },
       {"get fail", "set fail", "del fail", "set fail", "get fail"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VirtualExecutor ex;
    MemoryKV kv(ex);
    kv.seed("k", 0);
    c.inject(kv);
    std::vector<std::string> log;
    TaskScope scope;
    scope.spawn(noteGet(kv.get("k"), "get", log));
    scope.spawn(note(kv.set("k", 1), "set", log));
    scope.spawn(note(kv.del("other"), "del", log));
    scope.spawn(note(kv.set("k", 2), "set", log));
    scope.spawn(noteGet(kv.get("k"), "get", log));
    ex.runUntilIdle();
    EXPECT_EQ(log, c.expected);
    // Failed attempts are still recorded, so the log always holds five entries and two sets.
    ASSERT_EQ(kv.log().size(), 5u);
    EXPECT_EQ(kv.count(MemoryKV::Kind::Set), 2u);

    // heal clears both kinds of injection, so the next set succeeds and stores 3.
    kv.heal();
    scope.spawn(note(kv.set("k", 3), "healed", log));
    ex.runUntilIdle();
    EXPECT_EQ(log.back(), "healed ok");
    EXPECT_EQ(kv.contents().at("k"), 3);
  }
}

// While holding, writes apply at issue time but their completions wait. release(i) completes the
// i-th completion still held.
TEST(MemoryKV, HeldCompletionsCanBeReleasedOutOfOrderAfterTheWritesApplied) {
  VirtualExecutor ex;
  MemoryKV kv(ex);
  kv.hold(true);
  std::vector<std::string> log;
  TaskScope scope;
  scope.spawn(note(kv.set("outbox", "first"), "first", log));
  scope.spawn(note(kv.set("outbox", "second"), "second", log));
  ex.runUntilIdle();
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(kv.held(), 2u);
  EXPECT_EQ(kv.contents().at("outbox"), "second") << "applied in issue order when issued";

  // Releasing index 1 first completes "second" before "first". The stored value stays "second",
  // because a release does not apply a write again.
  kv.release(1);
  ex.runUntilIdle();
  kv.release(0);
  ex.runUntilIdle();
  EXPECT_EQ(log, (std::vector<std::string>{"second ok", "first ok"}));
  EXPECT_EQ(kv.contents().at("outbox"), "second");
}

}  // namespace
