#pragma once

// `keypadKeyFromEvent`: a key of a physical keyboard as a key of the hall's
// keypad, so a screen can echo typed keys on the pad and treat Enter as its
// wide key. The rule itself looks only at names, so it is checked without a
// keyboard.

#include <gdk/gdk.h>

#include <optional>
#include <string>
#include <string_view>

namespace velto::ui {

// "0" to "9", "," or "backspace"; "action" for the wide key.
inline constexpr std::string_view KEY_COMMA = ",";
inline constexpr std::string_view KEY_BACKSPACE = "backspace";
inline constexpr std::string_view KEY_ACTION = "action";

// `character` is the text the key produced (empty for none), `physical` the
// key's name on the keyboard where known ("Numpad7", "NumpadDecimal",
// "NumpadEnter", "Backspace", "Enter"). In this order: a digit character; a
// key of the numeric block, whatever it produced; "," or "." or the block's
// decimal key; Backspace; Enter or the block's Enter; else none.
std::optional<std::string> keypadKeyFrom(std::string_view character, std::string_view physical);

// The physical name of a GDK key value: the numeric block's keys are named
// alike with the numeric lock on or off.
std::string physicalKeyName(guint keyval);

std::optional<std::string> keypadKeyFromEvent(const GdkEventKey& event);

}  // namespace velto::ui
