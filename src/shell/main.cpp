// The hall on the desktop: one window, the platform's event loop, and nothing
// read from the command line or the environment beyond what GTK itself reads.

#include <atk-bridge.h>
#include <gio/gio.h>
#include <glib-unix.h>
#include <glib.h>
#include <glibmm/main.h>
#include <gtk/gtk.h>
#include <gtkmm/application.h>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>
#include <thread>

#include "app/main_window.hpp"
#include "live/store.hpp"
#include "platform/glib_executor.hpp"
#include "platform/soup_http.hpp"
#include "ui/fonts.hpp"

namespace {

constexpr const char* APPLICATION_ID = "cz.orsav.VeltoHall";
constexpr const char* PRODUCT_NAME = "velto-hall";

gboolean quit(gpointer app) {
  static_cast<Gtk::Application*>(app)->quit();
  return G_SOURCE_CONTINUE;
}

int failed(const std::string& reason) {
  std::fprintf(stderr, "error while running the hall app: %s\n", reason.c_str());
  return 1;
}

// The buses a desktop offers, joined without the first frame waiting on them.
// GApplication joins the session bus synchronously as it registers, and on a
// display's first start that means spawning the bus. Even g_bus_get looks the
// bus up (and spawns it) in the calling thread, so we ask on a worker thread
// while the window is built; registering then takes the same connection (the
// worker's answer holds it until the main loop runs).
// Screen readers reach the window through the accessibility bridge, which GTK
// would start inside its own start, waiting there on the session bus and on
// the accessibility bus launcher. We hold the bridge back, have the launcher
// started from here without waiting on it, and start the bridge once the
// window has drawn and the accessibility bus is up (or could not be). A
// bridge the user turned off (NO_AT_BRIDGE=1) stays off.
class DesktopBuses {
 public:
  // Before any thread is started: it sets the environment GTK reads.
  DesktopBuses() : cancel_(g_cancellable_new()) {
    const char* off = g_getenv("NO_AT_BRIDGE");
    bridgeWanted_ = !(off && std::atoi(off) == 1);
    if (bridgeWanted_) g_setenv("NO_AT_BRIDGE", "1", TRUE);
    GTask* task = g_task_new(nullptr, cancel_, &DesktopBuses::onSession, this);
    g_task_run_in_thread(task, [](GTask* asked, gpointer, gpointer, GCancellable* cancel) {
      GError* error = nullptr;
      if (GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, cancel, &error)) {
        g_task_return_pointer(asked, bus, g_object_unref);
      } else {
        g_task_return_error(asked, error);
      }
    });
    g_object_unref(task);
  }

  ~DesktopBuses() {
    // Answers still on their way find the request cancelled and leave us alone.
    g_cancellable_cancel(cancel_);
    g_object_unref(cancel_);
  }

  DesktopBuses(const DesktopBuses&) = delete;
  DesktopBuses& operator=(const DesktopBuses&) = delete;

  void startBridgeAfterFirstFrame(Gtk::Window& window) {
    if (!bridgeWanted_) return;
    drawn_ = window.signal_draw().connect(
        [this](const Cairo::RefPtr<Cairo::Context>&) {
          drawn_.disconnect();
          windowDrawn_ = true;
          startBridgeWhenReady();
          return false;
        },
        true);
  }

 private:
  static constexpr int CALL_TIMEOUT_MS = 5'000;

  static bool cancelled(GError* error) {
    const bool yes = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
    g_clear_error(&error);
    return yes;
  }

  static void onSession(GObject*, GAsyncResult* result, gpointer data) {
    GError* error = nullptr;
    auto* bus = static_cast<GDBusConnection*>(g_task_propagate_pointer(G_TASK(result), &error));
    if (!bus && cancelled(error)) return;
    auto* self = static_cast<DesktopBuses*>(data);
    if (!bus) {
      // Without a session bus the window still works, only without a wake lock.
      self->accessibilityBusAsked();
      return;
    }
    if (self->bridgeWanted_) {
      g_dbus_connection_call(bus, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress",
                             nullptr, G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE,
                             CALL_TIMEOUT_MS, self->cancel_, &DesktopBuses::onAccessibilityBus,
                             self);
    }
    g_object_unref(bus);
  }

  static void onAccessibilityBus(GObject* source, GAsyncResult* result, gpointer data) {
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    if (reply) {
      g_variant_unref(reply);
    } else if (cancelled(error)) {
      return;
    }
    // Whatever the answer, the bridge looks for the bus the way it always does.
    static_cast<DesktopBuses*>(data)->accessibilityBusAsked();
  }

  void accessibilityBusAsked() {
    busAsked_ = true;
    startBridgeWhenReady();
  }

  void startBridgeWhenReady() {
    if (!bridgeWanted_ || !windowDrawn_ || !busAsked_ || bridgeStarted_) return;
    bridgeStarted_ = true;
    Glib::signal_idle().connect_once([] {
      g_unsetenv("NO_AT_BRIDGE");
      atk_bridge_adaptor_init(nullptr, nullptr);
    });
  }

  GCancellable* cancel_;
  sigc::connection drawn_;
  bool bridgeWanted_ = false;
  bool windowDrawn_ = false;
  bool busAsked_ = false;
  bool bridgeStarted_ = false;
};

}  // namespace

int main() {
  try {
    g_set_prgname(PRODUCT_NAME);
    // Every screen is drawn with cairo: left alone, GDK probes OpenGL on a
    // display's first start, loading a GL driver (a tenth of a second and
    // some 50 MiB) that nothing ever uses. Set for this process only.
    g_setenv("GDK_GL", "disable", TRUE);
    // Set here, as GTK would in its start, so that it is set before the
    // threads below run: they may read it.
    setlocale(LC_ALL, "");
    gtk_disable_setlocale();
    DesktopBuses buses;
    // The faces must be known to fontconfig before GTK lays out a word, which
    // happens first as the window is built. Reading the system's font
    // configuration and scanning our faces is a good part of the start, and
    // nothing before the window touches fontconfig, so the faces are
    // registered on a thread of their own while GTK starts.
    std::optional<velto::ui::AppFonts> fonts;
    std::exception_ptr fontsFailed;
    std::jthread registerFonts([&fonts, &fontsFailed] {
      try {
        fonts.emplace();
      } catch (...) {
        fontsFailed = std::current_exception();
      }
    });

    // GTK's own start would print a warning and exit on a missing display;
    // starting it here first lets us say why we stop. No arguments go to GTK.
    GError* error = nullptr;
    if (!gtk_init_with_args(nullptr, nullptr, nullptr, nullptr, nullptr, &error)) {
      std::string reason = error ? error->message : "cannot start GTK";
      g_clear_error(&error);
      return failed(reason);
    }

    // Not unique: a second start opens its own window instead of handing
    // over to the first.
    auto app = Gtk::Application::create(APPLICATION_ID, Gio::APPLICATION_NON_UNIQUE);
    // A session ending asks with a signal; leaving through the main loop lets
    // the window and the store close on the way out.
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) g_unix_signal_add(signal, quit, app.get());
    // One store for the application's whole life: a second one would mean a
    // second client for the same pairing.
    velto::platform::GlibExecutor executor;
    velto::platform::SoupHttp http(executor);
    velto::live::SqliteStore store(executor, velto::live::defaultStorePath());
    registerFonts.join();
    if (fontsFailed) std::rethrow_exception(fontsFailed);
    velto::app::MainWindow window(store, executor, http);
    buses.startBridgeAfterFirstFrame(window);
    return app->run(window);
  } catch (const Glib::Error& e) {
    return failed(e.what());
  } catch (const std::exception& e) {
    return failed(e.what());
  }
}
