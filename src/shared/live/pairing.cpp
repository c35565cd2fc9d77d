#include "shared/live/pairing.hpp"

#include <glib.h>

#include <array>
#include <cstdint>

#include <nlohmann/json.hpp>

#include "platform/random.hpp"

namespace velto::shared {

namespace {

enum class Read { Code, Separator, Outside };

// One typed character; on Read::Code, `out` is the character in wire form.
// Only ASCII is upper-cased: no other letter may turn into a code character.
Read readChar(char typed, char& out) {
  if (typed == '-' || typed == ' ') return Read::Separator;
  char c = typed;
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  if (c == 'O') c = '0';
  if (c == 'I' || c == 'L') c = '1';
  if (ALPHABET.find(c) == std::string_view::npos) return Read::Outside;
  out = c;
  return Read::Code;
}

// Every code character of the text, or none at the first character outside
// the alphabet.
std::optional<std::string> readAll(std::string_view text) {
  std::string chars;
  for (const char typed : text) {
    char c = 0;
    switch (readChar(typed, c)) {
      case Read::Outside:
        return std::nullopt;
      case Read::Code:
        chars += c;
        break;
      case Read::Separator:
        break;
    }
  }
  return chars;
}

bool isTrailingSpace(char c) {
  return c == '-' || c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

}  // namespace

std::string normalizePairingCode(std::string_view text) {
  auto chars = readAll(text);
  if (!chars || chars->size() != LENGTH) return "";
  return *chars;
}

std::optional<std::string> typedPairingChars(std::string_view text) {
  auto chars = readAll(text);
  if (!chars || chars->size() > LENGTH) return std::nullopt;
  return chars;
}

std::string capPairingInput(std::string_view text) {
  if (!readAll(text)) return std::string(text);
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = 0;
    if (readChar(text[i], c) != Read::Code) continue;
    if (++count > LENGTH) {
      std::string_view kept = text.substr(0, i);
      while (!kept.empty() && isTrailingSpace(kept.back())) kept.remove_suffix(1);
      return std::string(kept);
    }
  }
  return std::string(text);
}

std::string newPairingCode() {
  std::array<std::uint8_t, LENGTH> bytes{};
  platform::randomBytes(bytes.data(), bytes.size());
  // 256 is a multiple of 32, so every character is equally likely.
  std::string code;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i == LENGTH / 2) code += '-';
    code += ALPHABET[bytes[i] % ALPHABET.size()];
  }
  return code;
}

std::string hashPairingCode(std::string_view code) {
  const std::string wire = normalizePairingCode(code);
  gchar* hex = g_compute_checksum_for_data(
      G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(wire.data()), wire.size());
  std::string out = hex;
  g_free(hex);
  return out;
}

std::string pairingQrText(std::string_view url, std::string_view code) {
  // Written by hand: a JSON object would sort its keys, and the order is part
  // of the text the organizer's pages make too.
  const auto text = [](std::string_view s) {
    return nlohmann::json(std::string(s))
        .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  };
  return R"({"velto":"pair","url":)" + text(url) + R"(,"code":)" +
         text(normalizePairingCode(code)) + "}";
}

}  // namespace velto::shared
