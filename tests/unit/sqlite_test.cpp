/*
 * Exercises the SQLite wrapper against in-memory databases through Database, prepared statements,
 * SqliteError and Transaction. Values bound by position and by name must read back unchanged.
 * Failures must surface as SqliteError carrying both the extended and the primary SQLite result
 * code. A Transaction must undo its writes when its scope ends without commit() and keep them
 * after commit().
 */
#include "platform/sqlite.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>

using namespace velto::platform;

namespace {

TEST(Sqlite, TypedValuesComeBackAsBound) {
  Database db(":memory:");
  db.exec("CREATE TABLE t(i INTEGER, r REAL, s TEXT, b BLOB, n)");
  // The explicit length of 6 keeps the embedded NUL and the two-byte letter: 'a', NUL, 'b', space
  // and two bytes for ž. The round trip therefore checks that text is bound by length, not up to
  // the first zero byte.
  const std::string text("a\0b ž", 6);
  const unsigned char blob[] = {0, 1, 255};
  auto insert = db.prepare("INSERT INTO t VALUES(?1, ?2, :text, ?4, ?5)");
  // Both int64 extremes go in, so the ORDER BY read-back also shows that nothing was narrowed. One
  // statement serves both rows, which is why reset() follows each run().
  for (int64_t i : {std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max()}) {
    insert.bind(1, i)
        .bind(2, 0.1)
        .bind(insert.parameterIndex(":text"), text)
        .bindBlob(4, blob, sizeof blob)
        .bind(5, std::optional<int>());
    insert.run();
    insert.reset();
  }
  // changes() counts only the last INSERT, one row. lastInsertRowid() is 2 because the fresh table
  // gave the two rows rowids 1 and 2.
  EXPECT_EQ(db.changes(), 1);
  EXPECT_EQ(db.lastInsertRowid(), 2);

  auto select = db.prepare("SELECT i, r, s, b, n FROM t ORDER BY i");
  ASSERT_TRUE(select.step());
  EXPECT_EQ(select.columnInt64(0), std::numeric_limits<int64_t>::min());
  // Exact comparison of 0.1 holds because the REAL column returns the same double that was bound.
  EXPECT_EQ(select.columnDouble(1), 0.1);
  EXPECT_EQ(select.columnText(2), text);
  EXPECT_EQ(select.columnBlob(3), (std::vector<unsigned char>{0, 1, 255}));
  EXPECT_TRUE(select.isNull(4));
  // Column n was bound to an empty optional, so it reads as NULL and the optional accessor gives
  // nullopt rather than an empty string.
  EXPECT_EQ(select.columnOptionalText(4), std::nullopt);
  EXPECT_EQ(select.columnName(2), "s");
  ASSERT_TRUE(select.step());
  EXPECT_EQ(select.columnInt64(0), std::numeric_limits<int64_t>::max());
  EXPECT_FALSE(select.step());
}

TEST(Sqlite, ErrorsCarrySqlitesCodes) {
  Database db(":memory:");
  db.exec("CREATE TABLE t(k TEXT PRIMARY KEY)");
  db.exec("INSERT INTO t VALUES('a')");

  // Each case pairs an action that must throw with the extended SQLite code it must carry.
  struct Case {
    const char* name;
    std::function<void()> act;
    int code;
  };
  const std::vector<Case> cases = {
      {"syntax", [&] { db.prepare("SELEC 1"); }, SQLITE_ERROR},
      {"duplicate key", [&] { db.prepare("INSERT INTO t VALUES('a')").run(); },
       SQLITE_CONSTRAINT_PRIMARYKEY},
      {"duplicate key by exec", [&] { db.exec("INSERT INTO t VALUES('a')"); },
       SQLITE_CONSTRAINT_PRIMARYKEY},
      {"unknown parameter", [&] { db.prepare("SELECT ?1").parameterIndex(":x"); }, SQLITE_RANGE},
      {"cannot open", [] { Database("/nonexistent-dir/x.db"); }, SQLITE_CANTOPEN},
  };
  for (const Case& c : cases) {
    try {
      c.act();
      // Reached only when the action returned normally, so a missing throw fails by name instead
      // of passing silently.
      ADD_FAILURE() << c.name << ": no error";
    } catch (const SqliteError& e) {
      EXPECT_EQ(e.code(), c.code) << c.name << ": " << e.what();
      // The primary code is the low byte of the extended one. SQLITE_CONSTRAINT_PRIMARYKEY masks
      // to SQLITE_CONSTRAINT, while SQLITE_ERROR, SQLITE_RANGE and SQLITE_CANTOPEN equal their own
      // low byte.
      EXPECT_EQ(e.primaryCode(), c.code & 0xff) << c.name;
      EXPECT_STRNE(e.what(), "") << c.name;
    }
  }
}

TEST(Sqlite, ATransactionRollsBackUnlessCommitted) {
  Database db(":memory:");
  db.exec("CREATE TABLE t(x)");
  // A new statement is prepared on each call, so every count reflects the table as it is at that
  // moment.
  auto count = [&] {
    auto select = db.prepare("SELECT count(*) FROM t");
    select.step();
    return select.columnInt(0);
  };
  // The exception leaves this scope before commit(), so the Transaction's destructor has to roll
  // the insert back; the count of 0 after it proves that.
  try {
    Transaction transaction(db, Transaction::Mode::Immediate);
    db.exec("INSERT INTO t VALUES(1)");
    EXPECT_TRUE(db.inTransaction());
    throw std::runtime_error("interrupted");
  } catch (const std::runtime_error&) {
  }
  EXPECT_FALSE(db.inTransaction());
  EXPECT_EQ(count(), 0);

  {
    // Default mode, committed before the scope ends. The count of 1 afterwards shows that leaving
    // the scope after commit() does not undo the row.
    Transaction transaction(db);
    db.exec("INSERT INTO t VALUES(2)");
    transaction.commit();
  }
  EXPECT_EQ(count(), 1);
}

}  // namespace
