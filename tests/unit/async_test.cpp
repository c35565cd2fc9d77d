/*
 * These tests check the coroutine layer: cancellation tokens, sleeps on an executor, task scopes,
 * exception flow, callback bridging and owner-bound posting. A virtual executor moves time only
 * when advance or runUntilIdle is called, so every wake-up is checked at an exact moment. Each
 * spawned task runs at once until its first real wait. A TaskScope owns its tasks' frames, so
 * destroying it frees them and leaves nothing to resume. Cancellation ends a wait on a later turn,
 * never inside cancel(). A final test runs the GLib executor on a real main context.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "fakes/virtual_executor.hpp"
#include "platform/async.hpp"
#include "platform/glib_executor.hpp"
#include "platform/lifetime.hpp"

using namespace velto::platform;
using velto::fakes::drive;
using velto::fakes::VirtualExecutor;

namespace {

// Cancellation flows only down the token tree. A sibling's cancel reaches neither its parent nor
// another child, while the parent's cancel reaches the grandchild through the child.
TEST(Cancel, ChildTokensFollowTheirParentButNotTheOtherWay) {
  CancelSource parent;
  CancelSource child(parent.token());
  CancelSource grandchild(child.token());
  CancelSource sibling(parent.token());

  sibling.cancel();
  EXPECT_FALSE(parent.cancelled());
  EXPECT_FALSE(child.cancelled());

  parent.cancel();
  EXPECT_TRUE(child.token().cancelled());
  EXPECT_TRUE(grandchild.token().cancelled());
}

TEST(Cancel, CallbacksRunOnceAndNotAfterTheirRegistrationWentAway) {
  CancelSource source;
  int kept = 0;
  int dropped = 0;
  auto keep = source.token().onCancel([&] { ++kept; });
  {
    auto drop = source.token().onCancel([&] { ++dropped; });
  }
  // The second cancel runs no callback again, so kept stays 1.
  source.cancel();
  source.cancel();
  EXPECT_EQ(kept, 1);
  EXPECT_EQ(dropped, 0);

  int late = 0;
  auto afterwards = source.token().onCancel([&] { ++late; });
  EXPECT_EQ(late, 1) << "registering on a cancelled token runs at once";
}

// The first registration runs first and drops the second before it can run. A registration reset
// during dispatch takes effect at once.
TEST(Cancel, ACallbackMayDropAnotherRegistration) {
  CancelSource source;
  int second = 0;
  CancelRegistration other;
  auto first = source.token().onCancel([&] { other.reset(); });
  other = source.token().onCancel([&] { ++second; });
  source.cancel();
  EXPECT_EQ(second, 0);
}

TEST(Cancel, DefaultTokenNeverCancels) {
  CancelToken none;
  EXPECT_FALSE(none.cancelled());
  EXPECT_NO_THROW(none.throwIfCancelled());
}

// The log entry is made when the sleep ends, whether the timer fired or the wait was cancelled, so
// it records the moment of waking.
Task<void> sleeper(Executor& ex, int64_t ms, CancelToken token, std::vector<std::string>& log,
                   std::string name) {
  co_await sleep(ex, ms, token);
  log.push_back(name + "@" + std::to_string(ex.monotonicMs()));
}

TEST(Sleep, TimersFireInTimeOrderOnTheVirtualClock) {
  VirtualExecutor ex;
  std::vector<std::string> log;
  TaskScope scope;
  scope.spawn(sleeper(ex, 15'000, {}, log, "c"));
  scope.spawn(sleeper(ex, 500, {}, log, "a"));
  scope.spawn(sleeper(ex, 1'000, {}, log, "b"));
  scope.spawn(sleeper(ex, 1'000, {}, log, "b2"));

  // At 999 ms only the 500 ms timer has fired. The next 1 ms wakes both 1000 ms sleepers in the
  // order they were spawned.
  ex.advance(999);
  EXPECT_EQ(log, (std::vector<std::string>{"a@500"}));
  ex.advance(1);
  EXPECT_EQ(log, (std::vector<std::string>{"a@500", "b@1000", "b2@1000"}));
  ex.advance(20'000);
  EXPECT_EQ(log.back(), "c@15000");
  // Each task leaves the scope when it finishes, so after the last one the scope holds none.
  EXPECT_EQ(scope.size(), 0u);
}

TEST(Sleep, CancellationEndsTheWaitEarlyWithoutAnError) {
  VirtualExecutor ex;
  std::vector<std::string> log;
  CancelSource cancel;
  TaskScope scope;
  scope.spawn(sleeper(ex, 12'000, cancel.token(), log, "woke"));
  ex.advance(3'000);
  cancel.cancel();
  EXPECT_TRUE(log.empty()) << "the coroutine resumes on the next turn, not inside cancel()";
  ex.runUntilIdle();
  EXPECT_EQ(log, (std::vector<std::string>{"woke@3000"}));
  EXPECT_EQ(ex.pending(), 0u) << "the timer is gone";
}

// Both entries exist without any executor turn. A sleep on a cancelled token or of 0 ms completes
// without suspending and without throwing.
TEST(Sleep, AlreadyCancelledOrZeroDoesNotWait) {
  VirtualExecutor ex;
  CancelSource cancel;
  cancel.cancel();
  std::vector<std::string> log;
  TaskScope scope;
  scope.spawn(sleeper(ex, 5'000, cancel.token(), log, "cancelled"));
  scope.spawn(sleeper(ex, 0, {}, log, "zero"));
  EXPECT_EQ(log, (std::vector<std::string>{"cancelled@0", "zero@0"}));
}

// Timers follow the monotonic clock. A jump of an hour forward fires nothing, and two hours back
// does not delay the 12 s wake-up.
TEST(Sleep, AWallClockJumpNeitherFiresNorStallsATimer) {
  VirtualExecutor ex;
  std::vector<std::string> log;
  TaskScope scope;
  scope.spawn(sleeper(ex, 12'000, {}, log, "watchdog"));
  ex.jumpWallClock(3'600'000);
  ex.runUntilIdle();
  EXPECT_TRUE(log.empty());
  ex.jumpWallClock(-7'200'000);
  ex.advance(12'000);
  EXPECT_EQ(log, (std::vector<std::string>{"watchdog@12000"}));
}

// The guard lives in a coroutine frame, so its destructor shows when that frame is destroyed.
struct FrameGuard {
  bool* freed;
  ~FrameGuard() { *freed = true; }
};

Task<void> guarded(Executor& ex, bool& freed, bool& reachedAfter) {
  FrameGuard guard{&freed};
  co_await sleep(ex, 1'000);
  reachedAfter = true;
}

// The scope dies at 500 ms, halfway through the sleep. The frame is destroyed with it and the
// timer is removed, so nothing is pending afterwards.
TEST(Scope, AFrameWhoseOwnerDiedIsFreedAndNeverResumed) {
  VirtualExecutor ex;
  bool freed = false;
  bool reachedAfter = false;
  {
    TaskScope scope;
    scope.spawn(guarded(ex, freed, reachedAfter));
    ex.advance(500);
    EXPECT_FALSE(freed);
  }
  EXPECT_TRUE(freed);
  ex.advance(5'000);
  EXPECT_FALSE(reachedAfter);
  EXPECT_EQ(ex.pending(), 0u);
}

Task<void> nestedGuarded(Executor& ex, bool& freed, bool& reachedAfter) {
  co_await guarded(ex, freed, reachedAfter);
  reachedAfter = true;
}

// The outer task awaits the inner one, and destroying the scope frees the inner frame as well.
TEST(Scope, DestroyingTheScopeFreesNestedFramesToo) {
  VirtualExecutor ex;
  bool freed = false;
  bool reachedAfter = false;
  CancelSource cancel;
  {
    TaskScope scope;
    scope.spawn(nestedGuarded(ex, freed, reachedAfter));
    // A posted cancellation resume must not reach the frame after it is gone.
    auto pendingResume = scope.token().onCancel([] {});
  }
  ex.advance(5'000);
  EXPECT_TRUE(freed);
  EXPECT_FALSE(reachedAfter);
}

TEST(Scope, ACancelledSleepWhoseFrameDiesBeforeTheResumeIsNotResumed) {
  VirtualExecutor ex;
  bool freed = false;
  bool reachedAfter = false;
  auto scope = std::make_unique<TaskScope>();
  CancelSource cancel;
  scope->spawn([](Executor& ex, CancelToken t, bool& f, bool& r) -> Task<void> {
    FrameGuard guard{&f};
    co_await sleep(ex, 10'000, t);
    r = true;
  }(ex, cancel.token(), freed, reachedAfter));
  cancel.cancel();    // posts the resume
  scope.reset();      // the frame dies first
  ex.runUntilIdle();  // the posted resume finds nothing to resume
  EXPECT_TRUE(freed);
  EXPECT_FALSE(reachedAfter);
}

// The exception is thrown only after a 10 ms sleep, so it crosses a real suspension before it
// reaches the awaiter.
Task<int> failing(Executor& ex) {
  co_await sleep(ex, 10);
  throw std::runtime_error("disk full");
}

Task<int> catching(Executor& ex) {
  try {
    co_return co_await failing(ex);
  } catch (const std::runtime_error& e) {
    co_return std::string(e.what()) == "disk full" ? 7 : -1;
  }
}

TEST(TaskTest, ExceptionsPropagateThroughCoAwait) {
  VirtualExecutor ex;
  // catching turns the failure into 7, while awaiting failing directly rethrows it to the caller
  // of drive.
  EXPECT_EQ(drive(ex, catching(ex)), 7);
  EXPECT_THROW(drive(ex, failing(ex)), std::runtime_error);
}

// A task ending with Cancelled counts as a normal end. Only the other failure reaches the handler,
// and both tasks leave the scope.
TEST(TaskTest, UncaughtFailuresOfSpawnedTasksReachTheScopeHandler) {
  VirtualExecutor ex;
  std::string seen;
  TaskScope scope;
  scope.onError([&](std::exception_ptr e) {
    try {
      std::rethrow_exception(e);
    } catch (const std::exception& err) {
      seen = err.what();
    }
  });
  scope.spawn([](Executor& ex) -> Task<void> { co_await failing(ex); }(ex));
  scope.spawn([]() -> Task<void> {
    throw Cancelled();
    co_return;
  }());
  ex.advance(100);
  EXPECT_EQ(seen, "disk full") << "cancellation is a normal end, other failures are reported";
  EXPECT_EQ(scope.size(), 0u);
}

// Each inner task finishes at once. The 200 000 sequential awaits must complete and sum correctly,
// which shows that resuming through ready tasks does not pile up nested calls.
TEST(TaskTest, DeepChainsOfReadyTasksDoNotGrowTheStack) {
  VirtualExecutor ex;
  auto count = [](int n) -> Task<int> {
    int total = 0;
    for (int i = 0; i < n; ++i) {
      total += co_await [](int v) -> Task<int> { co_return v; }(1);
    }
    co_return total;
  };
  EXPECT_EQ(drive(ex, count(200'000)), 200'000);
}

// An operation that answers through a callback, as libsoup or the store do.
struct FakeOperation {
  std::optional<Resolver<int>> resolver;
  bool cancelled = false;
};

Task<int> waitFor(Executor& ex, FakeOperation& op, CancelToken token) {
  // The cancel hook is registered before the resolver is stored, so a cancellation at any later
  // point reaches the operation.
  co_return co_await awaitCallback<int>(ex, token, [&op](Resolver<int> r) {
    r.onCancel([&op] { op.cancelled = true; });
    op.resolver.emplace(r);
  });
}

TEST(Callback, ResolvesWithTheOperationsValue) {
  VirtualExecutor ex;
  FakeOperation op;
  std::optional<int> got;
  TaskScope scope;
  scope.spawn([](Executor& ex, FakeOperation& op, std::optional<int>& got) -> Task<void> {
    got = co_await waitFor(ex, op, {});
  }(ex, op, got));
  ASSERT_TRUE(op.resolver);
  // The value is seen right after resolve with no executor turn, so an answer outside cancellation
  // resumes the waiter at once.
  op.resolver->resolve(42);
  EXPECT_EQ(got, 42);
  op.resolver->resolve(43);
  EXPECT_EQ(got, 42) << "a second answer is ignored";
}

TEST(Callback, CancellationStopsTheOperationAndEndsTheWait) {
  VirtualExecutor ex;
  FakeOperation op;
  CancelSource cancel;
  bool sawCancelled = false;
  TaskScope scope;
  scope.spawn([](Executor& ex, FakeOperation& op, CancelToken t, bool& saw) -> Task<void> {
    try {
      co_await waitFor(ex, op, t);
    } catch (const Cancelled&) {
      saw = true;
    }
  }(ex, op, cancel.token(), sawCancelled));
  // Cancelling runs the operation's hook synchronously. The waiter sees Cancelled only after the
  // executor runs.
  cancel.cancel();
  EXPECT_TRUE(op.cancelled);
  ex.runUntilIdle();
  EXPECT_TRUE(sawCancelled);
  op.resolver->resolve(1);  // the operation answers late: nothing to resume
  EXPECT_EQ(scope.size(), 0u);
}

// GIO may report a cancelled call from inside g_cancellable_cancel.
TEST(Callback, AnOperationThatAnswersFromItsCancelFunctionStillEndsOnTheNextTurn) {
  VirtualExecutor ex;
  CancelSource cancel;
  std::optional<Resolver<int>> op;
  bool sawCancelled = false;
  TaskScope scope;
  scope.spawn(
      [](Executor& ex, CancelToken t, std::optional<Resolver<int>>& op, bool& saw) -> Task<void> {
        try {
          co_await awaitCallback<int>(ex, t, [&op](Resolver<int> r) {
            // The hook answers 7 from inside cancel(), and the waiter still ends with Cancelled
            // rather than that value.
            r.onCancel([&op] { op->resolve(7); });
            op.emplace(r);
          });
        } catch (const Cancelled&) {
          saw = true;
        }
      }(ex, cancel.token(), op, sawCancelled));
  cancel.cancel();
  EXPECT_FALSE(sawCancelled) << "not resumed inside cancel()";
  ex.runUntilIdle();
  EXPECT_TRUE(sawCancelled) << "cancellation wins over the late answer";
  EXPECT_EQ(scope.size(), 0u);
}

// Destroying the scope while the operation is pending runs its cancel hook. A later answer then
// resumes nothing.
TEST(Callback, AFrameDestroyedWhileWaitingAbandonsTheOperation) {
  VirtualExecutor ex;
  FakeOperation op;
  bool reached = false;
  {
    TaskScope scope;
    scope.spawn([](Executor& ex, FakeOperation& op, bool& reached) -> Task<void> {
      co_await waitFor(ex, op, {});
      reached = true;
    }(ex, op, reached));
  }
  EXPECT_TRUE(op.cancelled);
  op.resolver->resolve(5);
  EXPECT_FALSE(reached);
}

TEST(Callback, AnOperationThatAnswersAtOnceDoesNotSuspend) {
  VirtualExecutor ex;
  auto immediate = [](Executor& ex) -> Task<int> {
    // The resolver answers inside the start function, so the task completes without suspending and
    // drive returns 9.
    co_return co_await awaitCallback<int>(ex, {}, [](Resolver<int> r) { r.resolve(9); });
  };
  EXPECT_EQ(drive(ex, immediate(ex)), 9);
}

// The production executor on a real GLib main loop.
TEST(GlibExecutorTest, TimersPostsFromOtherThreadsAndCancellationOnARealLoop) {
  // A private context is made the thread default so the executor's timers and posts run only when
  // this loop is iterated.
  GMainContext* context = g_main_context_new();
  g_main_context_push_thread_default(context);
  {
    GlibExecutor ex(context);
    std::vector<std::string> log;
    CancelSource cancel;
    TaskScope scope;
    scope.spawn(sleeper(ex, 60'000, cancel.token(), log, "cancelled"));
    scope.spawn(sleeper(ex, 20, {}, log, "short"));
    ex.startTimer(40, [&] { cancel.cancel(); });
    // The post comes from another thread and is joined before the loop runs, so it is logged
    // before the 20 ms timer.
    std::thread([&ex, &log] { ex.post([&log] { log.push_back("posted"); }); }).join();
    const int64_t start = ex.monotonicMs();
    // The loop is bounded by 5 s of monotonic time so a missing event fails the test instead of
    // hanging it.
    while (log.size() < 3 && ex.monotonicMs() - start < 5'000)
      g_main_context_iteration(context, TRUE);
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0], "posted");
    EXPECT_EQ(log[1].substr(0, 6), "short@");
    EXPECT_EQ(log[2].substr(0, 10), "cancelled@");
    EXPECT_LT(ex.monotonicMs() - start, 5'000);
    EXPECT_GT(ex.nowMs(), 1'600'000'000'000);
  }
  // The executor's block has already ended, so the executor is destroyed before the context is
  // popped and released.
  g_main_context_pop_thread_default(context);
  g_main_context_unref(context);
}

}  // namespace

namespace {

// Posting through a Lifetime defers the work to a later turn. If the Lifetime is destroyed before
// that turn, its work is dropped.
TEST(Lifetime, WorkPostedByAnOwnerRunsOnlyWhileTheOwnerLives) {
  VirtualExecutor ex;
  std::vector<int> ran;
  auto kept = std::make_unique<Lifetime>();
  auto gone = std::make_unique<Lifetime>();
  kept->post(ex, [&] { ran.push_back(1); });
  gone->post(ex, [&] { ran.push_back(2); });
  EXPECT_TRUE(ran.empty()) << "posted work waits for a later turn";
  gone.reset();
  ex.runUntilIdle();
  EXPECT_EQ(ran, std::vector<int>{1});
}

}  // namespace
