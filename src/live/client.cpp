#include "live/client.hpp"

#include <algorithm>
#include <stdexcept>

#include "live/sse.hpp"
#include "platform/async.hpp"

namespace velto::live {

using nlohmann::json;
using platform::CancelSource;
using platform::CancelToken;
using platform::HttpError;
using platform::Task;
using shared::Ref;
using shared::Verdict;

namespace {

constexpr std::size_t kMaxAnswerBytes = 4 * 1024 * 1024;

// How long the removal of commands the log has shown may wait to be written.
// A drain removes one command per round trip; writing each removal at once
// would cost a sync apiece. Losing such a removal to a crash only resends
// commands the server answers as duplicates.
constexpr int64_t kShownRemovalsWriteMs = 1'000;

// The longest the stream applies events without letting the loop draw: a
// backlog after a reconnect arrives in large chunks.
constexpr int64_t kApplySliceMs = 8;

// Resumes on a later turn of the executor's loop.
Task<void> yieldToLoop(platform::Executor& executor, CancelToken token) {
  co_await platform::awaitCallback<bool>(
      executor, std::move(token), [&executor](platform::Resolver<bool> resolver) {
        executor.post([resolver]() mutable { resolver.resolve(true); });
      });
}

// Reads a body as JSON; a body that does not parse reads as none. One nested
// deeper than any record is refused (ProtocolError) before it is parsed.
std::optional<json> jsonOf(const std::string& body) {
  shared::requireJsonDepth(body);
  json parsed = json::parse(body, nullptr, false);
  if (parsed.is_discarded()) return std::nullopt;
  return parsed;
}

bool accepted(int status) {
  return status >= 200 && status <= 299;
}

// Cancels a request after the time limit, or with the client.
class RequestLimit {
 public:
  RequestLimit(platform::Executor& executor, const CancelToken& client, int64_t ms)
      : executor_(executor), cancel_(client) {
    timer_ = executor_.startTimer(ms, [this] { cancel_.cancel(); });
  }
  ~RequestLimit() { executor_.cancelTimer(timer_); }
  RequestLimit(const RequestLimit&) = delete;
  RequestLimit& operator=(const RequestLimit&) = delete;
  CancelToken token() const { return cancel_.token(); }

 private:
  platform::Executor& executor_;
  CancelSource cancel_;
  platform::Executor::TimerId timer_ = 0;
};

// A finished exchange: the status and the body read whole.
struct Answer {
  int status = 0;
  std::string body;
};

Task<Answer> exchange(platform::Http& http, platform::HttpRequest request, CancelToken token) {
  auto response = co_await http.send(std::move(request), token);
  Answer answer{response->status(), {}};
  answer.body = co_await response->readAll(token, kMaxAnswerBytes);
  co_return answer;
}

}  // namespace

ReadError::ReadError(int status, std::string code, const std::string& sentence)
    : std::runtime_error(sentence.empty() ? "HTTP " + std::to_string(status) : sentence),
      status_(status),
      code_(std::move(code)) {}

namespace {

class ActingReader final : public LiveReader {
 public:
  ActingReader(LiveClient& client, std::string actAs) : client_(client), actAs_(std::move(actAs)) {}

  // Not a coroutine: the read's frame refers to the client alone, so this
  // reader may go away while one of its reads is still being cancelled.
  Task<std::optional<json>> read(std::string path, CancelToken token) override {
    return client_.read(std::move(path), std::move(token), actAs_);
  }

 private:
  LiveClient& client_;
  std::string actAs_;
};

}  // namespace

// How one pass of the stream loop ended, when it did not end cleanly.
struct LiveClient::StreamEnd : std::runtime_error {
  enum class Kind { Revoked, Resync, Stale, Plain };
  StreamEnd(Kind k, const std::string& reason) : std::runtime_error(reason), kind(k) {}
  Kind kind;
};

std::string_view connectionText(Connection connection) {
  switch (connection) {
    case Connection::Connecting:
      return "connecting";
    case Connection::Live:
      return "live";
    case Connection::Stale:
      return "stale";
    case Connection::Revoked:
      return "revoked";
  }
  return "connecting";
}

Outbox::Outbox(std::vector<Pending> commands) {
  std::vector<Item> items;
  items.reserve(commands.size());
  for (auto& command : commands)
    items.push_back(std::make_shared<const Pending>(std::move(command)));
  *this = Outbox(std::move(items));
}

Outbox::Outbox(std::vector<Item> items) {
  if (!items.empty()) items_ = std::make_shared<const std::vector<Item>>(std::move(items));
}

const std::vector<Outbox::Item>& Outbox::items() const {
  static const std::vector<Item> none;
  return items_ ? *items_ : none;
}

bool Outbox::operator==(const Outbox& other) const {
  return items_ == other.items_ || std::equal(begin(), end(), other.begin(), other.end());
}

void to_json(json& j, const Pending& value) {
  j = json{{"id", value.id},
           {"type", value.type},
           {"data", value.data},
           {"waitingSinceMs", value.waitingSinceMs},
           {"ack", value.ack ? json(*value.ack) : json(nullptr)}};
  if (value.actAs) j["actAs"] = *value.actAs;
}

void from_json(const json& j, Pending& value) {
  value.id = j.at("id").get<std::string>();
  value.type = j.at("type").get<std::string>();
  value.data = j.contains("data") ? j.at("data") : json(nullptr);
  value.waitingSinceMs = j.at("waitingSinceMs").get<int64_t>();
  const json& ack = j.at("ack");
  value.ack = ack.is_null() ? std::nullopt : std::optional<Ref>(ack.get<Ref>());
  value.actAs = j.contains("actAs") && !j.at("actAs").is_null()
                    ? std::optional<std::string>(j.at("actAs").get<std::string>())
                    : std::nullopt;
}

LiveClient::LiveClient(ClientOptions options, platform::Executor& executor, platform::Http& http)
    : options_(std::move(options)),
      executor_(executor),
      http_(http),
      keys_(clientKeys(options_.keyPrefix)),
      senderWake_(executor),
      storageWake_(executor),
      outboxStoredWake_(executor) {
  std::string server = options_.server;
  while (!server.empty() && server.back() == '/') server.pop_back();
  base_ = shared::liveBase(server, options_.competitionId);
}

LiveClient::~LiveClient() {
  stop();
}

// ---------------------------------------------------------------------------
// State and publishing

Connection LiveClient::connection() const {
  if (revoked_) return Connection::Revoked;
  if (streamStale_ || commandStale_) return Connection::Stale;
  return heardKeepalive_ ? Connection::Live : Connection::Connecting;
}

ClientState LiveClient::state() const {
  return ClientState{
      connection(),   storageFailing_, inputLost_,  highestEpoch_, shared::formatRef(position_),
      lastHeardAtMs_, Outbox(outbox_), lastRefusal_};
}

Subscription LiveClient::subscribe(std::function<void(const ClientState&)> callback) {
  auto active = std::make_shared<bool>(true);
  subscribers_.push_back({active, std::move(callback)});
  return Subscription(active);
}

void LiveClient::publish() {
  publishDue_ = false;
  std::erase_if(subscribers_, [](const Subscriber& s) { return !*s.active; });
  if (subscribers_.empty()) return;
  const ClientState snapshot = state();
  // A subscriber may subscribe or unsubscribe others while being told.
  const auto subscribers = subscribers_;
  for (const auto& subscriber : subscribers) {
    if (*subscriber.active) subscriber.callback(snapshot);
  }
}

// ---------------------------------------------------------------------------
// Operations

Task<void> LiveClient::load() {
  std::vector<KV::Row> rows;
  std::optional<json> list;
  std::optional<json> epoch;
  try {
    rows = co_await options_.store->getPrefix(keys_.outboxRows);
    list = co_await options_.store->get(keys_.outbox);
    epoch = co_await options_.store->get(keys_.epoch);
  } catch (const StoreError&) {
    if (!storageFailing_) {
      storageFailing_ = true;
      publish();
    }
    throw;
  }
  std::vector<Pending> commands;
  std::unordered_map<std::string, std::string> rowKeys;
  uint64_t nextRow = 1;
  std::vector<KV::Change> moves;
  int64_t highest = 0;
  try {
    for (auto& row : rows) {
      Pending command = row.value.get<Pending>();
      if (const auto number = outboxRowNumber(keys_, row.key)) {
        nextRow = std::max(nextRow, *number + 1);
      }
      if (!rowKeys.emplace(command.id, row.key).second) continue;
      commands.push_back(std::move(command));
    }
    // A list left by an earlier version: its commands move into rows behind
    // those already there, and the list goes in the same transaction.
    if (list) {
      if (!list->is_null()) {
        for (auto& command : list->get<std::vector<Pending>>()) {
          if (rowKeys.contains(command.id)) continue;
          const std::string key = outboxRowKey(keys_, nextRow++);
          moves.push_back({KV::Change::Kind::Set, key, json(command).dump()});
          rowKeys.emplace(command.id, key);
          commands.push_back(std::move(command));
        }
      }
      moves.push_back({KV::Change::Kind::Del, keys_.outbox, {}});
    }
    if (epoch && !epoch->is_null()) highest = epoch->get<int64_t>();
  } catch (const json::exception& e) {
    // A stored outbox that cannot be read must not be replaced by an empty
    // one: the commands in it were promised to a judge.
    if (!storageFailing_) {
      storageFailing_ = true;
      publish();
    }
    throw StoreError(std::string("stored outbox unreadable: ") + e.what());
  }
  if (!moves.empty()) {
    try {
      co_await options_.store->write(std::move(moves));
    } catch (const StoreError&) {
      if (!storageFailing_) {
        storageFailing_ = true;
        publish();
      }
      throw;
    }
  }
  storageFailing_ = false;
  outbox_.clear();
  for (auto& command : commands)
    outbox_.push_back(std::make_shared<const Pending>(std::move(command)));
  rowKey_ = std::move(rowKeys);
  nextRow_ = nextRow;
  unwritten_.clear();
  removedRows_.clear();
  rewriteAll_ = false;
  highestEpoch_ = std::max(highestEpoch_, highest);
  loaded_ = true;
  voidAcks();
  publish();
}

Task<std::optional<std::string>> LiveClient::submit(std::string type, json data) {
  if (revoked_ || stopped_) co_return std::nullopt;
  if (!loaded_) throw std::logic_error("the outbox has not been loaded");
  Pending command{shared::newCommandId(), std::move(type), std::move(data),
                  executor_.nowMs(),      std::nullopt,    actAs_};
  const std::string id = command.id;
  rowKey_.emplace(id, outboxRowKey(keys_, nextRow_++));
  unwritten_.insert(id);
  outbox_.push_back(std::make_shared<const Pending>(std::move(command)));
  storing_[id] = true;
  std::exception_ptr failure;
  try {
    co_await writeOutbox();
  } catch (...) {
    failure = std::current_exception();
  }
  storing_.erase(id);
  if (failure) {
    co_await withdraw(id);
    inputLost_ = true;
    publish();
    std::rethrow_exception(failure);
  }
  inputLost_ = false;
  publish();
  senderWake_.notify();
  co_return id;
}

// A failed write may still have reached the disk: after a failed sync nobody
// knows, and SQLite finds such a write in its WAL at the next open. So the
// command is told as not taken only once an outbox without it has been stored;
// until then the submit stays open and the frame shows the storage failure. A
// device that dies first told nobody, and its restart may send the command.
Task<void> LiveClient::withdraw(const std::string& id) {
  removeCommands([&](const Pending& p) { return p.id == id; });
  publish();
  senderWake_.notify();
  const uint64_t needed = outboxIssued_ + 1;
  int64_t pause = options_.backoffMs.min;
  const CancelToken token = cancel_.token();
  while (outboxStored_ < needed) {
    // Once stopped nothing is written: the command's fate stays untold.
    if (stopped_) throw platform::Cancelled();
    try {
      co_await writeOutbox();
      continue;
    } catch (const StoreError&) {
    }
    // Until the next try, or until another write (the storage loop's, a
    // later submit's) stores the outbox.
    RequestLimit pauseOver(executor_, token, pause);
    co_await outboxStoredWake_.wait(pauseOver.token());
    pause = std::min(pause * 2, options_.backoffMs.max);
  }
}

Task<void> LiveClient::run() {
  if (running_ || stopped_ || revoked_) co_return;
  if (!loaded_) throw std::logic_error("the outbox has not been loaded");
  running_ = true;
  std::vector<Task<void>> loops;
  loops.push_back(senderLoop());
  loops.push_back(streamLoop());
  loops.push_back(storageLoop());
  co_await platform::whenAll(executor_, std::move(loops));
  running_ = false;
}

void LiveClient::stop() {
  stopped_ = true;
  cancel_.cancel();
  senderWake_.notify();
  storageWake_.notify();
}

void LiveClient::setActAs(std::optional<std::string> actAs) {
  actAs_ = std::move(actAs);
}

void LiveClient::dismissUnstored() {
  inputLost_ = false;
  publish();
}

void LiveClient::dismissRefusal() {
  lastRefusal_.reset();
  publish();
}

Task<std::optional<json>> LiveClient::read(std::string path, CancelToken token) {
  return read(std::move(path), std::move(token), actAs_);
}

Task<std::optional<json>> LiveClient::read(std::string path, CancelToken token,
                                           std::optional<std::string> actAs) {
  if (stopped_) throw ReadError(0, "stopped", "");
  const Answer answer = co_await exchange(http_, request("GET", std::move(path), actAs), token);
  if (accepted(answer.status)) co_return jsonOf(answer.body);
  const auto refusal = shared::parseRefusal(answer.body);
  // Once stopped (unpaired meanwhile) the client is done with its keys.
  if (shared::verdictOf(refusal) == Verdict::Revoked && !stopped_) revoke();
  throw ReadError(answer.status, refusal ? refusal->code.value_or("") : "",
                  refusal ? refusal->message.value_or("") : "");
}

std::unique_ptr<LiveReader> LiveClient::readingAs(std::string actAs) {
  return std::make_unique<ActingReader>(*this, std::move(actAs));
}

// ---------------------------------------------------------------------------
// Sending side

platform::HttpRequest LiveClient::request(std::string method, std::string path,
                                          const std::optional<std::string>& actAs) const {
  platform::HttpRequest req(std::move(method), shared::liveUrl(base_, path));
  req.headers.push_back({std::string(shared::AUTHORIZATION_HEADER), "Bearer " + options_.token});
  if (options_.assignment) {
    req.headers.push_back({std::string(shared::ASSIGNMENT_HEADER), *options_.assignment});
  }
  if (actAs) req.headers.push_back({std::string(shared::ACT_AS_HEADER), *actAs});
  return req;
}

void LiveClient::voidAcks() {
  const int64_t now = executor_.nowMs();
  for (auto& command : outbox_) {
    if (!command->ack) continue;
    auto waiting = std::make_shared<Pending>(*command);
    waiting->waitingSinceMs = now;
    waiting->ack.reset();
    unwritten_.insert(waiting->id);
    command = std::move(waiting);
  }
  lowestAckSeq_ = kNoAck;
  senderWake_.notify();
}

Task<void> LiveClient::durableWrite(const std::string& key, std::string text) {
  // After stop nothing is written: an unpair deletes these keys right after.
  if (stopped_) throw platform::Cancelled();
  try {
    co_await options_.store->setText(key, std::move(text));
  } catch (const StoreError&) {
    storageFailed();
    throw;
  }
  storageWorked();
}

Task<void> LiveClient::writeOutbox() {
  if (stopped_) throw platform::Cancelled();
  try {
    co_await storeOutbox();
  } catch (const StoreError&) {
    storageFailed();
    throw;
  }
  storageWorked();
}

Task<void> LiveClient::storeOutbox() {
  const uint64_t number = ++outboxIssued_;
  std::vector<KV::Change> changes;
  if (rewriteAll_) {
    rewriteAll_ = false;
    repairNumber_ = number;
    changes.push_back({KV::Change::Kind::DelPrefix, keys_.outboxRows, {}});
    for (const auto& command : outbox_) {
      changes.push_back({KV::Change::Kind::Set, rowKey_.at(command->id), json(*command).dump()});
    }
  } else {
    for (auto& key : removedRows_) changes.push_back({KV::Change::Kind::Del, std::move(key), {}});
    if (!unwritten_.empty()) {
      for (const auto& command : outbox_) {
        if (!unwritten_.contains(command->id)) continue;
        changes.push_back({KV::Change::Kind::Set, rowKey_.at(command->id), json(*command).dump()});
      }
    }
  }
  removedRows_.clear();
  unwritten_.clear();
  return outboxWritten(options_.store->write(std::move(changes)), number);
}

Task<void> LiveClient::outboxWritten(Task<void> write, uint64_t number) {
  try {
    co_await std::move(write);
  } catch (const StoreError&) {
    rewriteAll_ = true;
    throw;
  }
  noteOutboxStored(number);
}

bool LiveClient::outboxWhole() const {
  return !rewriteAll_ && outboxStored_ >= repairNumber_;
}

void LiveClient::storageFailed() {
  if (storageFailing_) return;
  storageFailing_ = true;
  publish();
  storageWake_.notify();
}

void LiveClient::storageWorked() {
  if (!storageFailing_ || !outboxWhole()) return;
  storageFailing_ = false;
  publish();
}

void LiveClient::noteOutboxStored(uint64_t number) {
  if (number <= outboxStored_) return;
  outboxStored_ = number;
  outboxStoredWake_.notify();
}

std::size_t LiveClient::removeCommands(const std::function<bool(const Pending&)>& drop) {
  return std::erase_if(outbox_, [&](const Outbox::Item& command) {
    const Pending& p = *command;
    if (!drop(p)) return false;
    if (auto row = rowKey_.find(p.id); row != rowKey_.end()) {
      removedRows_.push_back(std::move(row->second));
      rowKey_.erase(row);
    }
    unwritten_.erase(p.id);
    return true;
  });
}

// Only the log shows a command here. While more commands wait (a drain),
// the removal is not written at once (see kShownRemovalsWriteMs): the storage
// loop writes it after a pause, unless another write carries it first. The
// removal that empties the outbox is written at once, before it is published,
// so a device at rest holds nothing a restart would send again. An event
// applied as part of a batch leaves the publishing to the batch's end.
Task<void> LiveClient::settle(std::optional<std::string> commandId, bool tell) {
  // Most events of a backlog name no command of this device and pass no
  // acknowledgement: a device back after an hour offline with hundreds of
  // commands waiting does not look through all of them at every event.
  std::size_t removed = 0;
  if ((commandId && rowKey_.contains(*commandId)) || lowestAckSeq_ <= position_.seq) {
    removed = removeCommands([&](const Pending& p) {
      return (commandId && p.id == *commandId) || (p.ack && p.ack->seq <= position_.seq);
    });
    lowestAckSeq_ = kNoAck;
    for (const auto& command : outbox_) {
      if (command->ack) lowestAckSeq_ = std::min(lowestAckSeq_, command->ack->seq);
    }
  }
  if (outbox_.empty()) commandStale_ = false;
  if (outbox_.empty() && !removedRows_.empty()) {
    co_await writeOutbox();
  } else if (removed > 0) {
    storageWake_.notify();
  }
  if (tell) {
    publish();
  } else {
    publishDue_ = true;
  }
}

void LiveClient::revoke() {
  if (revoked_) return;
  outbox_.clear();
  rowKey_.clear();
  unwritten_.clear();
  removedRows_.clear();
  revoked_ = true;
  publish();
  stop();
  // The one write after stop; whether it lands is not waited for.
  auto done = options_.store->write({{KV::Change::Kind::DelPrefix, keys_.outboxRows, {}},
                                     {KV::Change::Kind::Del, keys_.outbox, {}}});
  (void)done;
}

Task<void> LiveClient::senderLoop() {
  int64_t pause = options_.backoffMs.min;
  const CancelToken token = cancel_.token();
  while (!token.cancelled()) {
    auto next =
        std::find_if(outbox_.begin(), outbox_.end(), [](const Outbox::Item& p) { return !p->ack; });
    if (next == outbox_.end() || storing_.contains((*next)->id)) {
      co_await senderWake_.wait(token);
      continue;
    }
    bool through = false;
    try {
      through = co_await sendOne(**next);
    } catch (const StoreError&) {
      through = false;
    } catch (const platform::Cancelled&) {
      through = false;
    }
    if (through) {
      pause = options_.backoffMs.min;
      continue;
    }
    co_await platform::sleep(executor_, pause, token);
    pause = std::min(pause * 2, options_.backoffMs.max);
  }
}

Task<bool> LiveClient::sendOne(Pending command) {
  auto req = request("POST", shared::commandsPath(), command.actAs ? command.actAs : actAs_);
  req.body = platform::HttpBody{
      std::string(shared::JSON_CONTENT_TYPE),
      json(shared::CommandEnvelope{command.id, command.type, command.data}).dump()};
  // The server answers a repeated command_id as the first time.
  req.repeatable = true;
  Answer answer;
  {
    RequestLimit limit(executor_, cancel_.token(), options_.requestTimeoutMs);
    try {
      answer = co_await exchange(http_, std::move(req), limit.token());
    } catch (const HttpError&) {
      co_return false;
    } catch (const platform::Cancelled&) {
      co_return false;
    }
  }
  if (stopped_) co_return false;
  auto inOutbox = [&] {
    return std::find_if(outbox_.begin(), outbox_.end(),
                        [&](const Outbox::Item& p) { return p->id == command.id; });
  };
  if (accepted(answer.status)) {
    shared::CommandResult result;
    try {
      result = shared::parseBody<shared::CommandResult>(answer.body);
    } catch (const shared::ProtocolError&) {
      co_return false;
    }
    const auto ack = shared::parseRef(result.id);
    if (!ack) co_return false;
    if (result.epoch < highestEpoch_) co_return false;  // an answer from behind
    co_await raiseEpoch(result.epoch);
    if (auto it = inOutbox(); it != outbox_.end()) {
      auto acknowledged = std::make_shared<Pending>(**it);
      acknowledged->ack = *ack;
      lowestAckSeq_ = std::min(lowestAckSeq_, ack->seq);
      unwritten_.insert(acknowledged->id);
      *it = std::move(acknowledged);
    }
    commandStale_ = false;
    lastRefusal_.reset();
    co_await settle(std::nullopt);
    co_return true;
  }
  const auto refusal = shared::parseRefusal(answer.body);
  switch (shared::verdictOf(refusal)) {
    case Verdict::Revoked:
      revoke();
      co_return false;
    case Verdict::Final: {
      lastRefusal_ =
          RefusedCommand{command.id, command.type, refusal ? refusal->code.value_or("") : "",
                         refusal ? refusal->message.value_or("") : ""};
      removeCommands([&](const Pending& p) { return p.id == command.id; });
      if (outbox_.empty()) commandStale_ = false;
      co_await writeOutbox();
      publish();
      co_return true;
    }
    case Verdict::Stale:
      if (!commandStale_) {
        commandStale_ = true;
        publish();
      }
      co_return false;
    case Verdict::Resync:
    case Verdict::Retry:
      co_return false;
  }
  co_return false;
}

Task<void> LiveClient::storageLoop() {
  int64_t pause = options_.backoffMs.min;
  const CancelToken token = cancel_.token();
  while (!token.cancelled()) {
    if (!storageFailing_) {
      pause = options_.backoffMs.min;
      if (removedRows_.empty()) {
        co_await storageWake_.wait(token);
        continue;
      }
      co_await platform::sleep(executor_, kShownRemovalsWriteMs, token);
      if (token.cancelled() || removedRows_.empty() || storageFailing_) continue;
      try {
        co_await writeOutbox();
      } catch (const StoreError&) {
        // Storage failing is set: the rewrite below takes over.
      }
      continue;
    }
    co_await platform::sleep(executor_, pause, token);
    if (token.cancelled() || !storageFailing_) continue;
    try {
      if (token.cancelled()) continue;
      co_await options_.store->set(keys_.epoch, json(highestEpoch_));
      if (token.cancelled()) continue;
      co_await storeOutbox();
    } catch (const StoreError&) {
      pause = std::min(pause * 2, options_.backoffMs.max);
      continue;
    }
    storageWorked();
  }
}

// ---------------------------------------------------------------------------
// Receiving side

void LiveClient::failWithRefusal(const std::optional<shared::Refusal>& refusal) {
  switch (shared::verdictOf(refusal)) {
    case Verdict::Revoked:
      revoke();
      throw StreamEnd(StreamEnd::Kind::Revoked, "revoked");
    case Verdict::Stale:
      throw StreamEnd(StreamEnd::Kind::Stale, "stale server");
    case Verdict::Resync:
      throw StreamEnd(StreamEnd::Kind::Resync, "resync");
    case Verdict::Final:
    case Verdict::Retry:
      break;
  }
  const std::string message = refusal && refusal->message ? *refusal->message : "";
  throw StreamEnd(StreamEnd::Kind::Plain, message.empty() ? "refused" : message);
}

Task<void> LiveClient::raiseEpoch(int64_t epoch) {
  if (epoch <= highestEpoch_) co_return;
  highestEpoch_ = epoch;
  voidAcks();
  co_await durableWrite(keys_.epoch, json(epoch).dump());
  if (openStream_ && streamEpoch_ != 0 && streamEpoch_ < epoch) openStream_->cancel();
}

Task<void> LiveClient::takeSnapshot() {
  Answer answer;
  {
    RequestLimit limit(executor_, cancel_.token(), options_.requestTimeoutMs);
    answer =
        co_await exchange(http_, request("GET", shared::snapshotPath(), actAs_), limit.token());
  }
  const auto body = jsonOf(answer.body);
  if (!accepted(answer.status)) failWithRefusal(shared::parseRefusal(answer.body));
  if (!body || !body->is_object()) throw StreamEnd(StreamEnd::Kind::Plain, "snapshot cut off");
  std::optional<Ref> at;
  int64_t epoch = 0;
  try {
    if (body->contains("id") && body->at("id").is_string()) {
      at = shared::parseRef(body->at("id").get<std::string>());
    }
    epoch = body->at("epoch").get<int64_t>();
  } catch (const std::exception&) {
    throw StreamEnd(StreamEnd::Kind::Plain, "snapshot cut off");
  }
  if (!at) throw StreamEnd(StreamEnd::Kind::Plain, "snapshot without a resume point");
  if (epoch < highestEpoch_) throw StreamEnd(StreamEnd::Kind::Stale, "stale server");
  co_await raiseEpoch(epoch);
  position_ = *at;
  started_ = true;
  co_await settle(std::nullopt);
}

Task<void> LiveClient::follow() {
  CancelSource connection(cancel_.token());
  streamEpoch_ = 0;
  openStream_ = &connection;
  bool silent = false;
  platform::Executor::TimerId watchdog = 0;
  std::function<void()> arm = [&] {
    executor_.cancelTimer(watchdog);
    watchdog = executor_.startTimer(options_.silenceMs, [&] {
      watchdog = 0;
      silent = true;
      connection.cancel();
    });
  };
  // Whatever way this connection ends, it is released and forgotten.
  struct Cleanup {
    LiveClient& client;
    platform::Executor::TimerId& watchdog;
    CancelSource& connection;
    ~Cleanup() {
      client.executor_.cancelTimer(watchdog);
      connection.cancel();
      client.streamEpoch_ = 0;
      client.openStream_ = nullptr;
    }
  } cleanup{*this, watchdog, connection};
  arm();

  std::exception_ptr failure;
  try {
    co_await readStream(connection, arm);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure) co_return;
  try {
    std::rethrow_exception(failure);
  } catch (const StreamEnd& end) {
    if (end.kind == StreamEnd::Kind::Revoked || end.kind == StreamEnd::Kind::Resync) throw;
  } catch (...) {
  }
  // Closed by the client itself (a higher epoch learned elsewhere, or stop):
  // a clean end. Silence or a broken line is a failure.
  if (connection.cancelled() && !silent) co_return;
  std::rethrow_exception(failure);
}

Task<void> LiveClient::readStream(CancelSource& connection, const std::function<void()>& arm) {
  auto req = request("GET", shared::streamPath(), actAs_);
  req.headers.push_back({std::string(shared::LAST_EVENT_ID_HEADER), shared::formatRef(position_)});
  auto response = co_await http_.send(std::move(req), connection.token());
  if (!accepted(response->status())) {
    const std::string text = co_await response->readAll(connection.token(), kMaxAnswerBytes);
    const auto refusal = shared::parseRefusal(text);
    if (response->status() == 409 && shared::verdictOf(refusal) == Verdict::Retry) {
      throw StreamEnd(StreamEnd::Kind::Resync, "resync");
    }
    failWithRefusal(refusal);
  }
  auto reader = readSse(std::move(response));
  int64_t sliceStart = executor_.monotonicMs();
  // Within one millisecond the watchdog's deadline would not move: a backlog
  // re-arms it once a millisecond, not once an event.
  int64_t armedAt = -1;
  // Events that arrived together are told to observers once, as they stand
  // after the last of them, before the loop may draw: a backlog of thousands
  // would otherwise have every screen take every step in between.
  const auto tellBatch = [this] {
    if (publishDue_) publish();
  };
  while (true) {
    if (!reader.ready()) tellBatch();
    auto message = co_await reader.next(connection.token());
    if (!message) break;
    if (const int64_t now = executor_.monotonicMs(); now != armedAt) {
      arm();
      armedAt = now;
    }
    streamHeard_ = true;
    try {
      co_await apply(*message);
    } catch (...) {
      tellBatch();
      throw;
    }
    if (executor_.monotonicMs() - sliceStart >= kApplySliceMs) {
      tellBatch();
      co_await yieldToLoop(executor_, connection.token());
      sliceStart = executor_.monotonicMs();
    }
  }
}

Task<void> LiveClient::apply(const SseMessage& message) {
  lastHeardAtMs_ = executor_.nowMs();
  if (message.event == "keepalive") {
    shared::Keepalive keepalive;
    try {
      keepalive = shared::parseBody<shared::Keepalive>(message.data);
    } catch (const shared::ProtocolError& e) {
      throw StreamEnd(StreamEnd::Kind::Plain, e.what());
    }
    if (keepalive.epoch < highestEpoch_) throw StreamEnd(StreamEnd::Kind::Stale, "stale server");
    streamEpoch_ = keepalive.epoch;
    co_await raiseEpoch(keepalive.epoch);
    streamStale_ = false;
    heardKeepalive_ = true;
    publish();
    co_return;
  }
  if (message.event == "revoked") {
    revoke();
    throw StreamEnd(StreamEnd::Kind::Revoked, "revoked");
  }
  if (!message.event.empty()) co_return;

  const shared::LiveEvent event = [&] {
    try {
      return shared::parseBody<shared::LiveEvent>(message.data);
    } catch (const shared::ProtocolError& e) {
      throw StreamEnd(StreamEnd::Kind::Plain, e.what());
    }
  }();
  if (streamEpoch_ == 0 || streamEpoch_ < highestEpoch_) {
    throw StreamEnd(StreamEnd::Kind::Stale, "stale server");
  }
  if (event.seq != position_.seq + 1 || event.epoch < position_.epoch) {
    throw StreamEnd(StreamEnd::Kind::Resync, "gap in the log");
  }
  position_ = Ref{event.epoch, event.seq};
  streamEpoch_ = std::max(streamEpoch_, event.epoch);
  // Nearly every event keeps the epoch: no call, and no frame for it.
  if (event.epoch > highestEpoch_) co_await raiseEpoch(event.epoch);
  if (event.type == shared::EVENT_COMMAND_REFUSED) {
    auto mine = std::find_if(outbox_.begin(), outbox_.end(),
                             [&](const Outbox::Item& p) { return p->id == event.command_id; });
    if (mine != outbox_.end()) {
      shared::CommandRefusedData data;
      try {
        data = event.data.get<shared::CommandRefusedData>();
      } catch (const std::exception&) {
      }
      lastRefusal_ = RefusedCommand{(*mine)->id, (*mine)->type, data.code, data.message};
    }
  }
  co_await settle(event.command_id, false);
}

Task<void> LiveClient::streamLoop() {
  int64_t pause = options_.backoffMs.min;
  const CancelToken token = cancel_.token();
  while (!token.cancelled() && !revoked_) {
    streamHeard_ = false;
    try {
      if (!started_) co_await takeSnapshot();
      co_await follow();
      pause = options_.backoffMs.min;
    } catch (const std::exception& e) {
      if (streamHeard_) pause = options_.backoffMs.min;
      const auto* end = dynamic_cast<const StreamEnd*>(&e);
      const auto kind = end ? end->kind : StreamEnd::Kind::Plain;
      if (kind == StreamEnd::Kind::Revoked) break;
      if (kind == StreamEnd::Kind::Resync) {
        started_ = false;
        voidAcks();
      } else if (kind == StreamEnd::Kind::Stale && !streamStale_) {
        streamStale_ = true;
        publish();
      }
    }
    co_await platform::sleep(executor_, pause, token);
    pause = std::min(pause * 2, options_.backoffMs.max);
  }
}

}  // namespace velto::live
