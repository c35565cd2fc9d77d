#pragma once

// Small pieces of the style sheets the judging screens make from the tokens
// for one root unit: a screen writes its rules with these and never a raw
// colour or size.

#include <cmath>
#include <locale>
#include <sstream>
#include <string>

#include "ui/tokens.hpp"

namespace velto::screens::cssrules {

inline std::string px(double value) {
  std::ostringstream out;
  out.imbue(std::locale::classic());
  out << std::round(value * 100) / 100 << "px";
  return out.str();
}

inline std::string c(const char* name) {
  return std::string(".") + name;
}

inline std::string rule(const std::string& selector, const std::string& body) {
  return selector + " { " + body + " }\n";
}

inline std::string face(const ui::Rgba& colour) {
  return "background-color: " + colour.css() + ";";
}

inline std::string ink(const ui::Rgba& colour) {
  return "color: " + colour.css() + ";";
}

inline std::string frame(double width, const ui::Rgba& colour, const char* style = "solid") {
  return "border: " + px(width) + " " + style + " " + colour.css() + ";";
}

inline std::string pad(int y, int x) {
  return "padding: " + px(y) + " " + px(x) + ";";
}

// A bar at the left edge drawn inside the box, so it moves nothing.
inline std::string leftBar(int width, const ui::Rgba& colour) {
  return "box-shadow: inset " + px(width) + " 0 0 0 " + colour.css() + ";";
}

inline std::string fontSize(double rem, int rootUnit) {
  return "font-size: " + px(rem * rootUnit) + ";";
}

}  // namespace velto::screens::cssrules
