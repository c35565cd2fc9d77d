/*
 * Keeps one CSS provider on the default screen, one step above application priority, filled from
 * the sheet function for the root unit of the window its owner stands in. A hierarchy change
 * reconnects to the new window's media signal, and each media change reloads, though only when the
 * unit differs from the one loaded last.
 */
#include "screens/screen_style.hpp"

#include <gtkmm/stylecontext.h>

#include "ui/layout.hpp"
#include "ui/tokens.hpp"

namespace velto::screens {

ScreenStyle::ScreenStyle(Gtk::Widget& owner, Sheet sheet)
    : owner_(owner), sheet_(std::move(sheet)), provider_(Gtk::CssProvider::create()) {
  Gtk::StyleContext::add_provider_for_screen(Gdk::Screen::get_default(), provider_,
                                             GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
  hierarchy_ = owner_.signal_hierarchy_changed().connect([this](Gtk::Widget*) { follow(); });
  follow();
}

ScreenStyle::~ScreenStyle() {
  hierarchy_.disconnect();
  media_.disconnect();
  Gtk::StyleContext::remove_provider_for_screen(Gdk::Screen::get_default(), provider_);
}

void ScreenStyle::follow() {
  media_.disconnect();
  if (ui::WindowMedia* media = ui::WindowMedia::of(owner_)) {
    media_ = media->signalChanged().connect([this] { load(); });
  }
  load();
}

void ScreenStyle::load() {
  const ui::WindowMedia* media = ui::WindowMedia::of(owner_);
  const int rootUnit = media ? media->rootUnit() : ui::ROOT_UNIT;
  // An unchanged unit would give the same sheet, so it is not parsed again.
  if (rootUnit == rootUnit_) return;
  rootUnit_ = rootUnit;
  provider_->load_from_data(sheet_(rootUnit));
}

}  // namespace velto::screens
