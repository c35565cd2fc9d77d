/*
 * Pins down the pure functions that turn a live::ClientState and pairing data into what the status
 * shell shows. These cover the connection light, the notice for commands still waiting, the
 * ordered notice list with its dismissal rules, send counts, the states that take over the screen,
 * the bar texts, the device sheet, the blocker text and the revoked page. Each test builds a state
 * by hand and compares it with fixed wording and tones. Time is measured against the fixed NOW, so
 * every threshold is exact to the millisecond.
 */
#include "screens/status_logic.hpp"

#include "fakes/device_records.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace velto;
using namespace velto::screens;
using shared::Tone;

namespace {

// A fixed clock in milliseconds; cases place times relative to it, so ages and silences come out
// exact.
constexpr int64_t NOW = 1'780'000'000'000;

// Builds a score.submit outbox entry waiting since the given time. With acknowledged set it gets
// an ack reference, and the waiting notice and send counts then treat the entry as held by the
// server.
live::Pending command(std::string id, int64_t waitingSinceMs, bool acknowledged = false) {
  live::Pending p;
  p.id = std::move(id);
  p.type = "score.submit";
  p.waitingSinceMs = waitingSinceMs;
  if (acknowledged) p.ack = shared::Ref{1, 7};
  return p;
}

TEST(StatusLogic, TheLightAgesWithTheSilenceAndStaleBeatsEverything) {
  struct Case {
    const char* name;
    live::Connection connection;
    std::optional<int64_t> silence;  // none: never heard
    Light light;
    Tone tone;
    const char* word;
  };
  using C = live::Connection;
  // As the cases set them, up to 6 000 ms of silence is Connected, 6 001 to 11 000 is Flaky, and
  // anything longer is Lost. Stale overrides any silence. A state never heard from shows
  // Connecting unless it is Stale.
  const std::vector<Case> cases = {
      {"never heard", C::Live, std::nullopt, Light::Connecting, Tone::Mute, "Připojuje se"},
      {"stale, never heard", C::Stale, std::nullopt, Light::Stale, Tone::Err, "Zastaralý server"},
      {"stale, just heard", C::Stale, 0, Light::Stale, Tone::Err, "Zastaralý server"},
      {"just heard", C::Live, 0, Light::Connected, Tone::Ok, "Připojeno"},
      // Once heard, the silence decides however the line went down.
      {"reconnecting, heard lately", C::Connecting, 2'000, Light::Connected, Tone::Ok, "Připojeno"},
      {"6 000 ms", C::Live, 6'000, Light::Connected, Tone::Ok, "Připojeno"},
      {"6 001 ms", C::Live, 6'001, Light::Flaky, Tone::Warn, "Spojení kolísá"},
      {"11 000 ms", C::Live, 11'000, Light::Flaky, Tone::Warn, "Spojení kolísá"},
      {"11 001 ms", C::Live, 11'001, Light::Lost, Tone::Err, "Spojení přerušené"},
      {"an hour", C::Connecting, 3'600'000, Light::Lost, Tone::Err, "Spojení přerušené"},
      // Heard "in the future" by a clock that went back: no silence at all.
      {"heard after now", C::Live, -30'000, Light::Connected, Tone::Ok, "Připojeno"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    live::ClientState state;
    state.connection = c.connection;
    // Only heard cases set lastHeardAtMs. A negative silence puts it after NOW: -30 000 gives NOW
    // + 30 000, which must count as no silence.
    if (c.silence) state.lastHeardAtMs = NOW - *c.silence;
    const LightWords light = connectionLight(state, NOW);
    EXPECT_EQ(light.state, c.light);
    EXPECT_EQ(light.tone, c.tone);
    EXPECT_EQ(light.word, c.word);
  }
}

TEST(StatusLogic, TheConfirmationTimerWaitsForTheOldestUnacknowledgedCommand) {
  struct Case {
    const char* name;
    std::vector<live::Pending> outbox;
    std::optional<Tone> tone;  // none: no notice
  };
  // The age is NOW minus waitingSinceMs of the oldest unacknowledged command. Below 3 000 ms there
  // is no notice, 3 000 to 9 999 gives Warn, and 10 000 or more gives Err.
  const std::vector<Case> cases = {
      {"empty outbox", {}, std::nullopt},
      {"2 999 ms", {command("a", NOW - 2'999)}, std::nullopt},
      {"3 000 ms", {command("a", NOW - 3'000)}, Tone::Warn},
      {"9 999 ms", {command("a", NOW - 9'999)}, Tone::Warn},
      {"10 000 ms", {command("a", NOW - 10'000)}, Tone::Err},
      // Acknowledged but not yet seen on the stream: the server has it.
      {"acknowledged long ago", {command("a", NOW - 60'000, true)}, std::nullopt},
      {"acknowledged old, fresh new",
       {command("a", NOW - 60'000, true), command("b", NOW - 1'000)},
       std::nullopt},
      {"the oldest counts, wherever it stands",
       {command("a", NOW - 4'000), command("b", NOW - 12'000)},
       Tone::Err},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    live::ClientState state;
    state.outbox = c.outbox;
    const auto notice = waitingNotice(state, NOW);
    // Presence is compared before any field is read; cases without a tone stop here.
    ASSERT_EQ(notice.has_value(), c.tone.has_value());
    if (!notice) continue;
    EXPECT_EQ(notice->kind, NoticeKind::Waiting);
    EXPECT_EQ(notice->tone, *c.tone);
    // The message follows the tone: the Err text for 10 000 ms and over, the Warn text below that.
    EXPECT_EQ(notice->message, *c.tone == Tone::Err ? WAITING_ERR_MESSAGE : WAITING_WARN_MESSAGE);
    EXPECT_FALSE(notice->dismissible);
  }
}

TEST(StatusLogic, NoticesComeInTheirStrictPriority) {
  // Every notice source is switched on at once, so the result must list them in their fixed order,
  // each exactly once. The final Read notice appears in this call, which passes true as the third
  // argument; the calls passing false never include it.
  live::ClientState all;
  all.storageFailing = true;
  all.inputLost = true;
  all.connection = live::Connection::Stale;
  all.lastRefusal = live::RefusedCommand{"c1", "score.submit", "closed", "Kategorie je uzavřená."};
  // A wait of 10 000 ms makes the waiting notice Err.
  all.outbox = {command("c2", NOW - 10'000)};
  const std::vector<ShellNotice> expected = {
      {NoticeKind::Storage, Tone::Err, "Zařízení nemůže nic uložit. Zavolejte IT.", false},
      {NoticeKind::Lost, Tone::Err, "Poslední zadání se neuložilo a neodešle se. Zadejte ho znovu.",
       true},
      {NoticeKind::Stale, Tone::Err, "Server je zastaralý. Zavolejte IT.", false},
      {NoticeKind::Refusal, Tone::Err, "Nepovedlo se. Kategorie je uzavřená.", true},
      {NoticeKind::Waiting, Tone::Err, "Spojení se serverem je přerušené. Zavolejte IT.", false},
      {NoticeKind::Read, Tone::Warn, "Zobrazený stav může být starý; zařízení ho načítá znovu.",
       false},
  };
  EXPECT_EQ(shellNotices(all, NOW, true), expected);

  // A default state with the flag false yields no notices at all.
  live::ClientState calm;
  EXPECT_TRUE(shellNotices(calm, NOW, false).empty());

  // With only two sources on, the gaps close up and the relative order stays. The refusal sentence
  // gets the fixed prefix.
  live::ClientState two;
  two.storageFailing = true;
  two.lastRefusal = live::RefusedCommand{"c1", "entry.call", "final", "Start už je na ploše."};
  const auto notices = shellNotices(two, NOW, false);
  ASSERT_EQ(notices.size(), 2u);
  EXPECT_EQ(notices[0].kind, NoticeKind::Storage);
  EXPECT_EQ(notices[1].kind, NoticeKind::Refusal);
  EXPECT_EQ(notices[1].message, "Nepovedlo se. Start už je na ploše.");
}

TEST(StatusLogic, ARefusalShowsItsSentenceAndNeverItsCode) {
  struct Case {
    std::string sentence;
    std::string message;
  };
  // A blank or whitespace-only sentence falls back to the generic text; otherwise the sentence is
  // trimmed and placed behind the prefix. The refusal's code, its third field, must never appear
  // in the message.
  const std::vector<Case> cases = {
      {"", "Nepovedlo se. Server příkaz odmítl."},
      {" \n\t ", "Nepovedlo se. Server příkaz odmítl."},
      {"  Kategorie je uzavřená. ", "Nepovedlo se. Kategorie je uzavřená."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sentence);
    live::ClientState state;
    state.lastRefusal = live::RefusedCommand{"c1", "score.submit", "category_closed", c.sentence};
    const auto notices = shellNotices(state, NOW, false);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].message, c.message);
    EXPECT_EQ(notices[0].message.find("category_closed"), std::string::npos);
  }
}

TEST(StatusLogic, OnlyALostInputAndARefusalAreDismissedAndALostOneOnlyWithAWayTo) {
  live::ClientState state;
  state.storageFailing = true;
  state.inputLost = true;
  state.connection = live::Connection::Stale;
  state.lastRefusal = live::RefusedCommand{"c1", "score.submit", "x", "Ne."};
  state.outbox = {command("c2", NOW - 3'000)};
  // Every notice that the full state produces is checked in both passes. Refusal is offered in
  // both, Lost only when canDismissUnstored is true, and no other kind in either.
  for (const bool canDismissUnstored : {true, false}) {
    for (const ShellNotice& notice : shellNotices(state, NOW, true)) {
      SCOPED_TRACE(std::string(noticeKindName(notice.kind)) +
                   (canDismissUnstored ? " with" : " without"));
      const bool offered = notice.kind == NoticeKind::Refusal ||
                           (notice.kind == NoticeKind::Lost && canDismissUnstored);
      EXPECT_EQ(offersDismissal(notice, canDismissUnstored), offered);
    }
  }
}

TEST(StatusLogic, SendCountsSplitTheOutboxByAcknowledgement) {
  live::ClientState state;
  EXPECT_EQ(sendCounts(state), (SendCounts{0, 0}));
  // The pair is unacknowledged first, then acknowledged: b is the one unacknowledged entry, while
  // a, c and d are acknowledged.
  state.outbox = {command("a", NOW, true), command("b", NOW), command("c", NOW, true),
                  command("d", NOW, true)};
  EXPECT_EQ(sendCounts(state), (SendCounts{1, 3}));
}

// Storage failure blocks input, and the Revoked connection marks the device revoked.
TEST(StatusLogic, StatesThatTakeTheScreen) {
  live::ClientState state;
  EXPECT_FALSE(isRevoked(state));
  EXPECT_FALSE(inputBlocked(state));
  state.storageFailing = true;
  EXPECT_TRUE(inputBlocked(state));
  state.connection = live::Connection::Revoked;
  EXPECT_TRUE(isRevoked(state));
  // A lost input alone leaves the input working.
  live::ClientState lost;
  lost.inputLost = true;
  EXPECT_FALSE(inputBlocked(lost));
}

TEST(StatusLogic, TheBarNamesTheLabelAndPutsTheRoleInTheContextUntilTheScreenSpeaks) {
  struct Case {
    const char* name;
    live::Pairing pairing;
    std::optional<std::string> reported;
    std::string who;
    std::optional<std::string> context;
  };
  live::Pairing moderator;
  moderator.function = "moderator";
  live::Pairing nothing;
  // barWho prefers the label, then the seat, then the function's display name, and gives an empty
  // string when there is none. barContext shows the seat only when a label took the who slot, and
  // a context reported by the screen replaces it.
  const std::vector<Case> cases = {
      {"label and seat", fakes::plusSeatPairing("Tablet 3"), std::nullopt, "Tablet 3",
       "Stůl 1 · Plusový porotce 2"},
      {"label, screen's context", fakes::plusSeatPairing("Tablet 3"), "Jarní pohár · Junioři",
       "Tablet 3", "Jarní pohár · Junioři"},
      {"seat without label", fakes::plusSeatPairing(""), std::nullopt, "Stůl 1 · Plusový porotce 2",
       std::nullopt},
      {"function without label, screen's context", moderator, "Sobota", "Moderátor", "Sobota"},
      {"no role at all", nothing, std::nullopt, "", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(barWho(c.pairing), c.who);
    EXPECT_EQ(barContext(c.pairing, c.reported), c.context);
  }
}

TEST(StatusLogic, TheDeviceSheetListsItsFactsAndTheNameOnlyWhenThereIsOne) {
  live::ClientState state;
  state.epoch = 3;
  state.position = "3:41";
  state.outbox = {command("a", NOW), command("b", NOW, true)};
  // The outbox gives one unacknowledged and one acknowledged entry, hence the two rows of 1. The
  // Server row is the only one with a fourth flag set.
  const std::vector<DeviceFact> labelled = {
      {"Zařízení", "Stůl 1 · Plusový porotce 2", false},
      {"Název", "Tablet 3", false},
      {"Server", "https://hala.local", true, true},
      {"Epocha", "3", true},
      {"Poslední událost", "3:41", true},
      {"Odesílá se", "1", true},
      {"Uloženo, čeká na potvrzení", "1", true},
      {"Verze aplikace", std::string(live::APP_VERSION), true},
  };
  EXPECT_EQ(deviceFacts(fakes::plusSeatPairing("Tablet 3"), state), labelled);
  std::vector<DeviceFact> unlabelled = labelled;
  // Removing index 1 drops the name row. With an empty label, every other row stays in the same
  // order.
  unlabelled.erase(unlabelled.begin() + 1);
  EXPECT_EQ(deviceFacts(fakes::plusSeatPairing(""), state), unlabelled);
}

TEST(StatusLogic, TheBlockerSaysWhatStaysOnTheDevice) {
  live::ClientState state;
  state.storageFailing = true;
  EXPECT_EQ(blockerText(state),
            "Co jste zadali, zůstává v zařízení. Zadávat půjde, až zařízení zase bude moct "
            "ukládat.");
  // Adding a lost input changes the text to ask for the last input again, while still saying that
  // earlier inputs stay on the device.
  state.inputLost = true;
  EXPECT_EQ(blockerText(state),
            "Poslední zadání se neuložilo a neodešle se; zadejte ho znovu, až zařízení zase bude "
            "moct ukládat. Co jste zadali předtím, zůstává v zařízení.");
}

TEST(StatusLogic, TheRevokedPageSaysWhatTheDeviceWas) {
  live::Pairing checkin;
  checkin.function = "checkin";
  live::Pairing labelOnly;
  labelOnly.label = "Tablet 9";
  // Label and seat join with a middle dot. Without them the text falls back to the seat alone, the
  // function's display name, the label alone, or an empty string for an empty pairing.
  EXPECT_EQ(revokedWas(fakes::plusSeatPairing("Tablet 3")),
            "Tablet 3 · Stůl 1 · Plusový porotce 2");
  EXPECT_EQ(revokedWas(fakes::plusSeatPairing("")), "Stůl 1 · Plusový porotce 2");
  EXPECT_EQ(revokedWas(checkin), "Prezence");
  EXPECT_EQ(revokedWas(labelOnly), "Tablet 9");
  EXPECT_EQ(revokedWas(live::Pairing{}), "");
}

}  // namespace
