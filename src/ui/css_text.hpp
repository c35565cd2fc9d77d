#pragma once

// Pieces of the style sheets the kit and the screens write from their tokens.
// Numbers are written in the C locale: a Czech desktop would otherwise put a
// decimal comma into the CSS.

#include <string>

namespace velto::ui::css_text {

// A length with at most two decimals, "12.5px".
std::string px(double value);
// "selector { body }" and a line end.
std::string rule(const std::string& selector, const std::string& body);
// The selector of a style class, ".name".
std::string cls(const char* name);

}  // namespace velto::ui::css_text
