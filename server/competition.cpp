/*
 * Holds one competition's live state on the server. It authenticates devices by the hash of their
 * bearer token, pairs and assigns devices, judges incoming commands, and appends the resulting
 * events to a hash-chained log. Every write goes through a Change (event drafts, device rows,
 * pairing rows), which commit applies to memory at once and queues into the open group. Groups
 * reach the disk one at a time through writer_: open_ collects while writing_ is in flight,
 * onWritten finishes one and starts the next, and a failed write drops both groups and reloads
 * everything from the store. Store reads go through idleStore, and a stale instance refuses to
 * write.
 */
#include "competition.hpp"

#include <glib.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>
#include <set>
#include <utility>

#include "crypto.hpp"
#include "hash_chain.hpp"
#include "pairing_code.hpp"
#include "shared/live/pairing.hpp"

namespace velto::server {

namespace {

using nlohmann::json;

// Every command type a device of this protocol may send; those whose domain
// this server does not model yet are refused as "not_supported", anything
// else as "unknown_command".
constexpr std::array<std::string_view, 42> kCommandTypes = {
    "checkin.mark",
    "checkin.starts_without",
    "checkin.handoff",
    "device.pairing_create",
    "device.pair",
    "device.revoke",
    "device.assign",
    "device.unassign",
    "entry.call",
    "entry.set_aside",
    "day.start",
    "category.switch",
    "startlist.scratch",
    "startlist.unscratch",
    "startlist.reorder_entries",
    "startlist.reorder_items",
    "startlist.reorder_lane",
    "startlist.lanes_create",
    "startlist.lanes_update",
    "startlist.block_insert",
    "startlist.block_update",
    "startlist.block_delete",
    "startlist.day_update",
    "startlist.section_add",
    "startlist.section_rename",
    "startlist.section_delete",
    "entry.withdraw",
    "entry.reinstate",
    "entry.update",
    "entry.create",
    "panel.create",
    "panel.rename",
    "panel.block_assign",
    "panel.seat_assign",
    "panel.set_advancer",
    "panel.set_tolerance",
    "category.results_approve",
    "score.submit",
    "deduction.record",
    "entry.confirm",
    "entry.dnf",
    "category.confirm",
};

// The functions IT gives in the hall; "debug" only the organizer gives.
const std::set<std::string> kHallFunctions = {"moderator", "head_judge", "checkin", "it"};

// Formats milliseconds since the Unix epoch as UTC ISO-8601 with milliseconds, e.g. 1500 gives
// "1970-01-01T00:00:01.500Z".
std::string isoTime(std::int64_t ms) {
  const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
  std::tm t{};
  gmtime_r(&seconds, &t);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", t.tm_year + 1900,
                t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec,
                static_cast<int>(ms % 1000));
  return text;
}

// Checks only the shape: 36 characters, hyphens at offsets 8, 13, 18 and 23, and hex digits of
// either case everywhere else; version and variant bits are not checked.
bool isUuid(std::string_view text) {
  if (text.size() != 36) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (c != '-') return false;
    } else if (!g_ascii_isxdigit(c)) {
      return false;
    }
  }
  return true;
}

// The Czech message is the text shown to the user, and why carries the technical reason that goes
// into the refusal's reason field.
Rejected badData(const std::string& why) {
  return Rejected("bad_data", "Příkaz nemá platná data.", why);
}

// A station wins if both parts are set; with neither it yields null, which pairingCreate and pair
// read as a code with no role.
json roleJson(const RoleChoice& role) {
  if (role.station) return {{"station", *role.station}};
  if (role.function) return {{"function", *role.function}};
  return nullptr;
}

// Copies only the role parts the row actually has, so an event names a station or a function but
// never an empty one.
void addRole(json& data, const DeviceRow& d) {
  if (d.station) data["station"] = *d.station;
  if (d.function) data["function"] = *d.function;
}

}  // namespace

// model_ is built from the member seed_, which already holds the moved seed, and writer_ reports
// every finished write back through onWritten.
Competition::Competition(Seed seed, const std::string& dbPath, std::string instance)
    : seed_(std::move(seed)),
      model_(seed_),
      store_(dbPath),
      instance_(std::move(instance)),
      writer_(store_, [this] { onWritten(); }) {
  // A database that already belongs to another competition id is refused outright; a fresh one has
  // no id and takes the seed's.
  if (auto id = store_.meta("competition_id"); id && *id != seed_.competitionId) {
    throw SeedError(dbPath + " holds competition \"" + *id + "\", not \"" + seed_.competitionId +
                    "\"");
  }
  store_.setMeta("competition_id", seed_.competitionId);
  // The first start stores the initial epoch_; later starts resume the stored epoch, and
  // std::stoll throws if that text is not a number.
  if (auto e = store_.meta("epoch")) {
    epoch_ = std::stoll(*e);
  } else {
    store_.setMeta("epoch", std::to_string(epoch_));
  }
  // A stored status outlives the seed's, so a status set at runtime survives a restart.
  status_ = store_.meta("status").value_or(seed_.status);
  loadFromStore();
}

// Cancels a pending idle flush, lets an in-flight group land, and then writes the open group
// synchronously, so events already judged still reach the disk on shutdown.
Competition::~Competition() {
  if (flushSource_) g_source_remove(flushSource_);
  if (groupWriting_) writer_.wait();
  if (groupOpen_) {
    writer_.write(open_.batch);
    writer_.wait();
  }
}

// Rebuilds all in-memory state from the store. It runs at construction and after a failed write,
// when memory may hold events the disk never got.
void Competition::loadFromStore() {
  headSeq_ = 0;
  headEpoch_ = 0;
  // With an empty log the head is seq 0 with the genesis hash, so the first event links to
  // GENESIS_HASH.
  headHash_ = std::string(GENESIS_HASH);
  if (auto last = store_.lastEvent()) {
    headSeq_ = last->seq;
    headEpoch_ = last->epoch;
    headHash_ = eventHash(*last);
  }
  devices_.clear();
  byToken_.clear();
  // byToken_ maps a token hash to a device id and is rebuilt here together with devices_, because
  // authenticate looks up one and then the other.
  for (auto& d : store_.devices()) {
    byToken_[d.tokenHash] = d.id;
    devices_[d.id] = std::move(d);
  }
  pairings_.clear();
  for (auto& p : store_.pairings()) pairings_[p.codeHash] = std::move(p);
  commands_.clear();
  for (auto& c : store_.commands()) {
    std::string id = c.commandId;
    commands_.emplace(std::move(id), std::move(c));
  }
  // The model is the log read again from the seed: a restart keeps it all.
  model_ = Model(seed_);
  // views_ is told the state moved before the model is refilled.
  views_.moved();
  constexpr std::int64_t kPage = 1000;
  // Replays in pages of 1000 up to headSeq_, e.g. a head of 2500 reads after 0, 1000 and 2000; an
  // empty page ends the loop early.
  for (std::int64_t after = 0; after < headSeq_;) {
    const auto page = store_.eventsAfter(after, kPage);
    if (page.empty()) break;
    for (const auto& e : page) model_.apply(e.type, e.data);
    after = page.back().seq;
  }
}

std::int64_t Competition::nowMs() const {
  // g_get_real_time gives microseconds, so dividing by 1000 gives milliseconds, which
  // clockOffsetMs_ then shifts.
  return g_get_real_time() / 1000 + clockOffsetMs_;
}

std::int64_t Competition::answeringEpoch() const {
  // A stale instance answers under the previous epoch, floored at 0 so epoch 0 never becomes -1.
  return stale_ ? std::max<std::int64_t>(epoch_ - 1, 0) : epoch_;
}

std::int64_t Competition::handover() {
  // The next epoch is stored before memory moves on; idleStore first waits out any group in
  // flight.
  idleStore().setMeta("epoch", std::to_string(epoch_ + 1));
  return ++epoch_;
}

void Competition::setStatus(const std::string& status) {
  // Stored first, so the value read at the next start matches what memory holds.
  idleStore().setMeta("status", status);
  status_ = status;
}

// ---------------------------------------------------------------------------
// Identity

const DeviceRow& Competition::authenticate(std::string_view authorization) const {
  // The scheme is compared case-insensitively and there must be at least one token character after
  // it; only the token's SHA-256 is looked up, never the raw token.
  constexpr std::string_view kScheme = "Bearer ";
  if (authorization.size() <= kScheme.size() ||
      g_ascii_strncasecmp(authorization.data(), kScheme.data(), kScheme.size()) != 0) {
    throw refuse::badToken();
  }
  auto token = byToken_.find(sha256Hex(authorization.substr(kScheme.size())));
  if (token == byToken_.end()) throw refuse::badToken();
  // at() relies on byToken_ and devices_ being kept in step by commit and loadFromStore.
  const DeviceRow& device = devices_.at(token->second);
  // Revoked rows keep their token hash, so a revoked device is told it is revoked rather than that
  // its token is unknown.
  if (device.revoked()) throw refuse::deviceRevoked();
  return device;
}

// Parses like authenticate but never throws and ignores revocation, so a revoked token still
// counts as known.
bool Competition::knowsToken(std::string_view authorization) const {
  constexpr std::string_view kScheme = "Bearer ";
  if (authorization.size() <= kScheme.size() ||
      g_ascii_strncasecmp(authorization.data(), kScheme.data(), kScheme.size()) != 0) {
    return false;
  }
  return byToken_.count(sha256Hex(authorization.substr(kScheme.size()))) > 0;
}

// Linear scan returning the role of the first unrevoked, assigned row bound to the given fleet
// tablet.
std::optional<shared::Role> Competition::fleetRole(const std::string& tablet) const {
  for (const auto& [id, d] : devices_) {
    if (d.fleetDeviceId == tablet && !d.revoked() && d.assignmentId) return roleOf(d);
  }
  return std::nullopt;
}

void Competition::touch(const std::string& device) {
  // Last-seen times live only in memory; neither the store nor loadFromStore touches them.
  lastSeen_[device] = nowMs();
}

std::optional<std::int64_t> Competition::lastSeen(const std::string& device) const {
  auto it = lastSeen_.find(device);
  if (it == lastSeen_.end()) return std::nullopt;
  return it->second;
}

shared::Role Competition::roleOf(const DeviceRow& d) const {
  shared::Role role;
  role.competition_id = seed_.competitionId;
  role.competition_name = seed_.name;
  role.competition_status = status_;
  role.device_id = d.id;
  // An unassigned device gets an empty assignment id.
  role.assignment_id = d.assignmentId.value_or("");
  role.station = d.station;
  role.function = d.function;
  role.label = d.label;
  return role;
}

// Checks run in order: body shape, protocol, code type, stale epoch, code format, then lookup by
// the code's hash, use and expiry. The pairing row is copied, so the stored one changes only
// through commit.
shared::PairResult Competition::pair(const json& body) {
  if (!body.is_object()) throw refuse::badRequest("the body must be a JSON object");
  auto protocol = body.find("protocol");
  if (protocol == body.end() || !protocol->is_number_integer()) {
    throw refuse::badRequest("protocol must be an integer");
  }
  // A client speaking another protocol version is refused before its code is even looked at.
  if (protocol->get<std::int64_t>() != shared::PROTOCOL_VERSION) throw refuse::protocolMismatch();
  auto code = body.find("code");
  if (code == body.end() || !code->is_string()) throw refuse::badRequest("code must be a text");
  std::optional<std::string> appVersion;
  if (auto v = body.find("app_version"); v != body.end() && v->is_string()) {
    appVersion = v->get<std::string>();
  }
  if (stale_) throw refuse::staleEpoch();
  if (!isWirePairingCode(code->get<std::string>())) {
    throw Refused(400, "invalid_code", "Kód pro spárování má osm znaků bez mezer a pomlček.");
  }
  auto found = pairings_.find(shared::hashPairingCode(code->get<std::string>()));
  if (found == pairings_.end()) {
    throw Refused(404, "unknown_code", "Takový kód server nezná. Požádejte IT o nový.");
  }
  PairingRow pairing = found->second;
  if (pairing.usedAtMs) {
    throw Refused(410, "code_used", "Kód už byl použit. Požádejte IT o nový.");
  }
  const std::int64_t now = nowMs();
  // At exactly expiresAtMs the code has already expired.
  if (now >= pairing.expiresAtMs) {
    throw Refused(410, "code_expired", "Platnost kódu vypršela. Požádejte IT o nový.");
  }

  // The new number is one past the highest of all rows, revoked ones included, so ids are never
  // reused: rows dev-1 and dev-3 give dev-4, and no rows give dev-1.
  std::int64_t number = 1;
  for (const auto& [id, d] : devices_) number = std::max(number, d.number + 1);
  // The raw token is returned to the client once in the result; the server keeps only its hash.
  const std::string token = newToken();
  DeviceRow device;
  device.number = number;
  device.id = "dev-" + std::to_string(number);
  device.name = "Zařízení " + std::to_string(number);
  device.label = device.name;
  device.tokenHash = sha256Hex(token);
  device.appVersion = appVersion;
  device.pairedAtMs = now;
  pairing.usedAtMs = now;
  pairing.deviceId = device.id;

  Change change;
  json data = {{"device", device.id}, {"name", device.name}, {"pairing", pairing.id}};
  if (appVersion) data["app_version"] = *appVersion;
  change.events.push_back({"device.paired", data, device.id});
  change.pairings.push_back(pairing);
  // Pairing has no client command, so the cause gets a fresh command id and names the new device
  // as actor.
  Cause cause{shared::newCommandId(),
              "device.pair",
              {{"kind", "device"}, {"device", device.id}},
              device.id};
  if (!pairing.role.is_null()) {
    // The organizer gave the code a role: the device takes it as it pairs.
    device.assignmentId = newRandomId("as-");
    // Taking a station first frees whoever holds it; the new device is not in devices_ yet, and
    // freePlace skips the taker anyway.
    if (pairing.role.contains("station")) {
      device.station = pairing.role["station"].get<shared::Station>();
      freePlace(change, *device.station, device.id);
    }
    if (pairing.role.contains("function")) {
      device.function = pairing.role["function"].get<std::string>();
    }
    json assigned = {{"device", device.id}};
    addRole(assigned, device);
    change.events.push_back({"device.assigned", assigned, device.id});
  }
  change.devices.push_back(device);
  commit(cause, std::move(change), nullptr);
  // Touched only after commit, which is what puts the row into devices_.
  touch(device.id);

  shared::PairResult result;
  result.kind = "competition";
  result.token = token;
  result.id = device.id;
  result.name = device.name;
  result.competition_id = seed_.competitionId;
  result.protocol = shared::PROTOCOL_VERSION;
  return result;
}

shared::Me Competition::me(std::string_view authorization,
                           std::optional<std::string_view> protocol) {
  // The protocol header must equal the version written as decimal text; a missing header is a
  // mismatch too.
  if (!protocol || *protocol != std::to_string(shared::PROTOCOL_VERSION)) {
    throw refuse::protocolMismatch();
  }
  const DeviceRow& d = authenticate(authorization);
  touch(d.id);
  shared::Me me;
  me.kind = "competition";
  me.id = d.id;
  me.name = d.name;
  me.competition = shared::MeCompetition{seed_.competitionId, seed_.name, status_};
  // An unassigned device gets an empty roles list.
  if (d.assignmentId) me.roles.push_back(roleOf(d));
  return me;
}

Caller Competition::authorize(std::string_view authorization, std::string_view competitionId,
                              std::optional<std::string_view> assignment,
                              std::optional<std::string_view> actAs) {
  const DeviceRow& d = authenticate(authorization);
  // A valid token of another competition is refused before it counts as seen.
  if (competitionId != seed_.competitionId) throw refuse::notYourCompetition();
  touch(d.id);
  // The client must send the device's current assignment id, so after any reassignment an old
  // client gets roleChanged until it reads its new role.
  if (!d.assignmentId || !assignment || *assignment != *d.assignmentId) {
    throw refuse::roleChanged();
  }
  Caller caller;
  caller.device = d;
  caller.actor = {{"kind", "device"}, {"device", d.id}};
  if (d.function == "debug") {
    caller.debug = true;
    caller.actor["debug"] = true;
    // A debug device acts as whom X-Act-As names; anything unreadable is
    // nobody, which may read but not act.
    if (actAs) {
      const std::string who(*actAs);
      // Expects "station:T:K:P", e.g. "station:3:<kind>:2" gives table 3 and position 2; the
      // station is kept only if the seed has it, otherwise the debug device acts as nobody.
      if (who.rfind("station:", 0) == 0) {
        gchar** parts = g_strsplit(who.c_str(), ":", -1);
        if (g_strv_length(parts) == 4) {
          shared::Station s;
          char* end = nullptr;
          s.table = g_ascii_strtoll(parts[1], &end, 10);
          // end must stop on the terminating NUL, so trailing text fails, and an empty part is
          // refused because strtoll would read it as 0.
          const bool tableOk = end && *end == '\0' && *parts[1] != '\0';
          s.seat_kind = parts[2];
          s.seat_position = g_ascii_strtoll(parts[3], &end, 10);
          const bool positionOk = end && *end == '\0' && *parts[3] != '\0';
          if (tableOk && positionOk && seed_.hasStation(s)) caller.station = s;
        }
        g_strfreev(parts);
      } else if (kHallFunctions.count(who)) {
        caller.function = who;
      }
    }
  } else {
    caller.station = d.station;
    caller.function = d.function;
  }
  // The actor is written into every event of this request, so the log shows both the debug flag
  // and whom it acted as.
  if (caller.station) caller.actor["station"] = *caller.station;
  if (caller.function) caller.actor["function"] = *caller.function;
  return caller;
}

// ---------------------------------------------------------------------------
// Commands

CommandAnswer Competition::command(const Caller& caller, std::string_view body) {
  // An instance behind the newest epoch must not write: the log is another's.
  if (stale_) throw refuse::staleEpoch();
  json envelope;
  try {
    // Malformed JSON becomes a 400 rather than a refusal event in the log.
    envelope = json::parse(body);
  } catch (const json::parse_error&) {
    throw refuse::badRequest("the body is not JSON");
  }
  if (!envelope.is_object()) throw refuse::badRequest("the body must be a JSON object");
  auto id = envelope.find("command_id");
  // The command id must be UUID-shaped because it is the key for answering retries.
  if (id == envelope.end() || !id->is_string() || !isUuid(id->get<std::string>())) {
    throw refuse::badRequest("command_id must be a UUID");
  }
  auto type = envelope.find("type");
  if (type == envelope.end() || !type->is_string() || type->get<std::string>().empty()) {
    throw refuse::badRequest("type must be a text");
  }
  const std::string commandId = id->get<std::string>();
  // Missing data reaches judge as JSON null.
  const json data = envelope.value("data", json());

  // Idempotency: a known id gets the stored answer and nothing is judged again; the same id from
  // another device is a 409 conflict.
  if (auto known = commands_.find(commandId); known != commands_.end()) {
    const StoredCommand& first = known->second;
    if (first.deviceId != caller.device.id) {
      throw Refused(409, "command_id_taken", "Toto id příkazu už použilo jiné zařízení.");
    }
    // The same answer as the first time, under the epoch answering now.
    if (first.status == 200) {
      shared::CommandResult result;
      // The result id is the last event id, or empty if the first answer had none.
      result.id = first.events.empty() ? "" : first.events.back();
      result.events = first.events;
      result.duplicate = true;
      // The replay carries the epoch answering now, not the epoch of the first answer.
      result.epoch = answeringEpoch();
      return {200, json(result)};
    }
    json refusal = first.refusal;
    refusal["duplicate"] = true;
    return {first.status, refusal};
  }

  Cause cause{commandId, type->get<std::string>(), caller.actor, caller.device.id};
  StoredCommand stored;
  stored.commandId = commandId;
  stored.deviceId = caller.device.id;
  stored.type = cause.commandType;
  // A Rejected from judge is itself logged as a command-refused event and stored with status 422,
  // so a retry gets the same refusal and the log shows it.
  try {
    Change change = judge(caller, cause.commandType, data);
    shared::CommandResult result;
    result.events = commit(cause, std::move(change), &stored, true);
    result.id = result.events.back();
    result.epoch = answeringEpoch();
    return {200, json(result)};
  } catch (const Rejected& rejected) {
    shared::CommandRefusedData refused;
    refused.code = rejected.code();
    refused.message = rejected.message();
    if (!rejected.reason().empty()) refused.reason = rejected.reason();
    refused.command = refusedCommand(commandId, cause.commandType, data);
    Change change;
    change.events.push_back({std::string(shared::EVENT_COMMAND_REFUSED), json(refused), {}});
    stored.status = 422;
    stored.refusal = {{"code", refused.code}, {"message", refused.message}};
    if (refused.reason) stored.refusal["reason"] = *refused.reason;
    commit(cause, std::move(change), &stored, true);
    return {stored.status, stored.refusal};
  }
}

// Types the model handles go to the model; other known types are not_supported and unknown ones
// unknown_command. Only the four device types are handled here, and only for the "it" function.
Competition::Change Competition::judge(const Caller& caller, const std::string& type,
                                       const json& data) {
  const bool device = type == "device.pairing_create" || type == "device.assign" ||
                      type == "device.unassign" || type == "device.revoke";
  if (Model::handles(type)) {
    requireRunning("Soutěž neprobíhá, server změny nepřijímá.");
    Actor actor{caller.function, caller.station};
    Change change;
    // The model only decides the event drafts; they reach the model through apply inside commit.
    for (auto& draft : model_.decide(actor, type, data, nowMs())) {
      change.events.push_back({std::move(draft.type), std::move(draft.data), {}});
    }
    return change;
  }
  if (!device) {
    // Linear search over the list of known command types.
    if (std::find(kCommandTypes.begin(), kCommandTypes.end(), type) != kCommandTypes.end()) {
      throw Rejected("not_supported", "Tento příkaz server zatím neumí.");
    }
    throw Rejected("unknown_command", "Takový příkaz server nezná.");
  }
  // The role check runs before the running check, so a non-IT device is told not_allowed even when
  // the competition is not running.
  if (caller.function != "it") {
    throw Rejected("not_allowed", "Zařízení a párování spravuje jen IT.");
  }
  requireRunning("Soutěž neprobíhá. Zařízení se párují v administraci soutěže.");
  if (!data.is_object()) throw badData("data must be an object");
  if (type == "device.pairing_create") {
    auto hash = data.find("code_hash");
    if (hash == data.end() || !hash->is_string() || !isPairingCodeHash(hash->get<std::string>())) {
      throw badData("code_hash must be 64 lower-case hex digits");
    }
    // The client sends only the hash of its code, and a code made this way carries no role.
    return pairingCreate(hash->get<std::string>(), {}, nullptr);
  }
  if (type == "device.assign") {
    if (data.contains("fleet_device")) {
      // A device and a fleet_device together are refused as ambiguous.
      if (data.contains("device")) throw badData("give one of device and fleet_device");
      auto tablet = data.find("fleet_device");
      if (!tablet->is_string()) throw badData("fleet_device must be a text");
      // allowDebug is false here, so no device command can hand out the debug function.
      return assignFleet(tablet->get<std::string>(), parseRole(data, false));
    }
    const DeviceRow& d = target(data);
    return assign(d.id, parseRole(data, false), std::nullopt);
  }
  const DeviceRow& d = target(data);
  // The two remaining device types, unassign and revoke, both name their target by "device".
  return type == "device.unassign" ? unassign(d.id) : revoke(d.id);
}

void Competition::requireRunning(const char* message) const {
  if (status_ != "running") throw Rejected("not_running", message);
}

const DeviceRow& Competition::target(const json& data) const {
  auto id = data.find("device");
  // liveDevice then refuses an unknown or revoked id with its own code.
  if (id == data.end() || !id->is_string()) throw badData("device must be a text");
  return liveDevice(id->get<std::string>());
}

const DeviceRow& Competition::liveDevice(const std::string& id) const {
  auto d = devices_.find(id);
  if (d == devices_.end()) throw Rejected("unknown_device", "Takové zařízení v soutěži není.");
  if (d->second.revoked()) throw Rejected("target_revoked", "Zařízení už je odvolané.");
  return d->second;
}

RoleChoice Competition::parseRole(const json& data, bool allowDebug) const {
  // A key whose value is null counts as absent, so {"station":null,"function":"it"} picks the
  // function.
  const bool hasStation = data.contains("station") && !data["station"].is_null();
  const bool hasFunction = data.contains("function") && !data["function"].is_null();
  if (hasStation == hasFunction) throw badData("give exactly one of station and function");
  RoleChoice role;
  if (hasStation) {
    shared::Station s;
    try {
      s = data["station"].get<shared::Station>();
    } catch (const std::exception& e) {
      throw badData(std::string("station: ") + e.what());
    }
    // A well-formed station the seed does not have is unknown_place, not bad_data.
    if (!seed_.hasStation(s)) throw Rejected("unknown_place", "Takové místo u stolů není.");
    role.station = s;
  } else {
    if (!data["function"].is_string()) throw badData("function must be a text");
    const std::string f = data["function"].get<std::string>();
    // Only the four hall functions pass, plus "debug" when allowDebug is set.
    if (!kHallFunctions.count(f) && !(allowDebug && f == "debug")) {
      throw Rejected("bad_role", "Tuto roli nelze zařízení přidělit.");
    }
    role.function = f;
  }
  return role;
}

Competition::Change Competition::pairingCreate(const std::string& codeHash, const RoleChoice& role,
                                               PairingRow* out) {
  // pairings_ keeps used and expired codes too, so any earlier hash is refused, not just an open
  // one.
  if (pairings_.count(codeHash)) {
    throw Rejected("code_exists", "Tento kód už byl vystaven. Vystavte jiný.");
  }
  PairingRow p;
  p.id = newRandomId("pc-");
  p.codeHash = codeHash;
  p.createdAtMs = nowMs();
  // Every code lives PAIRING_CODE_TTL_MS from its creation.
  p.expiresAtMs = p.createdAtMs + PAIRING_CODE_TTL_MS;
  p.role = roleJson(role);
  json data = {{"pairing", p.id}, {"expires_at_ms", p.expiresAtMs}};
  // The role's fields are merged into the event data next to the pairing id.
  if (!p.role.is_null()) data.update(p.role);
  Change change;
  change.events.push_back({"device.pairing_created", data, {}});
  change.pairings.push_back(p);
  // out gives issuePairing the row it needs to show.
  if (out) *out = p;
  return change;
}

Competition::Change Competition::assign(const std::string& id, const RoleChoice& role,
                                        const std::optional<std::string>& label) {
  DeviceRow d = liveDevice(id);
  Change change;
  if (role.station) freePlace(change, *role.station, id);
  // An unchanged role keeps the assignment id, so connected clients stay valid; any change mints a
  // new one and their next request gets roleChanged.
  const bool same = d.assignmentId && d.station == role.station && d.function == role.function;
  if (!same) d.assignmentId = newRandomId("as-");
  d.station = role.station;
  d.function = role.function;
  // An empty label leaves the current one.
  if (label && !label->empty()) d.label = *label;
  json data = {{"device", id}};
  addRole(data, d);
  change.events.push_back({"device.assigned", data, id});
  change.devices.push_back(d);
  return change;
}

Competition::Change Competition::assignFleet(const std::string& tablet, const RoleChoice& role) {
  // Without a fleet_ every fleet assignment is unknown_device.
  const FleetTablet* t = fleet_ ? fleet_->byId(tablet) : nullptr;
  if (!t) throw Rejected("unknown_device", "Takový tablet flotily server nezná.");
  for (const auto& [id, d] : devices_) {
    // A tablet that already has a row here is reassigned through it; if that row is revoked,
    // liveDevice refuses it.
    if (d.fleetDeviceId == tablet) return assign(id, role, std::nullopt);
  }
  // The tablet's first role here gives it a row of this competition, which
  // it reaches with its fleet token.
  std::int64_t number = 1;
  for (const auto& [id, d] : devices_) number = std::max(number, d.number + 1);
  DeviceRow d;
  d.number = number;
  d.id = "dev-" + std::to_string(number);
  d.name = t->name;
  d.label = t->name;
  // Shares the fleet token's hash, so after commit authenticate finds this row by the tablet's
  // fleet token.
  d.tokenHash = t->tokenHash;
  d.pairedAtMs = nowMs();
  d.fleetDeviceId = tablet;
  d.assignmentId = newRandomId("as-");
  d.station = role.station;
  d.function = role.function;
  Change change;
  // Freeing the place is checked against the new row's id, which no current holder has.
  if (role.station) freePlace(change, *role.station, d.id);
  json data = {{"device", d.id}, {"fleet_device", tablet}};
  addRole(data, d);
  change.events.push_back({"device.assigned", data, d.id});
  change.devices.push_back(d);
  return change;
}

// Only adds to the change; devices_ itself moves only in commit. A revoked or unassigned row never
// counts as a holder.
void Competition::freePlace(Change& change, const shared::Station& place,
                            const std::string& taker) const {
  // A place holds one device: whoever holds it now loses it and waits.
  for (const auto& [id, holder] : devices_) {
    if (id == taker || holder.revoked() || !holder.assignmentId || holder.station != place) {
      continue;
    }
    DeviceRow freed = holder;
    freed.assignmentId.reset();
    freed.station.reset();
    freed.function.reset();
    // replaced_by lets the freed device's event name who took the place.
    change.events.push_back({"device.unassigned", {{"device", id}, {"replaced_by", taker}}, id});
    change.devices.push_back(freed);
  }
}

Competition::Change Competition::unassign(const std::string& id) {
  DeviceRow d = liveDevice(id);
  // Unassigning a device without a role is refused, so no empty event is logged.
  if (!d.assignmentId) throw Rejected("no_role", "Zařízení žádnou roli nemá.");
  d.assignmentId.reset();
  d.station.reset();
  d.function.reset();
  Change change;
  change.events.push_back({"device.unassigned", {{"device", id}}, id});
  change.devices.push_back(d);
  return change;
}

Competition::Change Competition::revoke(const std::string& id) {
  DeviceRow d = liveDevice(id);
  // Clears only the assignment id; the revoked row stays in devices_ and byToken_, so its token is
  // answered with deviceRevoked.
  d.revokedAtMs = nowMs();
  d.assignmentId.reset();
  Change change;
  change.events.push_back({"device.revoked", {{"device", id}}, id});
  change.devices.push_back(d);
  return change;
}

// ---------------------------------------------------------------------------
// The organizer

std::vector<std::string> Competition::organizer(const std::string& commandType, Change change) {
  // Organizer changes are already judged by the caller; they share the stale check and are logged
  // with an http actor and no actor device.
  if (stale_) throw refuse::staleEpoch();
  Cause cause{shared::newCommandId(), commandType, {{"kind", "http"}}, std::nullopt};
  return commit(cause, std::move(change), nullptr);
}

IssuedCode Competition::issuePairing(const RoleChoice& role, std::optional<std::string> label) {
  IssuedCode issued;
  // shown is the form given to a person; the normalized wire form is what is hashed, matching what
  // pair hashes on the way in.
  issued.shown = shared::newPairingCode();
  issued.wire = shared::normalizePairingCode(issued.shown);
  Change change = pairingCreate(shared::hashPairingCode(issued.wire), role, &issued.pairing);
  // The label goes only into the event data, not into the pairing row.
  if (label && !label->empty()) change.events.back().data["label"] = *label;
  // The pairing change has exactly one event, so back() is its id.
  issued.event = organizer("device.pairing_create", std::move(change)).back();
  return issued;
}

std::vector<std::string> Competition::organizerAssign(const std::string& device,
                                                      const RoleChoice& role,
                                                      std::optional<std::string> label) {
  return organizer("device.assign", assign(device, role, label));
}

std::vector<std::string> Competition::organizerUnassign(const std::string& device) {
  return organizer("device.unassign", unassign(device));
}

std::vector<std::string> Competition::organizerRevoke(const std::string& device) {
  return organizer("device.revoke", revoke(device));
}

// ---------------------------------------------------------------------------
// Writing

std::vector<std::string> Competition::commit(const Cause& cause, Change change,
                                             StoredCommand* command, bool grouped) {
  // Each event draft becomes a chained log event; memory, the model and the maps change at once,
  // and the batch of the open group carries the same rows to disk.
  std::vector<std::string> ids;
  LogBatch& batch = open_.batch;
  // Every event of one commit shares one timestamp.
  const std::string at = isoTime(nowMs());
  for (auto& draft : change.events) {
    shared::LiveEvent e;
    e.epoch = epoch_;
    // Sequence numbers are contiguous across epochs, and the id is formatted from epoch and seq.
    e.seq = headSeq_ + 1;
    e.id = shared::formatRef({e.epoch, e.seq});
    e.type = std::move(draft.type);
    e.command_id = cause.commandId;
    e.command_type = cause.commandType;
    e.actor = cause.actor;
    e.data = std::move(draft.data);
    e.at = at;
    // prev_hash is set before hashing, so each event's hash covers its link to the one before.
    e.prev_hash = headHash_;
    headHash_ = eventHash(e);
    headSeq_ = e.seq;
    headEpoch_ = e.epoch;
    // The model moves ahead of the disk; finishWriting undoes that by reloading if the write
    // fails.
    model_.apply(e.type, e.data);
    views_.moved();
    ids.push_back(e.id);
    batch.events.push_back(std::move(e));
    // Each event is paired with the device that caused it and the device it concerns.
    batch.eventDevices.push_back({cause.actorDevice, std::move(draft.subject)});
  }
  for (auto& d : change.devices) {
    auto it = devices_.find(d.id);
    // Before and after are kept only for rows that already existed, for the listener to see once
    // the write is durable.
    if (it != devices_.end()) open_.changed.emplace_back(it->second, d);
    byToken_[d.tokenHash] = d.id;
    devices_[d.id] = d;
    batch.devices.push_back(std::move(d));
  }
  for (auto& p : change.pairings) {
    pairings_[p.codeHash] = p;
    batch.pairings.push_back(std::move(p));
  }
  if (command) {
    command->events = ids;
    // The command is stored with its event ids, so a retry can answer from commands_.
    commands_[command->commandId] = *command;
    batch.commands.push_back(*command);
  }
  groupOpen_ = true;
  // An ungrouped commit writes now and reports busy when the write failed, by which time memory
  // has already been reloaded from the store.
  if (!grouped) {
    if (!flushWrites()) throw refuse::busy();
  } else if (!groupWriting_ && !flushSource_) {
    // Below the priority of the sockets: every request already readable is
    // judged into this group before it is handed over.
    flushSource_ = g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, &Competition::onFlush, this, nullptr);
  }
  return ids;
}

// The source is cleared first because returning G_SOURCE_REMOVE destroys it; if a group is in
// flight, onWritten starts the next one instead.
gboolean Competition::onFlush(gpointer self) {
  auto* competition = static_cast<Competition*>(self);
  competition->flushSource_ = 0;
  if (!competition->groupWriting_ && competition->groupOpen_) competition->startWriting();
  return G_SOURCE_REMOVE;
}

// The open group becomes the one in flight and a fresh empty group starts collecting.
void Competition::startWriting() {
  if (flushSource_) {
    g_source_remove(flushSource_);
    flushSource_ = 0;
  }
  writing_ = std::exchange(open_, Group{});
  groupOpen_ = false;
  groupWriting_ = true;
  writer_.write(writing_.batch);
}

// Closes the group in flight: on success the listener hears of it, then its waiters get true.
bool Competition::finishWriting(bool durable) {
  Group done = std::exchange(writing_, Group{});
  groupWriting_ = false;
  if (!durable) {
    // Memory ran ahead of the disk, and the open group was judged on top of
    // what is lost: back to what the log holds.
    if (flushSource_) {
      g_source_remove(flushSource_);
      flushSource_ = 0;
    }
    // Waiters of both groups get false, after the reload, so they see the restored state.
    Group dropped = std::exchange(open_, Group{});
    groupOpen_ = false;
    loadFromStore();
    for (const auto& waiter : done.waiters) waiter(false);
    for (const auto& waiter : dropped.waiters) waiter(false);
    return false;
  }
  // The listener only ever hears of events and device changes that are durable.
  if (listener_) {
    listener_->eventsWritten(done.batch.events);
    for (const auto& [before, now] : done.changed) listener_->deviceChanged(before, now);
  }
  for (const auto& waiter : done.waiters) waiter(true);
  return true;
}

void Competition::onWritten() {
  // writer_.finished() has no value while the write is still running, and then nothing happens.
  if (!groupWriting_) return;
  const auto durable = writer_.finished();
  if (!durable) return;
  finishWriting(*durable);
  // What was judged meanwhile goes at once: the writer is never idle while
  // a group waits.
  if (groupOpen_ && !groupWriting_) startWriting();
}

void Competition::whenDurable(std::function<void(bool)> done) {
  // The callback joins the newest pending group, the one holding the current state, and is called
  // at once with true when nothing is pending.
  if (groupOpen_) {
    open_.waiters.push_back(std::move(done));
  } else if (groupWriting_) {
    writing_.waiters.push_back(std::move(done));
  } else {
    done(true);
  }
}

bool Competition::flushWrites() {
  bool ok = true;
  // Waits for the group in flight first, then writes the open group synchronously; the result is
  // true only if both landed. A failed first write already drops the open group.
  if (groupWriting_) ok = finishWriting(writer_.wait());
  if (groupOpen_) {
    startWriting();
    ok = finishWriting(writer_.wait()) && ok;
  }
  return ok;
}

Store& Competition::idleStore() {
  // Store calls must not run alongside the writer, so this blocks until the group in flight has
  // landed.
  if (groupWriting_) writer_.waitIdle();
  return store_;
}

// ---------------------------------------------------------------------------
// Reading

std::vector<DeviceRow> Competition::devices() const {
  std::vector<DeviceRow> rows;
  for (const auto& [id, d] : devices_) rows.push_back(d);
  // Sorted by device number, so dev-2 comes before dev-10.
  std::sort(rows.begin(), rows.end(),
            [](const DeviceRow& a, const DeviceRow& b) { return a.number < b.number; });
  return rows;
}

std::vector<PairingRow> Competition::openPairings() const {
  const std::int64_t now = nowMs();
  std::vector<PairingRow> open;
  for (const auto& [hash, p] : pairings_) {
    // Open means unused and not yet expired, with the same boundary as pair.
    if (!p.usedAtMs && now < p.expiresAtMs) open.push_back(p);
  }
  std::sort(open.begin(), open.end(), [](const PairingRow& a, const PairingRow& b) {
    // Oldest first, with the id breaking ties between codes of the same millisecond.
    return a.createdAtMs != b.createdAtMs ? a.createdAtMs < b.createdAtMs : a.id < b.id;
  });
  return open;
}

bool Competition::holds(const shared::Ref& ref) {
  // Seq 0 marks the start of an epoch, held for any epoch up to the current one, e.g. epoch 2 seq
  // 0 while epoch_ is 3.
  if (ref.seq == 0) return ref.epoch <= epoch_;
  if (ref.seq > headSeq_) return false;
  // An event at that seq must also carry that epoch, so a ref from a log that diverged is not
  // held.
  auto e = idleStore().event(ref.seq);
  return e && e->epoch == ref.epoch;
}

std::vector<shared::LiveEvent> Competition::eventsAfter(std::int64_t seq, std::int64_t limit) {
  return idleStore().eventsAfter(seq, limit);
}

std::string Competition::hashBefore(std::int64_t seq) {
  // Seq 1 and below link to the genesis hash; a missing predecessor gives an empty string, which
  // no prev_hash matches.
  if (seq <= 1) return std::string(GENESIS_HASH);
  auto e = idleStore().event(seq - 1);
  return e ? eventHash(*e) : std::string();
}

shared::ItEventsPage Competition::eventsPage(const EventFilter& filter) {
  auto rows = idleStore().eventsPage(filter);
  shared::ItEventsPage page;
  // More rows than the limit means another page exists, and the extra rows are cut off.
  const bool more = static_cast<std::int64_t>(rows.size()) > filter.limit;
  if (more) rows.resize(static_cast<std::size_t>(filter.limit));
  for (auto& e : rows) {
    shared::ItEvent item;
    static_cast<shared::LiveEvent&>(item) = std::move(e);
    // Recomputed from what is stored, so an event changed after it was
    // written breaks the link of the one after it.
    item.chain_ok = item.prev_hash == hashBefore(item.seq);
    page.events.push_back(std::move(item));
  }
  // The cursor for the next page is the last seq shown, or 0 when this is the last page.
  page.before = more && !page.events.empty() ? page.events.back().seq : 0;
  return page;
}

}  // namespace velto::server
