#pragma once

#include <cstdint>
#include <functional>

namespace velto::platform {

// Where callbacks, timers and the clock come from. The application runs on the
// GLib main loop; tests run on a virtual clock they advance by hand.
class Executor {
 public:
  using TimerId = uint64_t;

  virtual ~Executor() = default;

  // Runs `fn` later on the executor's thread. Safe to call from any thread.
  virtual void post(std::function<void()> fn) = 0;

  // Runs `fn` once after `delayMs` on the monotonic clock, so a change of the
  // wall clock neither fires nor stalls it. Executor's thread only.
  virtual TimerId startTimer(int64_t delayMs, std::function<void()> fn) = 0;

  // Forgets a timer; harmless when it already fired or was cancelled.
  virtual void cancelTimer(TimerId id) = 0;

  // Wall clock, milliseconds since the Unix epoch: only for times compared with
  // the server's or shown to people.
  virtual int64_t nowMs() const = 0;

  // Monotonic milliseconds from an arbitrary origin.
  virtual int64_t monotonicMs() const = 0;
};

}  // namespace velto::platform
