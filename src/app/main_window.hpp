#pragma once

#include <gdkmm/pixbuf.h>
#include <gtkmm/box.h>
#include <gtkmm/window.h>

#include <vector>

#include <memory>

#include "app/app.hpp"
#include "app/wake_lock.hpp"
#include "live/store.hpp"
#include "platform/executor.hpp"
#include "platform/http.hpp"
#include "ui/focus.hpp"
#include "ui/layout.hpp"
#include "ui/overlay.hpp"
#include "ui/theme.hpp"

namespace velto::app {

inline constexpr const char* WINDOW_TITLE = "ORSAV IS Hala";
inline constexpr int WINDOW_WIDTH = 1280;
inline constexpr int WINDOW_HEIGHT = 800;

// The application icons in every size the program carries, smallest first.
std::vector<Glib::RefPtr<Gdk::Pixbuf>> applicationIcons();

// The one window of the hall. It owns the style sheet, follows its own layout
// (and so keeps the root unit in step with its inner size) and shows focus
// rings for the keyboard only. Its content is the App, under the layers that
// open over it.
class MainWindow : public Gtk::Window {
 public:
  MainWindow(live::KV& store, platform::Executor& executor, platform::Http& http);

  int rootUnit() const { return theme_.rootUnit(); }
  const ui::WindowMedia& media() const { return media_; }
  App& app() { return *app_; }

 private:
  ui::Theme theme_;
  ui::LayerHost host_;
  IdleInhibitFacility screenLock_;
  std::unique_ptr<App> app_;
  ui::WindowMedia media_;
  ui::KeyboardFocusRings focusRings_;
  sigc::connection iconsAfterFirstFrame_;
};

}  // namespace velto::app
