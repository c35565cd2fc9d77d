/*
 * Writes CSS text: lengths rounded to hundredths in the classic locale, rules wrapping a body in a
 * selector, and class selectors.
 */
#include "ui/css_text.hpp"

#include <cmath>
#include <locale>
#include <sstream>

namespace velto::ui::css_text {

std::string px(double value) {
  std::ostringstream out;
  out.imbue(std::locale::classic());
  // 12.3456 becomes 1234.56, rounds to 1235 and is written "12.35px"; 12 is written "12px".
  out << std::round(value * 100) / 100 << "px";
  return out.str();
}

std::string rule(const std::string& selector, const std::string& body) {
  return selector + " { " + body + " }\n";
}

std::string cls(const char* name) {
  return std::string(".") + name;
}

}  // namespace velto::ui::css_text
