#pragma once

// The desktop's way of keeping the screen on: the session is asked not to
// go idle (blank the screen or lock it) while the hall window runs a role:
// its session manager, or else the desktop portal. The question goes over
// D-Bus without blocking, so a slow session never freezes the window.

#include <gio/gio.h>
#include <gtkmm/window.h>

#include <map>
#include <string>

#include "app/wake_lock_logic.hpp"

namespace velto::app {

inline constexpr const char* WAKE_LOCK_REASON = "Zařízení v hale pracuje v roli";

class IdleInhibitFacility final : public ScreenLockFacility {
 public:
  explicit IdleInhibitFacility(Gtk::Window& window);
  ~IdleInhibitFacility() override;
  IdleInhibitFacility(const IdleInhibitFacility&) = delete;
  IdleInhibitFacility& operator=(const IdleInhibitFacility&) = delete;

  // The application's own session bus connection; none before it registered.
  bool available() const override;
  bool visible() const override;
  std::function<void()> onVisible(std::function<void()> fn) override;
  bool request(std::function<void(std::optional<LockId>)> done) override;
  // The session keeps an inhibition until it is withdrawn.
  bool held(LockId) const override { return true; }
  void release(LockId lock) override;

 private:
  struct Call;
  // Where a granted lock lives: a session manager's cookie, or a portal
  // request's object path.
  struct Held {
    guint32 cookie = 0;
    std::string portalHandle;
  };

  GDBusConnection* connection() const;
  static void onSessionManager(GObject* source, GAsyncResult* result, gpointer call);
  static void onPortal(GObject* source, GAsyncResult* result, gpointer call);
  void askPortal(Call* call);
  LockId grant(Held held);

  Gtk::Window& window_;
  GCancellable* cancel_;
  std::map<LockId, Held> held_;
  LockId next_ = 1;
};

}  // namespace velto::app
