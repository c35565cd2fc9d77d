/*
 * Tests how the live client follows the server's event stream, using a harness that drives a
 * virtual clock, a scripted HTTP server and an in-memory key-value store. Each test builds a
 * ClientHarness and may set server fields such as serverEpoch, snapshotId or nextSeq before
 * start(). It then pushes stream messages and advances or drains the executor, and checks the
 * client's state, what it published to observers, what it stored and when it sent requests.
 * h.times holds the virtual times of the snapshot and stream requests, so reconnect delays and
 * backoff are read from those lists. Positions appear as epoch:seq strings, and the resume point
 * goes out in the Last-Event-ID header.
 */
#include "live/client_fixture.hpp"

using namespace velto;
using namespace velto::testing;
using live::Connection;

namespace {

// The Last-Event-ID of each stream request, in order.
std::vector<std::string> resumePoints(const ClientHarness& h) {
  std::vector<std::string> out;
  // Walks every recorded request, not only stream ones. A request adds an entry only if it carries
  // a Last-Event-ID header, so a request without one adds nothing rather than an empty string.
  for (const auto& r : h.http.requests()) {
    for (const auto& header : r.headers)
      if (header.name == "Last-Event-ID") out.push_back(header.value);
  }
  return out;
}

TEST(Stream, AKeepaliveMakesTheClientLiveAndItNeverGoesBackToConnecting) {
  ClientHarness h;
  h.make();
  // Before start() no keepalive has arrived, so the client reports Connecting.
  EXPECT_EQ(h.state().connection, Connection::Connecting);
  h.start();
  EXPECT_EQ(h.state().connection, Connection::Live);
  EXPECT_EQ(h.state().lastHeardAtMs, h.ex.nowMs());
  // So far there is one stream request, and it resumes from 1:0.
  EXPECT_EQ(resumePoints(h), (std::vector<std::string>{"1:0"}));
  h.stream().close();
  // 100 ms is shorter than the 500 ms reopen delay seen in other tests, so only the effect of the
  // close itself is judged here.
  h.ex.advance(100);
  EXPECT_EQ(h.state().connection, Connection::Live)
      << "a closed stream does not make it connecting";
}

TEST(Stream, EveryKeepalivePublishesSoTheLightCanAge) {
  ClientHarness h;
  h.start();
  const auto before = h.published.size();
  // Moving the clock 5 s first makes the new lastHeardAtMs differ from the one published at start,
  // so the check shows that the keepalive refreshed it.
  h.ex.advance(5'000);
  h.stream().push(keepaliveMsg(1, "1:0"));
  h.ex.runUntilIdle();
  ASSERT_EQ(h.published.size(), before + 1);
  EXPECT_EQ(h.published.back().lastHeardAtMs, h.ex.nowMs());
}

TEST(Stream, EventsMoveThePositionAndAGapOrAStepBackTakesANewSnapshot) {
  struct Case {
    const char* name;
    std::string event;
    bool resync;
  };
  // The client starts at 3:120, with its own command acknowledged at 3:121. Seq 121 under epoch 3
  // or 4 follows on. Seq 122 skips one, 120 repeats, and epoch 2 goes back, and each of those
  // three resyncs.
  const std::vector<Case> cases = {
      {"the next seq", eventMsg(3, 121), false},
      {"a handover: next seq under a higher epoch", eventMsg(4, 121), false},
      {"a gap", eventMsg(3, 122), true},
      {"the same seq again", eventMsg(3, 120), true},
      {"a step back in epoch", eventMsg(2, 121), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ClientHarness h;
    h.serverEpoch = 3;
    h.snapshotId = "3:120";
    h.start();
    // The command is acknowledged before the event arrives, so a resync shows up as that
    // acknowledgement being voided and the command being sent a second time.
    h.submit();
    h.ex.runUntilIdle();
    ASSERT_TRUE(h.state().outbox[0].ack);
    h.stream().push(c.event);
    h.ex.runUntilIdle();
    if (c.resync) {
      EXPECT_EQ(h.state().position, "3:120") << "nothing applied";
      EXPECT_EQ(h.sentIds.size(), 2u) << "acknowledgements voided: the command went again";
      // The new snapshot is due 500 ms after the resync. At 499 ms only the start-up snapshot at
      // time 0 is recorded, and one more millisecond adds the second one at 500.
      h.ex.advance(499);
      EXPECT_EQ(h.times["snapshot"].size(), 1u);
      h.ex.advance(1);
      EXPECT_EQ(h.times["snapshot"], (std::vector<int64_t>{0, 500}));
    } else {
      EXPECT_NE(h.state().position, "3:120");
      EXPECT_EQ(h.times["snapshot"].size(), 1u);
      // A full second passes with no second snapshot, which shows that an accepted event schedules
      // no resync.
      h.ex.advance(1'000);
      EXPECT_EQ(h.times["snapshot"].size(), 1u);
    }
  }
}

TEST(Stream, AHandoverRaisesTheEpochAndSendsAcknowledgedCommandsAgain) {
  ClientHarness h;
  h.serverEpoch = 3;
  h.snapshotId = "3:120";
  h.start();
  const auto id = h.submit();
  h.ex.runUntilIdle();
  ASSERT_EQ(h.state().outbox[0].ack, (shared::Ref{3, 121}));
  // Raising serverEpoch before the event makes the repeated send be acknowledged under epoch 4.
  h.serverEpoch = 4;
  h.stream().push(eventMsg(4, 121));
  h.ex.runUntilIdle();
  EXPECT_EQ(h.state().epoch, 4);
  // The raised epoch is stored under the device key dev1:epoch as well as held in state.
  EXPECT_EQ(h.kv.contents().at("dev1:epoch"), 4);
  EXPECT_EQ(h.sentIds, (std::vector<std::string>{*id, *id})) << "sent again to the new epoch";
  // The repeat is acknowledged at 4:122, one past the handover event 4:121 that was just applied.
  EXPECT_EQ(h.state().outbox[0].ack, (shared::Ref{4, 122}));
}

TEST(Stream, AnAcknowledgedCommandWaitsForThePositionToReachIt) {
  ClientHarness h;
  h.serverEpoch = 3;
  h.snapshotId = "3:120";
  // The server acknowledges at nextSeq + 1, so 124 puts the acknowledgement at 3:125, five events
  // past the snapshot.
  h.nextSeq = 124;
  h.start();
  h.submit();
  h.ex.runUntilIdle();
  ASSERT_EQ(h.state().outbox[0].ack, (shared::Ref{3, 125}));
  // Events 121 to 124 move the position to 3:124. That is still short of the acknowledgement, so
  // the command stays in the outbox.
  for (int seq = 121; seq <= 124; ++seq) h.stream().push(eventMsg(3, seq));
  h.ex.runUntilIdle();
  EXPECT_EQ(h.state().outbox.size(), 1u);
  // Event 125 reaches the acknowledged seq, and the command leaves even though the event names no
  // command id.
  h.stream().push(eventMsg(3, 125));
  h.ex.runUntilIdle();
  EXPECT_TRUE(h.state().outbox.empty());
}

// Commands acknowledged at different points, and one not yet answered, each
// leave the outbox when the log passes or shows them, in a backlog that
// brings them among events of other devices.
TEST(Stream, EachCommandLeavesTheOutboxWhenTheLogPassesOrShowsIt) {
  ClientHarness h;
  h.start();
  // Acknowledgements land at nextSeq + 1, so setting nextSeq before each submit places them: 2
  // gives 1:3 and 4 gives 1:5.
  h.nextSeq = 2;
  const auto first = h.submit();  // acknowledged at 1:3
  h.ex.runUntilIdle();
  h.nextSeq = 4;
  const auto second = h.submit();  // at 1:5
  h.ex.runUntilIdle();
  // A 503 reply leaves the third command unacknowledged, so only an event that names its id can
  // remove it.
  h.commandReplies = {Reply::json(503, R"({"code":"busy"})")};
  const auto third = h.submit();  // not answered yet
  h.ex.runUntilIdle();
  const auto waiting = [&] {
    std::vector<std::string> ids;
    for (const auto& command : h.state().outbox) ids.push_back(command.id);
    return ids;
  };
  ASSERT_EQ(waiting(), (std::vector<std::string>{*first, *second, *third}));
  ASSERT_EQ(h.state().outbox[1].ack, (shared::Ref{1, 5}));

  std::string backlog;
  // The backlog 1:1 to 1:4 passes the first acknowledgement at 1:3 but not the second at 1:5.
  for (int64_t seq = 1; seq <= 4; ++seq) backlog += eventMsg(1, seq);
  h.stream().push(backlog);
  h.ex.runUntilIdle();
  EXPECT_EQ(waiting(), (std::vector<std::string>{*second, *third}));
  // Event 1:5 reaches the second acknowledgement, and 1:6 goes past it without naming any command.
  h.stream().push(eventMsg(1, 5) + eventMsg(1, 6));
  h.ex.runUntilIdle();
  EXPECT_EQ(waiting(), (std::vector<std::string>{*third}));
  // Event 1:7 names the third command's id, which removes it even though it was never
  // acknowledged.
  h.stream().push(eventMsg(1, 7, *third));
  h.ex.runUntilIdle();
  EXPECT_EQ(waiting(), std::vector<std::string>{});
  // The removals reach the stored outbox too, not only the one in memory.
  EXPECT_EQ(h.storedOutbox(), json::array());
}

// A backlog after a reconnect: events that arrive together are applied in
// order, and observers are told where it stands once per batch, each time
// before the loop may draw: at the end of a chunk, before a pause to let the
// loop draw, and when an event of the batch ends the connection.
TEST(Stream, ABacklogIsAppliedInOrderAndToldOncePerBatch) {
  ClientHarness h;
  h.start();
  const auto id = h.submit();
  h.ex.runUntilIdle();
  // With the default nextSeq the acknowledgement sits at 1:1, the first event of the backlog.
  ASSERT_EQ(h.state().outbox[0].ack, (shared::Ref{1, 1}));
  const auto events = [](int64_t from, int64_t to) {
    std::string text;
    for (int64_t seq = from; seq <= to; ++seq) text += eventMsg(1, seq);
    return text;
  };
  // Collects the positions published since index from, one per notification.
  const auto toldPositions = [&](std::size_t from) {
    std::vector<std::string> out;
    for (std::size_t i = from; i < h.published.size(); ++i) out.push_back(h.published[i].position);
    return out;
  };

  // The first event shows the device's own command: the removal that empties
  // the outbox is stored before anything is told, and that store takes longer
  // than a slice, so the batch pauses after it.
  const std::string split = eventMsg(1, 41);
  std::size_t before = h.published.size();
  // Holding the store keeps the outbox removal pending, so nothing may be published until it is
  // released.
  h.kv.hold(true);
  // The chunk carries events 1 to 40 and the first half of event 41, whose remainder must be kept
  // for the next chunk.
  h.stream().push(eventMsg(1, 1, *id) + events(2, 40) + split.substr(0, split.size() / 2));
  h.ex.runUntilIdle();
  EXPECT_EQ(toldPositions(before), std::vector<std::string>{})
      << "nothing told before it is stored";
  // After release, two notifications come out: 1:1 right after the stored removal, and 1:40 at the
  // end of the chunk.
  h.ex.advance(20);
  h.kv.hold(false);
  h.kv.releaseAll();
  h.ex.runUntilIdle();
  EXPECT_EQ(toldPositions(before), (std::vector<std::string>{"1:1", "1:40"}));
  EXPECT_TRUE(h.published[before].outbox.empty());
  EXPECT_EQ(h.storedOutbox(), json::array());

  // The rest of a message split between chunks, and more behind it.
  before = h.published.size();
  // With no held store, the events from 41 to 60 are told once, at the end of the chunk.
  h.stream().push(split.substr(split.size() / 2) + events(42, 60));
  h.ex.runUntilIdle();
  EXPECT_EQ(toldPositions(before), (std::vector<std::string>{"1:60"}));
  // The last published state equals the current one, so nothing changed after the final
  // notification.
  EXPECT_EQ(h.published.back(), h.state());

  // A gap ends the connection; the events before it are applied and told.
  before = h.published.size();
  // Seq 63 is missing, so 1:64 is a gap. Events 61 and 62 are applied, and 1:62 is published
  // before the connection ends.
  h.stream().push(events(61, 62) + eventMsg(1, 64));
  h.ex.runUntilIdle();
  EXPECT_EQ(toldPositions(before), (std::vector<std::string>{"1:62"}));
  EXPECT_EQ(h.published.back(), h.state());
  EXPECT_FALSE(h.stream().open());
}

TEST(Stream, AStaleServerShowsStaleAndNothingItSendsApplies) {
  ClientHarness h;
  h.serverEpoch = 3;
  h.snapshotId = "3:120";
  h.start();
  // The next stream will answer with a keepalive at epoch 2, which is behind the epoch 3 the
  // client already knows.
  h.streamReply = Reply::eventStream({{keepaliveMsg(2, "2:119")}});
  h.stream().close();
  // 500 ms is the reopen delay after a close, so this reconnects to the stale reply.
  h.ex.advance(500);
  EXPECT_EQ(h.state().connection, Connection::Stale);
  h.streamReply.reset();  // the current server answers again
  // A second later a reopen has reached the answering server, and the client is live again.
  h.ex.advance(1'000);
  EXPECT_EQ(h.state().connection, Connection::Live);
}

TEST(Stream, AStreamThatOpensWithAnEventIsStale) {
  ClientHarness h;
  h.snapshotId = "1:5";
  // The stream's first message is event 1:6 rather than a keepalive. The client reports stale and
  // applies nothing, so the position stays at the snapshot's 1:5.
  h.streamReply = Reply::eventStream({{eventMsg(1, 6)}});
  h.start();
  EXPECT_EQ(h.state().connection, Connection::Stale);
  EXPECT_EQ(h.state().position, "1:5");
}

TEST(Stream, ASilentStreamIsClosedAfterTwelveSecondsAndReopenedHalfASecondLater) {
  ClientHarness h;
  h.start();
  h.ex.advance(4'000);
  h.stream().push(keepaliveMsg(1, "1:0"));
  h.ex.runUntilIdle();
  // The silence timer restarts at the keepalive at 4000 ms, so the close is due at 16000 ms, one
  // millisecond after this point.
  h.ex.advance(11'999);
  EXPECT_TRUE(h.stream().open());
  h.ex.advance(1);
  EXPECT_FALSE(h.stream().open()) << "closed 12 s after its last message";
  h.ex.advance(500);
  // The reopen at 16500 is the close at 16000 plus the 500 ms delay.
  EXPECT_EQ(h.times["stream"], (std::vector<int64_t>{0, 16'500}));
  EXPECT_EQ(h.times["snapshot"].size(), 1u) << "resumes without a new snapshot";
}

TEST(Stream, FailedConnectionsBackOffAndAWorkingOneStartsTheBackoffOver) {
  ClientHarness h;
  h.streamReply = Reply::networkError();
  h.start();
  // Each delay doubles from 500 ms and then stays at 15 s. Each request time is the previous one
  // plus the next delay, e.g. 7500 + 8000 = 15500, then 15500 + 15000 = 30500.
  h.ex.advance(500 + 1'000 + 2'000 + 4'000 + 8'000 + 15'000 + 15'000);
  EXPECT_EQ(h.times["stream"],
            (std::vector<int64_t>{0, 500, 1'500, 3'500, 7'500, 15'500, 30'500, 45'500}));
  // One connection works, then drops: the next one comes 500 ms later.
  h.streamReply.reset();
  // With the error cleared, the next retry at 60500 (45500 + 15000) opens a working stream.
  h.ex.advance(15'000);
  ASSERT_EQ(h.times["stream"].back(), 60'500);
  h.stream().fail();
  h.streamReply = Reply::networkError();
  // Once a working connection fails, the delay is back to 500 ms, giving 61000 rather than another
  // 15 s.
  h.ex.advance(500);
  EXPECT_EQ(h.times["stream"].back(), 61'000);
}

TEST(Stream, AConnectionThatTakesTooLongToOpenCountsAsSilent) {
  ClientHarness h;
  h.streamReply = Reply::noAnswer();
  h.start();
  h.ex.advance(12'000);
  // Request 1 is the stream that never opened, cancelled at 12000 ms. The next stream opens 500 ms
  // later, at 12500.
  EXPECT_TRUE(h.http.cancelled(1));
  h.ex.advance(500);
  EXPECT_EQ(h.times["stream"], (std::vector<int64_t>{0, 12'500}));
}

TEST(Stream, ARefusedResumePointOrA409WithoutCodeTakesANewSnapshot) {
  // The empty body covers a 409 with no code. Both bodies lead to a new snapshot 500 ms after the
  // refusal.
  for (const auto& body : {std::string(R"({"code":"resume_not_in_log"})"), std::string("")}) {
    SCOPED_TRACE(body);
    ClientHarness h;
    h.streamReply = Reply::json(409, body);
    h.start();
    h.ex.advance(500);
    EXPECT_EQ(h.times["snapshot"], (std::vector<int64_t>{0, 500}));
  }
}

TEST(Stream, ARefusedEventForAnotherDeviceSetsNoRefusal) {
  ClientHarness h;
  h.start();
  const auto mine = h.submit();
  h.ex.runUntilIdle();
  // The refusal names another command at 1:1, which is also where this device's command was
  // acknowledged. The position passing 1:1 removes the device's own command, while the refusal
  // itself is ignored.
  h.stream().push(
      eventMsg(1, 1, "someone-else", "command.refused", {{"code", "x"}, {"message", "Ne."}}));
  h.ex.runUntilIdle();
  EXPECT_FALSE(h.state().lastRefusal);
  EXPECT_TRUE(h.state().outbox.empty()) << "its own acknowledgement at 1:1 was passed";
}

TEST(Stream, ARefusedEventForOwnCommandReadsAsThatRefusal) {
  ClientHarness h;
  h.start();
  // The command reply never comes, so the command stays unacknowledged and only the refusal event
  // can account for it.
  h.commandReplies = {Reply::noAnswer()};  // the answer is lost on the way
  const auto mine = h.submit("entry.call");
  h.ex.runUntilIdle();
  h.stream().push(eventMsg(1, 1, *mine, "command.refused",
                           {{"code", "already_called"}, {"message", "Už byl vyvolán."}}));
  h.ex.runUntilIdle();
  ASSERT_TRUE(h.state().lastRefusal);
  // The refusal combines the id and command type from the outbox with the code and message from
  // the event.
  EXPECT_EQ(*h.state().lastRefusal,
            (live::RefusedCommand{*mine, "entry.call", "already_called", "Už byl vyvolán."}));
  EXPECT_TRUE(h.state().outbox.empty());
}

TEST(Stream, MalformedMessagesEndTheConnection) {
  ClientHarness h;
  h.start();
  // The data line is not valid JSON. The stream is closed and reopened after the usual 500 ms, so
  // a second stream request is recorded.
  h.stream().push("data: {not json\n\n");
  h.ex.runUntilIdle();
  EXPECT_FALSE(h.stream().open());
  h.ex.advance(500);
  EXPECT_EQ(h.times["stream"].size(), 2u);
}

TEST(Stream, RevocationWipesTheOutboxStopsAndWritesNothingAfterwards) {
  struct Case {
    const char* name;
    std::function<void(ClientHarness&)> before;  // before the client starts
    std::function<void(ClientHarness&)> after;   // once it runs
  };
  const auto nothing = [](ClientHarness&) {};
  const std::vector<Case> cases = {
      {"not_your_competition on the snapshot",
       [](ClientHarness& h) {
         h.http.on("GET", h.path("snapshot"),
                   Reply::json(403, R"({"code":"not_your_competition"})"));
       },
       nothing},
      {"a revoked message on the stream", nothing,
       [](ClientHarness& h) { h.stream().push("event: revoked\ndata: {}\n\n"); }},
      {"bad_token on the reopened stream", nothing,
       [](ClientHarness& h) {
         h.streamReply = Reply::json(401, R"({"code":"bad_token"})");
         // Closing makes the client reopen, and the reopened stream is refused with bad_token.
         h.stream().close();
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ClientHarness h;
    // A stored, unacknowledged command under the dev1 outbox prefix gives the wipe something to
    // delete.
    h.kv.seed("dev1:outbox/000000000001",
              {{"id", "a"}, {"type", "t"}, {"data", 1}, {"waitingSinceMs", 1}, {"ack", nullptr}});
    // The command send never answers, so no acknowledgement removes the stored command before the
    // revocation.
    h.commandReplies = {Reply::noAnswer()};
    c.before(h);
    h.start();
    c.after(h);
    h.ex.advance(1'000);
    EXPECT_EQ(h.state().connection, Connection::Revoked);
    EXPECT_TRUE(h.state().outbox.empty());
    EXPECT_TRUE(h.kv.valuesUnder("dev1:outbox").empty()) << "the stored outbox is deleted";
    // The last store operation is the write that wipes the outbox. The operation and request
    // counts taken here must not grow over the next two minutes.
    EXPECT_EQ(h.kv.log().back().kind, fakes::MemoryKV::Kind::Write);
    const auto ops = h.kv.log().size();
    const auto requests = h.http.requests().size();
    h.ex.advance(120'000);
    EXPECT_EQ(h.kv.log().size(), ops) << "nothing written after";
    EXPECT_EQ(h.http.requests().size(), requests) << "nothing sent after";
  }
}

TEST(Stream, AHigherEpochFromACommandAnswerClosesAStreamThatIsBehind) {
  ClientHarness h;
  h.serverEpoch = 3;
  h.snapshotId = "3:120";
  h.start();
  // The command answer reports epoch 4 while the stream's server is still at 3.
  h.commandReplies = {commandResult("4:121", 4)};
  h.submit();
  h.ex.runUntilIdle();
  EXPECT_EQ(h.state().epoch, 4);
  EXPECT_FALSE(h.stream().open()) << "its server is behind";
  EXPECT_NE(h.state().connection, Connection::Stale) << "closed by the client: a clean end";
  // From here on the server answers under epoch 4, so the reopen 500 ms later is accepted.
  h.serverEpoch = 4;
  h.ex.advance(500);
  EXPECT_EQ(h.times["stream"], (std::vector<int64_t>{0, 500}));
  EXPECT_EQ(resumePoints(h).back(), "3:120") << "from the same position, no snapshot";
  EXPECT_EQ(h.times["snapshot"].size(), 1u);
}

TEST(Stream, ASnapshotBehindTheHighestEpochIsStale) {
  ClientHarness h;
  // The stored epoch 5 is higher than the snapshot's epoch 4, so the client goes stale without
  // opening any stream.
  h.kv.seed("dev1:epoch", 5);
  h.serverEpoch = 4;
  h.snapshotId = "4:10";
  h.start();
  EXPECT_EQ(h.state().connection, Connection::Stale);
  EXPECT_EQ(h.times["stream"].size(), 0u);
}

}  // namespace
