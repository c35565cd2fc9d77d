#pragma once

// `AppLoading`: what the window shows until start-up has read storage. There
// is no status bar yet, so a storage failure is told here.

#include <gtkmm/box.h>

#include "ui/banner.hpp"
#include "ui/loading.hpp"

namespace velto::app {

inline constexpr const char* STORAGE_NOTICE_TITLE =
    "Zařízení nemůže načíst svá data. Zavolejte IT.";
inline constexpr const char* STORAGE_NOTICE_TEXT = "Zkouší se to znovu.";
// The start-up skeleton: a head bar and three bars.
inline constexpr int START_ROWS = 3;

class AppLoading : public Gtk::Box {
 public:
  explicit AppLoading(bool storageFailing = false);
  void setStorageFailing(bool failing);
  bool storageFailing() const { return notice_.get_parent() != nullptr; }
  const ui::Banner& notice() const { return notice_; }

 private:
  ui::Banner notice_;
  ui::Loading skeleton_;
};

}  // namespace velto::app
