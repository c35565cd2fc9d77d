#include "app/main_window.hpp"

#include <glibmm/main.h>
#include <gtkmm/stylecontext.h>

#include <string>

#include "ui/language.hpp"
#include "ui/tokens.hpp"

namespace velto::app {

namespace {

constexpr int ICON_SIZES[] = {32, 128, 256};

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

MainWindow::MainWindow(live::KV& store, platform::Executor& executor, platform::Http& http)
    : theme_(Gdk::Screen::get_default(), ui::rootUnitFor(WINDOW_WIDTH, WINDOW_HEIGHT)),
      screenLock_(*this),
      app_(std::make_unique<App>(store, executor, http, screenLock_)),
      media_(*this, *app_),
      focusRings_(*this) {
  set_title(WINDOW_TITLE);
  set_default_size(WINDOW_WIDTH, WINDOW_HEIGHT);
  // The first frame's classes are those of the size the window opens at.
  media_.settle();
  // The icons are for the window manager, not the window's pixels: handed
  // over as the window is realized, their upload (every size as a property,
  // one drawn into a pixmap) is half the work between showing the window and
  // its mapping. They follow once the first frame is drawn.
  iconsAfterFirstFrame_ = signal_draw().connect(
      [this](const Cairo::RefPtr<Cairo::Context>&) {
        iconsAfterFirstFrame_.disconnect();
        Glib::signal_idle().connect_once(
            sigc::track_obj([this] { set_icon_list(applicationIcons()); }, *this));
        return false;
      },
      true);
  get_style_context()->add_class(ui::css::PAGE);

  app_->drawLoadingFirst();
  host_.add(*app_);
  add(host_);
  host_.show();
  app_->show();
  media_.signalChanged().connect([this] { theme_.setRootUnit(media_.rootUnit()); });

  ui::useDocumentLanguage(*this);
}

}  // namespace velto::app
