/*
 * Unit tests for SwipeGesture on its own, with no widgets. The fixture counts the open and
 * captured callbacks, logs each committed side, and sets a 400 px width. The tests then call
 * press, move, release, cancel and click directly, mostly with pointer id 1, and advance the
 * virtual clock between calls. They cover axis locking, distance and fling commits, long press,
 * swallowing of the click that follows a gesture, held rows, non-primary presses and foreign
 * pointers.
 */
#include "ui/swipe_gesture.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "fakes/virtual_executor.hpp"

using namespace velto::ui;

namespace {

class SwipeGestureTest : public ::testing::Test {
 protected:
  SwipeGestureTest()
      : gesture_(clock_, {[this] { ++opened_; },
                          [this](SwipeSide side) { swiped_.push_back(side); },
                          [this] { ++captured_; },
                          {}}) {
    // The distance thresholds in DistanceAndFlingThresholdsOnA400PxRow are stated against this
    // width.
    gesture_.setWidth(400);
  }

  // A press, a first move that decides the axis 10 ms in, the rest of the
  // way by `ms`, then the release there.
  void drag(double dx, double dy, int64_t ms) {
    // The first move is SWIPE_LOCK_PX + 1 along the larger axis, so the axis is locked before the
    // final move. The total time is 10 + (ms − 10) = ms. For example, drag(32, 0, 20) locks at 10
    // ms and reaches +32 px at 20 ms.
    gesture_.press(1, 100, 30);
    clock_.advance(10);
    const double lead = SWIPE_LOCK_PX + 1;
    if (std::abs(dx) > std::abs(dy)) {
      gesture_.move(1, 100 + (dx > 0 ? lead : -lead), 30);
    } else {
      gesture_.move(1, 100, 30 + (dy > 0 ? lead : -lead));
    }
    clock_.advance(ms - 10);
    gesture_.move(1, 100 + dx, 30 + dy);
    gesture_.release(1, 100 + dx, 30 + dy);
  }

  velto::fakes::VirtualExecutor clock_;
  SwipeGesture gesture_;
  int opened_ = 0;
  int captured_ = 0;
  std::vector<SwipeSide> swiped_;
};

TEST_F(SwipeGestureTest, TheAxisIsDecidedAfterEightPixels) {
  struct Case {
    double dx, dy;
    SwipeAxis axis;
  };
  // Seven pixels on each axis decides nothing, and eight pixels does. An 8/8 tie goes to Vertical,
  // and negative offsets lock the same way as positive ones.
  for (const Case& c : {Case{7, 7, SwipeAxis::None}, Case{8, 2, SwipeAxis::Horizontal},
                        Case{8, 8, SwipeAxis::Vertical}, Case{-9, 3, SwipeAxis::Horizontal},
                        Case{2, -8, SwipeAxis::Vertical}}) {
    // Folds the offsets into one number for the trace, e.g. dx 8, dy 2 gives 802.
    SCOPED_TRACE(c.dx * 100 + c.dy);
    gesture_.press(1, 100, 30);
    gesture_.move(1, 100 + c.dx, 30 + c.dy);
    // A vertical press has ended: the list scrolls.
    EXPECT_EQ(gesture_.axis(), c.axis == SwipeAxis::Vertical ? SwipeAxis::None : c.axis);
    EXPECT_EQ(gesture_.dragging(), c.axis == SwipeAxis::Horizontal);
    // Cancel ends the press, and the extra second puts the next case outside any click-swallowing
    // window.
    gesture_.cancel(1);
    clock_.advance(1000);
  }
  EXPECT_TRUE(swiped_.empty());
  EXPECT_EQ(opened_, 0);
}

TEST_F(SwipeGestureTest, DistanceAndFlingThresholdsOnA400PxRow) {
  struct Case {
    const char* name;
    double dx;
    int64_t ms;
    std::optional<SwipeSide> committed;
  };
  // Slow drags over 2 000 ms commit from 160 px and not at 150 px. A 20 ms drag commits from 32 px
  // and not at 31 px. The same 32 px over 60 ms is too slow to count as a fling.
  const Case cases[] = {
      {"slow 150 px springs back", 150, 2000, std::nullopt},
      {"slow 160 px commits", 160, 2000, SwipeSide::Right},
      {"slow 160 px left commits left", -160, 2000, SwipeSide::Left},
      {"fast 31 px springs back", 31, 20, std::nullopt},
      {"fast 32 px commits", 32, 20, SwipeSide::Right},
      {"32 px too slow springs back", 32, 60, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    swiped_.clear();
    drag(c.dx, 0, c.ms);
    // Committed or sprung back, the offset returns to zero and dragging ends with the release.
    EXPECT_EQ(gesture_.dx(), 0);
    EXPECT_FALSE(gesture_.dragging());
    if (c.committed) {
      ASSERT_EQ(swiped_.size(), 1u);
      EXPECT_EQ(swiped_[0], *c.committed);
    } else {
      EXPECT_TRUE(swiped_.empty());
    }
    // The click the platform sends after the gesture opens nothing.
    gesture_.click();
    EXPECT_EQ(opened_, 0);
    clock_.advance(1000);
  }
}

TEST_F(SwipeGestureTest, ALongPressOpensOnceAndItsClickIsSwallowed) {
  gesture_.press(1, 100, 30);
  // The long press fires exactly at LONG_PRESS_MS, not a millisecond before.
  clock_.advance(LONG_PRESS_MS - 1);
  EXPECT_EQ(opened_, 0);
  clock_.advance(1);
  EXPECT_EQ(opened_, 1);
  gesture_.release(1, 100, 30);
  gesture_.click();
  EXPECT_EQ(opened_, 1);
  // A later Enter opens again.
  gesture_.click();
  EXPECT_EQ(opened_, 2);
}

TEST_F(SwipeGestureTest, TapsOpenOnTheirClickScrollsAndCancelsDoNothing) {
  // A press and release without moving, followed by a click, opens once.
  gesture_.press(1, 100, 30);
  gesture_.release(1, 100, 30);
  gesture_.click();
  EXPECT_EQ(opened_, 1);

  drag(2, 40, 100);  // a vertical scroll
  gesture_.click();
  EXPECT_EQ(opened_, 1);
  clock_.advance(SWALLOW_CLICK_MS + 1);

  // A horizontal drag cancelled mid-way commits nothing and resets the offset.
  gesture_.press(1, 100, 30);
  gesture_.move(1, 300, 30);
  gesture_.cancel(1);  // the platform took it
  EXPECT_TRUE(swiped_.empty());
  EXPECT_EQ(gesture_.dx(), 0);
  clock_.advance(SWALLOW_CLICK_MS + 1);
  gesture_.click();  // the swallow time has passed
  EXPECT_EQ(opened_, 2);
}

TEST_F(SwipeGestureTest, AHeldRowTakesNothingAndOnlyThePrimaryButtonPresses) {
  // While held, a drag that would commit, a click, and a wait past the long-press time all do
  // nothing.
  gesture_.setHeld(true);
  drag(300, 0, 100);
  gesture_.click();
  clock_.advance(LONG_PRESS_MS);
  EXPECT_TRUE(swiped_.empty());
  EXPECT_EQ(opened_, 0);
  gesture_.setHeld(false);
  // A press whose last argument is false does not start a press, so the following move starts no
  // drag.
  gesture_.press(1, 100, 30, false);
  gesture_.move(1, 300, 30);
  EXPECT_FALSE(gesture_.dragging());
  // Another pointer does not move this press.
  gesture_.press(1, 100, 30);
  gesture_.move(2, 300, 30);
  EXPECT_FALSE(gesture_.dragging());
}

}  // namespace
