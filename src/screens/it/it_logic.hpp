#pragma once

// The IT screen's rules: the words for the competition's state, a device and
// when the server last heard from it, the order of the device list, the state
// of the log's hash chain, who did what in the log, which roles IT may give
// and to whom, the data of a role assignment, and issuing a pairing code.
// Everything is a pure function of its inputs except PairingCodeIssuer, the
// state holder that issues a code and counts down its ten minutes.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "live/act_as.hpp"
#include "live/client.hpp"
#include "live/live_read.hpp"
#include "platform/executor.hpp"
#include "platform/lifetime.hpp"
#include "platform/task.hpp"
#include "screens/command_draft.hpp"
#include "shared/live/labels.hpp"
#include "shared/live/protocol.hpp"
#include "shared/tone.hpp"

namespace velto::screens::it {

// The competition's status; a status not in the table is shown as it comes.
inline constexpr std::array<shared::LabelRow, 5> STATUS_LABELS{{
    {"draft", "Připravuje se"},
    {"published", "Zveřejněno"},
    {"running", "Probíhá"},
    {"finished", "Dokončeno"},
    {"archived", "Archivováno"},
}};

// The competition's status in words, or the status as it comes.
std::string statusLabel(std::string_view status);

// A device state's tone and the icon drawn beside its word (the word is
// shared::DEVICE_STATE_LABELS').
struct DeviceStateLook {
  std::string_view state;
  shared::Tone tone;
  std::string_view icon;  // a Lucide glyph name
};
inline constexpr std::array<DeviceStateLook, 3> DEVICE_STATE_TONE{{
    {"online", shared::Tone::Ok, "wifi"},
    {"offline", shared::Tone::Warn, "wifi-off"},
    {"revoked", shared::Tone::Mute, "ban"},
}};

// A device state as its chip shows it.
struct StateChip {
  std::string word;
  shared::Tone tone = shared::Tone::Mute;
  std::string_view icon;
  friend bool operator==(const StateChip&, const StateChip&) = default;
};
// "online", "offline" or "revoked" (shared::deviceState).
StateChip deviceStateChip(std::string_view state);

// The log's chain, judged only from what is loaded: the log carries no total.
enum class ChainState { None, Broken, Ok };

// "none", "broken", "ok".
std::string_view chainStateText(ChainState state);

struct ChainLabel {
  ChainState state;
  std::string_view label;  // on the state strip
};
inline constexpr std::array<ChainLabel, 3> CHAIN_LABELS{{
    {ChainState::None, "Nic nenačteno"},
    {ChainState::Broken, "Přerušen"},
    {ChainState::Ok, "V pořádku"},
}};
struct ChainTone {
  ChainState state;
  shared::Tone tone;
};
inline constexpr std::array<ChainTone, 3> CHAIN_TONE{{
    {ChainState::None, shared::Tone::Mute},
    {ChainState::Broken, shared::Tone::Err},
    {ChainState::Ok, shared::Tone::Ok},
}};
std::string_view chainLabel(ChainState state);
shared::Tone chainTone(ChainState state);

// The functions IT may give, in this order; a debug device is the
// administrator's to assign, never the hall's.
inline constexpr std::array<std::string_view, 4> PAIRING_FUNCTIONS{"moderator", "head_judge",
                                                                   "checkin", "it"};
// The order of functions in a device list; any other function, and a device
// without a role, come after them.
inline constexpr std::array<std::string_view, 5> FUNCTION_ORDER{"moderator", "head_judge",
                                                                "checkin", "it", "debug"};

// How long an issued code counts as valid on this device's side.
inline constexpr std::int64_t PAIRING_CODE_TTL_MS = 600'000;

// ------------------------------------------------------------------ words ---

// When the server last heard from a device, measured by the server's own
// clock (`serverNowMs`, the IT view's server_time_ms), never the device's:
// "zatím ne", "před {s} s", "před {m} min", "před {h} h".
std::string ago(std::optional<std::int64_t> ms, std::int64_t serverNowMs);

// "{role} · {label}", "Čeká na přidělení" without a role, the label left out
// when empty.
std::string deviceName(const std::optional<shared::Station>& station,
                       const std::optional<std::string>& function, std::string_view label);
std::string deviceName(const shared::ItDevice& device);

// "{online} připojeno z {active}".
std::string devicesSummary(const std::vector<shared::ItDevice>& devices);

// Who caused a log event, from its `actor` of any shape.
std::string actorLabel(const nlohmann::json& actor);

// "1 událost", "3 události", "5 událostí".
std::string eventsCount(std::int64_t n);
// After "u": "1 události", "5 událostí".
std::string eventsGenitive(std::int64_t n);

// "10:42" on this device's clock and time zone.
std::string clockTime(std::int64_t ms);
// "10:42:05" of an ISO time in this device's time zone; a time without an
// offset is a wall time already; "" when unreadable.
std::string logTime(std::string_view iso);

// ---------------------------------------------------------------- devices ---

// Offline first, then online, then revoked; `self`, not revoked, counts as
// online since it is reading. Within a group functions (and devices without a
// role) before places, functions in FUNCTION_ORDER, places by table, plus
// before tech, then position. Equal keys keep the server's order.
std::vector<shared::ItDevice> devicesInOrder(const std::vector<shared::ItDevice>& devices,
                                             const std::optional<std::string>& self = {});

// The device, not revoked, that holds the place a role value names; none for
// a function (any number of devices may hold one) or a place not offered.
const shared::ItDevice* replacedBy(std::string_view roleValue,
                                   const std::vector<shared::Station>& stations,
                                   const std::vector<shared::ItDevice>& devices);

// -------------------------------------------------------------- the chain ---

struct ChainCounts {
  std::int64_t loaded = 0;
  std::int64_t broken = 0;
  friend bool operator==(const ChainCounts&, const ChainCounts&) = default;
};
ChainCounts chainOf(const std::vector<shared::ItEvent>& events);
ChainState chainState(const ChainCounts& chain);

// ------------------------------------------------------------------ roles ---

// Select values: "s:{table}:{seat_kind}:{seat_position}", "f:{function}",
// "d:{device id}", "t:{fleet device id}".
std::string placeValue(const shared::Station& station);
std::string functionValue(std::string_view function);
std::string deviceValue(std::string_view id);
std::string fleetValue(std::string_view id);

// The station among those given whose placeValue is the value, else the
// function of "f:{function}", else none.
std::optional<live::ActAs> pairingTarget(std::string_view value,
                                         const std::vector<shared::Station>& stations);

struct Choice {
  std::string value;
  std::string label;
  friend bool operator==(const Choice&, const Choice&) = default;
};
struct Assignees {
  std::vector<Choice> devices;  // the competition's own, not revoked, no fleet tablets
  std::vector<Choice> fleet;    // the fleet's tablets
  friend bool operator==(const Assignees&, const Assignees&) = default;
};
Assignees assignees(const std::vector<shared::ItDevice>& devices,
                    const std::vector<shared::FleetName>& fleet);

// The data of "device.assign", or none while either choice is missing or
// names nothing known.
std::optional<nlohmann::json> assignData(std::string_view assignee, std::string_view role,
                                         const std::vector<shared::Station>& stations);

// Whether the assignee value names this device ("d:{id}", or "t:{fleet id}"
// for a tablet of the fleet).
bool isAssignee(std::string_view assignee, const shared::ItDevice& device);

// --------------------------------------------------------- pairing codes ---

// A QR symbol drawn black on white, 4 px a module inside a quiet zone of 4
// modules, as RGBA rows without padding.
struct QrImage {
  int size = 0;  // width and height in pixels
  std::vector<std::uint8_t> rgba;
  friend bool operator==(const QrImage&, const QrImage&) = default;
};

// The smallest symbol of error correction level M that holds the text.
// Throws when the text cannot be encoded.
QrImage qrImage(std::string_view text);

// A code issued from this screen.
struct Issued {
  std::string id;                // its "device.pairing_create" command, followed through the outbox
  std::string code;              // shown form, "7KQ2-M9XD"
  QrImage qr;                    // of the pairing QR text
  std::int64_t expiresAtMs = 0;  // this device's clock at issue plus PAIRING_CODE_TTL_MS
  friend bool operator==(const Issued&, const Issued&) = default;
};

enum class IssuedState { Refused, Sending, Expired, Valid };

// "refused", "sending", "expired", "valid".
std::string_view issuedStateText(IssuedState state);

// A code counts only once the server has its pairing: refused, still in the
// outbox, out of time, or valid, the first that holds.
IssuedState issuedState(const Issued& issued, const live::ClientState& state, std::int64_t nowMs);

// Whole seconds until `expiresAtMs`, rounded to the nearest, never below 0.
std::int64_t secondsLeft(std::int64_t expiresAtMs, std::int64_t nowMs);
// "9:05", "0:07".
std::string formatLeft(std::int64_t seconds);

// The command a code's issue sends: only the code's hash leaves the device.
CommandDraft pairingCreateCommand(std::string_view code);

// Issues pairing codes for IT and counts each one down, a tick a second on
// the executor's clock. The code itself never leaves this device except in
// the QR and on the screen. Whoever awaits issue keeps this holder and the
// client alive until it finishes.
class PairingCodeIssuer {
 public:
  // `server`: the address the device is paired with, which the QR names.
  PairingCodeIssuer(live::LiveClient& client, std::string server, platform::Executor& executor);
  ~PairingCodeIssuer();
  PairingCodeIssuer(const PairingCodeIssuer&) = delete;
  PairingCodeIssuer& operator=(const PairingCodeIssuer&) = delete;

  const std::optional<Issued>& issued() const { return issued_; }
  bool failed() const { return failed_; }
  // An issue is on its way: its button shows its working state.
  bool issuing() const { return issuing_; }

  // A fresh code: true once its command is stored. False, with nothing
  // changed, when the client takes nothing (revoked); false with failed()
  // when a step fails; false while another issue is on its way.
  platform::Task<bool> issue();

  // Back to the form: no code, no failure.
  void clear();

  std::int64_t secondsLeft() const;
  // The issued code's state now; none without one.
  std::optional<IssuedState> state(const live::ClientState& client) const;

  // Told on every change and every second while a code counts down, always
  // on a later turn of the loop, so a screen may drop the holder from its
  // callback.
  [[nodiscard]] live::Subscription subscribe(std::function<void()> callback);

 private:
  void tick();
  void stopTicking();
  void notify();

  live::LiveClient& client_;
  std::string server_;
  platform::Executor& executor_;
  std::optional<Issued> issued_;
  bool failed_ = false;
  bool issuing_ = false;
  platform::Executor::TimerId timer_ = 0;
  live::Listeners listeners_;
  platform::Lifetime lifetime_;
};

}  // namespace velto::screens::it
