/*
 * Stands in for the platform screen lock, with fields the test sets to choose whether a facility
 * exists, whether requests are answered at once and whether they are granted. Granted locks take
 * rising ids from next and stay in heldLocks until released or dropped by hideAndShow.
 */
#pragma once

#include <functional>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "app/wake_lock_logic.hpp"

namespace velto::fakes {

// A platform screen lock whose answers the test gives by hand.
struct FakeScreenLock : app::ScreenLockFacility {
  bool hasFacility = true;
  bool shown = true;
  // When false, request parks its callback in waiting; the test answers it later through answer.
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
    // A refusal passes nullopt and leaves next unchanged.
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
    // Locks vanish while hidden, and the listener runs only once shown is true again.
    shown = false;
    heldLocks.clear();
    shown = true;
    if (visibleListener) visibleListener();
  }
};

}  // namespace velto::fakes
