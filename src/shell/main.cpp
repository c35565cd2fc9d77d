// The hall on the desktop: one window, the platform's event loop, and nothing
// read from the command line or the environment.

#include <glib-unix.h>
#include <glib.h>
#include <gtk/gtk.h>
#include <gtkmm/application.h>

#include <csignal>
#include <cstdio>
#include <exception>
#include <string>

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

}  // namespace

int main() {
  try {
    g_set_prgname(PRODUCT_NAME);
    // Every screen is drawn with cairo: left alone, GDK probes OpenGL on a
    // display's first start, loading a GL driver (a tenth of a second and
    // some 50 MiB) that nothing ever uses. Set for this process only.
    g_setenv("GDK_GL", "disable", TRUE);
    // The faces must be known to fontconfig before GTK lays out a word.
    velto::ui::AppFonts fonts;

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
    Gtk::Window::set_default_icon_list(velto::app::applicationIcons());
    // A session ending asks with a signal; leaving through the main loop lets
    // the window and the store close on the way out.
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) g_unix_signal_add(signal, quit, app.get());
    // One store for the application's whole life: a second one would mean a
    // second client for the same pairing.
    velto::platform::GlibExecutor executor;
    velto::platform::SoupHttp http(executor);
    velto::live::SqliteStore store(executor, velto::live::defaultStorePath());
    velto::app::MainWindow window(store, executor, http);
    return app->run(window);
  } catch (const Glib::Error& e) {
    return failed(e.what());
  } catch (const std::exception& e) {
    return failed(e.what());
  }
}
