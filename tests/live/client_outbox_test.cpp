/*
 * Checks how LiveClient's outbox stores, sends, retries and removes commands, using the
 * ClientHarness from the fixture. A command is written to the store before submit returns, posted
 * one at a time in submit order, and removed only when the stream shows its event. Failed posts
 * back off from 500 ms doubling up to a 15 s gap. Failed store writes hold a submit's answer until
 * an outbox without it is known to be stored. Loading reads one key per command and moves an older
 * single-list layout into keys in one write. SubmitOutcome and submitInto let a test look at a
 * submit that has not yet completed.
 */
#include "live/client_fixture.hpp"

using namespace velto;
using namespace velto::testing;
using live::Connection;

namespace {

TEST(Outbox, ACommandIsStoredThenSentThenLeavesWhenTheStreamShowsIt) {
  ClientHarness h;
  h.start();
  const auto id = h.submit();
  ASSERT_TRUE(id);
  // The command must already be in the store when submit returns, before anything is posted.
  ASSERT_EQ(h.storedOutbox().size(), 1u) << "stored before submit completed";
  EXPECT_EQ(h.storedOutbox()[0]["id"], *id);
  EXPECT_TRUE(h.storedOutbox()[0]["ack"].is_null());

  h.ex.runUntilIdle();
  ASSERT_EQ(h.http.requests().size(), 3u);  // snapshot, stream, command
  const auto& post = h.http.requests()[2];
  EXPECT_EQ(post.url, "http://localhost:8080/api/live/c1/commands");
  EXPECT_EQ(json::parse(post.body->text),
            (json{{"command_id", *id}, {"type", "score.submit"}, {"data", {{"points", 850}}}}));
  EXPECT_EQ(post.body->contentType, "application/json");
  EXPECT_EQ(header(post, "Authorization"), "Bearer secret");
  // After the post the ack is recorded, but the command stays until the stream confirms it.
  ASSERT_EQ(h.state().outbox.size(), 1u) << "acknowledged, not yet seen on the stream";
  EXPECT_EQ(h.state().outbox[0].ack, (shared::Ref{1, 1}));

  // The event's command_id is the submitted id, so this event settles that command and moves the
  // position to "1:1".
  h.stream().push(eventMsg(1, 1, *id));
  h.ex.runUntilIdle();
  EXPECT_TRUE(h.state().outbox.empty());
  EXPECT_EQ(h.storedOutbox(), json::array());
  EXPECT_EQ(h.state().position, "1:1");
}

// A drain removes one command per event; the removals of a burst go to the
// store in one write, and any write in between carries them. The removal that
// empties the outbox is written at once.
TEST(Outbox, RemovalsTheLogShowedAreWrittenTogether) {
  ClientHarness h;
  h.start();
  std::vector<std::string> ids;
  // runUntilIdle sends all five in turn, and the default replies acknowledge them as 1:1 to 1:5.
  for (int i = 0; i < 5; ++i) ids.push_back(*h.submit());
  h.ex.runUntilIdle();
  h.kv.clearLog();
  for (int i = 0; i < 3; ++i) {
    // Three events 100 ms apart each drain one command, but while the burst lasts none is written.
    h.stream().push(eventMsg(1, i + 1, ids[static_cast<std::size_t>(i)]));
    h.ex.advance(100);
  }
  EXPECT_EQ(h.kv.count(fakes::MemoryKV::Kind::Write), 0u);
  EXPECT_EQ(h.state().outbox.size(), 2u);
  // Once the pause after the burst ends, the three removals go out as one write, leaving ids[3]
  // and ids[4] stored.
  h.ex.advance(1'000);
  EXPECT_EQ(h.kv.count(fakes::MemoryKV::Kind::Write), 1u);
  ASSERT_EQ(h.storedOutbox().size(), 2u);
  EXPECT_EQ(h.storedOutbox()[0]["id"], ids[3]);

  // A submit's own write carries a removal, and the pause then writes nothing.
  h.stream().push(eventMsg(1, 4, ids[3]));
  h.ex.runUntilIdle();
  // This submit writes only its own key; the store already holds ids[4] and the new command, so
  // the removal of ids[3] rode with it.
  const auto sixth = h.submit();
  ASSERT_TRUE(sixth);
  ASSERT_EQ(h.storedOutbox().size(), 2u);
  EXPECT_EQ(h.storedOutbox()[0]["id"], ids[4]);
  EXPECT_EQ(h.storedOutbox()[1]["id"], *sixth);
  h.kv.clearLog();
  h.ex.advance(2'000);
  EXPECT_EQ(h.kv.count(fakes::MemoryKV::Kind::Write), 0u);

  // Stopped before the pause ends: nothing more is written, and the stored
  // outbox only holds a command the server would answer as a duplicate.
  h.stream().push(eventMsg(1, 5, ids[4]));
  // runUntilIdle does not move the clock here, so the removal of ids[4] is still pending and
  // unwritten.
  h.ex.runUntilIdle();
  EXPECT_EQ(h.kv.count(fakes::MemoryKV::Kind::Write), 0u);
  EXPECT_EQ(h.storedOutbox().size(), 2u);

  // The last one: written before the empty outbox is published.
  std::vector<std::size_t> storedWhenPublished;
  // Records the stored size at the moment each state is published, proving that the write lands
  // first.
  auto watch = h.client->subscribe(
      [&](const live::ClientState&) { storedWhenPublished.push_back(h.storedOutbox().size()); });
  // This removal empties the outbox, so it is written without waiting for the pause.
  h.stream().push(eventMsg(1, 6, *sixth));
  h.ex.runUntilIdle();
  EXPECT_TRUE(h.state().outbox.empty());
  EXPECT_EQ(h.kv.count(fakes::MemoryKV::Kind::Write), 1u);
  ASSERT_FALSE(storedWhenPublished.empty());
  EXPECT_EQ(storedWhenPublished.back(), 0u);
}

TEST(Outbox, ARemovalNotYetWrittenIsNotWrittenAfterStop) {
  ClientHarness h;
  h.start();
  const auto first = h.submit();
  const auto second = h.submit();
  h.ex.runUntilIdle();
  h.stream().push(eventMsg(1, 1, *first));
  h.ex.runUntilIdle();
  h.kv.clearLog();
  // The removal of first is still waiting for its pause when stop is called.
  h.client->stop();
  h.ex.advance(2'000);
  EXPECT_EQ(h.kv.count(fakes::MemoryKV::Kind::Write), 0u);
  // Still stored: a restart resends it, and the server answers a duplicate.
  EXPECT_EQ(h.storedOutbox().size(), 2u);
}

TEST(Outbox, HeadersCarryTheAssignmentAndEachCommandsOwnActAs) {
  ClientHarness h;
  live::ClientOptions options;
  options.assignment = "as-7";
  h.start(options);
  // Only the first post fails; later ones get the default acceptance.
  h.commandReplies = {Reply::networkError()};
  h.client->setActAs("station:1:plus:2");
  // Each command keeps the act-as in force when it was submitted, not the one in force when it is
  // sent.
  h.submit();
  h.client->setActAs("moderator");
  h.submit();
  h.client->setActAs(std::nullopt);
  // Requests 2 and 4 are the two first tries; request 3 is the retry of the first, 500 ms after
  // its failure.
  h.ex.advance(1'000);
  // The first command went, failed, and went again after the switch: still as
  // the place it was given for.
  ASSERT_EQ(h.http.requests().size(), 5u);
  EXPECT_EQ(header(h.http.requests()[2], "X-Live-Assignment"), "as-7");
  EXPECT_EQ(header(h.http.requests()[2], "X-Act-As"), "station:1:plus:2");
  EXPECT_EQ(header(h.http.requests()[3], "X-Act-As"), "station:1:plus:2");
  EXPECT_EQ(header(h.http.requests()[4], "X-Act-As"), "moderator");
}

TEST(Outbox, CommandsGoOneAtATimeInSubmitOrder) {
  ClientHarness h;
  h.start();
  for (int i = 0; i < 3; ++i) {
    Reply slow = commandResult("1:" + std::to_string(i + 1), 1);
    // Each reply arrives 3 s after its request, so any overlap in sending would show up as earlier
    // times.
    slow.delayMs = 3'000;
    h.commandReplies.push_back(slow);
  }
  const auto a = h.submit();
  const auto b = h.submit();
  const auto c = h.submit();
  h.ex.advance(20'000);
  EXPECT_EQ(h.sentIds, (std::vector<std::string>{*a, *b, *c}));
  // Each post starts only once the previous reply is in: 0, then 3000, then 6000.
  EXPECT_EQ(h.times["commands"], (std::vector<int64_t>{0, 3'000, 6'000}));
}

TEST(Outbox, FailuresHoldTheQueueAndBackOffUpToTheCap) {
  Reply bare503;
  bare503.status = 503;
  // Every case is expected to count as a failure that retries, including a 200 whose body lacks a
  // resume point or is not a result object.
  const std::vector<std::pair<const char*, Reply>> cases = {
      {"503 without a body", bare503},
      {"400 with a message and no code", Reply::json(400, R"({"message":"Chyba."})")},
      {"busy", Reply::json(503, R"({"code":"busy"})")},
      {"resume point unknown", Reply::json(409, R"({"code":"resume_not_in_log"})")},
      {"a body that is not JSON", Reply::json(500, "<html>")},
      {"no connection", Reply::networkError()},
      {"accepted without a resume point",
       Reply::json(200, R"({"id":"x","events":[],"duplicate":false,"epoch":1})")},
      {"accepted with a body that is not a result", Reply::json(200, "[]")},
  };
  for (const auto& [name, reply] : cases) {
    SCOPED_TRACE(name);
    ClientHarness h;
    h.start();
    // Eight failures, one for every try within the 60 s below.
    h.commandReplies.assign(8, reply);
    const auto id = h.submit();
    h.ex.advance(60'000);
    // The gaps are 500, 1000, 2000, 4000, 8000, 15000 and 15000: the delay doubles from 500 ms and
    // stops growing at 15 s.
    EXPECT_EQ(h.times["commands"],
              (std::vector<int64_t>{0, 500, 1'500, 3'500, 7'500, 15'500, 30'500, 45'500}));
    EXPECT_EQ(h.sentIds, std::vector<std::string>(8, *id)) << "the same command each time";
  }
}

TEST(Outbox, ARequestThatNeverAnswersIsGivenUpAfterTenSeconds) {
  ClientHarness h;
  h.start();
  h.commandReplies = {Reply::noAnswer()};
  h.submit();
  h.ex.advance(9'999);
  // Request 2 is the command; at 9999 ms it is still waiting.
  EXPECT_FALSE(h.http.cancelled(2));
  h.ex.advance(1);
  // Cancelled at exactly 10000 ms, and that counts as a failure.
  EXPECT_TRUE(h.http.cancelled(2));
  h.ex.advance(500);
  // The retry follows the first backoff step, 500 ms after the cancel, and gets the default
  // acceptance.
  EXPECT_EQ(h.times["commands"], (std::vector<int64_t>{0, 10'500}));
  EXPECT_TRUE(h.state().outbox[0].ack) << "the second try went through";
}

TEST(Outbox, AnAnswerFromBehindTheHighestEpochIsNotTrusted) {
  ClientHarness h;
  // The client learns epoch 5 from the snapshot, so a reply at epoch 4 is from behind what it
  // knows.
  h.serverEpoch = 5;
  h.snapshotId = "5:10";
  h.start();
  h.commandReplies = {commandResult("4:11", 4)};
  h.submit();
  h.ex.runUntilIdle();
  ASSERT_EQ(h.state().outbox.size(), 1u);
  // The epoch-4 reply is not taken as an ack, and the command stays in the outbox.
  EXPECT_FALSE(h.state().outbox[0].ack);
  h.ex.advance(500);
  EXPECT_EQ(h.times["commands"].size(), 2u) << "the command goes again";
  ASSERT_EQ(h.state().outbox.size(), 1u);
  // The retry gets the default reply, which continues after the snapshot's seq 10.
  EXPECT_EQ(h.state().outbox[0].ack, (shared::Ref{5, 11}));
}

TEST(Outbox, AFinalRefusalDropsTheCommandAndTheNextGoesAtOnce) {
  ClientHarness h;
  h.start();
  Reply slowAccept = commandResult("1:1", 1);
  slowAccept.delayMs = 1'000;
  // The first command is refused with 422; the second is accepted, but only after 1 s.
  h.commandReplies = {Reply::json(422, R"({"code":"score_out_of_range","message":"Mimo rozsah."})"),
                      slowAccept};
  const auto first = h.submit("score.submit");
  const auto second = h.submit("score.submit");
  h.ex.runUntilIdle();
  // Both posts happen at time 0: a final refusal does not start a backoff.
  EXPECT_EQ(h.times["commands"], (std::vector<int64_t>{0, 0}));
  EXPECT_EQ(h.sentIds, (std::vector<std::string>{*first, *second}));
  ASSERT_TRUE(h.state().lastRefusal);
  EXPECT_EQ(*h.state().lastRefusal,
            (live::RefusedCommand{*first, "score.submit", "score_out_of_range", "Mimo rozsah."}));
  // The refused command is gone from memory and the store; what remains is the second, still
  // waiting for its slow answer.
  EXPECT_EQ(h.state().outbox.size(), 1u);
  EXPECT_EQ(h.storedOutbox().size(), 1u);
}

TEST(Outbox, ACommandThatGoesThroughClearsAnOlderRefusal) {
  ClientHarness h;
  h.start();
  h.commandReplies = {Reply::json(422, R"({"code":"nope"})")};
  h.submit();
  h.ex.runUntilIdle();
  ASSERT_TRUE(h.state().lastRefusal);
  // A refusal without a message records an empty message.
  EXPECT_EQ(h.state().lastRefusal->message, "");
  h.submit();
  h.ex.runUntilIdle();
  // The second submit gets the default acceptance, which clears the recorded refusal.
  EXPECT_FALSE(h.state().lastRefusal);
}

TEST(Outbox, AStaleRefusalShowsStaleUntilATrustedAcknowledgement) {
  ClientHarness h;
  h.start();
  h.commandReplies = {Reply::json(409, R"({"code":"stale_epoch"})"),
                      Reply::json(409, R"({"code":"lease_elsewhere"})")};
  h.submit();
  h.ex.runUntilIdle();
  // A stale_epoch answer marks the connection Stale.
  EXPECT_EQ(h.state().connection, Connection::Stale);
  h.ex.advance(500);
  // The retry at 500 ms is refused with lease_elsewhere, which keeps it Stale.
  EXPECT_EQ(h.state().connection, Connection::Stale);
  h.ex.advance(1'000);
  // The next retry comes 1000 ms later, as the backoff doubles, and its trusted acceptance makes
  // the connection Live.
  EXPECT_EQ(h.state().connection, Connection::Live);
}

// A submit left running, to look at before it completes.
struct SubmitOutcome {
  bool done = false;
  std::optional<std::string> id;
  std::exception_ptr error;
};

// Stores either the id or the exception, then marks done, so a test can tell a pending submit from
// a finished one.
platform::Task<void> submitInto(live::LiveClient& client, SubmitOutcome& out) {
  try {
    out.id = co_await client.submit("score.submit", json{{"points", 850}});
  } catch (...) {
    out.error = std::current_exception();
  }
  out.done = true;
}

// A write whose sync failed may still be on the disk, so a failed submit is
// told only once an outbox without it has been stored.
TEST(Outbox, ASubmitWhoseWriteFailedIsToldNotTakenOnlyOnceAnOutboxWithoutItIsStored) {
  SubmitOutcome out;
  ClientHarness h;
  h.start();
  // Failed writes still land in the store, so each failed write's content may be on disk.
  h.kv.failAlways(fakes::MemoryKV::Ops::Writes);
  h.kv.landFailedWrites(true);
  h.kv.clearLog();
  h.scope->spawn(submitInto(*h.client, out));
  h.ex.runUntilIdle();
  // The log holds at least the failed write of the command and a later retry.
  ASSERT_GE(h.kv.log().size(), 2u);
  using Change = live::KV::Change;
  const auto& failed = h.kv.log().front().changes;
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_EQ(failed[0].kind, Change::Kind::Set) << "the failed write held the command";
  EXPECT_EQ(h.kv.log().back().changes,
            (std::vector<Change>{{Change::Kind::DelPrefix, "dev1:outbox/", ""}}))
      << "the retry writes the outbox without it";
  h.ex.advance(5'000);
  // The retry that would store an outbox without the command has also failed, so the submit is not
  // yet answered.
  EXPECT_FALSE(out.done) << "no write without it is known stored yet";
  EXPECT_TRUE(h.state().outbox.empty());
  EXPECT_TRUE(h.state().storageFailing);
  EXPECT_FALSE(h.state().inputLost);
  // The command was never known to be stored, so it is never posted.
  EXPECT_EQ(h.times["commands"].size(), 0u) << "nothing goes out that was not stored";

  h.kv.heal();
  // The retry after healing stores the outbox without the command, which answers the submit with
  // StoreError.
  h.ex.advance(8'000);  // the next retry
  ASSERT_TRUE(out.done);
  EXPECT_THROW(std::rethrow_exception(out.error), live::StoreError);
  EXPECT_EQ(h.storedOutbox(), json::array());
  EXPECT_FALSE(h.state().storageFailing);
  // inputLost tells the screen that an input was not taken; it clears only through
  // dismissUnstored.
  EXPECT_TRUE(h.state().inputLost) << "stays until the screen dismissed it";
  EXPECT_EQ(h.times["commands"].size(), 0u);
  h.client->dismissUnstored();
  EXPECT_FALSE(h.state().inputLost);
}

TEST(Outbox, ASubmitWhoseWriteFailedOnceIsToldAtOnceWhenTheRetryIsStored) {
  ClientHarness h;
  h.start();
  // Only the first write fails and it lands; the retry succeeds at once.
  h.kv.failNext(1, fakes::MemoryKV::Ops::Writes);
  h.kv.landFailedWrites(true);
  EXPECT_THROW(h.submit(), live::StoreError);
  // The clock has not moved, so the retry ran with no backoff.
  EXPECT_EQ(h.ex.monotonicMs(), 0) << "no pause when the first retry is stored";
  EXPECT_EQ(h.storedOutbox(), json::array());
  EXPECT_TRUE(h.state().inputLost);
  EXPECT_FALSE(h.state().storageFailing);
  const auto next = h.submit();
  ASSERT_TRUE(next);
  h.ex.runUntilIdle();
  // Only the later submit is posted; the lost one never leaves the device.
  EXPECT_EQ(h.sentIds, std::vector<std::string>{*next});
  EXPECT_FALSE(h.state().inputLost);
}

TEST(Outbox, AnotherWriteThatStoresTheOutboxEndsTheWaitAtOnce) {
  SubmitOutcome first;
  ClientHarness h;
  h.start();
  h.kv.failAlways(fakes::MemoryKV::Ops::Writes);
  // The first submit's write keeps failing, leaving it waiting.
  h.scope->spawn(submitInto(*h.client, first));
  h.ex.advance(100);
  ASSERT_FALSE(first.done);
  h.kv.heal();
  const int64_t healedAt = h.ex.monotonicMs();
  // After healing, the second submit's write stores an outbox that lacks the first command.
  const auto second = h.submit();
  ASSERT_TRUE(second);
  h.ex.runUntilIdle();
  ASSERT_TRUE(first.done) << "the second submit stored an outbox without the first";
  // The first submit is answered by that write, without waiting for its own retry timer.
  EXPECT_EQ(h.ex.monotonicMs(), healedAt);
  EXPECT_THROW(std::rethrow_exception(first.error), live::StoreError);
  EXPECT_EQ(h.sentIds, std::vector<std::string>{*second});
}

TEST(Outbox, ASubmitStillUnknownWhenTheClientStopsIsToldNeither) {
  SubmitOutcome out;
  ClientHarness h;
  h.start();
  h.kv.failAlways(fakes::MemoryKV::Ops::Writes);
  h.scope->spawn(submitInto(*h.client, out));
  h.ex.advance(1'000);
  ASSERT_FALSE(out.done);
  // stop answers a submit whose storage is still unknown with Cancelled rather than StoreError.
  h.client->stop();
  h.ex.runUntilIdle();
  ASSERT_TRUE(out.done);
  EXPECT_THROW(std::rethrow_exception(out.error), platform::Cancelled);
  // Cancelled is not a lost input, so inputLost stays false.
  EXPECT_FALSE(h.state().inputLost);
}

TEST(Outbox, TheStorageLoopRetriesWithBackoffUntilBothKeysAreWritten) {
  ClientHarness h;
  h.start();
  h.submit();
  h.ex.runUntilIdle();
  h.kv.failAlways(fakes::MemoryKV::Ops::Writes);
  // The event settles the only command; the writes that settle it then fail.
  h.stream().push(eventMsg(1, 1, h.state().outbox[0].id));  // settling writes: fails
  h.ex.runUntilIdle();
  ASSERT_TRUE(h.state().storageFailing);
  h.kv.clearLog();
  // Three passes, with backoff steps of 500, 1000 and 2000 ms.
  h.ex.advance(500 + 1'000 + 2'000);
  // Each pass writes the epoch and stops at its failure.
  EXPECT_EQ(h.kv.count(fakes::MemoryKV::Kind::Set), 3u);
  EXPECT_EQ(h.kv.count(fakes::MemoryKV::Kind::Write), 0u);
  h.kv.heal();
  // The fourth pass, after healing, writes both keys, which ends storageFailing and empties the
  // stored outbox.
  h.ex.advance(4'000);
  EXPECT_FALSE(h.state().storageFailing);
  EXPECT_EQ(h.storedOutbox(), json::array());
}

TEST(Outbox, ARestartSendsAcknowledgedCommandsAgain) {
  const json a = {{"id", "a"},
                  {"type", "t"},
                  {"data", 1},
                  {"waitingSinceMs", 5},
                  {"ack", {{"epoch", 1}, {"seq", 4}}}};
  const json b = {{"id", "b"}, {"type", "t"}, {"data", 2}, {"waitingSinceMs", 6}, {"ack", nullptr}};
  // The same two commands are loaded from the per-key layout and from the older single-list
  // layout.
  for (const bool rows : {true, false}) {
    SCOPED_TRACE(rows ? "stored one command per key" : "stored as an earlier version's list");
    ClientHarness h;
    const int64_t before = h.ex.nowMs();
    if (rows) {
      h.kv.seed("dev1:outbox/000000000001", a);
      h.kv.seed("dev1:outbox/000000000002", b);
    } else {
      h.kv.seed("dev1:outbox", json::array({a, b}));
    }
    h.kv.seed("dev1:epoch", 3);
    // Loading happens 1 s after seeding, so a reset time differs from the stored one.
    h.ex.advance(1'000);
    h.make();
    fakes::drive(h.ex, h.client->load());
    const auto s = h.state();
    ASSERT_EQ(s.outbox.size(), 2u);
    // A stored ack is dropped on load, so the command is sent again, and its waiting time restarts
    // at the load time.
    EXPECT_FALSE(s.outbox[0].ack);
    EXPECT_EQ(s.outbox[0].waitingSinceMs, before + 1'000);
    EXPECT_EQ(s.outbox[1].waitingSinceMs, 6) << "never acknowledged: keeps its time";
    // The epoch is read from its own key.
    EXPECT_EQ(s.epoch, 3);
  }
}

// Each command is a key of its own: a submit writes its one command, however
// many wait, and the keys' order is the queue's.
TEST(Outbox, ASubmitWritesItsOwnCommandOnlyUnderAKeyThatKeepsTheOrder) {
  ClientHarness h;
  // Only loaded, not started: no run loop posts commands, so all 120 stay in the outbox.
  h.make();
  fakes::drive(h.ex, h.client->load());
  std::vector<std::string> ids;
  for (int i = 0; i < 120; ++i) {
    h.kv.clearLog();
    ids.push_back(*h.submit("score.submit", {{"points", i}}));
    // One write with one Set each time, however many commands already wait.
    ASSERT_EQ(h.kv.log().size(), 1u);
    const auto& changes = h.kv.log()[0].changes;
    ASSERT_EQ(changes.size(), 1u) << "with " << i << " waiting";
    EXPECT_EQ(changes[0].kind, live::KV::Change::Kind::Set);
    EXPECT_EQ(json::parse(changes[0].text)["id"], ids.back());
  }
  std::vector<std::string> stored;
  for (const auto& command : h.storedOutbox()) stored.push_back(command["id"]);
  EXPECT_EQ(stored, ids) << "stored in queue order, past 99 and 100";
  // Keys use twelve-digit zero-padded numbers starting at 1, so key order matches numeric order.
  EXPECT_EQ(h.kv.contents().begin()->first, "dev1:outbox/000000000001");
  EXPECT_FALSE(h.kv.contents().contains("dev1:outbox"));

  // A restart reads them back in that order, and numbers the next after them.
  h.make();
  fakes::drive(h.ex, h.client->load());
  ASSERT_EQ(h.state().outbox.size(), ids.size());
  EXPECT_EQ(h.state().outbox.back().id, ids.back());
  h.kv.clearLog();
  h.submit();
  // The new client numbers after the highest stored key, 120, so the next key is 121.
  EXPECT_EQ(h.kv.log().at(0).changes.at(0).key, "dev1:outbox/000000000121");
}

// A device updated in the middle of a competition may hold an earlier
// version's list under "dev1:outbox". The load moves its commands into keys
// of their own and deletes the list in the same write: a cut at any moment
// leaves either the list or the keys, never both or neither.
TEST(Outbox, ALoadMovesAnEarlierVersionsListIntoKeysInOneWrite) {
  auto command = [](const char* id) {
    return json{{"id", id}, {"type", "t"}, {"data", 1}, {"waitingSinceMs", 1}, {"ack", nullptr}};
  };
  using Change = live::KV::Change;
  ClientHarness h;
  // A key already there (a device that went back to an earlier version and
  // forward again): it comes first, and a command in both stays one.
  h.kv.seed("dev1:outbox/000000000007", command("a"));
  // The list repeats "a", already stored under key 7, and adds "b" and "c".
  h.kv.seed("dev1:outbox", json::array({command("a"), command("b"), command("c")}));
  h.make();
  fakes::drive(h.ex, h.client->load());
  std::vector<std::string> ids;
  for (const auto& p : h.state().outbox) ids.push_back(p.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"a", "b", "c"}));
  ASSERT_EQ(h.kv.count(fakes::MemoryKV::Kind::Write), 1u);
  // The duplicate "a" is not written again; "b" and "c" take the numbers after the highest
  // existing key, 7, and the same write deletes the list.
  EXPECT_EQ(
      h.kv.log().back().changes,
      (std::vector<Change>{{Change::Kind::Set, "dev1:outbox/000000000008", command("b").dump()},
                           {Change::Kind::Set, "dev1:outbox/000000000009", command("c").dump()},
                           {Change::Kind::Del, "dev1:outbox", ""}}));
  EXPECT_EQ(h.storedOutbox(), json::array({command("a"), command("b"), command("c")}));
  EXPECT_FALSE(h.kv.contents().contains("dev1:outbox"));

  // A list that is empty is deleted all the same.
  ClientHarness empty;
  empty.kv.seed("dev1:outbox", json::array());
  empty.make();
  fakes::drive(empty.ex, empty.client->load());
  // Nothing is written in its place, so the store ends empty.
  EXPECT_TRUE(empty.kv.contents().empty());
}

TEST(Outbox, AMoveThatFailsFailsTheLoadAndKeepsTheList) {
  const json list = json::array(
      {{{"id", "a"}, {"type", "t"}, {"data", 1}, {"waitingSinceMs", 1}, {"ack", nullptr}}});
  for (const bool landed : {false, true}) {
    SCOPED_TRACE(landed ? "the failed write landed" : "the failed write did not land");
    ClientHarness h;
    h.kv.seed("dev1:outbox", list);
    // The one write that moves the list fails; landed decides whether its changes reached the
    // store anyway.
    h.kv.failNext(1, fakes::MemoryKV::Ops::Writes);
    h.kv.landFailedWrites(landed);
    h.make();
    EXPECT_THROW(fakes::drive(h.ex, h.client->load()), live::StoreError);
    EXPECT_TRUE(h.state().storageFailing);
    // If the failed write landed, the list is gone and its command is under a key; if not, the
    // list is still there and no key exists.
    EXPECT_EQ(h.kv.contents().contains("dev1:outbox"), !landed);
    EXPECT_EQ(h.storedOutbox().size(), landed ? 1u : 0u);
    // A client whose load failed refuses submits with logic_error.
    EXPECT_THROW(fakes::drive(h.ex, h.client->submit("t", 1)), std::logic_error);

    // A second load succeeds from either layout and leaves one command "a" under a key.
    fakes::drive(h.ex, h.client->load());
    EXPECT_FALSE(h.state().storageFailing);
    ASSERT_EQ(h.state().outbox.size(), 1u);
    EXPECT_EQ(h.state().outbox[0].id, "a");
    EXPECT_FALSE(h.kv.contents().contains("dev1:outbox"));
    EXPECT_EQ(h.storedOutbox().size(), 1u);
  }
}

// What a failed write carried may or may not be on the disk, so the next
// write stores the whole outbox, and the store counts as failing until that
// one is stored, even when a write issued before it succeeds meanwhile.
TEST(Outbox, AfterAFailedWriteTheNextStoresTheWholeOutbox) {
  using Change = live::KV::Change;
  SubmitOutcome third;
  ClientHarness h;
  h.make();
  fakes::drive(h.ex, h.client->load());
  const auto first = h.submit();
  const auto second = h.submit();
  // Writes are held until released, so the test decides when each one completes.
  h.kv.hold(true);
  h.kv.failNext(1, fakes::MemoryKV::Ops::Writes);
  h.scope = std::make_unique<platform::TaskScope>();
  h.scope->spawn(submitInto(*h.client, third));  // its write fails
  SubmitOutcome fourth;
  h.scope->spawn(submitInto(*h.client, fourth));  // its write will succeed
  h.ex.runUntilIdle();
  // The third's and the fourth's writes are both held; both commands are already in memory.
  ASSERT_EQ(h.kv.held(), 2u);
  ASSERT_EQ(h.state().outbox.size(), 4u);
  const std::string fourthId = h.state().outbox.back().id;
  // Releasing the first held write fails it; the client drops the third command and issues a
  // rewrite of the whole outbox.
  h.kv.release();  // the failure: the third is taken back, the outbox rewritten
  h.ex.runUntilIdle();
  EXPECT_TRUE(h.state().storageFailing);
  ASSERT_EQ(h.kv.held(), 2u);
  const auto& rewrite = h.kv.log().back().changes;
  ASSERT_EQ(rewrite.size(), 4u);
  // The rewrite deletes every outbox key, then sets the remaining three in order.
  EXPECT_EQ(rewrite[0], (Change{Change::Kind::DelPrefix, "dev1:outbox/", ""}));
  EXPECT_EQ(json::parse(rewrite[1].text)["id"], *first);
  EXPECT_EQ(json::parse(rewrite[2].text)["id"], *second);
  EXPECT_EQ(json::parse(rewrite[3].text)["id"], fourthId);
  h.kv.release();  // the fourth's own write
  h.ex.runUntilIdle();
  ASSERT_TRUE(fourth.done);
  EXPECT_EQ(fourth.id, fourthId);
  // The fourth's own write succeeds and answers its submit, but the store still counts as failing
  // until the rewrite is stored.
  EXPECT_TRUE(h.state().storageFailing) << "the whole outbox is not yet known stored";
  EXPECT_FALSE(third.done);
  // Once the rewrite is stored, the third submit is answered with StoreError and the failing state
  // ends.
  h.kv.release();  // the rewrite
  h.ex.runUntilIdle();
  EXPECT_FALSE(h.state().storageFailing);
  ASSERT_TRUE(third.done);
  EXPECT_THROW(std::rethrow_exception(third.error), live::StoreError);
  std::vector<std::string> stored;
  for (const auto& command : h.storedOutbox()) stored.push_back(command["id"]);
  EXPECT_EQ(stored, (std::vector<std::string>{*first, *second, fourthId}));
}

TEST(Outbox, ALoadThatFailsShowsStorageFailingAndWritesNothing) {
  ClientHarness h;
  // Only the first store operation fails, which here is a read during load.
  h.kv.failNext(1);
  h.make();
  EXPECT_THROW(fakes::drive(h.ex, h.client->load()), live::StoreError);
  EXPECT_TRUE(h.state().storageFailing);
  EXPECT_THROW(fakes::drive(h.ex, h.client->submit("t", 1)), std::logic_error);
  fakes::drive(h.ex, h.client->load());
  EXPECT_FALSE(h.state().storageFailing);
  // The failed load and the refused submit write nothing.
  EXPECT_EQ(h.kv.count(fakes::MemoryKV::Kind::Write), 0u);
}

TEST(Outbox, AnUnreadableStoredOutboxIsNeverReplaced) {
  for (const char* key : {"dev1:outbox", "dev1:outbox/000000000001"}) {
    SCOPED_TRACE(key);
    ClientHarness h;
    const json unreadable =
        std::string(key) == "dev1:outbox" ? json::array({{{"id", 5}}}) : json{{"id", 5}};
    h.kv.seed(key, unreadable);
    h.make();
    EXPECT_THROW(fakes::drive(h.ex, h.client->load()), live::StoreError);
    EXPECT_TRUE(h.state().storageFailing);
    // The unreadable value is left exactly as stored, and nothing is written over it.
    EXPECT_EQ(h.kv.contents().at(key), unreadable);
    EXPECT_EQ(h.kv.count(fakes::MemoryKV::Kind::Write), 0u);
  }
}

TEST(Outbox, ARevokedOrStoppedClientTakesNothingAndWritesNothing) {
  for (const bool revoke : {true, false}) {
    ClientHarness h;
    h.start();
    if (revoke) {
      // The command post is answered 401 device_revoked, which marks the client Revoked.
      h.commandReplies = {Reply::json(401, R"({"code":"device_revoked"})")};
      h.submit();
      h.ex.runUntilIdle();
      ASSERT_EQ(h.state().connection, Connection::Revoked);
    } else {
      h.client->stop();
    }
    h.kv.clearLog();
    // Either way submit returns no id, and nothing is read or written in the next 60 s.
    EXPECT_EQ(h.submit(), std::nullopt);
    h.ex.advance(60'000);
    EXPECT_TRUE(h.kv.log().empty());
  }
}

// Screens keep the states they were given; the client's later changes of a
// command must not reach into them.
TEST(Outbox, AStateOnceGivenNeverChanges) {
  ClientHarness h;
  h.start();
  // The first post never answers, so both commands are still unacknowledged in kept.
  h.commandReplies = {Reply::noAnswer()};
  const auto first = h.submit();
  const auto second = h.submit();
  const live::ClientState kept = h.state();
  ASSERT_EQ(kept.outbox.size(), 2u);
  h.commandReplies = {commandResult("1:1", 1)};
  // The first try is cancelled at 10000 ms and the retry at 10500 gets "1:1".
  h.ex.advance(10'500);  // the first goes again and is acknowledged
  ASSERT_TRUE(h.state().outbox[0].ack);
  EXPECT_FALSE(kept.outbox[0].ack);
  h.stream().push(eventMsg(1, 1, *first));
  h.ex.runUntilIdle();
  // The second may already have been sent and settled, so either result is accepted.
  ASSERT_TRUE(h.state().outbox.empty() || h.state().outbox[0].id == *second);
  // The copy taken earlier still shows both commands, neither acknowledged.
  ASSERT_EQ(kept.outbox.size(), 2u);
  EXPECT_EQ(kept.outbox[0].id, *first);
  EXPECT_EQ(kept.outbox[1].id, *second);
  EXPECT_FALSE(kept.outbox[1].ack);
}

TEST(Outbox, SubscribersHearEveryPublishedStateInOrder) {
  ClientHarness h;
  h.start();
  h.published.clear();
  std::vector<int> order;
  // Subscribers are called in the order they subscribed.
  auto first = h.client->subscribe([&](const live::ClientState&) { order.push_back(1); });
  auto second = h.client->subscribe([&](const live::ClientState&) { order.push_back(2); });
  h.submit();
  // submit has published the state with its command before it returns.
  EXPECT_EQ(h.published.back().outbox.size(), 1u);
  ASSERT_GE(order.size(), 2u);
  EXPECT_EQ((std::vector<int>{order[0], order[1]}), (std::vector<int>{1, 2}));
  // Resetting a subscription stops its deliveries.
  first.reset();
  order.clear();
  // dismissRefusal publishes a state even with no refusal shown; only the remaining subscriber
  // hears it.
  h.client->dismissRefusal();
  EXPECT_EQ(order, (std::vector<int>{2}));
}

}  // namespace
