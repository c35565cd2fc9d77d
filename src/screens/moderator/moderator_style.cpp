/*
 * Builds the moderator screen's whole stylesheet as one string. Each rule joins a selector made by
 * c() with declarations made by pad, pad4, face, ink and frame, and moderatorCss appends them in
 * reading order, then the panels list's rules. The ru argument is the pixels per rem: sizes given
 * in rem go through it, while paddings and most widths are fixed pixels or space tokens. A zone's
 * compact, portrait or phone form comes after its base rule and adds a class, so it wins over the
 * base. State looks are separate classes made by suffixing a base class, such as the strip
 * square's -done or -floor.
 */
#include "screens/moderator/moderator_style.hpp"

#include <cmath>
#include <locale>
#include <sstream>

#include "ui/css_text.hpp"
#include "ui/tokens.hpp"

namespace velto::screens::moderator {

namespace {

using ui::css_text::px;
using ui::css_text::rule;

// A class selector: a bare "." joined to the name with nothing else, so two calls put side by side
// require both classes on one element.
std::string c(const char* name) {
  return std::string(".") + name;
}

// Vertical padding first, then horizontal, as in CSS's two-value shorthand: pad(10, 16) gives 10
// to top and bottom and 16 to the sides.
std::string pad(int y, int x) {
  return "padding: " + px(y) + " " + px(x) + ";";
}

// Four sides in CSS order: top, right, bottom, left.
std::string pad4(int top, int right, int bottom, int left) {
  return "padding: " + px(top) + " " + px(right) + " " + px(bottom) + " " + px(left) + ";";
}

std::string face(const ui::Rgba& colour) {
  return "background-color: " + colour.css() + ";";
}

std::string ink(const ui::Rgba& colour) {
  return "color: " + colour.css() + ";";
}

// A full border in one declaration. The style is solid unless the caller passes another, as the
// empty floor does with "dashed".
std::string frame(double width, const ui::Rgba& colour, const char* style = "solid") {
  return "border: " + px(width) + " " + style + " " + colour.css() + ";";
}

}  // namespace

// Fonts in rem go through ru: with ru 16, size(1.25) asks px for 20 and size(0.625) for 10. The
// rules are only concatenated, so a later rule of equal specificity overrides an earlier one on
// the same element.
std::string moderatorCss(int ru) {
  using namespace ui;
  // s scopes the ink rules below to descendants of the screen. phone requires the screen element
  // itself to also carry the phone zone class, then a space for its descendants.
  const std::string s = c(css::SCREEN) + " ";
  const std::string phone = c(css::SCREEN) + c(css::ZONE_PHONE) + " ";
  const auto size = [ru](double rem) { return "font-size: " + px(rem * ru) + ";"; };
  std::string out;

  out += rule(c(css::SCREEN), face(color::SHEET));
  out += rule(s + c(css::INK_LIVE), ink(color::LIVE));
  out += rule(s + c(css::INK_OK), ink(tone::OK.ink));
  out += rule(s + c(css::INK_BLUE) + " label", ink(color::BLUE));
  out += rule(s + c(css::INK_NEWCAT), ink(color::NEWCAT));
  // Warn icons take the warn ink both as image nodes and as the .zaru-icon class, each under the
  // screen.
  out += rule(s + c(css::WARN_ICON) + " image, " + s + c(css::WARN_ICON) + " .zaru-icon",
              ink(tone::WARN.ink));
  out += rule(s + c(css::STATE_PAD), pad(space::S_4, space::S_4));

  // The strip bar.
  out += rule(c(css::STRIP_BAR), face(color::SHEET) + pad(10, space::S_4) +
                                     "border-bottom: 1px solid " + color::RULE.css() + ";");
  // The phone bar has the longer selector, so its tighter padding wins over the bar's base
  // padding.
  out += rule(phone + c(css::STRIP_BAR), pad(space::S_2, space::S_3));
  out += rule(c(css::STRIP_SQUARE), frame(1.5, color::RULE_2) + "border-radius: " + px(radius::SM) +
                                        ";" + face(color::SHEET) + pad(2, space::S_1));
  out += rule(c(css::STRIP_NUMBER), size(1.25));
  out += rule(c(css::STRIP_NOTE), size(0.625) + ink(color::INK_3));
  // A state square keeps its base class and adds the suffixed one, so only its border colour and
  // face change; the frame's width and radius stay.
  out += rule(c(css::STRIP_SQUARE) + "-done",
              "border-color: " + tone::OK.line.css() + ";" + face(tone::OK.tint));
  out += rule(
      c(css::STRIP_SQUARE) + "-done label, " + c(css::STRIP_SQUARE) + "-done " + c(css::STRIP_NOTE),
      ink(tone::OK.ink));
  out += rule(c(css::STRIP_SQUARE) + "-floor",
              "border-color: " + color::LIVE.css() + ";" + face(color::LIVE));
  out += rule(c(css::STRIP_SQUARE) + "-floor " + c(css::STRIP_NUMBER), ink(color::ON_BLUE));
  out += rule(c(css::STRIP_SQUARE) + "-floor " + c(css::STRIP_NOTE), ink(color::BLUE_TINT));
  out += rule(c(css::STRIP_SQUARE) + "-next", frame(2.5, color::BLUE));
  out += rule(c(css::STRIP_SQUARE) + "-next " + c(css::STRIP_NUMBER), ink(color::BLUE));
  out += rule(c(css::STRIP_SQUARE) + "-aside", "border-style: dashed;");
  // Set-aside and dnf numbers share the muted ink, and the next rule adds a strike-through to dnf
  // alone.
  out += rule(c(css::STRIP_SQUARE) + "-aside " + c(css::STRIP_NUMBER) + ", " +
                  c(css::STRIP_SQUARE) + "-dnf " + c(css::STRIP_NUMBER),
              ink(color::INK_3));
  out += rule(c(css::STRIP_SQUARE) + "-dnf " + c(css::STRIP_NUMBER),
              "text-decoration-line: line-through;");
  out += rule(c(css::STRIP_SQUARE) + "-new", "border-color: " + color::NEWCAT.css() + ";");
  out += rule(c(css::STRIP_SQUARE) + "-new label", ink(color::NEWCAT));
  out += rule(c(css::STRIP_BOUNDARY), face(color::NEWCAT));
  // The strip can still scroll, but its scrollbar is invisible.
  out += rule(c(css::STRIP) + " scrollbar", "opacity: 0;");

  // The zones.
  out += rule(c(css::ZONE_HEAD), "min-height: 32px;");
  out += rule(c(css::ZONE_HEAD_END), size(type::T_SM.value));
  // A 5px radius on a 10px box draws a round dot. The empty dot is only a ring from its 2px
  // border.
  out += rule(c(css::DOT), "border-radius: 5px; min-width: 10px; min-height: 10px;");
  out += rule(c(css::DOT_LIVE), face(color::LIVE));
  out += rule(c(css::DOT_OK), face(tone::OK.ink));
  out += rule(c(css::DOT_EMPTY), frame(2, color::INK_3));
  // The floor zone draws its own face.
  out += rule(c(css::FLOOR), pad(space::S_5, space::S_6));
  out += rule(c(css::FLOOR) + c(css::ZONE_PORTRAIT), pad(space::S_5, space::S_6));
  // The compact and phone forms only narrow the padding. The floor's colours are left to the floor
  // zone itself.
  out += rule(c(css::FLOOR) + c(css::ZONE_COMPACT), pad(space::S_4, 22));
  out += rule(c(css::FLOOR) + c(css::ZONE_COMPACT) + c(css::ZONE_PORTRAIT),
              pad(space::S_3, space::S_5));
  out += rule(c(css::FLOOR) + c(css::ZONE_PHONE), pad(14, 14));
  out += rule(c(css::FLOOR_EMPTY), frame(2, color::RULE_2, "dashed") +
                                       "border-radius: " + px(radius::LG) + "; min-height: 96px;" +
                                       pad(space::S_5, space::S_5) + ink(color::INK_3));
  out += rule(c(css::FLOOR_EMPTY_TITLE), size(1.875));
  out += rule(c(css::NEXT), face(color::SHEET));
  out += rule(c(css::NEXT_BODY), pad(18, space::S_6));
  out += rule(c(css::NEXT_BODY) + c(css::ZONE_COMPACT), pad(space::S_3, 22));
  out +=
      rule(c(css::NEXT_BODY) + c(css::ZONE_COMPACT) + c(css::ZONE_PORTRAIT), pad(10, space::S_5));
  out += rule(c(css::NEXT_BODY) + c(css::ZONE_PHONE), pad(14, 14));
  out += rule(c(css::CALL_FOOT), pad4(0, space::S_6, 18, space::S_6));
  out += rule(c(css::ZONE_COMPACT) + " " + c(css::CALL_FOOT), pad4(0, 22, 14, 22));
  out += rule(c(css::ZONE_RULE), face(color::RULE) + "min-width: 1px; min-height: 1px;");
  out += rule(c(css::TIME_FACTS), size(1.0625));

  // Start heads.
  out += rule(c(css::HEAD_XL) + " " + c(css::HEAD_TITLE), size(type::T_BIG.value));
  out += rule(c(css::HEAD_XL) + " " + c(css::HEAD_TEAM), size(1.5));
  out += rule(c(css::HEAD_LG) + " " + c(css::HEAD_TITLE), size(2.125));
  out += rule(c(css::HEAD_LG) + " " + c(css::HEAD_TEAM), size(1.3125));
  out += rule(c(css::HEAD_MD) + " " + c(css::HEAD_TITLE), size(type::T_LG.value));
  out += rule(c(css::HEAD_MD) + " " + c(css::HEAD_TEAM), size(type::T_SM.value));
  out += rule(c(css::HEAD_LINE), size(1.0625));
  out += rule(c(css::ZONE_COMPACT) + " " + c(css::HEAD_XL) + " " + c(css::HEAD_TITLE), size(2.125));
  out += rule(c(css::ZONE_COMPACT) + " " + c(css::HEAD_XL) + " " + c(css::HEAD_TEAM), size(1.25));
  out += rule(c(css::ZONE_COMPACT) + " " + c(css::HEAD_LG) + " " + c(css::HEAD_TITLE),
              size(type::T_XL.value));
  // On a phone, XL and LG heads shrink to the same sizes, so the two look alike there.
  for (const char* head : {css::HEAD_XL, css::HEAD_LG}) {
    out += rule(c(css::ZONE_PHONE) + " " + c(head) + " " + c(css::HEAD_TITLE), size(1.625));
    out +=
        rule(c(css::ZONE_PHONE) + " " + c(head) + " " + c(css::HEAD_TEAM), size(type::T_SM.value));
  }
  out += rule(c(css::ZONE_PHONE) + " " + c(css::HEAD_LINE), size(type::T_XS.value));

  // Lanes.
  out += rule(c(css::LANE_HEAD),
              "padding-bottom: 4px; border-bottom: 1px solid " + color::RULE.css() + ";");
  out += rule(c(css::LANE_ROW),
              pad(2, 0) + "min-height: 48px; border-bottom: 1px solid " + color::RULE.css() + ";");
  // The lane column's width scales with ru like the fonts do: with ru 16 it is 72.
  out += rule(c(css::LANE_ROW_LANE), "min-width: " + px(4.5 * ru) + ";");
  out += rule(c(css::LANE_ROW_TITLE), size(type::T_MD.value));
  out += rule(c(css::NEWCAT_INLINE), ink(color::NEWCAT) + size(type::T_XS.value));

  // Places.
  out += rule(c(css::SEAT), pad4(8, 8, 7, 10) + frame(2, color::RULE_2) + "border-radius: " +
                                px(radius::MD) + ";" + face(color::SHEET) + "min-height: 88px;");
  out += rule(c(css::SEAT) + c(css::SEAT_COMPACT), "min-height: 60px;");
  out += rule(c(css::SEAT) + c(css::SEAT_PHONE), "min-height: 56px;" + pad(6, 6));
  // The place's words lie over its plate, inside the plate's frame.
  out += rule(c(css::SEAT_BODY), pad4(8, 8, 7, 10) + frame(2, ui::Rgba{0, 0, 0, 0}));
  // This matches the phone seat's padding of 6 on every side.
  out += rule(c(css::SEAT_BODY) + c(css::SEAT_PHONE), pad(6, 6));
  out += rule(c(css::SEAT_CODE), size(1.875));
  out += rule(c(css::SEAT_COMPACT) + " " + c(css::SEAT_CODE) + ", " + c(css::SEAT_PHONE) + " " +
                  c(css::SEAT_CODE),
              size(type::T_LG.value));
  out += rule(c(css::SEAT_WORD) + " label", size(0.8125));
  out += rule(c(css::SEAT_PHONE) + " " + c(css::SEAT_WORD) + " label", size(0.75));
  out += rule(c(css::SEAT) + "-done",
              "border-color: " + tone::OK.line.css() + ";" + face(tone::OK.tint));
  out += rule(c(css::SEAT) + "-wait", "border-color: " + color::BLUE.css() + ";");
  out += rule(c(css::SEAT) + "-unconf",
              "border-color: " + tone::WARN.line.css() + ";" + face(tone::WARN.tint));
  out += rule(c(css::SEAT) + "-free", "border-style: dashed;");
  // The glyph carries its state's ink itself, so a new state restyles the
  // glyph and the face alone, not every part of the place.
  out += rule(c(css::SEAT_ICON) + "-done, " + c(css::SEAT_ICON) + "-free", ink(tone::OK.ink));
  out += rule(c(css::SEAT_ICON) + "-wait", ink(color::BLUE));
  out += rule(c(css::SEAT_ICON) + "-unconf", ink(tone::WARN.ink));
  // A place without a device changes only the border colour, so its state face stays visible.
  out += rule(c(css::SEAT) + c(css::SEAT_NO_DEVICE), "border-color: " + tone::ERR.line.css() + ";");
  out += rule(c(css::SEAT_BADGE), "border-radius: 11px; min-width: 22px; min-height: 22px;");
  // The badge faces dereference the tones' fill, so WARN and ERR must carry one.
  out += rule(c(css::SEAT_BADGE_WARN), face(*tone::WARN.fill) + ink(color::INK));
  out += rule(c(css::SEAT_BADGE_ERR), face(*tone::ERR.fill) + ink(color::RAIL_INK));

  // New categories.
  out += rule(c(css::TEASER), face(color::NEWCAT) + pad4(space::S_5, space::S_6, 22, space::S_6) +
                                  ink(color::NEWCAT_INK));
  out += rule(c(css::TEASER) + c(css::ZONE_PHONE), pad(14, 14));
  out += rule(c(css::TEASER) + " label", ink(color::NEWCAT_INK));
  // Dim new-category text takes the same ink in the teaser and in the new-category panel, and in
  // the panel its label nodes take it too.
  out += rule(c(css::TEASER) + " " + c(css::NEWCAT_DIM) + ", " + c(css::NEWCAT_PANEL) + " " +
                  c(css::NEWCAT_DIM) + ", " + c(css::NEWCAT_PANEL) + " " + c(css::NEWCAT_DIM) +
                  " label",
              ink(color::NEWCAT_DIM));
  out += rule(c(css::TEASER_NAME), size(2.25));
  out += rule(c(css::ZONE_PHONE) + " " + c(css::TEASER_NAME), size(type::T_LG.value));
  out += rule(c(css::CATEGORY_LINE), face(color::NEWCAT_TINT) + pad(space::S_3, space::S_6) +
                                         "border-bottom: 3px solid " + color::NEWCAT.css() + ";");
  out += rule(c(css::NEWCAT_HEAD), face(color::NEWCAT_TINT) + pad(space::S_2, space::S_3) +
                                       "border-left: 4px solid " + color::NEWCAT.css() + ";");
  out += rule(c(css::NEWCAT_PANEL), face(color::NEWCAT) + pad4(22, 30, 18, 30));
  out += rule(c(css::NEWCAT_PANEL) + c(css::ZONE_PHONE), pad(14, 14));
  out +=
      rule(c(css::NEWCAT_PANEL) + " " + c(css::NEWCAT_NAME) + ", " + c(css::NEWCAT_PANEL) + " " +
               c(css::NEWCAT_COUNT) + ", " + c(css::NEWCAT_PANEL) + " " +
               c(css::NEWCAT_COUNT_WORD) + ", " + c(css::NEWCAT_PANEL) + " " + c(css::NEWCAT_VALUE),
           ink(color::NEWCAT_INK));
  out += rule(c(css::NEWCAT_POSITION), size(0.9375));
  out += rule(c(css::NEWCAT_NAME), size(3.125));
  // Portrait and phone zones shrink the new category's name. The count and its word shrink only on
  // a phone.
  out += rule(c(css::ZONE_PORTRAIT) + " " + c(css::NEWCAT_NAME), size(type::T_2XL.value));
  out += rule(c(css::ZONE_PHONE) + " " + c(css::NEWCAT_NAME), size(type::T_XL.value));
  out += rule(c(css::NEWCAT_COUNT), size(4.5));
  out += rule(c(css::ZONE_PHONE) + " " + c(css::NEWCAT_COUNT), size(3));
  out += rule(c(css::NEWCAT_COUNT_WORD), size(1.75));
  out += rule(c(css::ZONE_PHONE) + " " + c(css::NEWCAT_COUNT_WORD), size(type::T_MD.value));
  out += rule(c(css::NEWCAT_ROWS) + " label", size(1.0625));
  out += rule(c(css::ZONE_PHONE) + " " + c(css::NEWCAT_ROWS) + " label", size(type::T_XS.value));

  // The category list.
  out += rule(c(css::LIST), face(color::SHEET));
  out += rule(c(css::LIST_HEAD),
              pad4(14, 18, 10, 18) + "border-bottom: 1px solid " + color::RULE.css() + ";");
  out += rule(c(css::LIST_HEAD) + c(css::ZONE_PORTRAIT), pad4(10, 18, 8, 18));
  out += rule(c(css::LIST_ROW),
              pad(0, space::S_4) + "border-bottom: 1px solid " + color::RULE.css() + ";");
  // The inset shadow paints a 5px live bar along the row's left edge without widening the row as a
  // border would. The next row gets a 2px ring the same way.
  out += rule(c(css::LIST_ROW_FLOOR),
              face(color::LIVE_TINT) + "box-shadow: inset 5px 0 0 " + color::LIVE.css() + ";");
  out += rule(c(css::LIST_ROW_NEXT), "box-shadow: inset 0 0 0 2px " + color::BLUE.css() + ";");
  out += rule(c(css::LIST_NOTE), size(0.9375));
  out += rule(c(css::LIST_BOUNDARY),
              face(color::NEWCAT_TINT) + ink(color::NEWCAT) + pad(10, space::S_4));
  out += rule(c(css::LIST_BOUNDARY) + " label", ink(color::NEWCAT));

  // The dock.
  out += rule(c(css::DOCK), face(color::SIDE) + pad(space::S_3, space::S_4) +
                                "border-top: 1px solid " + color::RULE.css() + ";");
  out += rule(phone + c(css::DOCK), pad4(10, space::S_3, 14, space::S_3));
  out += rule(c(css::DOCK_RULE), face(color::RULE) + "min-width: 1px;");
  out += rule(c(css::CALL_SENTENCE), ink(color::INK_2) + size(0.9375) + "margin-top: 6px;");
  // Only on a phone does the call button grow to 64px tall, with larger text.
  out += rule(phone + c(css::CALL_BOX) + " button",
              "min-height: 64px;" + pad(0, space::S_3) + size(1.25));

  // The set-aside sheet's cards.
  out += rule(c(css::ASIDE_CARD), pad(space::S_4, space::S_4) + frame(1, color::RULE) +
                                      "border-radius: " + px(radius::MD) + ";" + face(color::SUNK));

  // The panels list's rules go at the end, so this one string also styles that list.
  out += panelsListCss(ru);
  return out;
}

// Callable on its own as well. Its rules are not scoped under the screen class, so they match
// these classes anywhere. Font sizes multiply rem by ru directly, the same sum the size lambda
// makes.
std::string panelsListCss(int ru) {
  using namespace ui;
  std::string out;
  out += rule(c(css::INK_OK), ink(tone::OK.ink));
  out += rule(c(css::INK_WARN), ink(tone::WARN.ink));
  out += rule(c(css::INK_ERR), ink(tone::ERR.ink));
  out += rule(c(css::SMALL_CHIP) + " label", "font-size: " + px(type::T_XS.value * ru) + ";");
  // Each place row after the first is divided from the one above by a top rule.
  out += rule(c(css::PLACE_ROW), "border-top: 1px solid " + color::RULE.css() + ";" + pad(4, 0) +
                                     "font-size: " + px(type::T_SM.value * ru) + ";");
  return out;
}

}  // namespace velto::screens::moderator
