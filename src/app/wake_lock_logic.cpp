#include "app/wake_lock_logic.hpp"

#include <utility>

namespace velto::app {

namespace {

struct LockState {
  ScreenLockFacility& facility;
  std::optional<ScreenLockFacility::LockId> lock;
  bool asking = false;
  bool stopped = false;
  std::function<void()> stopListening;

  explicit LockState(ScreenLockFacility& f) : facility(f) {}
};

void acquire(const std::shared_ptr<LockState>& state) {
  if (state->stopped || state->asking || !state->facility.visible()) return;
  if (state->lock && state->facility.held(*state->lock)) return;
  state->lock.reset();
  state->asking = true;
  // The facility may answer before request returns. The answer holds the
  // state, so a lock granted after the release is still released at once.
  const bool made =
      state->facility.request([s = state](std::optional<ScreenLockFacility::LockId> lock) {
        s->asking = false;
        if (!lock) return;  // refused: the next return to view tries again
        if (s->stopped) {
          s->facility.release(*lock);
          return;
        }
        s->lock = lock;
      });
  if (!made) state->asking = false;
}

}  // namespace

std::function<void()> keepScreenOn(ScreenLockFacility& facility) {
  if (!facility.available()) return [] {};
  auto state = std::make_shared<LockState>(facility);
  state->stopListening = facility.onVisible([weak = std::weak_ptr<LockState>(state)] {
    if (auto s = weak.lock()) acquire(s);
  });
  acquire(state);
  return [state] {
    if (state->stopped) return;
    state->stopped = true;
    if (state->stopListening) state->stopListening();
    if (state->lock && state->facility.held(*state->lock)) state->facility.release(*state->lock);
    state->lock.reset();
  };
}

void WakeLock::setOn(bool on) {
  if (on == this->on()) return;
  if (on) {
    release_ = keepScreenOn(facility_);
  } else {
    std::exchange(release_, {})();
  }
}

}  // namespace velto::app
