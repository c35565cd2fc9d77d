/*
 * Maps a key press on a physical keyboard to a keypad key name in two steps: physicalKeyName
 * reduces a GDK key value to a name that is the same with the numeric lock on or off, and
 * keypadKeyFrom combines that name with the printable character the key produced.
 * keypadKeyFromEvent joins the two for a real event.
 */
#include "ui/keypad_keys.hpp"

#include <gdk/gdkkeysyms.h>

namespace velto::ui {

std::optional<std::string> keypadKeyFrom(std::string_view character, std::string_view physical) {
  if (character.size() == 1 && character[0] >= '0' && character[0] <= '9') {
    return std::string(character);
  }
  constexpr std::string_view NUMPAD = "Numpad";
  // Only "Numpad" plus exactly one character passes, so "NumpadDecimal" and "NumpadEnter" skip
  // this and reach the later checks.
  if (physical.size() == NUMPAD.size() + 1 && physical.substr(0, NUMPAD.size()) == NUMPAD) {
    const char digit = physical.back();
    if (digit >= '0' && digit <= '9') return std::string(1, digit);
  }
  // "." and "," both become the keypad's comma.
  if (character == "," || character == "." || physical == "NumpadDecimal") {
    return std::string(KEY_COMMA);
  }
  if (physical == "Backspace") return std::string(KEY_BACKSPACE);
  if (physical == "Enter" || physical == "NumpadEnter") return std::string(KEY_ACTION);
  return std::nullopt;
}

std::string physicalKeyName(guint keyval) {
  // With the numeric lock off the block's keys move the caret instead.
  switch (keyval) {
    case GDK_KEY_KP_0:
    case GDK_KEY_KP_Insert:
      return "Numpad0";
    case GDK_KEY_KP_1:
    case GDK_KEY_KP_End:
      return "Numpad1";
    case GDK_KEY_KP_2:
    case GDK_KEY_KP_Down:
      return "Numpad2";
    case GDK_KEY_KP_3:
    case GDK_KEY_KP_Page_Down:
      return "Numpad3";
    case GDK_KEY_KP_4:
    case GDK_KEY_KP_Left:
      return "Numpad4";
    case GDK_KEY_KP_5:
    case GDK_KEY_KP_Begin:
      return "Numpad5";
    case GDK_KEY_KP_6:
    case GDK_KEY_KP_Right:
      return "Numpad6";
    case GDK_KEY_KP_7:
    case GDK_KEY_KP_Home:
      return "Numpad7";
    case GDK_KEY_KP_8:
    case GDK_KEY_KP_Up:
      return "Numpad8";
    case GDK_KEY_KP_9:
    case GDK_KEY_KP_Page_Up:
      return "Numpad9";
    case GDK_KEY_KP_Decimal:
    case GDK_KEY_KP_Separator:
    case GDK_KEY_KP_Delete:
      return "NumpadDecimal";
    case GDK_KEY_KP_Enter:
      return "NumpadEnter";
    case GDK_KEY_Return:
    case GDK_KEY_ISO_Enter:
      return "Enter";
    case GDK_KEY_BackSpace:
      return "Backspace";
    default:
      break;
  }
  // Any other key gets an empty name, which matches none of the names keypadKeyFrom tests.
  return "";
}

std::optional<std::string> keypadKeyFromEvent(const GdkEventKey& event) {
  std::string character;
  const gunichar c = gdk_keyval_to_unicode(event.keyval);
  // Only printable ASCII counts as a character; for KP_Home with the numeric lock off the
  // character stays empty, and the name "Numpad7" still gives "7".
  if (c >= 0x20 && c < 0x7f) character.assign(1, static_cast<char>(c));
  return keypadKeyFrom(character, physicalKeyName(event.keyval));
}

}  // namespace velto::ui
