#pragma once

// `keepScreenOn` and `useWakeLock`: a paired device is a kiosk whose screen
// stays on while it is live. The platform may refuse a lock or drop one while
// the application is hidden; a refused or missing lock only lets the screen dim.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace velto::app {

// What the platform offers to keep the screen on.
class ScreenLockFacility {
 public:
  using LockId = uint64_t;
  virtual ~ScreenLockFacility() = default;

  virtual bool available() const = 0;
  virtual bool visible() const = 0;
  // Calls `fn` each time the application comes into view, until the returned
  // operation is called.
  virtual std::function<void()> onVisible(std::function<void()> fn) = 0;
  // Asks for a lock; `done` hears the granted lock, or none when refused, now
  // or later. False when the request could not even be made.
  virtual bool request(std::function<void(std::optional<LockId>)> done) = 0;
  // The platform has not dropped the lock.
  virtual bool held(LockId lock) const = 0;
  virtual void release(LockId lock) = 0;
};

// Keeps the screen on as long as the platform lets it; the returned operation
// releases it. Never fails.
std::function<void()> keepScreenOn(ScreenLockFacility& facility);

// Keeps the screen on while `setOn(true)`, releasing when it turns false or
// the holder goes away.
class WakeLock {
 public:
  explicit WakeLock(ScreenLockFacility& facility) : facility_(facility) {}
  ~WakeLock() { setOn(false); }
  WakeLock(const WakeLock&) = delete;
  WakeLock& operator=(const WakeLock&) = delete;

  void setOn(bool on);
  bool on() const { return static_cast<bool>(release_); }

 private:
  ScreenLockFacility& facility_;
  std::function<void()> release_;
};

}  // namespace velto::app
