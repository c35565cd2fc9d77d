/*
 * Turns raw pointer presses, moves, releases, cancels and button clicks into decisions: open,
 * commit a side, or swallow a click, with all timing read from the executor's monotonic clock. A
 * press starts a long-press timer and records where and when it began. The first move past the
 * lock distance picks an axis. A horizontal press drags and is judged at release by speed or
 * distance. A vertical press, or a long press, arms a one-shot window in which the next click is
 * dropped.
 */
#include "ui/swipe_gesture.hpp"

#include <algorithm>
#include <cmath>

namespace velto::ui {

SwipeGesture::SwipeGesture(platform::Executor& clock, Callbacks callbacks)
    : clock_(clock), callbacks_(std::move(callbacks)) {}

SwipeGesture::~SwipeGesture() {
  stopTimer();
}

void SwipeGesture::stopTimer() {
  // A timer id of 0 means no timer is pending.
  if (longPress_ != 0) clock_.cancelTimer(longPress_);
  longPress_ = 0;
}

void SwipeGesture::press(int pointer, double x, double y, bool primary) {
  // A press while held, or with a button other than the first, leaves the current press and
  // swallow state as they were.
  if (held_ || !primary) return;
  press_ = Press{pointer, x, y, clock_.monotonicMs()};
  swallowNext_ = false;
  swallowUntilMs_ = -1;
  stopTimer();
  longPress_ = clock_.startTimer(LONG_PRESS_MS, [this] {
    longPress_ = 0;
    // Fires only if no move has locked an axis in the 500 ms; a drag that locked horizontal, or a
    // vertical scroll, has already stopped or reset the press.
    if (!press_ || press_->axis != SwipeAxis::None) return;
    // A long press opens, and the click after its release does not again.
    press_.reset();
    swallowNext_ = true;
    if (callbacks_.open) callbacks_.open();
  });
}

void SwipeGesture::move(int pointer, double x, double y) {
  if (!press_ || press_->pointer != pointer) return;
  const double mx = x - press_->x;
  const double my = y - press_->y;
  if (press_->axis == SwipeAxis::None) {
    // Both offsets must stay under 8 px for the press to remain undecided: (5, 7) waits, while (9,
    // 3) locks horizontal.
    if (std::abs(mx) < SWIPE_LOCK_PX && std::abs(my) < SWIPE_LOCK_PX) return;
    stopTimer();
    // A tie such as (9, 9) falls to the vertical branch.
    if (std::abs(mx) > std::abs(my)) {
      press_->axis = SwipeAxis::Horizontal;
      dragging_ = true;
      if (callbacks_.capture) callbacks_.capture();
    } else {
      // The list scrolls; this press is neither a tap nor a swipe.
      press_.reset();
      swallowNext_ = true;
      return;
    }
  }
  dx_ = mx;
  if (callbacks_.moved) callbacks_.moved();
}

void SwipeGesture::release(int pointer, double x, double) {
  end(pointer, x);
}

void SwipeGesture::cancel(int pointer) {
  end(pointer, std::nullopt);
}

void SwipeGesture::end(int pointer, std::optional<double> x) {
  stopTimer();
  const int64_t now = clock_.monotonicMs();
  // The window is armed before the pointer check, so a press already dropped by a long press or a
  // vertical lock still sets the swallow time at its release.
  if (swallowNext_) swallowUntilMs_ = now + SWALLOW_CLICK_MS;
  if (!press_ || press_->pointer != pointer) return;
  const Press p = *press_;
  press_.reset();
  if (p.axis != SwipeAxis::Horizontal) return;  // a tap: its click opens
  swallowUntilMs_ = now + SWALLOW_CLICK_MS;
  swallowNext_ = true;
  dragging_ = false;
  dx_ = 0;
  if (callbacks_.moved) callbacks_.moved();
  // A cancel passes no position: the offset is reset and moved() fires, but nothing commits.
  if (!x) return;
  const double m = *x - p.x;
  const double distance = std::abs(m);
  // Speed is in px per ms; the floor of 1 ms keeps a same-millisecond release from dividing by
  // zero. For example, 120 px in 150 ms gives 0.8, at least 0.6, so it is a fling; with a width of
  // 300, the same 120 px also reaches 0.4 × 300.
  const double speed = distance / static_cast<double>(std::max<int64_t>(1, now - p.atMs));
  const bool fling = speed >= SWIPE_FLING_SPEED && distance >= SWIPE_FLING_MIN_PX;
  const bool far = distance >= SWIPE_COMMIT_SHARE * width_ && distance >= SWIPE_FLING_MIN_PX;
  if (!fling && !far) return;
  if (callbacks_.swipe) callbacks_.swipe(m > 0 ? SwipeSide::Right : SwipeSide::Left);
}

void SwipeGesture::click() {
  if (held_) return;
  // Swallows only a click within 400 ms after a release that armed the window. A swallowUntilMs_
  // of -1 means no release has armed it yet.
  if (swallowNext_ && swallowUntilMs_ >= 0 && clock_.monotonicMs() <= swallowUntilMs_) {
    // Only this one: the swallow time ends with it.
    swallowNext_ = false;
    swallowUntilMs_ = -1;
    return;
  }
  swallowNext_ = false;
  swallowUntilMs_ = -1;
  if (callbacks_.open) callbacks_.open();
}

}  // namespace velto::ui
