/*
 * Builds the GTK style sheet for the UI from design tokens and supplies the helpers other UI code
 * uses for tone and size class names, CSS colours and easing curves. themeCss creates one Sheet
 * and calls the section writers (page, text, buttons, chips, bibs, fields, segmented, tabs, tiles)
 * in a fixed order. Each writer appends selector blocks whose values come from the token tables,
 * with rem sizes turned into pixels against the root unit. Where two rules have equal specificity,
 * the later one wins in CSS, so the order of sections and of rules within a section decides which
 * look applies.
 */
#include "ui/tokens.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>
#include <utility>
#include <vector>

namespace velto::ui {

namespace {

// GTK reads CSS numbers with a decimal point whatever the process locale, so
// numbers are written with to_chars, never with streams or printf.
std::string number(double value) {
  // 32 chars is room for the shortest round-trip form of any double, e.g. 1.5 -> "1.5" and 12.0 ->
  // "12"; if to_chars still fails, the value is written as "0".
  char buf[32];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  return ec == std::errc{} ? std::string(buf, end) : std::string("0");
}

std::string px(double value) {
  return number(value) + "px";
}

// Only the low four bits are used, so for a channel of 0x3a, passing it shifted right by 4 gives
// '3' and passing it whole gives 'a'.
char hexDigit(unsigned v) {
  return "0123456789abcdef"[v & 0xf];
}

// "Archivo,Arial Narrow,sans-serif" -> "Archivo", "Arial Narrow", sans-serif
std::string cssFamilies(std::string_view list) {
  // Each comma-separated name is quoted unless it is one of the three generic CSS families, which
  // must stay bare keywords; an empty list yields an empty string.
  std::string out;
  while (!list.empty()) {
    auto comma = list.find(',');
    auto name = list.substr(0, comma);
    if (!out.empty()) out += ", ";
    bool generic = name == "sans-serif" || name == "serif" || name == "monospace";
    out += generic ? std::string(name) : "\"" + std::string(name) + "\"";
    // When no comma remains, the last name has just been written, so the list is emptied to end
    // the loop.
    list = comma == std::string_view::npos ? std::string_view{} : list.substr(comma + 1);
  }
  return out;
}

}  // namespace

std::string Rgba::css() const {
  // Opaque colours become #rrggbb; anything with alpha below 1 becomes rgba() with decimal
  // channels and an alpha written through number(), e.g. alpha 0.5 -> "rgba(r,g,b,0.5)".
  if (alpha >= 1.0) {
    return std::string{'#',         hexDigit(r >> 4u), hexDigit(r), hexDigit(g >> 4u),
                       hexDigit(g), hexDigit(b >> 4u), hexDigit(b)};
  }
  return "rgba(" + std::to_string(r) + "," + std::to_string(g) + "," + std::to_string(b) + "," +
         number(alpha) + ")";
}

std::string_view toneName(Tone t) {
  switch (t) {
    case Tone::Ok:
      return "ok";
    case Tone::Warn:
      return "warn";
    case Tone::Err:
      return "err";
    case Tone::Info:
      return "info";
    case Tone::Mute:
      return "mute";
    case Tone::Live:
      // Live breaks to the shared return below, so Live and any value outside the named cases both
      // yield "live".
      break;
  }
  return "live";
}

std::string toneClass(Tone t) {
  return "zaru-tone-" + std::string(toneName(t));
}

double easeAt(const CubicBezier& c, double t) {
  // Inputs outside (0, 1) are clamped to the curve's end points before any solving.
  if (t <= 0) return 0;
  if (t >= 1) return 1;
  // x(s) grows monotonically for control points with x in [0, 1], so a few
  // bisection steps find the s whose x is t; y(s) is the answer.
  auto bezier = [](double p1, double p2, double s) {
    // Cubic Bezier term with fixed end points 0 and 1: 3(1-s)^2 s p1 + 3(1-s) s^2 p2 + s^3.
    double r = 1 - s;
    return 3 * r * r * s * p1 + 3 * r * s * s * p2 + s * s * s;
  };
  double lo = 0, hi = 1, s = t;
  // Each pass halves [lo, hi], so 40 passes narrow s to within 2^-40 of the s whose x(s) equals t.
  for (int i = 0; i < 40; ++i) {
    s = (lo + hi) / 2;
    if (bezier(c.x1, c.x2, s) < t) {
      lo = s;
    } else {
      hi = s;
    }
  }
  // The y of the last midpoint is returned; for a curve with y1 = x1 and y2 = x2 this is t itself.
  return bezier(c.y1, c.y2, s);
}

Rem textSizeRem(TextSize size) {
  switch (size) {
    case TextSize::Xs:
      return type::T_XS;
    case TextSize::Sm:
      return type::T_SM;
    case TextSize::Md:
      return type::T_MD;
    case TextSize::Lg:
      return type::T_LG;
    case TextSize::Xl:
      return type::T_XL;
    case TextSize::X2l:
      return type::T_2XL;
    case TextSize::Num:
      return type::T_NUM;
    case TextSize::Hero:
      // Hero breaks to the shared return, so Hero and any unnamed value both map to T_HERO.
      break;
  }
  return type::T_HERO;
}

std::string sizeClass(TextSize size) {
  // Indexed by the enum's integer value, so the names must keep TextSize's declaration order, Xs
  // through Hero.
  constexpr const char* NAMES[] = {"xs", "sm", "md", "lg", "xl", "2xl", "num", "hero"};
  return std::string("zaru-size-") + NAMES[static_cast<int>(size)];
}

std::string chipToneClass(Tone t) {
  return "zaru-chip-" + std::string(toneName(t));
}

namespace {

// The style sheet as rules of declarations; every value is a token.
class Sheet {
 public:
  using Decls = std::vector<std::pair<const char*, std::string>>;

  // Appends one block; declarations come out in the order given, so a later declaration of the
  // same property in one block overrides an earlier one.
  void rule(const std::string& selector, const Decls& decls) {
    out_ += selector + " {\n";
    for (const auto& [property, value] : decls)
      out_ += "  " + std::string(property) + ": " + value + ";\n";
    out_ += "}\n";
  }
  // Moves the accumulated text out; call it once, after every rule has been written.
  std::string take() { return std::move(out_); }

 private:
  std::string out_;
};

std::string cls(const char* name) {
  return "." + std::string(name);
}

// GTK lays out borders in whole pixels (it drops the fraction) while it
// draws them as given; a minimum size counts the content box only. So a box
// of `outer` px with this frame and padding asks for this content height.
std::string contentMin(int outer, double frame, int padding = 0) {
  // Example: a 44 px box with a 1.5 px frame and no padding asks for 44 - 2*1 - 0 = 42 px of
  // content, since only the whole pixels of the frame take layout space.
  return px(outer - 2 * std::floor(frame) - 2 * padding);
}

std::string border(double width, const Rgba& color, const char* style = "solid") {
  return px(width) + " " + style + " " + color.css();
}

std::string families(FontRole role) {
  return cssFamilies(fontRoleStyle(role).families);
}

// The focus ring: 3 px of blue, 2 px outside the edge, following the corner,
// or inside the edge for controls that sit flush in a group.
void focusRing(Sheet& sheet, const std::string& selector, int cornerRadius, bool inset) {
  // For an 8 px corner and an offset of 2 px the ring's radius is 10 px, following the corner at
  // that distance; a negative sum is clamped to 0.
  const int offset = inset ? focus::OFFSET_INSET : focus::OFFSET;
  sheet.rule(selector, {{"outline-color", focus::COLOR.css()},
                        {"outline-style", "solid"},
                        {"outline-width", px(focus::WIDTH)},
                        {"outline-offset", px(offset)},
                        {"-gtk-outline-radius", px(std::max(0, cornerRadius + offset))}});
}

std::string transition() {
  // Colour, border, background and shadow all share the one UI duration so state changes fade
  // together.
  const std::string ms = std::to_string(motion::UI.ms) + "ms";
  return "background-color " + ms + " ease, border-color " + ms + " ease, color " + ms +
         " ease, box-shadow " + ms + " ease";
}

// Whatever the platform theme draws on a control is taken off, so only the
// tokens show.
Sheet::Decls plainControl() {
  // Emitted before each control's token rule with the same selector, so the tokens that follow sit
  // on a bare control.
  return {{"background-image", "none"},
          {"box-shadow", "none"},
          {"text-shadow", "none"},
          {"-gtk-icon-shadow", "none"}};
}

void page(Sheet& sheet, int ru) {
  sheet.rule(cls(css::PAGE),
             {{"background-color", color::FLOOR.css()},
              {"color", color::INK.css()},
              {"font-family", families(FontRole::Text)},
              {"font-weight", std::to_string(font::TEXT.weight)},
              {"font-size", px(type::T_MD.px(ru))},
              {"font-feature-settings", std::string("\"") + font::FEATURES + "\""}});
  sheet.rule(cls(css::LOADING), {{"padding", px(space::S_5)}});
  // Skeleton bars stand in the page while it loads; the head variant is as tall as the XL text it
  // takes the place of.
  sheet.rule(cls(css::SKELETON_BAR), {{"background-color", tone::MUTE.tint.css()},
                                      {"border-radius", px(radius::MD)},
                                      {"min-height", px(size::ROW_LIST)}});
  sheet.rule(cls(css::SKELETON_BAR) + cls(css::SKELETON_HEAD),
             {{"min-height", px(type::T_XL.px(ru))}});
  // Every tone gets a general class setting ink, tint and line, used wherever toneClass is applied
  // (the tab badge below relies on it).
  for (Tone t : ALL_TONES) {
    const ToneColors& c = toneColors(t);
    sheet.rule("." + toneClass(t), {{"color", c.ink.css()},
                                    {"background-color", c.tint.css()},
                                    {"border-color", c.line.css()}});
  }
}

void text(Sheet& sheet, int ru) {
  sheet.rule(cls(css::TEXT_LABEL), {{"font-size", px(type::T_SM.px(ru))},
                                    {"font-weight", std::to_string(weight::STRONG)}});
  sheet.rule(cls(css::TEXT_EYEBROW), {{"font-size", px(type::T_EYEBROW.px(ru))}});
  sheet.rule(cls(css::INK), {{"color", color::INK.css()}});
  sheet.rule(cls(css::INK_2), {{"color", color::INK_2.css()}});
  sheet.rule(cls(css::INK_3), {{"color", color::INK_3.css()}});
  // All eight sizes, matching the names sizeClass produces.
  for (TextSize size : {TextSize::Xs, TextSize::Sm, TextSize::Md, TextSize::Lg, TextSize::Xl,
                        TextSize::X2l, TextSize::Num, TextSize::Hero}) {
    sheet.rule("." + sizeClass(size), {{"font-size", px(textSizeRem(size).px(ru))}});
  }
}

void buttons(Sheet& sheet, int ru) {
  using namespace kit::button;
  // Element plus class, so these rules outrank the platform theme's plain button selectors.
  const std::string b = "button" + cls(css::BUTTON);
  sheet.rule(b, plainControl());
  // Same selector as the plain-control rule above; the two blocks together give the base button.
  sheet.rule(b, {{"border", border(FRAME, color::RULE_2)},
                 {"border-radius", px(RADIUS)},
                 {"font-family", families(FontRole::Text)},
                 {"font-feature-settings", std::string("\"") + font::FEATURES + "\""},
                 {"transition", transition()}});
  // Each size sets its own height, padding, type and weight. The min-width removes frame and
  // padding because GTK adds them: e.g. a 44 px minimum with a 1 px frame and 16 px padding asks
  // for 44 - 2 - 32 = 10 px, never below 0.
  for (auto [name, dims] : {std::pair{css::SM, SM}, std::pair{css::MD, MD}, std::pair{css::LG, LG},
                            std::pair{css::HERO, HERO}}) {
    sheet.rule(b + cls(name),
               {{"min-height", contentMin(dims.minHeight, FRAME)},
                {"padding", "0 " + px(dims.padX)},
                {"min-width", px(std::max(0.0, MIN_WIDTH - 2 * std::floor(FRAME) - 2 * dims.padX))},
                {"font-size", px(dims.text.px(ru))},
                {"font-weight", std::to_string(dims.weight)}});
  }
  sheet.rule(b + cls(css::ICON_ONLY),
             {{"padding", "0"}, {"min-width", contentMin(ICON_ONLY_MIN_WIDTH, FRAME)}});
  focusRing(sheet, b, RADIUS, false);

  // A variant's look: face, frame and ink always set, hover and active overrides only when given,
  // otherwise the base look holds in those states.
  struct Look {
    const char* variant;
    Rgba face, frame, ink;
    std::optional<Rgba> hoverFace, hoverFrame, activeFace, activeFrame;
  };
  // A fully transparent colour, so the quiet variant has no visible face or frame.
  const Rgba none = hex(0xffffff, 0);
  const Look looks[] = {
      {css::PRIMARY, color::BLUE, color::BLUE, color::ON_BLUE, color::BLUE_PRESS, color::BLUE_PRESS,
       color::BLUE_DEEP, color::BLUE_DEEP},
      {css::SECONDARY, color::SHEET, color::RULE_2, color::INK, std::nullopt, color::INK_3,
       color::SUNK, std::nullopt},
      {css::QUIET, none, none, color::BLUE, color::SUNK, std::nullopt, std::nullopt, std::nullopt},
      {css::DANGER, color::SHEET, tone::ERR.line, tone::ERR.ink, tone::ERR.tint, tone::ERR.ink,
       std::nullopt, std::nullopt},
      {css::INVERSE, color::SHEET, color::SHEET, color::NEWCAT, color::NEWCAT_TINT, std::nullopt,
       std::nullopt, std::nullopt},
  };
  for (const Look& look : looks) {
    const std::string v = b + cls(look.variant);
    sheet.rule(v, {{"background-color", look.face.css()},
                   {"border-color", look.frame.css()},
                   {"color", look.ink.css()}});
    // Hover and active each get a separate rule per property, so a look can change only its face,
    // only its frame, or both.
    if (look.hoverFace) sheet.rule(v + ":hover", {{"background-color", look.hoverFace->css()}});
    if (look.hoverFrame) sheet.rule(v + ":hover", {{"border-color", look.hoverFrame->css()}});
    if (look.activeFace) sheet.rule(v + ":active", {{"background-color", look.activeFace->css()}});
    if (look.activeFrame) sheet.rule(v + ":active", {{"border-color", look.activeFrame->css()}});
  }

  // A pressed toggle: the ok tone (err for danger), doubled by an inner ring,
  // kept under the pointer; a pressed primary sinks to the deep blue.
  auto pressed = [&](const std::string& selector, const ToneColors& tone) {
    // Repeating the rule for hover and active keeps the pressed look under the pointer and while
    // held; the extra class gives these selectors higher specificity than the variant's own hover
    // and active rules.
    for (const char* state : {"", ":hover", ":active"}) {
      sheet.rule(selector + state,
                 {{"background-color", tone.tint.css()},
                  {"border-color", tone.ink.css()},
                  {"color", tone.ink.css()},
                  {"box-shadow", "inset 0 0 0 " + px(FRAME) + " " + tone.ink.css()}});
    }
  };
  pressed(b + cls(css::SECONDARY) + cls(css::PRESSED), tone::OK);
  pressed(b + cls(css::QUIET) + cls(css::PRESSED), tone::OK);
  pressed(b + cls(css::DANGER) + cls(css::PRESSED), tone::ERR);
  // A pressed primary keeps its ink and only sinks face and frame to the deep blue in every state.
  for (const char* state : {"", ":hover", ":active"}) {
    sheet.rule(
        b + cls(css::PRIMARY) + cls(css::PRESSED) + state,
        {{"background-color", color::BLUE_DEEP.css()}, {"border-color", color::BLUE_DEEP.css()}});
  }

  // Written after the variant rules, so at equal specificity the disabled look replaces a
  // variant's face, frame and ink.
  sheet.rule(b + ":disabled", {{"border-style", "dashed"},
                               {"border-color", color::RULE_2.css()},
                               {"background-color", color::SIDE.css()},
                               {"color", color::INK_3.css()},
                               {"box-shadow", "none"}});
  sheet.rule(cls(css::REASON), {{"color", color::INK_2.css()},
                                {"font-size", px(type::T_XS.px(ru))},
                                {"font-weight", std::to_string(weight::TEXT)}});
}

void chips(Sheet& sheet, int ru) {
  using namespace kit::chip;
  const std::string c = cls(css::CHIP);
  // The chip's content height removes the whole-pixel frame from HEIGHT, as contentMin explains.
  sheet.rule(c, {{"min-height", contentMin(HEIGHT, FRAME)},
                 {"padding", "0 " + px(PAD_X)},
                 {"border", border(FRAME, color::RULE_2)},
                 {"border-radius", px(radius::PILL)},
                 {"font-size", px(TEXT.px(ru))},
                 {"font-weight", std::to_string(weight::STRONG)}});
  // Tone rules are element-free class pairs, so they override the base chip's frame colour.
  for (Tone t : ALL_TONES) {
    const ToneColors& tone = toneColors(t);
    sheet.rule(c + "." + chipToneClass(t), {{"color", tone.ink.css()},
                                            {"background-color", tone.tint.css()},
                                            {"border-color", tone.line.css()}});
  }
  const std::string live = c + "." + chipToneClass(Tone::Live);
  // Its bar is drawn by the chip itself (see Chip::liveBar).
  sheet.rule(live, {{"border-color", color::LIVE_TINT.css()}});
  sheet.rule(live + " " + cls(css::ICON), {{"color", color::LIVE.css()}});

  const std::string plain = c + cls(css::CHIP_PLAIN);
  // A plain chip drops height, padding, frame, fill and shadow, leaving a coloured icon with text.
  sheet.rule(plain, {{"min-height", "0"},
                     {"padding", "0"},
                     {"border-width", "0"},
                     {"background-color", "transparent"},
                     {"box-shadow", "none"}});
  // Plain live chips take full ink for text and the info tone's ink for the icon; ok and info keep
  // secondary ink with their own tone on the icon.
  for (Tone t : {Tone::Ok, Tone::Info, Tone::Live}) {
    const std::string p = plain + "." + chipToneClass(t);
    sheet.rule(p, {{"color", t == Tone::Live ? color::INK.css() : color::INK_2.css()}});
    sheet.rule(p + " " + cls(css::ICON),
               {{"color", toneColors(t == Tone::Live ? Tone::Info : t).ink.css()}});
  }
  sheet.rule(plain + "." + chipToneClass(Tone::Mute), {{"color", color::INK_3.css()}});
}

void bibs(Sheet& sheet) {
  sheet.rule(cls(css::BIB), {{"border-radius", px(kit::bib::RADIUS)}});
}

void fields(Sheet& sheet, int ru) {
  using namespace kit::input;
  sheet.rule(cls(css::FIELD_LABEL), {{"color", color::INK_2.css()},
                                     {"font-size", px(type::T_SM.px(ru))},
                                     {"font-weight", std::to_string(weight::STRONG)}});
  sheet.rule(cls(css::FIELD_HINT),
             {{"color", color::INK_3.css()}, {"font-size", px(type::T_XS.px(ru))}});
  // The min-height reserves one error line of ceil(ERROR_LINE_EM * extra-small px), e.g. 1.5 em of
  // 12 px text reserves 18 px.
  sheet.rule(cls(css::FIELD_ERROR),
             {{"color", tone::ERR.ink.css()},
              {"font-size", px(type::T_XS.px(ru))},
              {"font-weight", std::to_string(weight::STRONG)},
              {"min-height", px(std::ceil(ERROR_LINE_EM * type::T_XS.px(ru)))}});

  // The well of a field and of a select share one look.
  const std::string well = "entry" + cls(css::WELL);
  // A select's well is the combo button inside the select box, so one loop styles it like an
  // entry.
  const std::string select = cls(css::SELECT) + " button.combo";
  for (const std::string& w : {well, select}) {
    sheet.rule(w, plainControl());
    sheet.rule(w, {{"min-height", contentMin(MIN_HEIGHT, FRAME)},
                   {"border", border(FRAME, color::RULE_2)},
                   {"border-radius", px(RADIUS)},
                   {"background-color", color::SUNK.css()},
                   {"color", color::INK.css()},
                   {"font-size", px(type::T_MD.px(ru))},
                   {"font-weight", std::to_string(weight::TEXT)},
                   {"transition", transition()}});
    // Focus lightens the well to the sheet colour and turns the frame blue, then adds the ring.
    sheet.rule(w + ":focus",
               {{"border-color", color::BLUE.css()}, {"background-color", color::SHEET.css()}});
    focusRing(sheet, w + ":focus", RADIUS, false);
    sheet.rule(w + ":disabled", {{"color", color::INK_3.css()}});
  }
  // Entries pad both sides equally; the select pads more on the right to leave room for its own
  // arrow icon.
  sheet.rule(well, {{"padding", "0 " + px(PAD_X)}});
  sheet.rule(select, {{"padding", "0 " + px(SELECT_PAD_RIGHT) + " 0 " + px(PAD_X)}});
  // GTK's own arrow image is removed and its size collapsed; the select's icon, coloured below,
  // takes its place.
  sheet.rule(cls(css::SELECT) + " arrow",
             {{"-gtk-icon-source", "none"}, {"min-width", "0"}, {"min-height", "0"}});
  sheet.rule(cls(css::SELECT) + " " + cls(css::ICON), {{"color", color::INK_2.css()}});
  // Both forms of an invalid field, an entry and a select's combo, share one rule in a single
  // selector list.
  sheet.rule(well + cls(css::INVALID) + ", " + cls(css::SELECT) + " " + cls(css::INVALID) +
                 " button.combo",
             {{"border-color", tone::ERR.ink.css()}, {"background-color", tone::ERR.tint.css()}});

  sheet.rule("entry" + cls(css::MONO), {{"font-family", families(FontRole::Mono)},
                                        {"font-weight", std::to_string(weight::MONO)}});
  // Only the four larger sizes are paired with the well; they override the well's default medium
  // size.
  for (TextSize size : {TextSize::Md, TextSize::Lg, TextSize::Xl, TextSize::X2l}) {
    sheet.rule("entry" + cls(css::WELL) + "." + sizeClass(size),
               {{"font-size", px(textSizeRem(size).px(ru))}});
  }
  // Letter spacing is set in pixels of the 2XL size, so it scales with the root unit.
  sheet.rule("entry" + cls(css::CODE),
             {{"letter-spacing", px(CODE_TRACKING_EM * type::T_2XL.px(ru))}});

  const std::string cell = "entry" + cls(css::CELL);
  sheet.rule(cell, plainControl());
  sheet.rule(cell, {{"min-height", contentMin(CELL_HEIGHT, FRAME)},
                    {"padding", "0 " + px(CELL_PAD)},
                    {"border", border(FRAME, color::RULE_2)},
                    {"border-radius", px(RADIUS)},
                    {"background-color", color::SHEET.css()},
                    {"color", color::INK.css()},
                    {"font-size", px(CELL_TEXT.px(ru))},
                    {"transition", transition()}});
  sheet.rule(cell + ":focus", {{"border-color", color::BLUE.css()}});
  focusRing(sheet, cell + ":focus", RADIUS, false);
  sheet.rule(cell + ":disabled", {{"color", color::INK_3.css()}});
  sheet.rule(cell + cls(css::INVALID),
             {{"border-color", tone::ERR.ink.css()}, {"background-color", tone::ERR.tint.css()}});
  // With its error the value moves up, as far as the fixed height allows.
  const double valuePx = CELL_TEXT.px(ru);
  const double room = CELL_HEIGHT - 2 * std::floor(FRAME) - std::ceil(1.25 * valuePx);
  const double raise = std::clamp(room, 0.0, CELL_RAISE_EM * valuePx);
  // The bottom padding added equals the height removed, so the box keeps its outer height: with
  // the numbers above, 44 px of content plus 10 px padding.
  sheet.rule(cell + cls(css::INVALID),
             {{"padding-bottom", px(raise)},
              {"min-height", px(CELL_HEIGHT - 2 * std::floor(FRAME) - raise)}});
  sheet.rule(cls(css::CELL_ERROR), {{"color", tone::ERR.ink.css()},
                                    {"font-size", px(CELL_ERROR_TEXT.px(ru))},
                                    {"font-weight", std::to_string(weight::STRONG)}});
}

void segmented(Sheet& sheet, int ru) {
  using namespace kit::segmented;
  sheet.rule(cls(css::SEGMENTED), {{"border", border(FRAME, color::RULE_2)},
                                   {"border-radius", px(radius::MD)},
                                   {"background-color", color::SHEET.css()}});
  const std::string o = "button" + cls(css::OPTION);
  // Options sit inside the group's frame, so their outer corners use the group radius less the
  // frame width to meet it without a gap.
  const double inner = radius::MD - FRAME;
  sheet.rule(o, plainControl());
  // GTK adds padding to min-width, so subtracting both sides makes each option at least MIN_SIDE
  // wide.
  sheet.rule(o, {{"min-height", px(MIN_SIDE)},
                 {"min-width", px(MIN_SIDE - 2 * PAD_X)},
                 {"padding", "0 " + px(PAD_X)},
                 {"border", "none"},
                 {"border-radius", "0"},
                 {"background-color", color::SHEET.css()},
                 {"color", color::INK.css()},
                 {"font-size", px(type::T_SM.px(ru))},
                 {"font-weight", std::to_string(weight::STRONG)},
                 {"transition", transition()}});
  // Each option but the first draws a left frame as the divider between it and its neighbour.
  sheet.rule(o + ":not(:first-child)", {{"border-left", border(FRAME, color::RULE_2)}});
  sheet.rule(o + ":first-child",
             {{"border-top-left-radius", px(inner)}, {"border-bottom-left-radius", px(inner)}});
  sheet.rule(o + ":last-child",
             {{"border-top-right-radius", px(inner)}, {"border-bottom-right-radius", px(inner)}});
  sheet.rule(o + cls(css::CHOSEN),
             {{"background-color", color::BLUE_TINT.css()},
              {"color", color::BLUE.css()},
              {"box-shadow", "inset 0 0 0 " + px(RING) + " " + color::BLUE.css()}});
  sheet.rule(o + ":disabled", {{"color", color::INK_3.css()}});
  sheet.rule(o + cls(css::CHOSEN) + ":disabled",
             {{"background-color", color::SIDE.css()},
              {"box-shadow", "inset 0 0 0 " + px(RING) + " " + color::INK_3.css()}});
  // Options sit flush in the group, so their ring is drawn inside with square corners.
  focusRing(sheet, o, 0, true);
}

void tabs(Sheet& sheet, int ru) {
  using namespace kit::tabs;
  sheet.rule(cls(css::TABLIST), {{"border-bottom", border(1, color::RULE)}});
  // A row too wide shows a thin bar under it, so it says it scrolls.
  const std::string bar = cls(css::TABS) + " scrollbar";
  // The scrollbar of an overflowing tab row is restyled to a thin pill slider under the row.
  sheet.rule(bar, {{"background-color", "transparent"},
                   {"border", "none"},
                   {"padding", "0"},
                   {"margin-top", px(space::S_1)}});
  sheet.rule(bar + " slider", {{"min-height", px(space::S_1)},
                               {"min-width", px(size::TOUCH_MIN)},
                               {"margin", "0"},
                               {"border", "none"},
                               {"border-radius", px(radius::PILL)},
                               {"background-color", color::RULE_2.css()}});
  sheet.rule(bar + " slider:hover", {{"background-color", color::INK_3.css()}});
  const std::string t = "button" + cls(css::TAB);
  sheet.rule(t, plainControl());
  sheet.rule(t, {{"min-height", px(MIN_HEIGHT)},
                 {"padding", "0 " + px(PAD_X)},
                 {"border", "none"},
                 {"border-radius", px(RADIUS) + " " + px(RADIUS) + " 0 0"},
                 {"background-color", "transparent"},
                 {"color", color::INK_2.css()},
                 {"font-size", px(type::T_MD.px(ru))},
                 {"font-weight", std::to_string(weight::STRONG)},
                 {"transition", transition()}});
  // Tab hover only applies below an element carrying the hover class, and a selected tab stays
  // transparent under the pointer.
  sheet.rule(cls(css::HOVER) + " " + t + ":hover", {{"background-color", color::SUNK.css()}});
  sheet.rule(cls(css::HOVER) + " " + t + cls(css::SELECTED) + ":hover",
             {{"background-color", "transparent"}});
  sheet.rule(t + cls(css::SELECTED), {{"color", color::INK.css()}});
  // Narrow rows shrink the tab's side padding and type.
  sheet.rule(cls(css::TABS_NARROW) + " " + t,
             {{"padding", "0 " + px(PAD_X_NARROW)}, {"font-size", px(type::T_SM.px(ru))}});
  focusRing(sheet, t, RADIUS, true);

  sheet.rule(cls(css::TABLIST_BOTTOM),
             {{"border-top", border(1, color::RULE)}, {"background-color", color::SHEET.css()}});
  const std::string bt = t + cls(css::TAB_BOTTOM);
  // Listing the narrow form as well gives bottom tabs a selector more specific than the narrow
  // rule, so they keep their own padding and size in a narrow row.
  sheet.rule(bt + ", " + cls(css::TABS_NARROW) + " " + bt,
             {{"min-height", px(BOTTOM_MIN_HEIGHT - 2 * BOTTOM_PAD_Y)},
              {"padding", px(BOTTOM_PAD_Y) + " " + px(BOTTOM_PAD_X)},
              {"border-radius", "0"},
              {"color", color::INK_3.css()},
              {"font-size", px(BOTTOM_TEXT.px(ru))}});
  sheet.rule(bt + cls(css::SELECTED), {{"color", color::BLUE.css()}});
  // The count's badge takes its tone's ink, tint and line (toneClass).
  // GTK adds the padding and the 1 px frame to the least size.
  sheet.rule(t + " " + cls(css::TAB_BADGE), {{"min-width", px(BADGE - 2 - 2 * BADGE_PAD_X)},
                                             {"min-height", px(BADGE - 2)},
                                             {"padding", "0 " + px(BADGE_PAD_X)},
                                             {"border-width", "1px"},
                                             {"border-style", "solid"},
                                             {"border-radius", px(radius::PILL)},
                                             {"font-size", px(BADGE_TEXT.px(ru))},
                                             {"font-weight", std::to_string(weight::NAME)}});
  sheet.rule(t + " " + cls(css::TAB_ALERT), {{"color", tone::ERR.ink.css()}});
  sheet.rule(cls(css::TAB_PANEL), {{"background-color", "transparent"}});
  // Tab panels and scroll stops get an inset square ring, as they fill their area edge to edge.
  focusRing(sheet, cls(css::TAB_PANEL), 0, true);
  focusRing(sheet, cls(css::SCROLL_STOP), 0, true);
}

void tiles(Sheet& sheet, int ru) {
  using namespace kit::tile;
  sheet.rule(cls(css::TILE),
             {{"background-color", color::SHEET.css()}, {"transition", transition()}});
  sheet.rule(cls(css::HOVER) + " " + cls(css::TILE) + cls(css::TILE_HOVER),
             {{"background-color", color::SUNK.css()}});
  // An inset shadow offset down by STRIPE px paints a band of the tone's fill along the tile's top
  // edge.
  sheet.rule(cls(css::TILE) + cls(css::TILE_WARN),
             {{"box-shadow", "inset 0 " + px(STRIPE) + " 0 0 " + tone::WARN.fill->css()}});
  sheet.rule(cls(css::TILE) + cls(css::TILE_ERR),
             {{"box-shadow", "inset 0 " + px(STRIPE) + " 0 0 " + tone::ERR.fill->css()}});
  // The open button's keyboard focus is drawn round the whole tile, inside.
  focusRing(sheet, cls(css::TILE), 0, true);
  // The head's min-height leaves out the top padding, so the head's total is HEAD_MIN_HEIGHT.
  sheet.rule(cls(css::TILE_HEAD), {{"min-height", px(HEAD_MIN_HEIGHT - HEAD_PAD_TOP)},
                                   {"padding", px(HEAD_PAD_TOP) + " " + px(HEAD_PAD_RIGHT) + " 0 " +
                                                   px(HEAD_PAD_LEFT)}});
  const std::string open = "button" + cls(css::TILE_OPEN);
  sheet.rule(open, plainControl());
  // The open button is stripped to its content and drops its own outline, since the ring is drawn
  // on the tile instead.
  sheet.rule(open, {{"background-color", "transparent"},
                    {"border", "none"},
                    {"padding", "0"},
                    {"min-height", "0"},
                    {"min-width", "0"},
                    {"outline-style", "none"},
                    {"color", color::INK.css()}});
  sheet.rule(cls(css::TILE_TITLE), {{"font-size", px(TITLE.px(ru))}});
  // Tone icons follow the tone class carried by the tile itself, not by the icon.
  sheet.rule(cls(css::TILE_WARN) + " " + cls(css::TILE_ICON), {{"color", tone::WARN.ink.css()}});
  sheet.rule(cls(css::TILE_ERR) + " " + cls(css::TILE_ICON), {{"color", tone::ERR.ink.css()}});
  sheet.rule(cls(css::TILE_BODY),
             {{"padding", px(BODY_PAD_TOP) + " " + px(BODY_PAD_X) + " " + px(BODY_PAD_BOTTOM)}});
}

}  // namespace

// Sections are written in this order; a later section's rule with the same specificity as an
// earlier one takes precedence in the resulting sheet.
std::string themeCss(int rootUnit) {
  Sheet sheet;
  page(sheet, rootUnit);
  text(sheet, rootUnit);
  buttons(sheet, rootUnit);
  chips(sheet, rootUnit);
  bibs(sheet);
  fields(sheet, rootUnit);
  segmented(sheet, rootUnit);
  tabs(sheet, rootUnit);
  tiles(sheet, rootUnit);
  return sheet.take();
}

}  // namespace velto::ui
