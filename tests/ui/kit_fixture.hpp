#pragma once

// A window on the hall's style sheet for the kit's tests, at the large root
// unit unless a test says otherwise.

#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/window.h>

#include "ui/theme.hpp"
#include "ui/tokens.hpp"
#include "ui_support.hpp"

namespace velto::testing {

class KitWindow : public ::testing::Test {
 protected:
  KitWindow() : box_(Gtk::ORIENTATION_VERTICAL, 0) {
    window_.get_style_context()->add_class(ui::css::PAGE);
    window_.set_default_size(800, 600);
    box_.set_halign(Gtk::ALIGN_START);
    box_.set_valign(Gtk::ALIGN_START);
    window_.add(box_);
  }

  // Puts widgets into the window and shows it.
  template <typename... W>
  void show(W&... widgets) {
    (box_.pack_start(widgets, Gtk::PACK_SHRINK), ...);
    ASSERT_TRUE(showAndWait(window_));
    ASSERT_TRUE(pumpUntil([&] { return ((widgets.get_allocated_width() > 1) && ...); }));
    drain();
  }

  ui::Theme theme_{Gdk::Screen::get_default(), ui::ROOT_UNIT_LARGE};
  Gtk::Window window_;
  Gtk::Box box_;
};

}  // namespace velto::testing
