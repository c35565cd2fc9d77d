/*
 * Turns the live client state and the pairing into what the shell and status bar show: a
 * connection light, a list of notices, send counts, the bar's who and context lines, and facts
 * about the device. Each function only reads its arguments, and time comes in as nowMs, so the
 * same state and time always give the same result.
 */
#include "screens/status_logic.hpp"

#include <algorithm>
#include <limits>

#include "platform/text.hpp"
#include "shared/live/labels.hpp"

namespace velto::screens {

using shared::Tone;

namespace {

// The device's role, made from its station and function by the shared labels.
std::string role(const live::Pairing& pairing) {
  return shared::deviceRole(pairing.station, pairing.function);
}

}  // namespace

// Checked in order: a stale server wins over any timing, nothing heard yet means still connecting,
// and otherwise the silence since the last message picks lost, flaky or connected. Both thresholds
// are compared with >, so a silence exactly equal to FLAKY_AFTER_MS is still connected.
LightWords connectionLight(const live::ClientState& state, int64_t nowMs) {
  if (state.connection == live::Connection::Stale) {
    return {Light::Stale, "stale", "Zastaralý server", Tone::Err};
  }
  if (!state.lastHeardAtMs) return {Light::Connecting, "connecting", "Připojuje se", Tone::Mute};
  const int64_t silence = nowMs - *state.lastHeardAtMs;
  if (silence > LOST_AFTER_MS) return {Light::Lost, "lost", "Spojení přerušené", Tone::Err};
  if (silence > FLAKY_AFTER_MS) return {Light::Flaky, "flaky", "Spojení kolísá", Tone::Warn};
  return {Light::Connected, "connected", "Připojeno", Tone::Ok};
}

// Read, and any value outside the listed kinds, falls through to "read".
std::string_view noticeKindName(NoticeKind kind) {
  switch (kind) {
    case NoticeKind::Storage:
      return "storage";
    case NoticeKind::Lost:
      return "lost";
    case NoticeKind::Stale:
      return "stale";
    case NoticeKind::Refusal:
      return "refusal";
    case NoticeKind::Waiting:
      return "waiting";
    case NoticeKind::Read:
      break;
  }
  return "read";
}

// Only unacknowledged commands count, and the oldest of them decides; an empty or fully
// acknowledged outbox gives none. Both thresholds are inclusive, and an age below the warning one
// also gives none.
std::optional<ShellNotice> waitingNotice(const live::ClientState& state, int64_t nowMs) {
  std::optional<int64_t> oldest;
  for (const live::Pending& command : state.outbox) {
    if (command.ack) continue;
    oldest = oldest ? std::min(*oldest, command.waitingSinceMs) : command.waitingSinceMs;
  }
  if (!oldest) return std::nullopt;
  const int64_t age = nowMs - *oldest;
  if (age >= WAITING_ERR_MS) {
    return ShellNotice{NoticeKind::Waiting, Tone::Err, std::string(WAITING_ERR_MESSAGE), false};
  }
  if (age >= WAITING_WARN_MS) {
    return ShellNotice{NoticeKind::Waiting, Tone::Warn, std::string(WAITING_WARN_MESSAGE), false};
  }
  return std::nullopt;
}

// Notices come in a fixed order, storage, lost, stale, refusal, waiting, read, and several can be
// present together; only the lost and refusal notices are dismissible.
std::vector<ShellNotice> shellNotices(const live::ClientState& state, int64_t nowMs,
                                      bool staleRead) {
  std::vector<ShellNotice> notices;
  if (state.storageFailing) {
    notices.push_back({NoticeKind::Storage, Tone::Err, std::string(STORAGE_MESSAGE), false});
  }
  if (state.inputLost) {
    notices.push_back({NoticeKind::Lost, Tone::Err, std::string(LOST_MESSAGE), true});
  }
  if (state.connection == live::Connection::Stale) {
    notices.push_back({NoticeKind::Stale, Tone::Err, std::string(STALE_MESSAGE), false});
  }
  if (state.lastRefusal) {
    // The sentence is for people; the machine code never is.
    std::string sentence =
        platform::trimmedText(state.lastRefusal->message, std::numeric_limits<std::size_t>::max());
    // A refusal whose message trims to nothing still gets a notice, with the fallback sentence.
    if (sentence.empty()) sentence = REFUSAL_WITHOUT_SENTENCE;
    notices.push_back(
        {NoticeKind::Refusal, Tone::Err, std::string(REFUSAL_PREFIX) + sentence, true});
  }
  if (auto waiting = waitingNotice(state, nowMs)) notices.push_back(std::move(*waiting));
  if (staleRead)
    notices.push_back({NoticeKind::Read, Tone::Warn, std::string(READ_MESSAGE), false});
  return notices;
}

// A lost-input notice is offered for dismissal only when the caller allows dismissing what was
// never stored.
bool offersDismissal(const ShellNotice& notice, bool canDismissUnstored) {
  if (!notice.dismissible) return false;
  return notice.kind != NoticeKind::Lost || canDismissUnstored;
}

bool isRevoked(const live::ClientState& state) {
  return state.connection == live::Connection::Revoked;
}

bool inputBlocked(const live::ClientState& state) {
  return state.storageFailing;
}

SendCounts sendCounts(const live::ClientState& state) {
  SendCounts counts;
  // Each command counts once: acknowledged ones as saved, the rest as sending.
  for (const live::Pending& command : state.outbox) ++(command.ack ? counts.saved : counts.sending);
  return counts;
}

std::string barWho(const live::Pairing& pairing) {
  return pairing.label.empty() ? role(pairing) : pairing.label;
}

// A reported context wins; otherwise, when the label took the who line, the role goes here so it
// still shows; with no label the role already is the who, so there is none.
std::optional<std::string> barContext(const live::Pairing& pairing,
                                      const std::optional<std::string>& reported) {
  if (reported) return reported;
  if (!pairing.label.empty()) return role(pairing);
  return std::nullopt;
}

std::vector<DeviceFact> deviceFacts(const live::Pairing& pairing, const live::ClientState& state) {
  const SendCounts counts = sendCounts(state);
  std::vector<DeviceFact> facts;
  facts.push_back({"Zařízení", role(pairing), false});
  // The name fact is listed only when the pairing has a label.
  if (!pairing.label.empty()) facts.push_back({"Název", pairing.label, false});
  facts.push_back({"Server", pairing.server, true, true});
  facts.push_back({"Epocha", std::to_string(state.epoch), true});
  facts.push_back({"Poslední událost", state.position, true});
  facts.push_back({"Odesílá se", std::to_string(counts.sending), true});
  facts.push_back({"Uloženo, čeká na potvrzení", std::to_string(counts.saved), true});
  facts.push_back({"Verze aplikace", std::string(live::APP_VERSION), true});
  return facts;
}

std::string_view blockerText(const live::ClientState& state) {
  // The longer text also says the last entry was lost and must be entered again.
  if (state.inputLost) {
    return "Poslední zadání se neuložilo a neodešle se; zadejte ho znovu, až zařízení zase bude "
           "moct ukládat. Co jste zadali předtím, zůstává v zařízení.";
  }
  return "Co jste zadali, zůstává v zařízení. Zadávat půjde, až zařízení zase bude moct ukládat.";
}

std::string revokedWas(const live::Pairing& pairing) {
  // Label and role joined by a middle dot, an empty label left out.
  return platform::joinNonEmpty({pairing.label, role(pairing)}, " · ");
}

}  // namespace velto::screens
