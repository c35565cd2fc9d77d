#pragma once

// The wait screen's rules and its asking. A paired device without a role asks
// the server who it is every WAIT_POLL_MS and takes a role as soon as it has
// one it can take by itself; with several, the person holding it picks. What
// the screen shows is a pure function of the identity and of what the last
// answers said (`WaitState`); `WaitAsking` does the asking and keeps that
// state.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "live/client.hpp"
#include "live/device.hpp"
#include "live/live_read.hpp"
#include "platform/executor.hpp"
#include "platform/http.hpp"
#include "platform/lifetime.hpp"
#include "platform/task.hpp"
#include "shared/live/protocol.hpp"
#include "shared/tone.hpp"

namespace velto::screens {

inline constexpr std::int64_t WAIT_POLL_MS = 3'000;

inline constexpr std::string_view WAIT_OVER_LABEL = "Soutěž skončila";
inline constexpr std::string_view WAIT_UNPAIR_ACTION = "Zrušit spárování";
inline constexpr std::string_view WAIT_UNPAIR_QUESTION = "Zrušit spárování?";
inline constexpr std::string_view WAIT_KEEP_ACTION = "Ponechat";

// What the answers so far said.
struct WaitState {
  std::optional<shared::Me> me;                  // the last "ok" answer's
  std::optional<live::MeAnswer::Kind> lastKind;  // none until the first answer
  std::string outdatedMessage;                   // the last "outdated" answer's

  bool operator==(const WaitState&) const = default;
};

// A role the person may pick, and the words on its button.
struct RoleChoice {
  shared::Role role;
  std::string label;  // "{competition_name}: {role}"

  bool operator==(const RoleChoice&) const = default;
};

struct WaitBanner {
  shared::Tone tone = shared::Tone::Warn;
  std::string title;
  std::string text;

  bool operator==(const WaitBanner&) const = default;
};

// Everything the wait screen shows.
struct WaitView {
  std::string name;
  std::vector<shared::Role> roles;
  bool over = false;  // the competition is finished or archived: nothing more comes
  std::string title;
  std::string lead;
  std::vector<RoleChoice> choices;  // buttons, when the person must pick
  std::optional<WaitBanner> banner;

  bool operator==(const WaitView&) const = default;
};

// The Me's name, else the identity's.
std::string waitName(const live::Identity& identity, const std::optional<shared::Me>& me);
std::vector<shared::Role> waitRoles(const std::optional<shared::Me>& me);
bool waitOver(const std::optional<shared::Me>& me);

// "{name} · Čeká na přidělení", or "{name} · Soutěž skončila".
std::string waitTitle(std::string_view name, bool over);
std::string waitLead(const std::optional<shared::Me>& me);
std::string roleChoiceLabel(const shared::Role& role);
// By the last answer only: an "ok" after an "offline" takes the banner away.
std::optional<WaitBanner> waitBanner(const WaitState& state);

WaitView waitView(const live::Identity& identity, const WaitState& state);

// The confirmation's text: a fleet tablet gets its new code from the administration.
std::string unpairText(std::string_view identityKind);

// Asks the identity's server who the device is, from construction until it
// is destroyed, the device is gone, a role is taken or the competition is
// over. Callbacks and subscribers are told on a later turn of the executor's
// loop, never from inside the asking and never once this is destroyed, so
// whoever is told may destroy it.
class WaitAsking {
 public:
  WaitAsking(platform::Executor& executor, platform::Http& http, live::Identity identity,
             std::function<void(shared::Role)> onRole, std::function<void()> onGone);
  ~WaitAsking();
  WaitAsking(const WaitAsking&) = delete;
  WaitAsking& operator=(const WaitAsking&) = delete;

  const live::Identity& identity() const { return identity_; }
  const WaitState& state() const { return state_; }
  // False once no further question will be asked.
  bool asking() const { return asking_; }

  // Told after every answer.
  [[nodiscard]] live::Subscription subscribe(std::function<void()> callback);

 private:
  platform::Task<void> ask(platform::CancelToken token);
  void later(std::function<void()> fn);

  platform::Executor& executor_;
  platform::Http& http_;
  live::Identity identity_;
  std::function<void(shared::Role)> onRole_;
  std::function<void()> onGone_;
  WaitState state_;
  bool asking_ = true;
  live::Listeners listeners_;
  platform::Lifetime lifetime_;
  // Last, so that it goes first: no question outlives the members it uses.
  std::unique_ptr<platform::TaskScope> scope_;
};

}  // namespace velto::screens
