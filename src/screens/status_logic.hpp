#pragma once

// What the frame around a paired device's screen says: the connection light,
// the notices in their strict priority, the send counts, the device sheet's
// facts, the blocker and the revoked page. The live client decides every
// state; these functions only put it into words. No GTK, and no clock of
// their own: `nowMs` is passed in.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "live/client.hpp"
#include "live/device.hpp"
#include "shared/tone.hpp"

namespace velto::screens {

// The server's keepalive interval: one missed keepalive (plus a second of
// slack) makes the line flaky, two make it lost.
inline constexpr int64_t KEEPALIVE_MS = 5'000;
inline constexpr int64_t FLAKY_AFTER_MS = KEEPALIVE_MS + 1'000;
inline constexpr int64_t LOST_AFTER_MS = 2 * KEEPALIVE_MS + 1'000;

// How often the frame looks at the clock, so the light and the confirmation
// timer age without a new state.
inline constexpr int64_t STATUS_CLOCK_MS = 1'000;

// How long an unacknowledged command waits before the frame says so.
inline constexpr int64_t WAITING_WARN_MS = 3'000;
inline constexpr int64_t WAITING_ERR_MS = 10'000;

// ------------------------------------------------------ connection light ---

enum class Light { Stale, Connecting, Lost, Flaky, Connected };

struct LightWords {
  Light state;
  std::string_view key;   // "stale", "connecting", "lost", "flaky", "connected"
  std::string_view word;  // what people read
  shared::Tone tone;

  bool operator==(const LightWords&) const = default;
};

// Stale beats everything; never heard is connecting, however the line went
// down; after that the silence since the server was last heard decides.
LightWords connectionLight(const live::ClientState& state, int64_t nowMs);

// --------------------------------------------------------------- notices ---

enum class NoticeKind { Storage, Lost, Stale, Refusal, Waiting, Read };

// "storage", "lost", "stale", "refusal", "waiting", "read": also the notice's
// identity for the bar's glow.
std::string_view noticeKindName(NoticeKind kind);

struct ShellNotice {
  NoticeKind kind;
  shared::Tone tone;  // Warn or Err
  std::string message;
  bool dismissible;  // a person dismisses it with "Rozumím"

  bool operator==(const ShellNotice&) const = default;
};

inline constexpr std::string_view STORAGE_MESSAGE = "Zařízení nemůže nic uložit. Zavolejte IT.";
inline constexpr std::string_view LOST_MESSAGE =
    "Poslední zadání se neuložilo a neodešle se. Zadejte ho znovu.";
inline constexpr std::string_view STALE_MESSAGE = "Server je zastaralý. Zavolejte IT.";
inline constexpr std::string_view REFUSAL_PREFIX = "Nepovedlo se. ";
inline constexpr std::string_view REFUSAL_WITHOUT_SENTENCE = "Server příkaz odmítl.";
inline constexpr std::string_view WAITING_WARN_MESSAGE =
    "Server neodpovídá. Co jste zadali, je uložené v zařízení a odešle se samo.";
inline constexpr std::string_view WAITING_ERR_MESSAGE =
    "Spojení se serverem je přerušené. Zavolejte IT.";
inline constexpr std::string_view READ_MESSAGE =
    "Zobrazený stav může být starý; zařízení ho načítá znovu.";
inline constexpr std::string_view DISMISS_LABEL = "Rozumím";

// The confirmation timer: the oldest command the server has not acknowledged,
// warned about at 3 000 ms and an error at 10 000 ms.
std::optional<ShellNotice> waitingNotice(const live::ClientState& state, int64_t nowMs);

// Every notice, the one the bar shows first. Revoked is no notice: it takes
// the whole screen.
std::vector<ShellNotice> shellNotices(const live::ClientState& state, int64_t nowMs,
                                      bool staleRead);

// Whether the frame offers "Rozumím" for the notice: a lost input only when
// the frame was given a way to dismiss it.
bool offersDismissal(const ShellNotice& notice, bool canDismissUnstored);

// ---------------------------------------------------------------- states ---

bool isRevoked(const live::ClientState& state);
bool inputBlocked(const live::ClientState& state);

struct SendCounts {
  int sending = 0;  // not yet acknowledged by the server
  int saved = 0;    // acknowledged, not yet seen on the stream

  bool operator==(const SendCounts&) const = default;
};
SendCounts sendCounts(const live::ClientState& state);

// ------------------------------------------------------------------- bar ---

// The pairing's label, or what the device stands for when it has none.
std::string barWho(const live::Pairing& pairing);

// The screen's own context; else, when the label took the place of the role
// in `who`, the role; else none.
std::optional<std::string> barContext(const live::Pairing& pairing,
                                      const std::optional<std::string>& reported);

// ---------------------------------------------------------- device sheet ---

inline constexpr std::string_view DEVICE_SHEET_TITLE = "Zařízení";
inline constexpr std::string_view NOTICES_SHEET_TITLE = "Upozornění";
inline constexpr std::string_view NO_NOTICES = "Žádná upozornění.";
inline constexpr std::string_view UNPAIR_LABEL = "Zrušit spárování";
inline constexpr std::string_view UNPAIR_TITLE = "Zrušit spárování?";
inline constexpr std::string_view UNPAIR_BODY =
    "Zařízení zapomene spárování i vše, co ještě neodeslalo. Znovu ho spárujete jen novým kódem.";

struct DeviceFact {
  std::string name;
  std::string value;
  bool mono = false;
  // An address, broken across lines only after its slashes.
  bool address = false;

  bool operator==(const DeviceFact&) const = default;
};

std::vector<DeviceFact> deviceFacts(const live::Pairing& pairing, const live::ClientState& state);

// --------------------------------------------------------------- blocker ---

inline constexpr std::string_view BLOCKER_TITLE = "Zadávání je zablokované";

// What the blocker says under its title. When the tap that met the failure
// was taken back, saying everything typed stays would be untrue.
std::string_view blockerText(const live::ClientState& state);

// ---------------------------------------------------------- revoked page ---

inline constexpr std::string_view REVOKED_TITLE = "Toto zařízení bylo odvoláno";
inline constexpr std::string_view REVOKED_TEXT =
    "Zařízení už nic neodešle ani nepřijme. Co se nestihlo odeslat, je ztracené. Zavolejte IT.";
inline constexpr std::string_view REPAIR_LABEL = "Spárovat znovu";
inline constexpr std::string_view REVOKED_WAS = "Bylo: ";
inline constexpr std::string_view REVOKED_VERSION = "Verze aplikace ";

// The label and the role joined by " · ", empty ones left out.
std::string revokedWas(const live::Pairing& pairing);

}  // namespace velto::screens
