#pragma once

// A screen's own style sheet, made from the tokens for the root unit of the
// window the screen stands in, and made again when that unit changes. It is
// added to the display while its owner lives.

#include <gtkmm/cssprovider.h>
#include <gtkmm/widget.h>

#include <functional>
#include <string>

namespace velto::screens {

class ScreenStyle {
 public:
  using Sheet = std::function<std::string(int rootUnit)>;
  ScreenStyle(Gtk::Widget& owner, Sheet sheet);
  ~ScreenStyle();
  ScreenStyle(const ScreenStyle&) = delete;
  ScreenStyle& operator=(const ScreenStyle&) = delete;

 private:
  void follow();
  void load();

  Gtk::Widget& owner_;
  Sheet sheet_;
  Glib::RefPtr<Gtk::CssProvider> provider_;
  int rootUnit_ = 0;
  sigc::connection hierarchy_;
  sigc::connection media_;
};

}  // namespace velto::screens
