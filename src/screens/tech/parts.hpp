#pragma once

// `SecondsDialog`: the seconds of a per-second deduction typed on the hall's
// keypad or the keyboard. Saving hands the number to the form; cancelling
// changes nothing.

#include <gtkmm/box.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>

#include <cstdint>
#include <functional>
#include <string>

#include "platform/executor.hpp"
#include "shared/live/protocol.hpp"
#include "ui/dialog.hpp"
#include "ui/keypad.hpp"

namespace velto::screens::tech {

class SecondsDialog {
 public:
  // `save` gets the item and the seconds typed.
  SecondsDialog(platform::Executor& clock,
                std::function<void(const shared::DeductionItem&, std::int64_t)> save);
  ~SecondsDialog();
  SecondsDialog(const SecondsDialog&) = delete;
  SecondsDialog& operator=(const SecondsDialog&) = delete;

  void open(const shared::DeductionItem& item, std::int64_t count, Gtk::Widget& anchor);
  void close();
  bool shown() const { return dialog_.shown(); }
  const std::string& itemId() const { return item_.id; }

  ui::Dialog& dialog() { return dialog_; }
  Gtk::Entry& field() { return field_; }
  ui::Keypad& keypad() { return keypad_; }
  const Gtk::Label& points() const { return points_; }

 private:
  void type(const std::string& key);
  void show(const std::string& text);
  bool onKey(GdkEventKey* event);
  void onChanged();
  void save();

  std::function<void(const shared::DeductionItem&, std::int64_t)> save_;
  shared::DeductionItem item_;
  std::string text_;
  bool fresh_ = true;
  bool writing_ = false;
  Gtk::Box body_;
  Gtk::Box fieldRow_;
  Gtk::Entry field_;
  Gtk::Label points_;
  ui::Keypad keypad_;
  ui::Dialog dialog_;
};

}  // namespace velto::screens::tech
