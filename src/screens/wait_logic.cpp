/*
 * Turns the last answers about the device into everything the wait screen shows, and runs the loop
 * that keeps asking for them. The free functions are pure and `waitView` calls them in one pass
 * over a `WaitState`. `WaitAsking` starts its coroutine in the constructor. Each answer updates
 * `state_`, and each notification is posted to a later turn through `lifetime_`. The loop ends
 * when the device is gone, the competition is over, or `pickRole` yields a role.
 */
#include "screens/wait_logic.hpp"

#include <utility>

#include "platform/async.hpp"
#include "shared/live/labels.hpp"

namespace velto::screens {

using Kind = live::MeAnswer::Kind;

std::string waitName(const live::Identity& identity, const std::optional<shared::Me>& me) {
  return me ? me->name : identity.name;
}

std::vector<shared::Role> waitRoles(const std::optional<shared::Me>& me) {
  return me ? me->roles : std::vector<shared::Role>{};
}

bool waitOver(const std::optional<shared::Me>& me) {
  // No Me, or a Me without a competition, is never over; only the statuses "finished" and
  // "archived" are.
  if (!me || !me->competition) return false;
  const std::string& status = me->competition->status;
  return status == "finished" || status == "archived";
}

std::string waitTitle(std::string_view name, bool over) {
  return std::string(name) + " · " +
         std::string(over ? WAIT_OVER_LABEL : std::string_view(shared::WAITING_LABEL));
}

std::string waitLead(const std::optional<shared::Me>& me) {
  // Empty when there is no competition, so the sentence below reads "Soutěž  skončila" only if an
  // over competition had no name.
  const std::string competition = me && me->competition ? me->competition->name : "";
  // The order decides: an over competition with two roles gets the "skončila" text, not the
  // request to pick.
  if (waitOver(me)) {
    return "Soutěž " + competition +
           " skončila. Zrušte spárování. Pro další soutěž zařízení spárujte novým kódem.";
  }
  if (waitRoles(me).size() > 1) {
    return "Zařízení má roli ve více soutěžích. Vyberte, ve které teď pracuje.";
  }
  if (me && me->competition) {
    return "Spárováno se soutěží " + competition +
           ". Roli přidělí organizátor na stránce Zařízení nebo IT v hale.";
  }
  // Reached with no Me at all or a Me without a competition.
  return "Zařízení federace. Roli přidělí organizátor soutěže na stránce Zařízení nebo IT v hale.";
}

std::string roleChoiceLabel(const shared::Role& role) {
  return role.competition_name + ": " + shared::deviceRole(role);
}

std::optional<WaitBanner> waitBanner(const WaitState& state) {
  // Only `lastKind` counts, so an "ok" or "gone" answer, or no answer yet, gives no banner,
  // whatever came before.
  if (state.lastKind == Kind::Offline) {
    return WaitBanner{shared::Tone::Warn, "Server neodpovídá.", "Zařízení se ptá znovu samo."};
  }
  if (state.lastKind == Kind::Outdated) {
    // `outdatedMessage` is kept from the last "outdated" answer; an empty one falls back to the
    // fixed advice.
    return WaitBanner{shared::Tone::Err, "Aplikace v zařízení je jiné verze než server.",
                      state.outdatedMessage.empty() ? "Aktualizujte ji." : state.outdatedMessage};
  }
  return std::nullopt;
}

WaitView waitView(const live::Identity& identity, const WaitState& state) {
  WaitView view;
  view.name = waitName(identity, state.me);
  view.roles = waitRoles(state.me);
  view.over = waitOver(state.me);
  view.title = waitTitle(view.name, view.over);
  view.lead = waitLead(state.me);
  // A single role or an over competition gives no buttons; `waitRoles` still fills `view.roles`.
  if (!view.over && view.roles.size() > 1) {
    for (const shared::Role& role : view.roles) {
      view.choices.push_back({role, roleChoiceLabel(role)});
    }
  }
  view.banner = waitBanner(state);
  return view;
}

std::string unpairText(std::string_view identityKind) {
  return identityKind == "fleet"
             ? "Zařízení federace pak znovu spárujete jen novým kódem z administrace."
             : "Zařízení pak znovu spárujete jen novým kódem.";
}

// ---------------------------------------------------------------------------
// WaitAsking

WaitAsking::WaitAsking(platform::Executor& executor, platform::Http& http, live::Identity identity,
                       std::function<void(shared::Role)> onRole, std::function<void()> onGone)
    : executor_(executor),
      http_(http),
      identity_(std::move(identity)),
      onRole_(std::move(onRole)),
      onGone_(std::move(onGone)),
      scope_(std::make_unique<platform::TaskScope>()) {
  // The first question goes out from the constructor, without waiting `WAIT_POLL_MS`.
  scope_->spawn(ask(scope_->token()));
}

WaitAsking::~WaitAsking() {
  // The scope is released first, explicitly, so that the task goes before the listeners, lifetime
  // and state it uses.
  scope_.reset();
}

live::Subscription WaitAsking::subscribe(std::function<void()> callback) {
  return listeners_.add(std::move(callback));
}

platform::Task<void> WaitAsking::ask(platform::CancelToken token) {
  while (true) {
    const live::MeAnswer answer = co_await live::fetchMe(executor_, http_, identity_, token);
    // Checked after each await: a cancelled question returns before it touches `state_` or any
    // member.
    if (token.cancelled()) co_return;
    state_.lastKind = answer.kind;
    std::optional<shared::Role> taken;
    bool stop = false;
    switch (answer.kind) {
      case Kind::Gone:
        stop = true;
        break;
      case Kind::Outdated:
        state_.outdatedMessage = answer.message;
        break;
      case Kind::Ok:
        // Only "ok" replaces `me`; "offline" and "outdated" keep the last known Me for the screen.
        state_.me = answer.me;
        if (waitOver(state_.me)) {
          // No role will come to a competition that is over.
          stop = true;
        } else {
          // Stops only when `pickRole` gives a role; otherwise the loop goes on, and a role picked
          // on the screen arrives through `onRole` from there.
          taken = live::pickRole(state_.me->roles);
          stop = taken.has_value();
        }
        break;
      case Kind::Offline:
        break;
    }
    asking_ = !stop;
    // The posts run in this order: subscribers first, then `onGone` or `onRole`. The role is
    // copied into the lambda because `taken` belongs to this coroutine's frame.
    later([this] { listeners_.notify(); });
    if (answer.kind == Kind::Gone && onGone_) later([this] { onGone_(); });
    if (taken && onRole_) later([this, role = *taken] { onRole_(role); });
    // A stopped loop skips the sleep; `asking_` already reads false.
    if (stop) co_return;
    // 3000 ms between questions, also after "offline", which is how the banner's promise to ask
    // again is kept.
    co_await platform::sleep(executor_, WAIT_POLL_MS, token);
    if (token.cancelled()) co_return;
  }
}

// The one told may destroy this asking, which it must not do from inside the
// asking's own task.
void WaitAsking::later(std::function<void()> fn) {
  lifetime_.post(executor_, std::move(fn));
}

}  // namespace velto::screens
