#pragma once

#include <gdkmm/pixbuf.h>
#include <gtkmm/box.h>
#include <gtkmm/window.h>

#include <vector>

#include "ui/focus.hpp"
#include "ui/layout.hpp"
#include "ui/loading.hpp"
#include "ui/theme.hpp"

namespace velto::app {

inline constexpr const char* WINDOW_TITLE = "ORSAV IS Hala";
inline constexpr int WINDOW_WIDTH = 1280;
inline constexpr int WINDOW_HEIGHT = 800;

// The application icons in every size the program carries, smallest first.
std::vector<Glib::RefPtr<Gdk::Pixbuf>> applicationIcons();

// The one window of the hall. It owns the style sheet, follows its own layout
// (and so keeps the root unit in step with its inner size) and shows focus
// rings for the keyboard only. Until start-up and routing take it over, it
// shows the loading skeleton.
class MainWindow : public Gtk::Window {
 public:
  MainWindow();

  int rootUnit() const { return theme_.rootUnit(); }
  const ui::WindowMedia& media() const { return media_; }

 private:
  ui::Theme theme_;
  Gtk::Box page_;
  ui::Loading loading_;
  ui::WindowMedia media_;
  ui::KeyboardFocusRings focusRings_;
};

}  // namespace velto::app
