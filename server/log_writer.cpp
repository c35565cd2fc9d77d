#include "log_writer.hpp"

#include <glib-unix.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

namespace velto::server {

LogWriter::LogWriter(Store& store, std::function<void()> written)
    : store_(store), written_(std::move(written)) {
  wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wakeFd_ < 0) throw std::runtime_error(std::string("eventfd: ") + std::strerror(errno));
  wakeSource_ =
      g_unix_fd_add_full(G_PRIORITY_DEFAULT, wakeFd_, G_IO_IN, &LogWriter::onWoken, this, nullptr);
  thread_ = std::thread(&LogWriter::run, this);
}

LogWriter::~LogWriter() {
  {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !batch_ || outcome_; });
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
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

gboolean LogWriter::onWoken(gint fd, GIOCondition, gpointer self) {
  std::uint64_t count = 0;
  [[maybe_unused]] const auto n = ::read(fd, &count, sizeof count);
  static_cast<LogWriter*>(self)->written_();
  return G_SOURCE_CONTINUE;
}

}  // namespace velto::server
