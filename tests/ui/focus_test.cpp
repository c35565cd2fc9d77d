// Focus rings show for the keyboard only.

#include "ui/focus.hpp"

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

#include "kit_fixture.hpp"
#include "ui/button.hpp"

using namespace velto::ui;

namespace {

class FocusRingTest : public velto::testing::KitWindow {};

// Focus starts hidden even after grab_focus(); Tab shows the ring, a pointer click at (10, 10) on
// the first button hides it, and a second Tab shows it again, so the switch works both ways more
// than once.
TEST_F(FocusRingTest, KeysShowTheRingAndAPointerPressHidesIt) {
  KeyboardFocusRings rings(window_);
  Button first("První"), second("Druhé");
  show(first, second);
  first.control().grab_focus();
  EXPECT_FALSE(window_.get_focus_visible());

  velto::testing::pressKey(window_, GDK_KEY_Tab);
  EXPECT_TRUE(window_.get_focus_visible());

  ASSERT_TRUE(velto::testing::click(first.control(), 10, 10));
  EXPECT_FALSE(window_.get_focus_visible());
  velto::testing::pressKey(window_, GDK_KEY_Tab);
  EXPECT_TRUE(window_.get_focus_visible());
}

}  // namespace
