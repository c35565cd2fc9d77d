/*
 * Small text and date helpers: trimming by Unicode code point, joining non-empty parts, reading
 * fixed-width digits, padding to two digits and turning a civil date into a day count.
 */
#include "platform/text.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <utility>

namespace velto::platform {

bool isTrimmedSpace(std::int32_t c) {
  // U8_NEXT gives a negative value for ill-formed UTF-8, which is never space, so bad bytes are
  // kept rather than trimmed.
  return c >= 0 && (u_isUWhiteSpace(c) || c == 0xFEFF);
}

std::optional<std::int64_t> readDigits(std::string_view text, std::size_t& pos, std::size_t count) {
  // On failure pos stays put; "12ab" at 0 with count 2 gives 12 and moves pos to 2.
  if (pos + count > text.size()) return std::nullopt;
  std::int64_t n = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const char c = text[pos + i];
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  pos += count;
  return n;
}

std::string twoDigits(std::int64_t n) {
  // E.g. 7 gives "07".
  return std::string(1, static_cast<char>('0' + n / 10)) + static_cast<char>('0' + n % 10);
}

std::string trimmedText(std::string_view text, std::size_t limit) {
  const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int32_t>(text.size());
  std::vector<std::pair<std::int32_t, std::int32_t>> chars;  // byte start, end
  std::vector<bool> space;
  // Each code point's byte range is kept, so the limit counts code points while the result slices
  // the original bytes.
  for (std::int32_t i = 0; i < length;) {
    const std::int32_t begin = i;
    UChar32 c = 0;
    U8_NEXT(s, i, length, c);
    chars.emplace_back(begin, i);
    space.push_back(isTrimmedSpace(c));
  }
  std::size_t first = 0;
  std::size_t last = chars.size();
  while (first < last && space[first]) ++first;
  while (last > first && space[last - 1]) --last;
  // E.g. "  ahoj  " with limit 3: first 2, last 6, cut to 5, giving "aho"; limit 0 gives "".
  if (last - first > limit) last = first + limit;
  if (first == last) return "";
  const auto begin = static_cast<std::size_t>(chars[first].first);
  const auto end = static_cast<std::size_t>(chars[last - 1].second);
  return std::string(text.substr(begin, end - begin));
}

std::string joinNonEmpty(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (const auto& part : parts) {
    if (part.empty()) continue;
    if (!out.empty()) out += separator;
    out += part;
  }
  return out;
}

std::int64_t daysFromCivil(std::int64_t y, std::int64_t m, std::int64_t d) {
  // Years counted from March put the leap day last; (1970, 1, 1) gives era 4, yoe 369, doy 306,
  // doe 135080, so 0.
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

}  // namespace velto::platform
