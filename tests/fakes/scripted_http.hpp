#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/executor.hpp"
#include "platform/http.hpp"

namespace velto::fakes {

// A server the test scripts, behind the same Http interface and the same
// connection policy as the real client. Delays run on the executor's clock, so
// on a VirtualExecutor they take no real time.
class ScriptedHttp final : public platform::Http {
 public:
  struct Chunk {
    std::string data;
    int64_t delayMs = 0;  // after the previous chunk, or the answer, became available
  };

  // What the server does with one request.
  struct Reply {
    enum class Outcome {
      Answer,        // status, headers, then the body
      NetworkError,  // the connection fails before any answer
      NoAnswer,      // nothing ever comes; only cancellation ends the wait
    };
    enum class BodyEnd {
      Close,  // the body ends after its chunks
      Open,   // stays open for chunks pushed through its Stream, as an event stream does
      Fail,   // the connection breaks after the chunks
    };

    Outcome outcome = Outcome::Answer;
    int64_t delayMs = 0;  // before the answer, or before the network error
    int status = 200;
    platform::HttpHeaders headers;
    std::vector<Chunk> chunks;
    BodyEnd end = BodyEnd::Close;

    static Reply json(int status, std::string body);
    static Reply eventStream(std::vector<Chunk> chunks = {});
    static Reply networkError(int64_t delayMs = 0);
    static Reply noAnswer();
  };

  using Handler = std::function<Reply(const platform::HttpRequest&)>;

  // The test's end of an open body. Copies share one stream. What is pushed
  // reaches a waiting read on the executor's next turn.
  class Stream {
   public:
    void push(std::string chunk);
    void close();  // the body ends normally
    void fail();   // the connection breaks: the read throws HttpError(Network)
    // The client cancelled a read or dropped the response while it was open.
    bool abandoned() const;
    bool open() const;  // neither ended nor abandoned

   private:
    friend class ScriptedHttp;
    struct State;
    explicit Stream(std::shared_ptr<State> state) : state_(std::move(state)) {}
    std::shared_ptr<State> state_;
  };

  explicit ScriptedHttp(platform::Executor& executor) : executor_(executor) {}

  // The newest handler for a method and path (without the query) wins, then
  // the catch-all; with neither the answer is an empty 404.
  void on(std::string method, std::string path, Handler handler);
  void on(std::string method, std::string path, Reply reply);
  void onAny(Handler handler) { catchAll_ = std::move(handler); }

  // Every request that passed the connection policy, in the order received.
  const std::vector<platform::HttpRequest>& requests() const { return requests_; }
  // Whether the client cancelled request `index`, or let go of its response,
  // before the exchange ended.
  bool cancelled(std::size_t index) const;
  // The open bodies (BodyEnd::Open), in the order they were answered.
  const std::vector<Stream>& streams() const { return streams_; }

 protected:
  platform::Task<std::unique_ptr<platform::HttpResponse>> doSend(
      platform::HttpRequest request, const platform::AllowedUrl& url,
      platform::CancelToken token) override;

 private:
  struct Route {
    std::string method;
    std::string path;
    Handler handler;
  };
  struct Exchange;
  class Response;

  Reply replyTo(const platform::HttpRequest& request, std::string_view path) const;

  platform::Executor& executor_;
  std::vector<Route> routes_;
  Handler catchAll_;
  std::vector<platform::HttpRequest> requests_;
  std::vector<std::shared_ptr<Exchange>> exchanges_;
  std::vector<Stream> streams_;
};

}  // namespace velto::fakes
