#include "ui/swipe_row.hpp"

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtkmm/label.h>
#include <gtkmm/settings.h>

#include <string>
#include <vector>

#include "fakes/virtual_executor.hpp"
#include "kit_fixture.hpp"
#include "ui/layout.hpp"

// Last: Xlib defines words that clash with the test framework.
#include <gdk/gdkx.h>
#undef None
#undef Bool
#undef Status
#undef True
#undef False

using namespace velto::ui;
using velto::testing::accessibleState;
using velto::testing::drain;
using velto::testing::pressKey;
using velto::testing::pumpUntil;

namespace {

class SwipeRowTest : public velto::testing::KitWindow {
 protected:
  SwipeRowTest() {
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
    std::vector<std::string> all = {"xdotool"};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<gchar*> argv;
    for (std::string& s : all) argv.push_back(s.data());
    argv.push_back(nullptr);
    int status = 0;
    ASSERT_TRUE(g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr,
                             nullptr, nullptr, &status, nullptr));
    gdk_display_sync(gdk_display_get_default());
    const gint64 until = g_get_monotonic_time() + 100 * 1000;
    pumpUntil([&] { return g_get_monotonic_time() > until; }, 1000);
    drain();
  }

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

  velto::fakes::VirtualExecutor clock_;
  SwipeRow a_{clock_, "Jana Nováková"};
  SwipeRow b_{clock_, "Petr Svoboda"};
  std::vector<std::string> log_;
};

TEST_F(SwipeRowTest, ARealDragOf160PxCommitsAndItsClickOpensNothing) {
  show(a_, b_);
  at(a_, 100, 36, "mousedown");
  clock_.advance(10);
  at(a_, 110, 36, "");
  EXPECT_TRUE(a_.gesture().dragging());
  EXPECT_EQ(a_.showing(), SwipeSide::Right);
  clock_.advance(2000);
  at(a_, 260, 36, "mouseup");
  EXPECT_EQ(log_, std::vector<std::string>{"a:right"});
  EXPECT_EQ(a_.showing(), std::nullopt);

  // Enter on the other row opens it at once.
  b_.face().grab_focus();
  pressKey(window_, GDK_KEY_Return);
  EXPECT_EQ(log_, (std::vector<std::string>{"a:right", "b:open"}));
}

TEST_F(SwipeRowTest, AReleasedFaceSlidesBackOrSnapsUnderReducedMotion) {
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
    clock_.advance(SWALLOW_CLICK_MS);
  }
  settings->property_gtk_enable_animations() = true;
  EXPECT_TRUE(log_.empty());
}

TEST_F(SwipeRowTest, AHeldRowIgnoresEverythingAndKeepsTheFocus) {
  show(a_, b_);
  a_.face().grab_focus();
  a_.setHeld(true);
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
