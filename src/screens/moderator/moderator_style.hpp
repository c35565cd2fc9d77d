/*
 * Names every style class that the moderator screen's widgets carry, as `velto-mod-` strings, and
 * declares the two functions that return style sheet text for a root unit. Widgets in the floor
 * zone, the next zone, the seat squares and the panels list add these names to their style
 * contexts, and the sheet's rules select on the same strings, so a name must match on both sides.
 * Some classes are fixed when a widget is built. Others are toggled on every fill, such as the
 * dot, ink, compact and phone classes. SEAT and SEAT_ICON are also used as prefixes for class
 * names built at run time.
 */
#pragma once

// The moderator screen's style classes and the style sheet that draws them,
// made from the tokens for one root unit.

#include <string>

namespace velto::screens::moderator {

namespace css {
// Added to the call widget when the next zone packs it at its foot, and removed again when the
// zone lets it go, so the widget does not keep it elsewhere.
inline constexpr const char* CALL_FOOT = "velto-mod-call-foot";
inline constexpr const char* CATEGORY_LINE = "velto-mod-category-line";
// Always on a zone head's dot. At most one of the three classes below is added with it, by the
// zone's state; with no state the dot is hidden.
inline constexpr const char* DOT = "velto-mod-dot";
inline constexpr const char* DOT_EMPTY = "velto-mod-dot-empty";
inline constexpr const char* DOT_LIVE = "velto-mod-dot-live";
inline constexpr const char* DOT_OK = "velto-mod-dot-ok";
inline constexpr const char* FLOOR = "velto-mod-floor";
inline constexpr const char* FLOOR_EMPTY = "velto-mod-floor-empty";
inline constexpr const char* FLOOR_EMPTY_TITLE = "velto-mod-floor-empty-title";
// StartHead toggles the three HEAD_ size classes together, so exactly one of them is on at a time,
// matching the head's size.
inline constexpr const char* HEAD_LG = "velto-mod-head-lg";
inline constexpr const char* HEAD_LINE = "velto-mod-head-line";
inline constexpr const char* HEAD_MD = "velto-mod-head-md";
inline constexpr const char* HEAD_TEAM = "velto-mod-head-team";
inline constexpr const char* HEAD_TITLE = "velto-mod-head-title";
inline constexpr const char* HEAD_XL = "velto-mod-head-xl";
// Ink classes colour text or icons. OK, WARN and ERR also follow a device's tone in the panels
// list, where any tone other than ok or warn gets ERR.
inline constexpr const char* INK_BLUE = "velto-mod-ink-blue";
inline constexpr const char* INK_ERR = "velto-mod-ink-err";
inline constexpr const char* INK_LIVE = "velto-mod-ink-live";
// Put on a new category's eyebrow and name in both zones' category headings.
inline constexpr const char* INK_NEWCAT = "velto-mod-ink-newcat";
inline constexpr const char* INK_OK = "velto-mod-ink-ok";
inline constexpr const char* INK_WARN = "velto-mod-ink-warn";
inline constexpr const char* LANE_HEAD = "velto-mod-lane-head";
inline constexpr const char* LANE_ROW = "velto-mod-lane-row";
inline constexpr const char* LANE_ROW_LANE = "velto-mod-lane-row-lane";
inline constexpr const char* LANE_ROW_TITLE = "velto-mod-lane-row-title";
inline constexpr const char* LIST = "velto-mod-list";
inline constexpr const char* LIST_BOUNDARY = "velto-mod-list-boundary";
inline constexpr const char* LIST_HEAD = "velto-mod-list-head";
inline constexpr const char* LIST_NOTE = "velto-mod-list-note";
inline constexpr const char* LIST_ROW = "velto-mod-list-row";
inline constexpr const char* LIST_ROW_FLOOR = "velto-mod-list-row-floor";
inline constexpr const char* LIST_ROW_NEXT = "velto-mod-list-row-next";
inline constexpr const char* NEWCAT_COUNT = "velto-mod-newcat-count";
inline constexpr const char* NEWCAT_COUNT_WORD = "velto-mod-newcat-count-word";
inline constexpr const char* NEWCAT_DIM = "velto-mod-newcat-dim";
inline constexpr const char* NEWCAT_HEAD = "velto-mod-newcat-head";
inline constexpr const char* NEWCAT_INLINE = "velto-mod-newcat-inline";
inline constexpr const char* NEWCAT_NAME = "velto-mod-newcat-name";
inline constexpr const char* NEWCAT_PANEL = "velto-mod-newcat-panel";
inline constexpr const char* NEWCAT_POSITION = "velto-mod-newcat-position";
inline constexpr const char* NEWCAT_ROWS = "velto-mod-newcat-rows";
inline constexpr const char* NEWCAT_VALUE = "velto-mod-newcat-value";
inline constexpr const char* NEXT = "velto-mod-next";
inline constexpr const char* NEXT_BODY = "velto-mod-next-body";
inline constexpr const char* PANEL_BLOCK = "velto-mod-panel-block";
inline constexpr const char* PLACE_ROW = "velto-mod-place-row";
// Always on a seat's plate. Also a prefix: the plate gets `velto-mod-seat-` plus its state's word,
// and the sheet needs a rule for each such derived name.
inline constexpr const char* SEAT = "velto-mod-seat";
inline constexpr const char* SEATS = "velto-mod-seats";
inline constexpr const char* SEAT_BADGE = "velto-mod-seat-badge";
inline constexpr const char* SEAT_BODY = "velto-mod-seat-body";
// Exactly one of ERR and WARN is on a shown badge: ERR when the place has no device, WARN for any
// other device that is not online.
inline constexpr const char* SEAT_BADGE_ERR = "velto-mod-seat-badge-err";
inline constexpr const char* SEAT_BADGE_WARN = "velto-mod-seat-badge-warn";
inline constexpr const char* SEAT_CODE = "velto-mod-seat-code";
// Toggled together with SEAT_PHONE on both the plate and the face of a seat, so both layers take
// the same size.
inline constexpr const char* SEAT_COMPACT = "velto-mod-seat-compact";
// Always on a seat's glyph, and a prefix: the glyph also gets `velto-mod-seat-icon-` plus the
// state's word.
inline constexpr const char* SEAT_ICON = "velto-mod-seat-icon";
inline constexpr const char* SEAT_NO_DEVICE = "velto-mod-seat-no-device";
inline constexpr const char* SEAT_PHONE = "velto-mod-seat-phone";
inline constexpr const char* SEAT_WORD = "velto-mod-seat-word";
// On every scrolling zone body, whether or not it overflows.
inline constexpr const char* SLOT_SCROLL = "velto-mod-slot-scroll";
// Shrinks a chip used inside a row, such as a lane row's state, a next lane's state or a panels
// list place.
inline constexpr const char* SMALL_CHIP = "velto-mod-small-chip";
inline constexpr const char* START_HEAD = "velto-mod-start-head";
inline constexpr const char* STRIP = "velto-mod-strip";
inline constexpr const char* STRIP_BOUNDARY = "velto-mod-strip-boundary";
inline constexpr const char* STRIP_NOTE = "velto-mod-strip-note";
inline constexpr const char* STRIP_NUMBER = "velto-mod-strip-number";
inline constexpr const char* STRIP_SQUARE = "velto-mod-strip-square";
inline constexpr const char* TEASER = "velto-mod-teaser";
inline constexpr const char* TEASER_NAME = "velto-mod-teaser-name";
inline constexpr const char* TIME_FACTS = "velto-mod-time-facts";
// The three zone classes are set again each time a zone is built. The floor zone puts them on
// itself, the next zone on its body box; the teaser only takes ZONE_PHONE.
inline constexpr const char* ZONE_COMPACT = "velto-mod-zone-compact";
inline constexpr const char* ZONE_HEAD = "velto-mod-zone-head";
inline constexpr const char* ZONE_HEAD_END = "velto-mod-zone-head-end";
inline constexpr const char* ZONE_PHONE = "velto-mod-zone-phone";
inline constexpr const char* ZONE_PORTRAIT = "velto-mod-zone-portrait";
inline constexpr const char* SCREEN = "velto-mod-screen";
inline constexpr const char* STRIP_BAR = "velto-mod-strip-bar";
inline constexpr const char* STRIP_POSITION = "velto-mod-strip-position";
inline constexpr const char* DOCK = "velto-mod-dock";
inline constexpr const char* DOCK_ROW = "velto-mod-dock-row";
inline constexpr const char* DOCK_RULE = "velto-mod-dock-rule";
inline constexpr const char* ZONE_RULE = "velto-mod-zone-rule";
inline constexpr const char* CALL_BOX = "velto-mod-call-box";
inline constexpr const char* CALL_SENTENCE = "velto-mod-call-sentence";
inline constexpr const char* ASIDE_CARD = "velto-mod-aside-card";
inline constexpr const char* WARN_ICON = "velto-mod-warn-icon";
inline constexpr const char* STATE_PAD = "velto-mod-state-pad";
}  // namespace css

// Returns the whole sheet for the moderator screen, the panels list's rules included; rootUnit is
// the unit the tokens are worked out from.
std::string moderatorCss(int rootUnit);

// What the panels list needs; part of moderatorCss, and loaded by any other
// screen that shows the list.
std::string panelsListCss(int rootUnit);

}  // namespace velto::screens::moderator
