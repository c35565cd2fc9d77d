#pragma once

#include <libsoup/soup.h>
#include <sys/types.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "live/sse.hpp"

namespace velto::fakes {

// One finished HTTP exchange, made without the app's HTTP layer so a test of
// that layer or of the server depends on neither. status 0: no answer at all
// (the connection failed or broke), with `error` saying why.
struct HttpAnswer {
  int status = 0;
  std::string body;
  std::string error;

  // The body as JSON; null when it is not JSON.
  nlohmann::json json() const;
};

using Headers = std::vector<std::pair<std::string, std::string>>;

// Blocking requests on one connection, kept alive between them as the app's
// is. One thread at a time.
class HttpSession {
 public:
  // `repeatablePosts`: every POST may be sent twice without harm (commands,
  // which the server deduplicates), so it goes on a kept-alive connection as
  // the live client's do.
  explicit HttpSession(int timeoutMs = 10'000, bool repeatablePosts = false);
  ~HttpSession();
  HttpSession(const HttpSession&) = delete;
  HttpSession& operator=(const HttpSession&) = delete;

  HttpAnswer request(const std::string& method, const std::string& url, const Headers& headers = {},
                     const std::string& body = {});

 private:
  SoupSession* session_;
  bool repeatablePosts_;
};

// A blocking request on a connection of its own; safe from any thread.
HttpAnswer httpRequest(const std::string& method, const std::string& url,
                       const Headers& headers = {}, const std::string& body = {},
                       int timeoutMs = 10'000);

// A server-sent event stream read on a thread of its own, so a test can wait
// for the next message with a limit and never hang.
class EventStream {
 public:
  // Opens the stream and waits for the answer's status (at most 10 s).
  EventStream(const std::string& url, const Headers& headers);
  ~EventStream();
  EventStream(const EventStream&) = delete;
  EventStream& operator=(const EventStream&) = delete;

  // The answer's status; 0 when none came.
  int status() const { return status_; }
  // The whole body of an answer that was not 200.
  const std::string& refusal() const { return refusal_; }

  // The next message, or none when none came within `timeoutMs` or the
  // stream ended before one did.
  std::optional<live::SseMessage> next(int timeoutMs = 5000);
  // The next message `wanted` takes, the others passed over; none when none
  // came within `timeoutMs` in all, as keepalives would come for ever.
  std::optional<live::SseMessage> nextWhere(
      const std::function<bool(const live::SseMessage&)>& wanted, int timeoutMs = 5000);
  // Whether the server closed the stream within `timeoutMs`; messages not
  // taken yet stay readable.
  bool ended(int timeoutMs = 5000);

 private:
  void run(std::string url, Headers headers);

  std::mutex mutex_;
  std::condition_variable changed_;
  bool answered_ = false;
  int status_ = 0;
  std::string refusal_;
  std::deque<live::SseMessage> messages_;
  bool finished_ = false;
  void* cancellable_ = nullptr;  // GCancellable*, kept out of this header
  std::thread reader_;
};

struct DevServerOptions {
  std::string binary;                  // the velto-devserver executable
  std::string seed;                    // the competition to start from
  std::vector<std::string> moreSeeds;  // further competitions of the same server
  std::int64_t keepaliveMs = 5000;
  std::string dataDir;  // empty: a fresh temporary directory, removed at the end
  // A restart keeps the live port, so that devices paired with the server's
  // address find it again, as they find a hall server that came back.
  bool samePort = false;
  int port = 0;  // the live port at start; 0 picks a free one
};

#if defined(DEVSERVER_BIN) && defined(HALL_SOURCE_DIR)
// The binary this build made and the demo competition, for suites built with
// DEVSERVER_BIN.
// A test that waits for keepalives gives a shorter interval.
inline DevServerOptions devServerDefaults(
    std::int64_t keepaliveMs = DevServerOptions{}.keepaliveMs) {
  DevServerOptions options;
  options.binary = DEVSERVER_BIN;
  options.seed = HALL_SOURCE_DIR "/server/seeds/demo.json";
  options.keepaliveMs = keepaliveMs;
  return options;
}
#endif

// The lower-case hex SHA-256 of `text`, as a pairing code's hash is sent.
std::string sha256Hex(std::string_view text);

// A real velto-devserver on a free loopback port, with its control interface
// as methods. The process is stopped and its temporary data removed with the
// object.
class DevServer {
 public:
  struct IssuedCode {
    std::string id;
    std::string code;  // shown form, "ABCD-EFGH"
    std::string wire;  // what POST /api/live/pair takes
    std::string qr;    // the pairing QR's text
    std::int64_t expiresAtMs = 0;
  };

  // A paired device, with the role the code carried (assignment empty without).
  struct Device {
    std::string id;
    std::string token;
    std::string assignment;

    Headers headers() const;  // Authorization and X-Live-Assignment
  };

  explicit DevServer(DevServerOptions options);
  ~DevServer();
  DevServer(const DevServer&) = delete;
  DevServer& operator=(const DevServer&) = delete;

  // Stops the process (SIGTERM) and starts it again on the same data: the log
  // and the devices stay, the ports change (the live port stays with samePort).
  void restart();

  const std::string& baseUrl() const { return baseUrl_; }  // "http://127.0.0.1:PORT"
  const std::string& controlUrl() const { return controlUrl_; }
  const std::string& dataDir() const { return dataDir_; }
  const std::string& competitionId() const { return competitionId_; }
  // "{baseUrl}/api/live/{competition}"
  std::string liveBase() const;
  // The SQLite file holding the log.
  std::string databasePath() const;

  // The control interface. Each throws std::runtime_error when it is refused.
  nlohmann::json control(const std::string& method, const std::string& path,
                         const nlohmann::json& body = nlohmann::json::object());
  nlohmann::json state();
  // role: {} for none, {"function": "it"} or {"station": {...}}.
  IssuedCode issueCode(const nlohmann::json& role = nlohmann::json::object());
  nlohmann::json assign(const std::string& device, const nlohmann::json& role);
  nlohmann::json unassign(const std::string& device);
  nlohmann::json revoke(const std::string& device);
  void setStatus(const std::string& status);
  std::int64_t handover();  // the new epoch
  void setStale(bool stale);
  int dropStreams();
  int silenceStreams();
  // kind: "pair", "me", "snapshot", "stream", "commands", "views" or "all".
  void failNext(const std::string& kind, int count, int status,
                const std::optional<std::string>& code = std::nullopt,
                const std::optional<std::string>& message = std::nullopt);
  void delay(const std::string& kind, std::int64_t ms);
  void loseAnswers(int count);
  void advanceClock(std::int64_t ms);
  void clearFaults();

  // Issues a code with the role and pairs a device with it; the role may
  // name a "competition" other than the first.
  Device pairDevice(const nlohmann::json& role = nlohmann::json::object());
  // Pairs a tablet of the fleet by a fleet code: its id ("t-1") and fleet
  // token, with no role.
  Device pairFleetTablet();

 private:
  void start();
  void stop();

  DevServerOptions options_;
  bool ownsDataDir_ = false;
  std::string dataDir_;
  std::string competitionId_;
  pid_t pid_ = -1;
  int port_ = 0;
  std::string baseUrl_;
  std::string controlUrl_;
  std::string controlHeader_;
  std::string controlSecret_;
};

}  // namespace velto::fakes
