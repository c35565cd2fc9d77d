/*
 * Keeps one SQLite database of meta values, paired devices, pairing codes, stored command results
 * and the event log. The constructor opens the file, creates or migrates the schema and stamps its
 * version; every method after that runs one cached prepared statement. JSON values such as actors,
 * data, roles and stations are stored as dumped text and parsed back when read.
 */
#include "store.hpp"

namespace velto::server {

namespace {

using nlohmann::json;
using platform::Statement;

constexpr int kSchemaVersion = 2;

// Every statement is IF NOT EXISTS, so the whole script runs on every open. The event indexes pair
// type, device and subject with seq to serve the filters and descending order of eventsPage.
const char* const kSchema = R"sql(
CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS devices(
  id TEXT PRIMARY KEY,
  number INTEGER NOT NULL UNIQUE,
  name TEXT NOT NULL,
  label TEXT NOT NULL,
  token_hash TEXT NOT NULL UNIQUE,
  app_version TEXT,
  paired_at_ms INTEGER NOT NULL,
  revoked_at_ms INTEGER,
  assignment_id TEXT,
  station TEXT,
  function TEXT,
  fleet_device_id TEXT);
CREATE TABLE IF NOT EXISTS pairings(
  id TEXT PRIMARY KEY,
  code_hash TEXT NOT NULL UNIQUE,
  created_at_ms INTEGER NOT NULL,
  expires_at_ms INTEGER NOT NULL,
  used_at_ms INTEGER,
  device_id TEXT,
  role TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS events(
  seq INTEGER PRIMARY KEY,
  epoch INTEGER NOT NULL,
  type TEXT NOT NULL,
  command_id TEXT NOT NULL,
  command_type TEXT NOT NULL,
  actor TEXT NOT NULL,
  data TEXT NOT NULL,
  at TEXT NOT NULL,
  prev_hash TEXT NOT NULL,
  device TEXT,
  subject TEXT);
CREATE INDEX IF NOT EXISTS events_by_type ON events(type, seq);
CREATE INDEX IF NOT EXISTS events_by_device ON events(device, seq);
CREATE INDEX IF NOT EXISTS events_by_subject ON events(subject, seq);
CREATE TABLE IF NOT EXISTS commands(
  command_id TEXT PRIMARY KEY,
  device_id TEXT NOT NULL,
  type TEXT NOT NULL,
  status INTEGER NOT NULL,
  refusal TEXT NOT NULL,
  events TEXT NOT NULL);
)sql";

// The order here must match the column indexes read by readEvent; device and subject are stored
// but never read back into an event.
const char* const kEventColumns =
    "seq, epoch, type, command_id, command_type, actor, data, at, prev_hash";

// The id is derived from epoch and seq, not stored; actor and data go through json::parse, which
// throws on stored text that is not JSON.
shared::LiveEvent readEvent(const Statement& st) {
  shared::LiveEvent e;
  e.seq = st.columnInt64(0);
  e.epoch = st.columnInt64(1);
  e.id = shared::formatRef({e.epoch, e.seq});
  e.type = st.columnText(2);
  e.command_id = st.columnText(3);
  e.command_type = st.columnText(4);
  e.actor = json::parse(st.columnText(5));
  e.data = json::parse(st.columnText(6));
  e.at = st.columnText(7);
  e.prev_hash = st.columnText(8);
  return e;
}

// Ends a use of a kept statement: a statement left mid-step would hold its
// read open, and bound texts would stay in memory.
struct Done {
  Statement& st;
  // Runs on every way out of a method, a throwing JSON parse included, so the cached statement is
  // ready for its next use.
  ~Done() {
    st.reset();
    st.clearBindings();
  }
};

}  // namespace

// Statements are cached by their exact SQL text, so concatenated queries still map to one entry
// each; unique_ptr keeps each Statement in place while the map grows, so the references returned
// stay valid.
Statement& Store::prepared(const std::string& sql) {
  auto it = statements_.find(sql);
  if (it == statements_.end()) {
    it = statements_.emplace(sql, std::make_unique<Statement>(db_, sql)).first;
  }
  return *it->second;
}

Store::Store(const std::string& path) : db_(path) {
  // Another connection's lock is waited on for up to 5000 ms before a busy error.
  db_.setBusyTimeout(5000);
  // WAL lets reads go on while a write is in progress, and FULL syncs at every commit.
  db_.exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;");
  Statement version(db_, "PRAGMA user_version");
  version.step();
  const int found = version.columnInt(0);
  // A file from another schema fails to open; a user_version of 3, for example, gives "database
  // schema 3, expected 2".
  if (found != 0 && found != 1 && found != kSchemaVersion) {
    throw platform::SqliteError(SQLITE_MISMATCH, "database schema " + std::to_string(found) +
                                                     ", expected " +
                                                     std::to_string(kSchemaVersion));
  }
  // The immediate transaction takes the write lock up front, so schema creation, migration and the
  // version stamp commit together or not at all.
  platform::Transaction tx(db_, platform::Transaction::Mode::Immediate);
  db_.exec(kSchema);
  // Version 1 knew no tablets of the fleet.
  if (found == 1) db_.exec("ALTER TABLE devices ADD COLUMN fleet_device_id TEXT");
  db_.exec("PRAGMA user_version = " + std::to_string(kSchemaVersion));
  tx.commit();
}

// Returns nullopt when the key has no row.
std::optional<std::string> Store::meta(const std::string& key) {
  Statement& st = prepared("SELECT value FROM meta WHERE key = ?1");
  const Done done{st};
  st.bind(1, key);
  if (!st.step()) return std::nullopt;
  return st.columnText(0);
}

// Inserts the key or overwrites its value in one statement.
void Store::setMeta(const std::string& key, const std::string& value) {
  Statement& st = prepared(
      "INSERT INTO meta(key, value) VALUES(?1, ?2) "
      "ON CONFLICT(key) DO UPDATE SET value = excluded.value");
  const Done done{st};
  st.bind(1, key).bind(2, value).run();
}

// Rows come back ordered by device number; NULL columns become empty optionals, and the station is
// parsed from its stored JSON.
std::vector<DeviceRow> Store::devices() {
  Statement& st = prepared(
      "SELECT id, number, name, label, token_hash, app_version, paired_at_ms, "
      "revoked_at_ms, assignment_id, station, function, fleet_device_id FROM devices "
      "ORDER BY number");
  const Done done{st};
  std::vector<DeviceRow> rows;
  while (st.step()) {
    DeviceRow d;
    d.id = st.columnText(0);
    d.number = st.columnInt64(1);
    d.name = st.columnText(2);
    d.label = st.columnText(3);
    d.tokenHash = st.columnText(4);
    d.appVersion = st.columnOptionalText(5);
    d.pairedAtMs = st.columnInt64(6);
    if (!st.isNull(7)) d.revokedAtMs = st.columnInt64(7);
    d.assignmentId = st.columnOptionalText(8);
    if (auto s = st.columnOptionalText(9)) d.station = json::parse(*s).get<shared::Station>();
    d.function = st.columnOptionalText(10);
    d.fleetDeviceId = st.columnOptionalText(11);
    rows.push_back(std::move(d));
  }
  return rows;
}

// INSERT OR REPLACE replaces the whole row with the same id, and SQLite's REPLACE also deletes any
// other row that clashes on the unique number or token_hash.
void Store::putDevice(const DeviceRow& d) {
  Statement& st = prepared(
      "INSERT OR REPLACE INTO devices(id, number, name, label, token_hash, app_version, "
      "paired_at_ms, revoked_at_ms, assignment_id, station, function, fleet_device_id) "
      "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)");
  const Done done{st};
  std::optional<std::string> station;
  // The station is stored as its JSON text; without a station the optional stays empty.
  if (d.station) station = json(*d.station).dump();
  st.bind(1, d.id)
      .bind(2, d.number)
      .bind(3, d.name)
      .bind(4, d.label)
      .bind(5, d.tokenHash)
      .bind(6, d.appVersion)
      .bind(7, d.pairedAtMs)
      .bind(8, d.revokedAtMs)
      .bind(9, d.assignmentId)
      .bind(10, station)
      .bind(11, d.function)
      .bind(12, d.fleetDeviceId)
      .run();
}

// Pairings come back oldest first, with ties broken by id.
std::vector<PairingRow> Store::pairings() {
  Statement& st = prepared(
      "SELECT id, code_hash, created_at_ms, expires_at_ms, used_at_ms, device_id, role "
      "FROM pairings ORDER BY created_at_ms, id");
  const Done done{st};
  std::vector<PairingRow> rows;
  while (st.step()) {
    PairingRow p;
    p.id = st.columnText(0);
    p.codeHash = st.columnText(1);
    p.createdAtMs = st.columnInt64(2);
    p.expiresAtMs = st.columnInt64(3);
    if (!st.isNull(4)) p.usedAtMs = st.columnInt64(4);
    p.deviceId = st.columnOptionalText(5);
    p.role = json::parse(st.columnText(6));
    rows.push_back(std::move(p));
  }
  return rows;
}

// The whole row is replaced by id, and the role is stored as JSON text.
void Store::putPairing(const PairingRow& p) {
  Statement& st = prepared(
      "INSERT OR REPLACE INTO pairings(id, code_hash, created_at_ms, expires_at_ms, "
      "used_at_ms, device_id, role) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)");
  const Done done{st};
  st.bind(1, p.id)
      .bind(2, p.codeHash)
      .bind(3, p.createdAtMs)
      .bind(4, p.expiresAtMs)
      .bind(5, p.usedAtMs)
      .bind(6, p.deviceId)
      .bind(7, p.role.dump())
      .run();
}

// No ORDER BY, so the order of the rows is not fixed; events is stored as a JSON array of strings.
std::vector<StoredCommand> Store::commands() {
  Statement& st =
      prepared("SELECT command_id, device_id, type, status, refusal, events FROM commands");
  const Done done{st};
  std::vector<StoredCommand> rows;
  while (st.step()) {
    StoredCommand c;
    c.commandId = st.columnText(0);
    c.deviceId = st.columnText(1);
    c.type = st.columnText(2);
    c.status = st.columnInt(3);
    c.refusal = json::parse(st.columnText(4));
    c.events = json::parse(st.columnText(5)).get<std::vector<std::string>>();
    rows.push_back(std::move(c));
  }
  return rows;
}

// A plain INSERT: a second result for the same command_id violates the primary key instead of
// replacing the first.
void Store::putCommand(const StoredCommand& c) {
  Statement& st = prepared(
      "INSERT INTO commands(command_id, device_id, type, status, refusal, events) "
      "VALUES(?1, ?2, ?3, ?4, ?5, ?6)");
  const Done done{st};
  st.bind(1, c.commandId)
      .bind(2, c.deviceId)
      .bind(3, c.type)
      .bind(4, c.status)
      .bind(5, c.refusal.dump())
      .bind(6, json(c.events).dump())
      .run();
}

// seq is the primary key, so a second event with the same seq is refused; device and subject fill
// the filter columns used by eventsPage.
void Store::putEvent(const shared::LiveEvent& e, const EventDevices& devices) {
  Statement& st = prepared(
      "INSERT INTO events(seq, epoch, type, command_id, command_type, actor, data, at, "
      "prev_hash, device, subject) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)");
  const Done done{st};
  st.bind(1, e.seq)
      .bind(2, e.epoch)
      .bind(3, e.type)
      .bind(4, e.command_id)
      .bind(5, e.command_type)
      .bind(6, e.actor.dump())
      .bind(7, e.data.dump())
      .bind(8, e.at)
      .bind(9, e.prev_hash)
      .bind(10, devices.device)
      .bind(11, devices.subject)
      .run();
}

std::optional<shared::LiveEvent> Store::event(std::int64_t seq) {
  Statement& st = prepared(std::string("SELECT ") + kEventColumns + " FROM events WHERE seq = ?1");
  const Done done{st};
  st.bind(1, seq);
  if (!st.step()) return std::nullopt;
  return readEvent(st);
}

// Returns nullopt when the log has no events.
std::optional<shared::LiveEvent> Store::lastEvent() {
  Statement& st =
      prepared(std::string("SELECT ") + kEventColumns + " FROM events ORDER BY seq DESC LIMIT 1");
  const Done done{st};
  if (!st.step()) return std::nullopt;
  return readEvent(st);
}

// Events strictly after the given seq, oldest first; with after 10 and limit 3 it returns seq 11,
// 12 and 13 when present.
std::vector<shared::LiveEvent> Store::eventsAfter(std::int64_t after, std::int64_t limit) {
  Statement& st = prepared(std::string("SELECT ") + kEventColumns +
                           " FROM events WHERE seq > ?1 ORDER BY seq LIMIT ?2");
  const Done done{st};
  st.bind(1, after).bind(2, limit);
  std::vector<shared::LiveEvent> events;
  while (st.step()) events.push_back(readEvent(st));
  return events;
}

// Newest first. An empty type or device, or a before of 0, turns that filter off; a device matches
// either column, and before 100 yields seq 99 and down. One row more than the limit is fetched, so
// a full page of 50 can return 51 rows, which shows that older events remain.
std::vector<shared::LiveEvent> Store::eventsPage(const EventFilter& f) {
  Statement& st = prepared(std::string("SELECT ") + kEventColumns +
                           " FROM events WHERE (?1 = '' OR type = ?1)"
                           " AND (?2 = '' OR device = ?2 OR subject = ?2)"
                           " AND (?3 = 0 OR seq < ?3) ORDER BY seq DESC LIMIT ?4");
  const Done done{st};
  st.bind(1, f.type).bind(2, f.device).bind(3, f.before).bind(4, f.limit + 1);
  std::vector<shared::LiveEvent> events;
  while (st.step()) events.push_back(readEvent(st));
  return events;
}

}  // namespace velto::server
