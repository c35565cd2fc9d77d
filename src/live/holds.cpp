/*
 * Answers, for each button a screen shows, whether a command of the matching type and about the
 * same subject still waits in the outbox, by scanning the pending commands' types and data fields.
 * The helpers read data defensively, so a missing or mistyped field simply fails to match instead
 * of throwing. flowHeld and advancerShown also weigh what the screen remembered (the view instance
 * or the choice) against the last refusal. advancerSetting walks the outbox newest first; the
 * others scan it in order.
 */
#include "live/holds.hpp"

#include <algorithm>
#include <array>

namespace velto::live {

namespace {

using nlohmann::json;

// Any of these in the outbox holds the moderator's buttons whatever it is about.
constexpr std::array<std::string_view, 3> FLOW_COMMANDS{"entry.call", "entry.set_aside",
                                                        "category.switch"};
// Matched in checkInResolving by entry or by row.
constexpr std::array<std::string_view, 4> RESOLVING_COMMANDS{
    "checkin.starts_without", "checkin.handoff", "startlist.scratch", "startlist.unscratch"};
// Only entry.dnf skips the place check in techSending.
constexpr std::array<std::string_view, 3> TECHNICAL_COMMANDS{"entry.confirm", "entry.dnf",
                                                             "deduction.record"};

// Exact comparison of the type against a fixed set: a type not listed never matches.
template <std::size_t N>
bool isOneOf(const std::string& type, const std::array<std::string_view, N>& set) {
  return std::find(set.begin(), set.end(), type) != set.end();
}

// A text field of a command's data; none when absent or not a text. The data
// was made by this device's screens, but a stored outbox from an older build
// must not be able to throw here.
std::optional<std::string_view> textField(const json& data, const char* name) {
  if (!data.is_object()) return std::nullopt;
  const auto it = data.find(name);
  if (it == data.end() || !it->is_string()) return std::nullopt;
  return std::string_view(it->get_ref<const std::string&>());
}

// An absent or non-text field never equals `value`, not even an empty one.
bool textIs(const json& data, const char* name, std::string_view value) {
  const auto text = textField(data, name);
  return text && *text == value;
}

// A missing or null `seat` matches only when no station is given. A seat that is not an object,
// lacks an integer position, or has another kind matches nothing: {"kind":"judge","position":2}
// matches seat_kind "judge", seat_position 2, but a position of 2.0 parses as a float and does
// not.
bool namesPlace(const json& data, const std::optional<shared::Station>& station) {
  const json* seat = nullptr;
  if (data.is_object()) {
    const auto it = data.find("seat");
    if (it != data.end() && !it->is_null()) seat = &*it;
  }
  if (!seat) return !station;
  if (!station || !seat->is_object()) return false;
  const auto position = seat->find("position");
  return textIs(*seat, "kind", station->seat_kind) && position != seat->end() &&
         position->is_number_integer() && position->get<std::int64_t>() == station->seat_position;
}

template <class Pred>
bool any(const Outbox& outbox, Pred pred) {
  return std::any_of(outbox.begin(), outbox.end(), pred);
}

// The id to compare with the one remembered in CalledFrom or AdvancerFrom; none when no refusal
// stands, so none then and none now compare equal.
std::optional<std::string> refusalId(const std::optional<RefusedCommand>& refusal) {
  if (!refusal) return std::nullopt;
  return refusal->id;
}

}  // namespace

bool flowHeld(const Outbox& outbox, const std::optional<CalledFrom>& called,
              const shared::FlowView* view, const std::optional<RefusedCommand>& lastRefusal) {
  if (any(outbox, [](const Pending& p) { return isOneOf(p.type, FLOW_COMMANDS); })) return true;
  // After a call the buttons stay held while the view shown is the very instance the call came
  // from and the standing refusal is still the one from then; a newer read or a new refusal frees
  // them.
  return called && called->view.get() == view && called->refusal == refusalId(lastRefusal);
}

std::optional<std::string> checkInResolving(const Outbox& outbox, std::string_view entry,
                                            std::string_view row) {
  // The first matching command in outbox order wins; an entry match or a row match is enough.
  for (const auto& p : outbox) {
    if (!isOneOf(p.type, RESOLVING_COMMANDS)) continue;
    if (textIs(p.data, "entry", entry) || textIs(p.data, "row", row)) return p.type;
  }
  return std::nullopt;
}

// The union over every checkin.mark of its text memberships; non-text items are skipped and
// duplicates collapse in the set.
std::set<std::string> checkInMarking(const Outbox& outbox) {
  std::set<std::string> marking;
  for (const auto& p : outbox) {
    if (p.type != "checkin.mark" || !p.data.is_object()) continue;
    const auto it = p.data.find("memberships");
    if (it == p.data.end() || !it->is_array()) continue;
    for (const auto& membership : *it) {
      if (membership.is_string()) marking.insert(membership.get<std::string>());
    }
  }
  return marking;
}

bool resultsApproving(const Outbox& outbox, std::string_view category) {
  return any(outbox, [&](const Pending& p) {
    return p.type == "category.results_approve" && textIs(p.data, "category", category);
  });
}

bool deviceRevoking(const Outbox& outbox, std::string_view device) {
  return any(outbox, [&](const Pending& p) {
    return p.type == "device.revoke" && textIs(p.data, "device", device);
  });
}

bool deviceUnassigning(const Outbox& outbox, std::string_view device) {
  return any(outbox, [&](const Pending& p) {
    return p.type == "device.unassign" && textIs(p.data, "device", device);
  });
}

std::optional<std::string> advancerSetting(const Outbox& outbox) {
  // Newest first; a set_advancer without a text advancer is skipped, so an older command's value
  // may come back.
  for (auto it = outbox.rbegin(); it != outbox.rend(); ++it) {
    if (it->type != "panel.set_advancer") continue;
    if (const auto advancer = textField(it->data, "advancer")) return std::string(*advancer);
  }
  return std::nullopt;
}

std::optional<std::string> advancerShown(const Outbox& outbox,
                                         const std::optional<AdvancerFrom>& from,
                                         const shared::FlowView* view,
                                         const std::optional<RefusedCommand>& lastRefusal,
                                         std::int64_t nowMs) {
  // A pending setting wins; otherwise the remembered choice stays until the view shows it, it
  // times out, or it is refused.
  if (auto setting = advancerSetting(outbox)) return setting;
  if (!from) return std::nullopt;
  if (view && view->advancer == from->advancer) return std::nullopt;
  // With atMs 1000, at 16000 the gap is 15000 and the choice still shows; at 16001 it is let go.
  if (nowMs - from->atMs > ADVANCER_HOLD_MS) return std::nullopt;
  // Only a set_advancer refusal other than the one standing at the choice releases it; a refusal
  // of another type keeps it.
  if (lastRefusal && lastRefusal->type == "panel.set_advancer" &&
      refusalId(lastRefusal) != from->refusal) {
    return std::nullopt;
  }
  return from->advancer;
}

bool scoreSending(const Outbox& outbox, std::string_view entry,
                  const std::optional<shared::Station>& station) {
  return any(outbox, [&](const Pending& p) {
    return p.type == "score.submit" && textIs(p.data, "entry", entry) &&
           namesPlace(p.data, station);
  });
}

bool techSending(const Outbox& outbox, std::string_view entry,
                 const std::optional<shared::Station>& station) {
  return any(outbox, [&](const Pending& p) {
    return isOneOf(p.type, TECHNICAL_COMMANDS) && textIs(p.data, "entry", entry) &&
           (p.type == "entry.dnf" || namesPlace(p.data, station));
  });
}

bool confirmSending(const Outbox& outbox, std::string_view category,
                    const std::optional<shared::Station>& station) {
  return any(outbox, [&](const Pending& p) {
    return p.type == "category.confirm" && textIs(p.data, "category", category) &&
           namesPlace(p.data, station);
  });
}

// Matches by the command's id only.
bool commandWaiting(const Outbox& outbox, std::string_view id) {
  return any(outbox, [&](const Pending& p) { return p.id == id; });
}

bool commandRefused(const std::optional<RefusedCommand>& lastRefusal, std::string_view id) {
  return lastRefusal && lastRefusal->id == id;
}

}  // namespace velto::live
