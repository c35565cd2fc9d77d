#include "ui/tokens.hpp"

#include <charconv>
#include <string_view>

namespace velto::ui {

namespace {

// GTK reads CSS numbers with a decimal point whatever the process locale, so
// numbers are written with to_chars, never with streams or printf.
std::string number(double value) {
  char buf[32];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  return ec == std::errc{} ? std::string(buf, end) : std::string("0");
}

std::string px(double value) {
  return number(value) + "px";
}

char hexDigit(unsigned v) {
  return "0123456789abcdef"[v & 0xf];
}

// "Archivo,Arial Narrow,sans-serif" -> "Archivo", "Arial Narrow", sans-serif
std::string cssFamilies(std::string_view list) {
  std::string out;
  while (!list.empty()) {
    auto comma = list.find(',');
    auto name = list.substr(0, comma);
    if (!out.empty()) out += ", ";
    bool generic = name == "sans-serif" || name == "serif" || name == "monospace";
    out += generic ? std::string(name) : "\"" + std::string(name) + "\"";
    list = comma == std::string_view::npos ? std::string_view{} : list.substr(comma + 1);
  }
  return out;
}

}  // namespace

std::string Rgba::css() const {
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
      break;
  }
  return "live";
}

std::string toneClass(Tone t) {
  return "zaru-tone-" + std::string(toneName(t));
}

std::string themeCss(int rootUnit) {
  std::string css;
  auto rule = [&css](const std::string& selector, const std::string& body) {
    css += selector + " {\n" + body + "}\n";
  };

  // The page: everything sits on the floor in body ink, text role at body size.
  rule("." + std::string(css::PAGE),
       "  background-color: " + color::FLOOR.css() + ";\n" +  //
           "  color: " + color::INK.css() + ";\n" +           //
           "  font-family: " + cssFamilies(font::TEXT.families) + ";\n" +
           "  font-weight: " + std::to_string(font::TEXT.weight) + ";\n" +
           "  font-size: " + px(type::T_MD.px(rootUnit)) + ";\n" + "  font-feature-settings: \"" +
           font::FEATURES + "\";\n");

  rule("." + std::string(css::LOADING), "  padding: " + px(space::S_5) + ";\n");
  rule("." + std::string(css::SKELETON_BAR),
       "  background-color: " + tone::MUTE.tint.css() + ";\n" + "  border-radius: " +
           px(radius::MD) + ";\n" + "  min-height: " + px(size::ROW_LIST) + ";\n");
  rule("." + std::string(css::SKELETON_BAR) + "." + css::SKELETON_HEAD,
       "  min-height: " + px(type::T_XL.px(rootUnit)) + ";\n");

  for (Tone t : ALL_TONES) {
    const ToneColors& c = toneColors(t);
    rule("." + toneClass(t), "  color: " + c.ink.css() + ";\n" + "  background-color: " +
                                 c.tint.css() + ";\n" + "  border-color: " + c.line.css() + ";\n");
  }
  return css;
}

}  // namespace velto::ui
