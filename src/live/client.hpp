#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "live/store.hpp"
#include "platform/cancel.hpp"
#include "platform/executor.hpp"
#include "platform/http.hpp"
#include "platform/task.hpp"
#include "platform/wakeup.hpp"
#include "shared/live/protocol.hpp"

namespace velto::live {

enum class Connection { Connecting, Live, Stale, Revoked };

// "connecting", "live", "stale", "revoked".
std::string_view connectionText(Connection connection);

// One command waiting in the outbox, stored under exactly these field names.
struct Pending {
  std::string id;
  std::string type;
  nlohmann::json data;
  int64_t waitingSinceMs = 0;
  std::optional<shared::Ref> ack;  // stored as null until acknowledged
  std::optional<std::string> actAs;

  bool operator==(const Pending&) const = default;
};
void to_json(nlohmann::json& j, const Pending& value);
void from_json(const nlohmann::json& j, Pending& value);

// The outbox as published: its commands in queue order, shared instead of
// copied. Screens keep every state they are given, and a judge offline for an
// hour has hundreds of commands waiting: copying them all at every change
// would cost more than the change itself. A command is shared with the client
// until the client changes it, and then replaced, never changed in place.
class Outbox {
 public:
  using Item = std::shared_ptr<const Pending>;

  class const_iterator {
   public:
    using iterator_category = std::random_access_iterator_tag;
    using iterator_concept = std::random_access_iterator_tag;
    using value_type = Pending;
    using difference_type = std::ptrdiff_t;
    using pointer = const Pending*;
    using reference = const Pending&;

    const_iterator() = default;
    explicit const_iterator(std::vector<Item>::const_iterator at) : at_(at) {}

    reference operator*() const { return **at_; }
    pointer operator->() const { return at_->get(); }
    reference operator[](difference_type n) const { return *at_[n]; }
    const_iterator& operator++() {
      ++at_;
      return *this;
    }
    const_iterator operator++(int) { return const_iterator(at_++); }
    const_iterator& operator--() {
      --at_;
      return *this;
    }
    const_iterator operator--(int) { return const_iterator(at_--); }
    const_iterator& operator+=(difference_type n) {
      at_ += n;
      return *this;
    }
    const_iterator& operator-=(difference_type n) {
      at_ -= n;
      return *this;
    }
    friend const_iterator operator+(const_iterator i, difference_type n) { return i += n; }
    friend const_iterator operator+(difference_type n, const_iterator i) { return i += n; }
    friend const_iterator operator-(const_iterator i, difference_type n) { return i -= n; }
    friend difference_type operator-(const const_iterator& a, const const_iterator& b) {
      return a.at_ - b.at_;
    }
    bool operator==(const const_iterator&) const = default;
    auto operator<=>(const const_iterator&) const = default;

   private:
    std::vector<Item>::const_iterator at_;
  };
  using iterator = const_iterator;

  Outbox() = default;
  // For whoever makes one: screens in tests, a client loading its store.
  Outbox(std::vector<Pending> commands);  // NOLINT(google-explicit-constructor)
  Outbox(std::initializer_list<Pending> commands) : Outbox(std::vector<Pending>(commands)) {}
  explicit Outbox(std::vector<Item> items);

  std::size_t size() const { return items().size(); }
  bool empty() const { return items().empty(); }
  const Pending& operator[](std::size_t i) const { return *items()[i]; }
  const Pending& front() const { return *items().front(); }
  const Pending& back() const { return *items().back(); }
  const_iterator begin() const { return const_iterator(items().begin()); }
  const_iterator end() const { return const_iterator(items().end()); }
  std::reverse_iterator<const_iterator> rbegin() const {
    return std::reverse_iterator<const_iterator>(end());
  }
  std::reverse_iterator<const_iterator> rend() const {
    return std::reverse_iterator<const_iterator>(begin());
  }

  // Equal commands in the same order.
  bool operator==(const Outbox& other) const;

 private:
  const std::vector<Item>& items() const;

  std::shared_ptr<const std::vector<Item>> items_;
};

// A command the server refused for good.
struct RefusedCommand {
  std::string id;
  std::string type;
  std::string code;
  std::string message;

  bool operator==(const RefusedCommand&) const = default;
};

// What the client publishes to screens.
struct ClientState {
  Connection connection = Connection::Connecting;
  bool storageFailing = false;
  bool inputLost = false;
  int64_t epoch = 0;
  std::string position = "0:0";
  std::optional<int64_t> lastHeardAtMs;
  Outbox outbox;
  std::optional<RefusedCommand> lastRefusal;

  bool operator==(const ClientState&) const = default;
};

struct BackoffMs {
  int64_t min = 500;
  int64_t max = 15'000;
};

struct ClientOptions {
  std::string server;
  std::string competitionId;
  std::string token;
  std::optional<std::string> assignment;
  KV* store = nullptr;
  BackoffMs backoffMs;
  int64_t silenceMs = 12'000;
  int64_t requestTimeoutMs = 10'000;
  std::string keyPrefix;
};

// Ends a subscription when reset or destroyed.
class Subscription {
 public:
  Subscription() = default;
  explicit Subscription(std::shared_ptr<bool> active) : active_(std::move(active)) {}
  Subscription(Subscription&&) noexcept = default;
  Subscription& operator=(Subscription&& other) noexcept {
    reset();
    active_ = std::move(other.active_);
    return *this;
  }
  ~Subscription() { reset(); }
  void reset() {
    if (active_) *active_ = false;
    active_.reset();
  }

 private:
  std::shared_ptr<bool> active_;
};

// A read endpoint that answered with an error: the HTTP status (0 for a
// client that has stopped), the refusal's code (empty when none; "stopped"
// for a stopped client), and as its message the refusal's sentence, or
// "HTTP {status}" when there is none, which the kit never shows to people.
class ReadError : public std::runtime_error {
 public:
  ReadError(int status, std::string code, const std::string& sentence);

  int status() const { return status_; }
  const std::string& code() const { return code_; }

 private:
  int status_;
  std::string code_;
};

// Anything that reads the views under the competition's base: the live
// client, or a reader made by its readingAs.
class LiveReader {
 public:
  virtual ~LiveReader() = default;

  // The decoded body of `path` ("flow", "seat?table=1&..."), none when it is
  // not JSON. Fails with ReadError when refused, with HttpError when no
  // answer came, with Cancelled when `token` was cancelled. A read has no time
  // limit of its own: its caller cancels it.
  virtual platform::Task<std::optional<nlohmann::json>> read(std::string path,
                                                             platform::CancelToken token) = 0;
};

// The device's side of the live protocol for one role of one paired device:
// the durable outbox and its sender, the snapshot and the event stream, epochs
// and refusals. Everything runs on the executor's thread; the three loops of
// `run` interleave only where they wait.
//
// Whoever runs the client keeps it alive until the task of `run` has ended
// or been destroyed.
class LiveClient final : public LiveReader {
 public:
  LiveClient(ClientOptions options, platform::Executor& executor, platform::Http& http);
  ~LiveClient();
  LiveClient(const LiveClient&) = delete;
  LiveClient& operator=(const LiveClient&) = delete;

  // Reads what a previous run left; must succeed before run and submit.
  platform::Task<void> load();

  ClientState state() const;

  // Called with every state published from now on, in subscription order.
  [[nodiscard]] Subscription subscribe(std::function<void(const ClientState&)> callback);

  // Completes once the command is durably stored, with its id; nothing when
  // the client no longer sends (revoked or stopped). Fails with the write's
  // StoreError when the command could not be stored, once an outbox without it
  // has been stored: it was not taken and never will be. Fails with Cancelled
  // when the client stops before that is known.
  platform::Task<std::optional<std::string>> submit(std::string type, nlohmann::json data);

  // Sends and follows the stream until stop or revocation.
  platform::Task<void> run();

  // Final: the client never runs again.
  void stop();

  void setActAs(std::optional<std::string> actAs);
  void dismissUnstored();
  void dismissRefusal();

  // Reads a view beside the protocol, as whom the client acts as now. A
  // refusal that revokes the device revokes the client here too, so a revoked
  // device learns it even with its stream down. A reader must not outlive
  // its client.
  platform::Task<std::optional<nlohmann::json>> read(std::string path,
                                                     platform::CancelToken token) override;
  // The same, with X-Act-As carrying `actAs` (none: no header).
  platform::Task<std::optional<nlohmann::json>> read(std::string path, platform::CancelToken token,
                                                     std::optional<std::string> actAs);

  // A reader whose every read carries `actAs`. It reads as that value without
  // acting as it: it sends nothing, and whom the client acts as stays as it was.
  std::unique_ptr<LiveReader> readingAs(std::string actAs);

 private:
  struct StreamEnd;

  // Sending side.
  platform::Task<void> senderLoop();
  platform::Task<bool> sendOne(Pending command);
  platform::Task<void> storageLoop();
  // Takes out what the log has shown; publishes unless `tell` is false, when
  // the change is published with the rest of its batch.
  platform::Task<void> settle(std::optional<std::string> commandId, bool tell = true);
  platform::Task<void> durableWrite(const std::string& key, std::string text);
  // Writes what changed in the outbox since the last write was issued, and
  // publishes the storage failure or its end.
  platform::Task<void> writeOutbox();
  // Issues that write at once (all of the outbox after a failed one), without
  // publishing; the task completes when it is stored.
  platform::Task<void> storeOutbox();
  platform::Task<void> outboxWritten(platform::Task<void> write, uint64_t number);
  // Whether the store holds the outbox as of the last write known to be stored.
  bool outboxWhole() const;
  void storageFailed();
  void storageWorked();
  // Takes out the commands `drop` names; how many went.
  std::size_t removeCommands(const std::function<bool(const Pending&)>& drop);
  platform::Task<void> withdraw(const std::string& id);
  void noteOutboxStored(uint64_t number);
  void voidAcks();
  void revoke();

  // Receiving side.
  platform::Task<void> streamLoop();
  platform::Task<void> takeSnapshot();
  platform::Task<void> follow();
  platform::Task<void> readStream(platform::CancelSource& connection,
                                  const std::function<void()>& arm);
  platform::Task<void> apply(const struct SseMessage& message);
  platform::Task<void> raiseEpoch(int64_t epoch);
  [[noreturn]] void failWithRefusal(const std::optional<shared::Refusal>& refusal);

  platform::HttpRequest request(std::string method, std::string path,
                                const std::optional<std::string>& actAs) const;
  void publish();
  Connection connection() const;

  ClientOptions options_;
  platform::Executor& executor_;
  platform::Http& http_;
  std::string base_;
  ClientKeys keys_;

  // Each command is replaced when it changes (see Outbox), never changed in place.
  std::vector<Outbox::Item> outbox_;
  shared::Ref position_;
  int64_t highestEpoch_ = 0;
  bool started_ = false;
  int64_t streamEpoch_ = 0;
  bool heardKeepalive_ = false;
  bool revoked_ = false;
  bool streamStale_ = false;
  bool commandStale_ = false;
  bool storageFailing_ = false;
  bool inputLost_ = false;
  bool loaded_ = false;
  std::optional<int64_t> lastHeardAtMs_;
  std::optional<RefusedCommand> lastRefusal_;
  std::optional<std::string> actAs_;
  bool streamHeard_ = false;
  // A change applied from the stream that observers have not been told yet.
  bool publishDue_ = false;
  bool running_ = false;
  bool stopped_ = false;
  // Writes of the outbox by submit still under way: the sender waits for them.
  std::map<std::string, bool> storing_;
  // Writes of the outbox numbered in issue order, and the latest one known to
  // have been stored: the store applies them in that order, so what it holds
  // is no older than that write.
  uint64_t outboxIssued_ = 0;
  uint64_t outboxStored_ = 0;
  // Each command's key in the store, by id (see ClientKeys), and the number
  // the next command's key takes.
  std::unordered_map<std::string, std::string> rowKey_;
  uint64_t nextRow_ = 1;
  // No acknowledged command in the outbox has a lower seq than this (the
  // largest number when none is known to be acknowledged).
  static constexpr int64_t kNoAck = INT64_MAX;
  int64_t lowestAckSeq_ = kNoAck;
  // Commands changed since the last outbox write was issued, and the keys of
  // commands taken out since: what the next write carries.
  std::unordered_set<std::string> unwritten_;
  std::vector<std::string> removedRows_;
  // An outbox write failed, and what it carried may or may not be stored: the
  // next write stores the outbox whole, and until that one (numbered
  // repairNumber_) is stored, the stored outbox is not known to be right.
  bool rewriteAll_ = false;
  uint64_t repairNumber_ = 0;

  platform::CancelSource cancel_;
  platform::CancelSource* openStream_ = nullptr;
  platform::Wakeup senderWake_;
  platform::Wakeup storageWake_;
  platform::Wakeup outboxStoredWake_;

  struct Subscriber {
    std::shared_ptr<bool> active;
    std::function<void(const ClientState&)> callback;
  };
  std::vector<Subscriber> subscribers_;
};

}  // namespace velto::live
