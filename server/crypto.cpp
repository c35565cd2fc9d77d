/*
 * Hashes bytes, makes bearer tokens and makes prefixed random ids, from GLib's checksum and base64
 * routines and the platform's random bytes.
 */
#include "crypto.hpp"

#include <glib.h>

#include <cstdint>
#include <stdexcept>

#include "platform/random.hpp"

namespace velto::server {

std::string sha256Hex(std::string_view bytes) {
  GChecksum* checksum = g_checksum_new(G_CHECKSUM_SHA256);
  g_checksum_update(checksum, reinterpret_cast<const guchar*>(bytes.data()),
                    static_cast<gssize>(bytes.size()));
  // The checksum owns the returned string, so it is copied before the checksum is freed.
  std::string hex = g_checksum_get_string(checksum);
  g_checksum_free(checksum);
  return hex;
}

std::string newToken() {
  std::uint8_t bytes[32];
  platform::randomBytes(bytes, sizeof bytes);
  gchar* encoded = g_base64_encode(bytes, sizeof bytes);
  std::string token = encoded;
  g_free(encoded);
  // base64url: safe in a header and a URL without escaping.
  while (!token.empty() && token.back() == '=') token.pop_back();
  for (char& c : token) {
    if (c == '+') c = '-';
    if (c == '/') c = '_';
  }
  return token;
}

std::string newRandomId(std::string_view prefix) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::uint8_t bytes[6];
  platform::randomBytes(bytes, sizeof bytes);
  std::string id(prefix);
  for (std::uint8_t b : bytes) {
    // High nibble first, then low: 6 bytes give 12 hex digits after the prefix.
    id += kHex[b >> 4];
    id += kHex[b & 15];
  }
  return id;
}

}  // namespace velto::server
