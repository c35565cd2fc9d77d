/*
 * Generates one CSS text from the design tokens for the status bar, notices, connection lights,
 * send state, banners, surface states, keypad, code entry, dialogs, sheets and swipe rows. Each
 * section function appends its rules to a shared string through rule(), and stateCss runs the
 * sections in a fixed order. Between rules of equal specificity the later one wins, so the order
 * of rules inside a section matters. Font sizes scale with the root unit, which stateCss passes to
 * every section.
 */
#include "ui/state_style.hpp"

#include <gtkmm/stylecontext.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <sstream>
#include <utility>

#include "ui/css_text.hpp"
#include "ui/tokens.hpp"

namespace velto::ui {

std::string lightStateClass(std::string_view key) {
  // The key is appended as it is: "lost" gives "zaru-light-lost". Widgets and the selectors in
  // light() must use the same keys.
  return "zaru-light-" + std::string(key);
}

std::string lightIconClass(std::string_view key) {
  return "zaru-light-icon-" + std::string(key);
}

std::string sendStateClass(std::string_view key) {
  return "zaru-send-" + std::string(key);
}

namespace {

using css_text::cls;
using css_text::px;

using Decls = std::initializer_list<std::pair<const char*, std::string>>;

// Appends one line: the selector, then each declaration in the given order. rule(out, ".a",
// {{"color", "red"}}) appends ".a { color: red; }\n". No escaping is done, and an empty list gives
// ".a { }".
void rule(std::string& out, const std::string& selector, Decls decls) {
  out += selector + " {";
  for (const auto& [name, value] : decls) out += " " + std::string(name) + ": " + value + ";";
  out += " }\n";
}

const std::string NONE = "none";
const std::string TRANSPARENT = "transparent";

// Builds the status bar and its notice. Most selectors are compound (no space), so they match one
// element that carries both classes.
void bar(std::string& out, int ru) {
  rule(out, cls(css::SBAR),
       {{"background-color", color::RAIL.css()}, {"color", color::RAIL_INK.css()}});
  rule(out, cls(css::SBAR_DIM), {{"color", color::RAIL_DIM.css()}});
  rule(out, cls(css::SBAR_WARN), {{"color", color::RAIL_WARN.css()}});
  // The who button drops the theme's button look, and its focus ring sits inset in the rail's ink.
  // The ring radius is the corner radius plus the inset, clamped at 0. For example, a radius of 8
  // with an inset of −3 gives 5.
  rule(out, cls(css::SBAR_WHO),
       {{"background-image", NONE},
        {"background-color", TRANSPARENT},
        {"box-shadow", NONE},
        {"border", NONE},
        {"border-radius", px(radius::SM)},
        {"padding", "0 " + px(space::S_2)},
        {"min-height", px(size::TOUCH_MIN)},
        {"color", color::RAIL_INK.css()},
        {"font-size", px(type::T_MD.px(ru))},
        // The kit's ring, in the rail's ink, inside the edge.
        {"outline-color", color::RAIL_INK.css()},
        {"outline-style", "solid"},
        {"outline-width", px(focus::WIDTH)},
        {"outline-offset", px(focus::OFFSET_INSET)},
        {"-gtk-outline-radius", px(std::max(0, radius::SM + focus::OFFSET_INSET))}});
  // The debug variant has a larger corner radius, so its ring radius is recomputed from MD. The
  // rule at the later line with the same selector adds the border and the padding.
  rule(out, cls(css::SBAR_WHO) + cls(css::SBAR_DEBUG_WHO),
       {{"-gtk-outline-radius", px(std::max(0, radius::MD + focus::OFFSET_INSET))}});
  rule(out, cls(css::SBAR_WHO) + ":hover", {{"background-color", color::RAIL_2.css()}});
  rule(out, cls(css::SBAR_WHO) + cls(css::SBAR_WHO_FILL),
       {{"padding", "0 " + px(space::S_1)}, {"font-size", px(0.9375 * ru)}});
  rule(out, cls(css::SBAR_WHO) + cls(css::SBAR_DEBUG_WHO),
       {{"border", "2px solid " + color::RAIL_WARN.css()},
        {"border-radius", px(radius::MD)},
        {"padding", "0 " + px(space::S_3)},
        {"font-size", px(type::T_SM.px(ru))}});
  // Three classes outrank the two-class debug rule, so a narrow debug button gets the smaller
  // text.
  rule(out, cls(css::SBAR_WHO) + cls(css::SBAR_DEBUG_WHO) + cls(css::SBAR_DEBUG_NARROW),
       {{"font-size", px(type::T_XS.px(ru))}});
  rule(out, cls(css::SBAR_CONTEXT),
       {{"color", color::RAIL_DIM.css()}, {"font-size", px(type::T_SM.px(ru))}});
  rule(out, cls(css::SBAR_SEPARATOR), {{"background-color", color::RAIL_2.css()}});

  rule(out, cls(css::NOTICE),
       {{"min-height", "50px"},
        {"padding", "0 4px 0 12px"},
        {"border-radius", px(radius::MD)},
        {"font-size", px(type::T_SM.px(ru))},
        {"font-weight", "600"}});
  rule(out, cls(css::NOTICE) + cls(css::NOTICE_WARN),
       {{"background-color", tone::WARN.fill->css()}, {"color", color::INK.css()}});
  rule(out, cls(css::NOTICE) + cls(css::NOTICE_ERR),
       {{"background-color", tone::ERR.fill->css()}, {"color", color::RAIL_INK.css()}});
  rule(out, cls(css::NOTICE) + cls(css::NOTICE_COMPACT),
       {{"padding-left", px(space::S_2)}, {"font-size", px(type::T_XS.px(ru))}});
  // Buttons inside a notice lose the theme's look and take the notice's text colour.
  rule(out, cls(css::NOTICE) + " button",
       {{"background-image", NONE},
        {"background-color", TRANSPARENT},
        {"box-shadow", NONE},
        {"border", NONE},
        {"padding", "0"},
        {"color", "inherit"},
        {"min-height", "0"}});
  // Its own buttons (the message, the count) ring inside their edges; the
  // action is a kit button and rings outside, as everywhere.
  rule(out, cls(css::NOTICE) + " button:not(." + css::BUTTON + ")",
       {{"outline-style", "solid"},
        {"outline-width", px(focus::WIDTH)},
        {"outline-offset", px(focus::OFFSET_INSET)},
        {"-gtk-outline-radius", px(std::max(0, radius::MD + focus::OFFSET_INSET))}});
  // Every ring in the notice, its own buttons' and the action's, in the ink
  // that stands out on the notice's face.
  rule(out, cls(css::NOTICE) + cls(css::NOTICE_WARN) + " button",
       {{"outline-color", color::INK.css()}});
  // A ring on the red face uses the rail ink, the same colour as the error notice's text.
  rule(out, cls(css::NOTICE) + cls(css::NOTICE_ERR) + " button",
       {{"outline-color", color::RAIL_INK.css()}});
  // A descendant selector, unlike the compound ones above: it matches the count button anywhere
  // inside the notice.
  rule(out, cls(css::NOTICE) + " " + cls(css::NOTICE_MORE),
       {{"min-width", px(size::TOUCH_MIN)}, {"font-weight", "800"}});
}

// Builds the connection light and the send state. Each has a base rule, then per-state rules keyed
// by the class builders, then overrides for when it sits on the bar.
void light(std::string& out, int ru) {
  rule(out, cls(css::LIGHT),
       {{"min-height", "40px"},
        {"padding", "0 12px 0 8px"},
        {"border", "1px solid transparent"},
        {"border-radius", px(radius::PILL)},
        {"font-size", px(type::T_SM.px(ru))},
        {"font-weight", "600"}});
  rule(out, cls(css::LIGHT) + cls(css::LIGHT_FOLDED), {{"padding", "0 8px"}});
  // Gives one state its text, fill and border from a tone's ink, tint and line.
  const auto toned = [&](const char* key, const ToneColors& c) {
    rule(out, cls(css::LIGHT) + "." + lightStateClass(key),
         {{"color", c.ink.css()},
          {"background-color", c.tint.css()},
          {"border-color", c.line.css()}});
  };
  // Connected keeps neutral text and no tone; only its icon turns green.
  rule(out, cls(css::LIGHT) + "." + lightStateClass("connected"), {{"color", color::INK_2.css()}});
  rule(out, "." + lightIconClass("connected"), {{"color", tone::OK.ink.css()}});
  toned("flaky", tone::WARN);
  toned("lost", tone::ERR);
  toned("stale", tone::ERR);
  toned("connecting", tone::MUTE);

  // The on-bar selectors carry three classes, so they beat the two-class state rules above
  // whatever their order.
  const std::string onBar = cls(css::LIGHT) + cls(css::LIGHT_ON_BAR);
  for (const char* key : {"connected", "flaky", "connecting"}) {
    rule(out, onBar + "." + lightStateClass(key),
         {{"background-color", TRANSPARENT},
          {"border-color", TRANSPARENT},
          {"color", color::RAIL_INK.css()}});
  }
  // This follows the loop at equal specificity, so it overrides the loop's text colour for
  // connecting.
  rule(out, onBar + "." + lightStateClass("connecting"), {{"color", color::RAIL_DIM.css()}});
  // Lost and stale keep a solid error fill on the bar; the other states lose their fill there.
  for (const char* key : {"lost", "stale"}) {
    rule(out, onBar + "." + lightStateClass(key),
         {{"background-color", tone::ERR.fill->css()},
          {"border-color", tone::ERR.fill->css()},
          {"color", color::RAIL_INK.css()}});
  }
  // Descendant selectors colour the icon inside a light on the bar.
  rule(out, onBar + " ." + lightIconClass("connected"), {{"color", color::RAIL_OK.css()}});
  rule(out, onBar + " ." + lightIconClass("flaky"), {{"color", color::RAIL_WARN.css()}});

  rule(out, cls(css::SEND), {{"font-size", px(type::T_XS.px(ru))}, {"font-weight", "600"}});
  rule(out, cls(css::SEND) + "." + sendStateClass("sending"), {{"color", color::BLUE.css()}});
  rule(out, cls(css::SEND) + "." + sendStateClass("saved"), {{"color", color::INK_2.css()}});
  rule(out, cls(css::SEND) + "." + sendStateClass("idle"), {{"color", color::INK_3.css()}});
  // A send label anywhere inside the bar. Its base colour is dim, and only sending stands out in
  // the rail ink.
  const std::string onBarSend = cls(css::SBAR) + " " + cls(css::SEND);
  rule(out, onBarSend, {{"color", color::RAIL_DIM.css()}});
  rule(out, onBarSend + "." + sendStateClass("sending"), {{"color", color::RAIL_INK.css()}});
  // A two-selector list: saved and idle on the bar both get the dim colour, at three-class
  // specificity.
  rule(out,
       onBarSend + "." + sendStateClass("saved") + ", " + onBarSend + "." + sendStateClass("idle"),
       {{"color", color::RAIL_DIM.css()}});
}

// Builds the layout of banners and of empty, failed or loading surface states. Only text and icon
// colours are set here.
void surfaces(std::string& out, int ru) {
  rule(out, cls(css::BANNER),
       {{"min-height", "56px"},
        {"padding", "8px 8px 8px 16px"},
        {"border-width", "1px"},
        {"border-style", "solid"},
        {"border-radius", px(radius::MD)},
        {"font-size", px(type::T_SM.px(ru))}});
  rule(out, cls(css::BANNER_TITLE), {{"font-size", px(type::T_MD.px(ru))}, {"font-weight", "600"}});
  rule(out, cls(css::BANNER_TEXT), {{"color", color::INK_2.css()}});
  rule(out, cls(css::STATE), {{"padding", "32px 24px"}, {"min-height", "240px"}});
  rule(out, cls(css::STATE_TITLE), {{"font-size", px(type::T_LG.px(ru))}});
  rule(out, cls(css::STATE_TEXT), {{"color", color::INK_2.css()}});
  rule(out, cls(css::STATE_ICON_ERR), {{"color", tone::ERR.ink.css()}});
  rule(out, cls(css::STATE_ICON_MUTE), {{"color", color::INK_3.css()}});
}

void keypad(std::string& out, int ru) {
  rule(out, cls(css::KEYPAD_CAPTION),
       {{"color", color::INK_2.css()},
        {"font-size", px(type::T_SM.px(ru))},
        {"font-weight", "600"},
        {"min-height", px(1.4 * type::T_SM.px(ru))}});
  // Element plus class, so the rules match only buttons that carry the key class.
  const std::string key = "button" + cls(css::KEY);
  rule(out, key,
       {{"min-height", px(size::TOUCH)},
        {"padding", "0"},
        {"border", "1.5px solid " + color::RULE_2.css()},
        {"border-radius", px(radius::MD)},
        {"background-image", NONE},
        {"background-color", color::SHEET.css()},
        {"box-shadow", NONE},
        {"text-shadow", NONE},
        {"color", color::INK.css()},
        {"font-size", px(type::T_XL.px(ru))},
        {"font-weight", "600"},
        {"transition", "background-color 120ms ease, border-color 120ms ease"}});
  // A pressed key and a key given the lit class look the same.
  rule(out, key + ":active, " + key + cls(css::KEY_LIT),
       {{"border-color", color::BLUE.css()}, {"background-color", color::BLUE_TINT.css()}});
  rule(out, key + cls(css::KEY_WIDE), {{"font-size", px(type::T_MD.px(ru))}});
  rule(out, key + cls(css::KEY_SUBMIT),
       {{"background-color", color::BLUE.css()},
        {"border-color", color::BLUE.css()},
        {"color", color::ON_BLUE.css()}});
  // These have more classes than the rule for pressed or lit keys, so a submit key turns deep blue
  // instead of tinted.
  rule(out,
       key + cls(css::KEY_SUBMIT) + ":active, " + key + cls(css::KEY_SUBMIT) + cls(css::KEY_LIT),
       {{"background-color", color::BLUE_DEEP.css()}, {"border-color", color::BLUE_DEEP.css()}});
  // A disabled keypad dashes every key, whether or not the key itself is :disabled.
  rule(out,
       cls(css::KEYPAD_DISABLED) + " " + key + ", " + cls(css::KEYPAD_DISABLED) + " " + key +
           ":disabled",
       {{"border-style", "dashed"},
        {"border-color", color::RULE_2.css()},
        {"background-color", TRANSPARENT},
        {"color", color::INK_3.css()}});
  rule(out, cls(css::KEYPAD_DISABLED) + " " + key + " label", {{"color", color::INK_3.css()}});

  rule(out, cls(css::CODE_LABEL),
       {{"color", color::INK.css()}, {"font-size", px(type::T_SM.px(ru))}, {"font-weight", "700"}});
  rule(out, cls(css::CODE_HINT),
       {{"color", color::INK_2.css()}, {"font-size", px(type::T_XS.px(ru))}});
  rule(out, cls(css::CODE_ERROR),
       {{"color", tone::ERR.ink.css()},
        {"font-size", px(type::T_XS.px(ru))},
        {"font-weight", "600"},
        {"min-height", px(1.4 * type::T_XS.px(ru))}});
  // The real field lies over the boxes and shows nothing of its own.
  rule(out, "entry" + cls(css::CODE_ENTRY),
       {{"background-color", TRANSPARENT},
        {"background-image", NONE},
        {"border-color", TRANSPARENT},
        {"box-shadow", NONE},
        {"color", TRANSPARENT},
        {"caret-color", TRANSPARENT},
        {"outline-color", TRANSPARENT}});
  // The selection is also transparent, so selecting the hidden text shows nothing.
  rule(out, "entry" + cls(css::CODE_ENTRY) + " selection",
       {{"background-color", TRANSPARENT}, {"color", TRANSPARENT}});
}

void layers(std::string& out, int ru) {
  const Shadow& sh = SHADOW_SHEET;
  // Written as "dx dy blur colour" and shared by dialogs and sheets.
  const std::string shadow = px(sh.dx) + " " + px(sh.dy) + " " + px(sh.blur) + " " + sh.color.css();
  rule(out, cls(css::DIALOG),
       {{"background-color", color::SHEET.css()},
        {"border-radius", px(radius::XL)},
        {"padding", px(space::S_6)},
        {"box-shadow", shadow}});
  rule(out, cls(css::DIALOG_TITLE), {{"font-size", px(type::T_XL.px(ru))}});
  rule(out, cls(css::DIALOG_CONTENT),
       {{"color", color::INK_2.css()}, {"font-size", px(type::T_MD.px(ru))}});
  rule(out, cls(css::DIALOG_ERROR),
       {{"padding", "12px 16px"},
        {"border", "1px solid " + tone::ERR.line.css()},
        {"border-radius", px(radius::MD)},
        {"background-color", tone::ERR.tint.css()},
        {"color", tone::ERR.ink.css()},
        {"font-size", px(type::T_SM.px(ru))},
        {"font-weight", "600"}});
  rule(out, cls(css::SHEET), {{"background-color", color::SHEET.css()}, {"box-shadow", shadow}});
  // The box's own focus ring lies inside its edge, following its corners;
  // the sheet draws it (GTK draws none on a box).
  const int ringRadius = std::max(0, radius::XL + focus::OFFSET_INSET);
  rule(out, cls(css::SHEET),
       {{"outline-color", focus::COLOR.css()},
        {"outline-style", "solid"},
        {"outline-width", px(focus::WIDTH)},
        {"outline-offset", px(focus::OFFSET_INSET)}});
  // CSS lists corners from top-left clockwise, so a right-hand sheet rounds only its two left
  // corners. A bottom sheet, below, rounds only its two top corners.
  rule(out, cls(css::SHEET) + cls(css::SHEET_RIGHT),
       {{"border-radius", "12px 0 0 12px"},
        {"-gtk-outline-radius", px(ringRadius) + " 0 0 " + px(ringRadius)}});
  rule(out, cls(css::SHEET) + cls(css::SHEET_BOTTOM),
       {{"border-radius", "12px 12px 0 0"},
        {"-gtk-outline-radius", px(ringRadius) + " " + px(ringRadius) + " 0 0"}});
  rule(out, cls(css::SHEET_HEAD),
       {{"min-height", "56px"},
        {"padding", "8px 8px 8px 24px"},
        {"border-bottom", "1px solid " + color::RULE.css()}});
  rule(out, cls(css::SHEET_TITLE), {{"font-size", px(type::T_LG.px(ru))}});
  const std::string face = "button" + cls(css::SWIPE_FACE);
  rule(out, face,
       {{"background-image", NONE},
        {"background-color", color::SHEET.css()},
        {"border", NONE},
        {"border-radius", "0"},
        {"box-shadow", NONE},
        {"padding", "8px 12px"},
        {"min-height", px(size::ROW - 2 * space::S_2)},  // 72 px with the padding
        {"outline-offset", px(-3)}});
  rule(out, face + ":active", {{"background-color", color::SUNK.css()}});
  // While the face is dragged it keeps the sheet colour, even when pressed.
  rule(out, face + cls(css::SWIPE_DRAGGED) + ":active", {{"background-color", color::SHEET.css()}});
}

}  // namespace

// Runs the sections in a fixed order into one string, so later sections can override earlier ones.
// The same root unit always gives the same text.
std::string stateCss(int rootUnit) {
  std::string out;
  bar(out, rootUnit);
  light(out, rootUnit);
  surfaces(out, rootUnit);
  keypad(out, rootUnit);
  layers(out, rootUnit);
  return out;
}

}  // namespace velto::ui
