#include "log_writer.hpp"

#include <glib-unix.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>

namespace velto::server {

namespace {

// The write-ahead file is copied back once it holds this many pages, as
// SQLite would do by itself in the committing thread.
constexpr int kCheckpointPages = 1000;
// Past this the copies behind the writer's back keep losing the race with
// the groups written meanwhile, and the file would only grow: the writer
// waits once for a copy of it all.
constexpr int kMostWalPages = 8000;

}  // namespace

LogWriter::LogWriter(Store& store, std::function<void()> written)
    : store_(store),
      written_(std::move(written)),
      checkpointDb_(sqlite3_db_filename(store.db().handle(), "main"), SQLITE_OPEN_READWRITE) {
  // The checkpoint syncs the database before the write-ahead file may be
  // written over again.
  checkpointDb_.exec("PRAGMA synchronous=FULL");
  // A full copy waits for the group being written.
  checkpointDb_.setBusyTimeout(5000);
  // Replaces SQLite's own checkpoint after a commit.
  sqlite3_wal_hook(store_.db().handle(), &LogWriter::onWalCommit, this);
  wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wakeFd_ < 0) throw std::runtime_error(std::string("eventfd: ") + std::strerror(errno));
  wakeSource_ =
      g_unix_fd_add_full(G_PRIORITY_DEFAULT, wakeFd_, G_IO_IN, &LogWriter::onWoken, this, nullptr);
  thread_ = std::thread(&LogWriter::run, this);
  checkpointer_ = std::thread(&LogWriter::checkpoints, this);
}

LogWriter::~LogWriter() {
  {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !batch_ || outcome_; });
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
  {
    const std::lock_guard lock(checkpointMutex_);
    stopCheckpoints_ = true;
  }
  checkpointWanted_.notify_all();
  checkpointer_.join();
  // Whatever the loop writes from now on is checkpointed by SQLite itself
  // (this replaces the hook).
  sqlite3_wal_autocheckpoint(store_.db().handle(), kCheckpointPages);
  g_source_remove(wakeSource_);
  ::close(wakeFd_);
}

void LogWriter::write(const LogBatch& batch) {
  {
    const std::lock_guard lock(mutex_);
    batch_ = &batch;
    outcome_.reset();
  }
  changed_.notify_all();
}

std::optional<bool> LogWriter::finished() {
  const std::lock_guard lock(mutex_);
  if (!batch_ || !outcome_) return std::nullopt;
  batch_ = nullptr;
  return std::exchange(outcome_, std::nullopt);
}

void LogWriter::waitIdle() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return !batch_ || outcome_; });
}

bool LogWriter::wait() {
  waitIdle();
  return finished().value_or(true);
}

void LogWriter::run() {
  for (;;) {
    const LogBatch* batch = nullptr;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this] { return stopping_ || (batch_ && !outcome_); });
      if (stopping_) return;
      batch = batch_;
    }
    bool ok = true;
    try {
      writeBatch(*batch);
    } catch (const platform::SqliteError& e) {
      g_warning("log write failed: %s", e.what());
      ok = false;
      try {
        store_.db().exec("ROLLBACK");
      } catch (const platform::SqliteError&) {
        // Already rolled back by SQLite itself.
      }
    }
    {
      const std::lock_guard lock(mutex_);
      outcome_ = ok;
    }
    changed_.notify_all();
    const std::uint64_t one = 1;
    // The counter only adds up: a full one still wakes the loop.
    [[maybe_unused]] const auto n = ::write(wakeFd_, &one, sizeof one);
    if (ok) copyBack();
  }
}

void LogWriter::writeBatch(const LogBatch& batch) {
  platform::Database& db = store_.db();
  db.exec("BEGIN IMMEDIATE");
  for (std::size_t i = 0; i < batch.events.size(); ++i) {
    store_.putEvent(batch.events[i], batch.eventDevices[i]);
  }
  for (const auto& d : batch.devices) store_.putDevice(d);
  for (const auto& p : batch.pairings) store_.putPairing(p);
  for (const auto& c : batch.commands) store_.putCommand(c);
  db.exec("COMMIT");
}

void LogWriter::copyBack() {
  if (walPages_.load(std::memory_order_relaxed) < kCheckpointPages) return;
  {
    const std::lock_guard lock(checkpointMutex_);
    wantCheckpoint_ = true;
  }
  checkpointWanted_.notify_all();
}

int LogWriter::onWalCommit(void* self, sqlite3*, const char*, int pages) {
  static_cast<LogWriter*>(self)->walPages_.store(pages, std::memory_order_relaxed);
  return SQLITE_OK;
}

void LogWriter::checkpoints() {
  for (;;) {
    {
      std::unique_lock lock(checkpointMutex_);
      checkpointWanted_.wait(lock, [this] { return stopCheckpoints_ || wantCheckpoint_; });
      if (stopCheckpoints_) return;
      wantCheckpoint_ = false;
    }
    // Passive: the writer goes on meanwhile, and what it adds is copied next
    // time. Restart: the writer waits until all is copied, and then writes
    // the file from its start again.
    const bool full = walPages_.load(std::memory_order_relaxed) >= kMostWalPages;
    int log = 0, copied = 0;
    const int rc = sqlite3_wal_checkpoint_v2(
        checkpointDb_.handle(), nullptr,
        full ? SQLITE_CHECKPOINT_RESTART : SQLITE_CHECKPOINT_PASSIVE, &log, &copied);
    if (rc != SQLITE_OK && rc != SQLITE_BUSY) {
      g_warning("log checkpoint failed: %s", sqlite3_errmsg(checkpointDb_.handle()));
    }
  }
}

gboolean LogWriter::onWoken(gint fd, GIOCondition, gpointer self) {
  std::uint64_t count = 0;
  [[maybe_unused]] const auto n = ::read(fd, &count, sizeof count);
  static_cast<LogWriter*>(self)->written_();
  return G_SOURCE_CONTINUE;
}

}  // namespace velto::server
