// Pairing, asking who the device is, and the stored identity and pairing, on
// the virtual clock with answers a real server gives rarely or never (a 500
// with a code, an accepted answer without a token) and a store that fails.
#include "live/device.hpp"

#include <gtest/gtest.h>

#include "fakes/memory_kv.hpp"
#include "fakes/scripted_http.hpp"
#include "fakes/virtual_executor.hpp"

using namespace velto;
using namespace velto::live;
using nlohmann::json;
using Reply = fakes::ScriptedHttp::Reply;

namespace {

// Runs device calls to completion on the virtual executor through fakes::drive, against the
// scripted HTTP server and the in-memory store. The identity field is what fetchMe sends.
struct DeviceHarness {
  // The default server is a bare host name. The first test shows that pairing trims it and builds
  // an https URL on its root.
  Identity pairNow(const std::string& server = "hala.local", const std::string& code = "7KQ2M9XD") {
    return fakes::drive(ex, pair(kv, ex, http, server, code));
  }
  MeAnswer askNow() { return fakes::drive(ex, fetchMe(ex, http, identity)); }

  // Declared first because http and kv are built from it, and members are constructed in
  // declaration order.
  fakes::VirtualExecutor ex;
  fakes::ScriptedHttp http{ex};
  fakes::MemoryKV kv{ex};
  Identity identity{"competition", "tok-1", "dev-3", "Zařízení 3", "k1", "https://hala.local"};
};

const json PAIRED = {{"kind", "competition"}, {"token", "tok-1"},       {"id", "dev-3"},
                     {"name", "Zařízení 3"},  {"competition_id", "k1"}, {"protocol", 3}};

// Returns a copy with the field replaced, or removed when value is null. A nullptr case therefore
// tests an absent field, not a JSON null.
json with(json body, const std::string& field, json value) {
  if (value.is_null()) {
    body.erase(field);
  } else {
    body[field] = std::move(value);
  }
  return body;
}

TEST(Pair, SendsTheCodeWithTheProtocolAndVersionToTheServersRoot) {
  DeviceHarness h;
  h.http.on("POST", "/api/live/pair", Reply::json(200, PAIRED.dump()));
  // The spaces around the server and its trailing slash are trimmed before the path is added.
  const Identity identity = h.pairNow("  hala.local/ ", "7KQ2M9XD");
  ASSERT_EQ(h.http.requests().size(), 1u);
  const auto& request = h.http.requests()[0];
  EXPECT_EQ(request.url, "https://hala.local/api/live/pair");
  ASSERT_TRUE(request.body);
  EXPECT_EQ(request.body->contentType, "application/json");
  EXPECT_EQ(json::parse(request.body->text),
            (json{{"code", "7KQ2M9XD"}, {"protocol", 3}, {"app_version", "0.3.0"}}));

  // The identity ends with the normalised server URL, scheme included.
  EXPECT_EQ(identity,
            (Identity{"competition", "tok-1", "dev-3", "Zařízení 3", "k1", "https://hala.local"}));
  EXPECT_EQ(h.kv.contents().at("identity"), json(identity)) << "stored before it is given";
}

TEST(Pair, AnswersBecomeAnIdentityOrTheSentenceToShow) {
  struct Case {
    const char* name;
    Reply reply;
    std::optional<std::string> competition;  // of the identity, when paired
    std::string sentence;                    // of the PairError, when not
    std::string code;
  };
  // An empty sentence marks a case that should pair. An empty competition_id and an absent one
  // both give no competition. A token only counts on an accepted answer, so the 403 carrying the
  // full body is still refused, with no code.
  const std::vector<Case> cases = {
      {"paired", Reply::json(200, PAIRED.dump()), "k1", "", ""},
      {"an empty competition", Reply::json(200, with(PAIRED, "competition_id", "").dump()),
       std::nullopt, "", ""},
      {"no competition", Reply::json(200, with(PAIRED, "competition_id", nullptr).dump()),
       std::nullopt, "", ""},
      {"accepted without a token", Reply::json(200, with(PAIRED, "token", nullptr).dump()),
       std::nullopt, "Spárování se nepovedlo.", ""},
      {"accepted with an empty token", Reply::json(200, with(PAIRED, "token", "").dump()),
       std::nullopt, "Spárování se nepovedlo.", ""},
      {"accepted without a token, with a sentence",
       Reply::json(200, R"({"message":"Zkuste to později."})"), std::nullopt, "Zkuste to později.",
       ""},
      {"refused", Reply::json(404, R"({"code":"unknown_code","message":"Takový kód neznám."})"),
       std::nullopt, "Takový kód neznám.", "unknown_code"},
      {"refused with a code alone", Reply::json(410, R"({"code":"code_used"})"), std::nullopt,
       "Spárování se nepovedlo.", "code_used"},
      {"refused with a token", Reply::json(403, PAIRED.dump()), std::nullopt,
       "Spárování se nepovedlo.", ""},
      {"a body that is no JSON", Reply::json(502, "<html>Bad gateway</html>"), std::nullopt,
       "Spárování se nepovedlo.", ""},
      {"no answer at all", Reply::networkError(), std::nullopt,
       "Server neodpovídá. Zkontrolujte adresu a síť.", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DeviceHarness h;
    h.http.on("POST", "/api/live/pair", c.reply);
    // Success cases stop here after checking the stored identity. Refusals must throw PairError
    // and store nothing.
    if (c.sentence.empty()) {
      const Identity identity = h.pairNow();
      EXPECT_EQ(identity.competition_id, c.competition);
      EXPECT_EQ(h.kv.contents().at("identity"), json(identity));
      continue;
    }
    try {
      h.pairNow();
      ADD_FAILURE() << "paired";
    } catch (const PairError& e) {
      EXPECT_EQ(std::string(e.what()), c.sentence);
      // code() is empty whenever the answer had no code field, as with a body that is not JSON or
      // no answer at all.
      EXPECT_EQ(e.code(), c.code);
    }
    EXPECT_FALSE(h.kv.contents().contains("identity"));
  }
}

TEST(Pair, AServerThatNeverAnswersIsGivenUpAfterTenSeconds) {
  DeviceHarness h;
  h.http.on("POST", "/api/live/pair", Reply::noAnswer());
  const int64_t start = h.ex.monotonicMs();
  // The call gives up exactly DEVICE_REQUEST_TIMEOUT_MS of virtual time later, and the pending
  // request at index 0 is cancelled.
  EXPECT_THROW(h.pairNow(), PairError);
  EXPECT_EQ(h.ex.monotonicMs() - start, DEVICE_REQUEST_TIMEOUT_MS);
  EXPECT_TRUE(h.http.cancelled(0));
}

TEST(Pair, AnIdentityThatCannotBeStoredFailsThePairingWithTheStoresError) {
  DeviceHarness h;
  h.http.on("POST", "/api/live/pair", Reply::json(200, PAIRED.dump()));
  // The single failed write is the identity's. Its StoreError passes out as is rather than
  // becoming a PairError, and no identity is left behind.
  h.kv.failNext(1, fakes::MemoryKV::Ops::Writes);
  EXPECT_THROW(h.pairNow(), StoreError);
  EXPECT_FALSE(h.kv.contents().contains("identity"));
}

// Whether pairing ended by the caller's cancellation, rather than in a failure.
platform::Task<bool> endsCancelled(DeviceHarness& h, platform::CancelToken token) {
  // Any other exception escapes the task and fails the test, rather than being read as false.
  try {
    co_await pair(h.kv, h.ex, h.http, "hala.local", "7KQ2M9XD", token);
  } catch (const platform::Cancelled&) {
    co_return true;
  }
  co_return false;
}

TEST(Pair, CancellingThePairingIsNoFailureToShow) {
  DeviceHarness h;
  h.http.on("POST", "/api/live/pair", Reply::noAnswer());
  platform::CancelSource cancel;
  // The timer cancels at 300 ms, long before the ten-second request timeout, so the cancellation
  // ends the pairing and not the timeout.
  h.ex.startTimer(300, [&] { cancel.cancel(); });
  EXPECT_TRUE(fakes::drive(h.ex, endsCancelled(h, cancel.token())));
  EXPECT_FALSE(h.kv.contents().contains("identity"));
}

// ---------------------------------------------------------------------------
// fetchMe

const json ME = {{"kind", "competition"},
                 {"id", "dev-3"},
                 {"name", "Zařízení 3"},
                 {"competition", {{"id", "k1"}, {"name", "Jarní pohár"}, {"status", "running"}}},
                 {"roles",
                  {{{"competition_id", "k1"},
                    {"competition_name", "Jarní pohár"},
                    {"competition_status", "running"},
                    {"device_id", "dev-3"},
                    {"assignment_id", "as-1"},
                    {"function", "it"},
                    {"label", "IT"}}}}};

TEST(FetchMe, AsksTheIdentitysServerWithItsToken) {
  DeviceHarness h;
  h.http.on("GET", "/api/live/me", Reply::json(200, ME.dump()));
  const MeAnswer answer = h.askNow();
  ASSERT_EQ(h.http.requests().size(), 1u);
  const auto& request = h.http.requests()[0];
  // On this GET the protocol and app version go as query parameters, whereas pairing sent them in
  // the body.
  EXPECT_EQ(request.url, "https://hala.local/api/live/me?protocol=3&app_version=0.3.0");
  ASSERT_EQ(request.headers.size(), 1u);
  EXPECT_EQ(request.headers[0].name, "Authorization");
  EXPECT_EQ(request.headers[0].value, "Bearer tok-1");
  EXPECT_EQ(answer.kind, MeAnswer::Kind::Ok);
  ASSERT_TRUE(answer.me);
  // The answer is compared with the whole body read as shared::Me.
  EXPECT_EQ(*answer.me, ME.get<shared::Me>());
}

TEST(FetchMe, EveryAnswerIsOneOfFourAndNoneIsAFailure) {
  using Kind = MeAnswer::Kind;
  struct Case {
    const char* name;
    Reply reply;
    Kind kind;
    std::string message;
  };
  // The code decides before the status: bad_token under a 500 is Gone, and protocol_mismatch is
  // Outdated and carries its message. Any other refusal, or an unreadable accepted answer, is
  // Offline.
  const std::vector<Case> cases = {
      {"no roles yet", Reply::json(200, with(ME, "roles", json::array()).dump()), Kind::Ok, ""},
      {"accepted without roles", Reply::json(200, with(ME, "roles", nullptr).dump()), Kind::Offline,
       ""},
      {"accepted, not JSON", Reply::json(200, "<html>"), Kind::Offline, ""},
      {"a 500 saying bad_token", Reply::json(500, R"({"code":"bad_token"})"), Kind::Gone, ""},
      {"revoked", Reply::json(401, R"({"code":"device_revoked","message":"Odvoláno."})"),
       Kind::Gone, ""},
      {"another protocol",
       Reply::json(409, R"({"code":"protocol_mismatch","message":"Server mluví verzí 4."})"),
       Kind::Outdated, "Server mluví verzí 4."},
      {"another protocol, no sentence", Reply::json(409, R"({"code":"protocol_mismatch"})"),
       Kind::Outdated, ""},
      {"busy", Reply::json(503, R"({"code":"busy"})"), Kind::Offline, ""},
      {"another refusal", Reply::json(403, R"({"code":"not_your_competition"})"), Kind::Offline,
       ""},
      {"a 502 from a proxy", Reply::json(502, "<html>"), Kind::Offline, ""},
      {"no answer at all", Reply::networkError(), Kind::Offline, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DeviceHarness h;
    h.http.on("GET", "/api/live/me", c.reply);
    const MeAnswer answer = h.askNow();
    EXPECT_EQ(answer.kind, c.kind);
    EXPECT_EQ(answer.message, c.message);
    // Only Ok carries me. An empty roles list still parses as Ok, while a missing roles field does
    // not.
    EXPECT_EQ(answer.me.has_value(), c.kind == Kind::Ok);
  }
}

TEST(FetchMe, AServerThatNeverAnswersIsOfflineAfterTenSeconds) {
  DeviceHarness h;
  h.http.on("GET", "/api/live/me", Reply::noAnswer());
  const int64_t start = h.ex.monotonicMs();
  // Unlike pairing, a timeout here throws nothing: askNow returns Offline once the timeout has
  // passed.
  EXPECT_EQ(h.askNow().kind, MeAnswer::Kind::Offline);
  EXPECT_EQ(h.ex.monotonicMs() - start, DEVICE_REQUEST_TIMEOUT_MS);
}

// ---------------------------------------------------------------------------
// Stored identity and pairing

const Pairing PAIRING{"https://hala.local", "tok-1", "dev-3", "k1", "as-1",
                      std::nullopt,         "debug", "Ladění"};

TEST(DeviceStore, IdentityAndPairingAreReadAsStoredAndAnythingElseAsNone) {
  DeviceHarness h;
  // An empty store reads as none for both.
  EXPECT_EQ(fakes::drive(h.ex, loadPairing(h.kv)), std::nullopt);
  EXPECT_EQ(fakes::drive(h.ex, loadIdentity(h.kv)), std::nullopt);

  fakes::drive(h.ex, savePairing(h.kv, PAIRING));
  EXPECT_EQ(fakes::drive(h.ex, loadPairing(h.kv)), PAIRING);
  h.kv.seed("identity", json(h.identity));
  EXPECT_EQ(fakes::drive(h.ex, loadIdentity(h.kv)), h.identity);
  fakes::drive(h.ex, forgetIdentity(h.kv));
  EXPECT_FALSE(h.kv.contents().contains("identity"));

  // A pairing with missing fields and an identity that is a plain string both read as none instead
  // of throwing.
  h.kv.seed("pairing", json{{"server", "https://hala.local"}});
  h.kv.seed("identity", json("not a record"));
  EXPECT_EQ(fakes::drive(h.ex, loadPairing(h.kv)), std::nullopt);
  EXPECT_EQ(fakes::drive(h.ex, loadIdentity(h.kv)), std::nullopt);

  // A failed read, by contrast, surfaces as StoreError.
  h.kv.failNext(1);
  EXPECT_THROW(fakes::drive(h.ex, loadPairing(h.kv)), StoreError) << "a failed read is no none";
}

TEST(DeviceStore, ForgettingAPairingDeletesItsKeysInOrderAndStopsAtTheFirstFailure) {
  // The outbox goes first, its commands and the list of earlier versions in
  // one write; then one key at a time.
  const std::vector<std::string> order = {"dev-3:outbox", "dev-3:epoch", "dev-3:act-as", "pairing"};
  const std::vector<KV::Change> outboxWipe = {{KV::Change::Kind::DelPrefix, "dev-3:outbox/", ""},
                                              {KV::Change::Kind::Del, "dev-3:outbox", ""}};
  // failAt runs from failing the first store operation (the outbox write, operation 0) to failing
  // none, when failAt equals order.size().
  for (std::size_t failAt = 0; failAt <= order.size(); ++failAt) {
    SCOPED_TRACE("failing delete " + std::to_string(failAt));
    DeviceHarness h;
    // Seeds every key the pairing owns, two outbox entries, the identity and another device's
    // outbox. The identity and the other outbox must survive.
    for (const auto& key : order) h.kv.seed(key, json("x"));
    h.kv.seed("dev-3:outbox/000000000001", json("x"));
    h.kv.seed("dev-3:outbox/000000000002", json("x"));
    h.kv.seed("identity", json(h.identity));
    h.kv.seed("dev-9:outbox/000000000001", json("x"));

    bool failed = false;
    platform::TaskScope scope;
    scope.onError([&](std::exception_ptr) { failed = true; });
    // While the store is held, each operation waits for releaseAll. That lets the loop see that
    // only one is outstanding and arm a failure for exactly the failAt-th one.
    h.kv.hold(true);
    // Operation 0 is issued as soon as forgetPairing runs, before the loop, so its failure has to
    // be armed here.
    if (failAt == 0) h.kv.failNext(1);
    scope.spawn(forgetPairing(h.kv, PAIRING));
    h.ex.runUntilIdle();
    while (h.kv.held() > 0) {
      EXPECT_EQ(h.kv.held(), 1u) << "one delete at a time";
      if (h.kv.log().size() == failAt) h.kv.failNext(1);
      h.kv.releaseAll();
      h.ex.runUntilIdle();
    }

    // The failing operation is still issued and logged, and nothing comes after it: failAt 1 gives
    // two log entries, and failing none gives all four.
    const std::size_t issued = std::min(failAt + 1, order.size());
    ASSERT_EQ(h.kv.log().size(), issued);
    EXPECT_EQ(h.kv.log()[0].kind, fakes::MemoryKV::Kind::Write);
    EXPECT_EQ(h.kv.log()[0].changes, outboxWipe);
    for (std::size_t i = 1; i < issued; ++i) {
      EXPECT_EQ(h.kv.log()[i].kind, fakes::MemoryKV::Kind::Del);
      EXPECT_EQ(h.kv.log()[i].key, order[i]);
    }
    EXPECT_EQ(failed, failAt < order.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
      // Keys before failAt are gone and the rest remain. With failAt 2, dev-3:outbox and
      // dev-3:epoch are deleted while dev-3:act-as and pairing stay.
      EXPECT_EQ(h.kv.contents().contains(order[i]), i >= failAt) << order[i];
    }
    // The outbox entries go with the first write, so they remain only when that write fails.
    EXPECT_EQ(h.kv.valuesUnder("dev-3:outbox/").size(), failAt == 0 ? 2u : 0u);
    EXPECT_TRUE(h.kv.contents().contains("identity")) << "who the device is stays";
    EXPECT_EQ(h.kv.valuesUnder("dev-9:").size(), 1u) << "another pairing's keys stay";
  }
}

}  // namespace
