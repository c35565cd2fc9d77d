#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <utility>

#include "platform/executor.hpp"
#include "platform/task.hpp"

namespace velto::fakes {

// An executor on a clock that moves only when a test says so. Work due at the
// same moment runs in the order it was scheduled.
class VirtualExecutor final : public platform::Executor {
 public:
  static constexpr int64_t kStartWallMs = 1'780'000'000'000;  // a fixed date in 2026

  void post(std::function<void()> fn) override;
  TimerId startTimer(int64_t delayMs, std::function<void()> fn) override;
  void cancelTimer(TimerId id) override;
  int64_t nowMs() const override;
  int64_t monotonicMs() const override;

  // Runs everything due now, including what that work schedules for now.
  void runUntilIdle();
  // Moves the clock forward by `ms`, running each piece of work at its own time.
  void advance(int64_t ms);
  // Moves the clock to the next scheduled work and runs it; false when none.
  bool advanceToNext();
  // Moves the wall clock alone, as a person or NTP changing the time would.
  void jumpWallClock(int64_t deltaMs);

  std::optional<int64_t> nextDueIn() const;
  std::size_t pending() const;

 private:
  struct Key {
    int64_t due;
    uint64_t seq;
    auto operator<=>(const Key&) const = default;
  };
  bool runOneDueBy(int64_t limit);

  mutable std::mutex mutex_;
  int64_t mono_ = 0;
  int64_t wallOffset_ = kStartWallMs;
  uint64_t seq_ = 1;
  std::map<Key, std::pair<TimerId, std::function<void()>>> queue_;
  std::map<TimerId, Key> timers_;
};

// Runs a task to its end on the virtual clock (advancing it as needed) and
// returns its value; fails the test if it never finishes.
template <typename T>
T drive(VirtualExecutor& executor, platform::Task<T> task, int64_t limitMs = 3'600'000);

}  // namespace velto::fakes

#include "fakes/virtual_executor_drive.hpp"
