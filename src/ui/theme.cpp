#include "ui/theme.hpp"

#include <gtkmm/stylecontext.h>

#include "ui/state_style.hpp"
#include "ui/tokens.hpp"

namespace velto::ui {

Theme::Theme(const Glib::RefPtr<Gdk::Screen>& screen, int rootUnit)
    : screen_(screen), provider_(Gtk::CssProvider::create()), rootUnit_(rootUnit) {
  load();
  Gtk::StyleContext::add_provider_for_screen(screen_, provider_,
                                             GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

Theme::~Theme() {
  Gtk::StyleContext::remove_provider_for_screen(screen_, provider_);
}

void Theme::setRootUnit(int rootUnit) {
  if (rootUnit == rootUnit_) return;
  rootUnit_ = rootUnit;
  load();
}

// A parse error here is a fault in our generator; load_from_data throws it.
// The state widgets' rules come last, so they win over the generic ones.
void Theme::load() {
  provider_->load_from_data(themeCss(rootUnit_) + stateCss(rootUnit_));
}

}  // namespace velto::ui
