/*
 * Drives a competition day one command at a time for tests. Each call to next reads fresh views
 * through the given ReadView, as the role that would send the command, and returns the first
 * command the hall still needs. The order is check-in, then judging of panels that wait on seats,
 * then the moderator's calls of the next starts, then set-aside starts, then category
 * confirmation, and last results approval. The caller sends the DayAction and reports it through
 * done. done records only set-aside starts, so the same start is not set aside twice; all other
 * progress is read again from the views.
 */
#include "fakes/day_planner.hpp"

#include <algorithm>
#include <stdexcept>

namespace velto::fakes {

namespace {

using nlohmann::json;

// The moderator's role, used both for reading the flow and for every moderator command.
const json kModerator = {{"function", "moderator"}};

}  // namespace

// The ids only take effect where they match entries and memberships in the views, since the
// planner looks them up there with count.
DayPlan demoSaturday() {
  DayPlan plan;
  // m-0057 dances e-005 alone and e-009 among four: nobody there, and a
  // miniformation short of its minimum. m-0066 leaves e-011 one short of
  // seven, enough to start.
  plan.noShow = {"m-0057", "m-0066"};
  // Each of these is set aside only while it is the single start listed next; see next().
  plan.setAside = {"e-070", "e-071"};
  plan.dnf = {"e-020"};
  return plan;
}

DayPlan demoSunday() {
  DayPlan plan;
  plan.noShow = {"m-0134"};
  plan.dnf = {"e-065"};
  return plan;
}

DayPlanner::DayPlanner(ReadView read) : read_(std::move(read)) {}

json DayPlanner::functionRole(const std::string& function) {
  return {{"function", function}};
}

json DayPlanner::placeRole(std::int64_t table, const std::string& kind, std::int64_t position) {
  return {{"station", {{"table", table}, {"seat_kind", kind}, {"seat_position", position}}}};
}

// The body is dumped and parsed again into the shared protocol type, the same way a device body is
// parsed.
shared::FlowView DayPlanner::flow() {
  return shared::parseBody<shared::FlowView>(read_(kModerator, shared::flowPath()).dump());
}

shared::ResultsView DayPlanner::results() {
  return shared::parseBody<shared::ResultsView>(
      read_(functionRole("head_judge"), shared::resultsPath()).dump());
}

// Reads the flow afresh, so the answer reflects the last command already logged.
DayAction DayPlanner::startNextDay() {
  const auto view = flow();
  if (!view.next_day) throw std::runtime_error("no day waits to start");
  return {functionRole("it"), "day.start", {{"day", view.next_day->id}}};
}

// Only set-aside starts need remembering: such a start can still be listed as the lone next start,
// and this set keeps next from setting it aside again. Every other command shows its effect in the
// views.
void DayPlanner::done(const DayAction& action) {
  if (action.type == "entry.set_aside") setAsideDone_.insert(action.data.at("entry"));
}

std::optional<DayAction> DayPlanner::next(const DayPlan& plan) {
  // Check-in comes first. While anyone lacks a status or a problem entry is open, checkIn returns
  // a command and nothing below runs.
  if (auto action = checkIn(plan)) return action;
  const auto view = flow();
  // Panels that wait on seats are judged before any new start is called.
  for (const auto& p : view.panels) {
    if (p.waiting_on.empty()) continue;
    if (auto action = judge(p, p.waiting_on, plan)) return action;
  }
  if (!view.next.empty()) {
    const auto& first = view.next.front();
    // With two or more starts listed, none is set aside and they are called together below.
    if (view.next.size() == 1 && plan.setAside.count(first.entry) &&
        !setAsideDone_.count(first.entry)) {
      return DayAction{
          kModerator, "entry.set_aside", {{"entry", first.entry}, {"reason", "Chybí hudba"}}};
    }
    for (const auto& s : view.next) {
      if (s.ready) continue;
      // If unblock finds no command, the day cannot go on. The planner throws with the blocking
      // reason, because returning none would read as the end of the day.
      if (auto action = unblock(view, s, plan)) return action;
      throw std::runtime_error("start " + s.entry + " stays blocked: " + s.blocked.value_or(""));
    }
    // Once every listed start is ready, a start that opens a category gets its panel switched
    // first; the call comes on a later next.
    for (const auto& s : view.next) {
      if (s.opens_category.value_or(false)) {
        return DayAction{kModerator, "category.switch", {{"panel", s.panel}}};
      }
    }
    // Every listed start is called in one command, in the view's order.
    std::vector<std::string> ids;
    for (const auto& s : view.next) ids.push_back(s.entry);
    return DayAction{kModerator, "entry.call", {{"entries", ids}}};
  }
  // With nothing listed next, a ready set-aside start is called with jump before any blocked one
  // is unblocked.
  for (const auto& s : view.set_aside) {
    if (s.ready) {
      return DayAction{kModerator, "entry.call", {{"entries", {s.entry}}, {"jump", true}}};
    }
  }
  for (const auto& s : view.set_aside) {
    if (auto action = unblock(view, s, plan)) return action;
  }
  // A seat that cannot confirm yields none, and the next panel is tried.
  for (const auto& p : view.panels) {
    if (!p.open_category || p.category_waiting_on.empty()) continue;
    if (auto action = confirm(p, p.category_waiting_on)) return action;
  }
  // Last step. None from approve means the day is over.
  return approve();
}

DayPlanner::Next DayPlanner::checkIn(const DayPlan& plan) {
  const json desk = functionRole("checkin");
  const auto view =
      shared::parseBody<shared::CheckInView>(read_(desk, shared::checkinPath(std::nullopt)).dump());
  std::vector<std::string> present, absent;
  for (const auto& team : view.teams) {
    for (const auto& person : team.people) {
      if (person.status) continue;
      (plan.noShow.count(person.membership) ? absent : present).push_back(person.membership);
    }
  }
  // The present list is sent before the no-show list, so people marked no_show come one call
  // later. Each list goes out as a single command.
  for (const auto* list : {&present, &absent}) {
    if (list->empty()) continue;
    return DayAction{desk,
                     "checkin.mark",
                     {{"day", view.day},
                      {"memberships", *list},
                      {"status", list == &present ? "present" : "no_show"}}};
  }
  // Entries are then settled one per call, in the view's map order. Scratched entries are skipped,
  // so a struck start is not struck again.
  for (const auto& [id, e] : view.entries) {
    if (e.scratched.value_or(false)) continue;
    if (e.problem == "nobody" || (e.group == "handed_off" && e.problem == "below_minimum")) {
      // Nobody came, or the organizer decided the formation cannot start.
      return DayAction{desk, "startlist.scratch", {{"row", e.row}, {"note", "Nedostavili se"}}};
    }
    // Only the "problem" group gets starts_without or handoff. A handed-off entry below its
    // minimum is caught by the scratch test above instead.
    if (e.group != "problem") continue;
    if (e.problem == "missing") {
      return DayAction{desk, "checkin.starts_without", {{"day", view.day}, {"entry", id}}};
    }
    if (e.problem == "below_minimum") {
      return DayAction{desk,
                       "checkin.handoff",
                       {{"day", view.day}, {"entry", id}, {"note", "Formaci chybí členka."}}};
    }
  }
  return std::nullopt;
}

DayPlanner::Next DayPlanner::judge(const shared::FlowPanel& panel,
                                   const std::vector<shared::Seat>& seats, const DayPlan& plan) {
  // The technical seats first: a start that ends as DNF needs no marks.
  std::vector<shared::Seat> ordered = seats;
  // The comparator only moves tech seats ahead, and stable_sort keeps the given order among seats
  // of the same kind.
  std::stable_sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) {
    return a.kind == "tech" && b.kind != "tech";
  });
  for (const auto& seat : ordered) {
    const json by = placeRole(panel.table, seat.kind, seat.position);
    const auto view = shared::parseBody<shared::SeatView>(read_(by, shared::seatPath()).dump());
    // A seat whose view is on another panel has nothing to do for this one.
    if (view.panel != panel.panel) continue;
    for (const auto& e : view.entries) {
      if (!e.called_at_ms || e.dnf.value_or(false)) continue;
      // The starting number is 0 when names lack the entry. It seeds every mark below, so a run
      // always gives the same marks.
      const std::int64_t number = view.names.count(e.entry) ? view.names.at(e.entry).number : 0;
      if (seat.kind == "plus") {
        // Plus seats skip starts already scored and starts planned as DNF, which the tech seat
        // ends instead.
        if (e.score || plan.dnf.count(e.entry)) continue;
        json areas = json::object();
        for (std::size_t i = 0; i < view.areas.size(); ++i) {
          const auto& area = view.areas[i];
          // Example: max 1000 and step 25 give base 1000*7/10 = 700, already a multiple of 25.
          // Number 12, position 2, area 1 give (84+6+5)%9 = 5, minus 4 is delta 1, so the mark is
          // 725. Delta ranges over -4..4 steps, and the clamp keeps the mark within 0..max. A step
          // of 0 or less counts as 1.
          const std::int64_t step = std::max<std::int64_t>(area.step_cp, 1);
          const std::int64_t base = area.max_points_cp * 7 / 10 / step * step;
          const std::int64_t delta =
              static_cast<std::int64_t>(
                  (number * 7 + seat.position * 3 + static_cast<std::int64_t>(i) * 5) % 9) -
              4;
          areas[area.id] = std::clamp<std::int64_t>(base + delta * step, 0, area.max_points_cp);
        }
        return DayAction{by, "score.submit", {{"entry", e.entry}, {"areas", areas}}};
      }
      // Tech seats skip confirmed starts, and they end a start planned as DNF instead of
      // confirming it.
      if (e.tech && e.tech->confirmed) continue;
      if (plan.dnf.count(e.entry)) {
        return DayAction{by, "entry.dnf", {{"entry", e.entry}, {"dnf", true}}};
      }
      json deductions = json::array();
      // quick_count items get number % 3. Items in seconds get 0 or 2 by the number's parity, and
      // any other item gets none. Zero counts are left out, so the array may be empty. For number
      // 7: quick 1, seconds 2.
      for (const auto& item : view.items) {
        const std::int64_t count =
            item.quick_count ? number % 3 : (item.unit == "second" ? number % 2 * 2 : 0);
        if (count > 0) deductions.push_back({{"item", item.id}, {"count", count}});
      }
      return DayAction{by, "entry.confirm", {{"entry", e.entry}, {"deductions", deductions}}};
    }
  }
  return std::nullopt;
}

// The first seat on this panel whose view allows confirming sends the confirm. The category and
// panel are taken from that seat's view.
DayPlanner::Next DayPlanner::confirm(const shared::FlowPanel& panel,
                                     const std::vector<shared::Seat>& seats) {
  for (const auto& seat : seats) {
    const json by = placeRole(panel.table, seat.kind, seat.position);
    const auto view = shared::parseBody<shared::SeatView>(read_(by, shared::seatPath()).dump());
    if (view.panel == panel.panel && view.can_confirm) {
      return DayAction{
          by, "category.confirm", {{"category", *view.category}, {"panel", *view.panel}}};
    }
  }
  return std::nullopt;
}

// Finds the step's panel in view.panels; if it is listed twice, the last match wins. It then picks
// a command by the blocking reason. An unknown reason or an unlisted panel gives none.
DayPlanner::Next DayPlanner::unblock(const shared::FlowView& view, const shared::FlowStep& step,
                                     const DayPlan& plan) {
  const shared::FlowPanel* panel = nullptr;
  for (const auto& p : view.panels) {
    if (p.panel == step.panel) panel = &p;
  }
  // Calls a ready set-aside start of the same panel. With openOnly, the start must also be of the
  // panel's open category. The lambda is only invoked after the null check on panel.
  const auto jumpAside = [&](bool openOnly) -> Next {
    for (const auto& s : view.set_aside) {
      if (s.panel != step.panel || !s.ready) continue;
      if (openOnly && s.category != panel->open_category) continue;
      return DayAction{kModerator, "entry.call", {{"entries", {s.entry}}, {"jump", true}}};
    }
    return std::nullopt;
  };
  const std::string blocked = step.blocked.value_or("");
  if (!panel) return std::nullopt;
  if (blocked == "panel_waiting") return judge(*panel, step.waiting_on, plan);
  // First call back a set-aside start of the open category, then confirm. Failing both, judge what
  // the panel waits on, so that the confirm can come later.
  if (blocked == "category_not_confirmed") {
    if (auto action = jumpAside(true)) return action;
    if (auto action = confirm(*panel, step.waiting_on)) return action;
    return judge(*panel, panel->waiting_on, plan);
  }
  if (blocked == "category_skipped") return jumpAside(false);
  return std::nullopt;
}

// Approves one category per call: the first awaiting approval, with the hash the results view
// gives.
DayPlanner::Next DayPlanner::approve() {
  for (const auto& c : results().categories) {
    if (c.status != "awaiting_approval") continue;
    return DayAction{functionRole("head_judge"),
                     "category.results_approve",
                     {{"category", c.category}, {"hash", c.hash}}};
  }
  return std::nullopt;
}

}  // namespace velto::fakes
