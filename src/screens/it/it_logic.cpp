/*
 * Turns the server's IT data into Czech words, device order, select values and chain state for the
 * IT screen, and issues pairing codes. The helpers are pure: the device comparator ranks state,
 * then role, then place, and the prefixed select values from placeValue, functionValue,
 * deviceValue and fleetValue are decoded again by pairingTarget and assignData. PairingCodeIssuer
 * holds the only state. issue() makes a code, draws its QR and submits the code's hash, then
 * starts a one-second timer that re-arms until no second is left. Each change reaches listeners
 * through a post on the executor, never within the caller's own turn.
 */
#include "screens/it/it_logic.hpp"

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <utility>

#include <qrencode.h>

#include "judge/progress.hpp"
#include "live/holds.hpp"
#include "platform/iso_time.hpp"
#include "platform/text.hpp"
#include "shared/live/pairing.hpp"

namespace velto::screens::it {

namespace {

using shared::ItDevice;
using shared::Station;

// Math.round of a non-negative number of milliseconds in seconds, clamped at
// 0: a time after the server's clock reads 0 s.
std::int64_t roundedSeconds(std::int64_t ms) {
  // A negative difference, such as a time after the server's clock, reads as 0 s.
  if (ms <= 0) return 0;
  // Rounds half up, which is valid because ms is positive here: 1499 ms gives 1 s and 1500 ms
  // gives 2 s.
  return (ms + 500) / 1000;
}

std::int64_t functionRank(const std::optional<std::string>& function) {
  // No function ranks after every listed function, at FUNCTION_ORDER.size(), which is 5.
  if (!function) return static_cast<std::int64_t>(FUNCTION_ORDER.size());
  // An unknown function finds nothing, so its rank is also 5 and it ties with no function at all;
  // the stable sort then keeps their order.
  const auto it = std::find(FUNCTION_ORDER.begin(), FUNCTION_ORDER.end(), *function);
  return it - FUNCTION_ORDER.begin();
}

// Ranks are offline 0, online 1 and revoked 2. Revoked is tested first, so a revoked reading
// device still ranks 2.
std::int64_t stateRank(const ItDevice& device, const std::optional<std::string>& self) {
  const std::string_view state = shared::deviceState(device.revoked_at_ms, device.online);
  if (state == "revoked") return 2;
  // The device reading is connected by definition, whatever the server last heard.
  if (state == "online" || (self && device.id == *self)) return 1;
  return 0;
}

bool revoked(const ItDevice& device) {
  return shared::deviceState(device.revoked_at_ms, device.online) == "revoked";
}

// For 3725 s: hours 3725/3600 = 1, minutes 3725/60 % 60 = 2, seconds 3725 % 60 = 5.
std::string hms(std::int64_t secondOfDay) {
  return platform::twoDigits(secondOfDay / 3600) + ":" +
         platform::twoDigits(secondOfDay / 60 % 60) + ":" + platform::twoDigits(secondOfDay % 60);
}

// An actor's `station`, when it has the shape of one.
std::optional<Station> stationOf(const nlohmann::json& value) {
  // A non-object is rejected before parsing; any other shape that from_json cannot read throws and
  // becomes none.
  if (!value.is_object()) return std::nullopt;
  try {
    Station station;
    from_json(value, station);
    return station;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace

std::string statusLabel(std::string_view status) {
  return std::string(shared::findLabel(STATUS_LABELS, status).value_or(status));
}

StateChip deviceStateChip(std::string_view state) {
  // Only states listed in DEVICE_STATE_TONE get a tone and icon. Any other state keeps its raw
  // text, the mute tone and no icon.
  for (const auto& row : DEVICE_STATE_TONE) {
    if (row.state == state) {
      return {std::string(shared::findLabel(shared::DEVICE_STATE_LABELS, state).value_or(state)),
              row.tone, row.icon};
    }
  }
  return {std::string(state), shared::Tone::Mute, ""};
}

std::string_view chainStateText(ChainState state) {
  switch (state) {
    case ChainState::None:
      return "none";
    case ChainState::Broken:
      return "broken";
    case ChainState::Ok:
      return "ok";
  }
  // Reached only by a value outside the enum's three named states.
  return "none";
}

std::string_view chainLabel(ChainState state) {
  for (const auto& row : CHAIN_LABELS) {
    if (row.state == state) return row.label;
  }
  return "";
}

shared::Tone chainTone(ChainState state) {
  for (const auto& row : CHAIN_TONE) {
    if (row.state == state) return row.tone;
  }
  return shared::Tone::Mute;
}

// ------------------------------------------------------------------ words ---

std::string ago(std::optional<std::int64_t> ms, std::int64_t serverNowMs) {
  // A missing time and a time of 0 both mean the server has never heard from the device.
  if (!ms || *ms == 0) return "zatím ne";
  // A difference of 59500 ms rounds to 60 s, so it reads "před 1 min", not "před 60 s".
  const std::int64_t s = roundedSeconds(serverNowMs - *ms);
  if (s < 60) return "před " + std::to_string(s) + " s";
  // Truncates: 119 s reads "před 1 min".
  if (s < 3600) return "před " + std::to_string(s / 60) + " min";
  return "před " + std::to_string(s / 3600) + " h";
}

std::string deviceName(const std::optional<Station>& station,
                       const std::optional<std::string>& function, std::string_view label) {
  std::string role = shared::deviceRole(station, function);
  if (role.empty()) role = shared::WAITING_LABEL;
  if (label.empty()) return role;
  return role + " · " + std::string(label);
}

std::string deviceName(const ItDevice& device) {
  return deviceName(device.station, device.function, device.label);
}

std::string devicesSummary(const std::vector<ItDevice>& devices) {
  std::int64_t active = 0;
  std::int64_t online = 0;
  for (const auto& device : devices) {
    // Revoked devices count in neither number, so online is always at most active.
    if (revoked(device)) continue;
    ++active;
    if (device.online) ++online;
  }
  return std::to_string(online) + " připojeno z " + std::to_string(active);
}

std::string actorLabel(const nlohmann::json& actor) {
  // Gives a pointer into the actor, or null for a missing field. A non-object actor has no fields,
  // so it falls through to "Zařízení".
  const auto field = [&](const char* name) -> const nlohmann::json* {
    if (!actor.is_object()) return nullptr;
    const auto it = actor.find(name);
    return it == actor.end() ? nullptr : &*it;
  };
  const auto* kind = field("kind");
  // The kind wins over any station or function the actor also carries.
  if (kind && *kind == "http") return "Organizátor";
  if (kind && *kind == "system") return "Server";
  const auto* station = field("station");
  const auto* function = field("function");
  // A station that does not parse, or a function that is not a string, counts as absent.
  const std::string role = shared::deviceRole(station ? stationOf(*station) : std::nullopt,
                                              function && function->is_string()
                                                  ? std::optional(function->get<std::string>())
                                                  : std::nullopt);
  const auto* debug = field("debug");
  if (debug && *debug == true) return (role.empty() ? "nikdo" : role) + " (ladicí zařízení)";
  return role.empty() ? "Zařízení" : role;
}

std::string eventsCount(std::int64_t n) {
  // Only 2 to 4 take "události". So 0, 5 and 22 all read "událostí".
  if (n == 1) return "1 událost";
  if (n >= 2 && n <= 4) return std::to_string(n) + " události";
  return std::to_string(n) + " událostí";
}

std::string eventsGenitive(std::int64_t n) {
  if (n == 1) return "1 události";
  return std::to_string(n) + " událostí";
}

std::string clockTime(std::int64_t ms) {
  return judge::clockTime(ms);
}

std::string logTime(std::string_view iso) {
  const auto time = platform::parseIsoTime(iso);
  if (!time) return "";
  // Without an offset, the parsed second of the day is shown unchanged.
  if (!time->offsetMinutes) return hms(time->secondOfDay);
  // With an offset, the time goes to UTC and then to this device's local time of day, in seconds.
  const std::int64_t utcMs = platform::utcMsOf(*time);
  return hms(platform::msOfDay(utcMs, platform::deviceOffsetMs(utcMs)) / 1000);
}

// ---------------------------------------------------------------- devices ---

std::vector<ItDevice> devicesInOrder(const std::vector<ItDevice>& devices,
                                     const std::optional<std::string>& self) {
  // Sorts a copy, so the caller's list keeps the server's order.
  std::vector<ItDevice> out = devices;
  std::stable_sort(out.begin(), out.end(), [&](const ItDevice& a, const ItDevice& b) {
    const std::int64_t sa = stateRank(a, self);
    const std::int64_t sb = stateRank(b, self);
    if (sa != sb) return sa < sb;
    // A function, or no role at all, before a place.
    if (a.station.has_value() != b.station.has_value()) return !a.station.has_value();
    // Here neither device has a station, because the two has_value results are equal and a has
    // none.
    if (!a.station) return functionRank(a.function) < functionRank(b.function);
    if (a.station->table != b.station->table) return a.station->table < b.station->table;
    // With different seat kinds, "plus" sorts first.
    if (a.station->seat_kind != b.station->seat_kind) return a.station->seat_kind == "plus";
    return a.station->seat_position < b.station->seat_position;
  });
  return out;
}

const ItDevice* replacedBy(std::string_view roleValue, const std::vector<Station>& stations,
                           const std::vector<ItDevice>& devices) {
  // Only a place can be held by a single device. A function target, or a value that names nothing,
  // yields null.
  const auto target = pairingTarget(roleValue, stations);
  if (!target) return nullptr;
  const auto* place = std::get_if<Station>(&*target);
  if (!place) return nullptr;
  for (const auto& device : devices) {
    // Returns the first device in the list's order that is not revoked and sits at that place.
    if (!revoked(device) && device.station && *device.station == *place) return &device;
  }
  return nullptr;
}

// -------------------------------------------------------------- the chain ---

ChainCounts chainOf(const std::vector<shared::ItEvent>& events) {
  // Every loaded event counts as loaded; broken counts the events whose chain_ok is false.
  ChainCounts chain{static_cast<std::int64_t>(events.size()), 0};
  for (const auto& event : events) {
    if (!event.chain_ok) ++chain.broken;
  }
  return chain;
}

ChainState chainState(const ChainCounts& chain) {
  // Any single broken link makes the whole loaded chain Broken.
  if (chain.loaded == 0) return ChainState::None;
  return chain.broken > 0 ? ChainState::Broken : ChainState::Ok;
}

// ------------------------------------------------------------------ roles ---

std::string placeValue(const Station& station) {
  // Table 3, seat kind "plus", position 2 gives "s:3:plus:2".
  return "s:" + std::to_string(station.table) + ":" + station.seat_kind + ":" +
         std::to_string(station.seat_position);
}

std::string functionValue(std::string_view function) {
  return "f:" + std::string(function);
}

std::string deviceValue(std::string_view id) {
  return "d:" + std::string(id);
}

std::string fleetValue(std::string_view id) {
  return "t:" + std::string(id);
}

std::optional<live::ActAs> pairingTarget(std::string_view value,
                                         const std::vector<Station>& stations) {
  // Stations are matched first, and only those passed in. An "s:" value for a place not offered
  // yields none.
  for (const auto& station : stations) {
    if (placeValue(station) == value) return live::ActAs(station);
  }
  // A function value needs at least one character after "f:". The name is not checked against
  // PAIRING_FUNCTIONS.
  if (value.size() > 2 && value.starts_with("f:")) {
    return live::ActAs(std::string(value.substr(2)));
  }
  return std::nullopt;
}

Assignees assignees(const std::vector<ItDevice>& devices,
                    const std::vector<shared::FleetName>& fleet) {
  Assignees out;
  for (const auto& device : devices) {
    // Devices linked to a fleet tablet are skipped here, because the fleet list offers those
    // tablets.
    if (revoked(device) || device.fleet_device_id) continue;
    out.devices.push_back(
        {deviceValue(device.id), device.label.empty() ? "bez názvu" : device.label});
  }
  for (const auto& tablet : fleet) {
    out.fleet.push_back({fleetValue(tablet.id), shared::fleetPickLabel(tablet)});
  }
  return out;
}

std::optional<nlohmann::json> assignData(std::string_view assignee, std::string_view role,
                                         const std::vector<Station>& stations) {
  // The assignee needs a two-character prefix and at least one character of id.
  if (assignee.size() <= 2) return std::nullopt;
  nlohmann::json data = nlohmann::json::object();
  const std::string id(assignee.substr(2));
  if (assignee.starts_with("d:")) {
    data["device"] = id;
  } else if (assignee.starts_with("t:")) {
    data["fleet_device"] = id;
  } else {
    return std::nullopt;
  }
  const auto target = pairingTarget(role, stations);
  if (!target) return std::nullopt;
  // A place goes out as "station"; a function goes out as its name under "function".
  if (const auto* station = std::get_if<Station>(&*target)) {
    data["station"] = *station;
  } else {
    data["function"] = std::get<std::string>(*target);
  }
  return data;
}

bool isAssignee(std::string_view assignee, const ItDevice& device) {
  // A device matches either its own id or, when it is a fleet tablet, its fleet id.
  if (assignee == deviceValue(device.id)) return true;
  return device.fleet_device_id && assignee == fleetValue(*device.fleet_device_id);
}

// --------------------------------------------------------- pairing codes ---

QrImage qrImage(std::string_view text) {
  constexpr int quiet = 4;
  constexpr int scale = 4;
  // Version 0 asks the library for the smallest symbol that fits. The unique_ptr frees the symbol
  // on every exit, including the throw.
  std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
      QRcode_encodeData(static_cast<int>(text.size()),
                        reinterpret_cast<const unsigned char*>(text.data()), 0, QR_ECLEVEL_M),
      &QRcode_free);
  if (!code) throw std::runtime_error("the pairing QR could not be encoded");
  const int modules = code->width;
  QrImage image;
  // A 25-module symbol gives (25 + 2·4)·4 = 132 px a side.
  image.size = (modules + 2 * quiet) * scale;
  // Every byte is 0xff, so the image starts as opaque white, alpha included.
  image.rgba.assign(static_cast<std::size_t>(image.size) * image.size * 4, 0xff);
  for (int y = 0; y < modules; ++y) {
    for (int x = 0; x < modules; ++x) {
      // Only the low bit of each module byte marks a dark module.
      if ((code->data[y * modules + x] & 1) == 0) continue;
      for (int dy = 0; dy < scale; ++dy) {
        for (int dx = 0; dx < scale; ++dx) {
          // The quiet zone shifts each module by 4 modules, 16 px, on both axes.
          const auto px = static_cast<std::size_t>((y + quiet) * scale + dy) * image.size +
                          static_cast<std::size_t>((x + quiet) * scale + dx);
          // Black, fully opaque.
          image.rgba[px * 4] = image.rgba[px * 4 + 1] = image.rgba[px * 4 + 2] = 0;
        }
      }
    }
  }
  return image;
}

std::string_view issuedStateText(IssuedState state) {
  switch (state) {
    case IssuedState::Refused:
      return "refused";
    case IssuedState::Sending:
      return "sending";
    case IssuedState::Expired:
      return "expired";
    case IssuedState::Valid:
      return "valid";
  }
  // Reached only by a value outside the enum's four named states.
  return "valid";
}

IssuedState issuedState(const Issued& issued, const live::ClientState& state, std::int64_t nowMs) {
  // The order decides: a refused command reads refused even with time left, and one still in the
  // outbox reads sending before the clock is checked.
  if (live::commandRefused(state.lastRefusal, issued.id)) return IssuedState::Refused;
  if (live::commandWaiting(state.outbox, issued.id)) return IssuedState::Sending;
  // The rounded count reaches 0 with under 500 ms left, so such a code is already expired.
  if (secondsLeft(issued.expiresAtMs, nowMs) == 0) return IssuedState::Expired;
  return IssuedState::Valid;
}

std::int64_t secondsLeft(std::int64_t expiresAtMs, std::int64_t nowMs) {
  return roundedSeconds(expiresAtMs - nowMs);
}

std::string formatLeft(std::int64_t seconds) {
  // Negative input shows "0:00"; 545 s shows "9:05".
  const std::int64_t s = std::max<std::int64_t>(seconds, 0);
  return std::to_string(s / 60) + ":" + platform::twoDigits(s % 60);
}

CommandDraft pairingCreateCommand(std::string_view code) {
  return {"device.pairing_create", {{"code_hash", shared::hashPairingCode(code)}}};
}

PairingCodeIssuer::PairingCodeIssuer(live::LiveClient& client, std::string server,
                                     platform::Executor& executor)
    : client_(client), server_(std::move(server)), executor_(executor) {}

PairingCodeIssuer::~PairingCodeIssuer() {
  // Cancels a pending tick, so no timer calls back into a destroyed issuer.
  stopTicking();
}

platform::Task<bool> PairingCodeIssuer::issue() {
  // A second call while one is awaiting returns false at once and notifies no one.
  if (issuing_) co_return false;
  issuing_ = true;
  failed_ = false;
  // Tells listeners now, so the button shows its working state during the await.
  notify();
  std::string code;
  CommandDraft draft;
  QrImage qr;
  std::optional<std::string> id;
  bool ok = true;
  try {
    code = shared::newPairingCode();
    draft = pairingCreateCommand(code);
    // The image before the command: a code the server holds but this screen
    // cannot show would be a pairing nobody can use.
    qr = qrImage(shared::pairingQrText(server_, code));
    // Any step that throws, whether making the code, drawing the QR or submitting, leaves ok
    // false.
    id = co_await client_.submit(draft.type, draft.data);
  } catch (...) {
    ok = false;
  }
  // Cleared on every path before listeners hear of the outcome.
  issuing_ = false;
  if (!ok) {
    failed_ = true;
    notify();
    co_return false;
  }
  // A revoked client takes nothing: nothing changes.
  if (!id) {
    notify();
    co_return false;
  }
  // Counted on this device's clock from the moment the command was stored.
  issued_ = Issued{*id, std::move(code), std::move(qr), executor_.nowMs() + PAIRING_CODE_TTL_MS};
  // Cancels the previous code's timer, so only one tick chain ever runs.
  stopTicking();
  timer_ = executor_.startTimer(1000, [this] { tick(); });
  notify();
  co_return true;
}

void PairingCodeIssuer::clear() {
  stopTicking();
  issued_.reset();
  failed_ = false;
  notify();
}

std::int64_t PairingCodeIssuer::secondsLeft() const {
  if (!issued_) return 0;
  return it::secondsLeft(issued_->expiresAtMs, executor_.nowMs());
}

std::optional<IssuedState> PairingCodeIssuer::state(const live::ClientState& client) const {
  if (!issued_) return std::nullopt;
  return issuedState(*issued_, client, executor_.nowMs());
}

live::Subscription PairingCodeIssuer::subscribe(std::function<void()> callback) {
  return listeners_.add(std::move(callback));
}

void PairingCodeIssuer::tick() {
  // The timer that just fired is spent, so zeroing it keeps stopTicking from cancelling it.
  timer_ = 0;
  // Nothing changes once no second is left; the state then moves only with
  // the client's, which the screen follows anyway.
  if (secondsLeft() > 0) timer_ = executor_.startTimer(1000, [this] { tick(); });
  notify();
}

void PairingCodeIssuer::notify() {
  // Posted through lifetime_, so listeners run on a later turn of the loop, as subscribe promises.
  lifetime_.post(executor_, [this] { listeners_.notify(); });
}

void PairingCodeIssuer::stopTicking() {
  // A timer id of 0 means no timer is running.
  if (timer_ != 0) executor_.cancelTimer(timer_);
  timer_ = 0;
}

}  // namespace velto::screens::it
