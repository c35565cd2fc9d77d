/*
 * Checks the two forms a pairing code takes on the server: the wire text and its stored form.
 */
#include "pairing_code.hpp"

#include "shared/live/pairing.hpp"

namespace velto::server {

bool isWirePairingCode(std::string_view code) {
  if (code.size() != shared::LENGTH) return false;
  for (char c : code) {
    if (shared::ALPHABET.find(c) == std::string_view::npos) return false;
  }
  return true;
}

bool isPairingCodeHash(std::string_view text) {
  if (text.size() != 64) return false;
  for (char c : text) {
    // Upper-case hex digits are refused.
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

}  // namespace velto::server
