#include "live/store.hpp"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/async.hpp"
#include "platform/sqlite.hpp"

namespace velto::live {

using platform::Database;
using platform::Executor;
using platform::Resolver;
using platform::Task;
using platform::Transaction;

// Between an issued operation and its Task; touched on the executor's thread only.
struct KV::Slot {
  bool delivered = false;
  std::optional<Outcome> outcome;           // arrived before anyone waited
  std::optional<Resolver<Outcome>> waiter;  // someone waits
};

void KV::Completion::operator()(Outcome outcome) const {
  executor_->post([alive = alive_, slot = slot_, outcome = std::move(outcome)]() mutable {
    if (!*alive || slot->delivered) return;
    slot->delivered = true;
    if (slot->waiter) {
      slot->waiter->resolve(std::move(outcome));  // does nothing if the waiter left
    } else {
      slot->outcome = std::move(outcome);
    }
  });
}

KV::KV(Executor& executor) : executor_(executor) {}

KV::~KV() {
  *alive_ = false;
}

std::shared_ptr<KV::Slot> KV::start(Operation operation) {
  auto slot = std::make_shared<Slot>();
  issue(std::move(operation), Completion(executor_, alive_, slot));
  return slot;
}

Task<KV::Outcome> KV::outcomeOf(Executor& executor, std::shared_ptr<Slot> slot) {
  // Named, not a temporary inside the co_await: g++ 12 destroys a temporary
  // closure of a co_await expression twice, and this one holds a shared_ptr.
  auto wait = [slot](Resolver<Outcome> resolver) {
    if (slot->outcome) {
      resolver.resolve(std::move(*slot->outcome));
    } else {
      slot->waiter.emplace(std::move(resolver));
    }
  };
  co_return co_await platform::awaitCallback<Outcome>(executor, {}, wait);
}

Task<std::optional<nlohmann::json>> KV::valueOf(Task<Outcome> outcome) {
  Outcome result = co_await std::move(outcome);
  if (result.error) std::rethrow_exception(result.error);
  co_return std::move(result.value);
}

Task<void> KV::doneOf(Task<Outcome> outcome) {
  Outcome result = co_await std::move(outcome);
  if (result.error) std::rethrow_exception(result.error);
}

Task<std::vector<KV::Row>> KV::rowsOf(Task<Outcome> outcome) {
  Outcome result = co_await std::move(outcome);
  if (result.error) std::rethrow_exception(result.error);
  co_return std::move(result.rows);
}

Task<std::optional<nlohmann::json>> KV::get(std::string key) {
  return valueOf(outcomeOf(executor_, start({Operation::Kind::Get, std::move(key), {}, {}, {}})));
}

Task<void> KV::set(std::string key, nlohmann::json value) {
  return doneOf(outcomeOf(executor_,
                          start({Operation::Kind::Set, std::move(key), std::move(value), {}, {}})));
}

Task<void> KV::setText(std::string key, std::string text) {
  return doneOf(
      outcomeOf(executor_, start({Operation::Kind::Set, std::move(key), {}, std::move(text), {}})));
}

Task<void> KV::del(std::string key) {
  return doneOf(outcomeOf(executor_, start({Operation::Kind::Del, std::move(key), {}, {}, {}})));
}

Task<std::vector<KV::Row>> KV::getPrefix(std::string prefix) {
  return rowsOf(
      outcomeOf(executor_, start({Operation::Kind::GetPrefix, std::move(prefix), {}, {}, {}})));
}

Task<void> KV::write(std::vector<Change> changes) {
  return doneOf(
      outcomeOf(executor_, start({Operation::Kind::Write, {}, {}, {}, std::move(changes)})));
}

namespace {

std::string errnoText(const std::string& what, int error) {
  return what + ": " + std::strerror(error);
}

// A new directory entry is durable only once its directory is synced.
void syncDirectory(const std::string& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

std::string parentOf(const std::string& path) {
  gchar* dir = g_path_get_dirname(path.c_str());
  std::string result(dir);
  g_free(dir);
  return result;
}

// The directory 0700 and the file 0600, made here rather than by SQLite so
// that they are never readable by others, not even for a moment. An existing
// directory is left as its owner set it.
void prepareFile(const std::string& path) {
  const std::string dir = parentOf(path);
  if (!g_file_test(dir.c_str(), G_FILE_TEST_IS_DIR)) {
    if (g_mkdir_with_parents(dir.c_str(), 0700) != 0) {
      throw StoreError(errnoText("cannot create " + dir, errno));
    }
    syncDirectory(parentOf(dir));
  }
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd >= 0) {
    ::close(fd);
    syncDirectory(dir);
  } else if (errno != EEXIST) {
    throw StoreError(errnoText("cannot create " + path, errno));
  }
}

int userVersion(Database& db) {
  auto statement = db.prepare("PRAGMA user_version");
  statement.step();
  return statement.columnInt(0);
}

void refuseNewer(int version) {
  if (version > SqliteStore::kVersion) {
    throw StoreError("the database is version " + std::to_string(version) +
                     ", newer than this program's " + std::to_string(SqliteStore::kVersion) +
                     "; it is left untouched");
  }
}

// The least key above every key that starts with `prefix`; none when no such
// key exists (an empty prefix, or one of bytes 0xFF only).
std::optional<std::string> pastPrefix(std::string prefix) {
  while (!prefix.empty() && static_cast<unsigned char>(prefix.back()) == 0xFF) prefix.pop_back();
  if (prefix.empty()) return std::nullopt;
  prefix.back() = static_cast<char>(static_cast<unsigned char>(prefix.back()) + 1);
  return prefix;
}

std::string describe(const KV::Operation& operation) {
  switch (operation.kind) {
    case KV::Operation::Kind::Get:
      return "cannot read \"" + operation.key + "\"";
    case KV::Operation::Kind::Set:
      return "cannot write \"" + operation.key + "\"";
    case KV::Operation::Kind::Del:
      return "cannot delete \"" + operation.key + "\"";
    case KV::Operation::Kind::GetPrefix:
      return "cannot read the keys under \"" + operation.key + "\"";
    case KV::Operation::Kind::Write:
      return operation.changes.empty() ? "cannot write"
                                       : "cannot write \"" + operation.changes.front().key + "\"" +
                                             (operation.changes.size() > 1 ? " and more" : "");
  }
  return "cannot use the store";
}

}  // namespace

SqliteStore::SqliteStore(Executor& executor, std::string path)
    : KV(executor), path_(std::move(path)), worker_([this] { work(); }) {}

SqliteStore::~SqliteStore() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  worker_.join();
}

void SqliteStore::issue(Operation operation, Completion done) {
  enqueue([this, operation = std::move(operation), done = std::move(done)] {
    done(execute(operation));
  });
}

void SqliteStore::closeConnection() {
  enqueue([this] { dropConnection(); });
}

void SqliteStore::enqueue(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(job));
  }
  wake_.notify_one();
}

void SqliteStore::work() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      // Stopping still drains the queue: an issued write must land.
      if (queue_.empty()) break;
      job = std::move(queue_.front());
      queue_.pop_front();
    }
    job();
  }
  dropConnection();
}

struct SqliteStore::Statements {
  explicit Statements(Database& db)
      : version(db.prepare("PRAGMA user_version")),
        select(db.prepare("SELECT value FROM kv WHERE key = ?1")),
        upsert(db.prepare("INSERT INTO kv(key, value) VALUES(?1, ?2) "
                          "ON CONFLICT(key) DO UPDATE SET value = excluded.value")),
        remove(db.prepare("DELETE FROM kv WHERE key = ?1")),
        // Keys compare by their bytes (BINARY), so a prefix is a range.
        selectRange(db.prepare("SELECT key, value FROM kv WHERE key >= ?1 "
                               "AND (?2 IS NULL OR key < ?2) ORDER BY key")),
        removeRange(db.prepare("DELETE FROM kv WHERE key >= ?1 AND (?2 IS NULL OR key < ?2)")) {}
  platform::Statement version;
  platform::Statement select;
  platform::Statement upsert;
  platform::Statement remove;
  platform::Statement selectRange;
  platform::Statement removeRange;

  void set(std::string_view key, std::string_view text) {
    upsert.reset();
    upsert.bind(1, key).bind(2, text);
    upsert.run();
    upsert.reset();
  }
  void del(std::string_view key) {
    remove.reset();
    remove.bind(1, key);
    remove.run();
    remove.reset();
  }
  void delPrefix(const std::string& prefix) {
    removeRange.reset();
    removeRange.bind(1, prefix).bind(2, pastPrefix(prefix));
    removeRange.run();
    removeRange.reset();
  }
};

void SqliteStore::dropConnection() {
  statements_.reset();
  db_.reset();
}

Database& SqliteStore::connection() {
  if (db_) return *db_;
  prepareFile(path_);
  // Not SQLITE_OPEN_CREATE: the file was made above with its mode; if it
  // vanished since, this open fails and the next one makes it again.
  auto db = std::make_unique<Database>(path_, SQLITE_OPEN_READWRITE);
  // Read the version before anything writes to the file, so that a newer
  // program's database is never touched.
  refuseNewer(userVersion(*db));
  db->exec("PRAGMA journal_mode=WAL");
  db->exec("PRAGMA synchronous=FULL");
  // Only a first open takes the write lock, so that a read still opens while
  // another connection is writing.
  if (userVersion(*db) < kVersion) {
    Transaction create(*db, Transaction::Mode::Immediate);
    refuseNewer(userVersion(*db));  // someone else may have been first
    db->exec("CREATE TABLE IF NOT EXISTS kv(key TEXT PRIMARY KEY, value TEXT NOT NULL)");
    db->exec("PRAGMA user_version=" + std::to_string(kVersion));
    create.commit();
  }
  statements_ = std::make_unique<Statements>(*db);
  db_ = std::move(db);
  return *db_;
}

KV::Outcome SqliteStore::execute(const Operation& operation) {
  try {
    Database& db = connection();
    Statements& st = *statements_;
    const bool write =
        operation.kind != Operation::Kind::Get && operation.kind != Operation::Kind::GetPrefix;
    Transaction transaction(db, write ? Transaction::Mode::Immediate : Transaction::Mode::Deferred);
    // Another program may have upgraded the file while our connection was open:
    // stop using it, as we would at open.
    st.version.reset();
    st.version.step();
    if (const int version = st.version.columnInt(0); version != kVersion) {
      throw StoreError("the database changed to version " + std::to_string(version));
    }
    st.version.reset();
    Outcome outcome;
    switch (operation.kind) {
      case Operation::Kind::Get: {
        st.select.reset();
        st.select.bind(1, operation.key);
        if (st.select.step()) outcome.value = nlohmann::json::parse(st.select.columnText(0));
        st.select.reset();
        break;
      }
      case Operation::Kind::Set: {
        const std::string dumped = operation.text ? std::string() : operation.value.dump();
        st.set(operation.key,
               operation.text ? std::string_view(*operation.text) : std::string_view(dumped));
        break;
      }
      case Operation::Kind::Del:
        st.del(operation.key);
        break;
      case Operation::Kind::GetPrefix: {
        st.selectRange.reset();
        st.selectRange.bind(1, operation.key).bind(2, pastPrefix(operation.key));
        while (st.selectRange.step()) {
          outcome.rows.push_back(
              {st.selectRange.columnText(0), nlohmann::json::parse(st.selectRange.columnText(1))});
        }
        st.selectRange.reset();
        break;
      }
      case Operation::Kind::Write:
        for (const auto& change : operation.changes) {
          switch (change.kind) {
            case Change::Kind::Set:
              st.set(change.key, change.text);
              break;
            case Change::Kind::Del:
              st.del(change.key);
              break;
            case Change::Kind::DelPrefix:
              st.delPrefix(change.key);
              break;
          }
        }
        break;
    }
    transaction.commit();
    return outcome;
  } catch (const std::exception& e) {
    // Whatever went wrong, the next operation starts from a fresh connection.
    dropConnection();
    Outcome failed;
    failed.error = std::make_exception_ptr(StoreError(describe(operation) + ": " + e.what()));
    return failed;
  }
}

std::string defaultStorePath() {
  gchar* path = g_build_filename(g_get_user_data_dir(), "velto-hall", "velto-hall.db", nullptr);
  std::string result(path);
  g_free(path);
  return result;
}

namespace {
constexpr std::size_t kRowNumberDigits = 12;
}  // namespace

ClientKeys clientKeys(std::string_view prefix) {
  const std::string base = prefix.empty() ? std::string() : std::string(prefix) + ":";
  return {base + "outbox", base + "outbox/", base + "epoch"};
}

std::string outboxRowKey(const ClientKeys& keys, uint64_t number) {
  std::string digits = std::to_string(number);
  if (digits.size() < kRowNumberDigits) digits.insert(0, kRowNumberDigits - digits.size(), '0');
  return keys.outboxRows + digits;
}

std::optional<uint64_t> outboxRowNumber(const ClientKeys& keys, std::string_view key) {
  if (!key.starts_with(keys.outboxRows)) return std::nullopt;
  key.remove_prefix(keys.outboxRows.size());
  if (key.size() != kRowNumberDigits) return std::nullopt;
  uint64_t number = 0;
  for (const char c : key) {
    if (c < '0' || c > '9') return std::nullopt;
    number = number * 10 + static_cast<uint64_t>(c - '0');
  }
  return number;
}

}  // namespace velto::live
