#pragma once

#include <sqlite3.h>

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace velto::platform {

// Every failure of the wrapper. The code is SQLite's extended result code, so a
// caller can tell SQLITE_BUSY from SQLITE_CONSTRAINT_PRIMARYKEY without parsing text.
class SqliteError : public std::runtime_error {
 public:
  SqliteError(int code, const std::string& message) : std::runtime_error(message), code_(code) {}

  int code() const noexcept { return code_; }
  // SQLITE_BUSY, SQLITE_CONSTRAINT, ...: the extended code without its detail.
  int primaryCode() const noexcept { return code_ & 0xff; }

 private:
  int code_;
};

class Statement;

// One connection. Not thread-safe: use it from one thread at a time.
class Database {
 public:
  // ":memory:" gives a private in-memory database.
  explicit Database(const std::string& path,
                    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  ~Database();
  Database(Database&& other) noexcept;
  Database& operator=(Database&& other) noexcept;
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // Runs one or more statements whose rows, if any, are not wanted.
  void exec(const std::string& sql);
  Statement prepare(std::string_view sql);

  // How long a statement waits for another connection's lock before it fails
  // with SQLITE_BUSY; 0 (the default) fails at once.
  void setBusyTimeout(int ms);

  int64_t lastInsertRowid() const;
  // Rows changed by the most recent INSERT, UPDATE or DELETE.
  int changes() const;
  bool inTransaction() const;

  sqlite3* handle() const { return db_; }

 private:
  sqlite3* db_ = nullptr;
};

// A prepared statement. Parameters count from 1 (as `?1` does), columns from 0.
class Statement {
 public:
  Statement(Database& db, std::string_view sql);
  ~Statement();
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  Statement& bind(int index, std::nullptr_t);
  template <std::integral T>
  Statement& bind(int index, T value) {
    return bindInt64(index, static_cast<int64_t>(value));
  }
  template <std::floating_point T>
  Statement& bind(int index, T value) {
    return bindDouble(index, static_cast<double>(value));
  }
  // Text is copied, so the argument may go away before the statement runs.
  Statement& bind(int index, std::string_view text);
  Statement& bind(int index, const char* text) { return bind(index, std::string_view(text)); }
  template <typename T>
  Statement& bind(int index, const std::optional<T>& value) {
    return value ? bind(index, *value) : bind(index, nullptr);
  }
  Statement& bindBlob(int index, const void* data, std::size_t size);

  // The index of a named parameter such as ":key"; throws when there is none.
  int parameterIndex(const char* name) const;

  // Moves to the next row: true when one is there, false at the end.
  bool step();
  // Steps to the end, for statements that return no rows.
  void run();
  // Makes the statement ready to run again; bindings stay unless cleared.
  void reset();
  void clearBindings();

  int columnCount() const;
  std::string columnName(int index) const;
  // SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, SQLITE_BLOB or SQLITE_NULL.
  int columnType(int index) const;
  bool isNull(int index) const { return columnType(index) == SQLITE_NULL; }
  int64_t columnInt64(int index) const;
  int columnInt(int index) const;
  double columnDouble(int index) const;
  std::string columnText(int index) const;
  std::optional<std::string> columnOptionalText(int index) const;
  std::vector<unsigned char> columnBlob(int index) const;

  sqlite3_stmt* handle() const { return stmt_; }

 private:
  Statement& bindInt64(int index, int64_t value);
  Statement& bindDouble(int index, double value);
  void check(int rc) const;

  sqlite3* db_ = nullptr;
  sqlite3_stmt* stmt_ = nullptr;
};

// BEGIN on construction, ROLLBACK on destruction unless commit() succeeded, so
// an exception between the two leaves nothing half-written.
class Transaction {
 public:
  enum class Mode { Deferred, Immediate, Exclusive };

  explicit Transaction(Database& db, Mode mode = Mode::Deferred);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  void commit();

 private:
  Database& db_;
  bool open_ = true;
};

}  // namespace velto::platform
