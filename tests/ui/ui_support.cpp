#include "ui_support.hpp"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <gtkmm/main.h>

#include <string>

#include <memory>

#include "ui/fonts.hpp"

// Last: Xlib's macros would break the C++ headers above.
#include <gdk/gdkx.h>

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

bool showAndWait(Gtk::Window& window) {
  window.show_all();
  bool ok = pumpUntil([&] { return window.get_mapped() && window.get_allocated_width() > 1; });
  drain();
  return ok;
}

void pressKey(Gtk::Window& window, unsigned keyval) {
  GdkDisplay* display = gdk_display_get_default();
  GdkDevice* keyboard = gdk_seat_get_keyboard(gdk_display_get_default_seat(display));
  for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
    GdkEvent* event = gdk_event_new(type);
    event->key.window = GDK_WINDOW(g_object_ref(window.get_window()->gobj()));
    event->key.send_event = TRUE;
    event->key.time = GDK_CURRENT_TIME;
    event->key.keyval = keyval;
    GdkKeymapKey* keys = nullptr;
    gint count = 0;
    if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), keyval, &keys,
                                          &count) &&
        count > 0) {
      event->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
    }
    g_free(keys);
    gdk_event_set_device(event, keyboard);
    gtk_main_do_event(event);
    gdk_event_free(event);
  }
  drain();
}

bool click(Gtk::Widget& widget, int x, int y) {
  Gtk::Widget* top = widget.get_toplevel();
  int wx = 0, wy = 0;
  if (!widget.translate_coordinates(*top, x, y, wx, wy)) return false;
  const std::string id = std::to_string(gdk_x11_window_get_xid(top->get_window()->gobj()));
  // Through the X server, as a person's pointer would.
  // The server handles the move before the click; no need to wait for it.
  const std::string xs = std::to_string(wx), ys = std::to_string(wy);
  std::vector<std::string> args = {"xdotool", "mousemove", "--window", id, xs, ys, "click", "1"};
  std::vector<gchar*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int status = 0;
  if (!g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr,
                    nullptr, &status, nullptr) ||
      !g_spawn_check_wait_status(status, nullptr)) {
    return false;
  }
  // Let the server's events arrive and be handled.
  gdk_display_sync(gdk_display_get_default());
  const gint64 until = g_get_monotonic_time() + 150 * 1000;
  pumpUntil([&] { return g_get_monotonic_time() > until; }, 1000);
  drain();
  return true;
}

std::string accessibleName(Gtk::Widget& widget) {
  const char* name = atk_object_get_name(widget.get_accessible()->gobj());
  return name ? name : "";
}

std::string accessibleDescription(Gtk::Widget& widget) {
  const char* text = atk_object_get_description(widget.get_accessible()->gobj());
  return text ? text : "";
}

AtkRole accessibleRole(Gtk::Widget& widget) {
  return atk_object_get_role(widget.get_accessible()->gobj());
}

bool accessibleState(Gtk::Widget& widget, AtkStateType state) {
  AtkStateSet* states = atk_object_ref_state_set(widget.get_accessible()->gobj());
  bool on = atk_state_set_contains_state(states, state);
  g_object_unref(states);
  return on;
}

std::string accessibleAttribute(Gtk::Widget& widget, const std::string& name) {
  std::string value;
  AtkAttributeSet* set = atk_object_get_attributes(widget.get_accessible()->gobj());
  for (GSList* l = set; l; l = l->next) {
    auto* attribute = static_cast<AtkAttribute*>(l->data);
    if (name == attribute->name) value = attribute->value;
  }
  atk_attribute_set_free(set);
  return value;
}

std::vector<AtkObject*> relationTargets(Gtk::Widget& widget, AtkRelationType type) {
  std::vector<AtkObject*> out;
  AtkRelationSet* set = atk_object_ref_relation_set(widget.get_accessible()->gobj());
  if (AtkRelation* relation = atk_relation_set_get_relation_by_type(set, type)) {
    GPtrArray* targets = atk_relation_get_target(relation);
    for (guint i = 0; i < targets->len; ++i) {
      out.push_back(ATK_OBJECT(g_ptr_array_index(targets, i)));
    }
  }
  g_object_unref(set);
  return out;
}

}  // namespace velto::testing
