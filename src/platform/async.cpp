#include "platform/async.hpp"

namespace velto::platform {

SleepAwaiter::~SleepAwaiter() {
  *alive_ = false;
  if (timer_ != 0) executor_.cancelTimer(timer_);
}

void SleepAwaiter::await_suspend(std::coroutine_handle<> h) {
  timer_ = executor_.startTimer(ms_, [this, h] {
    timer_ = 0;
    registration_.reset();
    h.resume();
  });
  registration_ = token_.onCancel([this, h] {
    executor_.cancelTimer(std::exchange(timer_, 0));
    // Resume on the next turn of the loop, not inside whoever called cancel().
    executor_.post([alive = alive_, h] {
      if (*alive) h.resume();
    });
  });
}

}  // namespace velto::platform
