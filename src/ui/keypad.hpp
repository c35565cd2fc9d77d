#pragma once

// `Keypad`: the hall's own numeric keyboard. It types into whatever field has
// the focus and never takes the focus itself.

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/grid.h>
#include <gtkmm/label.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/executor.hpp"
#include "ui/icons.hpp"
#include "ui/keypad_keys.hpp"

namespace velto::ui {

enum class KeypadLayout { Grid, Dock, Phone };
enum class KeypadAction { Next, Submit };

inline constexpr int KEYPAD_FLASH_MS = 160;

// One cell of a layout: a key ("0" to "9", ",", "backspace", or "action" for
// the wide key), its column and row and how many columns it spans.
struct KeypadCell {
  std::string key;
  int column;
  int row;
  int span = 1;
};

// The cells of a layout in reading order; without an action there is no wide key.
std::vector<KeypadCell> keypadCells(KeypadLayout layout, bool withAction);
int keypadColumns(KeypadLayout layout);

class Keypad : public Gtk::Box {
 public:
  Keypad(platform::Executor& clock, KeypadLayout layout = KeypadLayout::Grid,
         std::optional<KeypadAction> action = KeypadAction::Next);
  ~Keypad() override;

  void setOnKey(std::function<void(const std::string&)> onKey);
  void setOnAction(std::function<void()> onAction);
  void setCaption(const Glib::ustring& caption);
  void setDisabled(bool disabled);
  // False for whole numbers: the comma's cell stays, empty.
  void setComma(bool comma);

  // Lights a key (or "action") for 160 ms, echoing a physical keyboard; a new
  // flash moves the light and starts the time again.
  void flash(const std::string& key);
  std::optional<std::string> lit() const { return lit_; }

  // The key's widget, for tests and the gallery; none when not in the layout.
  Gtk::Button* key(const std::string& key);
  Gtk::Widget* commaCell();
  const Gtk::Label& caption() const { return caption_; }
  KeypadLayout layout() const { return layout_; }

 private:
  void build();
  void press(const std::string& key);
  void light(const std::optional<std::string>& key);

  platform::Executor& clock_;
  KeypadLayout layout_;
  std::optional<KeypadAction> action_;
  bool comma_ = true;
  bool disabled_ = false;
  Gtk::Label caption_;
  Gtk::Grid grid_;
  std::map<std::string, std::unique_ptr<Gtk::Button>> keys_;
  std::unique_ptr<Gtk::Box> emptyComma_;
  std::function<void(const std::string&)> onKey_;
  std::function<void()> onAction_;
  std::optional<std::string> lit_;
  platform::Executor::TimerId flashTimer_ = 0;
};

}  // namespace velto::ui
