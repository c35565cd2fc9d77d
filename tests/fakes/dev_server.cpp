/*
 * Test helpers that drive a real velto-devserver process without the app's HTTP stack. They offer
 * blocking libsoup requests, a threaded reader for server-sent events, and DevServer, which spawns
 * the binary, reads its ports from the first line it prints and drives it through its control HTTP
 * interface. HttpSession and httpRequest return an HttpAnswer whose status stays 0 when no answer
 * came. EventStream's constructor starts a reader thread and waits for the status; the thread
 * queues parsed messages under a mutex, and callers take them with time limits. DevServer's start
 * must finish before any control call, since control uses the URL, header and secret that start
 * sets.
 */
#include "fakes/dev_server.hpp"

#include <glib.h>
#include <libsoup/soup.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace velto::fakes {

// GLib returns a newly allocated string, which is freed once copied into the result.
std::string sha256Hex(std::string_view text) {
  gchar* hex = g_compute_checksum_for_string(G_CHECKSUM_SHA256, text.data(),
                                             static_cast<gssize>(text.size()));
  std::string out = hex;
  g_free(hex);
  return out;
}

namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

// soup_message_new gives null for a URL it cannot parse. Headers are appended, so a name given
// twice is sent twice.
SoupMessage* newMessage(const std::string& method, const std::string& url, const Headers& headers) {
  SoupMessage* msg = soup_message_new(method.c_str(), url.c_str());
  if (!msg) throw std::invalid_argument("not a URL: " + url);
  SoupMessageHeaders* h = soup_message_get_request_headers(msg);
  for (const auto& [name, value] : headers)
    soup_message_headers_append(h, name.c_str(), value.c_str());
  return msg;
}

// Reads the whole file in binary mode, and throws when it cannot be opened.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The first line the child writes, within the limit; empty when it wrote none.
std::string readLine(int fd, int timeoutMs) {
  // Reads one byte per poll, so nothing after the newline is consumed. Each poll waits only for
  // the time left before the overall deadline.
  std::string line;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (Clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // A timeout, a poll error, end of file or a read error all end the wait. A line without its
    // newline is then dropped, and empty is returned.
    if (poll(&p, 1, static_cast<int>(std::max<long>(left, 0))) <= 0) break;
    char c;
    if (read(fd, &c, 1) != 1) break;
    if (c == '\n') return line;
    line += c;
  }
  return {};
}

}  // namespace

// Parses without exceptions. A body that is not JSON, including an empty one, gives null.
nlohmann::json HttpAnswer::json() const {
  nlohmann::json parsed = nlohmann::json::parse(body, nullptr, false);
  return parsed.is_discarded() ? nlohmann::json() : parsed;
}

// The soup timeout is in whole seconds: 10'000 ms gives 10, and anything under 2000 ms gives 1, so
// the timeout is never 0.
HttpSession::HttpSession(int timeoutMs, bool repeatablePosts)
    : session_(soup_session_new_with_options("timeout", std::max(1, timeoutMs / 1000), nullptr)),
      repeatablePosts_(repeatablePosts) {}

HttpSession::~HttpSession() {
  g_object_unref(session_);
}

HttpAnswer HttpSession::request(const std::string& method, const std::string& url,
                                const Headers& headers, const std::string& body) {
  SoupMessage* msg = newMessage(method, url, headers);
  // With the idempotent flag, libsoup may put the message on a kept-alive connection and send it
  // again if that connection was closed.
  if (repeatablePosts_) soup_message_add_flags(msg, SOUP_MESSAGE_IDEMPOTENT);
  // A POST always gets a body, even an empty one, so it always carries the JSON content type.
  // Other methods get a body only when it is not empty.
  if (!body.empty() || method == "POST") {
    GBytes* bytes = g_bytes_new(body.data(), body.size());
    soup_message_set_request_body_from_bytes(msg, "application/json", bytes);
    g_bytes_unref(bytes);
  }
  HttpAnswer answer;
  GError* error = nullptr;
  // Blocks until the whole body is read. Null means no answer: status then stays 0, and error
  // holds the reason.
  GBytes* out = soup_session_send_and_read(session_, msg, nullptr, &error);
  if (out) {
    answer.status = static_cast<int>(soup_message_get_status(msg));
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(out, &size));
    // The data pointer may be null for an empty body, hence the empty fallback.
    answer.body.assign(data ? data : "", size);
    g_bytes_unref(out);
  } else {
    answer.error = error ? error->message : "no answer";
    g_clear_error(&error);
  }
  g_object_unref(msg);
  return answer;
}

HttpAnswer httpRequest(const std::string& method, const std::string& url, const Headers& headers,
                       const std::string& body, int timeoutMs) {
  // A new session per call, so no connection is shared between threads.
  return HttpSession(timeoutMs).request(method, url, headers, body);
}

// ---------------------------------------------------------------------------

EventStream::EventStream(const std::string& url, const Headers& headers) {
  // The cancellable is created before the thread starts, because both run and the destructor use
  // it.
  cancellable_ = g_cancellable_new();
  reader_ = std::thread([this, url, headers] { run(url, headers); });
  std::unique_lock lock(mutex_);
  // Waits at most 10 s for run to record the status. After that limit the object is usable with
  // status 0 while the reader keeps running.
  changed_.wait_for(lock, std::chrono::seconds(10), [this] { return answered_; });
}

EventStream::~EventStream() {
  // Cancelling breaks a blocked send or read in run, so join returns. The cancellable is released
  // only after the thread is done with it.
  g_cancellable_cancel(static_cast<GCancellable*>(cancellable_));
  reader_.join();
  g_object_unref(cancellable_);
}

void EventStream::run(std::string url, Headers headers) {
  auto* cancellable = static_cast<GCancellable*>(cancellable_);
  // The reader thread uses its own soup session.
  SoupSession* session = soup_session_new();
  SoupMessage* msg = newMessage("GET", url, headers);
  GInputStream* in = soup_session_send(session, msg, cancellable, nullptr);
  const int status = in ? static_cast<int>(soup_message_get_status(msg)) : 0;
  std::string refusal;
  char buffer[4096];
  // A refused stream is read to its end for refusal(). A 200 stream is left to the message loop
  // below.
  if (in && status != 200) {
    gssize got;
    while ((got = g_input_stream_read(in, buffer, sizeof buffer, cancellable, nullptr)) > 0) {
      refusal.append(buffer, static_cast<std::size_t>(got));
    }
  }
  {
    // Status, refusal and answered are published together under the lock, then the constructor is
    // woken. A missing or non-200 answer counts as finished at once.
    std::lock_guard lock(mutex_);
    answered_ = true;
    status_ = status;
    refusal_ = refusal;
    finished_ = status != 200;
  }
  changed_.notify_all();
  // One parser is fed every chunk in order. Each chunk's messages are queued under the lock, and
  // waiters are woken after every chunk.
  if (in && status == 200) {
    live::SseParser parser;
    gssize got;
    while ((got = g_input_stream_read(in, buffer, sizeof buffer, cancellable, nullptr)) > 0) {
      auto messages = parser.feed(std::string_view(buffer, static_cast<std::size_t>(got)));
      {
        std::lock_guard lock(mutex_);
        for (auto& m : messages) messages_.push_back(std::move(m));
      }
      changed_.notify_all();
    }
    {
      // The read loop stops on end of stream, on an error or on cancellation; each of these marks
      // the stream finished.
      std::lock_guard lock(mutex_);
      finished_ = true;
    }
    changed_.notify_all();
  }
  if (in) g_object_unref(in);
  g_object_unref(msg);
  g_object_unref(session);
}

std::optional<live::SseMessage> EventStream::nextWhere(
    const std::function<bool(const live::SseMessage&)>& wanted, int timeoutMs) {
  // Each next gets only what is left of the overall limit, so unwanted messages cannot stretch the
  // wait past timeoutMs. None from next, whether by timeout or end, is returned at once.
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          end - std::chrono::steady_clock::now())
                          .count();
    if (left <= 0) return std::nullopt;
    std::optional<live::SseMessage> m = next(static_cast<int>(left));
    if (!m || wanted(*m)) return m;
  }
}

std::optional<live::SseMessage> EventStream::next(int timeoutMs) {
  std::unique_lock lock(mutex_);
  // Wakes on a queued message or on the end. Messages queued before the end are still handed out;
  // none comes only once the queue is empty.
  changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                    [this] { return !messages_.empty() || finished_; });
  if (messages_.empty()) return std::nullopt;
  live::SseMessage m = std::move(messages_.front());
  messages_.pop_front();
  return m;
}

// Only waits for the finished flag; queued messages are left in place.
bool EventStream::ended(int timeoutMs) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                           [this] { return finished_; });
}

// ---------------------------------------------------------------------------

Headers DevServer::Device::headers() const {
  Headers h = {{"Authorization", "Bearer " + token}};
  if (!assignment.empty()) h.emplace_back("X-Live-Assignment", assignment);
  return h;
}

// A binary and a seed are required. The competition id is read from the seed before the server
// starts.
DevServer::DevServer(DevServerOptions options) : options_(std::move(options)) {
  if (options_.binary.empty() || options_.seed.empty()) {
    throw std::invalid_argument("DevServer needs the binary and a seed");
  }
  competitionId_ = json::parse(readFile(options_.seed)).at("competition").at("id");
  if (options_.dataDir.empty()) {
    GError* error = nullptr;
    // GLib replaces the XXXXXX with a unique name. The destructor removes this directory because
    // ownsDataDir_ is set.
    gchar* dir = g_dir_make_tmp("velto-devserver-XXXXXX", &error);
    if (!dir) {
      const std::string reason = error->message;
      g_clear_error(&error);
      throw std::runtime_error("cannot make a temporary directory: " + reason);
    }
    dataDir_ = dir;
    g_free(dir);
    ownsDataDir_ = true;
  } else {
    dataDir_ = options_.dataDir;
  }
  start();
}

DevServer::~DevServer() {
  // The server is stopped before its directory is removed. Errors from the removal are ignored.
  stop();
  if (ownsDataDir_) {
    std::error_code ignored;
    std::filesystem::remove_all(dataDir_, ignored);
  }
}

void DevServer::start() {
  const std::string keepalive = std::to_string(options_.keepaliveMs);
  // With samePort, a restart reuses the previous run's live port. The first start, with port_
  // still 0, uses options.port.
  const std::string portArg =
      std::to_string(options_.samePort && port_ != 0 ? port_ : options_.port);
  // The strings behind argv are members or locals of this function, so they outlive the spawn
  // call.
  std::vector<const gchar*> argv = {
      options_.binary.c_str(), "--port", portArg.c_str(),       "--data",
      dataDir_.c_str(),        "--seed", options_.seed.c_str(), "--keepalive-ms",
      keepalive.c_str()};
  for (const auto& seed : options_.moreSeeds) {
    argv.push_back("--seed");
    argv.push_back(seed.c_str());
  }
  // The null pointer ends argv, as g_spawn expects.
  argv.push_back(nullptr);
  GError* error = nullptr;
  GPid pid = 0;
  int out = -1;
  // The server goes when its test process goes, even when that one crashed.
  const GSpawnChildSetupFunc dieWithParent = [](gpointer) { prctl(PR_SET_PDEATHSIG, SIGTERM); };
  // G_SPAWN_DO_NOT_REAP_CHILD leaves the child for stop's waitpid to collect. Only stdout is
  // piped; the ports are read from it.
  if (!g_spawn_async_with_pipes(nullptr, const_cast<gchar**>(argv.data()), nullptr,
                                G_SPAWN_DO_NOT_REAP_CHILD, dieWithParent, nullptr, &pid, nullptr,
                                &out, nullptr, &error)) {
    const std::string reason = error->message;
    g_clear_error(&error);
    throw std::runtime_error("cannot start " + options_.binary + ": " + reason);
  }
  pid_ = pid;
  // The server's first line must arrive within 10 s. The pipe is closed right after it.
  const std::string line = readLine(out, 10'000);
  close(out);
  char host[64] = {};
  int port = 0, controlPort = 0;
  if (std::sscanf(line.c_str(), "listening %63[^:]:%d control 127.0.0.1:%d", host, &port,
                  &controlPort) != 3) {
    stop();
    throw std::runtime_error("velto-devserver did not start: \"" + line + "\"");
  }
  // port_ keeps the live port for a samePort restart.
  port_ = port;
  baseUrl_ = "http://" + std::string(host) + ":" + std::to_string(port);
  controlUrl_ = "http://127.0.0.1:" + std::to_string(controlPort);
  // control.json is read right after the first line, so the server has to have written it by then.
  const json control = json::parse(readFile(dataDir_ + "/control.json"));
  controlHeader_ = control.at("header");
  controlSecret_ = control.at("secret");
}

void DevServer::stop() {
  // Does nothing when no child runs, so a second stop, or the destructor after a failed start,
  // only returns.
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  const auto deadline = Clock::now() + std::chrono::seconds(5);
  int status = 0;
  // After SIGTERM, checks every 5 ms whether the child has exited. After 5 s it sends SIGKILL and
  // waits for the child without a limit.
  while (waitpid(pid_, &status, WNOHANG) == 0) {
    if (Clock::now() > deadline) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  pid_ = -1;
}

void DevServer::restart() {
  stop();
  start();
}

std::string DevServer::liveBase() const {
  return baseUrl_ + "/api/live/" + competitionId_;
}

std::string DevServer::databasePath() const {
  return dataDir_ + "/" + competitionId_ + ".sqlite";
}

json DevServer::control(const std::string& method, const std::string& path, const json& body) {
  // Every control call carries the header named in control.json, with its secret. Only POST sends
  // the body.
  const HttpAnswer answer =
      httpRequest(method, controlUrl_ + "/control/" + path, {{controlHeader_, controlSecret_}},
                  method == "POST" ? body.dump() : std::string());
  // Any status other than 200, including 0 for no answer, throws with the body and the error text.
  if (answer.status != 200) {
    throw std::runtime_error("control " + path + " answered " + std::to_string(answer.status) +
                             ": " + answer.body + answer.error);
  }
  return answer.json();
}

json DevServer::state() {
  return control("GET", "state");
}

DevServer::IssuedCode DevServer::issueCode(const json& role) {
  const json a = control("POST", "pairings", role);
  // Each field must be in the answer; at() throws on a missing key.
  return {a.at("id"), a.at("code"), a.at("wire"), a.at("qr"), a.at("expires_at_ms")};
}

json DevServer::assign(const std::string& device, const json& role) {
  json body = role;
  // The device id is added to a copy of the role, replacing any device field the role had.
  body["device"] = device;
  return control("POST", "assign", body);
}

json DevServer::unassign(const std::string& device) {
  return control("POST", "unassign", {{"device", device}});
}

json DevServer::revoke(const std::string& device) {
  return control("POST", "revoke", {{"device", device}});
}

void DevServer::setStatus(const std::string& status) {
  control("POST", "status", {{"status", status}});
}

std::int64_t DevServer::handover() {
  return control("POST", "handover").at("epoch");
}

void DevServer::setStale(bool stale) {
  control("POST", "stale", {{"on", stale}});
}

int DevServer::dropStreams() {
  return control("POST", "streams/drop").at("closed");
}

int DevServer::silenceStreams() {
  return control("POST", "streams/silence").at("silenced");
}

void DevServer::failNext(const std::string& kind, int count, int status,
                         const std::optional<std::string>& code,
                         const std::optional<std::string>& message) {
  json body = {{"kind", kind}, {"count", count}, {"status", status}};
  if (code) body["code"] = *code;
  if (message) body["message"] = *message;
  control("POST", "fail", body);
}

void DevServer::delay(const std::string& kind, std::int64_t ms) {
  control("POST", "delay", {{"kind", kind}, {"ms", ms}});
}

void DevServer::loseAnswers(int count) {
  control("POST", "lose-answers", {{"count", count}});
}

void DevServer::advanceClock(std::int64_t ms) {
  control("POST", "clock", {{"advance_ms", ms}});
}

void DevServer::clearFaults() {
  control("POST", "faults/clear");
}

DevServer::Device DevServer::pairFleetTablet() {
  const json code = control("POST", "fleet/pairings");
  // Pairing uses the public live endpoint without an auth header, sending the wire form of the
  // fleet code.
  const HttpAnswer paired = httpRequest(
      "POST", baseUrl_ + "/api/live/pair", {},
      json{{"code", code.at("wire")}, {"protocol", 3}, {"app_version", "0.3.0"}}.dump());
  if (paired.status != 200) {
    throw std::runtime_error("pairing answered " + std::to_string(paired.status) + ": " +
                             paired.body);
  }
  // A fleet tablet gets no assignment.
  return {paired.json().at("id"), paired.json().at("token"), ""};
}

DevServer::Device DevServer::pairDevice(const json& role) {
  const IssuedCode code = issueCode(role);
  const HttpAnswer paired =
      httpRequest("POST", baseUrl_ + "/api/live/pair", {},
                  json{{"code", code.wire}, {"protocol", 3}, {"app_version", "0.3.0"}}.dump());
  if (paired.status != 200) {
    throw std::runtime_error("pairing answered " + std::to_string(paired.status) + ": " +
                             paired.body);
  }
  Device device;
  device.id = paired.json().at("id");
  device.token = paired.json().at("token");
  // The assignment comes from /me: the first role's assignment_id, left empty when the device has
  // no role.
  const HttpAnswer me = httpRequest("GET", baseUrl_ + "/api/live/me?protocol=3&app_version=0.3.0",
                                    {{"Authorization", "Bearer " + device.token}});
  const json roles = me.json().at("roles");
  if (!roles.empty()) device.assignment = roles[0].at("assignment_id");
  return device;
}

}  // namespace velto::fakes
