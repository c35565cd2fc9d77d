// What assistive technology meets when it walks the kit's own widgets.

#include <gtest/gtest.h>
#include <gtkmm/box.h>

#include "kit_fixture.hpp"
#include "ui/bib.hpp"
#include "ui/icons.hpp"

namespace {

class A11yTest : public velto::testing::KitWindow {};

// A screen reader asks every node for its children; a kit widget that is no
// container must answer none instead of bringing the program down.
TEST_F(A11yTest, WidgetsThatHoldNothingAnswerThatTheyHaveNoChildren) {
  velto::ui::Bib bib("128");
  velto::ui::Icon icon(velto::ui::Glyph::Check);
  Gtk::Box row(Gtk::ORIENTATION_HORIZONTAL);
  row.pack_start(bib, Gtk::PACK_SHRINK);
  row.pack_start(icon, Gtk::PACK_SHRINK);
  show(row);
  for (Gtk::Widget* widget : {static_cast<Gtk::Widget*>(&bib), static_cast<Gtk::Widget*>(&icon)}) {
    AtkObject* accessible = widget->get_accessible()->gobj();
    EXPECT_EQ(atk_object_get_n_accessible_children(accessible), 0);
    EXPECT_EQ(atk_object_ref_accessible_child(accessible, 0), nullptr);
  }
}

}  // namespace
