#include "app/main_window.hpp"

#include <glibmm/main.h>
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
      wantedRootUnit_(theme_.rootUnit()) {
  set_title(WINDOW_TITLE);
  set_default_size(WINDOW_WIDTH, WINDOW_HEIGHT);
  set_icon_list(applicationIcons());
  get_style_context()->add_class(ui::css::PAGE);

  page_.pack_start(loading_, Gtk::PACK_SHRINK);
  add(page_);
  page_.show_all();
  page_.signal_size_allocate().connect(sigc::mem_fun(*this, &MainWindow::onPageAllocated));

  ui::useDocumentLanguage(*this);
}

// The page fills the window's inner area, whatever decorations the desktop adds.
void MainWindow::onPageAllocated(Gtk::Allocation& allocation) {
  wantedRootUnit_ = ui::rootUnitFor(allocation.get_width(), allocation.get_height());
  // A new style sheet changes sizes, so it must not land inside this very
  // allocation pass.
  if (wantedRootUnit_ != theme_.rootUnit() && !pendingRootUnit_.connected()) {
    pendingRootUnit_ =
        Glib::signal_idle().connect(sigc::mem_fun(*this, &MainWindow::applyRootUnit));
  }
}

bool MainWindow::applyRootUnit() {
  theme_.setRootUnit(wantedRootUnit_);
  return false;
}

}  // namespace velto::app
