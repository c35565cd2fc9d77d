// Reads of views beside the protocol: the client's read and readingAs, the
// live read that keeps a view fresh, and the throttled position, on the
// virtual clock against a scripted server.
#include <gtest/gtest.h>

#include "live/client_fixture.hpp"
#include "live/live_read.hpp"

using namespace velto;
using namespace velto::testing;
using live::Connection;
using live::FlowRead;
using live::ReadError;

namespace {

// A flow view that says which read answered it.
Reply flowReply(int n, int64_t delayMs = 0) {
  shared::FlowView view;
  view.advancer = "moderator";
  // delay_seconds carries n, so with the default answers the third read to reach the server shows
  // 3.
  view.delay_seconds = n;
  Reply reply = Reply::json(200, json(view).dump());
  // The scripted server holds this answer for this many virtual milliseconds, so a read stays in
  // flight and can be cancelled or overtaken.
  reply.delayMs = delayMs;
  return reply;
}

// Adds to ClientHarness a scripted flow endpoint whose answers can be queued, delayed and counted.
struct ReadHarness : ClientHarness {
  ReadHarness() {
    // Each GET of the flow path is counted and timed before any answer is chosen, so cancelled
    // reads are counted too.
    http.on("GET", path("flow"), [this](const platform::HttpRequest&) {
      ++flowReads;
      // Records the virtual time each read reached the server; the refresh test compares these
      // against multiples of 5,000 ms.
      flowTimes.push_back(ex.monotonicMs());
      // Queued replies are used front first, one per read; once the queue is empty the default
      // answer numbered by flowReads takes over, so after two queued replies the third read
      // answers 3.
      if (!flowReplies.empty()) {
        Reply r = flowReplies.front();
        flowReplies.erase(flowReplies.begin());
        return r;
      }
      return flowReply(flowReads, flowDelayMs);
    });
  }

  // The client loaded but not running: reads need no stream.
  void load(live::ClientOptions extra = {}) {
    // make builds the client with the harness options plus extra. Driving load runs the executor
    // until the load task completes, but never starts the stream.
    make(std::move(extra));
    fakes::drive(ex, client->load());
  }

  // Drives one read to completion with empty options; an exception from the read reaches the
  // caller.
  std::optional<json> read(const std::string& p) { return fakes::drive(ex, client->read(p, {})); }

  // The indexes into http.requests() of the flow reads.
  std::vector<std::size_t> flowRequests() const {
    std::vector<std::size_t> out;
    // Matches on the URL's ending, so a flow URL that carries a query string is not counted.
    for (std::size_t i = 0; i < http.requests().size(); ++i) {
      if (http.requests()[i].url.ends_with("/flow")) out.push_back(i);
    }
    return out;
  }

  // Handler calls, including reads that were later cancelled.
  int flowReads = 0;
  int64_t flowDelayMs = 0;
  std::vector<Reply> flowReplies;
  std::vector<int64_t> flowTimes;
};

// Returns the ReadError the callable throws; any other exception propagates. When nothing is
// thrown it records a non-fatal failure and returns a placeholder with status -1, so the caller's
// expectations still run and fail.
ReadError readErrorOf(const std::function<void()>& read) {
  try {
    read();
  } catch (const ReadError& e) {
    return e;
  }
  ADD_FAILURE() << "no ReadError";
  return ReadError(-1, "", "");
}

// ---------------------------------------------------------------------------
// read and readingAs

TEST(Read, AnAcceptedAnswerGivesItsBodyAndAnUnreadableOneGivesNone) {
  ReadHarness h;
  h.load();
  // The first read is numbered 1 by the default flow answer.
  EXPECT_EQ(h.read("flow")->at("delay_seconds"), 1);
  // The URL is the server, then /api/live/, then c1, then the path that was read.
  EXPECT_EQ(h.http.requests().back().url, "http://localhost:8080/api/live/c1/flow");
  // A 200 whose body is not JSON gives nullopt instead of throwing.
  h.http.on("GET", h.path("results"), Reply::json(200, "<html>"));
  EXPECT_EQ(h.read("results"), std::nullopt);
}

// A million levels fit under the read limit, and copying such a value would
// overflow the stack: it is refused before it is parsed, and so is a
// refusal's body.
TEST(Read, AnAnswerNestedDeeperThanAnyRecordIsAProtocolError) {
  ReadHarness h;
  h.load();
  // 1 << 20 is 1,048,576 opening brackets followed by as many closing ones, about 2 MiB of valid
  // JSON.
  h.http.on("GET", h.path("results"),
            Reply::json(200, std::string(1 << 20, '[') + std::string(1 << 20, ']')));
  EXPECT_THROW(h.read("results"), shared::ProtocolError);
  // 4 << 20 is 4,194,304 braces under a 409. The read still fails with that status, but because
  // the body is refused as too deep, no code is taken from it.
  h.http.on("GET", h.path("it"), Reply::json(409, std::string(4 << 20, '{')));
  const ReadError refused = readErrorOf([&] { h.read("it"); });
  EXPECT_EQ(refused.status(), 409);
  EXPECT_EQ(refused.code(), "") << "no refusal: read as none";
}

TEST(Read, ARefusedReadFailsWithItsStatusCodeAndSentence) {
  struct Case {
    const char* name;
    Reply reply;
    int status;
    std::string code;
    std::string message;
  };
  // When the body has no message, or is not JSON, the sentence falls back to "HTTP " plus the
  // status. The code stays empty unless the body names one.
  const std::vector<Case> cases = {
      {"500 without a body", Reply::json(500, ""), 500, "", "HTTP 500"},
      {"503 with a body that is no JSON", Reply::json(503, "Service Unavailable"), 503, "",
       "HTTP 503"},
      {"a refusal", Reply::json(403, R"({"code":"not_allowed","message":"Jen pro IT."})"), 403,
       "not_allowed", "Jen pro IT."},
      {"a code without a sentence", Reply::json(404, R"({"code":"unknown_panel"})"), 404,
       "unknown_panel", "HTTP 404"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ReadHarness h;
    h.load();
    h.http.on("GET", h.path("it"), c.reply);
    const ReadError error = readErrorOf([&] { h.read("it"); });
    EXPECT_EQ(error.status(), c.status);
    EXPECT_EQ(error.code(), c.code);
    EXPECT_EQ(std::string(error.what()), c.message);
    // None of these refusals revokes the client; only device_revoked does, as the next test shows.
    EXPECT_NE(h.state().connection, Connection::Revoked);
  }
}

TEST(Read, AReadRefusedAsRevokedRevokesTheClientEvenWithItsStreamDown) {
  ReadHarness h;
  // With the stream failing and 50 command answers of 503, the submitted command stays in the
  // outbox, stored and unsent.
  h.streamReply = Reply::networkError();
  h.commandReplies = std::vector<Reply>(50, Reply::json(503, ""));
  h.start();
  ASSERT_TRUE(h.submit());
  ASSERT_EQ(h.storedOutbox().size(), 1u);
  h.http.on("GET", h.path("flow"),
            Reply::json(401, R"({"code":"device_revoked","message":"Zařízení bylo odvoláno."})"));

  // The read goes out and is answered even though the stream never came up.
  const ReadError error = readErrorOf([&] { h.read("flow"); });
  EXPECT_EQ(error.status(), 401);
  EXPECT_EQ(error.code(), "device_revoked");
  EXPECT_EQ(h.state().connection, Connection::Revoked);
  EXPECT_TRUE(h.state().outbox.empty());
  // The in-memory outbox is emptied at once, but deleting the stored copy needs the executor to
  // run.
  h.ex.runUntilIdle();
  EXPECT_FALSE(h.kv.contents().contains("dev1:outbox")) << "the stored outbox is deleted";

  // Sixty virtual seconds would cover the stream's and the outbox's retries, so an unchanged count
  // shows that revocation stops both.
  const auto requests = h.http.requests().size();
  h.ex.advance(60'000);
  EXPECT_EQ(h.http.requests().size(), requests) << "the client sends nothing more";
}

TEST(Read, AStoppedClientFailsAReadAtOnceWithoutARequest) {
  ReadHarness h;
  h.load();
  h.client->stop();
  const ReadError error = readErrorOf([&] { h.read("flow"); });
  // Status 0 marks a failure that never reached the server.
  EXPECT_EQ(error.status(), 0);
  EXPECT_EQ(error.code(), "stopped");
  EXPECT_TRUE(h.http.requests().empty());
}

TEST(Read, NoAnswerAtAllIsThePlatformsErrorNotAReadError) {
  ReadHarness h;
  h.load();
  // A network error surfaces as platform::HttpError rather than being wrapped as a ReadError.
  h.http.on("GET", h.path("flow"), Reply::networkError(200));
  EXPECT_THROW(h.read("flow"), platform::HttpError);
}

TEST(Read, ReadsCarryTheDeviceHeadersAndWhomTheyReadAs) {
  ReadHarness h;
  live::ClientOptions options;
  options.assignment = "as-7";
  h.load(options);
  // Only the fourth request reads "it"; the first three read flow, answered by the harness.
  h.http.on("GET", h.path("it"), Reply::json(200, "{}"));

  h.read("flow");
  h.client->setActAs("station:1:plus:2");
  h.read("flow");
  // An explicit nullopt overrides the act-as set just before, so this read goes out without
  // X-Act-As.
  fakes::drive(h.ex, h.client->read("flow", {}, std::nullopt));
  // readingAs gives a separate reader whose reads carry X-Act-As "it".
  const auto asIt = h.client->readingAs("it");
  fakes::drive(h.ex, asIt->read("it", {}));

  const auto& r = h.http.requests();
  ASSERT_EQ(r.size(), 4u);
  for (const auto& request : r) {
    // The device headers go on every request, whoever the request reads as.
    EXPECT_EQ(header(request, "Authorization"), "Bearer secret");
    EXPECT_EQ(header(request, "X-Live-Assignment"), "as-7");
  }
  EXPECT_EQ(header(r[0], "X-Act-As"), std::nullopt) << "acting as nobody";
  EXPECT_EQ(header(r[1], "X-Act-As"), "station:1:plus:2") << "the client's current by default";
  EXPECT_EQ(header(r[2], "X-Act-As"), std::nullopt) << "explicitly as nobody";
  EXPECT_EQ(header(r[3], "X-Act-As"), "it");
}

TEST(Read, ReadingAsAnotherDoesNotChangeWhomTheClientActsAs) {
  ReadHarness h;
  h.start();
  h.client->setActAs("moderator");
  const auto asIt = h.client->readingAs("it");
  h.http.on("GET", h.path("it"), Reply::json(200, "{}"));
  // The read as "it" comes first, so the POST that follows shows whether it disturbed the client's
  // own act-as.
  fakes::drive(h.ex, asIt->read("it", {}));
  h.submit();
  h.ex.runUntilIdle();
  const auto& post = h.http.requests().back();
  ASSERT_EQ(post.method, "POST");
  EXPECT_EQ(header(post, "X-Act-As"), "moderator");
}

// ---------------------------------------------------------------------------
// LiveRead

TEST(LiveRead, ReadsWhenMadeAndEveryFiveSecondsWithoutEvents) {
  ReadHarness h;
  h.load();
  // Each answer arrives 100 ms after its read is sent.
  h.flowDelayMs = 100;
  FlowRead flow(h.ex, *h.client, "1:0");
  h.ex.advance(99);
  EXPECT_EQ(flow.view(), nullptr) << "none until the first read succeeds";
  h.ex.advance(1);
  ASSERT_NE(flow.view(), nullptr);
  EXPECT_EQ(flow.view()->delay_seconds, 1);
  EXPECT_EQ(flow.error(), nullptr);
  // The clock ends at 20,100 ms. The read sent at 20,000 has answered by then, and it is the
  // fifth, so it shows 5. Reads went out at 5,000 although the first answered at 100, so the pace
  // counts from when a read is sent.
  h.ex.advance(20'000);
  EXPECT_EQ(h.flowTimes, (std::vector<int64_t>{0, 5'000, 10'000, 15'000, 20'000}));
  EXPECT_EQ(flow.view()->delay_seconds, 5);
}

TEST(LiveRead, EveryMoveOfThePositionReadsAgainAndOnlyTheLastReadsAnswerCounts) {
  ReadHarness h;
  h.load();
  // Each read takes one second to answer, so every move below overtakes a read still in flight.
  h.flowDelayMs = 1'000;
  FlowRead flow(h.ex, *h.client, "1:0");
  int told = 0;
  auto subscription = flow.subscribe([&] { ++told; });
  h.ex.advance(30);
  // Moves at 30, 60 and 90 ms each start a new read and cancel the one under way.
  flow.setPosition("1:1");
  h.ex.advance(30);
  flow.setPosition("1:2");
  h.ex.advance(30);
  flow.setPosition("1:3");
  // runUntilIdle does not move the clock here: the last read, sent at 90 ms, answers only when the
  // clock reaches 1,090.
  h.ex.runUntilIdle();

  const auto reads = h.flowRequests();
  ASSERT_EQ(reads.size(), 4u);
  EXPECT_TRUE(h.http.cancelled(reads[0]));
  EXPECT_TRUE(h.http.cancelled(reads[1]));
  EXPECT_TRUE(h.http.cancelled(reads[2]));
  EXPECT_FALSE(h.http.cancelled(reads[3]));
  h.ex.advance(1'000);
  ASSERT_NE(flow.view(), nullptr);
  EXPECT_EQ(flow.view()->delay_seconds, 4) << "the read for the last position";
  EXPECT_EQ(told, 1) << "the cancelled reads' answers were dropped";

  // Setting the position it already has starts no read.
  flow.setPosition("1:3");
  h.ex.runUntilIdle();
  EXPECT_EQ(h.flowRequests().size(), 4u) << "the same position is no move";
}

TEST(LiveRead, AFailedReadKeepsTheLastViewUntilAReadSucceedsAgain) {
  ReadHarness h;
  h.load();
  FlowRead flow(h.ex, *h.client, "1:0");
  h.ex.runUntilIdle();
  const auto first = flow.view();
  ASSERT_NE(first, nullptr);

  // Queued replies go to the next two reads in order: a 500 for 1:1, then a 200 whose body does
  // not parse as a FlowView for 1:2.
  h.flowReplies = {Reply::json(500, ""), Reply::json(200, R"({"advancer":"moderator"})")};
  flow.setPosition("1:1");
  h.ex.runUntilIdle();
  EXPECT_EQ(flow.view(), first);
  ASSERT_NE(flow.error(), nullptr);
  try {
    std::rethrow_exception(flow.error());
  } catch (const ReadError& e) {
    EXPECT_EQ(e.status(), 500);
    EXPECT_EQ(std::string(e.what()), "HTTP 500");
  }

  flow.setPosition("1:2");
  h.ex.runUntilIdle();
  EXPECT_EQ(flow.view(), first) << "a body that is no FlowView is a failed read too";
  EXPECT_THROW(std::rethrow_exception(flow.error()), shared::ProtocolError);

  // With the queue empty, this is the fourth read and gets the default answer.
  flow.setPosition("1:3");
  h.ex.runUntilIdle();
  EXPECT_NE(flow.view(), first);
  EXPECT_EQ(flow.error(), nullptr) << "a read that succeeds clears the error";
}

TEST(LiveRead, ANewerReadIsANewViewEvenWithTheSameContent) {
  ReadHarness h;
  h.load();
  // Two identical answers give two distinct view objects. Comparing pointers tells a newer read
  // apart; comparing values does not.
  h.flowReplies = {flowReply(7), flowReply(7)};
  FlowRead flow(h.ex, *h.client, "1:0");
  h.ex.runUntilIdle();
  const auto first = flow.view();
  flow.setPosition("1:1");
  h.ex.runUntilIdle();
  EXPECT_EQ(*flow.view(), *first);
  EXPECT_NE(flow.view(), first);
}

TEST(LiveRead, AChangeOfPathReadsTheNewPathAndKeepsTheViewUntilItArrives) {
  ReadHarness h;
  h.load();
  shared::CheckInView today;
  today.day = "d1";
  shared::CheckInView tomorrow;
  tomorrow.day = "d2";
  // Answers the day=d2 query with tomorrow's view and anything else with today's, each 500 ms
  // late.
  h.http.on("GET", h.path("checkin"), [&](const platform::HttpRequest& r) {
    Reply reply = Reply::json(200, json(r.url.ends_with("day=d2") ? tomorrow : today).dump());
    reply.delayMs = 500;
    return reply;
  });
  live::LiveRead<shared::CheckInView> checkin(h.ex, *h.client, shared::checkinPath(std::nullopt),
                                              "1:0");
  h.ex.advance(500);
  ASSERT_NE(checkin.view(), nullptr);
  EXPECT_EQ(checkin.view()->day, "d1");
  // Sent at 500 ms, the read of the new path answers at 1,000, so at 999 the old view still
  // stands.
  checkin.setPath(shared::checkinPath("d2"));
  h.ex.advance(499);
  EXPECT_EQ(checkin.view()->day, "d1");
  h.ex.advance(1);
  EXPECT_EQ(checkin.view()->day, "d2");
  EXPECT_EQ(h.http.requests().back().url, "http://localhost:8080/api/live/c1/checkin?day=d2");
}

TEST(LiveRead, TurnedOffItNeitherReadsNorRefreshesAndKeepsWhatItHad) {
  ReadHarness h;
  h.load();
  FlowRead flow(h.ex, *h.client, "1:0");
  h.ex.runUntilIdle();
  const auto view = flow.view();
  // The first read has answered with no delay. The read that the move to 1:1 starts takes a
  // second, so disabling after 100 ms finds it still in flight.
  h.flowDelayMs = 1'000;
  flow.setPosition("1:1");
  h.ex.advance(100);
  flow.setEnabled(false);
  h.ex.runUntilIdle();
  EXPECT_TRUE(h.http.cancelled(h.flowRequests().back())) << "the read under way is cancelled";
  // While disabled, neither a move nor the five-second refresh starts a read.
  flow.setPosition("1:2");
  h.ex.advance(30'000);
  EXPECT_EQ(h.flowReads, 2) << "no read and no timer";
  EXPECT_EQ(flow.view(), view);

  // Enabling reads at once, at the latest position. That is the third read, so one second later
  // the view shows 3, and the refresh resumes five seconds later.
  flow.setEnabled(true);
  h.ex.advance(1'000);
  EXPECT_EQ(h.flowReads, 3) << "turned on: a read at once";
  EXPECT_EQ(flow.view()->delay_seconds, 3);
  h.ex.advance(5'000);
  EXPECT_EQ(h.flowReads, 4) << "and the refresh again";

  ReadHarness off;
  off.load();
  // The last argument creates it disabled.
  FlowRead never(off.ex, *off.client, "1:0", false);
  off.ex.advance(30'000);
  EXPECT_EQ(off.flowReads, 0) << "made turned off: nothing at all";
  EXPECT_EQ(never.view(), nullptr);
}

TEST(LiveRead, AnotherReaderReadsAgainAsWhomItReads) {
  ReadHarness h;
  h.load();
  const auto asIt = h.client->readingAs("it");
  FlowRead flow(h.ex, *h.client, "1:0");
  h.ex.runUntilIdle();
  // Changing the reader reads again at once, even though the position is the same.
  flow.setReader(*asIt);
  h.ex.runUntilIdle();
  ASSERT_EQ(h.flowReads, 2);
  EXPECT_EQ(header(h.http.requests().back(), "X-Act-As"), "it");
}

TEST(LiveRead, AReadRefusedAsRevokedRevokesTheClient) {
  ReadHarness h;
  h.start();
  ASSERT_TRUE(h.submit());
  h.flowReplies = {Reply::json(401, R"({"code":"device_revoked"})")};
  // Starts at the client's current position after the submit.
  FlowRead flow(h.ex, *h.client, h.state().position);
  h.ex.runUntilIdle();
  EXPECT_EQ(h.state().connection, Connection::Revoked);
  EXPECT_TRUE(h.state().outbox.empty());
  ASSERT_NE(flow.error(), nullptr);
  EXPECT_THROW(std::rethrow_exception(flow.error()), ReadError);

  // The refresh still fires, but the stopped client fails it without a request, so the error now
  // reads "stopped" and flowReads stays 1.
  h.ex.advance(5'000);
  try {
    std::rethrow_exception(flow.error());
  } catch (const ReadError& e) {
    EXPECT_EQ(e.code(), "stopped") << "the refresh finds the client stopped";
  }
  EXPECT_EQ(h.flowReads, 1);
}

TEST(LiveRead, SubscribersAreToldOnALaterTurnSoTheyMayDropTheRead) {
  ReadHarness h;
  h.load();
  auto flow = std::make_unique<FlowRead>(h.ex, *h.client, "1:0");
  std::shared_ptr<const shared::FlowView> seen;
  // The callback destroys the very FlowRead it is subscribed to. Because subscribers are told on a
  // later executor turn, this happens outside the FlowRead's own code.
  auto subscription = flow->subscribe([&] {
    seen = flow->view();
    flow.reset();
  });
  h.ex.runUntilIdle();
  EXPECT_EQ(flow, nullptr);
  ASSERT_NE(seen, nullptr);
  // Twenty seconds would cover four refreshes, so a count of 1 shows that no timer or read
  // outlived the reset.
  h.ex.advance(20'000);
  EXPECT_EQ(h.flowReads, 1) << "nothing of it is left running";
}

// ---------------------------------------------------------------------------
// ThrottledPosition

std::string at(int i) {
  return "1:" + std::to_string(i);
}

TEST(ThrottledPosition, ABurstOfMovesIsShownAtMostOncePerIntervalAndTheLastAlwaysComes) {
  fakes::VirtualExecutor ex;
  // A 5,000 ms interval, not live.
  live::ThrottledPosition throttled(ex, at(0), 5'000, false);
  std::vector<std::pair<int64_t, std::string>> shown;
  auto subscription =
      throttled.subscribe([&] { shown.emplace_back(ex.monotonicMs(), throttled.position()); });
  int i = 0;
  // 120 moves, one every 100 ms from 100 to 12,000. Within one iteration the clock advances before
  // the move, so a timer due at 5,100 fires before at(51) is set.
  for (int64_t t = 100; t <= 12'000; t += 100) {
    ex.advance(100);
    throttled.setPosition(at(++i));
  }
  EXPECT_LE(shown.size(), 3u) << "during the 12 s of moves";
  ex.advance(10'000);
  // The first move shows at once. Later moves wait for the interval: at 5,100 the latest is
  // at(50), at 10,100 at(100), and at 15,100 the last move at(120), set at 12,000.
  EXPECT_EQ(shown, (std::vector<std::pair<int64_t, std::string>>{
                       {100, at(1)}, {5'100, at(50)}, {10'100, at(100)}, {15'100, at(120)}}));
  EXPECT_EQ(throttled.position(), at(120));
}

TEST(ThrottledPosition, LiveItFollowsEveryMove) {
  fakes::VirtualExecutor ex;
  live::ThrottledPosition throttled(ex, at(0), 5'000, true);
  int told = 0;
  // Live, every move is shown and told at once.
  auto subscription = throttled.subscribe([&] { ++told; });
  for (int i = 1; i <= 3; ++i) {
    ex.advance(10);
    throttled.setPosition(at(i));
    EXPECT_EQ(throttled.position(), at(i));
  }
  EXPECT_EQ(told, 3);

  // Off again, the pace counts from the last move shown.
  throttled.setLive(false);
  // The last move shown was at 30 ms. at(4), set at 40, waits until 5,030: still hidden at 5,029,
  // shown one millisecond later.
  ex.advance(10);
  throttled.setPosition(at(4));
  EXPECT_EQ(throttled.position(), at(3));
  ex.advance(4'989);
  EXPECT_EQ(throttled.position(), at(3));
  ex.advance(1);
  EXPECT_EQ(throttled.position(), at(4));
}

TEST(ThrottledPosition, AMoveBackToTheShownPositionNeedsNoChange) {
  fakes::VirtualExecutor ex;
  live::ThrottledPosition throttled(ex, at(0), 5'000, false);
  // at(1) is shown before the subscription, so only a later change could be told.
  throttled.setPosition(at(1));
  int told = 0;
  auto subscription = throttled.subscribe([&] { ++told; });
  // The pending at(2) is replaced by a return to the shown at(1) within the interval, so when the
  // interval ends there is nothing new to show or tell.
  throttled.setPosition(at(2));
  throttled.setPosition(at(1));
  ex.advance(10'000);
  EXPECT_EQ(throttled.position(), at(1));
  EXPECT_EQ(told, 0);

  throttled.setLive(true);
  // Live again, at(5) shows at once.
  throttled.setPosition(at(5));
  throttled.setLive(false);
  EXPECT_EQ(throttled.position(), at(5)) << "leaving live keeps the position it followed";
}

}  // namespace
