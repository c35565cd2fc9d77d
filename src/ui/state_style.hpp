/*
 * Declares the class names that widget code and the generated style sheet share, builders for
 * per-state class names, and stateCss, which returns the rules as text. Widgets add these names to
 * their style contexts, and stateCss writes selectors from the same constants, so one edit here
 * changes both sides. The names are bare, without the leading dot; the generator adds it. The
 * state builders join a fixed prefix and the caller's key.
 */
#pragma once

// The style sheet of the status bar, its indicators, banners, surface states,
// overlays and the keypad, generated from the tokens like the hall's theme and
// installed beside it. It follows the same root unit.

#include <gdkmm/screen.h>
#include <gtkmm/cssprovider.h>

#include <string>

namespace velto::ui {

namespace css {
// Bare class names: stateCss prefixes them with a dot for selectors, and widgets pass them to
// style contexts as they are.
inline constexpr const char* SBAR = "zaru-sbar";
inline constexpr const char* SBAR_WHO = "zaru-sbar-who";
inline constexpr const char* SBAR_WHO_FILL = "zaru-sbar-who-fill";
inline constexpr const char* SBAR_WHO_FOLDED = "zaru-sbar-who-folded";
inline constexpr const char* SBAR_DEBUG_WHO = "zaru-sbar-debug-who";
inline constexpr const char* SBAR_DEBUG_NARROW = "zaru-sbar-debug-narrow";
inline constexpr const char* SBAR_DIM = "zaru-sbar-dim";
inline constexpr const char* SBAR_WARN = "zaru-sbar-warn";
inline constexpr const char* SBAR_CONTEXT = "zaru-sbar-context";
inline constexpr const char* SBAR_SEPARATOR = "zaru-sbar-separator";
inline constexpr const char* NOTICE = "zaru-notice";
inline constexpr const char* NOTICE_WARN = "zaru-notice-warn";
inline constexpr const char* NOTICE_ERR = "zaru-notice-err";
inline constexpr const char* NOTICE_COMPACT = "zaru-notice-compact";
inline constexpr const char* NOTICE_MESSAGE = "zaru-notice-message";
inline constexpr const char* NOTICE_MORE = "zaru-notice-more";
// Light state classes share the "zaru-light-" prefix. A state key must therefore differ from "bar"
// and "folded", or its class would equal one of these.
inline constexpr const char* LIGHT = "zaru-light";
inline constexpr const char* LIGHT_ON_BAR = "zaru-light-bar";
inline constexpr const char* LIGHT_FOLDED = "zaru-light-folded";
inline constexpr const char* SEND = "zaru-send";
inline constexpr const char* BANNER = "zaru-banner";
inline constexpr const char* BANNER_TITLE = "zaru-banner-title";
inline constexpr const char* BANNER_TEXT = "zaru-banner-text";
inline constexpr const char* STATE = "zaru-state";
inline constexpr const char* STATE_TITLE = "zaru-state-title";
inline constexpr const char* STATE_TEXT = "zaru-state-text";
inline constexpr const char* STATE_ICON_ERR = "zaru-state-icon-err";
inline constexpr const char* STATE_ICON_MUTE = "zaru-state-icon-mute";
inline constexpr const char* KEYPAD = "zaru-keypad";
inline constexpr const char* KEYPAD_CAPTION = "zaru-keypad-caption";
inline constexpr const char* KEYPAD_DISABLED = "zaru-keypad-disabled";
inline constexpr const char* KEY = "zaru-key";
inline constexpr const char* KEY_WIDE = "zaru-key-wide";
inline constexpr const char* KEY_SUBMIT = "zaru-key-submit";
inline constexpr const char* KEY_LIT = "zaru-key-lit";
inline constexpr const char* CODE_INPUT = "zaru-code-input";
inline constexpr const char* CODE_LABEL = "zaru-code-label";
inline constexpr const char* CODE_HINT = "zaru-code-hint";
inline constexpr const char* CODE_ERROR = "zaru-code-error";
inline constexpr const char* CODE_ENTRY = "zaru-code-entry";
inline constexpr const char* SWIPE_FACE = "zaru-swipe-face";
inline constexpr const char* SWIPE_DRAGGED = "zaru-swipe-dragged";
inline constexpr const char* DIALOG = "zaru-dialog";
inline constexpr const char* DIALOG_TITLE = "zaru-dialog-title";
inline constexpr const char* DIALOG_CONTENT = "zaru-dialog-content";
inline constexpr const char* DIALOG_ERROR = "zaru-dialog-error";
// Sheet::place swaps the right and bottom classes on the card; exactly one of them is present.
inline constexpr const char* SHEET = "zaru-sheet";
inline constexpr const char* SHEET_HEAD = "zaru-sheet-head";
inline constexpr const char* SHEET_TITLE = "zaru-sheet-title";
inline constexpr const char* SHEET_RIGHT = "zaru-sheet-right";
inline constexpr const char* SHEET_BOTTOM = "zaru-sheet-bottom";
}  // namespace css

// "zaru-light-connected" and so on, and "zaru-send-sending" and so on.
std::string lightStateClass(std::string_view key);
// Same scheme as the light: "sending" gives "zaru-send-sending".
std::string sendStateClass(std::string_view key);
std::string lightIconClass(std::string_view key);

// The rules of these widgets; the theme loads them after its own.
std::string stateCss(int rootUnit);

}  // namespace velto::ui
