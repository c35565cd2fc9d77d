#pragma once

#include <glib.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "store.hpp"

namespace velto::server {

// What one group of changes writes, in the order it was judged.
struct LogBatch {
  std::vector<shared::LiveEvent> events;
  std::vector<EventDevices> eventDevices;  // one for each event
  std::vector<DeviceRow> devices;
  std::vector<PairingRow> pairings;
  std::vector<StoredCommand> commands;
};

// Writes one batch at a time in one transaction, synced, on a thread of its
// own: the loop judges the next group of commands while the last one is on
// its way to the disk. The store is the writer's while a batch is on its way
// and the loop's otherwise; every call but the threads' own is the loop's.
// The write-ahead file is copied back into the database (a checkpoint, with
// a sync of its own) on a third thread and connection, so no group waits for
// that copy.
class LogWriter {
 public:
  // `written` runs on the loop's next turn after a batch is written or lost.
  LogWriter(Store& store, std::function<void()> written);
  // Waits for a batch on its way.
  ~LogWriter();
  LogWriter(const LogWriter&) = delete;
  LogWriter& operator=(const LogWriter&) = delete;

  // Hands the batch over; it stays as it is until its outcome is taken. One
  // batch at a time.
  void write(const LogBatch& batch);
  // The outcome of the batch handed over, once it has one: true when it is
  // durable, false when it was lost whole. The store is the loop's again.
  std::optional<bool> finished();
  // Waits for the outcome.
  bool wait();
  // Waits until the writer leaves the store alone, leaving the outcome to be
  // taken.
  void waitIdle();

 private:
  void run();
  void writeBatch(const LogBatch& batch);
  // Asks for the write-ahead file to be copied back once it grew long enough.
  void copyBack();
  static gboolean onWoken(gint fd, GIOCondition condition, gpointer self);
  static int onWalCommit(void* self, sqlite3* db, const char* name, int pages);
  void checkpoints();

  Store& store_;
  std::function<void()> written_;
  int wakeFd_ = -1;
  guint wakeSource_ = 0;
  std::mutex mutex_;
  std::condition_variable changed_;
  const LogBatch* batch_ = nullptr;  // handed over, its outcome not yet taken
  std::optional<bool> outcome_;
  bool stopping_ = false;
  std::thread thread_;

  // Pages in the write-ahead file after the last commit.
  std::atomic<int> walPages_{0};
  platform::Database checkpointDb_;
  std::mutex checkpointMutex_;
  std::condition_variable checkpointWanted_;
  bool wantCheckpoint_ = false;
  bool stopCheckpoints_ = false;
  std::thread checkpointer_;
};

}  // namespace velto::server
