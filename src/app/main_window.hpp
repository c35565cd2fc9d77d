#pragma once

#include <gdkmm/pixbuf.h>
#include <gtkmm/box.h>
#include <gtkmm/window.h>

#include <vector>

#include "ui/loading.hpp"
#include "ui/theme.hpp"

namespace velto::app {

inline constexpr const char* WINDOW_TITLE = "ORSAV IS Hala";
inline constexpr int WINDOW_WIDTH = 1280;
inline constexpr int WINDOW_HEIGHT = 800;

// The application icons in every size the program carries, smallest first.
std::vector<Glib::RefPtr<Gdk::Pixbuf>> applicationIcons();

// The one window of the hall. It owns the style sheet and keeps its root unit
// in step with the window's inner size. Until start-up and routing take it
// over, it shows the loading skeleton.
class MainWindow : public Gtk::Window {
 public:
  MainWindow();

  int rootUnit() const { return theme_.rootUnit(); }

 private:
  void onPageAllocated(Gtk::Allocation& allocation);
  bool applyRootUnit();

  ui::Theme theme_;
  Gtk::Box page_;
  ui::Loading loading_;
  int wantedRootUnit_;
  sigc::connection pendingRootUnit_;
};

}  // namespace velto::app
