/*
 * Checks the fake HTTP client that other tests use. Routes registered with on and onAny decide
 * each reply. Status, chunks and failures are timed on VirtualExecutor's clock, which moves only
 * when a test calls advance or runUntilIdle. Every request, open stream and cancellation stays
 * recorded for assertions. readLogged reads one exchange and logs each event as "what@ms". drive
 * runs a single task to its value.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fakes/scripted_http.hpp"
#include "fakes/virtual_executor.hpp"
#include "platform/async.hpp"

using namespace velto::platform;
using velto::fakes::drive;
using velto::fakes::ScriptedHttp;
using velto::fakes::VirtualExecutor;
using Reply = ScriptedHttp::Reply;

namespace {

// Reads a whole exchange, writing down what arrived and when.
Task<void> readLogged(Executor& ex, Http& http, HttpRequest request, CancelToken token,
                      std::vector<std::string>& log) {
  // Every outcome ends with exactly one final entry: end, network or other, or cancelled. This
  // lets tests compare whole logs.
  try {
    auto response = co_await http.send(std::move(request), token);
    log.push_back(std::to_string(response->status()) + "@" + std::to_string(ex.monotonicMs()));
    while (auto chunk = co_await response->nextChunk(token)) {
      log.push_back(*chunk + "@" + std::to_string(ex.monotonicMs()));
    }
    log.push_back("end@" + std::to_string(ex.monotonicMs()));
  } catch (const HttpError& e) {
    log.push_back(std::string(e.kind() == HttpError::Kind::Network ? "network" : "other") + "@" +
                  std::to_string(ex.monotonicMs()));
  } catch (const Cancelled&) {
    log.push_back("cancelled@" + std::to_string(ex.monotonicMs()));
  }
}

using Log = std::vector<std::string>;

TEST(ScriptedHttpTest, AnswersAsScriptedOnTheVirtualClockAndRecordsEveryRequest) {
  VirtualExecutor ex;
  ScriptedHttp http(ex);
  Reply slow = Reply::json(201, "{\"a\":");
  // The status and first chunk wait the full delay, so nothing is logged at 1999 ms and both are
  // logged at 2000 ms. The second chunk's 500 ms counts from then, which puts it at 2500 ms.
  slow.delayMs = 2'000;
  slow.chunks.push_back({"1}", 500});
  http.on("POST", "/api/live/c1/commands", slow);

  Log log;
  TaskScope scope;
  scope.spawn(readLogged(ex, http,
                         {"POST",
                          "https://hala.example.cz/api/live/c1/commands?x=1",
                          {{"Authorization", "Bearer t"}, {"X-Act-As", "it"}},
                          HttpBody{"application/json", "{\"type\":\"x\"}"}},
                         {}, log));
  ex.advance(1'999);
  EXPECT_TRUE(log.empty());
  ex.advance(10'000);
  EXPECT_EQ(log, (Log{"201@2000", "{\"a\":@2000", "1}@2500", "end@2500"}));

  ASSERT_EQ(http.requests().size(), 1u);
  const HttpRequest& seen = http.requests()[0];
  EXPECT_EQ(seen.method, "POST");
  EXPECT_EQ(seen.url, "https://hala.example.cz/api/live/c1/commands?x=1");
  EXPECT_EQ(seen.headers, (HttpHeaders{{"Authorization", "Bearer t"}, {"X-Act-As", "it"}}));
  EXPECT_EQ(seen.body, (HttpBody{"application/json", "{\"type\":\"x\"}"}));
  // cancelled takes the index of a request in the order it was sent.
  EXPECT_FALSE(http.cancelled(0));
}

TEST(ScriptedHttpTest, TheNewestRouteWinsThenTheCatchAllThenNotFound) {
  VirtualExecutor ex;
  ScriptedHttp http(ex);
  auto statusOf = [&](std::string method, std::string url) {
    return drive(ex, [](Http& http, std::string m, std::string u) -> Task<int> {
      auto response = co_await http.send({m, u});
      co_return response->status();
    }(http, method, url));
  };
  http.on("GET", "/a", Reply::json(200, "{}"));
  // Routes match on method and URL path, ignoring host and query. With no match and no catch-all,
  // the reply is 404.
  EXPECT_EQ(statusOf("GET", "http://localhost/b"), 404);
  http.on("GET", "/a", Reply::json(503, "{}"));
  http.onAny([](const HttpRequest&) { return Reply::json(418, "{}"); });
  // Re-registering GET /a replaced the 200 reply with 503. The catch-all answers only what no
  // route matches.
  EXPECT_EQ(statusOf("GET", "http://localhost/a?q=1"), 503);
  EXPECT_EQ(statusOf("POST", "http://localhost/a"), 418);
}

TEST(ScriptedHttpTest, AnOpenBodyIsFedClosedOrBrokenByTheTest) {
  VirtualExecutor ex;
  ScriptedHttp http(ex);
  http.on("GET", "/stream", Reply::eventStream({{": hello\n\n", 0}}));
  const HttpRequest get{"GET", "http://localhost:4000/stream"};

  Log first;
  Log second;
  TaskScope scope;
  scope.spawn(readLogged(ex, http, get, {}, first));
  scope.spawn(readLogged(ex, http, get, {}, second));
  ex.advance(100);
  // Each open event stream is recorded in the order its request was made. The handle returned for
  // it lets the test push, close or fail the body.
  ASSERT_EQ(http.streams().size(), 2u);
  EXPECT_EQ(first, (Log{"200@0", ": hello\n\n@0"}));

  auto a = http.streams()[0];
  auto b = http.streams()[1];
  a.push("data: 1\n\n");
  EXPECT_EQ(first.size(), 2u) << "delivered on the executor's next turn";
  ex.advance(50);
  a.push("data: 2\n\n");
  ex.runUntilIdle();
  EXPECT_TRUE(a.open());
  a.close();
  ex.runUntilIdle();
  // Pushed chunks are stamped with the clock at delivery, 100 ms and 150 ms, not when they were
  // pushed. Closing the stream ends the body normally.
  EXPECT_EQ(first,
            (Log{"200@0", ": hello\n\n@0", "data: 1\n\n@100", "data: 2\n\n@150", "end@150"}));
  EXPECT_FALSE(a.open());

  // Failing the stream surfaces as a network error to the reader that is still waiting.
  b.fail();
  ex.runUntilIdle();
  EXPECT_EQ(second.back(), "network@150");
  EXPECT_FALSE(http.cancelled(0));
  EXPECT_FALSE(http.cancelled(1));
  EXPECT_FALSE(a.abandoned());
}

TEST(ScriptedHttpTest, FailuresSilenceAndCancellationAreVisibleToTheTest) {
  VirtualExecutor ex;
  ScriptedHttp http(ex);
  // networkError fails after 3000 ms, and noAnswer never replies. An eventStream with no chunks
  // stays open after its status. BodyEnd::Fail delivers the chunks and then a network error.
  http.on("GET", "/down", Reply::networkError(3'000));
  http.on("GET", "/silent", Reply::noAnswer());
  http.on("GET", "/stream", Reply::eventStream());
  Reply broken = Reply::json(200, "{\"par");
  broken.end = Reply::BodyEnd::Fail;
  http.on("GET", "/broken", broken);

  CancelSource cancel;
  Log down, silent, stream, brokenLog;
  TaskScope scope;
  scope.spawn(readLogged(ex, http, {"GET", "http://localhost/down"}, {}, down));
  scope.spawn(readLogged(ex, http, {"GET", "http://localhost/silent"}, cancel.token(), silent));
  scope.spawn(readLogged(ex, http, {"GET", "http://localhost/stream"}, cancel.token(), stream));
  scope.spawn(readLogged(ex, http, {"GET", "http://localhost/broken"}, {}, brokenLog));
  ex.advance(60'000);
  EXPECT_EQ(down, (Log{"network@3000"}));
  EXPECT_EQ(brokenLog, (Log{"200@0", "{\"par@0", "network@0"}));
  EXPECT_TRUE(silent.empty());
  EXPECT_EQ(stream, (Log{"200@0"}));
  EXPECT_FALSE(http.cancelled(1));

  // Cancelling marks only the two requests still pending, 1 and 2, and leaves the stream
  // abandoned. Requests 0 and 3 had already finished, so they are not marked.
  cancel.cancel();
  ex.runUntilIdle();
  EXPECT_EQ(silent, (Log{"cancelled@60000"}));
  EXPECT_EQ(stream.back(), "cancelled@60000");
  EXPECT_FALSE(http.cancelled(0));
  EXPECT_TRUE(http.cancelled(1));
  EXPECT_TRUE(http.cancelled(2));
  EXPECT_TRUE(http.streams()[0].abandoned());
  EXPECT_FALSE(http.cancelled(3));
}

TEST(ScriptedHttpTest, ReadAllJoinsTheBodyUpToALimit) {
  VirtualExecutor ex;
  ScriptedHttp http(ex);
  Reply reply = Reply::json(200, "{\"view\":");
  reply.chunks.push_back({"[1,2,3]}", 10});
  reply.headers.push_back({"Set-Thing", "a"});
  reply.headers.push_back({"set-thing", "b"});
  http.on("GET", "/flow", reply);
  auto read = [](Http& http, std::size_t limit) -> Task<std::string> {
    auto response = co_await http.send({"GET", "http://localhost/flow"});
    // Header lookup ignores case. Repeated headers are joined with ", ", and Reply::json supplies
    // the JSON content type.
    EXPECT_EQ(response->header("content-TYPE"), "application/json");
    EXPECT_EQ(response->header("SET-THING"), "a, b");
    EXPECT_EQ(response->header("X-Missing"), std::nullopt);
    co_return co_await response->readAll({}, limit);
  };
  // The joined body is 16 bytes: 8 from the first chunk and 8 from the second. A limit of 16
  // passes, and a limit of 15 must throw a Protocol error.
  EXPECT_EQ(drive(ex, read(http, 16)), "{\"view\":[1,2,3]}");
  try {
    drive(ex, read(http, 15));
    ADD_FAILURE() << "read past the limit";
  } catch (const HttpError& e) {
    EXPECT_EQ(e.kind(), HttpError::Kind::Protocol);
  }
}

}  // namespace
