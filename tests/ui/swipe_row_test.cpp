/*
 * Tests SwipeRow in a real window against the X server. Two 400 px rows log their right and left
 * actions and their open to log_. Pointer input is sent with xdotool, and touches are built as
 * GdkEvents and passed to gtk_main_do_event. A virtual clock drives the row's timers and
 * animations and is advanced between steps. The tests cover commits, touch and pointer parity,
 * sharing a scrolled list, spring-back with and without reduced motion, held and insensitive rows
 * in the accessibility tree, and action text that follows the live root unit.
 */
#include "ui/swipe_row.hpp"

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/settings.h>

#include <string>
#include <vector>

#include "fakes/virtual_executor.hpp"
#include "kit_fixture.hpp"
#include "ui/layout.hpp"
#include "ui/state_style.hpp"

// Last: Xlib defines words that clash with the test framework.
#include <gdk/gdkx.h>
#undef None
#undef Bool
#undef Status
#undef True
#undef False

using namespace velto::ui;
using velto::testing::accessibleAttribute;
using velto::testing::accessibleState;
using velto::testing::drain;
using velto::testing::pressKey;
using velto::testing::pumpUntil;

namespace {

class SwipeRowTest : public velto::testing::KitWindow {
 protected:
  SwipeRowTest() {
    // Both rows get the same actions. Each lambda captures its row to tag the log entry, e.g.
    // "a:right" or "b:open".
    for (SwipeRow* row : {&a_, &b_}) {
      row->set_size_request(400, -1);
      row->setRight({"Přítomen", Glyph::Check, Tone::Ok,
                     [this, row] { log_.push_back(row == &a_ ? "a:right" : "b:right"); }});
      row->setLeft({"Chybí", Glyph::X, Tone::Err,
                    [this, row] { log_.push_back(row == &a_ ? "a:left" : "b:left"); }});
      row->setOnOpen([this, row] { log_.push_back(row == &a_ ? "a:open" : "b:open"); });
    }
  }

  // Pointer steps through the X server, the virtual clock advanced between them.
  void xdo(const std::vector<std::string>& args) {
    // Runs xdotool with the given arguments, found on PATH and wrapped by bounded, and fails the
    // test if it could not start or exited badly. The display sync and about 100 ms (100 × 1000
    // µs) of real-loop pumping let the X events arrive and be handled before the next step.
    std::vector<std::string> all = {"xdotool"};
    all.insert(all.end(), args.begin(), args.end());
    all = velto::testing::bounded(std::move(all));
    std::vector<gchar*> argv;
    // The argv pointers point into `all`, which outlives the g_spawn_sync call.
    for (std::string& s : all) argv.push_back(s.data());
    argv.push_back(nullptr);
    int status = 0;
    ASSERT_TRUE(g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr,
                             nullptr, nullptr, &status, nullptr));
    ASSERT_TRUE(g_spawn_check_wait_status(status, nullptr)) << "xdotool failed or did not end";
    gdk_display_sync(gdk_display_get_default());
    const gint64 until = g_get_monotonic_time() + 100 * 1000;
    pumpUntil([&] { return g_get_monotonic_time() > until; }, 1000);
    drain();
  }

  // Moves the pointer to a row-local point, converted to window coordinates, inside this window's
  // X id. A non-empty `then` appends that command with button 1, e.g. "mousedown 1", and an empty
  // string only moves.
  void at(SwipeRow& row, int x, int y, const char* then) {
    int wx = 0;
    int wy = 0;
    row.translate_coordinates(window_, x, y, wx, wy);
    const std::string id = std::to_string(gdk_x11_window_get_xid(window_.get_window()->gobj()));
    std::vector<std::string> args = {"mousemove", "--window", id, std::to_string(wx),
                                     std::to_string(wy)};
    if (then[0]) {
      args.push_back(then);
      args.push_back("1");
    }
    xdo(args);
  }

  // A touch at (x, y) of the row, handed to GTK as the X server's touches
  // are: to the deepest window under the finger that takes touches, as the
  // first finger, which stands for the pointer too.
  void touch(GdkEventType type, SwipeRow& row, int x, int y) {
    int tx = 0;
    int ty = 0;
    ASSERT_TRUE(row.translate_coordinates(window_, x, y, tx, ty));
    GdkWindow* top = window_.get_window()->gobj();
    // The sequence stays with the window it began in, wherever it moves.
    GdkWindow* target = touched_;
    // On a begin, descends through visible child windows, topmost first, to the deepest one
    // containing the point, turning tx and ty into that child's coordinates at each step. It then
    // climbs to the nearest window that selects touch events.
    if (type == GDK_TOUCH_BEGIN) {
      target = top;
      for (bool deeper = true; deeper;) {
        deeper = false;
        GList* children = gdk_window_get_children(target);
        // Topmost first.
        for (GList* l = children; l; l = l->next) {
          auto* child = GDK_WINDOW(l->data);
          if (!gdk_window_is_visible(child)) continue;
          int cx = 0;
          int cy = 0;
          gdk_window_get_position(child, &cx, &cy);
          if (tx >= cx && ty >= cy && tx < cx + gdk_window_get_width(child) &&
              ty < cy + gdk_window_get_height(child)) {
            target = child;
            tx -= cx;
            ty -= cy;
            deeper = true;
            break;
          }
        }
        g_list_free(children);
      }
      while (target && !(gdk_window_get_events(target) & GDK_TOUCH_MASK)) {
        target = gdk_window_get_parent(target);
      }
      // Remembered so that updates and the end go to the window where the sequence began.
      touched_ = target;
    }
    ASSERT_NE(target, nullptr);
    int rootX = 0;
    int rootY = 0;
    int wx = 0;
    int wy = 0;
    row.translate_coordinates(window_, x, y, wx, wy);
    // The event position is taken from the root position minus the target's origin, so it stays
    // correct even when an update lies outside the target window.
    gdk_window_get_root_coords(top, wx, wy, &rootX, &rootY);
    int ox = 0;
    int oy = 0;
    gdk_window_get_origin(target, &ox, &oy);
    GdkEvent* event = gdk_event_new(type);
    // Takes a reference, because gdk_event_free releases the event's window.
    event->touch.window = GDK_WINDOW(g_object_ref(target));
    event->touch.time = GDK_CURRENT_TIME;
    event->touch.x = rootX - ox;
    event->touch.y = rootY - oy;
    event->touch.x_root = rootX;
    event->touch.y_root = rootY;
    // Every touch uses sequence 1 and emulates the pointer on the default seat's pointer device,
    // so GTK treats it as the first finger.
    event->touch.sequence = reinterpret_cast<GdkEventSequence*>(GUINT_TO_POINTER(1));
    event->touch.emulating_pointer = TRUE;
    GdkDevice* device =
        gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default()));
    gdk_event_set_device(event, device);
    gdk_event_set_source_device(event, device);
    gtk_main_do_event(event);
    gdk_event_free(event);
    drain();
  }

  std::string swipeShown(SwipeRow& row) {
    return accessibleAttribute(row.face(), SWIPE_SHOWING_ATTRIBUTE);
  }

  // Set by each touch begin and reused by the steps after it. The clock is declared before the
  // rows because each row keeps it.
  GdkWindow* touched_ = nullptr;
  velto::fakes::VirtualExecutor clock_;
  SwipeRow a_{clock_, "Jana Nováková"};
  SwipeRow b_{clock_, "Petr Svoboda"};
  std::vector<std::string> log_;
};

TEST_F(SwipeRowTest, ARealDragOf160PxCommitsAndItsClickOpensNothing) {
  show(a_, b_);
  // The row shows its right action after only 10 px. After 2 000 ms, a release at 260 (160 px from
  // the press) commits the right action and clears the attribute. The click that follows opens
  // nothing.
  at(a_, 100, 36, "mousedown");
  clock_.advance(10);
  at(a_, 110, 36, "");
  EXPECT_TRUE(a_.gesture().dragging());
  EXPECT_EQ(a_.showing(), SwipeSide::Right);
  EXPECT_EQ(swipeShown(a_), "right");
  clock_.advance(2000);
  at(a_, 260, 36, "mouseup");
  EXPECT_EQ(log_, std::vector<std::string>{"a:right"});
  EXPECT_EQ(a_.showing(), std::nullopt);
  EXPECT_EQ(swipeShown(a_), "");

  // Enter on the other row opens it at once.
  b_.face().grab_focus();
  pressKey(window_, GDK_KEY_Return);
  EXPECT_EQ(log_, (std::vector<std::string>{"a:right", "b:open"}));
}

// A finger's touches drive the row as the pointer does, and a reader learns
// which side's action shows behind the face while it moves.
TEST_F(SwipeRowTest, TouchesSwipeTapAndLongPressAsThePointerDoes) {
  struct Step {
    GdkEventType type;
    int x, y;
    int64_t afterMs;  // the virtual clock moves this far first
  };
  struct Case {
    const char* name;
    bool held;
    std::vector<Step> steps;  // the release follows at the last step's place
    const char* showing;      // before the release
    bool sunk;                // the face's look before the release
    std::vector<std::string> log;
  };
  const Step slowRight[] = {{GDK_TOUCH_BEGIN, 100, 36, 0},
                            {GDK_TOUCH_UPDATE, 110, 36, 10},
                            {GDK_TOUCH_UPDATE, 260, 36, 2000}};
  // The fling case moves 10 px, then 22 px more 10 ms later: 32 px in 20 ms from the press. A long
  // press that drifts 2 px and 1 px still opens. A 24 px downward move opens nothing, because the
  // press has gone to scrolling.
  const Case cases[] = {
      {"slow 160 px right commits",
       false,
       {std::begin(slowRight), std::end(slowRight)},
       "right",
       false,
       {"a:right"}},
      {"slow 160 px left commits",
       false,
       {{GDK_TOUCH_BEGIN, 300, 36, 0},
        {GDK_TOUCH_UPDATE, 290, 36, 10},
        {GDK_TOUCH_UPDATE, 140, 36, 2000}},
       "left",
       false,
       {"a:left"}},
      {"slow 150 px springs back",
       false,
       {{GDK_TOUCH_BEGIN, 100, 36, 0},
        {GDK_TOUCH_UPDATE, 110, 36, 10},
        {GDK_TOUCH_UPDATE, 250, 36, 2000}},
       "right",
       false,
       {}},
      {"a fling of 32 px in 20 ms commits",
       false,
       {{GDK_TOUCH_BEGIN, 100, 36, 0},
        {GDK_TOUCH_UPDATE, 110, 36, 10},
        {GDK_TOUCH_UPDATE, 132, 36, 10}},
       "right",
       false,
       {"a:right"}},
      {"a tap opens once", false, {{GDK_TOUCH_BEGIN, 100, 36, 0}}, "", true, {"a:open"}},
      {"a long press opens once",
       false,
       {{GDK_TOUCH_BEGIN, 100, 36, 0}, {GDK_TOUCH_UPDATE, 102, 37, LONG_PRESS_MS}},
       "",
       true,
       {"a:open"}},
      {"a vertical move neither opens nor swipes",
       false,
       {{GDK_TOUCH_BEGIN, 100, 36, 0}, {GDK_TOUCH_UPDATE, 102, 60, 10}},
       "",
       true,
       {}},
      {"a held row takes nothing",
       true,
       {std::begin(slowRight), std::end(slowRight)},
       "",
       false,
       {}},
  };
  show(a_, b_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log_.clear();
    a_.setHeld(c.held);
    for (const Step& step : c.steps) {
      // Each step's delay is applied before its touch is sent, so the long-press case reaches
      // LONG_PRESS_MS while still down.
      clock_.advance(step.afterMs);
      touch(step.type, a_, step.x, step.y);
    }
    EXPECT_EQ(swipeShown(a_), c.showing);
    // Still down, the face looks pressed unless it is held or dragged.
    const bool active = (a_.face().get_state_flags() & Gtk::STATE_FLAG_ACTIVE) != 0;
    // Sunk means active and not styled as dragged. A drag or a held row therefore reads as not
    // sunk even while the finger is down.
    EXPECT_EQ(active && !a_.face().get_style_context()->has_class(css::SWIPE_DRAGGED), c.sunk);
    touch(GDK_TOUCH_END, a_, c.steps.back().x, c.steps.back().y);
    EXPECT_EQ(log_, c.log);
    EXPECT_EQ(swipeShown(a_), "");
    EXPECT_FALSE(a_.gesture().dragging());
    a_.setHeld(false);
    // Clears the held flag and waits out the swallow window, so every case starts from a resting
    // row.
    clock_.advance(1000);
  }
}

// In a scrolling list a vertical pan is the list's and a sideways swipe the
// row's; neither takes the other.
TEST_F(SwipeRowTest, InAListAVerticalPanScrollsItAndASidewaysSwipeIsTheRows) {
  Gtk::ScrolledWindow list;
  Gtk::Box rows(Gtk::ORIENTATION_VERTICAL, 0);
  Gtk::Label rest("…");
  // The 1 000 px label makes the content taller than the 300 px list, so the list can scroll, as
  // the assertion below requires.
  rest.set_size_request(-1, 1000);
  list.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  list.set_size_request(400, 300);
  rows.pack_start(a_, Gtk::PACK_SHRINK);
  rows.pack_start(b_, Gtk::PACK_SHRINK);
  rows.pack_start(rest, Gtk::PACK_SHRINK);
  list.add(rows);
  show(list);
  Glib::RefPtr<Gtk::Adjustment> scroll = list.get_vadjustment();
  ASSERT_GT(scroll->get_upper(), scroll->get_page_size());
  // Just past the commit share of the row's allocated width, so the slow swipe commits.
  const int far = static_cast<int>(a_.get_allocated_width() * SWIPE_COMMIT_SHARE) + 10;

  touch(GDK_TOUCH_BEGIN, a_, 100, 36);
  clock_.advance(10);
  touch(GDK_TOUCH_UPDATE, a_, 110, 36);
  EXPECT_EQ(swipeShown(a_), "right");
  clock_.advance(2000);
  // Drifting down once the swipe is the row's scrolls nothing.
  touch(GDK_TOUCH_UPDATE, a_, 100 + far, 120);
  touch(GDK_TOUCH_END, a_, 100 + far, 120);
  EXPECT_EQ(log_, std::vector<std::string>{"a:right"});
  EXPECT_EQ(scroll->get_value(), 0);

  clock_.advance(1000);
  // Moving up 20 px and then 30 px more on row b scrolls the list, and the row shows no action.
  touch(GDK_TOUCH_BEGIN, b_, 100, 60);
  clock_.advance(10);
  touch(GDK_TOUCH_UPDATE, b_, 101, 40);
  clock_.advance(100);
  touch(GDK_TOUCH_UPDATE, b_, 102, 10);
  EXPECT_GT(scroll->get_value(), 0);
  EXPECT_EQ(swipeShown(b_), "");
  clock_.advance(1000);
  touch(GDK_TOUCH_END, b_, 102, 10);
  // Released long after the swallow time: the scroll still opens nothing.
  EXPECT_EQ(log_, std::vector<std::string>{"a:right"});

  // The list hands a held finger to the row at once: a long press opens it.
  const double scrolled = scroll->get_value();
  // A finger held still on row b, with the list scrolled, opens the row at LONG_PRESS_MS before it
  // is released. The list offset stays where it was.
  touch(GDK_TOUCH_BEGIN, b_, 100, 36);
  clock_.advance(LONG_PRESS_MS);
  EXPECT_EQ(log_, (std::vector<std::string>{"a:right", "b:open"}));
  touch(GDK_TOUCH_END, b_, 100, 36);
  EXPECT_EQ(log_, (std::vector<std::string>{"a:right", "b:open"}));
  EXPECT_EQ(scroll->get_value(), scrolled);
}

TEST_F(SwipeRowTest, AReleasedFaceSlidesBackOrSnapsUnderReducedMotion) {
  // WindowMedia reports reduced motion, which follows the gtk-enable-animations setting switched
  // below.
  WindowMedia media(window_, box_);
  show(a_, b_);
  auto settings = Gtk::Settings::get_default();
  const auto faceX = [&] {
    int x = 0;
    int y = 0;
    a_.face().translate_coordinates(a_, 0, 0, x, y);
    return x;
  };
  for (const bool reduced : {false, true}) {
    SCOPED_TRACE(reduced ? "reduced motion" : "motion");
    settings->property_gtk_enable_animations() = !reduced;
    ASSERT_TRUE(pumpUntil([&] { return media.facts().reducedMotion == reduced; }));
    // A slow drag of 100 px: it springs back.
    at(a_, 100, 36, "mousedown");
    clock_.advance(10);
    at(a_, 150, 36, "");
    clock_.advance(2000);
    at(a_, 200, 36, "");
    ASSERT_TRUE(pumpUntil([&] { return faceX() == 100; }));
    at(a_, 200, 36, "mouseup");
    EXPECT_EQ(a_.showing(), std::nullopt);
    // Under reduced motion the face snaps straight to zero on release. Otherwise the offset stays
    // at 100 until the virtual clock runs. Halfway through SWIPE_RETURN it stands at 100 × (1 −
    // easeAt(GLOW, 0.5)), and at the end it is 0.
    if (reduced) {
      EXPECT_EQ(a_.faceOffset(), 0);
    } else {
      EXPECT_EQ(a_.faceOffset(), 100);
      clock_.advance(SWIPE_RETURN.ms / 2);
      const double half = 100 * (1 - easeAt(easing::GLOW, 0.5));
      EXPECT_DOUBLE_EQ(a_.faceOffset(), half);
      ASSERT_TRUE(pumpUntil([&] { return faceX() == static_cast<int>(half); }));
      clock_.advance(SWIPE_RETURN.ms / 2);
      EXPECT_EQ(a_.faceOffset(), 0);
    }
    EXPECT_TRUE(pumpUntil([&] { return faceX() == 0; }));
    // Waits out the swallow window so the next pass's press is not treated as part of this
    // gesture.
    clock_.advance(SWALLOW_CLICK_MS);
  }
  // Animations are switched back on, since the setting is shared by the whole process.
  settings->property_gtk_enable_animations() = true;
  EXPECT_TRUE(log_.empty());
}

TEST_F(SwipeRowTest, AHeldRowIgnoresEverythingAndKeepsTheFocus) {
  show(a_, b_);
  a_.face().grab_focus();
  a_.setHeld(true);
  // While held, the row ignores the drag from 100 to 300 and the Enter key, and keeps focus.
  at(a_, 100, 36, "mousedown");
  at(a_, 300, 36, "mouseup");
  pressKey(window_, GDK_KEY_Return);
  EXPECT_TRUE(log_.empty());
  EXPECT_TRUE(a_.face().is_focus());
}

TEST_F(SwipeRowTest, AHeldRowReadsAsUnavailableYetStaysFocusable) {
  show(a_, b_);
  struct Case {
    bool held;
    bool sensitive;
    bool available;
  };
  // The row reads as enabled and sensitive only when it is sensitive and not held. It stays
  // focusable whenever it is sensitive, and the other row is never affected.
  const Case cases[] = {
      {false, true, true},
      {true, true, false},
      {false, true, true},
      // Made insensitive by its owner, it says so whether held or not.
      {false, false, false},
      {true, false, false},
      {false, true, true},
  };
  for (const Case& c : cases) {
    // Traces as held followed by sensitive, e.g. "10" for held and insensitive.
    SCOPED_TRACE(std::to_string(c.held) + std::to_string(c.sensitive));
    a_.set_sensitive(c.sensitive);
    a_.setHeld(c.held);
    drain();
    EXPECT_EQ(accessibleState(a_.face(), ATK_STATE_ENABLED), c.available);
    EXPECT_EQ(accessibleState(a_.face(), ATK_STATE_SENSITIVE), c.available);
    if (c.sensitive) EXPECT_TRUE(accessibleState(a_.face(), ATK_STATE_FOCUSABLE));
    EXPECT_TRUE(accessibleState(b_.face(), ATK_STATE_ENABLED));
  }
}

TEST_F(SwipeRowTest, TheActionBehindTheFaceFollowsTheLiveRootUnit) {
  // Outside a followed window: the plain root unit.
  EXPECT_DOUBLE_EQ(a_.actionTextPx(), type::T_MD.px(ROOT_UNIT));
  // The window itself is the page: the fixture's box only hugs the rows.
  WindowMedia media(window_, window_);
  show(a_, b_);
  // Resizing to 1280×800 brings the root unit to 17, and resizing to 800×600 brings it back to 16.
  // Going 16, 17, 16 checks that the action text follows the unit in both directions.
  for (const int rootUnit : {16, 17, 16}) {
    SCOPED_TRACE(rootUnit);
    if (rootUnit == 17) {
      window_.resize(1280, 800);
    } else {
      window_.resize(800, 600);
    }
    ASSERT_TRUE(pumpUntil([&] { return media.rootUnit() == rootUnit; }));
    EXPECT_DOUBLE_EQ(a_.actionTextPx(), type::T_MD.px(rootUnit));
  }
}

}  // namespace
