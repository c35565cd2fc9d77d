/*
 * Keeps the session from going idle by asking over D-Bus: first the session manager's Inhibit and,
 * when that call fails, the desktop portal's. request() starts the first call with a heap Call
 * holding the done callback; each reply handler takes ownership of it, then falls over to
 * askPortal, reports no lock, or records the lock in held_ under a new id. release() removes the
 * id and withdraws the inhibition by the kind of record it holds. One GCancellable covers every
 * pending call, and it is cancelled only in the destructor, so a cancelled reply never reaches the
 * facility.
 */
#include "app/wake_lock.hpp"

#include <gtk/gtk.h>

#include <memory>
#include <utility>

// Last: Xlib's macros would break the C++ headers above.
#include <gdk/gdkx.h>

namespace velto::app {

namespace {

// GTK's idle-inhibit flag, passed as the flags of both Inhibit calls.
constexpr guint32 INHIBIT_IDLE = GTK_APPLICATION_INHIBIT_IDLE;
// Each D-Bus call gives up after this many milliseconds.
constexpr int CALL_TIMEOUT_MS = 5'000;

constexpr const char* SESSION_MANAGER = "org.gnome.SessionManager";
constexpr const char* SESSION_MANAGER_PATH = "/org/gnome/SessionManager";
constexpr const char* PORTAL = "org.freedesktop.portal.Desktop";
constexpr const char* PORTAL_PATH = "/org/freedesktop/portal/desktop";

GApplication* registered(const Gtk::Window& window) {
  // The C getter takes a non-const window.
  GtkApplication* app = gtk_window_get_application(const_cast<GtkWindow*>(window.gobj()));
  // Without a registered application there is no bus; available() is then false and request()
  // refuses.
  if (!app || !g_application_get_is_registered(G_APPLICATION(app))) return nullptr;
  return G_APPLICATION(app);
}

}  // namespace

// Carries the facility and the callback across the asynchronous calls; one heap Call per request,
// freed by the last handler.
struct IdleInhibitFacility::Call {
  IdleInhibitFacility* self;
  std::function<void(std::optional<LockId>)> done;
};

IdleInhibitFacility::IdleInhibitFacility(Gtk::Window& window)
    : window_(window), cancel_(g_cancellable_new()) {}

IdleInhibitFacility::~IdleInhibitFacility() {
  // Answers still on their way find the facility gone and drop themselves.
  g_cancellable_cancel(cancel_);
  g_object_unref(cancel_);
}

GDBusConnection* IdleInhibitFacility::connection() const {
  GApplication* app = registered(window_);
  return app ? g_application_get_dbus_connection(app) : nullptr;
}

bool IdleInhibitFacility::available() const {
  return connection() != nullptr;
}

bool IdleInhibitFacility::visible() const {
  auto gdk = window_.get_window();
  // A window not yet realized has no GdkWindow and counts as not visible.
  return window_.get_mapped() && gdk && !(gdk->get_state() & Gdk::WINDOW_STATE_ICONIFIED);
}

std::function<void()> IdleInhibitFacility::onVisible(std::function<void()> fn) {
  // Shared by both handlers, which may outlive this call.
  auto callback = std::make_shared<std::function<void()>>(std::move(fn));
  auto mapped = window_.signal_map_event().connect([callback](GdkEventAny*) {
    (*callback)();
    return false;
  });
  auto state = window_.signal_window_state_event().connect([callback](GdkEventWindowState* e) {
    // Fires only when the window leaves the iconified state, not on other state changes.
    if ((e->changed_mask & GDK_WINDOW_STATE_ICONIFIED) &&
        !(e->new_window_state & GDK_WINDOW_STATE_ICONIFIED))
      (*callback)();
    return false;
  });
  // The returned function disconnects both handlers.
  return [mapped, state]() mutable {
    mapped.disconnect();
    state.disconnect();
  };
}

bool IdleInhibitFacility::request(std::function<void(std::optional<LockId>)> done) {
  GDBusConnection* bus = connection();
  // Without a bus, false is returned and done is never called.
  if (!bus) return false;
  guint32 xid = 0;
  // On a GDK window that is not X11 the xid stays 0.
  if (auto gdk = window_.get_window(); gdk && GDK_IS_X11_WINDOW(gdk->gobj()))
    xid = static_cast<guint32>(gdk_x11_window_get_xid(gdk->gobj()));
  // NO_AUTO_START leaves a service that is not running unstarted, so the call fails and the portal
  // is tried.
  g_dbus_connection_call(
      bus, SESSION_MANAGER, SESSION_MANAGER_PATH, SESSION_MANAGER, "Inhibit",
      g_variant_new("(susu)", g_application_get_application_id(registered(window_)), xid,
                    WAKE_LOCK_REASON, INHIBIT_IDLE),
      G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, CALL_TIMEOUT_MS, cancel_,
      &IdleInhibitFacility::onSessionManager, new Call{this, std::move(done)});
  return true;
}

void IdleInhibitFacility::onSessionManager(GObject* source, GAsyncResult* result, gpointer data) {
  // Owning the Call here frees it on every path except the hand-over to askPortal.
  std::unique_ptr<Call> call(static_cast<Call*>(data));
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  if (!reply) {
    // cancel_ is cancelled only by the destructor, so a cancelled call must not touch self.
    const bool cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
    g_error_free(error);
    // No session manager: a desktop without one may still have the portal.
    if (!cancelled) call->self->askPortal(call.release());
    return;
  }
  Held held;
  // The session manager's cookie is what Uninhibit needs later.
  g_variant_get(reply, "(u)", &held.cookie);
  g_variant_unref(reply);
  call->done(call->self->grant(std::move(held)));
}

void IdleInhibitFacility::askPortal(Call* call) {
  GVariantBuilder options;
  // The only option is the reason; the empty first argument names no parent window.
  g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&options, "{sv}", "reason", g_variant_new_string(WAKE_LOCK_REASON));
  g_dbus_connection_call(connection(), PORTAL, PORTAL_PATH, "org.freedesktop.portal.Inhibit",
                         "Inhibit", g_variant_new("(sua{sv})", "", INHIBIT_IDLE, &options),
                         G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, CALL_TIMEOUT_MS,
                         cancel_, &IdleInhibitFacility::onPortal, call);
}

void IdleInhibitFacility::onPortal(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Call> call(static_cast<Call*>(data));
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  if (!reply) {
    const bool cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
    g_error_free(error);
    // Neither offers it: the screen may dim, as the machine's settings say.
    if (!cancelled) call->done(std::nullopt);
    return;
  }
  const gchar* handle = nullptr;
  // "&o" borrows the path from the reply, so it is copied into held before the reply is unreffed.
  g_variant_get(reply, "(&o)", &handle);
  Held held;
  held.portalHandle = handle;
  g_variant_unref(reply);
  call->done(call->self->grant(std::move(held)));
}

IdleInhibitFacility::LockId IdleInhibitFacility::grant(Held held) {
  // Ids start at 1 and only grow, so none is handed out twice.
  const LockId id = next_++;
  held_.emplace(id, std::move(held));
  return id;
}

void IdleInhibitFacility::release(LockId lock) {
  auto it = held_.find(lock);
  // An unknown or already released id is ignored, so releasing twice does nothing.
  if (it == held_.end()) return;
  const Held held = std::move(it->second);
  // Erased before any D-Bus work, so without a bus the lock is still forgotten locally.
  held_.erase(it);
  GDBusConnection* bus = connection();
  if (!bus) return;
  // Nobody waits for the answer: a failed withdrawal ends with the process.
  if (held.portalHandle.empty()) {
    // An empty portal handle marks a session manager lock, withdrawn with its cookie.
    g_dbus_connection_call(bus, SESSION_MANAGER, SESSION_MANAGER_PATH, SESSION_MANAGER, "Uninhibit",
                           g_variant_new("(u)", held.cookie), nullptr,
                           G_DBUS_CALL_FLAGS_NO_AUTO_START, CALL_TIMEOUT_MS, nullptr, nullptr,
                           nullptr);
  } else {
    // A portal lock is withdrawn by closing its request object.
    g_dbus_connection_call(bus, PORTAL, held.portalHandle.c_str(), "org.freedesktop.portal.Request",
                           "Close", nullptr, nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START,
                           CALL_TIMEOUT_MS, nullptr, nullptr, nullptr);
  }
}

}  // namespace velto::app
