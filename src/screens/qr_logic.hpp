#pragma once

// Reading a pairing QR from a camera frame, for the pairing screen. No GTK:
// the scanner hands over the frame's pixels, this finds the text in them.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace velto::screens {

// The text of a QR code in an RGBA frame (four bytes a pixel, rows without
// padding), or none. Only dark modules on a light ground are looked for:
// an inverted code is no pairing QR anybody shows.
std::optional<std::string> decodeFrame(std::span<const std::uint8_t> rgba, int width, int height);

// Whether this device can offer a camera at all: never in the desktop
// program, where a laptop types the code instead.
bool canScan();

}  // namespace velto::screens
