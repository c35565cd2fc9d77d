/*
 * Converts the live protocol's JSON bodies to and from typed records, and builds the paths, query
 * strings and header values the client sends. Each record has a to_json that writes its fields and
 * a from_json that checks presence, kind, lower bounds and allowed words, throwing ProtocolError.
 * As that error climbs out of nested reads, within() extends its field path, so a failure deep in
 * a body reads like "next[0].ready: missing". A LiveEvent body is first tried by a one-pass byte
 * scanner; when that declines, a callback reader over the JSON library's parser gives the same
 * value or the same error as from_json would. The remaining functions parse and format "epoch:seq"
 * refs, sort refusal codes into verdicts and make random command ids.
 */
#include "shared/live/protocol.hpp"

#include <charconv>
#include <initializer_list>
#include <limits>
#include <type_traits>
#include <utility>

#if __has_include(<uuid/uuid.h>)
#include <uuid/uuid.h>
// Defined only when the uuid header is found; newCommandId then takes its ids from libuuid instead
// of commandIdFromBytes.
#define VELTO_HAS_LIBUUID 1
#endif

#include "platform/random.hpp"

namespace velto::shared {

namespace {

using nlohmann::json;

// An empty field means the error is about the body itself, so the message is the bare reason;
// otherwise it reads like "seq: missing".
std::string describe(const std::string& field, const std::string& reason) {
  return field.empty() ? reason : field + ": " + reason;
}

// "next" + "[0].ready" -> "next[0].ready"; "station" + "table" -> "station.table".
std::string joinPath(std::string_view head, const std::string& tail) {
  std::string path(head);
  // An empty tail means the failure was at this segment's own value, so the path is just the
  // segment, e.g. "seq" for a seq that is not an integer.
  if (!tail.empty()) {
    // Index and key segments start with "[" and attach directly to the head; only a plain name
    // needs the dot.
    if (tail.front() != '[') path += '.';
    path += tail;
  }
  return path;
}

// Runs a read of a nested value and puts the segment in front of any path
// that fails inside it, so the error names the whole way down.
template <class F>
void within(std::string_view segment, F&& read) {
  // Every level of nesting catches and rethrows once, so a failure three levels down is rebuilt
  // three times, one segment further out each time.
  try {
    read();
  } catch (const ProtocolError& e) {
    // Worked path: a bad ready flag throws with field "", the requiredField read of "ready" makes
    // it "ready", the list's within("[0]") makes it "[0].ready", and the outer "next" read makes
    // it "next[0].ready".
    throw ProtocolError(joinPath(segment, e.field()), e.reason());
  }
}

// ---------------------------------------------------------------------------
// Reading one value. All overloads are declared before any is defined, so the
// templates find each other by ordinary lookup.

void readValue(const json& j, std::string& out);
void readValue(const json& j, std::int64_t& out);
void readValue(const json& j, bool& out);
void readValue(const json& j, json& out);
template <class T>
void readValue(const json& j, std::optional<T>& out);
template <class T>
void readValue(const json& j, std::vector<T>& out);
template <class T>
void readValue(const json& j, std::map<std::string, T>& out);
// Overload resolution prefers the exact string, integer, bool and json overloads and the more
// specialized optional, vector and map templates, so this catch-all is reached only for records.
template <class T>
void readValue(const json& j, T& out);

void readValue(const json& j, std::string& out) {
  // No conversion is tried: a number or a bool where text belongs is refused, and the empty field
  // is filled in by the caller's within().
  if (!j.is_string()) throw ProtocolError("", "expected text");
  out = j.get_ref<const std::string&>();
}

void readValue(const json& j, std::int64_t& out) {
  // nlohmann counts an unsigned number as an integer too, so ask it first.
  if (j.is_number_unsigned()) {
    const auto value = j.get<std::uint64_t>();
    // A value above INT64_MAX, such as 9223372036854775808, cannot be held in the signed result,
    // so it is refused instead of cast.
    if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      throw ProtocolError("", "integer out of range");
    }
    out = static_cast<std::int64_t>(value);
    return;
  }
  // A number written with a fraction or exponent, such as 1.0 or 1e3, is a float to the library
  // and is refused here.
  if (!j.is_number_integer()) throw ProtocolError("", "expected an integer");
  out = j.get<std::int64_t>();
}

void readValue(const json& j, bool& out) {
  if (!j.is_boolean()) throw ProtocolError("", "expected true or false");
  out = j.get<bool>();
}

// Kept as is, null included; this is how free-form fields such as actor, data and command are
// read.
void readValue(const json& j, json& out) {
  out = j;
}

template <class T>
void readValue(const json& j, std::optional<T>& out) {
  // Null is the empty value, so inside a list a null element becomes an empty slot, which is how
  // ResultRow's plus list holds missing totals.
  if (j.is_null()) {
    out.reset();
    return;
  }
  // The value is read into a local and moved into out only after the read succeeds, so a failure
  // leaves out as it was.
  T value{};
  readValue(j, value);
  out = std::move(value);
}

template <class T>
void readValue(const json& j, std::vector<T>& out) {
  if (!j.is_array()) throw ProtocolError("", "expected a list");
  // Clearing first means a reused vector never keeps old items; a failure partway leaves only the
  // items read before it.
  out.clear();
  out.reserve(j.size());
  for (std::size_t i = 0; i < j.size(); ++i) {
    T value{};
    // The index segment names the failing item, e.g. "[2]: expected text" for a number as the
    // third item, before outer names are added.
    within("[" + std::to_string(i) + "]", [&] { readValue(j[i], value); });
    out.push_back(std::move(value));
  }
}

template <class T>
void readValue(const json& j, std::map<std::string, T>& out) {
  if (!j.is_object()) throw ProtocolError("", "expected an object");
  out.clear();
  for (const auto& item : j.items()) {
    T value{};
    // The key is written quoted in brackets, so an error under key a1 of entries reads
    // entries["a1"].number, with no dot since the segment starts with "[".
    within("[\"" + item.key() + "\"]", [&] { readValue(item.value(), value); });
    out.emplace(item.key(), std::move(value));
  }
}

// Records: their own from_json.
template <class T>
void readValue(const json& j, T& out) {
  // Hands the read to the record's own from_json below, whose errors name its fields and get the
  // outer path added by the caller's within().
  from_json(j, out);
}

// ---------------------------------------------------------------------------
// Reading the fields of a record

void expectObject(const json& j) {
  // Every record's from_json starts here, so a list or text where a record belongs reads "station:
  // expected an object" once the caller adds the name.
  if (!j.is_object()) throw ProtocolError("", "expected an object");
}

// Present and not null.
template <class T>
T requiredField(const json& j, const char* name) {
  const auto it = j.find(name);
  // Missing and null are separate errors: {} gives "seq: missing" while {"seq":null} gives "seq:
  // must not be null".
  if (it == j.end()) throw ProtocolError(name, "missing");
  // An "any" field holds null as a value like any other.
  if constexpr (!std::is_same_v<T, json>) {
    if (it->is_null()) throw ProtocolError(name, "must not be null");
  }
  T value{};
  // Errors from inside the value gain the field name as their first segment.
  within(name, [&] { readValue(*it, value); });
  return value;
}

// May be absent; null reads as absent.
template <class T>
std::optional<T> optionalField(const json& j, const char* name) {
  const auto it = j.find(name);
  // Absent and null both read as nullopt, and putOptional then leaves the key out, so a null
  // optional field does not survive a round trip.
  if (it == j.end() || it->is_null()) return std::nullopt;
  T value{};
  within(name, [&] { readValue(*it, value); });
  return value;
}

// Must be present; null is the empty value.
template <class T>
std::optional<T> nullableField(const json& j, const char* name) {
  const auto it = j.find(name);
  // An absent key is an error even though null is accepted: {"panel":null} is no panel, {} is
  // refused. putNullable writes the key back the same way.
  if (it == j.end()) throw ProtocolError(name, "missing");
  if (it->is_null()) return std::nullopt;
  T value{};
  within(name, [&] { readValue(*it, value); });
  return value;
}

std::int64_t atLeast(std::int64_t value, std::int64_t least, const char* name) {
  // Worked example: seat_position 0 against a least of 1 throws "seat_position: must be at least
  // 1, got 0"; outer segments are still added by the caller's within().
  if (value < least) {
    throw ProtocolError(
        name, "must be at least " + std::to_string(least) + ", got " + std::to_string(value));
  }
  return value;
}

std::optional<std::int64_t> atLeast(std::optional<std::int64_t> value, std::int64_t least,
                                    const char* name) {
  // An empty optional passes unchecked; either way the value comes back unchanged.
  if (value) atLeast(*value, least, name);
  return value;
}

std::int64_t requiredCount(const json& j, const char* name) {
  // Used for epochs, sequence numbers and counts: required integers that may be zero but not
  // negative.
  return atLeast(requiredField<std::int64_t>(j, name), 0, name);
}

std::string oneOf(std::string value, std::initializer_list<std::string_view> allowed,
                  const char* name) {
  for (const auto word : allowed) {
    // Matching is exact and case-sensitive, so "Plus" is not "plus".
    if (value == word) return value;
  }
  // The error lists the allowed words in order, e.g. seat_kind "judge" gives: "judge" is not one
  // of plus, tech.
  std::string list;
  for (const auto word : allowed) {
    if (!list.empty()) list += ", ";
    list += word;
  }
  throw ProtocolError(name, "\"" + value + "\" is not one of " + list);
}

std::optional<std::string> oneOf(std::optional<std::string> value,
                                 std::initializer_list<std::string_view> allowed,
                                 const char* name) {
  // Absence is allowed; only a value that is present must be one of the words.
  if (value) oneOf(*value, allowed, name);
  return value;
}

// Shared lists: seat kinds are checked by Station and Seat, device kinds by PairResult and Me.
const std::initializer_list<std::string_view> SEAT_KINDS = {"plus", "tech"};
const std::initializer_list<std::string_view> DEVICE_KINDS = {"competition", "fleet"};

// ---------------------------------------------------------------------------
// Writing

template <class T>
void putOptional(json& j, const char* name, const std::optional<T>& value) {
  // An empty optional leaves the key out entirely, the form optionalField reads back as absent.
  if (value) j[name] = *value;
}

template <class T>
void putNullable(json& j, const char* name, const std::optional<T>& value) {
  // The key is always written, as null when empty, so nullableField's rule that the key be present
  // holds when the record is read back.
  if (value) {
    j[name] = *value;
  } else {
    j[name] = nullptr;
  }
}

// ---------------------------------------------------------------------------
// Text

bool isDigits(std::string_view text) {
  // Empty text and any sign, space or other character are refused, so "-1", "+1" and " 1" are not
  // numbers here.
  if (text.empty()) return false;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

std::optional<std::int64_t> parseDigits(std::string_view text) {
  if (!isDigits(text)) return std::nullopt;
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // More digits than int64 holds, e.g. twenty nines, makes from_chars report out of range, and the
  // text is refused rather than clamped; leading zeros are fine, "007" reads as 7.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Everything but RFC 3986's unreserved characters is escaped, "/", "&", "=",
// "+", "?" and "#" included; a form decoder reads the result the same way.
std::string percentEncode(std::string_view text) {
  static constexpr char HEX[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    // The unsigned byte keeps UTF-8 bytes at 0x80 and above from indexing HEX with a negative
    // value.
    const auto byte = static_cast<unsigned char>(c);
    const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                            (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' ||
                            byte == '_' || byte == '~';
    if (unreserved) {
      out += c;
    } else {
      out += '%';
      // Each escaped byte becomes % and two upper-case hex digits: a space gives "%20", and "é",
      // two bytes in UTF-8, gives "%C3%A9".
      out += HEX[byte >> 4];
      out += HEX[byte & 0x0f];
    }
  }
  return out;
}

}  // namespace

// The base class is built before the members, so describe reads field and reason before they are
// moved; keeping both apart from the message lets within() rebuild the error with a longer path
// and the same reason.
ProtocolError::ProtocolError(std::string field, std::string reason)
    : std::runtime_error(describe(field, reason)),
      field_(std::move(field)),
      reason_(std::move(reason)) {}

// ---------------------------------------------------------------------------
// The log

void to_json(json& j, const Ref& value) {
  // Written as an object of two numbers, unlike formatRef's "epoch:seq" text.
  j = json::object();
  j["epoch"] = value.epoch;
  j["seq"] = value.seq;
}

void from_json(const json& j, Ref& value) {
  expectObject(j);
  // Both parts are counts, so a negative epoch or seq is refused.
  value.epoch = requiredCount(j, "epoch");
  value.seq = requiredCount(j, "seq");
}

void to_json(json& j, const LiveEvent& value) {
  // All ten fields are always written, the same set PlainEventScanner demands exactly once when
  // reading.
  j = json::object();
  j["id"] = value.id;
  j["epoch"] = value.epoch;
  j["seq"] = value.seq;
  j["type"] = value.type;
  j["command_id"] = value.command_id;
  j["command_type"] = value.command_type;
  j["actor"] = value.actor;
  j["data"] = value.data;
  j["at"] = value.at;
  j["prev_hash"] = value.prev_hash;
}

void from_json(const json& j, LiveEvent& value) {
  expectObject(j);
  value.id = requiredField<std::string>(j, "id");
  value.epoch = requiredCount(j, "epoch");
  value.seq = requiredCount(j, "seq");
  value.type = requiredField<std::string>(j, "type");
  value.command_id = requiredField<std::string>(j, "command_id");
  value.command_type = requiredField<std::string>(j, "command_type");
  // actor is read as any value and then held to an object, so a null actor gets "expected an
  // object" rather than "must not be null".
  value.actor = requiredField<json>(j, "actor");
  if (!value.actor.is_object()) throw ProtocolError("actor", "expected an object");
  // data must be present but may hold any value, null included.
  value.data = requiredField<json>(j, "data");
  value.at = requiredField<std::string>(j, "at");
  value.prev_hash = requiredField<std::string>(j, "prev_hash");
}

void to_json(json& j, const CommandRefusedData& value) {
  j = json::object();
  j["code"] = value.code;
  j["message"] = value.message;
  // reason and command are left out when empty; command reads back as any JSON value.
  putOptional(j, "reason", value.reason);
  putOptional(j, "command", value.command);
}

void from_json(const json& j, CommandRefusedData& value) {
  expectObject(j);
  value.code = requiredField<std::string>(j, "code");
  value.message = requiredField<std::string>(j, "message");
  value.reason = optionalField<std::string>(j, "reason");
  value.command = optionalField<json>(j, "command");
}

void to_json(json& j, const Keepalive& value) {
  j = json::object();
  j["epoch"] = value.epoch;
  j["id"] = value.id;
}

void from_json(const json& j, Keepalive& value) {
  expectObject(j);
  // epoch is a count and id is required text; nothing else is read.
  value.epoch = requiredCount(j, "epoch");
  value.id = requiredField<std::string>(j, "id");
}

void to_json(json& j, const SnapshotPerformance& value) {
  j = json::object();
  j["entry"] = value.entry;
  j["called_at_ms"] = value.called_at_ms;
  putOptional(j, "dnf", value.dnf);
}

void from_json(const json& j, SnapshotPerformance& value) {
  expectObject(j);
  value.entry = requiredField<std::string>(j, "entry");
  // A plain integer, not a count: a negative time is not refused here.
  value.called_at_ms = requiredField<std::int64_t>(j, "called_at_ms");
  // dnf may be absent or null; when present it must be true or false.
  value.dnf = optionalField<bool>(j, "dnf");
}

void to_json(json& j, const Snapshot& value) {
  j = json::object();
  j["id"] = value.id;
  j["epoch"] = value.epoch;
  j["status"] = value.status;
  j["lease_holder"] = value.lease_holder;
  j["performances"] = value.performances;
}

void from_json(const json& j, Snapshot& value) {
  expectObject(j);
  value.id = requiredField<std::string>(j, "id");
  value.epoch = requiredCount(j, "epoch");
  value.status = requiredField<std::string>(j, "status");
  value.lease_holder = requiredField<std::string>(j, "lease_holder");
  // A bad item reads like "performances[1].entry: missing".
  value.performances = requiredField<std::vector<SnapshotPerformance>>(j, "performances");
}

// ---------------------------------------------------------------------------
// Commands and refusals

void to_json(json& j, const CommandEnvelope& value) {
  j = json::object();
  j["command_id"] = value.command_id;
  j["type"] = value.type;
  j["data"] = value.data;
}

void from_json(const json& j, CommandEnvelope& value) {
  expectObject(j);
  value.command_id = requiredField<std::string>(j, "command_id");
  value.type = requiredField<std::string>(j, "type");
  // data is required but may be null, since a field of type json holds null like any other value.
  value.data = requiredField<json>(j, "data");
}

void to_json(json& j, const CommandResult& value) {
  j = json::object();
  j["id"] = value.id;
  j["events"] = value.events;
  j["duplicate"] = value.duplicate;
  j["epoch"] = value.epoch;
}

void from_json(const json& j, CommandResult& value) {
  expectObject(j);
  value.id = requiredField<std::string>(j, "id");
  // events is a list of texts; a number among them fails as "events[i]: expected text".
  value.events = requiredField<std::vector<std::string>>(j, "events");
  // duplicate must be present as true or false.
  value.duplicate = requiredField<bool>(j, "duplicate");
  // epoch is a count, zero or more.
  value.epoch = requiredCount(j, "epoch");
}

void to_json(json& j, const Refusal& value) {
  j = json::object();
  putOptional(j, "message", value.message);
  putOptional(j, "code", value.code);
}

void from_json(const json& j, Refusal& value) {
  expectObject(j);
  // Both fields are optional, so {} is a valid Refusal; verdictOf treats one without a code as
  // Retry.
  value.message = optionalField<std::string>(j, "message");
  value.code = optionalField<std::string>(j, "code");
}

// ---------------------------------------------------------------------------
// Places, pairing and roles

void to_json(json& j, const Station& value) {
  j = json::object();
  j["table"] = value.table;
  j["seat_kind"] = value.seat_kind;
  j["seat_position"] = value.seat_position;
}

void from_json(const json& j, Station& value) {
  expectObject(j);
  // The table has no lower bound here, unlike seat_position, which starts at 1.
  value.table = requiredField<std::int64_t>(j, "table");
  // Only "plus" or "tech" is accepted.
  value.seat_kind = oneOf(requiredField<std::string>(j, "seat_kind"), SEAT_KINDS, "seat_kind");
  value.seat_position =
      atLeast(requiredField<std::int64_t>(j, "seat_position"), 1, "seat_position");
}

void to_json(json& j, const Seat& value) {
  j = json::object();
  j["kind"] = value.kind;
  j["position"] = value.position;
}

void from_json(const json& j, Seat& value) {
  expectObject(j);
  // The same rules as Station's seat fields, under the names kind and position.
  value.kind = oneOf(requiredField<std::string>(j, "kind"), SEAT_KINDS, "kind");
  value.position = atLeast(requiredField<std::int64_t>(j, "position"), 1, "position");
}

void to_json(json& j, const PairRequest& value) {
  j = json::object();
  j["code"] = value.code;
  j["protocol"] = value.protocol;
  j["app_version"] = value.app_version;
}

void from_json(const json& j, PairRequest& value) {
  expectObject(j);
  // The code is kept as the raw text sent; this reader does not normalize it.
  value.code = requiredField<std::string>(j, "code");
  // protocol is a plain integer with no bound.
  value.protocol = requiredField<std::int64_t>(j, "protocol");
  value.app_version = requiredField<std::string>(j, "app_version");
}

void to_json(json& j, const PairResult& value) {
  j = json::object();
  j["kind"] = value.kind;
  j["token"] = value.token;
  j["id"] = value.id;
  j["name"] = value.name;
  putOptional(j, "competition_id", value.competition_id);
  j["protocol"] = value.protocol;
}

void from_json(const json& j, PairResult& value) {
  expectObject(j);
  // The device kind must be "competition" or "fleet".
  value.kind = oneOf(requiredField<std::string>(j, "kind"), DEVICE_KINDS, "kind");
  value.token = requiredField<std::string>(j, "token");
  value.id = requiredField<std::string>(j, "id");
  value.name = requiredField<std::string>(j, "name");
  // competition_id may be absent or null.
  value.competition_id = optionalField<std::string>(j, "competition_id");
  value.protocol = requiredField<std::int64_t>(j, "protocol");
}

void to_json(json& j, const Role& value) {
  j = json::object();
  j["competition_id"] = value.competition_id;
  j["competition_name"] = value.competition_name;
  j["competition_status"] = value.competition_status;
  j["device_id"] = value.device_id;
  j["assignment_id"] = value.assignment_id;
  putOptional(j, "station", value.station);
  putOptional(j, "function", value.function);
  j["label"] = value.label;
}

void from_json(const json& j, Role& value) {
  expectObject(j);
  value.competition_id = requiredField<std::string>(j, "competition_id");
  value.competition_name = requiredField<std::string>(j, "competition_name");
  // Statuses and functions stay open: a newer server may add one, and the
  // screens name an unknown one by its raw text.
  value.competition_status = requiredField<std::string>(j, "competition_status");
  value.device_id = requiredField<std::string>(j, "device_id");
  value.assignment_id = requiredField<std::string>(j, "assignment_id");
  // station is a nested record with its own checks, so its errors read like "station.seat_kind:
  // …".
  value.station = optionalField<Station>(j, "station");
  // function is open text, as the comment above notes for statuses.
  value.function = optionalField<std::string>(j, "function");
  value.label = requiredField<std::string>(j, "label");
}

void to_json(json& j, const MeCompetition& value) {
  j = json::object();
  j["id"] = value.id;
  j["name"] = value.name;
  j["status"] = value.status;
}

void from_json(const json& j, MeCompetition& value) {
  expectObject(j);
  value.id = requiredField<std::string>(j, "id");
  value.name = requiredField<std::string>(j, "name");
  // status is open text with no allowed list.
  value.status = requiredField<std::string>(j, "status");
}

void to_json(json& j, const Me& value) {
  j = json::object();
  j["kind"] = value.kind;
  j["id"] = value.id;
  j["name"] = value.name;
  putOptional(j, "competition", value.competition);
  j["roles"] = value.roles;
}

void from_json(const json& j, Me& value) {
  expectObject(j);
  // Same device kinds as PairResult.
  value.kind = oneOf(requiredField<std::string>(j, "kind"), DEVICE_KINDS, "kind");
  value.id = requiredField<std::string>(j, "id");
  value.name = requiredField<std::string>(j, "name");
  // competition may be absent; when present it must be a whole MeCompetition.
  value.competition = optionalField<MeCompetition>(j, "competition");
  // roles must be present but may be an empty list.
  value.roles = requiredField<std::vector<Role>>(j, "roles");
}

void to_json(json& j, const PairingQr& value) {
  j = json::object();
  j["velto"] = value.velto;
  j["url"] = value.url;
  j["code"] = value.code;
}

void from_json(const json& j, PairingQr& value) {
  expectObject(j);
  // Only "pair" is accepted, so other JSON in a QR is refused, and parsePairingQr turns that
  // refusal into nullopt.
  value.velto = oneOf(requiredField<std::string>(j, "velto"), {"pair"}, "velto");
  value.url = requiredField<std::string>(j, "url");
  // The code is kept as the QR holds it; nothing here normalizes it.
  value.code = requiredField<std::string>(j, "code");
}

// ---------------------------------------------------------------------------
// The running order

void to_json(json& j, const FlowEntry& value) {
  j = json::object();
  j["entry"] = value.entry;
  j["panel"] = value.panel;
  j["category"] = value.category;
  // The five optional fields are left out when empty; FlowStep, FlowCalled and SeatEntry write
  // these fields first and then add their own.
  putOptional(j, "lane", value.lane);
  putOptional(j, "called_at_ms", value.called_at_ms);
  putOptional(j, "dnf", value.dnf);
  putOptional(j, "set_aside", value.set_aside);
  putOptional(j, "set_aside_reason", value.set_aside_reason);
}

void from_json(const json& j, FlowEntry& value) {
  expectObject(j);
  value.entry = requiredField<std::string>(j, "entry");
  value.panel = requiredField<std::string>(j, "panel");
  value.category = requiredField<std::string>(j, "category");
  // lane has no lower bound; called_at_ms is likewise a plain integer.
  value.lane = optionalField<std::int64_t>(j, "lane");
  value.called_at_ms = optionalField<std::int64_t>(j, "called_at_ms");
  value.dnf = optionalField<bool>(j, "dnf");
  value.set_aside = optionalField<bool>(j, "set_aside");
  value.set_aside_reason = optionalField<std::string>(j, "set_aside_reason");
}

void to_json(json& j, const FlowStep& value) {
  // FlowEntry's writer sets j to a fresh object, so it must run before the step's own fields are
  // added or it would wipe them.
  to_json(j, static_cast<const FlowEntry&>(value));
  j["ready"] = value.ready;
  putOptional(j, "blocked", value.blocked);
  j["waiting_on"] = value.waiting_on;
  putOptional(j, "opens_category", value.opens_category);
}

void from_json(const json& j, FlowStep& value) {
  // FlowEntry's reader already checks that j is an object, so this one goes straight to its own
  // fields.
  from_json(j, static_cast<FlowEntry&>(value));
  value.ready = requiredField<bool>(j, "ready");
  // blocked may be absent, but when present it must be one of these four words.
  value.blocked =
      oneOf(optionalField<std::string>(j, "blocked"),
            {"panel_waiting", "category_not_confirmed", "category_skipped", "no_panel"}, "blocked");
  // waiting_on is required and may be empty; each item is a full Seat.
  value.waiting_on = requiredField<std::vector<Seat>>(j, "waiting_on");
  value.opens_category = optionalField<bool>(j, "opens_category");
}

void to_json(json& j, const FlowCalled& value) {
  // As with FlowStep, the shared writer runs first because it starts the object.
  to_json(j, static_cast<const FlowEntry&>(value));
  j["waiting_on"] = value.waiting_on;
}

void from_json(const json& j, FlowCalled& value) {
  from_json(j, static_cast<FlowEntry&>(value));
  // Only waiting_on is added to the FlowEntry fields.
  value.waiting_on = requiredField<std::vector<Seat>>(j, "waiting_on");
}

void to_json(json& j, const FlowPlace& value) {
  // Seat's writer starts the object, so kind and position are written first, then paired and
  // online.
  to_json(j, static_cast<const Seat&>(value));
  j["paired"] = value.paired;
  j["online"] = value.online;
}

void from_json(const json& j, FlowPlace& value) {
  from_json(j, static_cast<Seat&>(value));
  // paired and online are both required booleans.
  value.paired = requiredField<bool>(j, "paired");
  value.online = requiredField<bool>(j, "online");
}

void to_json(json& j, const FlowPanel& value) {
  j = json::object();
  j["panel"] = value.panel;
  j["name"] = value.name;
  j["table"] = value.table;
  j["categories"] = value.categories;
  // open_category and current are always written, as null when empty, to match nullableField on
  // the way back.
  putNullable(j, "open_category", value.open_category);
  putNullable(j, "current", value.current);
  j["waiting_on"] = value.waiting_on;
  j["category_waiting_on"] = value.category_waiting_on;
  j["remaining"] = value.remaining;
  j["plus_judges"] = value.plus_judges;
  j["tech_judges"] = value.tech_judges;
  j["most_plus_judges"] = value.most_plus_judges;
  j["most_tech_judges"] = value.most_tech_judges;
  j["places"] = value.places;
}

void from_json(const json& j, FlowPanel& value) {
  expectObject(j);
  value.panel = requiredField<std::string>(j, "panel");
  value.name = requiredField<std::string>(j, "name");
  value.table = requiredField<std::int64_t>(j, "table");
  value.categories = requiredField<std::vector<std::string>>(j, "categories");
  value.open_category = nullableField<std::string>(j, "open_category");
  // current must be present; null means no entry at the panel.
  value.current = nullableField<FlowEntry>(j, "current");
  value.waiting_on = requiredField<std::vector<Seat>>(j, "waiting_on");
  value.category_waiting_on = requiredField<std::vector<Seat>>(j, "category_waiting_on");
  // Each of the five counts must be zero or more.
  value.remaining = requiredCount(j, "remaining");
  value.plus_judges = requiredCount(j, "plus_judges");
  value.tech_judges = requiredCount(j, "tech_judges");
  value.most_plus_judges = requiredCount(j, "most_plus_judges");
  value.most_tech_judges = requiredCount(j, "most_tech_judges");
  // places is required and may be empty; each item carries Seat's kind and position rules.
  value.places = requiredField<std::vector<FlowPlace>>(j, "places");
}

void to_json(json& j, const FlowNextDay& value) {
  j = json::object();
  j["id"] = value.id;
  j["date"] = value.date;
  j["start_seconds"] = value.start_seconds;
}

void from_json(const json& j, FlowNextDay& value) {
  expectObject(j);
  value.id = requiredField<std::string>(j, "id");
  // date is open text, not checked for a format.
  value.date = requiredField<std::string>(j, "date");
  // start_seconds is a count, zero or more.
  value.start_seconds = requiredCount(j, "start_seconds");
}

void to_json(json& j, const EntryName& value) {
  j = json::object();
  j["number"] = value.number;
  j["title"] = value.title;
  j["team"] = value.team;
}

void from_json(const json& j, EntryName& value) {
  expectObject(j);
  // number is a plain integer with no bound.
  value.number = requiredField<std::int64_t>(j, "number");
  value.title = requiredField<std::string>(j, "title");
  value.team = requiredField<std::string>(j, "team");
}

void to_json(json& j, const FlowEntryName& value) {
  to_json(j, static_cast<const EntryName&>(value));
  putOptional(j, "planned_at", value.planned_at);
  putOptional(j, "expected_at", value.expected_at);
  putOptional(j, "checkin", value.checkin);
}

void from_json(const json& j, FlowEntryName& value) {
  // EntryName's reader checks the object and its three fields first.
  from_json(j, static_cast<EntryName&>(value));
  value.planned_at = optionalField<std::string>(j, "planned_at");
  value.expected_at = optionalField<std::string>(j, "expected_at");
  // checkin may be absent; when present it must be "pending" or "problem".
  value.checkin =
      oneOf(optionalField<std::string>(j, "checkin"), {"pending", "problem"}, "checkin");
}

void to_json(json& j, const FlowView& value) {
  j = json::object();
  j["advancer"] = value.advancer;
  j["next"] = value.next;
  j["set_aside"] = value.set_aside;
  j["last"] = value.last;
  putOptional(j, "resumes", value.resumes);
  j["done"] = value.done;
  putOptional(j, "next_day", value.next_day);
  putOptional(j, "day_ended", value.day_ended);
  j["panels"] = value.panels;
  putOptional(j, "lineup", value.lineup);
  j["categories"] = value.categories;
  j["entries"] = value.entries;
  putOptional(j, "delay_seconds", value.delay_seconds);
}

void from_json(const json& j, FlowView& value) {
  expectObject(j);
  // advancer must be "moderator" or "head_judge".
  value.advancer =
      oneOf(requiredField<std::string>(j, "advancer"), {"moderator", "head_judge"}, "advancer");
  value.next = requiredField<std::vector<FlowStep>>(j, "next");
  value.set_aside = requiredField<std::vector<FlowStep>>(j, "set_aside");
  value.last = requiredField<std::vector<FlowCalled>>(j, "last");
  value.resumes = optionalField<bool>(j, "resumes");
  value.done = requiredField<bool>(j, "done");
  value.next_day = optionalField<FlowNextDay>(j, "next_day");
  value.day_ended = optionalField<bool>(j, "day_ended");
  value.panels = requiredField<std::vector<FlowPanel>>(j, "panels");
  // lineup maps a key to a list of entries, so a failure inside reads like lineup["k"][0].entry:
  // missing.
  value.lineup = optionalField<std::map<std::string, std::vector<FlowEntry>>>(j, "lineup");
  value.categories = requiredField<std::map<std::string, std::string>>(j, "categories");
  // Each value is a FlowEntryName keyed by text; a bad one reads like entries["k"].title: expected
  // text.
  value.entries = requiredField<std::map<std::string, FlowEntryName>>(j, "entries");
  value.delay_seconds = optionalField<std::int64_t>(j, "delay_seconds");
}

// ---------------------------------------------------------------------------
// A judge's place

void to_json(json& j, const SeatScore& value) {
  j = json::object();
  j["areas"] = value.areas;
  j["total_cp"] = value.total_cp;
  j["submitted_at_ms"] = value.submitted_at_ms;
}

void from_json(const json& j, SeatScore& value) {
  expectObject(j);
  // areas maps each key to an integer; a text value fails as areas["k"]: expected an integer.
  value.areas = requiredField<std::map<std::string, std::int64_t>>(j, "areas");
  value.total_cp = requiredField<std::int64_t>(j, "total_cp");
  value.submitted_at_ms = requiredField<std::int64_t>(j, "submitted_at_ms");
}

void to_json(json& j, const TechDeduction& value) {
  j = json::object();
  j["item"] = value.item;
  j["count"] = value.count;
}

void from_json(const json& j, TechDeduction& value) {
  expectObject(j);
  value.item = requiredField<std::string>(j, "item");
  // count is a count, zero or more.
  value.count = requiredCount(j, "count");
}

void to_json(json& j, const SeatTech& value) {
  j = json::object();
  j["deductions"] = value.deductions;
  j["total_cp"] = value.total_cp;
  j["confirmed"] = value.confirmed;
  j["version"] = value.version;
}

void from_json(const json& j, SeatTech& value) {
  expectObject(j);
  value.deductions = requiredField<std::vector<TechDeduction>>(j, "deductions");
  value.total_cp = requiredField<std::int64_t>(j, "total_cp");
  value.confirmed = requiredField<bool>(j, "confirmed");
  // version is text, not a number.
  value.version = requiredField<std::string>(j, "version");
}

void to_json(json& j, const SeatEntry& value) {
  // FlowEntry's writer starts the object, so the seat's fields are added after it.
  to_json(j, static_cast<const FlowEntry&>(value));
  j["current"] = value.current;
  putOptional(j, "score", value.score);
  putOptional(j, "tech", value.tech);
  putOptional(j, "panel_avg", value.panel_avg);
  putOptional(j, "off_areas", value.off_areas);
}

void from_json(const json& j, SeatEntry& value) {
  from_json(j, static_cast<FlowEntry&>(value));
  value.current = requiredField<bool>(j, "current");
  value.score = optionalField<SeatScore>(j, "score");
  value.tech = optionalField<SeatTech>(j, "tech");
  // panel_avg may be absent; when present it maps each key to an integer.
  value.panel_avg = optionalField<std::map<std::string, std::int64_t>>(j, "panel_avg");
  value.off_areas = optionalField<std::vector<std::string>>(j, "off_areas");
}

void to_json(json& j, const ScoringArea& value) {
  j = json::object();
  j["id"] = value.id;
  j["name"] = value.name;
  j["description"] = value.description;
  j["max_points_cp"] = value.max_points_cp;
  j["step_cp"] = value.step_cp;
}

void from_json(const json& j, ScoringArea& value) {
  expectObject(j);
  value.id = requiredField<std::string>(j, "id");
  value.name = requiredField<std::string>(j, "name");
  value.description = requiredField<std::string>(j, "description");
  // Neither max_points_cp nor step_cp is bounded here.
  value.max_points_cp = requiredField<std::int64_t>(j, "max_points_cp");
  value.step_cp = requiredField<std::int64_t>(j, "step_cp");
}

void to_json(json& j, const DeductionItem& value) {
  j = json::object();
  j["id"] = value.id;
  j["name"] = value.name;
  j["description"] = value.description;
  j["points_cp"] = value.points_cp;
  j["unit"] = value.unit;
  j["quick_count"] = value.quick_count;
}

void from_json(const json& j, DeductionItem& value) {
  expectObject(j);
  value.id = requiredField<std::string>(j, "id");
  value.name = requiredField<std::string>(j, "name");
  value.description = requiredField<std::string>(j, "description");
  value.points_cp = requiredField<std::int64_t>(j, "points_cp");
  // unit must be "occurrence" or "second".
  value.unit = oneOf(requiredField<std::string>(j, "unit"), {"occurrence", "second"}, "unit");
  value.quick_count = requiredField<bool>(j, "quick_count");
}

void to_json(json& j, const SeatView& value) {
  j = json::object();
  j["station"] = value.station;
  // panel and category are always written, as null when empty, matching nullableField when read.
  putNullable(j, "panel", value.panel);
  putNullable(j, "category", value.category);
  j["panel_name"] = value.panel_name;
  j["category_name"] = value.category_name;
  j["seated"] = value.seated;
  j["confirmed"] = value.confirmed;
  j["can_confirm"] = value.can_confirm;
  j["entries"] = value.entries;
  j["behind"] = value.behind;
  j["categories"] = value.categories;
  j["areas"] = value.areas;
  j["items"] = value.items;
  j["names"] = value.names;
}

void from_json(const json& j, SeatView& value) {
  expectObject(j);
  // station is a required Station, checked by its own reader.
  value.station = requiredField<Station>(j, "station");
  value.panel = nullableField<std::string>(j, "panel");
  value.category = nullableField<std::string>(j, "category");
  value.panel_name = requiredField<std::string>(j, "panel_name");
  value.category_name = requiredField<std::string>(j, "category_name");
  value.seated = requiredField<bool>(j, "seated");
  value.confirmed = requiredField<bool>(j, "confirmed");
  value.can_confirm = requiredField<bool>(j, "can_confirm");
  value.entries = requiredField<std::vector<SeatEntry>>(j, "entries");
  value.behind = requiredField<std::vector<FlowEntry>>(j, "behind");
  value.categories = requiredField<std::map<std::string, std::string>>(j, "categories");
  value.areas = requiredField<std::vector<ScoringArea>>(j, "areas");
  value.items = requiredField<std::vector<DeductionItem>>(j, "items");
  // names maps each key to an EntryName.
  value.names = requiredField<std::map<std::string, EntryName>>(j, "names");
}

// ---------------------------------------------------------------------------
// Results

void to_json(json& j, const ResultRow& value) {
  j = json::object();
  j["entry"] = value.entry;
  j["panel"] = value.panel;
  // Each empty total is written as null in its slot so positions are kept: totals 10, none, 12
  // become [10,null,12].
  json plus = json::array();
  for (const auto& total : value.plus) plus.push_back(total ? json(*total) : json(nullptr));
  j["plus"] = std::move(plus);
  putNullable(j, "deductions_cp", value.deductions_cp);
  putNullable(j, "result_cp", value.result_cp);
  // rank and dnf are left out when empty.
  putOptional(j, "rank", value.rank);
  putOptional(j, "dnf", value.dnf);
}

void from_json(const json& j, ResultRow& value) {
  expectObject(j);
  value.entry = requiredField<std::string>(j, "entry");
  value.panel = requiredField<std::string>(j, "panel");
  // Null elements read back as empty slots; a text in the second slot fails as "plus[1]: expected
  // an integer".
  value.plus = requiredField<std::vector<std::optional<std::int64_t>>>(j, "plus");
  value.deductions_cp = nullableField<std::int64_t>(j, "deductions_cp");
  value.result_cp = nullableField<std::int64_t>(j, "result_cp");
  // rank may be absent or null; when present it must be 1 or more.
  value.rank = atLeast(optionalField<std::int64_t>(j, "rank"), 1, "rank");
  value.dnf = optionalField<bool>(j, "dnf");
}

void to_json(json& j, const ResultsCategory& value) {
  j = json::object();
  j["category"] = value.category;
  j["name"] = value.name;
  j["formula"] = value.formula;
  j["unit_cp"] = value.unit_cp;
  j["plus_judges"] = value.plus_judges;
  j["tech_judges"] = value.tech_judges;
  j["rows"] = value.rows;
  j["status"] = value.status;
  j["version"] = value.version;
  j["changed"] = value.changed;
  j["hash"] = value.hash;
}

void from_json(const json& j, ResultsCategory& value) {
  expectObject(j);
  value.category = requiredField<std::string>(j, "category");
  value.name = requiredField<std::string>(j, "name");
  // formula must be "average" or "sum".
  value.formula = oneOf(requiredField<std::string>(j, "formula"), {"average", "sum"}, "formula");
  value.unit_cp = requiredField<std::int64_t>(j, "unit_cp");
  value.plus_judges = requiredCount(j, "plus_judges");
  value.tech_judges = requiredCount(j, "tech_judges");
  value.rows = requiredField<std::vector<ResultRow>>(j, "rows");
  // status must be one of the three words given.
  value.status = oneOf(requiredField<std::string>(j, "status"),
                       {"preliminary", "awaiting_approval", "approved"}, "status");
  // version is a count here, zero or more.
  value.version = requiredCount(j, "version");
  value.changed = requiredField<bool>(j, "changed");
  value.hash = requiredField<std::string>(j, "hash");
}

void to_json(json& j, const ResultsView& value) {
  j = json::object();
  j["categories"] = value.categories;
  j["entries"] = value.entries;
  j["panels"] = value.panels;
}

void from_json(const json& j, ResultsView& value) {
  expectObject(j);
  value.categories = requiredField<std::vector<ResultsCategory>>(j, "categories");
  // entries and panels are maps keyed by text; panels maps to plain text.
  value.entries = requiredField<std::map<std::string, EntryName>>(j, "entries");
  value.panels = requiredField<std::map<std::string, std::string>>(j, "panels");
}

// ---------------------------------------------------------------------------
// Check-in

void to_json(json& j, const CheckInPerson& value) {
  j = json::object();
  j["membership"] = value.membership;
  j["first_name"] = value.first_name;
  j["last_name"] = value.last_name;
  putOptional(j, "status", value.status);
  putOptional(j, "at_ms", value.at_ms);
  j["entries"] = value.entries;
}

void from_json(const json& j, CheckInPerson& value) {
  expectObject(j);
  value.membership = requiredField<std::string>(j, "membership");
  value.first_name = requiredField<std::string>(j, "first_name");
  value.last_name = requiredField<std::string>(j, "last_name");
  // status may be absent; when present it must be "present" or "no_show".
  value.status = oneOf(optionalField<std::string>(j, "status"), {"present", "no_show"}, "status");
  value.at_ms = optionalField<std::int64_t>(j, "at_ms");
  // entries is a required list of texts.
  value.entries = requiredField<std::vector<std::string>>(j, "entries");
}

void to_json(json& j, const CheckInEntry& value) {
  j = json::object();
  j["entry"] = value.entry;
  j["row"] = value.row;
  j["team"] = value.team;
  j["number"] = value.number;
  j["title"] = value.title;
  j["category"] = value.category;
  putOptional(j, "scratched", value.scratched);
  j["members"] = value.members;
  j["missing"] = value.missing;
  j["missing_names"] = value.missing_names;
  j["pending"] = value.pending;
  j["min_count"] = value.min_count;
  putOptional(j, "problem", value.problem);
  j["group"] = value.group;
  putOptional(j, "starts_without", value.starts_without);
  putOptional(j, "handoff_at_ms", value.handoff_at_ms);
  putOptional(j, "handoff_note", value.handoff_note);
  putOptional(j, "category_confirmed", value.category_confirmed);
}

void from_json(const json& j, CheckInEntry& value) {
  expectObject(j);
  value.entry = requiredField<std::string>(j, "entry");
  value.row = requiredField<std::string>(j, "row");
  value.team = requiredField<std::string>(j, "team");
  value.number = requiredField<std::int64_t>(j, "number");
  value.title = requiredField<std::string>(j, "title");
  value.category = requiredField<std::string>(j, "category");
  value.scratched = optionalField<bool>(j, "scratched");
  value.members = requiredField<std::vector<std::string>>(j, "members");
  value.missing = requiredField<std::vector<std::string>>(j, "missing");
  value.missing_names = requiredField<std::vector<std::string>>(j, "missing_names");
  // pending and min_count are counts, zero or more.
  value.pending = requiredCount(j, "pending");
  value.min_count = requiredCount(j, "min_count");
  // problem may be absent; when present it must be one of the four words.
  value.problem = oneOf(optionalField<std::string>(j, "problem"),
                        {"nobody", "below_minimum", "missing", "late_arrival"}, "problem");
  // group, unlike problem, is required and must be one of its four words.
  value.group = oneOf(requiredField<std::string>(j, "group"),
                      {"problem", "handed_off", "waiting", "ok"}, "group");
  value.starts_without = optionalField<bool>(j, "starts_without");
  value.handoff_at_ms = optionalField<std::int64_t>(j, "handoff_at_ms");
  value.handoff_note = optionalField<std::string>(j, "handoff_note");
  value.category_confirmed = optionalField<bool>(j, "category_confirmed");
}

void to_json(json& j, const CheckInTeam& value) {
  j = json::object();
  j["team"] = value.team;
  j["name"] = value.name;
  j["people"] = value.people;
  j["present"] = value.present;
  j["no_show"] = value.no_show;
  j["problems"] = value.problems;
}

void from_json(const json& j, CheckInTeam& value) {
  expectObject(j);
  value.team = requiredField<std::string>(j, "team");
  value.name = requiredField<std::string>(j, "name");
  value.people = requiredField<std::vector<CheckInPerson>>(j, "people");
  // present, no_show and problems are counts, zero or more.
  value.present = requiredCount(j, "present");
  value.no_show = requiredCount(j, "no_show");
  value.problems = requiredCount(j, "problems");
}

void to_json(json& j, const CheckInDay& value) {
  j = json::object();
  j["id"] = value.id;
  j["date"] = value.date;
}

void from_json(const json& j, CheckInDay& value) {
  expectObject(j);
  value.id = requiredField<std::string>(j, "id");
  // Both fields are required text; date is not checked for a format.
  value.date = requiredField<std::string>(j, "date");
}

void to_json(json& j, const CheckInView& value) {
  j = json::object();
  j["days"] = value.days;
  j["day"] = value.day;
  j["teams"] = value.teams;
  j["entries"] = value.entries;
}

void from_json(const json& j, CheckInView& value) {
  expectObject(j);
  value.days = requiredField<std::vector<CheckInDay>>(j, "days");
  // day is plain text and not checked against days.
  value.day = requiredField<std::string>(j, "day");
  value.teams = requiredField<std::vector<CheckInTeam>>(j, "teams");
  value.entries = requiredField<std::map<std::string, CheckInEntry>>(j, "entries");
}

// ---------------------------------------------------------------------------
// IT

void to_json(json& j, const JudgingTable& value) {
  j = json::object();
  j["table"] = value.table;
  j["plus_judges"] = value.plus_judges;
  j["tech_judges"] = value.tech_judges;
}

void from_json(const json& j, JudgingTable& value) {
  expectObject(j);
  value.table = requiredField<std::int64_t>(j, "table");
  // Both judge counts must be zero or more; table has no bound.
  value.plus_judges = requiredCount(j, "plus_judges");
  value.tech_judges = requiredCount(j, "tech_judges");
}

void to_json(json& j, const ItDevice& value) {
  j = json::object();
  j["id"] = value.id;
  putOptional(j, "station", value.station);
  putOptional(j, "function", value.function);
  j["label"] = value.label;
  putOptional(j, "fleet_device_id", value.fleet_device_id);
  putOptional(j, "assignment_id", value.assignment_id);
  putOptional(j, "app_version", value.app_version);
  // paired_at_ms is always written; the other time fields only when set.
  j["paired_at_ms"] = value.paired_at_ms;
  putOptional(j, "revoked_at_ms", value.revoked_at_ms);
  j["online"] = value.online;
  putOptional(j, "last_seen_ms", value.last_seen_ms);
}

void from_json(const json& j, ItDevice& value) {
  expectObject(j);
  value.id = requiredField<std::string>(j, "id");
  // station may be absent; when present it is a full Station with its checks.
  value.station = optionalField<Station>(j, "station");
  value.function = optionalField<std::string>(j, "function");
  value.label = requiredField<std::string>(j, "label");
  value.fleet_device_id = optionalField<std::string>(j, "fleet_device_id");
  value.assignment_id = optionalField<std::string>(j, "assignment_id");
  value.app_version = optionalField<std::string>(j, "app_version");
  value.paired_at_ms = requiredField<std::int64_t>(j, "paired_at_ms");
  value.revoked_at_ms = optionalField<std::int64_t>(j, "revoked_at_ms");
  value.online = requiredField<bool>(j, "online");
  value.last_seen_ms = optionalField<std::int64_t>(j, "last_seen_ms");
}

void to_json(json& j, const ItPairing& value) {
  j = json::object();
  j["id"] = value.id;
  j["expires_at_ms"] = value.expires_at_ms;
}

void from_json(const json& j, ItPairing& value) {
  expectObject(j);
  value.id = requiredField<std::string>(j, "id");
  // expires_at_ms is a plain integer with no bound.
  value.expires_at_ms = requiredField<std::int64_t>(j, "expires_at_ms");
}

void to_json(json& j, const FleetName& value) {
  j = json::object();
  j["id"] = value.id;
  j["name"] = value.name;
  putOptional(j, "elsewhere", value.elsewhere);
}

void from_json(const json& j, FleetName& value) {
  expectObject(j);
  value.id = requiredField<std::string>(j, "id");
  value.name = requiredField<std::string>(j, "name");
  // elsewhere may be absent; when present it is a list of full Role records.
  value.elsewhere = optionalField<std::vector<Role>>(j, "elsewhere");
}

void to_json(json& j, const ItState& value) {
  j = json::object();
  j["status"] = value.status;
  j["lease_holder"] = value.lease_holder;
  j["epoch"] = value.epoch;
  j["head"] = value.head;
  j["protocol"] = value.protocol;
  j["server_time_ms"] = value.server_time_ms;
}

void from_json(const json& j, ItState& value) {
  expectObject(j);
  value.status = requiredField<std::string>(j, "status");
  value.lease_holder = requiredField<std::string>(j, "lease_holder");
  // epoch is a count; protocol and server_time_ms are plain integers.
  value.epoch = requiredCount(j, "epoch");
  value.head = requiredField<std::string>(j, "head");
  value.protocol = requiredField<std::int64_t>(j, "protocol");
  value.server_time_ms = requiredField<std::int64_t>(j, "server_time_ms");
}

void to_json(json& j, const ItView& value) {
  j = json::object();
  j["state"] = value.state;
  j["tables"] = value.tables;
  j["devices"] = value.devices;
  j["pairings"] = value.pairings;
  j["fleet"] = value.fleet;
}

void from_json(const json& j, ItView& value) {
  expectObject(j);
  // state is a required ItState; the four lists that follow are required and may be empty.
  value.state = requiredField<ItState>(j, "state");
  value.tables = requiredField<std::vector<JudgingTable>>(j, "tables");
  value.devices = requiredField<std::vector<ItDevice>>(j, "devices");
  value.pairings = requiredField<std::vector<ItPairing>>(j, "pairings");
  value.fleet = requiredField<std::vector<FleetName>>(j, "fleet");
}

void to_json(json& j, const ItEvent& value) {
  // LiveEvent's writer starts the object with the ten event fields; chain_ok is added after them.
  to_json(j, static_cast<const LiveEvent&>(value));
  j["chain_ok"] = value.chain_ok;
}

void from_json(const json& j, ItEvent& value) {
  // ItEvent is read through LiveEvent's plain from_json, not the scanner path, which is
  // specialized for LiveEvent alone.
  from_json(j, static_cast<LiveEvent&>(value));
  value.chain_ok = requiredField<bool>(j, "chain_ok");
}

void to_json(json& j, const ItEventsPage& value) {
  j = json::object();
  j["events"] = value.events;
  j["before"] = value.before;
}

void from_json(const json& j, ItEventsPage& value) {
  expectObject(j);
  value.events = requiredField<std::vector<ItEvent>>(j, "events");
  // before is a count, zero or more.
  value.before = requiredCount(j, "before");
}

// ---------------------------------------------------------------------------
// Bodies

bool jsonDepthWithin(std::string_view text, int maxDepth) {
  // Brackets are counted without parsing, so text nested too deep is refused before any tree is
  // built; brackets inside strings are skipped. With maxDepth 1, "[[1]]" fails at the second "["
  // while "[\"[[\"]" passes.
  int depth = 0;
  bool inText = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inText) {
      if (c == '\\') {
        ++i;  // an escape is one character; \u's digits hold no quote
      } else if (c == '"') {
        inText = false;
      }
    } else if (c == '"') {
      inText = true;
    } else if (c == '[' || c == '{') {
      if (++depth > maxDepth) return false;
    } else if (c == ']' || c == '}') {
      // Closing brackets only lower the count; whether they match their openers is left to the
      // parser.
      --depth;
    }
  }
  return true;
}

void requireJsonDepth(std::string_view text) {
  if (!jsonDepthWithin(text)) {
    // The error has no field, as it concerns the whole body.
    throw ProtocolError("", "nested deeper than " + std::to_string(MAX_JSON_DEPTH) + " levels");
  }
}

json parseJsonText(std::string_view text) {
  // Depth is checked first, so text nested too deep never reaches json::parse.
  requireJsonDepth(text);
  try {
    return json::parse(text);
  } catch (const json::exception& e) {
    // Every library parse error becomes a ProtocolError with no field, so callers catch a single
    // exception type.
    throw ProtocolError("", std::string("not JSON: ") + e.what());
  }
}

namespace {

// Reads a LiveEvent from the parser's callbacks. The fields' own values land
// in the record as they are read; actor and data are built as trees, as
// from_json keeps them. Like an object read whole, a later duplicate of a key
// replaces the earlier one, so each field's verdict is taken at the end.
class LiveEventReader {
 public:
  using string_t = json::string_t;

  // event must outlive the reader; its six text fields are written during parsing, the others in
  // finish().
  explicit LiveEventReader(LiveEvent& event) : event_(event) {}

  bool null() {
    // At the top of the event a null is recorded as Null, so a required text field gets "must not
    // be null" rather than "expected text", while data accepts it.
    if (nested()) return put(json(nullptr));
    return topValue(Kind::Null, [](FieldState&) {});
  }
  bool boolean(bool value) {
    if (nested()) return put(json(value));
    // Kept as a tree so data may be a plain true or false; for any other field it is Other.
    return topValue(Kind::Other, [&](FieldState& f) { f.tree = value; });
  }
  bool number_integer(json::number_integer_t value) {
    if (nested()) return put(json(value));
    // Both the integer, for epoch and seq, and the tree, for data, are kept, since which one is
    // wanted is decided only in finish().
    return topValue(Kind::Integer, [&](FieldState& f) {
      f.integer = value;
      f.tree = value;
    });
  }
  bool number_unsigned(json::number_unsigned_t value) {
    if (nested()) return put(json(value));
    // The library sends non-negative integers here, so epoch and seq usually arrive through this
    // callback.
    const bool fits =
        value <= static_cast<json::number_unsigned_t>(std::numeric_limits<std::int64_t>::max());
    // Past INT64_MAX the kind is TooLarge, giving "integer out of range" as readValue does; the
    // cast integer is then never read, while the tree keeps the exact value for data.
    return topValue(fits ? Kind::Integer : Kind::TooLarge, [&](FieldState& f) {
      f.integer = static_cast<std::int64_t>(value);
      f.tree = value;
    });
  }
  bool number_float(json::number_float_t value, const string_t&) {
    if (nested()) return put(json(value));
    // A fraction is Other, so an epoch of 1.5 gets "expected an integer".
    return topValue(Kind::Other, [&](FieldState& f) { f.tree = value; });
  }
  bool string(string_t& value) {
    if (nested()) return put(json(std::move(value)));
    // A text field's value goes straight into the event member found by state(); other fields,
    // such as data, keep it as a tree.
    return topValue(Kind::Text, [&](FieldState& f) {
      if (f.text) {
        *f.text = std::move(value);
      } else {
        f.tree = std::move(value);
      }
    });
  }
  bool binary(json::binary_t& value) {
    if (nested()) return put(json(json::binary_t(std::move(value))));
    // A binary value at the top is recorded as Other, which every text or count check refuses.
    return topValue(Kind::Other, [](FieldState&) {});
  }
  bool start_object(std::size_t) {
    // The step from depth 0 to 1 is the event's own object; any deeper object belongs to a field's
    // value.
    if (depth_++ == 0) {
      topIsObject_ = true;
      return true;
    }
    return open(json::object());
  }
  bool key(string_t& name) {
    // At depth 1 the key picks the field; an unknown key picks NONE, and its value is parsed but
    // never stored.
    if (depth_ == 1) {
      field_ = fieldNamed(name);
    } else {
      // A deeper key waits in key_ until the next put or open uses it.
      key_ = std::move(name);
    }
    return true;
  }
  bool end_object() { return close(); }
  bool start_array(std::size_t) {
    if (depth_++ == 0) return true;  // not an object: refused at the end
    return open(json::array());
  }
  bool end_array() { return close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
    // Returning false stops the parse; sax_parse then returns false and parseBody reports this
    // text.
    error_ = e.what();
    return false;
  }

  const std::string& error() const { return error_; }

  // Checks the fields in from_json's order and moves the trees in.
  void finish() {
    // A top-level array or bare value never sets this flag, so it fails here.
    if (!topIsObject_) throw ProtocolError("", "expected an object");
    // text() only checks the recorded kind; the value is already in the event.
    text(ID);
    event_.epoch = count(EPOCH);
    event_.seq = count(SEQ);
    text(TYPE);
    text(COMMAND_ID);
    text(COMMAND_TYPE);
    FieldState& actor = fields_[ACTOR];
    if (actor.kind == Kind::Missing) throw ProtocolError(NAMES[ACTOR], "missing");
    // A null actor has a null tree and fails here, as from_json does.
    if (!actor.tree.is_object()) throw ProtocolError(NAMES[ACTOR], "expected an object");
    event_.actor = std::move(actor.tree);
    FieldState& data = fields_[DATA];
    if (data.kind == Kind::Missing) throw ProtocolError(NAMES[DATA], "missing");
    // data takes whatever the field last held, null included.
    event_.data = std::move(data.tree);
    text(AT);
    text(PREV_HASH);
  }

 private:
  // NONE doubles as the number of fields, sizing fields_ and bounding fieldNamed's loop, so the
  // order must match NAMES.
  enum Field { ID, EPOCH, SEQ, TYPE, COMMAND_ID, COMMAND_TYPE, ACTOR, DATA, AT, PREV_HASH, NONE };
  static constexpr const char* NAMES[] = {"id",           "epoch", "seq",  "type", "command_id",
                                          "command_type", "actor", "data", "at",   "prev_hash"};
  // What a top-level field last held; Missing until its key is seen.
  enum class Kind { Missing, Null, Text, Integer, TooLarge, Other };

  struct FieldState {
    Kind kind = Kind::Missing;
    std::string* text = nullptr;  // where a text field's value goes
    std::int64_t integer = 0;
    json tree;  // actor and data, or what a field held that is not its kind
  };

  // A linear scan over ten names; NONE for any other key.
  static Field fieldNamed(const string_t& name) {
    for (int i = 0; i < NONE; ++i) {
      if (name == NAMES[i]) return static_cast<Field>(i);
    }
    return NONE;
  }

  // Depth above 1 means inside a field's own object or array.
  bool nested() const { return depth_ > 1; }

  template <class Set>
  bool topValue(Kind kind, Set set) {
    if (depth_ == 0) return true;  // a bare value: refused at the end
    // Values of unknown keys are dropped.
    if (field_ == NONE) return true;
    FieldState& f = state(field_);
    f.kind = kind;
    // Each repeat of a key starts over, so only the last value counts, as when the library builds
    // an object whole.
    f.tree = nullptr;
    set(f);
    // A text field that now holds another kind has its event member emptied, so the member never
    // keeps an earlier duplicate's text.
    if (f.text && kind != Kind::Text) f.text->clear();
    return true;
  }

  FieldState& state(Field field) {
    // The fields read as plain text, straight into the event.
    static constexpr std::pair<Field, std::string LiveEvent::*> TEXTS[] = {
        {ID, &LiveEvent::id},
        {TYPE, &LiveEvent::type},
        {COMMAND_ID, &LiveEvent::command_id},
        {COMMAND_TYPE, &LiveEvent::command_type},
        {AT, &LiveEvent::at},
        {PREV_HASH, &LiveEvent::prev_hash}};
    FieldState& f = fields_[field];
    // The member pointer is looked up once and cached in f.text; fields not listed keep a null
    // text and store their value as a tree.
    if (!f.text) {
      for (const auto& [named, member] : TEXTS) {
        if (named == field) f.text = &(event_.*member);
      }
    }
    return f;
  }

  // A nested value: into the open array, or under the last key read.
  bool put(json value) {
    json& parent = *stack_.back();
    if (parent.is_array()) {
      parent.push_back(std::move(value));
    } else {
      // key_ is moved out; the parser sends a key before each member value, so it is set again
      // before its next use.
      parent[std::move(key_)] = std::move(value);
    }
    return true;
  }

  bool open(json container) {
    if (depth_ == 2) {
      // A field's own object or array: its tree starts here.
      root_ = std::move(container);
      // The stack holds pointers into root_; only containers still open are on it, so a parent
      // array growing can move only siblings that are already closed.
      stack_.assign(1, &root_);
      return true;
    }
    json& parent = *stack_.back();
    json* child = nullptr;
    if (parent.is_array()) {
      parent.push_back(std::move(container));
      child = &parent.back();
    } else {
      // The pointer is taken to the copy stored in the parent, not to the moved-from argument.
      child = &(parent[std::move(key_)] = std::move(container));
    }
    stack_.push_back(child);
    return true;
  }

  bool close() {
    --depth_;
    // Closing the event itself leaves nothing on the stack to pop.
    if (depth_ == 0) return true;
    stack_.pop_back();
    // Closing a field's own container hands the finished tree to that field as Other; for an
    // unknown field the tree stays in root_ until the next one replaces it.
    if (depth_ == 1 && field_ != NONE) {
      FieldState& f = state(field_);
      f.kind = Kind::Other;
      // A text field given an object or array is emptied, as in topValue.
      if (f.text) f.text->clear();
      f.tree = std::move(root_);
    }
    return true;
  }

  // Turns the recorded kind into the errors requiredField<std::string> would give.
  void text(Field field) {
    const FieldState& f = fields_[field];
    switch (f.kind) {
      case Kind::Missing:
        throw ProtocolError(NAMES[field], "missing");
      case Kind::Null:
        throw ProtocolError(NAMES[field], "must not be null");
      case Kind::Text:
        return;
      default:
        throw ProtocolError(NAMES[field], "expected text");
    }
  }

  // Gives the same errors as requiredCount: "epoch":-1 reads "epoch: must be at least 0, got -1".
  std::int64_t count(Field field) {
    const FieldState& f = fields_[field];
    switch (f.kind) {
      case Kind::Missing:
        throw ProtocolError(NAMES[field], "missing");
      case Kind::Null:
        throw ProtocolError(NAMES[field], "must not be null");
      case Kind::TooLarge:
        throw ProtocolError(NAMES[field], "integer out of range");
      case Kind::Integer:
        return atLeast(f.integer, 0, NAMES[field]);
      default:
        throw ProtocolError(NAMES[field], "expected an integer");
    }
  }

  LiveEvent& event_;
  // Indexed by Field.
  FieldState fields_[NONE];
  int depth_ = 0;
  bool topIsObject_ = false;
  Field field_ = NONE;
  string_t key_;
  // The tree of the field currently being read at depth 2 and below.
  json root_;
  std::vector<json*> stack_;
  std::string error_;
};

// The usual event read in one pass over its bytes: plain JSON, every field
// once and of its kind. The general reader above goes through the JSON
// library's lexer a character at a time, which is most of what a backlog of
// thousands of events costs. Whatever this pass does not decode itself (a
// unicode escape, a fraction or exponent, a number past 18 digits, a duplicate or
// missing field, a field of the wrong kind, text that is not JSON) it leaves to
// that reader, which gives the same value or the error.
class PlainEventScanner {
 public:
  // Holds pointers into text, which must stay alive while read() runs.
  explicit PlainEventScanner(std::string_view text)
      : at_(text.data()), end_(text.data() + text.size()) {}

  // Whether the text was read whole into `event`.
  bool read(LiveEvent& event) {
    if (!take('{')) return false;
    // One bit per known field; a second sight of any known field makes the fast read decline,
    // leaving last-wins to the general reader.
    unsigned seen = 0;
    std::string name;
    // An empty object gets through the syntax but then fails the all-fields check.
    if (!take('}')) {
      do {
        if (!take('"') || !text(name) || !take(':')) return false;
        const int field = fieldNamed(name);
        // Unknown keys get -1 and their values are parsed and dropped.
        if (field >= 0) {
          if (seen & (1u << field)) return false;
          seen |= 1u << field;
        }
        if (!fieldValue(field, event)) return false;
      } while (take(','));
      if (!take('}')) return false;
    }
    skipSpace();
    // All ten bits must be set, 1023 in all; trailing white space is allowed but nothing else
    // after the object.
    return at_ == end_ && seen == (1u << kFields) - 1;
  }

 private:
  static constexpr int kFields = 10;
  // Indexes follow the same field order as LiveEventReader's NAMES; only the fields with special
  // handling are named.
  static constexpr int kEpoch = 1, kSeq = 2, kActor = 6, kData = 7;

  static int fieldNamed(std::string_view name) {
    static constexpr std::string_view kNames[kFields] = {
        "id",           "epoch", "seq",  "type", "command_id",
        "command_type", "actor", "data", "at",   "prev_hash"};
    for (int i = 0; i < kFields; ++i) {
      if (name == kNames[i]) return i;
    }
    return -1;
  }

  bool fieldValue(int field, LiveEvent& event) {
    switch (field) {
      case 0:
        return take('"') && text(event.id);
      case kEpoch:
        return count(event.epoch);
      case kSeq:
        return count(event.seq);
      case 3:
        return take('"') && text(event.type);
      case 4:
        return take('"') && text(event.command_id);
      case 5:
        return take('"') && text(event.command_type);
      case kActor:
        // actor must open with "{" here; anything else, null included, goes to the general reader
        // for its verdict.
        skipSpace();
        return at_ < end_ && *at_ == '{' && value(event.actor, 1);
      case kData:
        // data takes any value; the depth of 1 counts the event's own object.
        return value(event.data, 1);
      case 8:
        return take('"') && text(event.at);
      case 9:
        return take('"') && text(event.prev_hash);
      default: {
        json ignored;
        // An unknown field's value is still checked for syntax and depth, then discarded.
        return value(ignored, 1);
      }
    }
  }

  void skipSpace() {
    while (at_ < end_ && (*at_ == ' ' || *at_ == '\n' || *at_ == '\r' || *at_ == '\t')) ++at_;
  }

  bool take(char c) {
    // Space is skipped before each token, so tokens may be spaced freely.
    skipSpace();
    if (at_ == end_ || *at_ != c) return false;
    ++at_;
    return true;
  }

  // The rest of a string after its opening quote. Bytes outside ASCII must
  // form well-formed UTF-8, as the library's lexer demands.
  bool text(std::string& out) {
    out.clear();
    while (true) {
      const char* run = at_;
      // A run of plain bytes is found first and then appended in one step.
      while (at_ < end_) {
        const auto c = static_cast<unsigned char>(*at_);
        // JSON requires control bytes below 0x20 to be escaped, so a raw one ends the run and
        // fails below.
        if (c < 0x20 || c == '"' || c == '\\') break;
        if (c < 0x80) {
          ++at_;
        } else if (!utf8Char()) {
          return false;
        }
      }
      out.append(run, static_cast<std::size_t>(at_ - run));
      if (at_ == end_ || static_cast<unsigned char>(*at_) < 0x20) return false;
      // An unescaped quote closes the string; anything else here is a backslash.
      if (*at_++ == '"') return true;
      if (at_ == end_) return false;
      switch (*at_++) {
        case '"':
          out += '"';
          break;
        case '\\':
          out += '\\';
          break;
        case '/':
          out += '/';
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        default:
          return false;
      }
    }
  }

  // One well-formed UTF-8 character of two to four bytes (RFC 3629): no
  // overlong form, no surrogate, nothing past U+10FFFF.
  bool utf8Char() {
    const auto byte = [&](std::ptrdiff_t i) {
      // Past the end reads as 0, which no check accepts, so a cut-off character fails.
      return end_ - at_ > i ? static_cast<unsigned char>(at_[i]) : 0u;
    };
    const auto cont = [&](std::ptrdiff_t i, unsigned lo = 0x80, unsigned hi = 0xBF) {
      const unsigned b = byte(i);
      return b >= lo && b <= hi;
    };
    const unsigned c = byte(0);
    int length = 0;
    // 0xC0 and 0xC1 could only start overlong two-byte forms, so two-byte leads begin at 0xC2.
    if (c >= 0xC2 && c <= 0xDF) {
      length = cont(1) ? 2 : 0;
    } else if (c == 0xE0) {
      // After 0xE0 the second byte must be at least 0xA0, or the three bytes would encode a value
      // that fits in two.
      length = cont(1, 0xA0) && cont(2) ? 3 : 0;
    } else if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) {
      length = cont(1) && cont(2) ? 3 : 0;
    } else if (c == 0xED) {
      // After 0xED a second byte above 0x9F would encode U+D800 to U+DFFF, the surrogates.
      length = cont(1, 0x80, 0x9F) && cont(2) ? 3 : 0;
    } else if (c == 0xF0) {
      // After 0xF0 the second byte must be at least 0x90, or the value would fit in three bytes.
      length = cont(1, 0x90) && cont(2) && cont(3) ? 4 : 0;
    } else if (c >= 0xF1 && c <= 0xF3) {
      length = cont(1) && cont(2) && cont(3) ? 4 : 0;
    } else if (c == 0xF4) {
      // After 0xF4 the second byte must stay at or below 0x8F to keep within U+10FFFF.
      length = cont(1, 0x80, 0x8F) && cont(2) && cont(3) ? 4 : 0;
    }
    // A length of 0 leaves at_ where it was.
    at_ += length;
    return length > 0;
  }

  // An integer of at most 18 digits, which fits whatever its sign; its
  // magnitude and whether it had a minus.
  bool integer(std::int64_t& magnitude, bool& negative) {
    skipSpace();
    negative = at_ < end_ && *at_ == '-';
    if (negative) ++at_;
    const char* digits = at_;
    while (at_ < end_ && *at_ >= '0' && *at_ <= '9') ++at_;
    const auto length = at_ - digits;
    // Eighteen digits stay below 10^18, well under INT64_MAX of about 9.22·10^18, so the loop
    // below cannot overflow; a leading zero, as in 01, is not JSON.
    if (length == 0 || length > 18 || (*digits == '0' && length > 1)) return false;
    // A fraction or exponent makes the fast read decline, leaving the number to the general
    // reader.
    if (at_ < end_ && (*at_ == '.' || *at_ == 'e' || *at_ == 'E')) return false;
    magnitude = 0;
    for (const char* d = digits; d < at_; ++d) magnitude = magnitude * 10 + (*d - '0');
    return true;
  }

  bool count(std::int64_t& out) {
    bool negative = false;
    // Any minus fails here, -0 included; the general reader gives the verdict.
    return integer(out, negative) && !negative;
  }

  bool word(std::string_view w) {
    // The whole word must match, so "tru" fails; trailing letters, as in "truex", fail at the next
    // take.
    if (end_ - at_ < static_cast<std::ptrdiff_t>(w.size()) ||
        std::string_view(at_, w.size()) != w) {
      return false;
    }
    at_ += w.size();
    return true;
  }

  // Any value, built as the library builds it: a later duplicate key wins, a
  // number without a minus is unsigned. `depth` counts the containers around
  // it, the event's own object included.
  bool value(json& out, int depth) {
    skipSpace();
    if (at_ == end_) return false;
    switch (*at_) {
      case '"': {
        ++at_;
        std::string s;
        if (!text(s)) return false;
        out = std::move(s);
        return true;
      }
      case '{': {
        // Depth counts as in jsonDepthWithin, the event object being 1; too deep makes the fast
        // read decline, and requireJsonDepth in parseBody then reports it.
        if (++depth > MAX_JSON_DEPTH) return false;
        ++at_;
        out = json::object();
        if (take('}')) return true;
        std::string name;
        do {
          if (!take('"') || !text(name) || !take(':')) return false;
          json member;
          if (!value(member, depth)) return false;
          // Assigning by name lets a later duplicate key replace the earlier one, as the library
          // does.
          out[name] = std::move(member);
        } while (take(','));
        return take('}');
      }
      case '[': {
        if (++depth > MAX_JSON_DEPTH) return false;
        ++at_;
        out = json::array();
        if (take(']')) return true;
        do {
          json item;
          if (!value(item, depth)) return false;
          out.push_back(std::move(item));
        } while (take(','));
        return take(']');
      }
      case 't':
        out = true;
        return word("true");
      case 'f':
        out = false;
        return word("false");
      case 'n':
        out = nullptr;
        return word("null");
      default: {
        std::int64_t magnitude = 0;
        bool negative = false;
        if (!integer(magnitude, negative)) return false;
        if (negative) {
          // Negative numbers are stored signed and others unsigned, as the library tags them, so
          // data equals what the general reader would build.
          out = static_cast<json::number_integer_t>(-magnitude);
        } else {
          out = static_cast<json::number_unsigned_t>(magnitude);
        }
        return true;
      }
    }
  }

  const char* at_;
  const char* end_;
};

}  // namespace

template <>
LiveEvent parseBody<LiveEvent>(std::string_view text) {
  LiveEvent event;
  // The fast path is tried on every body; false only means it declined.
  if (PlainEventScanner(text).read(event)) return event;
  // The scanner may have filled some fields before declining, so the event starts over.
  event = LiveEvent{};
  // Depth is checked so text nested too deep is refused before the library parses it.
  requireJsonDepth(text);
  LiveEventReader reader(event);
  // A syntax error stops the parse; its text comes from parse_error.
  if (!json::sax_parse(text, &reader)) throw ProtocolError("", "not JSON: " + reader.error());
  // Field checks run only after the whole body parsed, so syntax errors are reported before field
  // errors.
  reader.finish();
  return event;
}

std::optional<Refusal> parseRefusal(std::string_view body) {
  try {
    // A ProtocolError from the body becomes nullopt, which verdictOf reads as Retry.
    return parseBody<Refusal>(body);
  } catch (const ProtocolError&) {
    return std::nullopt;
  }
}

// ---------------------------------------------------------------------------
// Functions

std::optional<Ref> parseRef(std::string_view text) {
  const auto colon = text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  // Splits at the first colon: "12:7" gives {12, 7}; "12:" and "3:4:5" fail because one side is
  // not all digits.
  const auto epoch = parseDigits(text.substr(0, colon));
  const auto seq = parseDigits(text.substr(colon + 1));
  if (!epoch || !seq) return std::nullopt;
  return Ref{*epoch, *seq};
}

std::string formatRef(const Ref& ref) {
  // The inverse of parseRef for non-negative parts: {12, 7} gives "12:7".
  return std::to_string(ref.epoch) + ":" + std::to_string(ref.seq);
}

Verdict verdictOf(const Refusal* refusal) {
  // No refusal, no code and an empty code are all treated as Retry.
  if (refusal == nullptr || !refusal->code || refusal->code->empty()) return Verdict::Retry;
  const std::string& code = *refusal->code;
  if (code == "bad_token" || code == "device_revoked" || code == "not_your_competition" ||
      code == "role_changed") {
    return Verdict::Revoked;
  }
  if (code == "lease_elsewhere" || code == "stale_epoch") return Verdict::Stale;
  if (code == "resume_not_in_log") return Verdict::Resync;
  if (code == "busy") return Verdict::Retry;
  // Any other code, including one not listed here, is Final.
  return Verdict::Final;
}

Verdict verdictOf(const std::optional<Refusal>& refusal) {
  return verdictOf(refusal ? &*refusal : nullptr);
}

std::string_view verdictText(Verdict verdict) {
  switch (verdict) {
    case Verdict::Revoked:
      return "revoked";
    case Verdict::Stale:
      return "stale";
    case Verdict::Resync:
      return "resync";
    case Verdict::Final:
      return "final";
    case Verdict::Retry:
      return "retry";
  }
  // Reached only for a value outside the five enumerators, e.g. one made by a cast; it reads as
  // retry.
  return "retry";
}

std::optional<PairingQr> parsePairingQr(std::string_view text) {
  try {
    // A ProtocolError, whether from text that is not JSON or from a wrong field, becomes nullopt.
    return parseBody<PairingQr>(text);
  } catch (const ProtocolError&) {
    return std::nullopt;
  }
}

std::string newCommandId() {
#ifdef VELTO_HAS_LIBUUID
  uuid_t uuid;
  uuid_generate_random(uuid);
  // uuid_unparse_lower writes 36 characters and a terminating NUL, hence 37 bytes here and a
  // length of 36.
  char text[37];
  uuid_unparse_lower(uuid, text);
  return std::string(text, 36);
#else
  std::array<std::uint8_t, 16> bytes{};
  // Without libuuid, 16 random bytes are shaped into the same textual form.
  platform::randomBytes(bytes.data(), bytes.size());
  return commandIdFromBytes(bytes);
#endif
}

std::string commandIdFromBytes(const std::array<std::uint8_t, 16>& bytes) {
  static constexpr char HEX[] = "0123456789abcdef";
  std::array<std::uint8_t, 16> b = bytes;
  // Sets the version to 4: byte 6's high nibble becomes 0100, so 0xFF becomes 0x4F.
  b[6] = static_cast<std::uint8_t>((b[6] & 0x0f) | 0x40);
  // Sets the variant bits to 10: byte 8's top two bits become 10, so 0xFF becomes 0xBF.
  b[8] = static_cast<std::uint8_t>((b[8] & 0x3f) | 0x80);
  std::string out;
  out.reserve(36);
  for (std::size_t i = 0; i < b.size(); ++i) {
    // Dashes before bytes 4, 6, 8 and 10 give groups of 8, 4, 4, 4 and 12 hex digits.
    if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
    out += HEX[b[i] >> 4];
    out += HEX[b[i] & 0x0f];
  }
  return out;
}

// ---------------------------------------------------------------------------
// Endpoints

std::string pairUrl(std::string_view server) {
  // server is joined as given, so one ending in "/" gives a double slash.
  return std::string(server) + "/api/live/pair";
}

std::string meUrl(std::string_view server, std::string_view appVersion) {
  // The app version is percent-encoded: "1.2.0+beta" is sent as "1.2.0%2Bbeta".
  return std::string(server) + "/api/live/me?protocol=" + std::to_string(PROTOCOL_VERSION) +
         "&app_version=" + percentEncode(appVersion);
}

std::string liveBase(std::string_view server, std::string_view competitionId) {
  // Encoding the id keeps a "/" from adding a path segment: "a/b" becomes "a%2Fb".
  return std::string(server) + "/api/live/" + percentEncode(competitionId);
}

std::string liveUrl(std::string_view base, std::string_view path) {
  // Joins with a single slash; the path helpers below return paths without a leading slash.
  return std::string(base) + "/" + std::string(path);
}

std::string snapshotPath() {
  // This and the other plain paths are relative to liveBase and joined by liveUrl.
  return "snapshot";
}
std::string streamPath() {
  return "stream";
}
std::string commandsPath() {
  return "commands";
}
std::string flowPath() {
  return "flow";
}
std::string seatPath() {
  return "seat";
}

std::string seatPath(const Station& place, std::optional<std::string_view> category) {
  // Worked example: table 3, kind plus, position 2 and category "c 1" give
  // "seat?table=3&kind=plus&position=2&category=c%201".
  std::string path = "seat?table=" + std::to_string(place.table) +
                     "&kind=" + percentEncode(place.seat_kind) +
                     "&position=" + std::to_string(place.seat_position);
  if (category) path += "&category=" + percentEncode(*category);
  return path;
}

std::string resultsPath() {
  return "results";
}

std::string checkinPath(std::optional<std::string_view> day) {
  if (!day) return "checkin";
  // The day is percent-encoded like every other text parameter.
  return "checkin?day=" + percentEncode(*day);
}

std::string itPath() {
  return "it";
}

std::string eventsPath(const EventsQuery& query) {
  // limit is always sent; type and device only when non-empty, before only when non-zero. {50, "",
  // "d", 0} gives "events?limit=50&device=d".
  std::string path = "events?limit=" + std::to_string(query.limit);
  if (!query.type.empty()) path += "&type=" + percentEncode(query.type);
  if (!query.device.empty()) path += "&device=" + percentEncode(query.device);
  if (query.before != 0) path += "&before=" + std::to_string(query.before);
  return path;
}

std::string bearerAuthorization(std::string_view token) {
  // The token is placed after "Bearer " unchanged, with no encoding.
  return "Bearer " + std::string(token);
}

}  // namespace velto::shared
