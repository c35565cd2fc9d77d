#pragma once

// The swipe row's gesture, apart from GTK: presses, moves, releases and
// clicks in, decisions out (open the row, commit a side, swallow a click).
// Time comes from an executor, so the thresholds are checked on a virtual
// clock.

#include <cstdint>
#include <functional>
#include <optional>

#include "platform/executor.hpp"

namespace velto::ui {

inline constexpr double SWIPE_LOCK_PX = 8;
inline constexpr double SWIPE_COMMIT_SHARE = 0.4;
inline constexpr double SWIPE_FLING_SPEED = 0.6;  // px per ms
inline constexpr double SWIPE_FLING_MIN_PX = 32;
inline constexpr int64_t LONG_PRESS_MS = 500;
inline constexpr int64_t SWALLOW_CLICK_MS = 400;

enum class SwipeAxis { None, Horizontal, Vertical };
enum class SwipeSide { Right, Left };

class SwipeGesture {
 public:
  struct Callbacks {
    std::function<void()> open;
    std::function<void(SwipeSide)> swipe;
    std::function<void()> capture;  // the row takes the pointer from here on
    std::function<void()> moved;    // the offset changed
  };

  SwipeGesture(platform::Executor& clock, Callbacks callbacks);
  ~SwipeGesture();
  SwipeGesture(const SwipeGesture&) = delete;
  SwipeGesture& operator=(const SwipeGesture&) = delete;

  void setHeld(bool held) { held_ = held; }
  void setWidth(double width) { width_ = width; }

  // `primary` false for any mouse button but the first.
  void press(int pointer, double x, double y, bool primary = true);
  void move(int pointer, double x, double y);
  void release(int pointer, double x, double y);
  void cancel(int pointer);
  // The button's activation (a tap's click, Enter, Space).
  void click();

  double dx() const { return dx_; }
  bool dragging() const { return dragging_; }
  SwipeAxis axis() const { return press_ ? press_->axis : SwipeAxis::None; }

 private:
  struct Press {
    int pointer;
    double x;
    double y;
    int64_t atMs;
    SwipeAxis axis = SwipeAxis::None;
  };

  void stopTimer();
  void end(int pointer, std::optional<double> x);

  platform::Executor& clock_;
  Callbacks callbacks_;
  std::optional<Press> press_;
  double dx_ = 0;
  double width_ = 0;
  bool dragging_ = false;
  bool held_ = false;
  bool swallowNext_ = false;
  int64_t swallowUntilMs_ = -1;
  platform::Executor::TimerId longPress_ = 0;
};

}  // namespace velto::ui
