#pragma once

// A screen's own style sheet, made from the tokens for the root unit of the
// window the screen stands in, and made again when that unit changes. It is
// added to the display while its owner lives.

#include <gtkmm/cssprovider.h>
#include <gtkmm/widget.h>

#include <functional>
#include <string>

#include "ui/layout.hpp"

namespace velto::screens {

// A landscape window at most 1100 px wide: the judging screens' narrower columns.
inline constexpr ui::MediaQuery NARROW_LANDSCAPE_QUERY{
    "(orientation: landscape) and (max-width: 1100px)",
    [](const ui::WindowFacts& f) { return f.width > f.height && f.width <= 1100; }};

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
