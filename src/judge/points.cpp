#include "judge/points.hpp"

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

// Wide enough that rounding next to either end of int64, or taking the
// magnitude of its lowest value, cannot overflow.
using Wide = __int128;

std::string formatRounded(Wide cp, int decimals) {
  const Wide unit = decimals == 0 ? 100 : decimals == 1 ? 10 : 1;
  // Floor division, so that a tie goes to the larger value on either side of 0.
  const Wide shifted = cp + unit / 2;
  Wide units = shifted / unit;
  if (shifted % unit != 0 && shifted < 0) --units;
  const Wide rounded = units * unit;
  // |rounded| is at most 2^63 + 50: a hundredth of it fits int64.
  const std::string whole = std::to_string(static_cast<std::int64_t>(rounded / 100));
  if (decimals == 0) return whole;
  Wide fraction = rounded % 100;
  if (fraction < 0) fraction = -fraction;
  return whole + "," +
         twoDigits(static_cast<std::int64_t>(fraction))
             .substr(0, static_cast<std::size_t>(decimals));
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
  return formatRounded(cp, stepDecimals(stepCp));
}

std::string formatAverageMagnitude(std::int64_t cp, std::int64_t stepCp) {
  return formatRounded(cp < 0 ? -static_cast<Wide>(cp) : static_cast<Wide>(cp),
                       stepDecimals(stepCp));
}

std::optional<std::int64_t> parsePoints(std::string_view typed) {
  const std::string_view text = trimmed(typed);
  std::size_t i = 0;
  std::int64_t whole = 0;
  while (i < text.size() && isDigit(text[i])) {
    // A value whose centipoints int64 cannot hold is beyond any real mark:
    // refused, which keeps the arithmetic exact.
    if (__builtin_mul_overflow(whole, 10, &whole) ||
        __builtin_add_overflow(whole, text[i] - '0', &whole)) {
      return std::nullopt;
    }
    ++i;
  }
  if (i == 0) return std::nullopt;
  std::int64_t cp = 0;
  if (__builtin_mul_overflow(whole, 100, &cp)) return std::nullopt;
  if (i == text.size()) return cp;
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
  if (__builtin_add_overflow(cp, hundredths, &cp)) return std::nullopt;
  return cp;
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
