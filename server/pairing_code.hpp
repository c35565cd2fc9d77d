#pragma once

#include <string_view>

namespace velto::server {

// The server reads nothing looser than the wire form: exactly eight
// characters of the alphabet, upper case, no separators. Every device
// normalises what people type before sending; a looser reading here would
// hide one that does not.
bool isWirePairingCode(std::string_view code);

// Whether a text has the stored form of a code: 64 lower-case hex digits.
bool isPairingCodeHash(std::string_view text);

}  // namespace velto::server
