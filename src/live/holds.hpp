#pragma once

// When a button is held ("Drží se"): a command still in the outbox would meet
// a second tap, which the server takes for a repeat or refuses. What holds is
// the command's type and what it is about (a start, a category, a place, a
// person, a device), never the whole outbox. Pure functions of the published
// outbox and, for some, the last refusal and the view; a screen asks them on
// every state it receives.

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "live/client.hpp"
#include "shared/live/protocol.hpp"

namespace velto::live {

// How long a choice of "Posun soutěže" the outbox has let go is still shown
// without a read that shows it.
inline constexpr std::int64_t ADVANCER_HOLD_MS = 15'000;

// What the moderator's screen remembers when it calls a start. `view` is the
// very instance the call was made from: a newer read frees the buttons even
// when its content is the same, so instances are compared, not contents.
struct CalledFrom {
  std::shared_ptr<const shared::FlowView> view;
  std::optional<std::string> refusal;  // the id of the last refusal standing then
};

// What is remembered when "Posun soutěže" is changed.
struct AdvancerFrom {
  std::optional<std::string> refusal;  // the id of the last refusal standing then
  std::string advancer;                // the advancer asked for
  std::int64_t atMs = 0;               // when
};

// The moderator's buttons: a flow command on its way, or a call whose view is
// still the one shown and not refused since.
bool flowHeld(const Outbox& outbox, const std::optional<CalledFrom>& called,
              const shared::FlowView* view, const std::optional<RefusedCommand>& lastRefusal);

// The type of the resolution on its way for the přihláška (named by its entry
// or, for a strike-off, its row), or none.
std::optional<std::string> checkInResolving(const Outbox& outbox, std::string_view entry,
                                            std::string_view row);

// The memberships whose check-in mark is on its way.
std::set<std::string> checkInMarking(const Outbox& outbox);

bool resultsApproving(const Outbox& outbox, std::string_view category);
bool deviceRevoking(const Outbox& outbox, std::string_view device);
bool deviceUnassigning(const Outbox& outbox, std::string_view device);

// The advancer the newest "panel.set_advancer" asks for, or none.
std::optional<std::string> advancerSetting(const Outbox& outbox);

// What "Posun soutěže" shows while a choice is not yet read back, or none.
// The outbox lets a command go one answer before a read shows the change, and
// the 5 s read may still land a view from before it: falling back to the view
// at once would flicker new, old, new. So the choice holds until a read shows
// it, it is refused, or ADVANCER_HOLD_MS pass.
std::optional<std::string> advancerShown(const Outbox& outbox,
                                         const std::optional<AdvancerFrom>& from,
                                         const shared::FlowView* view,
                                         const std::optional<RefusedCommand>& lastRefusal,
                                         std::int64_t nowMs);

// A command names a place when its `seat` is that station's; a command without
// `seat` (a device acting for itself) matches only when no station is given.
bool scoreSending(const Outbox& outbox, std::string_view entry,
                  const std::optional<shared::Station>& station);
// A DNF belongs to the start, whoever sent it: it holds every place.
bool techSending(const Outbox& outbox, std::string_view entry,
                 const std::optional<shared::Station>& station);
bool confirmSending(const Outbox& outbox, std::string_view category,
                    const std::optional<shared::Station>& station);

bool commandWaiting(const Outbox& outbox, std::string_view id);
bool commandRefused(const std::optional<RefusedCommand>& lastRefusal, std::string_view id);

}  // namespace velto::live
