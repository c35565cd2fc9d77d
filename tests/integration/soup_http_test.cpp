/*
 * Exercises SoupHttp against an in-process SoupServer on loopback, with both running on one
 * private GMainContext that each test turns by hand. LoopContext owns that context and bounds
 * every wait. LoopbackServer answers the echo, stream and redirect routes and counts requests. The
 * fixture's exchange coroutine sends a request, collects each body chunk into an Outcome, and
 * records how the task ended. Tests poll that Outcome through runUntil. Member order in the
 * fixture matters: the context is pushed before the server and client are built, and they are
 * destroyed before it is popped.
 */
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <libsoup/soup.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/async.hpp"
#include "platform/glib_executor.hpp"
#include "platform/soup_http.hpp"

using namespace velto::platform;
using nlohmann::json;

namespace {

// A private main context, thread default for the test's lifetime, so the
// client and the server below run on it and nowhere else.
class LoopContext {
 public:
  // Pushed as soon as it exists, so every fixture member constructed after it sees this context as
  // the thread default.
  LoopContext() : context_(g_main_context_new()) { g_main_context_push_thread_default(context_); }
  ~LoopContext() {
    // Drains first so callbacks already queued run while the context is still pushed and alive.
    // The unref after the pop drops the reference taken by g_main_context_new.
    drain();
    g_main_context_pop_thread_default(context_);
    g_main_context_unref(context_);
  }
  GMainContext* get() const { return context_; }

  // Dispatches whatever is ready now, without waiting.
  void drain() {
    // FALSE means never block; the loop ends at the first iteration that dispatched nothing.
    while (g_main_context_iteration(context_, FALSE)) {
    }
  }

  // Turns the loop until `done` holds or `limitMs` passed; a wake-up source
  // bounds every blocking turn.
  bool runUntil(const std::function<bool()>& done, int64_t limitMs = 5'000) {
    // Without this 10 ms timeout, a blocking iteration could sleep for good when nothing else is
    // pending, and neither done() nor the deadline would be checked again.
    GSource* tick = g_timeout_source_new(10);
    g_source_set_callback(
        tick, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr, nullptr);
    g_source_attach(tick, context_);
    // The limit is in milliseconds and the clock is in microseconds, so the default 5'000 ms puts
    // the deadline 5'000'000 µs ahead.
    const int64_t end = g_get_monotonic_time() + limitMs * 1000;
    while (!done() && g_get_monotonic_time() < end) g_main_context_iteration(context_, TRUE);
    // Destroying detaches the source from the context; the unref then drops the reference
    // g_timeout_source_new returned.
    g_source_destroy(tick);
    g_source_unref(tick);
    // Checked again rather than remembered, so a condition that became true on the last turn still
    // counts as success.
    return done();
  }

 private:
  GMainContext* context_;
};

// A SoupServer on 127.0.0.1 in the same process, counting requests. "/echo"
// answers with the request in JSON; "/stream" answers 200 with a chunked body
// that the test writes piece by piece; "/redirect" points back at "/echo".
class LoopbackServer {
 public:
  // The handler is registered for every path and gets this object as user data, so this
  // LoopbackServer must outlive the server's dispatching.
  LoopbackServer() : server_(soup_server_new("server-header", "loopback-test", nullptr)) {
    soup_server_add_handler(server_, nullptr, &LoopbackServer::handle, this, nullptr);
    GError* error = nullptr;
    // Port 0 lets the system pick a free port. On failure port_ stays 0 and the test is already
    // marked failed.
    if (!soup_server_listen_local(server_, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &error)) {
      ADD_FAILURE() << error->message;
      g_error_free(error);
      return;
    }
    GSList* uris = soup_server_get_uris(server_);
    // The port is taken from the first URI the server reports.
    port_ = g_uri_get_port(static_cast<GUri*>(uris->data));
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
  }
  ~LoopbackServer() {
    // Drops the references handle() took on each paused stream message.
    for (auto* message : streams_) g_object_unref(message);
    soup_server_disconnect(server_);
    g_object_unref(server_);
  }

  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  int requests() const { return requests_; }
  std::size_t openStreams() const { return streams_.size(); }
  // "/stream" connections the client closed.
  int disconnected() const { return disconnected_; }

  // Sends one chunk of the newest "/stream" body now.
  void write(const std::string& chunk) {
    // Precondition: at least one "/stream" request has arrived, since back() reads the newest one.
    SoupServerMessage* message = streams_.back();
    soup_message_body_append(soup_server_message_get_response_body(message), SOUP_MEMORY_COPY,
                             chunk.data(), chunk.size());
    // The chunk is copied into the chunked body; unpausing lets the server send it to the client.
    soup_server_message_unpause(message);
  }
  void finish() {
    SoupServerMessage* message = streams_.back();
    // Completing the body sends the terminating chunk, which the client reads as the body's end.
    soup_message_body_complete(soup_server_message_get_response_body(message));
    soup_server_message_unpause(message);
  }

 private:
  static void handle(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*,
                     gpointer data) {
    auto* self = static_cast<LoopbackServer*>(data);
    // Counted before routing, so every request adds one, including 404s and redirects.
    ++self->requests_;
    const std::string_view route = path;
    if (route == "/echo") {
      json headers = json::object();
      // Header names keep the case they arrived with, so tests look them up that way. A repeated
      // header keeps its last value.
      soup_message_headers_foreach(
          soup_server_message_get_request_headers(message),
          [](const char* name, const char* value, gpointer out) {
            (*static_cast<json*>(out))[name] = value;
          },
          &headers);
      SoupMessageBody* body = soup_server_message_get_request_body(message);
      // The client's port names the connection the request came on.
      GSocketAddress* peer = soup_server_message_get_remote_address(message);
      // Zero when no peer address is available.
      const int port = peer ? g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(peer)) : 0;
      const json reply = {{"method", soup_server_message_get_method(message)},
                          {"port", port},
                          {"headers", headers},
                          {"body", std::string(body->data ? body->data : "", body->length)}};
      const std::string text = reply.dump();
      soup_server_message_set_response(message, "application/json", SOUP_MEMORY_COPY, text.data(),
                                       text.size());
      soup_server_message_set_status(message, 200, nullptr);
    } else if (route == "/stream") {
      soup_server_message_set_status(message, 200, nullptr);
      SoupMessageHeaders* headers = soup_server_message_get_response_headers(message);
      soup_message_headers_set_encoding(headers, SOUP_ENCODING_CHUNKED);
      soup_message_headers_set_content_type(headers, "text/event-stream", nullptr);
      // Held until the test writes: each write() appends a chunk and unpauses.
      soup_server_message_pause(message);
      // Counts the client closing the connection. The swapped connection passes the LoopbackServer
      // as the lambda's only argument.
      g_signal_connect_swapped(message, "disconnected",
                               G_CALLBACK(+[](LoopbackServer* server) { ++server->disconnected_; }),
                               self);
      // The extra reference keeps the paused message alive after handle() returns, for the later
      // write() and finish() calls.
      self->streams_.push_back(SOUP_SERVER_MESSAGE(g_object_ref(message)));
    } else if (route == "/redirect") {
      // The target is relative; the redirect test expects the client to report it in Location as
      // the absolute "/echo" URL.
      soup_server_message_set_redirect(message, 302, "/echo");
    } else {
      soup_server_message_set_status(message, 404, nullptr);
    }
  }

  SoupServer* server_;
  int port_ = 0;
  int requests_ = 0;
  int disconnected_ = 0;
  // Paused "/stream" messages in arrival order, each holding a reference that the destructor
  // releases.
  std::vector<SoupServerMessage*> streams_;
};

// A loopback port nobody listens on: bound once to learn it, then closed.
int closedPort() {
  GSocket* socket =
      g_socket_new(G_SOCKET_FAMILY_IPV4, G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_TCP, nullptr);
  GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
  GSocketAddress* any = g_inet_socket_address_new(loopback, 0);
  int port = 0;
  // If the bind fails, the function returns 0.
  if (g_socket_bind(socket, any, FALSE, nullptr)) {
    GSocketAddress* bound = g_socket_get_local_address(socket, nullptr);
    port = g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(bound));
    g_object_unref(bound);
  }
  g_object_unref(any);
  g_object_unref(loopback);
  // Once the socket is closed nothing listens on the port, so a connection to it is refused unless
  // another socket takes the port meanwhile.
  g_socket_close(socket, nullptr);
  g_object_unref(socket);
  return port;
}

// Sets *freed in its destructor, so a coroutine holding one shows when its frame is destroyed.
struct FrameGuard {
  bool* freed;
  ~FrameGuard() { *freed = true; }
};

// What one exchange did, as its task saw it.
struct Outcome {
  std::unique_ptr<HttpResponse> response;
  std::vector<std::string> chunks;
  bool ended = false;
  bool cancelled = false;
  std::optional<HttpError> error;
  // Monotonic microseconds, set on every caught exit path, used to time how fast cancellation ends
  // the task.
  int64_t finishedAtUs = 0;

  // Any one of the three means the exchange task reached its end.
  bool finished() const { return ended || cancelled || error; }
};

class SoupHttpTest : public ::testing::Test {
 protected:
  // executor_ takes the context only after loop_ has pushed it, and http_ takes executor_. The
  // member declaration order below fixes this construction order and the reverse destruction
  // order.
  SoupHttpTest() : executor_(loop_.get()), http_(executor_) {}

  // Sends `request` and reads the body chunk by chunk into `out`.
  Task<void> exchange(HttpRequest request, CancelToken token, Outcome& out) {
    try {
      // Cancelled or HttpError, from the send or from any chunk read, lands in out; any other
      // exception leaves the task.
      out.response = co_await http_.send(std::move(request), token);
      while (auto chunk = co_await out.response->nextChunk(token)) out.chunks.push_back(*chunk);
      out.ended = true;
    } catch (const Cancelled&) {
      out.cancelled = true;
    } catch (const HttpError& e) {
      out.error = e;
    }
    out.finishedAtUs = g_get_monotonic_time();
  }

  LoopContext loop_;
  LoopbackServer server_;
  GlibExecutor executor_;
  SoupHttp http_;
};

TEST_F(SoupHttpTest, SendsHeadersAndBodyAndReadsTheAnswer) {
  struct Case {
    HttpRequest request;
    std::string echoedBody;
    std::string echoedType;
  };
  // The GET case carries no body and expects no Content-Type echoed back. The POST case adds a
  // query string and a JSON body, and expects both body and type passed through.
  const std::vector<Case> cases = {
      {{"GET",
        server_.url("/echo"),
        {{"X-Live-Assignment", "a1"}, {"Authorization", "Bearer s3"}},
        {}},
       "",
       ""},
      {{"POST",
        server_.url("/echo?x=1"),
        {{"X-Live-Assignment", "a1"}},
        HttpBody{"application/json", "{\"command_id\":\"c-1\"}"}},
       "{\"command_id\":\"c-1\"}",
       "application/json"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request.method);
    Outcome out;
    TaskScope scope;
    scope.spawn(exchange(c.request, {}, out));
    ASSERT_TRUE(loop_.runUntil([&] { return out.finished(); }));
    ASSERT_TRUE(out.ended) << (out.error ? out.error->what() : "");
    EXPECT_EQ(out.response->status(), 200);
    EXPECT_EQ(out.response->header("content-type"), "application/json");
    std::string text;
    for (const auto& chunk : out.chunks) text += chunk;
    const json echoed = json::parse(text);
    EXPECT_EQ(echoed["method"], c.request.method);
    EXPECT_EQ(echoed["headers"]["X-Live-Assignment"], "a1");
    // The client adds its own User-Agent to every request.
    EXPECT_EQ(echoed["headers"]["User-Agent"], "velto-hall/0.3.0");
    EXPECT_EQ(echoed["body"], c.echoedBody);
    // value() falls back to "" when the header is absent, which matches the GET case.
    EXPECT_EQ(echoed["headers"].value("Content-Type", ""), c.echoedType);
  }
  // One server request per case shows nothing was retried.
  EXPECT_EQ(server_.requests(), 2);
}

// A command may be sent twice without harm, so it takes a kept-alive
// connection; any other POST opens one of its own, as libsoup does.
TEST_F(SoupHttpTest, OnlyRepeatablePostsReuseAConnection) {
  for (const bool repeatable : {true, false}) {
    SCOPED_TRACE(repeatable ? "repeatable" : "plain");
    std::vector<int> ports;
    for (int i = 0; i < 3; ++i) {
      HttpRequest request("POST", server_.url("/echo"), {}, HttpBody{"application/json", "{}"});
      request.repeatable = repeatable;
      Outcome out;
      TaskScope scope;
      scope.spawn(exchange(request, {}, out));
      ASSERT_TRUE(loop_.runUntil([&] { return out.finished(); }));
      ASSERT_TRUE(out.ended);
      std::string text;
      for (const auto& chunk : out.chunks) text += chunk;
      // The echoed client port identifies the TCP connection each request used.
      ports.push_back(json::parse(text)["port"].get<int>());
    }
    if (repeatable) {
      // Repeatable: all three requests arrived on the same connection.
      EXPECT_EQ(ports[0], ports[1]);
      EXPECT_EQ(ports[1], ports[2]);
    } else {
      // Plain: each request opened a new connection, so consecutive ports differ.
      EXPECT_NE(ports[0], ports[1]);
      EXPECT_NE(ports[1], ports[2]);
    }
  }
}

TEST_F(SoupHttpTest, ARedirectIsHandedBackNotFollowed) {
  Outcome out;
  TaskScope scope;
  scope.spawn(exchange({"GET", server_.url("/redirect")}, {}, out));
  ASSERT_TRUE(loop_.runUntil([&] { return out.finished(); }));
  ASSERT_TRUE(out.ended);
  EXPECT_EQ(out.response->status(), 302);
  EXPECT_EQ(out.response->header("Location"), server_.url("/echo"));
  // A count of one shows the client did not follow the redirect to "/echo".
  EXPECT_EQ(server_.requests(), 1);
}

TEST_F(SoupHttpTest, AStreamedBodyArrivesChunkByChunkAsTheServerSendsIt) {
  Outcome out;
  TaskScope scope;
  scope.spawn(exchange({"GET", server_.url("/stream")}, {}, out));
  // Waits until the server holds the paused stream, so write() has a message to write to.
  ASSERT_TRUE(loop_.runUntil([&] { return server_.openStreams() == 1; }));

  server_.write("event: a\n\n");
  ASSERT_TRUE(loop_.runUntil([&] { return out.chunks.size() == 1; }));
  EXPECT_EQ(out.response->header("Content-Type"), "text/event-stream");
  EXPECT_EQ(out.chunks[0], "event: a\n\n") << "read before the server sent anything more";

  server_.write("event: b\n\n");
  ASSERT_TRUE(loop_.runUntil([&] { return out.chunks.size() == 2; }));
  EXPECT_EQ(out.chunks[1], "event: b\n\n");
  // After two chunks the body is still open, so the task is still waiting in nextChunk.
  EXPECT_FALSE(out.finished());

  server_.finish();
  ASSERT_TRUE(loop_.runUntil([&] { return out.finished(); }));
  EXPECT_TRUE(out.ended);
  // Completing the body adds no extra, empty chunk.
  EXPECT_EQ(out.chunks.size(), 2u);
}

TEST_F(SoupHttpTest, CancellingMidBodyEndsTheReadPromptlyWhileTheServerKeepsItOpen) {
  Outcome out;
  CancelSource cancel;
  TaskScope scope;
  scope.spawn(exchange({"GET", server_.url("/stream")}, cancel.token(), out));
  ASSERT_TRUE(loop_.runUntil([&] { return server_.openStreams() == 1; }));
  server_.write("event: a\n\n");
  ASSERT_TRUE(loop_.runUntil([&] { return out.chunks.size() == 1; }));

  const int64_t cancelledAtUs = g_get_monotonic_time();
  cancel.cancel();
  EXPECT_FALSE(out.cancelled) << "the task resumes on the loop, not inside cancel()";
  ASSERT_TRUE(loop_.runUntil([&] { return out.finished(); }, 1'000));
  EXPECT_TRUE(out.cancelled);
  // The task must end within 250 ms of cancel(), while the server still holds the body open.
  EXPECT_LT(out.finishedAtUs - cancelledAtUs, 250'000);

  bool again = false;
  // again is checked without turning the loop, so this relies on the spawned task running at once,
  // and on a read of a cancelled response throwing Cancelled without suspending.
  scope.spawn([](HttpResponse& response, bool& again) -> Task<void> {
    try {
      co_await response.nextChunk({});
    } catch (const Cancelled&) {
      again = true;
    }
  }(*out.response, again));
  EXPECT_TRUE(again) << "a cancelled exchange stays cancelled";
}

TEST_F(SoupHttpTest, ATaskDestroyedMidBodyIsFreedAndNeverResumed) {
  bool freed = false;
  bool firstChunk = false;
  bool reachedAfter = false;
  {
    // The scope ends with the block while the task is suspended in its second read.
    TaskScope scope;
    scope.spawn([](Http& http, std::string url, bool& freed, bool& firstChunk,
                   bool& reachedAfter) -> Task<void> {
      // Lives in the coroutine frame, so freed turns true only when that frame is destroyed.
      FrameGuard guard{&freed};
      auto response = co_await http.send({"GET", url});
      co_await response->nextChunk({});
      firstChunk = true;
      co_await response->nextChunk({});
      reachedAfter = true;
    }(http_, server_.url("/stream"), freed, firstChunk, reachedAfter));
    ASSERT_TRUE(loop_.runUntil([&] { return server_.openStreams() == 1; }));
    server_.write("event: a\n\n");
    ASSERT_TRUE(loop_.runUntil([&] { return firstChunk; }));
    EXPECT_FALSE(freed) << "the second read is under way";
  }
  // Leaving the block destroyed the scope and, with it, the suspended task's frame.
  EXPECT_TRUE(freed);
  // The server notices a closed connection when it writes to it.
  EXPECT_TRUE(loop_.runUntil([&] {
    // Writes only while no disconnect has been seen yet; each loop turn adds at most one comment
    // line.
    if (server_.disconnected() == 0) server_.write(": ping\n\n");
    return server_.disconnected() == 1;
  })) << "the exchange was cancelled and its connection closed";
  // The destroyed frame never ran past its second read.
  EXPECT_FALSE(reachedAfter);
}

TEST_F(SoupHttpTest, LettingGoOfAnOpenBodyDoesNotWaitForItsEnd) {
  Outcome out;
  TaskScope scope;
  // This task keeps the response but never reads its body.
  scope.spawn([](Http& http, std::string url, Outcome& out) -> Task<void> {
    out.response = co_await http.send({"GET", url});
    out.ended = true;
  }(http_, server_.url("/stream"), out));
  ASSERT_TRUE(loop_.runUntil([&] { return server_.openStreams() == 1; }));
  server_.write("event: a\n\n");
  ASSERT_TRUE(loop_.runUntil([&] { return out.finished(); }));

  const int64_t startUs = g_get_monotonic_time();
  // Drops the response while its body is still open; the server never finishes it, so the drop
  // must not wait for the end.
  out.response.reset();
  loop_.drain();
  EXPECT_LT(g_get_monotonic_time() - startUs, 250'000);

  Outcome next;
  // A new exchange afterwards shows the client still works.
  scope.spawn(exchange({"GET", server_.url("/echo")}, {}, next));
  ASSERT_TRUE(loop_.runUntil([&] { return next.finished(); }));
  EXPECT_TRUE(next.ended) << "the client still works";
}

TEST_F(SoupHttpTest, AClosedPortFailsAsANetworkError) {
  const int port = closedPort();
  Outcome out;
  TaskScope scope;
  scope.spawn(exchange({"GET", "http://127.0.0.1:" + std::to_string(port) + "/"}, {}, out));
  ASSERT_TRUE(loop_.runUntil([&] { return out.finished(); }));
  ASSERT_TRUE(out.error);
  EXPECT_EQ(out.error->kind(), HttpError::Kind::Network);
  // rfind at position 0 checks that the message starts with the expected network-error text.
  EXPECT_EQ(std::string(out.error->what()).rfind("Spojení se serverem se nezdařilo", 0), 0u)
      << out.error->what();
}

TEST_F(SoupHttpTest, ARefusedUrlNeverReachesTheServer) {
  // Cutting the scheme and host off a URL with an empty path leaves ":<port>", for example
  // ":41234".
  const std::string port = server_.url("").substr(std::string("http://127.0.0.1").size());
  // Each URL names the test server's port but changes the host, adds user info, or changes the
  // scheme. Every one must be refused without a request reaching the server.
  for (const std::string& url :
       {"http://127.0.0.2" + port + "/echo", "http://localhost.localdomain" + port + "/echo",
        "http://user@127.0.0.1" + port + "/echo", "ftp://127.0.0.1" + port + "/echo"}) {
    SCOPED_TRACE(url);
    Outcome out;
    TaskScope scope;
    scope.spawn(exchange({"GET", url}, {}, out));
    ASSERT_TRUE(loop_.runUntil([&] { return out.finished(); }));
    ASSERT_TRUE(out.error);
    EXPECT_EQ(out.error->kind(), HttpError::Kind::Refused);
  }
  // Lets anything still queued reach the server before the count is read.
  loop_.drain();
  EXPECT_EQ(server_.requests(), 0);

  Outcome allowed;
  TaskScope scope;
  scope.spawn(exchange({"GET", server_.url("/echo")}, {}, allowed));
  ASSERT_TRUE(loop_.runUntil([&] { return allowed.finished(); }));
  EXPECT_EQ(server_.requests(), 1) << "the same server counts an allowed request";
}

// A proxy from the environment would carry plain HTTP, bearer token and all,
// off this machine: loopback requests go direct.
TEST_F(SoupHttpTest, PlainHttpToThisMachineNeverGoesThroughAProxy) {
  // A proxy on a closed port, so any request routed through it would fail.
  const std::string deadProxy = "http://127.0.0.1:" + std::to_string(closedPort());
  // The old value is saved so it can be restored afterwards, whether or not it was set.
  const char* saved = g_getenv("http_proxy");
  const std::string previous = saved ? saved : "";
  g_setenv("http_proxy", deadProxy.c_str(), TRUE);
  Outcome out;
  {
    // A client created after the variable is set. It lives inside the block, so it is destroyed
    // before the environment is restored.
    SoupHttp http(executor_);
    TaskScope scope;
    scope.spawn([](Http& http, std::string url, Outcome& out) -> Task<void> {
      try {
        out.response = co_await http.send({"GET", url});
        out.ended = true;
      } catch (const HttpError& e) {
        out.error = e;
      }
    }(http, server_.url("/echo"), out));
    // Not asserted here, so the environment is always restored before an ASSERT can return early.
    loop_.runUntil([&] { return out.finished(); });
  }
  if (saved) {
    g_setenv("http_proxy", previous.c_str(), TRUE);
  } else {
    g_unsetenv("http_proxy");
  }
  ASSERT_TRUE(out.ended) << (out.error ? out.error->what() : "no answer");
  EXPECT_EQ(out.response->status(), 200);
  EXPECT_EQ(server_.requests(), 1);
}

}  // namespace
