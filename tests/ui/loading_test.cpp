/*
 * Checks the Loading placeholder inside a real window under the theme's root unit. The tests
 * measure its head bar and rows against the spacing and type tokens, change its row count, and
 * read it through ATK as one busy status. Each case lays the widget out at a fixed window width
 * and reads its children's allocations in child order.
 */
#include "ui/loading.hpp"

#include <atk/atk.h>
#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include <cmath>
#include <vector>

#include "ui/theme.hpp"
#include "ui/tokens.hpp"
#include "ui_support.hpp"

using namespace velto::ui;

namespace {

// show() adds the widget to a 1000-wide window and waits until the widget fills that width. bars()
// returns the children's allocations in child order, with the head bar first. theme_ starts at the
// large root unit, and a case may change it.
class LoadingTest : public ::testing::Test {
 protected:
  void show(Loading& loading) {
    window_.add(loading);
    window_.set_default_size(WIDTH, 600);
    window_.show_all();
    ASSERT_TRUE(velto::testing::pumpUntil([&] { return loading.get_allocated_width() == WIDTH; }));
  }

  static std::vector<Gtk::Allocation> bars(Loading& loading) {
    std::vector<Gtk::Allocation> out;
    for (Gtk::Widget* child : loading.get_children()) out.push_back(child->get_allocation());
    return out;
  }

  static constexpr int WIDTH = 1000;
  Theme theme_{Gdk::Screen::get_default(), ROOT_UNIT_LARGE};
  Gtk::Window window_;
};

TEST_F(LoadingTest, HeadBarThenRowsStackedWithGapsInsideThePadding) {
  struct Case {
    int rootUnit;
    int rows;
  };
  // The cases are 17 with four rows, 16 with three, and 17 with none, where only the head bar
  // remains. The trace encodes both values, so 17 with 4 shows as 1704.
  for (const Case& c : {Case{17, 4}, Case{16, 3}, Case{17, 0}}) {
    SCOPED_TRACE(c.rootUnit * 100 + c.rows);
    theme_.setRootUnit(c.rootUnit);
    Loading loading(c.rows);
    show(loading);
    const std::vector<Gtk::Allocation> all = bars(loading);
    ASSERT_EQ(all.size(), static_cast<size_t>(c.rows + 1));

    // `inner` is the width inside the S_5 padding on both sides. The head bar takes 40% of it,
    // within a pixel, and is as high as T_XL at the case's unit. Each row spans the whole inner
    // width, is ROW_LIST high, and stands S_3 below the bar before it.
    const int inner = WIDTH - 2 * space::S_5;
    const Gtk::Allocation& head = all[0];
    EXPECT_EQ(head.get_x(), space::S_5);
    EXPECT_EQ(head.get_y(), space::S_5);
    EXPECT_NEAR(head.get_width(), inner * 0.4, 1);
    EXPECT_NEAR(head.get_height(), type::T_XL.px(c.rootUnit), 1);

    int y = head.get_y() + head.get_height();
    for (size_t i = 1; i < all.size(); ++i) {
      EXPECT_EQ(all[i].get_x(), space::S_5);
      EXPECT_EQ(all[i].get_y(), y + space::S_3) << i;
      EXPECT_EQ(all[i].get_width(), inner);
      EXPECT_EQ(all[i].get_height(), size::ROW_LIST);
      y = all[i].get_y() + all[i].get_height();
    }
    // Empties the window before `loading` leaves scope at the end of the iteration, so the next
    // case adds to a bare window.
    window_.remove();
  }
}

TEST_F(LoadingTest, RowsCanBeChanged) {
  // The default is four rows, plus the head bar, for five children. setRows changes the child
  // count both down and up.
  Loading loading;
  EXPECT_EQ(loading.rows(), 4);
  EXPECT_EQ(loading.get_children().size(), 5u);
  loading.setRows(2);
  EXPECT_EQ(loading.get_children().size(), 3u);
  loading.setRows(6);
  EXPECT_EQ(loading.get_children().size(), 7u);
}

TEST_F(LoadingTest, ReadsAsOneBusyStatusNamedByItsLabelAndNothingElse) {
  Loading plain;
  Loading named(2, "Načítají se starty");
  show(plain);
  struct Case {
    Loading* loading;
    const char* name;
  };
  // The unnamed widget reads "Načítá se", and the named one reads its own label. Both carry the
  // statusbar role and the busy state, and expose no accessible children, so the bars are never
  // read one by one. The state set is a new reference and is released after each case.
  for (const Case& c : {Case{&plain, "Načítá se"}, Case{&named, "Načítají se starty"}}) {
    SCOPED_TRACE(c.name);
    AtkObject* accessible = c.loading->get_accessible()->gobj();
    EXPECT_EQ(atk_object_get_role(accessible), ATK_ROLE_STATUSBAR);
    EXPECT_STREQ(atk_object_get_name(accessible), c.name);
    AtkStateSet* states = atk_object_ref_state_set(accessible);
    EXPECT_TRUE(atk_state_set_contains_state(states, ATK_STATE_BUSY));
    g_object_unref(states);
    EXPECT_EQ(atk_object_get_n_accessible_children(accessible), 0);
  }
  named.setLabel("Načítá se pořadí");
  EXPECT_STREQ(atk_object_get_name(named.get_accessible()->gobj()), "Načítá se pořadí");
}

}  // namespace
