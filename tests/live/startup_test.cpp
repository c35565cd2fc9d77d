/*
 * Checks, on a virtual clock, how the app starts up and how a paired device runs. It covers the
 * retry helper's growing pauses and its cancellation, how stored identity and pairing choose the
 * first situation, and the moves between situations. It also covers how a paired device loads,
 * runs its live client, and forgets its stored pairing when revoked or unpaired. Each test builds
 * a fresh harness whose executor, key-value store and model share one clock, so advance and
 * runUntilIdle decide exactly when storage reads, retries and requests land. Store faults are
 * armed with failNext, failAlways and hold before the step they should hit.
 */
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/paired_logic.hpp"
#include "app/routing_logic.hpp"
#include "fakes/device_records.hpp"
#include "live/client_fixture.hpp"
#include "live/store.hpp"
#include "platform/async.hpp"

namespace velto::testing {
namespace {

using app::AppModel;
using app::PairedDevice;
using app::Situation;

// Runs `attempt` failures times before it succeeds and records when each
// attempt started and when each failure was told.
struct RetryProbe {
  // The one clock that the retry helper waits on and the attempt reads, so every recorded time is
  // an exact millisecond of simulated time.
  fakes::VirtualExecutor ex;
  // How many attempts throw before one returns; zero lets the first attempt succeed.
  int failures = 0;
  std::vector<int64_t> attempts;
  std::vector<int64_t> told;

  // Returns the handle the tests cancel through; both lambdas capture this probe, so the probe
  // must outlive the retrying.
  std::unique_ptr<app::Retry> start() {
    return app::retrying(
        ex,
        [this](app::StillWanted) -> platform::Task<void> {
          attempts.push_back(ex.monotonicMs());
          // attempts already holds this attempt, so with failures = 8 attempts one to eight throw
          // and the ninth returns.
          if (static_cast<int>(attempts.size()) <= failures) throw std::runtime_error("no");
          co_return;
        },
        [this](std::exception_ptr) { told.push_back(ex.monotonicMs()); });
  }
};

// Each pause doubles from 500 ms and stops growing at 15 000 ms: 500, 1 000, 2 000, 4 000, 8 000,
// then 15 000 where doubling would give 16 000. That puts the nine attempts at the listed times;
// 200 000 ms is far past the ninth, which succeeds, and no tenth follows.
TEST(Retrying, PausesDoubleFrom500MsUpTo15SecondsWithoutLimit) {
  RetryProbe probe;
  probe.failures = 8;
  auto retry = probe.start();
  probe.ex.advance(200'000);
  EXPECT_EQ(probe.attempts,
            (std::vector<int64_t>{0, 500, 1'500, 3'500, 7'500, 15'500, 30'500, 45'500, 60'500}));
  // Eight failures are told; the successful ninth attempt is not.
  EXPECT_EQ(probe.told.size(), 8u);
}

TEST(Retrying, CancelStopsThePauseAndAnAttemptUnderWayIsNoLongerWanted) {
  RetryProbe probe;
  probe.failures = 1;
  auto retry = probe.start();
  // At 100 ms the first attempt has failed and the 500 ms pause is under way.
  probe.ex.advance(100);
  retry->cancel();
  // Long enough for several more attempts had the cancel not stopped the pause.
  probe.ex.advance(60'000);
  EXPECT_EQ(probe.attempts.size(), 1u);

  // A separate executor, so the slow attempt's sleep is the only thing on this clock.
  fakes::VirtualExecutor ex;
  std::vector<bool> wantedAfter;
  auto slow = app::retrying(ex,
                            [&](app::StillWanted stillWanted) -> platform::Task<void> {
                              co_await platform::sleep(ex, 1'000);
                              wantedAfter.push_back(stillWanted());
                            },
                            {});
  ex.advance(500);
  // Cancelled halfway through the 1 000 ms sleep: the attempt still wakes and finishes, but
  // stillWanted then answers false.
  slow->cancel();
  ex.advance(1'000);
  EXPECT_EQ(wantedAfter, std::vector<bool>{false});
}

shared::Role role() {
  shared::Role r;
  r.competition_id = "c1";
  r.competition_name = "Jarní pohár";
  r.competition_status = "running";
  r.device_id = "dev1";
  r.assignment_id = "as1";
  r.function = "moderator";
  return r;
}

// ex, kv and model are declared in the order they depend on one another, since members are built
// in declaration order and kv needs ex while model needs both.
struct ModelHarness {
  fakes::VirtualExecutor ex;
  fakes::MemoryKV kv{ex};
  AppModel model{kv, ex};
  int changes = 0;

  ModelHarness() {
    model.onChange([this] { ++changes; });
  }
};

// Each start-up attempt makes two reads, so failNext(4) fails the attempts at 0 and 500 ms. The
// log holds 2 entries until 500 ms and 4 until 1 500 ms, and the third attempt, after a 1 000 ms
// pause, succeeds.
TEST(StartUp, StorageFailingTwiceShowsTheNoticeAndRetriesAfter500ThenAfter1000Ms) {
  ModelHarness h;
  h.kv.failNext(4);  // both reads of the first two attempts
  h.kv.seed("identity", fakes::testIdentity());
  h.model.start();
  h.ex.runUntilIdle();
  // While storage fails, the model stays Loading and shows the notice rather than picking a
  // situation.
  EXPECT_EQ(h.model.situation(), Situation::Loading);
  EXPECT_TRUE(h.model.storageFailing());
  h.ex.advance(499);
  EXPECT_EQ(h.kv.log().size(), 2u);
  h.ex.advance(1);
  EXPECT_EQ(h.kv.log().size(), 4u);
  EXPECT_TRUE(h.model.storageFailing());
  h.ex.advance(999);
  EXPECT_EQ(h.kv.log().size(), 4u);
  h.ex.advance(1);
  // The third attempt clears the notice and, with only an identity stored, settles on Waiting.
  EXPECT_FALSE(h.model.storageFailing());
  EXPECT_EQ(h.model.situation(), Situation::Waiting);
}

// A stored pairing alone is enough for Paired, and a pairing of the wrong shape counts as none.
TEST(StartUp, WhatIsStoredDecidesTheSituation) {
  struct Case {
    const char* name;
    bool withPairing;
    bool withIdentity;
    nlohmann::json broken;  // a stored value of the wrong shape under "pairing"
    Situation expected;
  };
  const std::vector<Case> cases = {
      {"nothing", false, false, nullptr, Situation::Unpaired},
      {"an identity", false, true, nullptr, Situation::Waiting},
      {"a pairing and an identity", true, true, nullptr, Situation::Paired},
      {"a pairing alone", true, false, nullptr, Situation::Paired},
      {"a broken pairing", false, true, nlohmann::json{{"server", 3}}, Situation::Waiting},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ModelHarness h;
    if (c.withPairing) h.kv.seed("pairing", fakes::testPairing("checkin"));
    if (c.withIdentity) h.kv.seed("identity", fakes::testIdentity());
    // Seeded last, the broken value replaces any good pairing under the same key.
    if (!c.broken.is_null()) h.kv.seed("pairing", c.broken);
    h.model.start();
    h.ex.runUntilIdle();
    EXPECT_EQ(h.model.situation(), c.expected);
    // Whether a role may be lost follows only whether an identity is stored, whatever the
    // situation.
    EXPECT_EQ(h.model.mayLoseRole(), c.withIdentity);
  }
}

TEST(StartUp, TransitionsBetweenTheSituations) {
  ModelHarness h;
  h.model.start();
  h.ex.runUntilIdle();
  ASSERT_EQ(h.model.situation(), Situation::Unpaired);

  // The wait screen learns the device is gone: pairing again, with the banner.
  h.kv.seed("identity", fakes::testIdentity());
  // The identity is seeded first so that gone below has a stored identity to delete.
  h.model.paired(fakes::testIdentity());
  EXPECT_EQ(h.model.situation(), Situation::Waiting);
  // Gone deletes the stored identity and raises the revoked banner, unlike unpaired at the end.
  h.model.gone();
  h.ex.runUntilIdle();
  EXPECT_EQ(h.model.situation(), Situation::Unpaired);
  EXPECT_TRUE(h.model.revoked());
  EXPECT_FALSE(h.kv.contents().contains("identity"));

  // Pairing anew clears the banner; a role taken is stored without waiting.
  h.model.paired(fakes::testIdentity());
  EXPECT_FALSE(h.model.revoked());
  // The situation changes at once; the pairing is written only when the loop runs.
  h.model.tookRole(role());
  EXPECT_EQ(h.model.situation(), Situation::Paired);
  h.ex.runUntilIdle();
  ASSERT_TRUE(h.kv.contents().contains("pairing"));
  EXPECT_EQ(h.kv.contents().at("pairing").at("assignment_id"), "as1");
  EXPECT_EQ(h.kv.contents().at("pairing").at("function"), "moderator");

  // Losing the role falls back to Waiting, as the identity is still known.
  h.model.roleLost();
  EXPECT_EQ(h.model.situation(), Situation::Waiting);

  h.model.tookRole(role());
  h.kv.seed("identity", fakes::testIdentity());
  // Unpairing from a held role also deletes the identity but raises no banner.
  h.model.unpaired();
  h.ex.runUntilIdle();
  EXPECT_EQ(h.model.situation(), Situation::Unpaired);
  EXPECT_FALSE(h.model.revoked());
  EXPECT_FALSE(h.kv.contents().contains("identity"));
}

TEST(StartUp, AFailedSaveOfTheTakenRoleStillRunsTheRole) {
  ModelHarness h;
  h.kv.seed("identity", fakes::testIdentity());
  h.model.start();
  h.ex.runUntilIdle();
  // Only writes fail from here on; start-up's reads above already succeeded.
  h.kv.failAlways(fakes::MemoryKV::Ops::Writes);
  h.model.tookRole(role());
  h.ex.runUntilIdle();
  // A failed save does not undo the switch to Paired; the pairing is just not stored.
  EXPECT_EQ(h.model.situation(), Situation::Paired);
  EXPECT_FALSE(h.kv.contents().contains("pairing"));
}

// A paired device against the scripted server of the client tests.
struct PairedHarness : ClientHarness {
  std::unique_ptr<PairedDevice> device;
  int lost = 0;
  int unpaired = 0;
  std::vector<live::ClientState> states;

  // Passing false leaves onLost unset, as for a device with no identity to fall back on.
  void open(live::Pairing p, bool withOnLost = true) {
    PairedDevice::Callbacks callbacks;
    if (withOnLost) callbacks.onLost = [this] { ++lost; };
    callbacks.onUnpaired = [this] { ++unpaired; };
    callbacks.onState = [this](const live::ClientState& s) { states.push_back(s); };
    // The device shares the client harness's store, clock and scripted HTTP, so faults armed on
    // them reach its load and its client.
    device = std::make_unique<PairedDevice>(kv, ex, http, std::move(p), std::move(callbacks));
  }

  std::vector<std::string> paths() const {
    std::vector<std::string> out;
    for (const auto& r : http.requests()) out.push_back(r.url);
    return out;
  }

  // Members are destroyed in reverse declaration order, so device, declared first, would outlive
  // lost, unpaired and states, which its callbacks reach through this; resetting it here destroys
  // it first.
  ~PairedHarness() { device.reset(); }
};

TEST(Paired, AStoredRoleRunsWithoutAskingThePairingEndpoints) {
  PairedHarness h;
  h.open(fakes::testPairing("checkin"));
  h.ex.advance(100);
  ASSERT_TRUE(h.device->state());
  EXPECT_EQ(h.device->state()->connection, live::Connection::Live);
  EXPECT_TRUE(h.device->keepAwake());
  // With a pairing already stored, no request may touch the pair or me endpoints.
  for (const auto& url : h.paths()) {
    EXPECT_EQ(url.find("/api/live/pair"), std::string::npos) << url;
    EXPECT_EQ(url.find("/api/live/me"), std::string::npos) << url;
  }
}

TEST(Paired, TheClientRunsOnlyAfterItsLoadSucceeded) {
  PairedHarness h;
  h.kv.seed("dev1:outbox", nlohmann::json::array());
  // The two failed loads start at 0 and 500 ms, and the third starts at 1 500 ms after a 1 000 ms
  // pause, so no request goes out before 1 500 ms.
  h.kv.failNext(2);  // the outbox read of the first two loads
  h.open(fakes::testPairing("checkin"));
  h.ex.advance(1'499);
  EXPECT_TRUE(h.http.requests().empty());
  h.ex.advance(1);
  EXPECT_FALSE(h.http.requests().empty());
  EXPECT_EQ(h.device->state()->connection, live::Connection::Live);
}

TEST(Paired, ADebugDeviceStartsAsWhomItLastActedAsOrAsNobody) {
  struct Case {
    const char* name;
    bool readFails;
    std::optional<std::string> expected;
  };
  for (const auto& c : std::vector<Case>{{"stored", false, "checkin"}, {"unreadable", true, {}}}) {
    SCOPED_TRACE(c.name);
    PairedHarness h;
    h.kv.seed("dev1:act-as", "checkin");
    // The load reads the outbox's commands, an earlier version's outbox list
    // and the epoch; the act-as read comes fourth.
    h.kv.hold(true);
    h.open(fakes::testPairing("debug"));
    // Releases the first two held load reads one at a time, running the loop after each.
    for (int read = 0; read < 2; ++read) {
      h.kv.release();
      h.ex.runUntilIdle();
    }
    // Holding is switched off before the failure is armed, so that the failure lands on the fourth
    // read.
    h.kv.hold(false);
    if (c.readFails) h.kv.failNext(1);
    h.kv.release();
    h.ex.advance(100);
    ASSERT_GE(h.kv.log().size(), 4u);
    // The fourth logged read is the act-as read, failed only in the unreadable case.
    EXPECT_EQ(h.kv.log()[3].key, "dev1:act-as");
    EXPECT_EQ(h.kv.log()[3].failed, c.readFails);
    ASSERT_FALSE(h.http.requests().empty());
    // An unreadable act-as read starts the client acting as nobody instead of failing the load.
    EXPECT_EQ(header(h.http.requests().front(), "X-Act-As"), c.expected);
  }
}

TEST(Paired, ARevokedRoleIsForgottenThenReportedLost) {
  PairedHarness h;
  h.kv.seed("pairing", fakes::testPairing("checkin"));
  h.open(fakes::testPairing("checkin"));
  h.ex.advance(100);
  h.stream().push("event: revoked\ndata: {}\n\n");
  h.ex.advance(100);
  // With onLost set, a revocation forgets the stored pairing, reports the loss once and stops
  // keeping the screen awake.
  EXPECT_EQ(h.lost, 1);
  EXPECT_FALSE(h.device->keepAwake());
  EXPECT_FALSE(h.kv.contents().contains("pairing"));
}

TEST(Paired, WithoutAnIdentityARevokedDeviceStaysRevoked) {
  PairedHarness h;
  h.kv.seed("pairing", fakes::testPairing("checkin"));
  h.open(fakes::testPairing("checkin"), false);
  h.ex.advance(100);
  h.stream().push("event: revoked\ndata: {}\n\n");
  h.ex.advance(100);
  EXPECT_EQ(h.lost, 0);
  // Without onLost the device stays in Revoked and keeps its pairing until unpair is called.
  EXPECT_EQ(h.device->state()->connection, live::Connection::Revoked);
  EXPECT_TRUE(h.kv.contents().contains("pairing"));
  h.device->unpair();
  h.ex.advance(100);
  EXPECT_EQ(h.unpaired, 1);
  EXPECT_FALSE(h.kv.contents().contains("pairing"));
}

TEST(Paired, UnpairWhileTheOutboxIsBeingWrittenLeavesItDeleted) {
  PairedHarness h;
  h.kv.seed("pairing", fakes::testPairing("checkin"));
  h.open(fakes::testPairing("checkin"));
  h.ex.advance(100);
  // Store writes are held from here, so the submit's outbox write is still unfinished when unpair
  // runs.
  h.kv.hold(true);
  platform::TaskScope submits;
  submits.spawn([](live::LiveClient& client) -> platform::Task<void> {
    co_await client.submit("score.submit", {{"points", 850}});
  }(h.device->client()));
  ASSERT_EQ(h.kv.valuesUnder("dev1:outbox/").size(), 1u);
  h.device->unpair();
  // The second unpair is not reported again: unpaired counts one.
  h.device->unpair();
  h.kv.hold(false);
  // Letting the held writes finish after unpair must not bring the outbox entry back.
  h.kv.releaseAll();
  h.ex.advance(100);
  EXPECT_EQ(h.unpaired, 1);
  EXPECT_TRUE(h.kv.valuesUnder("dev1:outbox").empty());
  EXPECT_FALSE(h.kv.contents().contains("pairing"));
  // A minute later nothing has been written under the outbox again.
  h.ex.advance(60'000);
  EXPECT_TRUE(h.kv.valuesUnder("dev1:outbox").empty());
}

}  // namespace
}  // namespace velto::testing
