#include "app/wake_lock.hpp"

#include <gtk/gtk.h>

#include <memory>
#include <utility>

namespace velto::app {

namespace {

GtkApplication* applicationOf(const Gtk::Window& window) {
  GtkApplication* app = gtk_window_get_application(const_cast<GtkWindow*>(window.gobj()));
  if (!app || !g_application_get_is_registered(G_APPLICATION(app))) return nullptr;
  return app;
}

}  // namespace

bool IdleInhibitFacility::available() const {
  return applicationOf(window_) != nullptr;
}

bool IdleInhibitFacility::visible() const {
  auto gdk = window_.get_window();
  return window_.get_mapped() && gdk && !(gdk->get_state() & Gdk::WINDOW_STATE_ICONIFIED);
}

std::function<void()> IdleInhibitFacility::onVisible(std::function<void()> fn) {
  auto callback = std::make_shared<std::function<void()>>(std::move(fn));
  auto mapped = window_.signal_map_event().connect([callback](GdkEventAny*) {
    (*callback)();
    return false;
  });
  auto state = window_.signal_window_state_event().connect([callback](GdkEventWindowState* e) {
    if ((e->changed_mask & GDK_WINDOW_STATE_ICONIFIED) &&
        !(e->new_window_state & GDK_WINDOW_STATE_ICONIFIED))
      (*callback)();
    return false;
  });
  return [mapped, state]() mutable {
    mapped.disconnect();
    state.disconnect();
  };
}

bool IdleInhibitFacility::request(std::function<void(std::optional<LockId>)> done) {
  GtkApplication* app = applicationOf(window_);
  if (!app) return false;
  const guint cookie =
      gtk_application_inhibit(app, window_.gobj(), GTK_APPLICATION_INHIBIT_IDLE, WAKE_LOCK_REASON);
  done(cookie ? std::optional<LockId>(cookie) : std::nullopt);
  return true;
}

void IdleInhibitFacility::release(LockId lock) {
  if (GtkApplication* app = applicationOf(window_))
    gtk_application_uninhibit(app, static_cast<guint>(lock));
}

}  // namespace velto::app
