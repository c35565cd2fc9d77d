/*
 * Runs the dialog in which the technical judge types a per-second deduction's seconds, either on
 * the on-screen keypad or on the keyboard. open() loads an item and its current count. Every key
 * then goes through type(), which asks secondsTyped for the next text and redraws the field and
 * the points through show(). Text that arrives by other means is cut to its digits in onChanged.
 * Enter or "Uložit" hands the item and secondsOf the text to the save callback.
 */
#include "screens/tech/parts.hpp"

#include <gdk/gdkkeysyms.h>
#include <gtkmm/stylecontext.h>

#include "screens/tech/deductions.hpp"
#include "screens/tech/tech_logic.hpp"
#include "ui/a11y.hpp"
#include "ui/layout.hpp"
#include "ui/tokens.hpp"

namespace velto::screens::tech {

namespace {

constexpr int DIALOG_MAX_PX = 480;

// Keeps only the ASCII digits, in order, so a pasted "1 2s" gives "12" and text with no digits
// gives an empty string.
std::string digitsOf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c >= '0' && c <= '9') out += c;
  }
  return out;
}

// The keypad's name of a key on the keyboard, empty for another key.
std::string keypadKey(guint keyval) {
  // Digits from the main row and from the numeric pad both map to their character by their offset
  // from the zero key, e.g. KP_7 gives "7". Both comma keys and both decimal keys become ",",
  // which type() drops.
  if (keyval >= GDK_KEY_0 && keyval <= GDK_KEY_9) return std::string(1, '0' + (keyval - GDK_KEY_0));
  if (keyval >= GDK_KEY_KP_0 && keyval <= GDK_KEY_KP_9) {
    return std::string(1, '0' + (keyval - GDK_KEY_KP_0));
  }
  if (keyval == GDK_KEY_BackSpace) return "backspace";
  if (keyval == GDK_KEY_comma || keyval == GDK_KEY_period || keyval == GDK_KEY_KP_Decimal ||
      keyval == GDK_KEY_KP_Separator) {
    return ",";
  }
  return "";
}

}  // namespace

SecondsDialog::SecondsDialog(platform::Executor& clock,
                             std::function<void(const shared::DeductionItem&, std::int64_t)> save)
    : save_(std::move(save)),
      body_(Gtk::ORIENTATION_VERTICAL, ui::space::S_4),
      fieldRow_(Gtk::ORIENTATION_HORIZONTAL, ui::space::S_3),
      keypad_(clock, ui::KeypadLayout::Grid, std::nullopt),
      dialog_([this] { close(); }) {
  dialog_.setLabels("Uložit", "Zrušit");
  dialog_.setOnConfirm([this] { this->save(); });
  // The dialog box asks for 480 px of width; -1 leaves the height to its content.
  dialog_.box().set_size_request(DIALOG_MAX_PX, -1);
  field_.get_style_context()->add_class(ui::css::MONO);
  field_.get_style_context()->add_class(css::SECONDS_FIELD);
  field_.set_width_chars(4);
  field_.set_max_width_chars(4);
  field_.set_alignment(1.0);
  field_.property_input_purpose() = Gtk::INPUT_PURPOSE_DIGITS;
  field_.property_input_hints() = Gtk::INPUT_HINT_NO_SPELLCHECK | Gtk::INPUT_HINT_NO_EMOJI;
  // Connected before the entry's own handler, so a key that onKey returns true for never inserts
  // text itself and every such change goes through type().
  field_.signal_key_press_event().connect(sigc::mem_fun(*this, &SecondsDialog::onKey), false);
  field_.signal_changed().connect(sigc::mem_fun(*this, &SecondsDialog::onChanged));
  // Focusing selects the whole text and makes the next key replace it. Returning false lets the
  // entry finish its own focus handling.
  field_.signal_focus_in_event().connect(
      [this](GdkEventFocus*) {
        fresh_ = true;
        field_.select_region(0, -1);
        return false;
      },
      false);
  points_.set_xalign(0);
  points_.set_valign(Gtk::ALIGN_CENTER);
  fieldRow_.set_halign(Gtk::ALIGN_CENTER);
  fieldRow_.pack_start(field_, false, false);
  fieldRow_.pack_start(points_, false, false);
  keypad_.setComma(false);
  // After a keypad press, focus goes back to the field so Enter and keyboard keys reach onKey
  // again.
  keypad_.setOnKey([this](const std::string& key) {
    type(key);
    field_.grab_focus_without_selecting();
  });
  keypad_.set_halign(Gtk::ALIGN_CENTER);
  body_.pack_start(fieldRow_, false, false);
  body_.pack_start(keypad_, false, false);
  body_.show_all();
  dialog_.setContent(body_);
  dialog_.layer().setPrimary(&field_);
}

SecondsDialog::~SecondsDialog() = default;

void SecondsDialog::open(const shared::DeductionItem& item, std::int64_t count,
                         Gtk::Widget& anchor) {
  item_ = item;
  dialog_.setTitle(item.name);
  ui::a11y::setName(field_, item.name + " (sekundy)");
  keypad_.setCaption("Píšete: " + item.name + " v sekundách");
  ui::applyInputMode(field_, ui::judgeInputMode(anchor, ui::InputMode::Numeric));
  fresh_ = true;
  show(std::to_string(count));
  dialog_.setOpen(true, anchor);
}

void SecondsDialog::close() {
  dialog_.close();
}

void SecondsDialog::show(const std::string& text) {
  text_ = text;
  // writing_ marks the entry's changed signal as coming from here, so onChanged does not feed this
  // text back into show(). The -1 puts the cursor at the end.
  writing_ = true;
  field_.set_text(text_);
  field_.set_position(-1);
  writing_ = false;
  points_.set_text(secondsPoints(item_, secondsOf(text_)));
}

void SecondsDialog::type(const std::string& key) {
  if (key == ",") return;
  // secondsTyped gives no text for a key it refuses, which leaves the field and fresh_ as they
  // were.
  const auto next = secondsTyped(fresh_ ? std::string() : text_, key);
  if (!next) return;
  fresh_ = false;
  show(*next);
}

bool SecondsDialog::onKey(GdkEventKey* event) {
  if (event->state & (GDK_MOD1_MASK | GDK_CONTROL_MASK | GDK_META_MASK | GDK_SUPER_MASK)) {
    return false;
  }
  if (event->keyval == GDK_KEY_Return || event->keyval == GDK_KEY_KP_Enter) {
    save();
    return true;
  }
  const std::string key = keypadKey(event->keyval);
  // A key the keypad knows is flashed on the keypad and consumed, even a comma, which type() then
  // ignores.
  if (key.empty()) return false;
  keypad_.flash(key);
  type(key);
  return true;
}

void SecondsDialog::onChanged() {
  if (writing_) return;
  // Pasted or typed by other means: the digits only, none reading 0.
  fresh_ = false;
  const std::string digits = digitsOf(field_.get_text());
  // An empty field stays empty; any other text is rewritten as secondsOf reads its digits.
  show(digits.empty() ? std::string() : std::to_string(secondsOf(digits)));
}

void SecondsDialog::save() {
  // The item is copied before close(), so the callback gets it whatever closing does to the
  // dialog.
  const shared::DeductionItem item = item_;
  const std::int64_t seconds = secondsOf(text_);
  close();
  save_(item, seconds);
}

}  // namespace velto::screens::tech
