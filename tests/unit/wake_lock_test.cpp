/*
 * Drives keepScreenOn and WakeLock against a fake screen lock. Its switches decide whether the
 * facility exists, whether it grants at once and whether the application is shown. Its counters
 * show the requests, the held and released locks, and whether a visibility listener is registered.
 */
#include <gtest/gtest.h>

#include "app/wake_lock_logic.hpp"
#include "fakes/screen_lock.hpp"

namespace velto::app {
namespace {

using FakeFacility = fakes::FakeScreenLock;

TEST(WakeLock, WithoutTheFacilityNothingIsRequestedAndTheReleaseDoesNothing) {
  FakeFacility f;
  f.hasFacility = false;
  auto release = keepScreenOn(f);
  EXPECT_EQ(f.requests, 0);
  release();
  EXPECT_TRUE(f.released.empty());
  EXPECT_FALSE(f.visibleListener);
}

TEST(WakeLock, ARefusedLockIsAskedAgainOnlyWhenTheApplicationReturnsToView) {
  FakeFacility f;
  f.grant = false;
  auto release = keepScreenOn(f);
  EXPECT_EQ(f.requests, 1);
  f.grant = true;
  EXPECT_EQ(f.requests, 1);
  // Only a return to view retries a refused request, and flipping grant alone asks nothing.
  f.hideAndShow();
  EXPECT_EQ(f.requests, 2);
  EXPECT_EQ(f.heldLocks.size(), 1u);
  release();
  EXPECT_TRUE(f.heldLocks.empty());
}

TEST(WakeLock, ALockGrantedAfterTheReleaseIsReleasedAtOnce) {
  FakeFacility f;
  f.answerAtOnce = false;
  auto release = keepScreenOn(f);
  release();
  // Dropping the release function before the late grant arrives must still release that lock.
  release = nullptr;
  ASSERT_EQ(f.waiting.size(), 1u);
  f.answer(f.waiting.front());
  EXPECT_TRUE(f.heldLocks.empty());
  EXPECT_EQ(f.released.size(), 1u);
}

TEST(WakeLock, ALockThePlatformDroppedIsRequestedAgainOnReturnButAHeldOneIsNot) {
  FakeFacility f;
  auto release = keepScreenOn(f);
  EXPECT_EQ(f.requests, 1);
  f.visibleListener();  // still held: nothing to do
  EXPECT_EQ(f.requests, 1);
  // The return after hideAndShow asks again, unlike the call above while the lock was held.
  f.hideAndShow();
  EXPECT_EQ(f.requests, 2);
  EXPECT_EQ(f.heldLocks.size(), 1u);
  release();
  EXPECT_FALSE(f.visibleListener);
}

TEST(WakeLock, AHiddenApplicationAsksNothingUntilItIsShown) {
  FakeFacility f;
  f.shown = false;
  WakeLock lock(f);
  lock.setOn(true);
  EXPECT_EQ(f.requests, 0);
  f.shown = true;
  f.visibleListener();
  EXPECT_EQ(f.requests, 1);
  lock.setOn(false);
  EXPECT_TRUE(f.heldLocks.empty());
  lock.setOn(true);
  EXPECT_EQ(f.requests, 2);
}

}  // namespace
}  // namespace velto::app
