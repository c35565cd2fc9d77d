#pragma once

// The desktop's way of keeping the screen on: the session is asked not to
// go idle (blank the screen or lock it) while the hall window runs a role.

#include <gtkmm/window.h>

#include "app/wake_lock_logic.hpp"

namespace velto::app {

inline constexpr const char* WAKE_LOCK_REASON = "Zařízení v hale pracuje v roli";

// The idle inhibition of the window's application. Without an application
// registered with the session bus there is nothing to ask.
class IdleInhibitFacility final : public ScreenLockFacility {
 public:
  explicit IdleInhibitFacility(Gtk::Window& window) : window_(window) {}

  bool available() const override;
  bool visible() const override;
  std::function<void()> onVisible(std::function<void()> fn) override;
  bool request(std::function<void(std::optional<LockId>)> done) override;
  // The session keeps an inhibition until it is withdrawn.
  bool held(LockId) const override { return true; }
  void release(LockId lock) override;

 private:
  Gtk::Window& window_;
};

}  // namespace velto::app
