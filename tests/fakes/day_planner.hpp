#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "shared/live/protocol.hpp"

namespace velto::fakes {

// What a day brings beyond its running order.
struct DayPlan {
  std::set<std::string> noShow;    // memberships the check-in marks "no_show"
  std::set<std::string> setAside;  // starts the moderator sets aside when they are next
  std::set<std::string> dnf;       // starts the technical seat ends as DNF
};

// The demo competition's two days: Saturday has a soloist who does not come
// (struck off), a formation short of its minimum (handed off, then struck
// off), a miniformation missing one member (starts without her), both duos of
// a category set aside (its category is passed over until they are called)
// and a DNF; Sunday a team missing a member and a DNF in the three lanes.
DayPlan demoSaturday();
DayPlan demoSunday();

// One command of the day: the role whose screen sends it, and what it sends.
struct DayAction {
  nlohmann::json role;  // {"function": …} or {"station": {table, seat_kind, seat_position}}
  std::string type;
  nlohmann::json data;
};

// The plan of a day, apart from how its commands travel: from fresh views it
// decides the one next command. Whoever sends it tells `done` once the log
// holds it, and asks again only then, so the plan always reads a hall that
// has taken its last command.
class DayPlanner {
 public:
  // Reads a view as the device of `role` would: "flow", "seat", "results",
  // "checkin".
  using ReadView =
      std::function<nlohmann::json(const nlohmann::json& role, const std::string& path)>;

  explicit DayPlanner(ReadView read);

  // The next command of the day under way; none once the day is over: every
  // start called, judged, its category confirmed and its results approved.
  std::optional<DayAction> next(const DayPlan& plan);
  // The command of IT that starts the next day; throws when none waits.
  DayAction startNextDay();
  // The log holds `action`.
  void done(const DayAction& action);

  shared::FlowView flow();
  shared::ResultsView results();

  static nlohmann::json functionRole(const std::string& function);
  static nlohmann::json placeRole(std::int64_t table, const std::string& kind,
                                  std::int64_t position);

 private:
  using Next = std::optional<DayAction>;

  Next checkIn(const DayPlan& plan);
  // The seats' own work on called starts.
  Next judge(const shared::FlowPanel& panel, const std::vector<shared::Seat>& seats,
             const DayPlan& plan);
  Next confirm(const shared::FlowPanel& panel, const std::vector<shared::Seat>& seats);
  Next unblock(const shared::FlowView& flow, const shared::FlowStep& step, const DayPlan& plan);
  Next approve();

  ReadView read_;
  std::set<std::string> setAsideDone_;
};

}  // namespace velto::fakes
