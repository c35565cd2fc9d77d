/*
 * Wraps the SQLite C API in RAII types: Database owns a connection, Statement a prepared
 * statement, Transaction a BEGIN that rolls back unless committed. Failing calls throw SqliteError
 * with SQLite's extended result code, which every opened connection is switched to. A Statement
 * copies the raw connection pointer from its Database when it is built and reads errors from that
 * connection. Moves hand the handle over and leave null behind, which the destructors pass to
 * close and finalize.
 */
#include "platform/sqlite.hpp"

#include <utility>

namespace velto::platform {

namespace {

// Prefers the connection's own message, which names the failing detail; without a connection only
// the generic text for `rc` is available.
[[noreturn]] void fail(sqlite3* db, int rc) {
  throw SqliteError(rc, db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
}

}  // namespace

Database::Database(const std::string& path, int flags) {
  sqlite3* db = nullptr;
  const int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    // SQLite hands out a handle even when the open fails; it carries the message.
    std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    // The extended code is read before the handle is closed; afterwards it is gone.
    const int code = db ? sqlite3_extended_errcode(db) : rc;
    sqlite3_close_v2(db);
    throw SqliteError(code, "cannot open " + path + ": " + message);
  }
  db_ = db;
  // Extended codes let SqliteError::code tell, for example, a primary-key conflict from other
  // constraint failures.
  sqlite3_extended_result_codes(db_, 1);
}

Database::~Database() {
  sqlite3_close_v2(db_);
}

Database::Database(Database&& other) noexcept : db_(std::exchange(other.db_, nullptr)) {}

Database& Database::operator=(Database&& other) noexcept {
  if (this != &other) {
    // The current connection is closed before the other's handle is taken over; a null handle
    // after an earlier move is a no-op for sqlite3_close_v2.
    sqlite3_close_v2(db_);
    db_ = std::exchange(other.db_, nullptr);
  }
  return *this;
}

void Database::exec(const std::string& sql) {
  char* message = nullptr;
  // sqlite3_exec runs every statement in the text in turn; its error message is allocated by
  // SQLite and must go back through sqlite3_free.
  const int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message);
  if (rc != SQLITE_OK) {
    std::string text = message ? message : sqlite3_errstr(rc);
    sqlite3_free(message);
    throw SqliteError(sqlite3_extended_errcode(db_), text);
  }
}

Statement Database::prepare(std::string_view sql) {
  return Statement(*this, sql);
}

void Database::setBusyTimeout(int ms) {
  if (const int rc = sqlite3_busy_timeout(db_, ms); rc != SQLITE_OK) fail(db_, rc);
}

int64_t Database::lastInsertRowid() const {
  return sqlite3_last_insert_rowid(db_);
}

int Database::changes() const {
  return sqlite3_changes(db_);
}

bool Database::inTransaction() const {
  // Autocommit is off exactly while a BEGIN is open.
  return sqlite3_get_autocommit(db_) == 0;
}

Statement::Statement(Database& db, std::string_view sql) : db_(db.handle()) {
  const char* tail = nullptr;
  // The length is passed, so `sql` needs no terminating NUL; only the first statement is prepared
  // and the text after `tail` is not run.
  const int rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt_, &tail);
  if (rc != SQLITE_OK) fail(db_, sqlite3_extended_errcode(db_));
  // SQL made only of whitespace or comments prepares without error but yields no statement.
  if (!stmt_) throw SqliteError(SQLITE_MISUSE, "no statement in: " + std::string(sql));
}

Statement::~Statement() {
  sqlite3_finalize(stmt_);
}

Statement::Statement(Statement&& other) noexcept
    : db_(other.db_), stmt_(std::exchange(other.stmt_, nullptr)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    sqlite3_finalize(stmt_);
    db_ = other.db_;
    stmt_ = std::exchange(other.stmt_, nullptr);
  }
  return *this;
}

void Statement::check(int rc) const {
  if (rc != SQLITE_OK) fail(db_, sqlite3_extended_errcode(db_));
}

Statement& Statement::bind(int index, std::nullptr_t) {
  check(sqlite3_bind_null(stmt_, index));
  return *this;
}

Statement& Statement::bindInt64(int index, int64_t value) {
  check(sqlite3_bind_int64(stmt_, index, value));
  return *this;
}

Statement& Statement::bindDouble(int index, double value) {
  check(sqlite3_bind_double(stmt_, index, value));
  return *this;
}

Statement& Statement::bind(int index, std::string_view text) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes before the call returns.
  check(sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
  return *this;
}

Statement& Statement::bindBlob(int index, const void* data, std::size_t size) {
  check(sqlite3_bind_blob64(stmt_, index, data, size, SQLITE_TRANSIENT));
  return *this;
}

int Statement::parameterIndex(const char* name) const {
  const int index = sqlite3_bind_parameter_index(stmt_, name);
  // SQLite reports index 0 for a name the statement does not have.
  if (index == 0) throw SqliteError(SQLITE_RANGE, std::string("no parameter ") + name);
  return index;
}

// Any result other than ROW or DONE throws, SQLITE_BUSY included; fail never returns, so no value
// is needed after it.
bool Statement::step() {
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  fail(db_, rc);
}

void Statement::run() {
  while (step()) {
  }
}

void Statement::reset() {
  // The error of a failed step is reported by step itself; reset only rearms.
  sqlite3_reset(stmt_);
}

void Statement::clearBindings() {
  sqlite3_clear_bindings(stmt_);
}

int Statement::columnCount() const {
  return sqlite3_column_count(stmt_);
}

std::string Statement::columnName(int index) const {
  const char* name = sqlite3_column_name(stmt_, index);
  return name ? name : "";
}

int Statement::columnType(int index) const {
  return sqlite3_column_type(stmt_, index);
}

int64_t Statement::columnInt64(int index) const {
  return sqlite3_column_int64(stmt_, index);
}

int Statement::columnInt(int index) const {
  return sqlite3_column_int(stmt_, index);
}

double Statement::columnDouble(int index) const {
  return sqlite3_column_double(stmt_, index);
}

std::string Statement::columnText(int index) const {
  const auto* text = sqlite3_column_text(stmt_, index);
  // Bytes are read after the text pointer, so the length matches the text as just returned.
  const int size = sqlite3_column_bytes(stmt_, index);
  return text ? std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(size))
              : std::string();
}

std::optional<std::string> Statement::columnOptionalText(int index) const {
  if (isNull(index)) return std::nullopt;
  return columnText(index);
}

std::vector<unsigned char> Statement::columnBlob(int index) const {
  // A zero-length blob comes back as a null pointer, giving an empty vector.
  const auto* data = static_cast<const unsigned char*>(sqlite3_column_blob(stmt_, index));
  const int size = sqlite3_column_bytes(stmt_, index);
  return data ? std::vector<unsigned char>(data, data + size) : std::vector<unsigned char>();
}

Transaction::Transaction(Database& db, Mode mode) : db_(db) {
  // Immediate and Exclusive take the write lock at BEGIN; Deferred waits for the first access.
  switch (mode) {
    case Mode::Deferred:
      db_.exec("BEGIN DEFERRED");
      break;
    case Mode::Immediate:
      db_.exec("BEGIN IMMEDIATE");
      break;
    case Mode::Exclusive:
      db_.exec("BEGIN EXCLUSIVE");
      break;
  }
}

Transaction::~Transaction() {
  // SQLite may already have rolled back on its own after an I/O error; a second
  // ROLLBACK would only fail.
  if (open_ && db_.inTransaction())
    sqlite3_exec(db_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

// open_ is cleared only after COMMIT succeeds; if COMMIT throws, the destructor still rolls back.
void Transaction::commit() {
  db_.exec("COMMIT");
  open_ = false;
}

}  // namespace velto::platform
