/*
 * Keeps all pending work in one map ordered by due time and then by a sequence number, so work due
 * at the same moment runs in the order it was scheduled. A second map from timer id to key lets
 * cancelTimer find and remove a timer's entry. The monotonic clock moves only inside runOneDueBy
 * and advance, and the wall clock is that value plus an offset that only jumpWallClock changes.
 * Every method takes the mutex, but runOneDueBy releases it before running the work.
 */
#include "fakes/virtual_executor.hpp"

namespace velto::fakes {

void VirtualExecutor::post(std::function<void()> fn) {
  std::lock_guard lock(mutex_);
  // Posted work carries timer id 0, which runOneDueBy treats as having no entry in timers_.
  queue_.emplace(Key{mono_, seq_++}, std::pair{TimerId{0}, std::move(fn)});
}

platform::Executor::TimerId VirtualExecutor::startTimer(int64_t delayMs, std::function<void()> fn) {
  std::lock_guard lock(mutex_);
  // The id reuses the sequence number, and seq_ starts at 1, so no timer id is 0.
  const TimerId id = seq_;
  // A negative delay counts as zero: at mono 500, startTimer(-20, f) is due at 500, after anything
  // already queued for 500.
  const Key key{mono_ + (delayMs < 0 ? 0 : delayMs), seq_++};
  queue_.emplace(key, std::pair{id, std::move(fn)});
  timers_.emplace(id, key);
  return id;
}

void VirtualExecutor::cancelTimer(TimerId id) {
  std::lock_guard lock(mutex_);
  auto it = timers_.find(id);
  if (it == timers_.end()) return;
  queue_.erase(it->second);
  timers_.erase(it);
}

int64_t VirtualExecutor::nowMs() const {
  std::lock_guard lock(mutex_);
  return wallOffset_ + mono_;
}

int64_t VirtualExecutor::monotonicMs() const {
  std::lock_guard lock(mutex_);
  return mono_;
}

bool VirtualExecutor::runOneDueBy(int64_t limit) {
  std::function<void()> fn;
  {
    std::lock_guard lock(mutex_);
    auto it = queue_.begin();
    if (it == queue_.end() || it->first.due > limit) return false;
    // The clock never moves back, so overdue work runs at the current time.
    if (it->first.due > mono_) mono_ = it->first.due;
    if (it->second.first != 0) timers_.erase(it->second.first);
    fn = std::move(it->second.second);
    queue_.erase(it);
  }
  // Run outside the lock so the work can post or start timers without deadlocking.
  fn();
  return true;
}

void VirtualExecutor::runUntilIdle() {
  while (runOneDueBy(monotonicMs())) {
  }
}

void VirtualExecutor::advance(int64_t ms) {
  // At mono 100, advance(50) runs work due at 120 with the clock at 120, and also runs work that
  // schedules itself for 140; the clock then ends at 150.
  const int64_t target = monotonicMs() + ms;
  while (runOneDueBy(target)) {
  }
  std::lock_guard lock(mutex_);
  mono_ = target;
}

bool VirtualExecutor::advanceToNext() {
  auto next = nextDueIn();
  if (!next) return false;
  advance(*next);
  return true;
}

void VirtualExecutor::jumpWallClock(int64_t deltaMs) {
  std::lock_guard lock(mutex_);
  wallOffset_ += deltaMs;
}

std::optional<int64_t> VirtualExecutor::nextDueIn() const {
  std::lock_guard lock(mutex_);
  if (queue_.empty()) return std::nullopt;
  const int64_t due = queue_.begin()->first.due;
  return due > mono_ ? due - mono_ : 0;
}

std::size_t VirtualExecutor::pending() const {
  std::lock_guard lock(mutex_);
  return queue_.size();
}

}  // namespace velto::fakes
