#include "ui_support.hpp"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <gtkmm/main.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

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

// A window still on screen after its test has ended keeps drawing, and its
// timers keep firing, in the tests after it.
class LeftWindows final : public ::testing::EmptyTestEventListener {
 public:
  void OnTestEnd(const ::testing::TestInfo& test) override {
    GList* windows = gtk_window_list_toplevels();
    for (GList* l = windows; l; l = l->next) {
      GtkWidget* window = GTK_WIDGET(l->data);
      if (!gtk_widget_get_visible(window)) continue;
      const char* title = gtk_window_get_title(GTK_WINDOW(window));
      ADD_FAILURE() << test.test_suite_name() << "." << test.name() << " left a "
                    << G_OBJECT_TYPE_NAME(window) << " \"" << (title ? title : "")
                    << "\" on screen";
      gtk_widget_destroy(window);
    }
    g_list_free(windows);
  }
};

[[maybe_unused]] const bool gLeftWindows = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new LeftWindows);
  return true;
}();

gboolean keepTicking(gpointer) {
  return G_SOURCE_CONTINUE;
}

// How long drain() may take before it gives up; work that is merely pending
// is done in milliseconds.
constexpr gint64 DRAIN_LIMIT_MS = 10'000;

// Frames a window may paint within one drain(): by then every change made
// before it has been laid out and drawn, and what still comes is an animation
// that runs on (a turning icon, a slide on a test's clock that stands still).
// Waiting for that to end would wait for ever whenever the X server needs
// longer for a frame than the frame clock gives it.
constexpr gint64 DRAIN_FRAMES = 3;

// The frame clocks of the windows there are, each with its count so far.
std::vector<std::pair<GdkFrameClock*, gint64>> frameCounts() {
  std::vector<std::pair<GdkFrameClock*, gint64>> out;
  GList* windows = gtk_window_list_toplevels();
  for (GList* l = windows; l; l = l->next) {
    if (GdkFrameClock* clock = gtk_widget_get_frame_clock(GTK_WIDGET(l->data))) {
      out.emplace_back(GDK_FRAME_CLOCK(g_object_ref(clock)),
                       gdk_frame_clock_get_frame_counter(clock));
    }
  }
  g_list_free(windows);
  return out;
}

void release(std::vector<std::pair<GdkFrameClock*, gint64>>& counts) {
  for (auto& [clock, count] : counts) g_object_unref(clock);
  counts.clear();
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
  auto counts = frameCounts();
  const gint64 deadline = g_get_monotonic_time() + DRAIN_LIMIT_MS * 1000;
  while (g_main_context_iteration(nullptr, FALSE)) {
    bool animating = false;
    for (const auto& [clock, count] : counts) {
      animating = animating || gdk_frame_clock_get_frame_counter(clock) - count >= DRAIN_FRAMES;
    }
    if (animating) break;
    if (g_get_monotonic_time() > deadline) {
      ADD_FAILURE() << "drain(): the main loop still had work after " << DRAIN_LIMIT_MS
                    << " ms; a source fires without end, or no frame was drawn";
      break;
    }
  }
  release(counts);
}

int framesWithin(Gtk::Window& window, int ms) {
  GdkFrameClock* clock = gtk_widget_get_frame_clock(GTK_WIDGET(window.gobj()));
  if (!clock) return 0;
  const gint64 before = gdk_frame_clock_get_frame_counter(clock);
  const gint64 until = g_get_monotonic_time() + gint64{ms} * 1000;
  pumpUntil([&] { return g_get_monotonic_time() >= until; }, ms + 1000);
  return static_cast<int>(gdk_frame_clock_get_frame_counter(clock) - before);
}

std::vector<std::string> bounded(std::vector<std::string> argv, int seconds) {
  // By its full path: a test may start a program without PATH.
  gchar* timeout = g_find_program_in_path("timeout");
  argv.insert(argv.begin(),
              {timeout ? timeout : "timeout", "--kill-after=2", std::to_string(seconds)});
  g_free(timeout);
  return argv;
}

double sizePx(const Pango::FontDescription& font) {
  double size = font.get_size() / double(PANGO_SCALE);
  return font.get_size_is_absolute() ? size : size * 96.0 / 72.0;
}

const std::vector<std::string>& fontFiles() {
  return gFonts->files();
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
  std::vector<std::string> args =
      bounded({"xdotool", "mousemove", "--window", id, xs, ys, "click", "1"});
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

bool oneFrame(Gtk::Window& window) {
  GdkFrameClock* clock = gtk_widget_get_frame_clock(GTK_WIDGET(window.gobj()));
  bool framed = false;
  const gulong painted = g_signal_connect(
      clock, "after-paint",
      G_CALLBACK(+[](GdkFrameClock*, gpointer done) { *static_cast<bool*>(done) = true; }),
      &framed);
  gdk_frame_clock_request_phase(clock, GDK_FRAME_CLOCK_PHASE_AFTER_PAINT);
  const bool came = pumpUntil([&] { return framed; });
  g_signal_handler_disconnect(clock, painted);
  return came;
}

std::vector<Gtk::Widget*> widgetsUnder(Gtk::Widget& widget) {
  std::vector<Gtk::Widget*> out{&widget};
  if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
    for (Gtk::Widget* child : container->get_children()) {
      for (Gtk::Widget* w : widgetsUnder(*child)) out.push_back(w);
    }
  }
  return out;
}

Departures::Departures(Gtk::Widget& root) : before_(widgetsUnder(root)) {
  using Count = std::shared_ptr<int>;
  for (Gtk::Widget* w : before_) {
    g_signal_connect_data(
        w->gobj(), "destroy",
        G_CALLBACK(+[](GtkWidget*, gpointer n) { ++**static_cast<Count*>(n); }), new Count(count_),
        +[](gpointer n, GClosure*) { delete static_cast<Count*>(n); }, GConnectFlags(0));
  }
}

}  // namespace velto::testing
