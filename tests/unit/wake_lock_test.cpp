#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <set>
#include <vector>

#include "app/wake_lock_logic.hpp"

namespace velto::app {
namespace {

// A platform whose answers the test gives by hand.
struct FakeFacility : ScreenLockFacility {
  bool hasFacility = true;
  bool shown = true;
  bool answerAtOnce = true;
  bool grant = true;
  LockId next = 1;
  int requests = 0;
  std::set<LockId> heldLocks;
  std::vector<LockId> released;
  std::vector<std::function<void(std::optional<LockId>)>> waiting;
  std::function<void()> visibleListener;

  bool available() const override { return hasFacility; }
  bool visible() const override { return shown; }
  std::function<void()> onVisible(std::function<void()> fn) override {
    visibleListener = std::move(fn);
    return [this] { visibleListener = nullptr; };
  }
  bool request(std::function<void(std::optional<LockId>)> done) override {
    ++requests;
    if (!answerAtOnce) {
      waiting.push_back(std::move(done));
      return true;
    }
    answer(done);
    return true;
  }
  void answer(const std::function<void(std::optional<LockId>)>& done) {
    if (!grant) return done(std::nullopt);
    heldLocks.insert(next);
    done(next++);
  }
  bool held(LockId lock) const override { return heldLocks.contains(lock); }
  void release(LockId lock) override {
    heldLocks.erase(lock);
    released.push_back(lock);
  }

  // The platform dropped every lock while the application was hidden.
  void hideAndShow() {
    shown = false;
    heldLocks.clear();
    shown = true;
    if (visibleListener) visibleListener();
  }
};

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
