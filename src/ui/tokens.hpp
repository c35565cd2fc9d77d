#pragma once

#include "shared/tone.hpp"

// The hall's visual vocabulary. Every colour, size, face and timing a screen
// shows comes from here by name, so a misspelt token does not compile and the
// whole hall changes in one place.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velto::ui {

// ---------------------------------------------------------------- colours ---

struct Rgba {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  double alpha = 1.0;

  constexpr bool operator==(const Rgba&) const = default;
  // "#rrggbb", or "rgba(r,g,b,a)" when not opaque; locale-independent.
  std::string css() const;
};

constexpr Rgba hex(std::uint32_t rgb, double alpha = 1.0) {
  return Rgba{static_cast<std::uint8_t>((rgb >> 16) & 0xff),
              static_cast<std::uint8_t>((rgb >> 8) & 0xff), static_cast<std::uint8_t>(rgb & 0xff),
              alpha};
}

// Brand colours reach the screens only through the zaru tokens below.
namespace brand {
inline constexpr Rgba BLUE = hex(0x1436b9);
inline constexpr Rgba BLUE_PRESSED = hex(0x0d2585);
inline constexpr Rgba BLUE_DEEP = hex(0x0a1b5e);
inline constexpr Rgba RED = hex(0xc20022);
inline constexpr Rgba NAVY = hex(0x0b1533);

// The mark: a square split at 135°, blue upper left, red lower right.
struct Mark {
  int side;
  int radius;
};
inline constexpr Mark MARK_BAR{26, 3};
inline constexpr Mark MARK_PAIRING{30, 4};
}  // namespace brand

namespace color {
inline constexpr Rgba BLUE = brand::BLUE;
inline constexpr Rgba BLUE_PRESS = brand::BLUE_PRESSED;
inline constexpr Rgba BLUE_DEEP = brand::BLUE_DEEP;
inline constexpr Rgba BLUE_TINT = hex(0xe8edfc);
inline constexpr Rgba BLUE_LINE = hex(0xa9b8ef);
inline constexpr Rgba ON_BLUE = hex(0xffffff);
inline constexpr Rgba LIVE = BLUE;
inline constexpr Rgba LIVE_TINT = hex(0xeef2fd);
inline constexpr Rgba NEWCAT = hex(0x0f5b66);
inline constexpr Rgba NEWCAT_INK = hex(0xffffff);
inline constexpr Rgba NEWCAT_DIM = hex(0xa8d3d6);
inline constexpr Rgba NEWCAT_TINT = hex(0xe2f0f1);
inline constexpr Rgba RAIL = brand::NAVY;
inline constexpr Rgba RAIL_2 = hex(0x1c2748);
inline constexpr Rgba RAIL_INK = hex(0xffffff);
inline constexpr Rgba RAIL_DIM = hex(0xa9b3ca);
inline constexpr Rgba RAIL_OK = hex(0x4fd39b);
inline constexpr Rgba RAIL_WARN = hex(0xf4b938);
inline constexpr Rgba INK = brand::NAVY;
inline constexpr Rgba INK_2 = hex(0x3a4560);
inline constexpr Rgba INK_3 = hex(0x5d6880);
inline constexpr Rgba SHEET = hex(0xffffff);
inline constexpr Rgba SIDE = hex(0xf3f5f8);
inline constexpr Rgba FLOOR = hex(0xe7ebf1);
inline constexpr Rgba SUNK = hex(0xf5f7fb);
inline constexpr Rgba RULE = hex(0xdde1e9);
inline constexpr Rgba RULE_2 = hex(0xb8c0cf);
inline constexpr Rgba SCRIM = hex(0x0b1533, 0.42);
}  // namespace color

struct Shadow {
  int dx;
  int dy;
  int blur;
  Rgba color;
};
inline constexpr Shadow SHADOW_SHEET{0, 12, 40, hex(0x0b1533, 0.22)};

// ------------------------------------------------------------------ tones ---

// The shared tone type; controls that take fewer tones say which.
using Tone = shared::Tone;

struct ToneColors {
  Rgba ink;   // text and icon
  Rgba tint;  // face
  Rgba line;  // frame; for live, the 4 px bar along the left edge
  std::optional<Rgba> fill;
};

namespace tone {
inline constexpr ToneColors OK{hex(0x0b6e4e), hex(0xe2f3eb), hex(0x94cdb5), std::nullopt};
inline constexpr ToneColors WARN{hex(0x7d5200), hex(0xfff2d2), hex(0xe6bd5c), hex(0xf4b938)};
inline constexpr ToneColors ERR{hex(0x8a1240), hex(0xf8e6ee), hex(0xd99ab5), hex(0xa3164c)};
inline constexpr ToneColors INFO{color::BLUE, color::BLUE_TINT, color::BLUE_LINE, std::nullopt};
inline constexpr ToneColors MUTE{hex(0x5d6880), hex(0xeef0f4), color::RULE_2, std::nullopt};
// Live is a look for chips and attention, not a state tone: body ink on the
// live tint, its mark in the live colour.
inline constexpr ToneColors LIVE{color::INK, color::LIVE_TINT, color::LIVE, std::nullopt};
}  // namespace tone

constexpr const ToneColors& toneColors(Tone t) {
  switch (t) {
    case Tone::Ok:
      return tone::OK;
    case Tone::Warn:
      return tone::WARN;
    case Tone::Err:
      return tone::ERR;
    case Tone::Info:
      return tone::INFO;
    case Tone::Mute:
      return tone::MUTE;
    case Tone::Live:
      break;
  }
  return tone::LIVE;
}

// "ok", "warn", "err", "info", "mute", "live".
std::string_view toneName(Tone t);

inline constexpr std::array<Tone, 6> ALL_TONES{Tone::Ok,   Tone::Warn, Tone::Err,
                                               Tone::Info, Tone::Mute, Tone::Live};

// ------------------------------------------------------------------ focus ---

namespace focus {
inline constexpr Rgba COLOR = color::BLUE;
inline constexpr int WIDTH = 3;
inline constexpr int OFFSET = 2;
// Controls flush inside a group draw the ring inside their edge.
inline constexpr int OFFSET_INSET = -3;
}  // namespace focus

// ---------------------------------------------------- sizes, space, radii ---

// All in px; they do not follow the root unit.
namespace size {
inline constexpr int TOUCH_MIN = 48;
inline constexpr int TOUCH = 56;
inline constexpr int TOUCH_PRIMARY = 76;
inline constexpr int TOUCH_HERO = 92;
inline constexpr int SBAR_H = 60;
inline constexpr int ROW = 72;
inline constexpr int ROW_LIST = 64;
inline constexpr int CHIP_H = 32;
}  // namespace size

// There is no step 7.
namespace space {
inline constexpr int S_1 = 4;
inline constexpr int S_2 = 8;
inline constexpr int S_3 = 12;
inline constexpr int S_4 = 16;
inline constexpr int S_5 = 20;
inline constexpr int S_6 = 24;
inline constexpr int S_8 = 32;
}  // namespace space

namespace radius {
inline constexpr int SM = 4;
inline constexpr int MD = 6;
inline constexpr int LG = 10;
inline constexpr int XL = 12;
inline constexpr int PILL = 999;
}  // namespace radius

// ------------------------------------------------------------------- type ---

// One root unit is 16 px, 17 px on a large window (see rootUnitFor).
inline constexpr int ROOT_UNIT = 16;
inline constexpr int ROOT_UNIT_LARGE = 17;
inline constexpr int LARGE_MIN_WIDTH = 1200;
inline constexpr int LARGE_MIN_HEIGHT = 760;

constexpr int rootUnitFor(int width, int height) {
  return width >= LARGE_MIN_WIDTH && height >= LARGE_MIN_HEIGHT ? ROOT_UNIT_LARGE : ROOT_UNIT;
}

// A length in root units; it becomes px only against a root unit.
struct Rem {
  double value;
  constexpr double px(int rootUnit) const { return value * rootUnit; }
};

namespace type {
inline constexpr Rem T_XS{0.875};
inline constexpr Rem T_SM{1};
inline constexpr Rem T_MD{1.125};
inline constexpr Rem T_LG{1.375};
inline constexpr Rem T_XL{1.75};
inline constexpr Rem T_2XL{2.5};
inline constexpr Rem T_BIG{2.875};
inline constexpr Rem T_NUM{3.5};
inline constexpr Rem T_HERO{5.5};
inline constexpr Rem T_EYEBROW{0.8125};
inline constexpr double LEADING = 1.3;
inline constexpr double TRACKING_SLOT_EM = 0.09;
// Names and titles sit a little tighter; big numbers and heroes on one line.
inline constexpr double NAME_TRACKING_EM = -0.005;
inline constexpr double NAME_LEADING = 1.1;
inline constexpr double NUM_LEADING = 1.0;
}  // namespace type

namespace weight {
inline constexpr int TEXT = 400;
inline constexpr int STRONG = 600;
inline constexpr int NAME = 700;
inline constexpr int NUM = 600;
inline constexpr int NUM_STRONG = 800;
// Plex Mono ships 600 and 500; the mono role always asks for 600.
inline constexpr int MONO = 600;
}  // namespace weight

// Percent of the normal width, on Archivo's wdth axis.
namespace width {
inline constexpr int NORMAL = 100;
inline constexpr int NAME = 86;
inline constexpr int NUM = 78;
}  // namespace width

// Family names as the program registers them (see ui/fonts).
inline constexpr const char* FAMILY_ARCHIVO = "Archivo";
inline constexpr const char* FAMILY_PLEX_MONO = "IBM Plex Mono";

enum class FontRole { Text, Name, Num, Mono };

struct FontRoleStyle {
  // Family list, ours first, then the fallbacks for missing glyphs.
  const char* families;
  const char* primaryFamily;
  int weight;
  int strongWeight;
  int widthPercent;
};

namespace font {
inline constexpr FontRoleStyle TEXT{"Archivo,sans-serif", FAMILY_ARCHIVO, weight::TEXT,
                                    weight::STRONG, width::NORMAL};
inline constexpr FontRoleStyle NAME{"Archivo,Arial Narrow,sans-serif", FAMILY_ARCHIVO, weight::NAME,
                                    weight::NAME, width::NAME};
inline constexpr FontRoleStyle NUM{"Archivo,Arial Narrow,sans-serif", FAMILY_ARCHIVO, weight::NUM,
                                   weight::NUM_STRONG, width::NUM};
inline constexpr FontRoleStyle MONO{"IBM Plex Mono,DejaVu Sans Mono,monospace", FAMILY_PLEX_MONO,
                                    weight::MONO, weight::MONO, width::NORMAL};
// Every figure is tabular, so columns align and a changing number keeps its width.
inline constexpr const char* FEATURES = "tnum";
}  // namespace font

constexpr const FontRoleStyle& fontRoleStyle(FontRole role) {
  switch (role) {
    case FontRole::Text:
      return font::TEXT;
    case FontRole::Name:
      return font::NAME;
    case FontRole::Num:
      return font::NUM;
    case FontRole::Mono:
      break;
  }
  return font::MONO;
}

// ----------------------------------------------------------------- motion ---

struct CubicBezier {
  double x1, y1, x2, y2;
};

namespace easing {
inline constexpr CubicBezier EASE{0.25, 0.1, 0.25, 1};
inline constexpr CubicBezier EASE_OUT{0, 0, 0.58, 1};
inline constexpr CubicBezier GLOW{0.2, 0.7, 0.3, 1};
inline constexpr CubicBezier POP{0.2, 0.9, 0.3, 1.35};  // overshoots
}  // namespace easing

struct Motion {
  int ms;
  // None for the still outline that replaces motion.
  std::optional<CubicBezier> easing;
};

namespace motion {
inline constexpr Motion UI{120, easing::EASE};
inline constexpr Motion GLOW{560, easing::GLOW};
inline constexpr Motion POP{420, easing::POP};
inline constexpr Motion FLASH{600, easing::EASE_OUT};
inline constexpr Motion REDUCED{2000, std::nullopt};
}  // namespace motion

// Where an easing curve stands at progress `t` (0..1): the curve's y for x = t.
double easeAt(const CubicBezier& curve, double t);

// --------------------------------------------------------------- stacking ---

namespace stack {
inline constexpr int BAR = 10;
inline constexpr int LAYER = 100;
}  // namespace stack

// ------------------------------------------------------- the kit's measures ---

// What the controls of the kit are made of. A control reads its measures here
// and nowhere else; sizes in px stay put, `Rem` sizes follow the root unit.
namespace kit {

namespace icon {
// Without a size of its own a glyph is this much of the text around it.
inline constexpr double TEXT_SCALE = 1.15;
inline constexpr double STROKE = 2.25;
inline constexpr int VIEWBOX = 24;  // the glyphs are drawn on a 24 px grid
}  // namespace icon

namespace button {
struct Size {
  int minHeight;
  int padX;
  Rem text;
  int weight;
  int gap;        // between icon and label
  double iconEm;  // the icon's side, in the label's em
};
inline constexpr Size SM{size::TOUCH_MIN, space::S_4, type::T_SM, weight::STRONG, space::S_3, 1.25};
inline constexpr Size MD{size::TOUCH, space::S_4, Rem{1.0625}, weight::STRONG, space::S_3, 1.25};
inline constexpr Size LG{size::TOUCH_PRIMARY, space::S_6, type::T_LG,
                         weight::STRONG,      space::S_3, 1.25};
inline constexpr Size HERO{size::TOUCH_HERO, space::S_8, Rem{2}, weight::NAME, space::S_4, 1.05};
inline constexpr int MIN_WIDTH = size::TOUCH_MIN;
inline constexpr int ICON_ONLY_MIN_WIDTH = size::TOUCH;
inline constexpr double FRAME = 1.5;
inline constexpr int RADIUS = radius::MD;
inline constexpr double LEADING = 1.15;
inline constexpr int REASON_GAP = space::S_1;
}  // namespace button

namespace chip {
inline constexpr int HEIGHT = size::CHIP_H;
inline constexpr int PAD_X = space::S_3;
inline constexpr int GAP = space::S_2;
inline constexpr int PLAIN_GAP = 6;
inline constexpr double FRAME = 1;
inline constexpr Rem TEXT{0.9375};
inline constexpr double PLAIN_LEADING = 1.25;
inline constexpr double PLAIN_ICON_DROP_EM = 0.05;
inline constexpr int LIVE_BAR = 4;
}  // namespace chip

namespace bib {
struct Size {
  int height;
  int minWidth;
  double frame;
  double numberShare;  // the number's size, as a share of the plate's height
};
inline constexpr Size XS{26, 30, 1.5, 0.57};
inline constexpr Size SM{36, 40, 2, 0.57};
inline constexpr Size MD{48, 52, 2, 0.57};
inline constexpr Size LG{76, 84, 3, 0.57};
inline constexpr Size XL{116, 128, 3, 0.66};
inline constexpr double PAD_SHARE = 0.12;  // padding left and right, of the height
inline constexpr double STRIKE_EM = 0.08;
inline constexpr int RADIUS = radius::SM;
}  // namespace bib

namespace input {
inline constexpr double FRAME = 1.5;
inline constexpr int RADIUS = radius::MD;
inline constexpr int GAP = space::S_1;
inline constexpr int PAD_X = space::S_4;
inline constexpr int MIN_HEIGHT = size::TOUCH;
inline constexpr double ERROR_LINE_EM = 1.4;  // reserved even without an error
inline constexpr double CODE_TRACKING_EM = 0.06;
// The plus judge's area cell.
inline constexpr int CELL_HEIGHT = size::TOUCH;
inline constexpr Rem CELL_TEXT{1.625};
inline constexpr int CELL_PAD = space::S_2;
inline constexpr Rem CELL_ERROR_TEXT{0.6875};
inline constexpr double CELL_ERROR_LEADING = 1.1;
inline constexpr int CELL_ERROR_SIDE = 2;
inline constexpr int CELL_ERROR_BOTTOM = 1;
inline constexpr double CELL_RAISE_EM = 0.9;
// Select: room on the right for the chevron, which stands 16 px in.
inline constexpr int SELECT_PAD_RIGHT = 44;
inline constexpr int SELECT_CHEVRON_RIGHT = space::S_4;
}  // namespace input

namespace segmented {
inline constexpr double FRAME = 1.5;
inline constexpr int PAD_X = space::S_4;
inline constexpr int GAP = space::S_2;
inline constexpr int RING = 2;
inline constexpr int MIN_SIDE = size::TOUCH_MIN;
}  // namespace segmented

namespace tabs {
inline constexpr int GAP = space::S_1;
inline constexpr int MIN_HEIGHT = size::TOUCH;
inline constexpr int PAD_X = space::S_5;
inline constexpr int PAD_X_NARROW = space::S_3;
inline constexpr int NARROW_MAX_WIDTH = 900;  // window width at which tabs tighten
inline constexpr int RADIUS = radius::SM;
inline constexpr int BAR = 4;
inline constexpr int BAR_INSET = space::S_3;
inline constexpr int BAR_RADIUS = 2;
inline constexpr int PANEL_GAP = space::S_4;
inline constexpr int BOTTOM_MIN_HEIGHT = 60;
inline constexpr int BOTTOM_PAD_X = space::S_1;
inline constexpr int BOTTOM_PAD_Y = 2;
inline constexpr Rem BOTTOM_TEXT{0.75};
// The count's round badge; in a bottom bar it sits on the icon's corner,
// the icon's box widened by BADGE_ROOM on either side to make room for it.
inline constexpr int BADGE = 22;
inline constexpr int BADGE_PAD_X = 4;
inline constexpr Rem BADGE_TEXT{0.75};
inline constexpr int BADGE_ROOM = 16;
}  // namespace tabs

namespace tile {
inline constexpr int HEAD_MIN_HEIGHT = size::TOUCH_MIN;
inline constexpr int GAP = space::S_2;
inline constexpr int HEAD_PAD_TOP = space::S_2;
inline constexpr int HEAD_PAD_RIGHT = space::S_4;
inline constexpr int HEAD_PAD_LEFT = space::S_5;
inline constexpr int ICON = 22;
inline constexpr Rem TITLE{1.25};
inline constexpr int CHEVRON = 20;
inline constexpr int STRIPE = 4;
inline constexpr int BODY_PAD_TOP = space::S_2;
inline constexpr int BODY_PAD_X = space::S_5;
inline constexpr int BODY_PAD_BOTTOM = space::S_4;
inline constexpr int FADE = 28;  // the faded end of a body with more below
}  // namespace tile

}  // namespace kit

// -------------------------------------------------------------------- css ---

// CSS classes the generated style sheet defines.
namespace css {
inline constexpr const char* PAGE = "zaru-page";
inline constexpr const char* LOADING = "zaru-loading";
inline constexpr const char* SKELETON_BAR = "zaru-skeleton-bar";
inline constexpr const char* SKELETON_HEAD = "zaru-skeleton-head";

// Layout classes the window carries (see ui/layout).
inline constexpr const char* PHONE = "zaru-phone";
inline constexpr const char* PHONE_LANDSCAPE = "zaru-phone-landscape";
inline constexpr const char* PORTRAIT = "zaru-portrait";
inline constexpr const char* COARSE = "zaru-coarse";
inline constexpr const char* HOVER = "zaru-hover-pointer";
inline constexpr const char* REDUCED_MOTION = "zaru-reduced-motion";
inline constexpr const char* TABS_NARROW = "zaru-tabs-narrow";

// Text.
inline constexpr const char* TEXT = "zaru-text";
inline constexpr const char* TEXT_LABEL = "zaru-text-label";
inline constexpr const char* TEXT_EYEBROW = "zaru-text-eyebrow";
inline constexpr const char* INK = "zaru-ink";
inline constexpr const char* INK_2 = "zaru-ink-2";
inline constexpr const char* INK_3 = "zaru-ink-3";
// "zaru-size-xs" ... "zaru-size-hero", see sizeClass().

inline constexpr const char* ICON = "zaru-icon";

inline constexpr const char* BUTTON = "zaru-button";
inline constexpr const char* BUTTON_COLUMN = "zaru-button-column";
inline constexpr const char* PRIMARY = "zaru-primary";
inline constexpr const char* SECONDARY = "zaru-secondary";
inline constexpr const char* QUIET = "zaru-quiet";
inline constexpr const char* DANGER = "zaru-danger";
inline constexpr const char* INVERSE = "zaru-inverse";
inline constexpr const char* SM = "zaru-sm";
inline constexpr const char* MD = "zaru-md";
inline constexpr const char* LG = "zaru-lg";
inline constexpr const char* HERO = "zaru-hero";
inline constexpr const char* ICON_ONLY = "zaru-icon-only";
inline constexpr const char* PRESSED = "zaru-pressed";
inline constexpr const char* WORKING = "zaru-working";
inline constexpr const char* REASON = "zaru-reason";

inline constexpr const char* CHIP = "zaru-chip";
inline constexpr const char* CHIP_PLAIN = "zaru-chip-plain";
// "zaru-chip-ok" ... "zaru-chip-live", see chipToneClass().

inline constexpr const char* BIB = "zaru-bib";

inline constexpr const char* FIELD = "zaru-field";
inline constexpr const char* FIELD_LABEL = "zaru-field-label";
inline constexpr const char* FIELD_HINT = "zaru-field-hint";
inline constexpr const char* FIELD_ERROR = "zaru-field-error";
inline constexpr const char* WELL = "zaru-well";
inline constexpr const char* CELL = "zaru-cell";
inline constexpr const char* CELL_ERROR = "zaru-cell-error";
inline constexpr const char* INVALID = "zaru-invalid";
inline constexpr const char* MONO = "zaru-mono";
inline constexpr const char* CODE = "zaru-code";
inline constexpr const char* SELECT = "zaru-select";

inline constexpr const char* SEGMENTED = "zaru-segmented";
inline constexpr const char* OPTION = "zaru-option";
inline constexpr const char* CHOSEN = "zaru-chosen";

inline constexpr const char* TABS = "zaru-tabs";
inline constexpr const char* TABLIST = "zaru-tablist";
inline constexpr const char* TABLIST_BOTTOM = "zaru-tablist-bottom";
inline constexpr const char* TAB = "zaru-tab";
inline constexpr const char* TAB_BOTTOM = "zaru-tab-bottom";
inline constexpr const char* SELECTED = "zaru-selected";
inline constexpr const char* TAB_PANEL = "zaru-tab-panel";
inline constexpr const char* TAB_BADGE = "zaru-tab-badge";
inline constexpr const char* TAB_ALERT = "zaru-tab-alert";
// A scrolling region that is a Tab stop while it overflows.
inline constexpr const char* SCROLL_STOP = "zaru-scroll-stop";

inline constexpr const char* TILE = "zaru-tile";
inline constexpr const char* TILE_HEAD = "zaru-tile-head";
inline constexpr const char* TILE_OPEN = "zaru-tile-open";
inline constexpr const char* TILE_TITLE = "zaru-tile-title";
inline constexpr const char* TILE_ICON = "zaru-tile-icon";
inline constexpr const char* TILE_BODY = "zaru-tile-body";
inline constexpr const char* TILE_HOVER = "zaru-tile-hover";
inline constexpr const char* TILE_WARN = "zaru-tile-warn";
inline constexpr const char* TILE_ERR = "zaru-tile-err";
}  // namespace css

// The scale's steps a `Text` or a field's value can take.
enum class TextSize { Xs, Sm, Md, Lg, Xl, X2l, Num, Hero };
Rem textSizeRem(TextSize size);
std::string sizeClass(TextSize size);

std::string chipToneClass(Tone t);

// "zaru-tone-ok" and so on: the tone's ink as text colour, its tint as face,
// its line as border colour.
std::string toneClass(Tone t);

// The GTK style sheet for one root unit (16 or 17 px).
std::string themeCss(int rootUnit);

}  // namespace velto::ui
