// A pairing QR drawn by one library (libqrencode) and read by the other
// (ZXing-cpp, inside decodeFrame), as a tablet would see it on IT's screen.
#include "screens/qr_logic.hpp"

#include <qrencode.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "shared/live/pairing.hpp"

using namespace velto;

namespace {

struct Frame {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
};

struct Colours {
  std::uint8_t ground;
  std::uint8_t modules;
};

// The code's modules `scale` pixels wide with a four-module quiet zone, placed
// off centre in a frame the size of a small camera picture.
Frame draw(const std::string& text, Colours colours, int scale = 5) {
  std::unique_ptr<QRcode, void (*)(QRcode*)> code(
      QRcode_encodeString(text.c_str(), 0, QR_ECLEVEL_M, QR_MODE_8, 1), QRcode_free);
  if (!code) throw std::runtime_error("qrencode failed");
  Frame frame{640, 480, std::vector<std::uint8_t>(640 * 480 * 4, colours.ground)};
  const int left = 120;
  const int top = 40;
  for (int y = 0; y < code->width; ++y) {
    for (int x = 0; x < code->width; ++x) {
      if (!(code->data[y * code->width + x] & 1)) continue;
      for (int dy = 0; dy < scale; ++dy) {
        for (int dx = 0; dx < scale; ++dx) {
          const std::size_t at =
              (static_cast<std::size_t>(top + (y + 4) * scale + dy) * frame.width + left +
               (x + 4) * scale + dx) *
              4;
          frame.rgba[at] = frame.rgba[at + 1] = frame.rgba[at + 2] = colours.modules;
          frame.rgba[at + 3] = 255;
        }
      }
    }
  }
  return frame;
}

std::optional<std::string> decode(const Frame& frame) {
  return screens::decodeFrame(frame.rgba, frame.width, frame.height);
}

TEST(QrFrame, APairingQrIsReadBackWhole) {
  const std::vector<std::string> texts = {
      shared::pairingQrText("https://hala.local", shared::newPairingCode()),
      shared::pairingQrText("http://127.0.0.1:8080", "7KQ2-M9XD"),
      // An address with Czech letters comes back as the same UTF-8.
      shared::pairingQrText("https://soutěž.example/hala", "7KQ2-M9XD"),
  };
  for (const auto& text : texts) {
    SCOPED_TRACE(text);
    EXPECT_EQ(decode(draw(text, {255, 0})), text);
    EXPECT_EQ(decode(draw(text, {200, 60}, 3)), text) << "a greyer, smaller picture";
  }
}

TEST(QrFrame, NothingIsReadWithoutADarkOnLightCode) {
  const std::string text = shared::pairingQrText("https://hala.local", "7KQ2-M9XD");
  EXPECT_EQ(decode(draw(text, {0, 255})), std::nullopt) << "light modules on a dark ground";
  EXPECT_EQ(decode(Frame{640, 480, std::vector<std::uint8_t>(640 * 480 * 4, 255)}), std::nullopt)
      << "a frame with no code";
  Frame cut = draw(text, {255, 0});
  cut.rgba.resize(cut.rgba.size() - 4);
  EXPECT_EQ(decode(cut), std::nullopt) << "fewer bytes than the size says";
  EXPECT_EQ(screens::decodeFrame({}, 0, 0), std::nullopt) << "a picture with no size yet";
}

TEST(QrFrame, TheDesktopProgramOffersNoCamera) {
  EXPECT_FALSE(screens::canScan());
}

}  // namespace
