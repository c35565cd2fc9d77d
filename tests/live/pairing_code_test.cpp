// Issuing a pairing code from IT's screen: the hash goes out through the
// outbox, the code shows only once the server has its pairing, and it counts
// down on the executor's clock.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "live/client_fixture.hpp"
#include "screens/it/it_logic.hpp"
#include "screens/qr_logic.hpp"
#include "shared/live/pairing.hpp"

using namespace velto;
using namespace velto::testing;
using screens::it::IssuedState;
using screens::it::PairingCodeIssuer;

namespace {

// Both the issuer and the expected QR text use this server.
constexpr const char* kServer = "http://localhost:8080";

// Starts an issue without driving it, so a test can observe the issuer while the issue is still
// being stored.
platform::Task<void> issueInto(PairingCodeIssuer& issuer, bool& out) {
  out = co_await issuer.issue();
}

// The shown form is four characters, a dash and four more, and normalizing it gives exactly those
// eight characters without the dash.
bool shownForm(const std::string& code) {
  if (code.size() != 9 || code[4] != '-') return false;
  return shared::normalizePairingCode(code) == code.substr(0, 4) + code.substr(5);
}

struct IssuerHarness : ClientHarness {
  // Running, or only loaded: a loaded client stores commands and sends none.
  explicit IssuerHarness(bool run = true) {
    if (run) {
      start();
    } else {
      make();
      fakes::drive(ex, client->load());
    }
    issuer = std::make_unique<PairingCodeIssuer>(*client, kServer, ex);
    // changes counts every notification, which the countdown test uses as its count of ticks.
    told = issuer->subscribe([this] { ++changes; });
  }
  // Resetting in the body drops the issuer before the told subscription, which as a later member
  // would otherwise be destroyed first.
  ~IssuerHarness() { issuer.reset(); }

  bool issue() { return fakes::drive(ex, issuer->issue()); }
  // Derives the shown state from the issuer together with the client's current state.
  std::optional<IssuedState> issued() const { return issuer->state(state()); }

  std::unique_ptr<PairingCodeIssuer> issuer;
  live::Subscription told;
  int changes = 0;
};

TEST(PairingCode, OnlyTheHashGoesOutAndTheCodeShowsOnceTheServerHasIt) {
  IssuerHarness h;
  EXPECT_EQ(h.issued(), std::nullopt);
  ASSERT_TRUE(h.issue());
  ASSERT_TRUE(h.issuer->issued());
  const screens::it::Issued issued = *h.issuer->issued();
  EXPECT_TRUE(shownForm(issued.code)) << issued.code;
  // The expiry is fixed when the code is issued, PAIRING_CODE_TTL_MS after the executor's time at
  // that moment.
  EXPECT_EQ(issued.expiresAtMs, h.ex.nowMs() + screens::it::PAIRING_CODE_TTL_MS);
  EXPECT_FALSE(h.issuer->failed());
  EXPECT_EQ(screens::decodeFrame(issued.qr.rgba, issued.qr.size, issued.qr.size),
            shared::pairingQrText(kServer, issued.code))
      << "the QR names the server the device is paired with";

  ASSERT_EQ(h.state().outbox.size(), 1u);
  EXPECT_EQ(h.state().outbox[0].id, issued.id);
  // A code only queued in the outbox is Sending, never shown as valid.
  EXPECT_EQ(h.issued(), IssuedState::Sending) << "not shown before the server has it";

  h.ex.runUntilIdle();
  ASSERT_EQ(h.sentIds, (std::vector<std::string>{issued.id}));
  const auto& post = h.http.requests().back();
  const json body = json::parse(post.body->text);
  EXPECT_EQ(body.at("type"), "device.pairing_create");
  EXPECT_EQ(body.at("data"), (json{{"code_hash", shared::hashPairingCode(issued.code)}}));
  const std::string wire = shared::normalizePairingCode(issued.code);
  // Neither any URL nor any body carries the normalized code; the server sees only its hash.
  for (const auto& request : h.http.requests()) {
    EXPECT_EQ(request.url.find(wire), std::string::npos);
    if (request.body) EXPECT_EQ(request.body->text.find(wire), std::string::npos);
  }

  // The pairing_created event for the command's id is what makes the code Valid.
  h.stream().push(eventMsg(1, 1, issued.id, "device.pairing_created"));
  h.ex.runUntilIdle();
  EXPECT_EQ(h.issued(), IssuedState::Valid);
}

TEST(PairingCode, TheTenMinutesCountDownASecondAtATime) {
  IssuerHarness h;
  ASSERT_TRUE(h.issue());
  const auto id = h.issuer->issued()->id;
  h.ex.runUntilIdle();
  h.stream().push(eventMsg(1, 1, id, "device.pairing_created"));
  h.ex.runUntilIdle();
  // 600 seconds, the ten minutes.
  EXPECT_EQ(h.issuer->secondsLeft(), 600);

  const int before = h.changes;
  // 55 seconds give 55 ticks and leave 545 seconds, shown as 9:05.
  h.ex.advance(55'000);
  EXPECT_EQ(h.changes - before, 55) << "one tick a second";
  EXPECT_EQ(h.issuer->secondsLeft(), 545);
  EXPECT_EQ(screens::it::formatLeft(h.issuer->secondsLeft()), "9:05");
  EXPECT_EQ(h.issued(), IssuedState::Valid);

  // After 599 seconds in all, one second is left.
  h.ex.advance(544'000);
  EXPECT_EQ(screens::it::formatLeft(h.issuer->secondsLeft()), "0:01");
  EXPECT_EQ(h.issued(), IssuedState::Valid);
  h.ex.advance(1'000);
  EXPECT_EQ(h.issuer->secondsLeft(), 0);
  EXPECT_EQ(h.issued(), IssuedState::Expired);
  EXPECT_EQ(h.changes - before, 600);

  // Ticking stops at zero: 600 ticks in total, and none during the next minute.
  h.ex.advance(60'000);
  EXPECT_EQ(h.changes - before, 600) << "the clock stops once no second is left";
}

TEST(PairingCode, ACodeStillInTheOutboxAfterTenMinutesIsSending) {
  IssuerHarness h(false);
  ASSERT_TRUE(h.issue());
  // 700 seconds take the count past zero, but because the server never confirmed, the code stays
  // Sending rather than Expired.
  h.ex.advance(700'000);
  EXPECT_TRUE(h.sentIds.empty());
  EXPECT_EQ(h.issuer->secondsLeft(), 0);
  EXPECT_EQ(h.issued(), IssuedState::Sending);
}

TEST(PairingCode, ARefusedCodeStaysRefused) {
  IssuerHarness h;
  h.commandReplies = {Reply::json(409, R"({"code":"not_running","message":"Soutěž neprobíhá."})")};
  ASSERT_TRUE(h.issue());
  h.ex.runUntilIdle();
  ASSERT_TRUE(h.state().lastRefusal);
  EXPECT_EQ(h.state().lastRefusal->message, "Soutěž neprobíhá.");
  EXPECT_EQ(h.issued(), IssuedState::Refused);
  // Refused takes precedence over the expiry.
  h.ex.advance(700'000);
  EXPECT_EQ(h.issued(), IssuedState::Refused) << "even after ten minutes";
}

TEST(PairingCode, ACodeThatCannotBeStoredFailsAndTheNextAttemptClearsIt) {
  IssuerHarness h;
  // Only the next write fails, the one that would store the command.
  h.kv.failNext(1, fakes::MemoryKV::Ops::Writes);
  EXPECT_FALSE(h.issue());
  EXPECT_TRUE(h.issuer->failed());
  EXPECT_FALSE(h.issuer->issued());
  EXPECT_TRUE(h.state().outbox.empty());

  h.kv.heal();
  // This is twenty seconds after the failure, and the next attempt alone clears the failed flag.
  h.ex.advance(20'000);
  ASSERT_TRUE(h.issue());
  EXPECT_FALSE(h.issuer->failed());
  EXPECT_TRUE(h.issuer->issued());

  // Clearing removes the code, the failure and the shown state, and stops the ticks.
  h.issuer->clear();
  h.ex.runUntilIdle();
  EXPECT_FALSE(h.issuer->issued());
  EXPECT_FALSE(h.issuer->failed());
  EXPECT_EQ(h.issuer->state(h.state()), std::nullopt);
  const int before = h.changes;
  h.ex.advance(5'000);
  EXPECT_EQ(h.changes, before) << "a cleared code no longer ticks";
}

TEST(PairingCode, ARevokedDeviceIssuesNothingAndNothingChanges) {
  IssuerHarness h;
  h.commandReplies = {Reply::json(401, R"({"code":"device_revoked"})")};
  ASSERT_TRUE(h.issue());
  const screens::it::Issued first = *h.issuer->issued();
  h.ex.runUntilIdle();
  ASSERT_EQ(h.state().connection, live::Connection::Revoked);

  // A revoked client issues nothing. This is not marked failed, and the first code is kept.
  EXPECT_FALSE(h.issue());
  EXPECT_FALSE(h.issuer->failed());
  EXPECT_EQ(h.issuer->issued(), first);
}

TEST(PairingCode, OneIssueAtATime) {
  IssuerHarness h;
  // Held KV writes wait until released, so the first issue stays in its storing step.
  h.kv.hold(true);
  platform::TaskScope scope;
  bool first = false;
  scope.spawn(issueInto(*h.issuer, first));
  EXPECT_TRUE(h.issuer->issuing());
  // While one issue is storing, a second returns false at once and queues nothing.
  EXPECT_FALSE(h.issue()) << "a second press while the first is being stored";
  h.kv.releaseAll();
  h.kv.hold(false);
  h.ex.runUntilIdle();
  EXPECT_TRUE(first);
  EXPECT_FALSE(h.issuer->issuing());
  EXPECT_EQ(h.state().outbox.size(), 1u);
}

TEST(PairingCode, AScreenMayDropTheHolderFromItsCallback) {
  IssuerHarness h;
  ASSERT_TRUE(h.issue());
  // The issuer is destroyed from inside its own tick callback; the ticks come on later executor
  // turns, so this is allowed.
  const auto dropping = h.issuer->subscribe([&h] { h.issuer.reset(); });
  h.ex.advance(3'000);
  EXPECT_FALSE(h.issuer);
  // Ten more seconds show that no tick of the destroyed issuer still runs.
  h.ex.advance(10'000);
}

}  // namespace
