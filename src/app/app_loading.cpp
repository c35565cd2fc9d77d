#include "app/app_loading.hpp"

#include "ui/tokens.hpp"

namespace velto::app {

AppLoading::AppLoading(bool storageFailing)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      notice_(ui::Tone::Err, STORAGE_NOTICE_TITLE, STORAGE_NOTICE_TEXT),
      skeleton_(START_ROWS) {
  get_style_context()->add_class(ui::css::PAGE);
  set_vexpand(true);
  notice_.show_all();
  pack_start(skeleton_, Gtk::PACK_SHRINK);
  skeleton_.show_all();
  setStorageFailing(storageFailing);
}

// The notice is in the page only while it holds, so assistive technology
// meets nothing of it otherwise.
void AppLoading::setStorageFailing(bool failing) {
  if (failing == storageFailing()) return;
  if (failing) {
    pack_start(notice_, Gtk::PACK_SHRINK);
    reorder_child(notice_, 0);
  } else {
    remove(notice_);
  }
}

}  // namespace velto::app
