// Tile: one tap target, its own controls, and a body that may scroll.

#include "ui/tile.hpp"

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtkmm/label.h>

#include <memory>
#include <vector>

#include "kit_fixture.hpp"
#include "ui/button.hpp"

using namespace velto::ui;
using velto::testing::accessibleDescription;
using velto::testing::accessibleName;
using velto::testing::click;
using velto::testing::drain;

namespace {

class TileTest : public velto::testing::KitWindow {
 protected:
  // Adds numbered rows to the tile's body, then drains so they are laid out before the test reads
  // sizes.
  void fill(Tile& tile, int rows) {
    for (int i = 0; i < rows; ++i) {
      auto label = std::make_unique<Gtk::Label>("Řádek " + std::to_string(i + 1));
      tile.body().pack_start(*label, Gtk::PACK_SHRINK);
      label->show();
      // The labels are not managed by GTK, so the fixture owns them. They outlive the test's tile,
      // which the test body destroys first.
      rows_.push_back(std::move(label));
    }
    drain();
  }

  std::vector<std::unique_ptr<Gtk::Label>> rows_;
};

TEST_F(TileTest, ATapAnywhereOpensItButTheAsideTakesItsOwn) {
  Tile tile("Prezence", Glyph::UserRoundCheck);
  int opened = 0, asidePressed = 0;
  tile.setOnOpen([&] { ++opened; });
  tile.setOpenHint("otevře kartu Prezence");
  Button aside("Spárovat", ButtonVariant::Secondary, ButtonSize::Sm);
  aside.signalPress().connect([&] { ++asidePressed; });
  tile.setAside(&aside);
  fill(tile, 2);
  tile.set_size_request(320, 200);
  show(tile);

  // A click on the second row's text still opens the tile.
  ASSERT_TRUE(click(*rows_[1], 5, 5));  // on the content
  EXPECT_EQ(opened, 1);
  // Near the bottom of the 320×200 tile, below the two rows.
  ASSERT_TRUE(click(tile, 160, 190));  // on the empty end of the tile
  EXPECT_EQ(opened, 2);
  // A press on the aside reaches the aside only; opened stays at 2.
  ASSERT_TRUE(click(aside.control(), 10, 10));
  EXPECT_EQ(asidePressed, 1);
  EXPECT_EQ(opened, 2);

  EXPECT_EQ(accessibleName(tile.openButton()), "Prezence");
  EXPECT_EQ(accessibleDescription(tile.openButton()), "otevře kartu Prezence");
  EXPECT_EQ(accessibleName(tile), "Prezence");
}

TEST_F(TileTest, AReadOnlyTileHasPlainTitleAndNoButton) {
  Tile tile("Server", Glyph::ServerCrash);
  int opened = 0;
  tile.set_size_request(320, 160);
  show(tile);
  // With no open handler, the open button is hidden and a click does nothing.
  EXPECT_FALSE(tile.openButton().get_visible());
  ASSERT_TRUE(click(tile, 100, 100));
  EXPECT_EQ(opened, 0);
  // Setting a handler afterwards brings the open button back.
  tile.setOnOpen([&] { ++opened; });
  drain();
  EXPECT_TRUE(tile.openButton().get_visible());
  // The button's lower edge must not lie above the tile's top.
  EXPECT_GE(tile.openButton().get_allocation().get_y() + tile.openButton().get_allocated_height() -
                tile.get_allocation().get_y(),
            0);
}

TEST_F(TileTest, TheHeadLineIsAtLeast48PxHigh) {
  Tile tile("Prezence", Glyph::UserRoundCheck);
  tile.setOnOpen([] {});
  show(tile);
  // The head line is taken as the open button's parent.
  const Gtk::Widget* head = tile.openButton().get_parent();
  EXPECT_GE(head->get_allocated_height(), 48);
}

TEST_F(TileTest, AScrollingBodyThatFitsIsNoRegionNoTabStopAndDoesNotFade) {
  Tile tile("Záznam", Glyph::ScrollText);
  tile.setOnOpen([] {});
  tile.setScroll(true);
  fill(tile, 1);
  tile.set_size_request(320, 300);
  show(tile);
  // setScroll(true) gives the tile an overflow tracker.
  ASSERT_NE(tile.overflow(), nullptr);
  EXPECT_FALSE(tile.overflow()->overflows());
  EXPECT_FALSE(tile.fading());
  EXPECT_FALSE(tile.scroller().get_can_focus());
  EXPECT_EQ(accessibleName(tile.scroller()), "");
}

TEST_F(TileTest, AnOverflowingBodyScrollsFadesAndIsANamedTabStop) {
  Tile tile("Záznam", Glyph::ScrollText);
  tile.setOnOpen([] {});
  tile.setScroll(true);
  fill(tile, 30);
  tile.set_size_request(320, 300);
  show(tile);
  // The body holds 30 rows but the tile keeps its requested 300 px; the rows scroll instead of
  // growing it.
  EXPECT_EQ(tile.get_allocated_height(), 300);
  ASSERT_TRUE(tile.overflow()->overflows());
  EXPECT_TRUE(tile.fading());
  EXPECT_TRUE(tile.scroller().get_can_focus());
  EXPECT_EQ(accessibleName(tile.scroller()), "Obsah: Záznam");
  EXPECT_EQ(velto::testing::accessibleRole(tile.scroller()), ATK_ROLE_LANDMARK);

  // The keys scroll it; at the end nothing fades.
  tile.scroller().grab_focus();
  velto::testing::pressKey(window_, GDK_KEY_End);
  // At the end of the content there is nothing left to reveal, so the fade goes away.
  EXPECT_FALSE(tile.fading());
  velto::testing::pressKey(window_, GDK_KEY_Home);
  EXPECT_TRUE(tile.fading());
}

}  // namespace
