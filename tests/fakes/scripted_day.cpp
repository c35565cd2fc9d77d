#include "fakes/scripted_day.hpp"

#include <algorithm>
#include <stdexcept>

namespace velto::fakes {

namespace {

using nlohmann::json;

std::string roleKey(const json& role) {
  return role.dump();
}

}  // namespace

DayPlan demoSaturday() {
  DayPlan plan;
  // m-0057 dances e-005 alone and e-009 among four: nobody there, and a
  // miniformation short of its minimum. m-0066 leaves e-011 one short of
  // seven, enough to start.
  plan.noShow = {"m-0057", "m-0066"};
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

ScriptedDay::ScriptedDay(std::string liveBase, Pair pair)
    : liveBase_(std::move(liveBase)),
      pair_(std::move(pair)),
      http_(std::make_unique<HttpSession>()) {}

void ScriptedDay::setLiveBase(std::string liveBase) {
  liveBase_ = std::move(liveBase);
  http_ = std::make_unique<HttpSession>();
}

DevServer::Device& ScriptedDay::device(const json& role) {
  const std::string key = roleKey(role);
  auto it = devices_.find(key);
  if (it == devices_.end()) it = devices_.emplace(key, pair_(role)).first;
  return it->second;
}

DevServer::Device& ScriptedDay::place(std::int64_t table, const std::string& kind,
                                      std::int64_t position) {
  return device(
      {{"station", {{"table", table}, {"seat_kind", kind}, {"seat_position", position}}}});
}

json ScriptedDay::read(const DevServer::Device& by, const std::string& path) {
  const HttpAnswer answer = http_->request("GET", liveBase_ + "/" + path, by.headers());
  if (answer.status != 200) {
    throw std::runtime_error("GET " + path + " answered " + std::to_string(answer.status) + " " +
                             answer.body + answer.error);
  }
  return json::parse(answer.body);
}

void ScriptedDay::send(const DevServer::Device& by, const std::string& type, const json& data) {
  const HttpAnswer answer = http_->request(
      "POST", liveBase_ + "/commands", by.headers(),
      json{{"command_id", shared::newCommandId()}, {"type", type}, {"data", data}}.dump());
  if (answer.status != 200) {
    throw std::runtime_error(type + " " + data.dump() + " answered " +
                             std::to_string(answer.status) + " " + answer.body + answer.error);
  }
}

shared::FlowView ScriptedDay::flow() {
  return shared::parseBody<shared::FlowView>(
      read(device({{"function", "moderator"}}), shared::flowPath()).dump());
}

shared::ResultsView ScriptedDay::results() {
  return shared::parseBody<shared::ResultsView>(
      read(device({{"function", "head_judge"}}), shared::resultsPath()).dump());
}

void ScriptedDay::startNextDay() {
  const auto view = flow();
  if (!view.next_day) throw std::runtime_error("no day waits to start");
  send(device({{"function", "it"}}), "day.start", {{"day", view.next_day->id}});
}

void ScriptedDay::runDay(const DayPlan& plan, int maxSteps) {
  for (int i = 0; i < maxSteps; ++i) {
    if (!step(plan)) return;
  }
  throw std::runtime_error("the day did not end within " + std::to_string(maxSteps) + " steps");
}

bool ScriptedDay::step(const DayPlan& plan) {
  ++steps_;
  if (checkIn(plan)) return true;
  const auto view = flow();
  for (const auto& p : view.panels) {
    if (!p.waiting_on.empty() && judge(p, p.waiting_on, plan)) return true;
  }
  auto& moderator = device({{"function", "moderator"}});
  if (!view.next.empty()) {
    const auto& first = view.next.front();
    if (view.next.size() == 1 && plan.setAside.count(first.entry) &&
        !setAsideDone_.count(first.entry)) {
      setAsideDone_.insert(first.entry);
      send(moderator, "entry.set_aside", {{"entry", first.entry}, {"reason", "Chybí hudba"}});
      return true;
    }
    for (const auto& s : view.next) {
      if (s.ready) continue;
      if (unblock(view, s, plan)) return true;
      throw std::runtime_error("start " + s.entry + " stays blocked: " + s.blocked.value_or(""));
    }
    for (const auto& s : view.next) {
      if (s.opens_category.value_or(false)) {
        send(moderator, "category.switch", {{"panel", s.panel}});
        return true;
      }
    }
    std::vector<std::string> ids;
    for (const auto& s : view.next) ids.push_back(s.entry);
    send(moderator, "entry.call", {{"entries", ids}});
    return true;
  }
  for (const auto& s : view.set_aside) {
    if (s.ready) {
      send(moderator, "entry.call", {{"entries", {s.entry}}, {"jump", true}});
      return true;
    }
  }
  for (const auto& s : view.set_aside) {
    if (unblock(view, s, plan)) return true;
  }
  for (const auto& p : view.panels) {
    if (p.open_category && !p.category_waiting_on.empty() && confirm(p, p.category_waiting_on)) {
      return true;
    }
  }
  return approve();
}

bool ScriptedDay::checkIn(const DayPlan& plan) {
  auto& desk = device({{"function", "checkin"}});
  const auto view =
      shared::parseBody<shared::CheckInView>(read(desk, shared::checkinPath(std::nullopt)).dump());
  std::vector<std::string> present, absent;
  for (const auto& team : view.teams) {
    for (const auto& person : team.people) {
      if (person.status) continue;
      (plan.noShow.count(person.membership) ? absent : present).push_back(person.membership);
    }
  }
  for (const auto* list : {&present, &absent}) {
    if (list->empty()) continue;
    send(desk, "checkin.mark",
         {{"day", view.day},
          {"memberships", *list},
          {"status", list == &present ? "present" : "no_show"}});
    return true;
  }
  for (const auto& [id, e] : view.entries) {
    if (e.scratched.value_or(false)) continue;
    if (e.problem == "nobody" || (e.group == "handed_off" && e.problem == "below_minimum")) {
      // Nobody came, or the organizer decided the formation cannot start.
      send(desk, "startlist.scratch", {{"row", e.row}, {"note", "Nedostavili se"}});
      return true;
    }
    if (e.group != "problem") continue;
    if (e.problem == "missing") {
      send(desk, "checkin.starts_without", {{"day", view.day}, {"entry", id}});
      return true;
    }
    if (e.problem == "below_minimum") {
      send(desk, "checkin.handoff",
           {{"day", view.day}, {"entry", id}, {"note", "Formaci chybí členka."}});
      return true;
    }
  }
  return false;
}

bool ScriptedDay::judge(const shared::FlowPanel& panel, const std::vector<shared::Seat>& seats,
                        const DayPlan& plan) {
  // The technical seats first: a start that ends as DNF needs no marks.
  std::vector<shared::Seat> ordered = seats;
  std::stable_sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) {
    return a.kind == "tech" && b.kind != "tech";
  });
  for (const auto& seat : ordered) {
    auto& by = place(panel.table, seat.kind, seat.position);
    const auto view = shared::parseBody<shared::SeatView>(read(by, shared::seatPath()).dump());
    if (view.panel != panel.panel) continue;
    for (const auto& e : view.entries) {
      if (!e.called_at_ms || e.dnf.value_or(false)) continue;
      const std::int64_t number = view.names.count(e.entry) ? view.names.at(e.entry).number : 0;
      if (seat.kind == "plus") {
        if (e.score || plan.dnf.count(e.entry)) continue;
        json areas = json::object();
        for (std::size_t i = 0; i < view.areas.size(); ++i) {
          const auto& area = view.areas[i];
          const std::int64_t step = std::max<std::int64_t>(area.step_cp, 1);
          const std::int64_t base = area.max_points_cp * 7 / 10 / step * step;
          const std::int64_t delta =
              static_cast<std::int64_t>(
                  (number * 7 + seat.position * 3 + static_cast<std::int64_t>(i) * 5) % 9) -
              4;
          areas[area.id] = std::clamp<std::int64_t>(base + delta * step, 0, area.max_points_cp);
        }
        send(by, "score.submit", {{"entry", e.entry}, {"areas", areas}});
        return true;
      }
      if (e.tech && e.tech->confirmed) continue;
      if (plan.dnf.count(e.entry)) {
        send(by, "entry.dnf", {{"entry", e.entry}, {"dnf", true}});
        return true;
      }
      json deductions = json::array();
      for (const auto& item : view.items) {
        const std::int64_t count =
            item.quick_count ? number % 3 : (item.unit == "second" ? number % 2 * 2 : 0);
        if (count > 0) deductions.push_back({{"item", item.id}, {"count", count}});
      }
      send(by, "entry.confirm", {{"entry", e.entry}, {"deductions", deductions}});
      return true;
    }
  }
  return false;
}

bool ScriptedDay::confirm(const shared::FlowPanel& panel, const std::vector<shared::Seat>& seats) {
  for (const auto& seat : seats) {
    auto& by = place(panel.table, seat.kind, seat.position);
    const auto view = shared::parseBody<shared::SeatView>(read(by, shared::seatPath()).dump());
    if (view.panel == panel.panel && view.can_confirm) {
      send(by, "category.confirm", {{"category", *view.category}, {"panel", *view.panel}});
      return true;
    }
  }
  return false;
}

bool ScriptedDay::unblock(const shared::FlowView& view, const shared::FlowStep& step,
                          const DayPlan& plan) {
  const shared::FlowPanel* panel = nullptr;
  for (const auto& p : view.panels) {
    if (p.panel == step.panel) panel = &p;
  }
  auto& moderator = device({{"function", "moderator"}});
  const auto jumpAside = [&](bool openOnly) {
    for (const auto& s : view.set_aside) {
      if (s.panel != step.panel || !s.ready) continue;
      if (openOnly && s.category != panel->open_category) continue;
      send(moderator, "entry.call", {{"entries", {s.entry}}, {"jump", true}});
      return true;
    }
    return false;
  };
  const std::string blocked = step.blocked.value_or("");
  if (!panel) return false;
  if (blocked == "panel_waiting") return judge(*panel, step.waiting_on, plan);
  if (blocked == "category_not_confirmed") {
    return jumpAside(true) || confirm(*panel, step.waiting_on) ||
           judge(*panel, panel->waiting_on, plan);
  }
  if (blocked == "category_skipped") return jumpAside(false);
  return false;
}

bool ScriptedDay::approve() {
  for (const auto& c : results().categories) {
    if (c.status != "awaiting_approval") continue;
    send(device({{"function", "head_judge"}}), "category.results_approve",
         {{"category", c.category}, {"hash", c.hash}});
    return true;
  }
  return false;
}

}  // namespace velto::fakes
