#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/sqlite.hpp"
#include "shared/live/protocol.hpp"

namespace velto::server {

// A paired device of the competition.
struct DeviceRow {
  std::string id;
  std::int64_t number = 0;  // "Zařízení {number}"
  std::string name;
  std::string label;      // what the organizer calls it; its name until changed
  std::string tokenHash;  // SHA-256 of the bearer token; the token itself is never kept
  std::optional<std::string> appVersion;
  std::int64_t pairedAtMs = 0;
  std::optional<std::int64_t> revokedAtMs;
  // The role: an assignment id with a station or a function. A revoked device
  // keeps the words of its last role for IT's list, but no assignment.
  std::optional<std::string> assignmentId;
  std::optional<shared::Station> station;
  std::optional<std::string> function;
  // The tablet of the fleet this row is, in this competition; it uses the
  // tablet's fleet token.
  std::optional<std::string> fleetDeviceId;

  bool revoked() const { return revokedAtMs.has_value(); }
};

// A pairing code issued and known only by its hash.
struct PairingRow {
  std::string id;
  std::string codeHash;
  std::int64_t createdAtMs = 0;
  std::int64_t expiresAtMs = 0;
  std::optional<std::int64_t> usedAtMs;
  std::optional<std::string> deviceId;
  // A role the organizer gave the code, taken by the device that pairs with
  // it: {"function": ...} or {"station": ...}; null for none.
  nlohmann::json role;
};

// What the first answer to a command was, so a repeat answers the same.
struct StoredCommand {
  std::string commandId;
  std::string deviceId;
  std::string type;
  int status = 200;
  nlohmann::json refusal;           // the refusal's body, for a refused command
  std::vector<std::string> events;  // the ids of its events
};

// The device columns of a row of the log, which the event filter reads.
struct EventDevices {
  std::optional<std::string> device;   // the device that caused it
  std::optional<std::string> subject;  // the device it is about
};

struct EventFilter {
  std::string type;    // empty: every type
  std::string device;  // empty: every device; else caused by it or about it
  std::int64_t before = 0;
  std::int64_t limit = 50;
};

// The competition's durable state in one SQLite file: the log, the commands
// judged, the devices and the pairing codes. Written with synchronous=FULL, so
// an answer is sent only after what it reports is on disk.
class Store {
 public:
  explicit Store(const std::string& path);

  platform::Database& db() { return db_; }

  std::optional<std::string> meta(const std::string& key);
  void setMeta(const std::string& key, const std::string& value);

  std::vector<DeviceRow> devices();
  void putDevice(const DeviceRow& row);

  std::vector<PairingRow> pairings();
  void putPairing(const PairingRow& row);

  std::vector<StoredCommand> commands();
  void putCommand(const StoredCommand& row);

  void putEvent(const shared::LiveEvent& event, const EventDevices& devices);
  std::optional<shared::LiveEvent> event(std::int64_t seq);
  std::optional<shared::LiveEvent> lastEvent();
  // Events with seq above `after`, oldest first, at most `limit`.
  std::vector<shared::LiveEvent> eventsAfter(std::int64_t after, std::int64_t limit);
  // Newest first, `limit + 1` at most so the caller sees whether more exist.
  std::vector<shared::LiveEvent> eventsPage(const EventFilter& filter);

 private:
  // Prepared once and kept: preparing took a tenth of a command's work.
  platform::Statement& prepared(const std::string& sql);

  platform::Database db_;
  std::map<std::string, std::unique_ptr<platform::Statement>> statements_;
};

}  // namespace velto::server
