#include "judge/points.hpp"

#include <limits>

namespace velto::judge {

namespace {

bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  return text;
}

std::string twoDigits(std::int64_t n) {
  return std::string(1, static_cast<char>('0' + n / 10)) + static_cast<char>('0' + n % 10);
}

}  // namespace

std::string formatPoints(std::int64_t cp) {
  const std::int64_t whole = cp / 100;
  const std::int64_t rest = cp % 100;
  if (rest == 0) return std::to_string(whole);
  if (rest % 10 == 0) return std::to_string(whole) + "," + std::to_string(rest / 10);
  return std::to_string(whole) + "," + twoDigits(rest);
}

std::string formatScore(std::int64_t cp) {
  return formatAverage(cp, 1);
}

int stepDecimals(std::int64_t stepCp) {
  if (stepCp > 0 && stepCp % 100 == 0) return 0;
  if (stepCp > 0 && stepCp % 10 == 0) return 1;
  return 2;
}

std::string formatAverage(std::int64_t cp, std::int64_t stepCp) {
  const int d = stepDecimals(stepCp);
  const std::int64_t unit = d == 0 ? 100 : d == 1 ? 10 : 1;
  // Floor division, so that a tie goes to the larger value on either side of 0.
  std::int64_t shifted = cp + unit / 2;
  std::int64_t units = shifted / unit;
  if (shifted % unit != 0 && shifted < 0) --units;
  const std::int64_t rounded = units * unit;
  const std::string whole = std::to_string(rounded / 100);
  if (d == 0) return whole;
  std::int64_t fraction = rounded % 100;
  if (fraction < 0) fraction = -fraction;
  return whole + "," + twoDigits(fraction).substr(0, static_cast<std::size_t>(d));
}

std::optional<std::int64_t> parsePoints(std::string_view typed) {
  const std::string_view text = trimmed(typed);
  std::size_t i = 0;
  std::int64_t whole = 0;
  constexpr std::int64_t limit = std::numeric_limits<std::int64_t>::max() / 1000;
  while (i < text.size() && isDigit(text[i])) {
    // Beyond any real mark; refusing it keeps the arithmetic exact.
    if (whole > limit) return std::nullopt;
    whole = whole * 10 + (text[i] - '0');
    ++i;
  }
  if (i == 0) return std::nullopt;
  if (i == text.size()) return whole * 100;
  // The first comma counts as the point; a second separator of either kind
  // then fails as a non-digit.
  if (text[i] != ',' && text[i] != '.') return std::nullopt;
  ++i;
  const std::string_view fraction = text.substr(i);
  if (fraction.empty() || fraction.size() > 2) return std::nullopt;
  for (char c : fraction) {
    if (!isDigit(c)) return std::nullopt;
  }
  std::int64_t hundredths = (fraction[0] - '0') * 10;
  if (fraction.size() == 2) hundredths += fraction[1] - '0';
  return whole * 100 + hundredths;
}

bool unfinished(std::string_view typed) {
  const std::string_view text = trimmed(typed);
  if (text.size() < 2) return false;
  const char last = text.back();
  if (last != ',' && last != '.') return false;
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (!isDigit(text[i])) return false;
  }
  return true;
}

std::optional<std::string> pointsProblem(std::optional<std::int64_t> cp, std::int64_t maxCp,
                                         std::int64_t stepCp) {
  if (!cp) return std::string("Zadejte číslo.");
  if (*cp < 0 || *cp > maxCp) return "Nejvýš " + formatPoints(maxCp) + " b.";
  if (stepCp > 0 && *cp % stepCp != 0) return "Po " + formatPoints(stepCp) + " b.";
  return std::nullopt;
}

}  // namespace velto::judge
