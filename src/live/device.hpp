#pragma once

// Who the device is and what it runs as, and the two requests that establish
// them: pairing with a server by a code, which makes the device somebody
// without a role, and asking the server who the device is and which roles it
// holds. What it runs as stays stored until it loses the role, so that it
// works on from a restart without the network.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "live/store.hpp"
#include "platform/cancel.hpp"
#include "platform/executor.hpp"
#include "platform/http.hpp"
#include "platform/task.hpp"
#include "shared/live/protocol.hpp"

namespace velto::live {

// Sent at pairing and with every question of who the device is.
inline constexpr std::string_view APP_VERSION = "0.3.0";

// The hall's own competition server, what the pairing screen proposes: the
// hall network resolves this name to the server on its own LAN.
inline constexpr std::string_view HALL_SERVER = "https://hala.local";

// How long pairing or asking who the device is may take. A line that died
// unannounced would otherwise hold the question until the operating system
// gives up on it, minutes later, and the wait screen would stop asking.
inline constexpr std::int64_t DEVICE_REQUEST_TIMEOUT_MS = 10'000;

inline constexpr std::string_view IDENTITY_KEY = "identity";
inline constexpr std::string_view PAIRING_KEY = "pairing";

// Who the device is after pairing, stored under "identity".
struct Identity {
  std::string kind;  // "competition" or "fleet"
  std::string token;
  std::string id;
  std::string name;
  std::optional<std::string> competition_id;  // only when the server gave a non-empty one
  std::string server;                         // the server root, as serverRoot made it

  bool operator==(const Identity&) const = default;
};
void to_json(nlohmann::json& j, const Identity& value);
void from_json(const nlohmann::json& j, Identity& value);

// What the device runs as now, one role in one competition, stored under
// "pairing" until it loses the role.
struct Pairing {
  std::string server;
  std::string token;      // the device's, or a fleet tablet's fleet token
  std::string device_id;  // its row in that competition; its keys are prefixed by it
  std::string competition_id;
  std::optional<std::string> assignment_id;  // sent as X-Live-Assignment
  std::optional<shared::Station> station;    // stored as null when none
  std::string function;                      // empty for a place
  std::string label;

  bool operator==(const Pairing&) const = default;
};
void to_json(nlohmann::json& j, const Pairing& value);
void from_json(const nlohmann::json& j, Pairing& value);

// A pairing that failed, as the pairing screen shows it: what() is a Czech
// sentence, code() the server's refusal code (empty when there was none).
class PairError : public std::runtime_error {
 public:
  PairError(const std::string& sentence, std::string code)
      : std::runtime_error(sentence), code_(std::move(code)) {}
  const std::string& code() const { return code_; }

 private:
  std::string code_;
};

inline constexpr std::string_view NO_ANSWER_SENTENCE =
    "Server neodpovídá. Zkontrolujte adresu a síť.";
inline constexpr std::string_view PAIRING_FAILED_SENTENCE = "Spárování se nepovedlo.";

// What the question of who the device is answered.
struct MeAnswer {
  enum class Kind {
    Ok,        // me: who the device is and the roles it holds
    Gone,      // revoked, out of the fleet, or unknown: pair again
    Outdated,  // message: the application speaks another protocol than the server
    Offline,   // no usable answer: ask again
  };
  Kind kind = Kind::Offline;
  std::optional<shared::Me> me;
  std::string message;

  bool operator==(const MeAnswer&) const = default;
};

// A stored value that is not an Identity or a Pairing reads as none: the
// device then pairs, or waits for a role, again, instead of retrying a read
// that can never succeed. A failed read fails with StoreError.
platform::Task<std::optional<Pairing>> loadPairing(KV& store);
platform::Task<void> savePairing(KV& store, Pairing pairing);
platform::Task<std::optional<Identity>> loadIdentity(KV& store);
platform::Task<void> forgetIdentity(KV& store);

// Deletes the pairing's outbox, its epoch, its act-as value, then "pairing",
// each after the one before; the first failure stops it. Call it only once the
// role's client has stopped: a write still under way would bring the outbox
// back. Who the device is stays.
platform::Task<void> forgetPairing(KV& store, Pairing pairing);

// "{device_id}:act-as": whom a debug device acts as.
std::string actAsKey(const Pairing& pairing);

// The server as typed, made a root: trimmed, without trailing "/", and with
// "https://" before a bare host name; an address with a scheme stays as typed.
std::string serverRoot(std::string_view typed);

// Pairs with `server` (as typed) by a code in wire form and stores the new
// identity. Fails with PairError when the server did not answer or refused,
// with StoreError when the identity could not be stored (the server has used
// the code up by then), with Cancelled when `token` was cancelled.
platform::Task<Identity> pair(KV& store, platform::Executor& executor, platform::Http& http,
                              std::string server, std::string code,
                              platform::CancelToken token = {});

// Asks the identity's server who the device is. Every failure is one of the
// answers; only the caller's own cancellation ends it otherwise (Cancelled).
platform::Task<MeAnswer> fetchMe(platform::Executor& executor, platform::Http& http,
                                 Identity identity, platform::CancelToken token = {});

// The role the device takes by itself: the one running, or the only one there
// is when none runs; none when the person holding the device must pick.
std::optional<shared::Role> pickRole(const std::vector<shared::Role>& roles);

// The Pairing that runs `role`.
Pairing pairingOf(const Identity& identity, const shared::Role& role);

// The server the pairing screen proposes, given the origin of the page the
// application runs in; none for the desktop shell, which has no page. An own
// packaged page (none, or http(s)://localhost with no port and no path)
// proposes HALL_SERVER; a page a competition server served proposes that
// server.
std::string defaultServer(std::optional<std::string_view> origin);

}  // namespace velto::live
