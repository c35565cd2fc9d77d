// The check-in: people marked day by day, what the marks mean for each
// přihláška, its resolutions and the check-in view.

#include <algorithm>

#include "model.hpp"
#include "model_util.hpp"

namespace velto::server {

namespace {

using nlohmann::json;

// The longest note accepted for a scratch, unscratch or handoff.
constexpr std::size_t NOTE_MAX = 500;

void requireDesk(const Actor& actor) {
  // An actor with no function, such as a bare table place, compares unequal to both and is
  // refused.
  if (actor.function != "checkin" && actor.function != "it") {
    throw Rejected("not_allowed", "Prezenci zapisuje prezence nebo IT.");
  }
}

}  // namespace

// Each member is counted by their mark on the entry's day: no mark is pending, "present" is
// present, any other status is missing. Example: 4 members, min 3, two present, one no_show, one
// unmarked gives present 2, pending 1, missing 1.
CheckInState Model::checkInOf(const EntryInfo& e) const {
  CheckInState c;
  const EntryState& s = state(e.id);
  auto day = marks_.find(e.day);
  for (const auto& m : e.members) {
    const Mark* mark = nullptr;
    if (day != marks_.end()) {
      if (auto it = day->second.find(m); it != day->second.end()) mark = &it->second;
    }
    if (!mark) {
      ++c.pending;
    } else if (mark->status == "present") {
      ++c.present;
    } else {
      c.missing.push_back(m);
    }
  }
  // A scratched start returns before the problem ladder, so it is only ever "ok" or a late
  // arrival.
  if (s.scratched) {
    // Struck off, and since then more of its people came: somebody decides
    // whether it goes back.
    if (c.present > s.presentAtScratch) {
      c.problem = "late_arrival";
      c.group = "problem";
    } else {
      c.group = "ok";
    }
    return c;
  }
  if (!c.missing.empty()) {
    const auto members = static_cast<std::int64_t>(e.members.size());
    const auto missing = static_cast<std::int64_t>(c.missing.size());
    // Pending people count as still able to come. In the example above 4 − 1 = 3 is not below 3,
    // so the problem is "missing".
    if (missing == members) {
      c.problem = "nobody";
    } else if (members - missing < e.minCount) {
      c.problem = "below_minimum";
    } else {
      c.problem = "missing";
    }
  }
  // Starting without them holds while nobody else went missing since.
  const bool resolved = c.problem == "missing" && s.startsWithout &&
                        std::all_of(c.missing.begin(), c.missing.end(), [&](const std::string& m) {
                          return s.startsWithout->count(m) > 0;
                        });
  if (resolved) {
    c.startsWithout = true;
    c.problem.reset();
    c.group = "ok";
  } else if (c.problem && s.handoffAtMs) {
    c.group = "handed_off";
  } else if (c.problem) {
    c.group = "problem";
  } else {
    // No problem: "waiting" while anyone is unmarked.
    c.group = c.pending > 0 ? "waiting" : "ok";
  }
  return c;
}

std::vector<Draft> Model::decideCheckIn(const Actor& actor, const std::string& type,
                                        const json& data, std::int64_t nowMs) const {
  if (type == "checkin.mark") {
    const std::string day = cmd::text(data, "day");
    const std::string status = cmd::text(data, "status");
    // The shape of the command is checked before the actor, so a malformed command is refused as
    // bad even from the wrong function.
    if (status != "present" && status != "no_show") {
      throw cmd::bad("status must be present or no_show");
    }
    auto list = data.find("memberships");
    if (list == data.end() || !list->is_array() || list->empty()) {
      throw cmd::bad("memberships must be a list of memberships");
    }
    std::vector<std::string> memberships;
    for (const auto& m : *list) {
      if (!m.is_string()) throw cmd::bad("memberships must be a list of memberships");
      memberships.push_back(m.get<std::string>());
    }
    requireDesk(actor);
    if (!hasDay(day)) throw Rejected("unknown_day", "Takový soutěžní den v soutěži není.");
    // A membership is expected when it belongs to any start that day; one unknown name rejects the
    // whole list.
    std::set<std::string> expected;
    for (const auto& e : entries_) {
      if (e.day == day) expected.insert(e.members.begin(), e.members.end());
    }
    for (const auto& m : memberships) {
      if (!expected.count(m)) {
        throw Rejected("unknown_person",
                       "Tento člověk v ten den na prezenci není. Obnovte seznam.");
      }
    }
    // The time comes from nowMs and rides in the event, so replaying the log restores the same
    // marks.
    return {{"checkin.marked",
             {{"day", day}, {"memberships", memberships}, {"status", status}, {"at_ms", nowMs}}}};
  }

  if (type == "startlist.scratch" || type == "startlist.unscratch") {
    const std::string row = cmd::text(data, "row");
    const auto note = cmd::optionalText(data, "note", NOTE_MAX);
    requireDesk(actor);
    auto it = byRow_.find(row);
    if (it == byRow_.end()) throw Rejected("unknown_entry", "Taková přihláška v soutěži není.");
    const EntryInfo& e = *entry(it->second);
    const EntryState& s = state(e.id);
    if (type == "startlist.scratch") {
      if (s.scratched) throw Rejected("already_scratched", "Přihláška už je přeškrtnutá.");
      // Once a start was called, even only once, it can no longer be scratched.
      if (s.calledAtMs) {
        throw Rejected("already_called", "Start už byl na ploše, přeškrtnout ho nejde.");
      }
      return {{"entry.scratched",
               {{"entry", e.id},
                {"row", row},
                {"note", note.value_or("")},
                {"present", checkInOf(e).present}}}};
    }
    if (!s.scratched) throw Rejected("not_scratched", "Přihláška není přeškrtnutá.");
    // Once any panel seat confirmed the category, a start can no longer return to it.
    if (confirmedByAnySeat(e.category)) {
      throw Rejected("category_confirmed",
                     "Kategorii už porota potvrdila, start se do ní vrátit nemůže.");
    }
    return {{"entry.unscratched", {{"entry", e.id}, {"row", row}}}};
  }

  // "checkin.starts_without" and "checkin.handoff"
  const std::string day = cmd::text(data, "day");
  const std::string id = cmd::text(data, "entry");
  const auto note = type == "checkin.handoff" ? cmd::optionalText(data, "note", NOTE_MAX)
                                              : std::optional<std::string>();
  requireDesk(actor);
  const EntryInfo* e = entry(id);
  if (!e || e->day != day) {
    throw Rejected("unknown_entry", "Taková přihláška v ten den v soutěži není.");
  }
  // Scratched starts are dealt with by unscratching, not by these resolutions.
  if (state(id).scratched) throw Rejected("scratched", "Přihláška je přeškrtnutá.");
  const CheckInState c = checkInOf(*e);
  if (type == "checkin.starts_without") {
    // A start short of its minimum or with nobody cannot start without the missing; it must be
    // scratched or handed off.
    if (c.problem == "below_minimum" || c.problem == "nobody") {
      throw Rejected("below_minimum",
                     "Bez chybějících nemůže startovat: zbývá jich méně, než kolik jich musí "
                     "nastoupit. Přeškrtněte ji, nebo ji předejte organizátorovi.");
    }
    if (c.group != "problem" && c.group != "handed_off") {
      throw Rejected("nothing_to_resolve", "Přihláška nemá nic k řešení.");
    }
    // The current missing list is stored; apply keeps it as a set for the later check in
    // checkInOf.
    return {{"checkin.starts_without", {{"day", day}, {"entry", id}, {"missing", c.missing}}}};
  }
  // A handoff is for "missing" or "below_minimum" only; "nobody" is not handed off.
  if (c.problem != "missing" && c.problem != "below_minimum") {
    throw Rejected("nothing_to_resolve", "Přihláška nemá nic, co by šlo předat organizátorovi.");
  }
  // A resolved start has no problem left, so it falls at the earlier check, not this one.
  if (c.group == "handed_off") {
    throw Rejected("already_handed_off", "Přihláška už je předaná organizátorovi.");
  }
  return {{"checkin.handed_off",
           {{"day", day}, {"entry", id}, {"note", note.value_or("")}, {"at_ms", nowMs}}}};
}

shared::CheckInView Model::checkInView(const std::string& wanted) const {
  shared::CheckInView v;
  for (const auto& d : days_) v.days.push_back({d.id, d.date});
  // An empty day asks for the day under way.
  v.day = wanted.empty() ? currentDay() : wanted;
  std::map<std::string, std::vector<std::string>> personEntries;
  std::map<std::string, std::int64_t> teamProblems;
  for (const auto& e : entries_) {
    if (e.day != v.day) continue;
    for (const auto& m : e.members) personEntries[m].push_back(e.id);
    const EntryState& s = state(e.id);
    const CheckInState c = checkInOf(e);
    shared::CheckInEntry ce;
    ce.entry = e.id;
    ce.row = e.row;
    ce.team = e.team;
    ce.number = e.number;
    ce.title = e.title;
    const CategoryInfo& cat = category(e.category);
    // The label is the category name, or its parts joined with " · ".
    if (cat.parts.empty()) {
      ce.category = cat.name;
    } else {
      for (std::size_t i = 0; i < cat.parts.size(); ++i) {
        ce.category += (i ? " · " : "") + cat.parts[i];
      }
    }
    if (s.scratched) ce.scratched = true;
    ce.members = e.members;
    ce.missing = c.missing;
    for (const auto& m : c.missing) {
      // people_.at throws when a member is not listed under any team.
      const PersonInfo& p = people_.at(m);
      ce.missing_names.push_back(p.firstName + " " + p.lastName);
    }
    ce.pending = c.pending;
    ce.min_count = e.minCount;
    ce.problem = c.problem;
    ce.group = c.group;
    if (c.startsWithout) ce.starts_without = true;
    if (s.handoffAtMs) {
      ce.handoff_at_ms = s.handoffAtMs;
      ce.handoff_note = s.handoffNote;
    }
    if (confirmedByAnySeat(e.category)) ce.category_confirmed = true;
    // Only "problem" counts toward a team's problems; handed-off starts do not.
    if (c.group == "problem") ++teamProblems[e.team];
    v.entries[e.id] = std::move(ce);
  }
  auto marks = marks_.find(v.day);
  for (const auto& t : teams_) {
    shared::CheckInTeam team;
    team.team = t.id;
    team.name = t.name;
    for (const auto& m : t.people) {
      auto entries = personEntries.find(m);
      // A person appears only when they have a start that day, and a team with no such person is
      // left out.
      if (entries == personEntries.end()) continue;
      const PersonInfo& p = people_.at(m);
      shared::CheckInPerson person;
      person.membership = m;
      person.first_name = p.firstName;
      person.last_name = p.lastName;
      person.entries = entries->second;
      if (marks != marks_.end()) {
        if (auto mark = marks->second.find(m); mark != marks->second.end()) {
          person.status = mark->second.status;
          person.at_ms = mark->second.atMs;
          // Marked people add to present or, for any other status, to no_show.
          ++(mark->second.status == "present" ? team.present : team.no_show);
        }
      }
      team.people.push_back(std::move(person));
    }
    if (team.people.empty()) continue;
    team.problems = teamProblems[t.id];
    v.teams.push_back(std::move(team));
  }
  return v;
}

}  // namespace velto::server
