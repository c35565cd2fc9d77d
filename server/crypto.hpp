#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace velto::server {

// SHA-256 of the bytes, as 64 lower-case hexadecimal digits.
std::string sha256Hex(std::string_view bytes);

// A bearer token: 32 random bytes, base64url without padding (43 characters).
std::string newToken();

// A short random id with a prefix ("as-3f9c0a1b2c4d"): 6 random bytes in hex.
std::string newRandomId(std::string_view prefix);

}  // namespace velto::server
