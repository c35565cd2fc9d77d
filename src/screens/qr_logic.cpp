#include "screens/qr_logic.hpp"

// text() as UTF-8, the form every other text here has.
#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

namespace velto::screens {

namespace {

// Newer ZXing-cpp also tries the inverted image unless told not to; the
// version on Debian 12 never does.
template <class Hints>
void lookOnlyForDarkOnLight(Hints& hints) {
  if constexpr (requires { hints.setTryInvert(false); }) hints.setTryInvert(false);
}

}  // namespace

std::optional<std::string> decodeFrame(std::span<const std::uint8_t> rgba, int width, int height) {
  if (width <= 0 || height <= 0 ||
      rgba.size() / 4 / static_cast<std::size_t>(width) < static_cast<std::size_t>(height)) {
    return std::nullopt;
  }
  ZXing::DecodeHints hints;
  hints.setFormats(ZXing::BarcodeFormat::QRCode);
  // A pairing QR holds JSON, which is UTF-8; without this a code with no
  // character set marked would be guessed, and Czech letters misread.
  hints.setCharacterSet("UTF-8");
  lookOnlyForDarkOnLight(hints);
  const ZXing::ImageView image(rgba.data(), width, height, ZXing::ImageFormat::RGBX);
  const ZXing::Result result = ZXing::ReadBarcode(image, hints);
  if (!result.isValid()) return std::nullopt;
  return result.text();
}

bool canScan() {
  return false;
}

}  // namespace velto::screens
