#pragma once

// What the kit's development galleries share: fonts, GTK, the reduced-motion
// switch and a clear error when they cannot start.

#include <gtk/gtk.h>
#include <gtkmm/application.h>
#include <gtkmm/settings.h>

#include <cstdio>
#include <deque>
#include <exception>
#include <memory>
#include <utility>

#include "ui/fonts.hpp"

namespace velto::shell {

// Owns the widgets a gallery builds, for as long as the gallery lives.
class Keep {
 public:
  template <typename T, typename... Args>
  T& make(Args&&... args) {
    auto owned = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *owned;
    kept_.push_back(std::shared_ptr<void>(std::move(owned)));
    return ref;
  }

 private:
  std::deque<std::shared_ptr<void>> kept_;
};

// Runs `Gallery` made from the options `parse` reads off the command line.
template <typename Gallery, typename Parse>
int runGallery(const char* name, const char* appId, int argc, char** argv, Parse parse) {
  try {
    const auto options = parse(argc, argv);
    ui::AppFonts fonts;
    if (!gtk_init_check(nullptr, nullptr)) {
      std::fprintf(stderr, "%s needs a display\n", name);
      return 1;
    }
    auto app = Gtk::Application::create(appId, Gio::APPLICATION_NON_UNIQUE);
    if (options.reducedMotion)
      Gtk::Settings::get_default()->property_gtk_enable_animations() = false;
    Gallery gallery(options);
    return app->run(gallery);
  } catch (const Glib::Error& e) {
    std::fprintf(stderr, "%s: %s\n", name, e.what().c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", name, e.what());
  }
  return 1;
}

}  // namespace velto::shell
