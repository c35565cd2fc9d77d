/*
 * Turns a check-in view into the screen's strings, flags and small structs. It builds no widgets
 * and keeps no state: each function reads only its arguments and its header's constants. Counts,
 * numbers and names are joined into Czech phrases, and entries are looked up by id in the view's
 * entries map. Command types map back to the card action they stand for. The helpers build on each
 * other: phoneRowName uses phonePersonState and personNumbers, and the problem headings reuse
 * groupHeading.
 */
#include "screens/checkin/checkin_screen_logic.hpp"

#include <algorithm>

namespace velto::screens::checkin {

namespace {

// A přihláška whose scratched value is absent counts as not struck through.
bool isScratched(const shared::CheckInEntry& entry) {
  return entry.scratched.value_or(false);
}

}  // namespace

// An empty day stands for the server's default, so checkinPath gets no day at all rather than an
// empty one.
std::string readPath(std::string_view day) {
  return shared::checkinPath(day.empty() ? std::nullopt : std::optional<std::string_view>(day));
}

// Falls back to the bare context both before any view and when the view's day gives an empty
// label.
std::string statusContext(const shared::CheckInView* view) {
  if (!view) return std::string(CONTEXT);
  const std::string label = dayLabel(dayOf(*view));
  if (label.empty()) return std::string(CONTEXT);
  return std::string(CONTEXT) + " · " + label;
}

// The order of checks matters. With no view, a failure beats loading. A day without teams shows
// EmptyDay before any layout is chosen, so a phone with no teams still gets EmptyDay.
Surface surfaceFor(const shared::CheckInView* view, bool failed, bool phone, bool portrait) {
  if (!view) return failed ? Surface::Error : Surface::Loading;
  if (view->teams.empty()) return Surface::EmptyDay;
  if (phone) return Surface::Phone;
  return portrait ? Surface::TabletPortrait : Surface::Tablet;
}

// Only a change of day resets the choices. The first view (no shown day) and a reread of the same
// day both keep them.
bool startsAfresh(const std::optional<std::string>& shownDay, const shared::CheckInView& view) {
  return shownDay && *shownDay != view.day;
}

// A linear search by team id. A chosen team that the new view no longer holds yields null, which
// callers read as no team chosen.
const shared::CheckInTeam* chosenTeam(const shared::CheckInView& view,
                                      const std::optional<std::string>& team) {
  if (!team) return nullptr;
  for (const auto& t : view.teams) {
    if (t.team == *team) return &t;
  }
  return nullptr;
}

std::string groupHeading(std::string_view title, std::size_t count) {
  return std::string(title) + " · " + std::to_string(count);
}

std::string allPresentLabel(std::size_t waiting) {
  return "Všichni ostatní přítomní (" + std::to_string(waiting) + ")";
}

std::string dayProblemsButton(std::size_t n) {
  return std::string(DAY_PROBLEMS) + " (" + std::to_string(n) + ")";
}

std::string dayProblemsHeading(std::size_t n) {
  return groupHeading(DAY_PROBLEMS, n);
}

std::string teamProblemsButton(std::int64_t n) {
  return std::string(PANE) + " (" + std::to_string(n) + ")";
}

std::string teamProblemsTitle(std::string_view team) {
  return std::string(PANE) + " · " + std::string(team);
}

std::string paneName(const shared::CheckInTeam* team) {
  if (!team) return std::string(DAY_PROBLEMS);
  return "Přihlášky: " + team->name;
}

// Any positive count warns. Zero, or a negative count, gets the neutral glyph with no tone.
ProblemsIcon problemsIcon(std::int64_t n) {
  if (n > 0) return {"triangle-alert", shared::Tone::Warn};
  return {"list-checks", std::nullopt};
}

std::string teamCount(std::size_t n) {
  // The Czech plural: 1 takes "tým", 2 to 4 take "týmy", and every other count, 0 and 5 included,
  // takes "týmů". For example, 3 gives "3 týmy ve dni".
  const char* word = n == 1 ? "tým" : (n >= 2 && n <= 4 ? "týmy" : "týmů");
  return std::to_string(n) + " " + word + " ve dni";
}

std::string summaryName(const shared::CheckInTeam* team) {
  if (!team) return std::string(PICK_TEAM_NAME);
  return "Tým: " + team->name + ". Změnit tým";
}

std::string chipCount(const shared::CheckInTeam& team) {
  return std::to_string(team.present) + " z " + std::to_string(teamTotal(team));
}

// Each share is clamped into 0..1. For example, 3 present and 1 no-show out of 8 gives 0.375 and
// 0.125.
Shares progressShares(const shared::CheckInTeam& team) {
  const double total = static_cast<double>(std::max<std::int64_t>(teamTotal(team), 1));
  return {std::clamp(static_cast<double>(team.present) / total, 0.0, 1.0),
          std::clamp(static_cast<double>(team.no_show) / total, 0.0, 1.0)};
}

std::string rowName(const shared::CheckInPerson& person) {
  return person.last_name + " " + person.first_name;
}

std::string fullName(const shared::CheckInPerson& person) {
  return person.first_name + " " + person.last_name;
}

std::vector<Number> personNumbers(const shared::CheckInPerson& person,
                                  const shared::CheckInView& view) {
  std::vector<Number> out;
  // Entry ids that the view's map lacks are skipped silently. The stable sort keeps equal numbers
  // in the person's own order.
  for (const auto& id : person.entries) {
    auto it = view.entries.find(id);
    if (it == view.entries.end()) continue;
    out.push_back({it->second.number, isScratched(it->second)});
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const Number& a, const Number& b) { return a.number < b.number; });
  return out;
}

PersonState phonePersonState(const shared::CheckInPerson& person, bool sending) {
  // A pending command overrides whatever status the view reports. A missing or unknown status
  // falls through to personStatusLabel with the clock glyph.
  if (sending) return {"loader-circle", std::string(SENDING), std::nullopt, false};
  const std::string status = person.status.value_or("");
  if (status == "present") return {"check", std::string(PRESENT), shared::Tone::Ok, false};
  if (status == "no_show") return {"user-round-x", std::string(NO_SHOW), std::nullopt, true};
  return {"clock", personStatusLabel(person), std::nullopt, false};
}

std::string phoneRowName(const shared::CheckInPerson& person, const shared::CheckInView& view,
                         bool sending) {
  // For example, Jana Nová, present, with numbers 12 and 4 reads "Jana Nová, Přítomen · č. 4, 12".
  // Without numbers, the state word ends the name.
  std::string out = fullName(person) + ", " + phonePersonState(person, sending).word;
  const auto numbers = personNumbers(person, view);
  if (numbers.empty()) return out;
  out += NUMBERS_LEAD;
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    if (i > 0) out += NUMBERS_SEPARATOR;
    out += std::to_string(numbers[i].number);
  }
  return out;
}

std::string entryTitle(const shared::CheckInEntry& entry) {
  return "č. " + std::to_string(entry.number) + " " + entry.title;
}

std::vector<std::string> metaLine(const shared::CheckInEntry& entry,
                                  const std::optional<std::string>& team) {
  std::vector<std::string> parts = metaParts(team, entry.category);
  // The missing names go after the team and category parts, joined by commas into a single part.
  if (!entry.missing_names.empty()) {
    std::string missing = "chybí ";
    for (std::size_t i = 0; i < entry.missing_names.size(); ++i) {
      if (i > 0) missing += ", ";
      missing += entry.missing_names[i];
    }
    parts.push_back(std::move(missing));
  }
  return parts;
}

std::string metaText(const std::vector<std::string>& parts) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += " · ";
    // Replaces each ASCII space byte with U+00A0. Multi-byte UTF-8 characters pass through intact,
    // since none of their bytes equals a space.
    for (char c : parts[i]) {
      if (c == ' ') {
        out += "\u00a0";
      } else {
        out += c;
      }
    }
  }
  return out;
}

std::string entrySpokenTitle(const shared::CheckInEntry& entry) {
  return entryTitle(entry) + (isScratched(entry) ? ", přeškrtnuto" : "");
}

std::string handoffNoteLine(const shared::CheckInEntry& entry) {
  // A note shows only for the handed_off group and only when it is non-empty. A present but empty
  // note gives "".
  if (entry.group != "handed_off") return "";
  const std::string note = entry.handoff_note.value_or("");
  if (note.empty()) return "";
  return "Poznámka: " + note;
}

std::string entryChipWord(const shared::CheckInEntry& entry) {
  std::string word = entryStateLabel(entry);
  // The hand-off time is appended only in the handed_off group, and only when handoffTime returns
  // a non-empty string.
  if (entry.group == "handed_off") {
    const std::string time = handoffTime(entry);
    if (!time.empty()) word += " " + time;
  }
  return word;
}

ActionFace actionFace(EntryAction action) {
  switch (action) {
    case EntryAction::Scratch:
      return {"Přeškrtnout", "ban", true};
    case EntryAction::StartsWithout:
      return {"Startuje bez nich", "user-round-check", false};
    case EntryAction::Handoff:
      return {"Předat organizátorovi", "send", false};
    case EntryAction::Unscratch:
      // Unscratch leaves the switch to the shared return below, which also answers any value
      // outside the listed cases.
      break;
  }
  return {UNSCRATCH_CONFIRM, "undo-2", false};
}

// Exact matches only. Any other command type gives none, so the screen holds no card for it.
std::optional<EntryAction> actionOfCommand(std::string_view type) {
  if (type == "startlist.scratch") return EntryAction::Scratch;
  if (type == "checkin.starts_without") return EntryAction::StartsWithout;
  if (type == "checkin.handoff") return EntryAction::Handoff;
  if (type == "startlist.unscratch") return EntryAction::Unscratch;
  return std::nullopt;
}

std::string unscratchTitle(const shared::CheckInEntry& entry) {
  return "Vrátit č. " + std::to_string(entry.number) + " do soutěže?";
}

std::string unscratchText(const shared::CheckInEntry& entry) {
  return entry.title + " se vrátí na startovní listinu.";
}

std::string handoffTitle(const shared::CheckInEntry& entry) {
  return "Předat organizátorovi: č. " + std::to_string(entry.number);
}

std::string_view absenceWhere(bool portrait) {
  return portrait ? "níže" : "vpravo";
}

}  // namespace velto::screens::checkin
