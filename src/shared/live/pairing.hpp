#pragma once

// Pairing codes, read the same way by every device and by the server: eight
// characters of Crockford's base32. The wire form is the eight characters
// alone, upper case ("7KQ2M9XD"); people see "7KQ2-M9XD"; the server keeps
// only the SHA-256 of the wire form.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace velto::shared {

// No I, L, O or U: a person reading a code aloud cannot mistake one for another.
inline constexpr std::string_view ALPHABET = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
inline constexpr std::size_t LENGTH = 8;

// The wire form of what a person typed or pasted, or the empty text when it
// is no code. Case does not matter, "-" and " " are skipped, O reads as 0 and
// I and L as 1; anything else outside the alphabet (a tab, a U, any
// non-ASCII letter) makes the text no code.
std::string normalizePairingCode(std::string_view text);

// The code characters read so far (at most eight), for the code's boxes; none
// once the text can no longer become a code.
std::optional<std::string> typedPairingChars(std::string_view text);

// Keeps a field to eight code characters: a ninth, and whatever follows it,
// is cut off together with the separators left dangling before it. Text that
// is no code at all (a pasted QR text, a typo) comes back whole.
std::string capPairingInput(std::string_view text);

// A fresh code from the system's cryptographic random source, in shown form.
std::string newPairingCode();

// The stored form of a code in any accepted form: 64 lower-case hex digits.
std::string hashPairingCode(std::string_view code);

// The pairing QR's text: {"velto":"pair","url":…,"code":…} with no white
// space, fields in that order, the code in wire form.
std::string pairingQrText(std::string_view url, std::string_view code);

}  // namespace velto::shared
