#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/executor.hpp"
#include "platform/task.hpp"

namespace velto::platform {
class Database;
class Statement;
}  // namespace velto::platform

namespace velto::live {

// Why a storage operation failed. The message names the operation and the key,
// never the value (values hold the device's token).
class StoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The device's durable key-value store.
//
// An operation is issued when get, set or del is CALLED, not when the returned
// Task is first awaited: the calls are plain functions that hand the operation
// to the store at once and return a Task that only waits for its completion.
// So the order of calls is the order applied, and the value that stays under a
// key is that of the last write called for it, however the Tasks are awaited,
// in whatever order, or dropped. A dropped Task drops only the completion: the
// operation still runs.
//
// Values are copied on the way in and out: changing a value after set or after
// get changes nothing in the store. Completions arrive on the executor's
// thread, on a later turn of its loop, never inside the call. Call, await and
// destroy a KV on the executor's thread.
class KV {
 public:
  // One change among those a `write` applies together.
  struct Change {
    enum class Kind {
      Set,       // `text` (valid JSON) under `key`
      Del,       // `key`; an absent key is no failure
      DelPrefix  // every key that starts with `key`
    };
    Kind kind;
    std::string key;
    std::string text;

    bool operator==(const Change&) const = default;
  };

  // A key and its value, as getPrefix reads them.
  struct Row {
    std::string key;
    nlohmann::json value;

    bool operator==(const Row&) const = default;
  };

  struct Operation {
    enum class Kind { Get, Set, Del, GetPrefix, Write };
    Kind kind;
    std::string key;       // a GetPrefix's prefix
    nlohmann::json value;  // what a Set writes
    // A Set's value already written out as JSON text, when the caller has it:
    // then `value` is unused and the text is stored as it is.
    std::optional<std::string> text;
    std::vector<Change> changes;  // what a Write applies
  };

  struct Outcome {
    std::optional<nlohmann::json> value;  // a Get's value; nothing when the key is absent
    std::vector<Row> rows;                // a GetPrefix's rows
    std::exception_ptr error;             // a StoreError when the operation failed
  };

 private:
  struct Slot;

 public:
  // Hands an operation's outcome back to its Task. Callable from any thread;
  // only the first call counts. The outcome is delivered on the executor's
  // thread on a later turn, and never once the KV has been destroyed.
  class Completion {
   public:
    void operator()(Outcome outcome) const;

   private:
    friend class KV;
    Completion(platform::Executor& executor, std::shared_ptr<const bool> alive,
               std::shared_ptr<Slot> slot)
        : executor_(&executor), alive_(std::move(alive)), slot_(std::move(slot)) {}

    platform::Executor* executor_;
    std::shared_ptr<const bool> alive_;
    std::shared_ptr<Slot> slot_;
  };

  virtual ~KV();
  KV(const KV&) = delete;
  KV& operator=(const KV&) = delete;

  // The value under `key`, or nothing when the key is absent.
  platform::Task<std::optional<nlohmann::json>> get(std::string key);
  // Completes once the value is durably stored.
  platform::Task<void> set(std::string key, nlohmann::json value);
  // The same, given the value as JSON text, which must be valid JSON: a caller
  // that keeps its value written out spares building and dumping it again.
  platform::Task<void> setText(std::string key, std::string text);
  // Completes once the deletion is durable; deleting an absent key succeeds.
  platform::Task<void> del(std::string key);
  // Every key that starts with `prefix`, with its value, in the keys' byte order.
  platform::Task<std::vector<Row>> getPrefix(std::string prefix);
  // Applies the changes in order in one transaction: all of them or none.
  // Completes once they are durable.
  platform::Task<void> write(std::vector<Change> changes);

 protected:
  explicit KV(platform::Executor& executor);

  // Takes one operation, called by get/set/del before they return and in the
  // order they were called. Operations must be applied in this order, and
  // `done` called exactly once for each, from any thread.
  virtual void issue(Operation operation, Completion done) = 0;

 private:
  std::shared_ptr<Slot> start(Operation operation);
  static platform::Task<Outcome> outcomeOf(platform::Executor& executor,
                                           std::shared_ptr<Slot> slot);
  static platform::Task<std::optional<nlohmann::json>> valueOf(platform::Task<Outcome> outcome);
  static platform::Task<std::vector<Row>> rowsOf(platform::Task<Outcome> outcome);
  static platform::Task<void> doneOf(platform::Task<Outcome> outcome);

  platform::Executor& executor_;
  // Read and cleared on the executor's thread only: completions posted before
  // this KV died find it false and are dropped.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The KV of the application: an SQLite file written by one worker thread.
//
// The worker executes operations strictly in issue order and posts each
// completion back to the executor. The connection is opened on first use
// (creating the directory 0700 and the file 0600, since the file holds the
// device's bearer token); a failed open fails that one operation and the next
// opens again; any failed operation closes the connection so the next one
// starts afresh. A file written by a newer version of the program is refused,
// untouched. `set` and `del` complete only after their transaction committed
// with synchronous=FULL.
class SqliteStore final : public KV {
 public:
  static constexpr int kVersion = 1;

  SqliteStore(platform::Executor& executor, std::string path);
  // Finishes every operation already issued (a write that was issued still
  // lands), then stops the worker. No completion is delivered afterwards.
  ~SqliteStore() override;

  const std::string& path() const { return path_; }

  // Closes the connection after the operations issued before it, as the
  // platform may do under storage pressure; the next operation opens a new one.
  // Public so that tests can make that happen.
  void closeConnection();

 protected:
  void issue(Operation operation, Completion done) override;

 private:
  void enqueue(std::function<void()> job);
  void work();
  Outcome execute(const Operation& operation);
  platform::Database& connection();
  void dropConnection();

  const std::string path_;
  // Worker thread only. The statements are prepared once per connection and
  // go with it.
  struct Statements;
  std::unique_ptr<platform::Database> db_;
  std::unique_ptr<Statements> statements_;

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  bool stopping_ = false;
  std::thread worker_;
};

// $XDG_DATA_HOME/velto-hall/velto-hall.db (GLib's user data directory).
std::string defaultStorePath();

// The live client's keys under a pairing's prefix (its device id).
//
// The outbox is kept one command per key, "{prefix}:outbox/{number}", numbered
// in queue order with a fixed width so that the keys' byte order is the
// queue's. A list under one key would be rewritten whole at every submit and
// every removal, at a cost growing with the queue (a judge offline for an
// hour queues hundreds of marks); one key per command makes a change cost the
// same whatever waits beside it. `outbox` is where earlier versions kept the
// whole list: the client moves such a list into rows when it loads, and
// deletes both when it wipes the outbox.
struct ClientKeys {
  std::string outbox;      // "{prefix}:outbox": the whole list of earlier versions
  std::string outboxRows;  // "{prefix}:outbox/": what every command's key starts with
  std::string epoch;       // "{prefix}:epoch"
};

// The bare names ("outbox", "outbox/", "epoch") for an empty prefix.
ClientKeys clientKeys(std::string_view prefix);

// The key of the outbox's command numbered `number`.
std::string outboxRowKey(const ClientKeys& keys, uint64_t number);

// The number in a command's key; none when `key` is not one.
std::optional<uint64_t> outboxRowNumber(const ClientKeys& keys, std::string_view key);

}  // namespace velto::live
