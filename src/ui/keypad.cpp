/*
 * Builds the keypad's buttons from a layout table and passes clicks to the owner's callbacks.
 * keypadCells turns a layout into positioned cells, build turns those cells into buttons in a
 * homogeneous grid, and press forwards a click to onKey_ or onAction_ unless the pad is disabled.
 * setComma rebuilds the whole grid, and light and flash move a single lit class among the buttons,
 * with a timer on the shared executor clearing it.
 */
#include "ui/keypad.hpp"

#include <gtk/gtk-a11y.h>

#include "ui/a11y.hpp"
#include "ui/draw.hpp"
#include "ui/fonts.hpp"
#include "ui/state_style.hpp"
#include "ui/strings.hpp"
#include "ui/tokens.hpp"

namespace velto::ui {

namespace {

constexpr int WIDE_GLYPH = 22;

}  // namespace

// Phone falls out of the switch to the default of four, which matches its four-wide rows.
int keypadColumns(KeypadLayout layout) {
  switch (layout) {
    case KeypadLayout::Grid:
      return 3;
    case KeypadLayout::Dock:
      return 5;
    case KeypadLayout::Phone:
      break;
  }
  return 4;
}

// Cells come out row by row, each key's column being its index in its row, and the wide key goes
// last; for Grid with an action that is twelve keys, then "action" at column 0, row 4, spanning 3.
std::vector<KeypadCell> keypadCells(KeypadLayout layout, bool withAction) {
  std::vector<std::vector<std::string>> rows;
  switch (layout) {
    case KeypadLayout::Grid:
      rows = {{"7", "8", "9"}, {"4", "5", "6"}, {"1", "2", "3"}, {",", "0", "backspace"}};
      break;
    case KeypadLayout::Dock:
      rows = {{"1", "2", "3", "4", "5"}, {"6", "7", "8", "9", "0"}, {",", "backspace"}};
      break;
    case KeypadLayout::Phone:
      rows = {{"1", "2", "3", "backspace"}, {"4", "5", "6", ","}, {"7", "8", "9", "0"}};
      break;
  }
  std::vector<KeypadCell> cells;
  for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
    for (int c = 0; c < static_cast<int>(rows[r].size()); ++c) cells.push_back({rows[r][c], c, r});
  }
  if (withAction) {
    const int columns = keypadColumns(layout);
    if (layout == KeypadLayout::Dock) {
      // Three columns at the end of the last row.
      cells.push_back({std::string(KEY_ACTION), 2, 2, 3});
    } else {
      // The other layouts put the wide key on a new row below the digits, across every column, so
      // Phone's lands at row 3 spanning 4.
      cells.push_back({std::string(KEY_ACTION), 0, static_cast<int>(rows.size()), columns});
    }
  }
  return cells;
}

Keypad::Keypad(platform::Executor& clock, KeypadLayout layout, std::optional<KeypadAction> action)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, space::S_2),
      clock_(clock),
      layout_(layout),
      action_(action) {
  get_style_context()->add_class(css::KEYPAD);
  a11y::setRole(*this, ATK_ROLE_PANEL);
  a11y::setName(*this, S.keypad);
  caption_.get_style_context()->add_class(css::KEYPAD_CAPTION);
  caption_.set_xalign(0);
  caption_.set_line_wrap(true);
  caption_.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  grid_.set_row_spacing(space::S_2);
  grid_.set_column_spacing(space::S_2);
  grid_.set_column_homogeneous(true);
  grid_.set_row_homogeneous(true);
  pack_start(caption_, Gtk::PACK_SHRINK);
  pack_start(grid_, Gtk::PACK_EXPAND_WIDGET);
  build();
  show_all_children();
}

// Cancels a pending flash, whose callback captures this, so it cannot run on a destroyed keypad.
Keypad::~Keypad() {
  clock_.cancelTimer(flashTimer_);
}

void Keypad::build() {
  // Every cell is replaced on a rebuild, so old buttons leave the grid before the map frees them.
  for (auto& [name, button] : keys_) grid_.remove(*button);
  keys_.clear();
  if (emptyComma_) grid_.remove(*emptyComma_);
  emptyComma_.reset();

  for (const KeypadCell& cell : keypadCells(layout_, action_.has_value())) {
    if (cell.key == KEY_COMMA && !comma_) {
      // The cell stays so no key moves; there is nothing in it to meet.
      emptyComma_ = std::make_unique<Gtk::Box>();
      a11y::setRole(*emptyComma_, ATK_ROLE_REDUNDANT_OBJECT);
      grid_.attach(*emptyComma_, cell.column, cell.row, cell.span, 1);
      emptyComma_->show();
      continue;
    }
    auto button = std::make_unique<Gtk::Button>();
    // The field being typed into keeps the focus.
    button->set_can_focus(false);
    button->set_focus_on_click(false);
    button->get_style_context()->add_class(css::KEY);
    if (cell.key == KEY_ACTION) {
      const bool submit = action_ == KeypadAction::Submit;
      button->get_style_context()->add_class(css::KEY_WIDE);
      toggleClass(*button, css::KEY_SUBMIT, submit);
      auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, space::S_2));
      auto* label = Gtk::manage(new Gtk::Label(submit ? S.submit : S.next));
      Pango::AttrList attrs = roleAttributes(FontRole::Text, true);
      label->set_attributes(attrs);
      box->pack_start(*label, Gtk::PACK_SHRINK);
      box->pack_start(*Gtk::manage(new Icon(submit ? Glyph::Send : Glyph::ArrowRight, WIDE_GLYPH)),
                      Gtk::PACK_SHRINK);
      box->set_halign(Gtk::ALIGN_CENTER);
      button->add(*box);
      a11y::setName(*button, submit ? S.submit : S.next);
    } else if (cell.key == KEY_BACKSPACE) {
      auto* icon = Gtk::manage(new Icon(Glyph::Delete));
      icon->get_style_context()->add_class(css::INK_2);
      button->add(*icon);
      a11y::setName(*button, S.backspace);
    } else {
      auto* label = Gtk::manage(new Gtk::Label(cell.key));
      Pango::AttrList attrs = roleAttributes(FontRole::Num);
      pango_attr_list_insert(attrs.gobj(), pango_attr_line_height_new(1.0));
      label->set_attributes(attrs);
      label->set_selectable(false);
      button->add(*label);
      a11y::setName(*button,
                    cell.key == KEY_COMMA ? Glib::ustring(S.comma) : Glib::ustring(cell.key));
    }
    // New buttons take the current disabled state, so a rebuild while disabled keeps them
    // insensitive.
    button->set_sensitive(!disabled_);
    button->signal_clicked().connect([this, key = cell.key] { press(key); });
    grid_.attach(*button, cell.column, cell.row, cell.span, 1);
    button->show_all();
    keys_.emplace(cell.key, std::move(button));
  }
  // The new buttons lack the lit class, so a key lit before the rebuild is lit again; if it was
  // the comma now left out, key() finds nothing and only lit_ remembers it.
  if (lit_) light(lit_);
}

void Keypad::press(const std::string& key) {
  // A missing callback drops the key without effect.
  if (disabled_) return;
  if (key == KEY_ACTION) {
    if (onAction_) onAction_();
  } else if (onKey_) {
    onKey_(key);
  }
}

void Keypad::setOnKey(std::function<void(const std::string&)> onKey) {
  onKey_ = std::move(onKey);
}

void Keypad::setOnAction(std::function<void()> onAction) {
  onAction_ = std::move(onAction);
}

void Keypad::setCaption(const Glib::ustring& caption) {
  caption_.set_text(caption);
}

void Keypad::setDisabled(bool disabled) {
  disabled_ = disabled;
  toggleClass(*this, css::KEYPAD_DISABLED, disabled);
  for (auto& [name, button] : keys_) button->set_sensitive(!disabled);
}

void Keypad::setComma(bool comma) {
  // Only a real change rebuilds, since build replaces every button.
  if (comma == comma_) return;
  comma_ = comma;
  build();
}

void Keypad::flash(const std::string& key) {
  // Cancelling first lets a second flash within 160 ms move the light and restart the time,
  // instead of the earlier timer clearing it too soon.
  clock_.cancelTimer(flashTimer_);
  light(key);
  flashTimer_ = clock_.startTimer(KEYPAD_FLASH_MS, [this] {
    // Zeroed so the destructor and the next flash do not cancel an id that has already run.
    flashTimer_ = 0;
    light(std::nullopt);
  });
}

void Keypad::light(const std::optional<std::string>& key) {
  if (lit_) {
    // The key may have no button (the comma when off, or "action" without an action); then only
    // lit_ changes.
    if (Gtk::Button* before = this->key(*lit_)) toggleClass(*before, css::KEY_LIT, false);
  }
  lit_ = key;
  if (lit_) {
    if (Gtk::Button* now = this->key(*lit_)) toggleClass(*now, css::KEY_LIT, true);
  }
}

Gtk::Button* Keypad::key(const std::string& key) {
  auto it = keys_.find(key);
  return it == keys_.end() ? nullptr : it->second.get();
}

Gtk::Widget* Keypad::commaCell() {
  // With the comma off this is the empty placeholder box, otherwise the comma button.
  if (emptyComma_) return emptyComma_.get();
  return key(std::string(KEY_COMMA));
}

}  // namespace velto::ui
