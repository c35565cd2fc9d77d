#include "ui_support.hpp"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <gtkmm/main.h>

#include <memory>

#include "ui/fonts.hpp"

namespace velto::testing {

namespace {

std::unique_ptr<ui::AppFonts> gFonts;

// The faces go to fontconfig before GTK exists, as in the program.
class GtkEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    gFonts = std::make_unique<ui::AppFonts>();
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "the GTK suite needs a display: xvfb-run -a";
    // What Gtk::Application does for the program: C++ wrappers for GTK's objects.
    Gtk::Main::init_gtkmm_internals();
  }
  void TearDown() override { gFonts.reset(); }
};

[[maybe_unused]] ::testing::Environment* const gEnvironment =
    ::testing::AddGlobalTestEnvironment(new GtkEnvironment);

gboolean keepTicking(gpointer) {
  return G_SOURCE_CONTINUE;
}

}  // namespace

bool pumpUntil(const std::function<bool()>& done, int timeoutMs) {
  const gint64 deadline = g_get_monotonic_time() + gint64{timeoutMs} * 1000;
  // Wakes the blocking iteration so the deadline is seen without X traffic.
  const guint tick = g_timeout_add(10, keepTicking, nullptr);
  while (!done() && g_get_monotonic_time() < deadline) g_main_context_iteration(nullptr, TRUE);
  g_source_remove(tick);
  return done();
}

void drain() {
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

double sizePx(const Pango::FontDescription& font) {
  double size = font.get_size() / double(PANGO_SCALE);
  return font.get_size_is_absolute() ? size : size * 96.0 / 72.0;
}

const std::string& fontDirectory() {
  return gFonts->directory();
}

}  // namespace velto::testing
