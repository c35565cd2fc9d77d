#pragma once

#include <gdkmm/screen.h>
#include <gtkmm/cssprovider.h>

namespace velto::ui {

// The style sheet generated from the tokens, installed on a screen for the
// life of this object. It is generated again when the root unit changes.
class Theme {
 public:
  Theme(const Glib::RefPtr<Gdk::Screen>& screen, int rootUnit);
  ~Theme();
  Theme(const Theme&) = delete;
  Theme& operator=(const Theme&) = delete;

  int rootUnit() const { return rootUnit_; }
  void setRootUnit(int rootUnit);

 private:
  void load();

  Glib::RefPtr<Gdk::Screen> screen_;
  Glib::RefPtr<Gtk::CssProvider> provider_;
  int rootUnit_;
};

}  // namespace velto::ui
