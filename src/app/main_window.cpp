#include "app/main_window.hpp"

#include <gtkmm/stylecontext.h>

#include <string>

#include "ui/language.hpp"
#include "ui/tokens.hpp"

namespace velto::app {

namespace {

constexpr int ICON_SIZES[] = {32, 128, 256};

// The loading screen before start-up has read storage: a head bar and three bars.
constexpr int START_ROWS = 3;

}  // namespace

std::vector<Glib::RefPtr<Gdk::Pixbuf>> applicationIcons() {
  std::vector<Glib::RefPtr<Gdk::Pixbuf>> icons;
  for (int size : ICON_SIZES) {
    std::string side = std::to_string(size);
    icons.push_back(Gdk::Pixbuf::create_from_resource("/cz/orsav/hall/icons/" + side + "x" + side +
                                                      "/velto-hall.png"));
  }
  return icons;
}

MainWindow::MainWindow()
    : theme_(Gdk::Screen::get_default(), ui::rootUnitFor(WINDOW_WIDTH, WINDOW_HEIGHT)),
      page_(Gtk::ORIENTATION_VERTICAL),
      loading_(START_ROWS),
      media_(*this, page_),
      focusRings_(*this) {
  set_title(WINDOW_TITLE);
  set_default_size(WINDOW_WIDTH, WINDOW_HEIGHT);
  set_icon_list(applicationIcons());
  get_style_context()->add_class(ui::css::PAGE);

  page_.pack_start(loading_, Gtk::PACK_SHRINK);
  add(page_);
  page_.show_all();
  media_.signalChanged().connect([this] { theme_.setRootUnit(media_.rootUnit()); });

  ui::useDocumentLanguage(*this);
}

}  // namespace velto::app
