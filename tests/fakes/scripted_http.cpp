/*
 * Answers HTTP requests from scripted replies without a network. doSend records the request, takes
 * the newest matching route, waits out the reply's delay, or until cancelled for NoAnswer, then
 * throws a network error or returns a Response. The Response yields scripted chunks at their
 * delays, and for an open body then waits on the Stream state the test feeds through push, close
 * and fail. An Exchange shared by both marks whether the exchange ended or was cancelled;
 * SettleGuard marks it cancelled whenever a wait ends otherwise than by its scripted outcome, a
 * destroyed frame included.
 */
#include "fakes/scripted_http.hpp"

#include <deque>
#include <optional>
#include <utility>

#include "platform/async.hpp"

namespace velto::fakes {

using platform::awaitCallback;
using platform::Cancelled;
using platform::CancelToken;
using platform::HttpError;
using platform::Resolver;
using platform::Task;

namespace {
constexpr const char* kNoConnection = "Spojení se serverem se nezdařilo.";
constexpr const char* kConnectionLost = "Spojení se serverem bylo přerušeno.";
}  // namespace

// Shared by doSend, the Response and exchanges_, so cancelled(index) still reads it after both are
// gone.
struct ScriptedHttp::Exchange {
  bool ended = false;
  bool cancelled = false;
};

struct ScriptedHttp::Stream::State {
  enum class End { Open, Closed, Failed };
  platform::Executor* executor;
  std::deque<std::string> queue;
  End end = End::Open;
  bool abandoned = false;
  std::optional<Resolver<bool>> waiter;  // a read waiting for news

  // The resolution is posted, not run inline, so the reader resumes on a later turn; clearing the
  // waiter makes two pieces of news resolve it once.
  void wake() {
    if (!waiter) return;
    executor->post([r = std::move(*waiter)]() mutable { r.resolve(true); });
    waiter.reset();
  }
};

void ScriptedHttp::Stream::push(std::string chunk) {
  state_->queue.push_back(std::move(chunk));
  state_->wake();
}

void ScriptedHttp::Stream::close() {
  state_->end = State::End::Closed;
  state_->wake();
}

void ScriptedHttp::Stream::fail() {
  state_->end = State::End::Failed;
  state_->wake();
}

bool ScriptedHttp::Stream::abandoned() const {
  return state_->abandoned;
}

// Open only while neither closed, failed nor abandoned by the client.
bool ScriptedHttp::Stream::open() const {
  return state_->end == State::End::Open && !state_->abandoned;
}

namespace {
// Runs `unsettled` when a wait ends by cancellation or by its frame being
// destroyed, rather than by the scripted outcome.
struct SettleGuard {
  std::function<void()> unsettled;
  bool settled = false;
  ~SettleGuard() {
    if (!settled) unsettled();
  }
};
}  // namespace

class ScriptedHttp::Response final : public platform::HttpResponse {
 public:
  Response(platform::Executor& executor, Reply reply, std::shared_ptr<Exchange> exchange,
           std::shared_ptr<Stream::State> stream)
      : HttpResponse(reply.status, std::move(reply.headers)),
        executor_(executor),
        chunks_(std::move(reply.chunks)),
        end_(reply.end),
        exchange_(std::move(exchange)),
        stream_(std::move(stream)),
        dueAt_(executor.monotonicMs()) {}

  ~Response() override {
    // Dropping a response before its body ended counts as abandoning it.
    if (!exchange_->ended) abandon(*exchange_, stream_.get());
  }

  Task<std::optional<std::string>> nextChunk(CancelToken token) override {
    // After the end, reads repeat it: a failed end throws again, a clean one keeps giving nullopt.
    if (exchange_->ended) {
      if (failed_) throw HttpError(HttpError::Kind::Network, kConnectionLost);
      co_return std::nullopt;
    }
    if (exchange_->cancelled) throw Cancelled();
    SettleGuard guard{
        [exchange = exchange_, stream = stream_] { abandon(*exchange, stream.get()); }};
    if (next_ < chunks_.size()) {
      const Chunk& chunk = chunks_[next_];
      // Delays add up from the response's creation: chunks with delays 0, 50 and 50 come due at 0,
      // 50 and 100 ms after it.
      const int64_t due = dueAt_ + chunk.delayMs;
      co_await platform::sleep(executor_, due - executor_.monotonicMs(), token);
      // If cancellation ended the sleep, this throws before next_ moves, and the guard marks the
      // exchange abandoned.
      token.throwIfCancelled();
      dueAt_ = due;
      ++next_;
      guard.settled = true;
      co_return chunk.data;
    }
    if (end_ == Reply::BodyEnd::Open) {
      using End = Stream::State::End;
      auto waitForNews = [stream = stream_](Resolver<bool> r) {
        stream->waiter.emplace(std::move(r));
      };
      // Checks the queue and the end again after every wake.
      while (stream_->queue.empty() && stream_->end == End::Open) {
        co_await awaitCallback<bool>(executor_, token, waitForNews);
      }
      guard.settled = true;
      // Queued chunks go out before any end is reported, so chunks pushed before close still
      // arrive.
      if (!stream_->queue.empty()) {
        std::string chunk = std::move(stream_->queue.front());
        stream_->queue.pop_front();
        co_return chunk;
      }
      failed_ = stream_->end == End::Failed;
    } else {
      guard.settled = true;
      failed_ = end_ == Reply::BodyEnd::Fail;
    }
    // Marked ended so the destructor does not count a finished body as abandoned.
    exchange_->ended = true;
    if (failed_) throw HttpError(HttpError::Kind::Network, kConnectionLost);
    co_return std::nullopt;
  }

 private:
  // Static, so the guard's lambda can call it with its own shared copies after the response is
  // gone.
  static void abandon(Exchange& exchange, Stream::State* stream) {
    exchange.cancelled = true;
    if (stream) stream->abandoned = true;
  }

  platform::Executor& executor_;
  std::vector<Chunk> chunks_;
  Reply::BodyEnd end_;
  std::shared_ptr<Exchange> exchange_;
  std::shared_ptr<Stream::State> stream_;
  std::size_t next_ = 0;
  int64_t dueAt_;  // when the last chunk became available
  bool failed_ = false;
};

// The whole body arrives as one chunk with no delay.
ScriptedHttp::Reply ScriptedHttp::Reply::json(int status, std::string body) {
  Reply reply;
  reply.status = status;
  reply.headers = {{"Content-Type", "application/json"}};
  reply.chunks = {{std::move(body), 0}};
  return reply;
}

ScriptedHttp::Reply ScriptedHttp::Reply::eventStream(std::vector<Chunk> chunks) {
  Reply reply;
  reply.headers = {{"Content-Type", "text/event-stream"}};
  reply.chunks = std::move(chunks);
  reply.end = BodyEnd::Open;
  return reply;
}

ScriptedHttp::Reply ScriptedHttp::Reply::networkError(int64_t delayMs) {
  Reply reply;
  reply.outcome = Outcome::NetworkError;
  reply.delayMs = delayMs;
  return reply;
}

ScriptedHttp::Reply ScriptedHttp::Reply::noAnswer() {
  Reply reply;
  reply.outcome = Outcome::NoAnswer;
  return reply;
}

void ScriptedHttp::on(std::string method, std::string path, Handler handler) {
  routes_.push_back({std::move(method), std::move(path), std::move(handler)});
}

void ScriptedHttp::on(std::string method, std::string path, Reply reply) {
  on(std::move(method), std::move(path),
     [reply = std::move(reply)](const platform::HttpRequest&) { return reply; });
}

bool ScriptedHttp::cancelled(std::size_t index) const {
  // Indexes follow request order; one past the last reads as not cancelled.
  return index < exchanges_.size() && exchanges_[index]->cancelled;
}

ScriptedHttp::Reply ScriptedHttp::replyTo(const platform::HttpRequest& request,
                                          std::string_view path) const {
  // Newest first, so a later on() for the same method and path overrides an earlier one.
  for (auto route = routes_.rbegin(); route != routes_.rend(); ++route) {
    if (route->method == request.method && route->path == path) return route->handler(request);
  }
  if (catchAll_) return catchAll_(request);
  // Unrouted requests without a catch-all get a 404 with an empty body.
  Reply notFound;
  notFound.status = 404;
  return notFound;
}

Task<std::unique_ptr<platform::HttpResponse>> ScriptedHttp::doSend(platform::HttpRequest request,
                                                                   const platform::AllowedUrl& url,
                                                                   CancelToken token) {
  auto exchange = std::make_shared<Exchange>();
  // Recorded before routing and any wait, so cancelled requests still appear in order.
  requests_.push_back(request);
  exchanges_.push_back(exchange);
  Reply reply = replyTo(request, url.path());

  SettleGuard guard{[exchange] { exchange->cancelled = true; }};
  if (reply.outcome == Reply::Outcome::NoAnswer) {
    // Nobody resolves this wait: only cancellation, or the frame's end, finishes it.
    co_await awaitCallback<bool>(executor_, token, [](Resolver<bool>) {});
  }
  // Runs for every outcome, so a NetworkError also arrives only after its delayMs.
  co_await platform::sleep(executor_, reply.delayMs, token);
  token.throwIfCancelled();
  guard.settled = true;

  if (reply.outcome == Reply::Outcome::NetworkError) {
    // Marked ended, not cancelled, since the error is the scripted outcome.
    exchange->ended = true;
    throw HttpError(HttpError::Kind::Network, kNoConnection);
  }
  std::shared_ptr<Stream::State> stream;
  // Only an open body gets a Stream, kept in streams_ so the test can feed it.
  if (reply.end == Reply::BodyEnd::Open) {
    stream = std::make_shared<Stream::State>();
    stream->executor = &executor_;
    streams_.push_back(Stream(stream));
  }
  co_return std::make_unique<Response>(executor_, std::move(reply), exchange, std::move(stream));
}

}  // namespace velto::fakes
