// Feeds arbitrary bytes to every reader of outside input: log references,
// pairing QR texts, the wire records and the event-stream parser. A reader may
// refuse input with ProtocolError; anything else (a crash, another exception,
// a sanitizer report) is a fault.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "live/sse.hpp"
#include "shared/live/protocol.hpp"

namespace {

using namespace velto::shared;

template <class T>
void readAs(std::string_view text) {
  try {
    const T value = parseBody<T>(text);
    // No record read may nest deeper than the readers allow.
    if (!jsonDepthWithin(text)) __builtin_trap();
    // What was read writes back and reads again the same.
    const nlohmann::json written = value;
    if (parseBody<T>(written.dump()) != value) __builtin_trap();
  } catch (const ProtocolError&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 12) {
    case 0:
      if (auto ref = parseRef(text)) {
        if (parseRef(formatRef(*ref)) != ref) __builtin_trap();
      }
      break;
    case 1:
      (void)parsePairingQr(text);
      break;
    case 2: {
      velto::live::SseParser parser;
      // Split the input in two at a point chosen by the input itself.
      const std::size_t cut = text.empty() ? 0 : static_cast<uint8_t>(text[0]) % text.size();
      (void)parser.feed(text.substr(0, cut));
      (void)parser.feed(text.substr(cut));
      break;
    }
    case 3:
      readAs<LiveEvent>(text);
      break;
    case 4:
      readAs<CommandResult>(text);
      break;
    case 5:
      readAs<Snapshot>(text);
      break;
    case 6:
      readAs<Me>(text);
      break;
    case 7:
      readAs<FlowView>(text);
      break;
    case 8:
      readAs<SeatView>(text);
      break;
    case 9:
      readAs<ResultsView>(text);
      break;
    case 10:
      readAs<CheckInView>(text);
      break;
    case 11:
      readAs<ItView>(text);
      readAs<ItEventsPage>(text);
      break;
  }
  return 0;
}
