/*
 * Turns a check-in view into what the screen shows and sends: team groups and progress words,
 * people sorted and grouped by mark, přihlášky grouped with a label, icon, tone and allowed
 * actions, and command drafts of a type plus JSON data. Team progress comes from the present and
 * no_show counts against the people listed; an entry's look comes from its group and problem
 * strings through entryState. Names sort with a Czech collator at primary strength, built once on
 * first use. Search folds text by dropping combining marks and lowercasing, then needs every query
 * word as a substring.
 */
#include "screens/checkin/checkin_logic.hpp"

#include <algorithm>
#include <iterator>
#include <memory>
#include <utility>

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include "live/holds.hpp"
#include "platform/iso_time.hpp"
#include "platform/text.hpp"

namespace velto::screens::checkin {

namespace {

using shared::CheckInEntry;
using shared::CheckInPerson;
using shared::CheckInTeam;
using shared::CheckInView;

std::int64_t marked(const CheckInTeam& team) {
  // Both marks count as handled, so a team with 3 present and 2 no_show has 5 marked.
  return team.present + team.no_show;
}

// Only the two marks count: a status this build does not know is no mark.
bool hasMark(const CheckInPerson& person) {
  // An absent status becomes "" and so is no mark.
  const std::string status = person.status.value_or("");
  return status == "present" || status == "no_show";
}

bool scratched(const CheckInEntry& entry) {
  return entry.scratched.value_or(false);
}

// With b empty only a is compared; no problem at all is never a match.
bool problemIs(const CheckInEntry& entry, std::string_view a, std::string_view b = {}) {
  if (!entry.problem) return false;
  return *entry.problem == a || (!b.empty() && *entry.problem == b);
}

// Start numbers ascending; equal numbers keep the order given.
std::vector<CheckInEntry> byNumber(std::vector<CheckInEntry> entries) {
  // Stable, so entries sharing a number keep the order they came in.
  std::stable_sort(
      entries.begin(), entries.end(),
      [](const CheckInEntry& a, const CheckInEntry& b) { return a.number < b.number; });
  return entries;
}

std::vector<CheckInEntry> whereGroup(const std::vector<CheckInEntry>& entries,
                                     const std::function<bool(const CheckInEntry&)>& keep) {
  // Copies the kept entries, then sorts them by start number.
  std::vector<CheckInEntry> out;
  std::copy_if(entries.begin(), entries.end(), std::back_inserter(out), keep);
  return byNumber(std::move(out));
}

std::vector<CheckInEntry> allEntries(const CheckInView& view) {
  // In the container's own order; callers that need order sort afterwards.
  std::vector<CheckInEntry> out;
  for (const auto& [id, entry] : view.entries) out.push_back(entry);
  return out;
}

// The person's přihlášky the view holds, in the person's order.
std::vector<CheckInEntry> entriesOf(const CheckInPerson& person, const CheckInView& view) {
  std::vector<CheckInEntry> out;
  for (const auto& id : person.entries) {
    const auto it = view.entries.find(id);
    // Ids the view does not hold are skipped silently.
    if (it != view.entries.end()) out.push_back(it->second);
  }
  return out;
}

// One decision feeds the label, icon and tone accessors, so they cannot disagree.
struct EntryState {
  std::string label;
  std::string_view icon;
  shared::Tone tone;
};

std::string problemLabel(const CheckInEntry& entry) {
  // An absent or unlisted problem gives an empty label.
  return std::string(shared::findLabel(PROBLEM_LABELS, entry.problem.value_or("")).value_or(""));
}

EntryState entryState(const CheckInEntry& entry) {
  // Order decides: handed off wins over any problem, a hard problem over a soft one, a problem
  // over waiting, and scratched over starts_without; a waiting entry with problem "missing" shows
  // the warning label, not the waiting one.
  if (entry.group == "handed_off") return {"Předáno organizátorovi", "send", shared::Tone::Info};
  if (problemIs(entry, "nobody", "below_minimum")) {
    return {problemLabel(entry), "triangle-alert", shared::Tone::Err};
  }
  if (problemIs(entry, "missing", "late_arrival")) {
    return {problemLabel(entry), "triangle-alert", shared::Tone::Warn};
  }
  if (entry.group == "waiting") return {"Čeká na příchod", "hourglass", shared::Tone::Warn};
  if (scratched(entry)) return {"Přeškrtnuto", "ban", shared::Tone::Mute};
  if (entry.starts_without.value_or(false)) {
    return {"Startuje bez nich", "user-round-check", shared::Tone::Ok};
  }
  return {"V pořádku", "circle-check", shared::Tone::Ok};
}

std::int64_t daysInMonth(std::int64_t y, std::int64_t m) {
  // m must be 1..12; dayLabel checks that first. Year 1900 is not leap, 2000 is.
  static constexpr std::int64_t days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return m == 2 && leap ? 29 : days[m - 1];
}

const icu::Collator& czechCollator() {
  // A function-local static, so it is built once, on the first call; if the Czech locale fails the
  // root collation is used.
  static const std::unique_ptr<icu::Collator> collator = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> c(icu::Collator::createInstance(icu::Locale("cs"), status));
    if (U_FAILURE(status) || !c) {
      status = U_ZERO_ERROR;
      c.reset(icu::Collator::createInstance(icu::Locale::getRoot(), status));
    }
    // Base strength: case and accents are ignored, while č, ř, š, ž and ch
    // stay letters of their own in the Czech tailoring.
    c->setStrength(icu::Collator::PRIMARY);
    return c;
  }();
  return *collator;
}

int compareNames(const std::string& a, const std::string& b) {
  // Returns -1, 0 or 1; if ICU reports an error it falls back to byte order. At primary strength
  // "Novák" and "novak" compare 0.
  UErrorCode status = U_ZERO_ERROR;
  const UCollationResult r = czechCollator().compareUTF8(a, b, status);
  if (U_FAILURE(status)) return a.compare(b);
  return r == UCOL_LESS ? -1 : r == UCOL_GREATER ? 1 : 0;
}

// The folded query's words: split at runs of white space.
std::vector<std::string> wordsOf(const std::string& folded) {
  // Uses the same space set as trimming; ill-formed bytes are not space and stay inside a word.
  std::vector<std::string> words;
  const auto* s = reinterpret_cast<const std::uint8_t*>(folded.data());
  const auto length = static_cast<std::int32_t>(folded.size());
  std::string word;
  for (std::int32_t i = 0; i < length;) {
    const std::int32_t begin = i;
    UChar32 c = 0;
    U8_NEXT(s, i, length, c);
    if (platform::isTrimmedSpace(c)) {
      if (!word.empty()) words.push_back(std::exchange(word, {}));
      continue;
    }
    word.append(folded, static_cast<std::size_t>(begin), static_cast<std::size_t>(i - begin));
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

bool matchesAll(const std::string& text, const std::vector<std::string>& words) {
  // The text is folded like the query so both sides compare without accents or case; no words
  // matches anything.
  const std::string folded = foldText(text);
  return std::all_of(words.begin(), words.end(), [&](const std::string& word) {
    return folded.find(word) != std::string::npos;
  });
}

CommandDraft markOf(const std::string& day, const std::vector<CheckInPerson>& people,
                    std::string_view status) {
  // Memberships are sent in the order of people.
  nlohmann::json memberships = nlohmann::json::array();
  for (const auto& person : people) memberships.push_back(person.membership);
  return {"checkin.mark",
          {{"day", day}, {"memberships", std::move(memberships)}, {"status", status}}};
}

}  // namespace

std::string_view entryActionText(EntryAction action) {
  switch (action) {
    case EntryAction::Scratch:
      return "scratch";
    case EntryAction::StartsWithout:
      return "starts_without";
    case EntryAction::Handoff:
      return "handoff";
    case EntryAction::Unscratch:
      return "unscratch";
  }
  // Reached only for a value outside the listed enumerators.
  return "scratch";
}

Holds checkInHolds(const live::Outbox& outbox) {
  // The lambda holds its own copy of outbox, so the predicate does not depend on the caller's
  // reference living on.
  return {live::checkInMarking(outbox), [outbox](const CheckInEntry& entry) {
            return live::checkInResolving(outbox, entry.entry, entry.row);
          }};
}

// ------------------------------------------------------------------ teams ---

std::int64_t teamTotal(const CheckInTeam& team) {
  // Counts the people listed, not the marks.
  return static_cast<std::int64_t>(team.people.size());
}

std::vector<TeamGroup> checkInGroups(const std::vector<CheckInTeam>& teams) {
  // Indexes: 0 partly done, 1 not arrived, 2 all done. With 5 people, marks 3 give group 0, marks
  // 0 group 1, marks 6 group 2.
  std::vector<TeamGroup> groups{{"Zčásti", {}}, {"Ještě nepřijeli", {}}, {"Všichni odbaveni", {}}};
  for (const auto& team : teams) {
    const std::int64_t m = marked(team);
    // Counts beyond the people listed still mean everybody is done.
    const std::size_t group = m <= 0 ? 1 : m < teamTotal(team) ? 0 : 2;
    groups[group].teams.push_back(team);
  }
  return groups;
}

std::vector<TeamGroup> checkInGroups(const CheckInView& view) {
  return checkInGroups(view.teams);
}

TeamStateWord teamStateWord(const CheckInTeam& team) {
  // Open problems hide progress and are the only case with a tone; 5 people and 3 marked give
  // "čeká 2".
  if (team.problems > 0) return {std::to_string(team.problems) + " k řešení", shared::Tone::Err};
  const std::int64_t m = marked(team);
  if (m <= 0) return {"nepřijeli", std::nullopt};
  if (m < teamTotal(team)) {
    return {"čeká " + std::to_string(teamTotal(team) - m), std::nullopt};
  }
  return {"hotovo", std::nullopt};
}

std::string progressLabel(const CheckInTeam& team) {
  return std::to_string(team.present) + " z " + std::to_string(teamTotal(team)) + " lidí přítomno";
}

std::string noShowLabel(const CheckInTeam& team) {
  // Empty when nobody is missing, so joinNonEmpty drops the part.
  if (team.no_show <= 0) return "";
  return "nedostavili se: " + std::to_string(team.no_show);
}

std::string teamSummary(const CheckInTeam& team) {
  // Counts people without a mark, which can differ from total minus the counts; e.g. "2 z 5 lidí
  // přítomno · nedostavili se: 1 · čeká 2".
  const auto waiting = static_cast<std::int64_t>(waitingPeople(team).size());
  return platform::joinNonEmpty({progressLabel(team), noShowLabel(team),
                                 waiting > 0 ? "čeká " + std::to_string(waiting) : ""},
                                " · ");
}

std::string teamRowLabel(const CheckInTeam& team) {
  // Same parts as the summary, led by the name and ending in the problem count, joined by commas.
  return platform::joinNonEmpty(
      {team.name, progressLabel(team), noShowLabel(team),
       team.problems > 0 ? std::to_string(team.problems) + " k řešení" : ""},
      ", ");
}

std::string detailTitles(const CheckInTeam& team) {
  return "Lidé · " + std::to_string(team.present) + " z " + std::to_string(teamTotal(team));
}

// ----------------------------------------------------------------- people ---

std::string personStatusLabel(const CheckInPerson& person) {
  // A status that is no known mark falls to "" and, without a label for it, to "Čeká".
  const std::string status = hasMark(person) ? *person.status : "";
  return std::string(shared::findLabel(STATUS_LABELS, status).value_or("Čeká"));
}

std::vector<CheckInPerson> sortedPeople(const CheckInTeam& team) {
  std::vector<CheckInPerson> people = team.people;
  // Last name first, then first name; stable, so names equal at primary strength keep the team's
  // order.
  std::stable_sort(people.begin(), people.end(),
                   [](const CheckInPerson& a, const CheckInPerson& b) {
                     const int last = compareNames(a.last_name, b.last_name);
                     if (last != 0) return last < 0;
                     return compareNames(a.first_name, b.first_name) < 0;
                   });
  return people;
}

std::vector<CheckInPerson> waitingPeople(const CheckInTeam& team) {
  std::vector<CheckInPerson> out;
  std::copy_if(team.people.begin(), team.people.end(), std::back_inserter(out),
               [](const CheckInPerson& p) { return !hasMark(p); });
  return out;
}

std::vector<PeopleGroup> phoneGroups(const CheckInTeam& team) {
  // Index 0 holds people without a mark, 1 those with one, each in sortedPeople order.
  std::vector<PeopleGroup> groups{{"Čeká", {}}, {"Hotovo", {}}};
  for (auto& person : sortedPeople(team)) {
    groups[hasMark(person) ? 1 : 0].people.push_back(std::move(person));
  }
  return groups;
}

Mark marker(const CheckInView& view, SendCommand send) {
  // The day is copied in, so the mark goes to the view's day at creation; an empty list sends
  // nothing.
  return [day = view.day, send = std::move(send)](const std::vector<CheckInPerson>& people,
                                                  std::string_view status) {
    if (people.empty()) return;
    CommandDraft draft = markOf(day, people, status);
    send(std::move(draft.type), std::move(draft.data));
  };
}

bool markDiffers(const CheckInPerson& person, std::string_view status) {
  // An absent status compares as "", so an unmarked person never differs from "".
  return person.status.value_or("") != status;
}

std::vector<CheckInEntry> absenceHits(const CheckInPerson& person, const CheckInView& view) {
  std::vector<CheckInEntry> out;
  // Entries still open or already handed off.
  for (auto& entry : entriesOf(person, view)) {
    if (entry.group == "problem" || entry.group == "handed_off") out.push_back(std::move(entry));
  }
  return out;
}

std::vector<CheckInEntry> absenceResolved(const CheckInPerson& person, const CheckInView& view) {
  std::vector<CheckInEntry> out;
  for (auto& entry : entriesOf(person, view)) {
    // Only ok entries settled by a scratch or starts_without that list this person's membership as
    // missing.
    const bool settled = scratched(entry) || entry.starts_without.value_or(false);
    const bool missesThem = std::find(entry.missing.begin(), entry.missing.end(),
                                      person.membership) != entry.missing.end();
    if (entry.group == "ok" && settled && missesThem) out.push_back(std::move(entry));
  }
  return out;
}

std::string touchesSentence(std::int64_t n) {
  // One gets the singular sentence; every other count uses the second form.
  if (n == 1) return "Týká se jedné přihlášky";
  return "Týká se " + std::to_string(n) + " přihlášek";
}

AbsenceNote absenceNote(const CheckInPerson& person, const CheckInView& view,
                        std::string_view where) {
  const auto hits = absenceHits(person, view);
  // n adds open hits and settled ones; one handed-off hit plus one resolved gives n 2 with open
  // false, as only a problem hit sets open.
  const auto n = static_cast<std::int64_t>(hits.size() + absenceResolved(person, view).size());
  if (n == 0) return {"Chybí. Na přihláškách to nic nemění.", false};
  const bool open = std::any_of(hits.begin(), hits.end(),
                                [](const CheckInEntry& e) { return e.group == "problem"; });
  return {"Chybí. " + touchesSentence(n) + ", viz " + std::string(where) + ".", open};
}

// ------------------------------------------------------------- přihlášky ---

std::vector<CheckInEntry> dayProblems(const CheckInView& view) {
  return whereGroup(allEntries(view), [](const CheckInEntry& e) { return e.group == "problem"; });
}

std::vector<CheckInEntry> teamEntries(const CheckInView& view, std::string_view team) {
  return whereGroup(allEntries(view), [&](const CheckInEntry& e) { return e.team == team; });
}

std::vector<EntryGroup> entryGroups(const std::vector<CheckInEntry>& entries) {
  // Fixed order of five groups; ok is split by scratched, and an entry with any other group lands
  // in none.
  const std::vector<std::pair<std::string, std::function<bool(const CheckInEntry&)>>> groups = {
      {"K řešení", [](const CheckInEntry& e) { return e.group == "problem"; }},
      {"Předáno organizátorovi", [](const CheckInEntry& e) { return e.group == "handed_off"; }},
      {"Čeká na příchod", [](const CheckInEntry& e) { return e.group == "waiting"; }},
      {"V pořádku", [](const CheckInEntry& e) { return e.group == "ok" && !scratched(e); }},
      {"Přeškrtnuto", [](const CheckInEntry& e) { return e.group == "ok" && scratched(e); }},
  };
  std::vector<EntryGroup> out;
  for (const auto& [title, keep] : groups) {
    // Empty groups are left out of the result.
    auto members = whereGroup(entries, keep);
    if (!members.empty()) out.push_back({title, std::move(members)});
  }
  return out;
}

std::int64_t problemCount(const std::vector<CheckInEntry>& entries) {
  return std::count_if(entries.begin(), entries.end(),
                       [](const CheckInEntry& e) { return e.group == "problem"; });
}

std::string entryStateLabel(const CheckInEntry& entry) {
  return entryState(entry).label;
}

std::string_view entryIcon(const CheckInEntry& entry) {
  return entryState(entry).icon;
}

shared::Tone entryTone(const CheckInEntry& entry) {
  return entryState(entry).tone;
}

std::vector<EntryAction> entryActions(const CheckInEntry& entry) {
  std::vector<EntryAction> actions;
  // Several can apply: "missing" not yet handed off gives StartsWithout and Handoff;
  // "below_minimum" gives Scratch and Handoff.
  if (problemIs(entry, "nobody", "below_minimum")) actions.push_back(EntryAction::Scratch);
  if (problemIs(entry, "missing")) actions.push_back(EntryAction::StartsWithout);
  // A přihláška is handed off once.
  if (problemIs(entry, "missing", "below_minimum") && entry.group != "handed_off") {
    actions.push_back(EntryAction::Handoff);
  }
  if (scratched(entry) || problemIs(entry, "late_arrival")) {
    actions.push_back(EntryAction::Unscratch);
  }
  return actions;
}

std::vector<std::string> metaParts(const std::optional<std::string>& team,
                                   std::string_view category) {
  std::vector<std::string> parts;
  // E.g. team "A" with category "U12 · Dívky" gives A, U12, Dívky; empty pieces, such as from a
  // doubled separator, are dropped.
  if (team && !team->empty()) parts.push_back(*team);
  constexpr std::string_view separator = " · ";
  std::size_t from = 0;
  while (true) {
    const std::size_t at = category.find(separator, from);
    const std::string_view part =
        category.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from);
    if (!part.empty()) parts.emplace_back(part);
    if (at == std::string_view::npos) break;
    from = at + separator.size();
  }
  return parts;
}

std::optional<std::string> unscratchRefusal(const CheckInEntry& entry) {
  // No refusal, so the unscratch may go ahead, unless the category is confirmed.
  if (!entry.category_confirmed.value_or(false)) return std::nullopt;
  return "Kategorii už porota potvrdila, start se do ní vrátit nemůže.";
}

std::string handoffTime(const CheckInEntry& entry) {
  // Absent or zero means no handoff time; 545 minutes into the Prague day gives "09:05".
  const std::int64_t ms = entry.handoff_at_ms.value_or(0);
  if (ms == 0) return "";
  const std::int64_t minutes = platform::msOfDay(ms, platform::pragueOffsetMs(ms)) / 60'000;
  return platform::twoDigits(minutes / 60) + ":" + platform::twoDigits(minutes % 60);
}

// ------------------------------------------------------------------- days ---

std::string dayOf(const CheckInView& view) {
  // The view's day by id, else the first day's date, else "".
  for (const auto& day : view.days) {
    if (day.id == view.day) return day.date;
  }
  return view.days.empty() ? "" : view.days.front().date;
}

std::string dayLabel(std::string_view date) {
  // Only the exact YYYY-MM-DD shape passes; the pre-increments step over each dash.
  if (date.size() != 10 || date[4] != '-' || date[7] != '-') return "";
  std::size_t pos = 0;
  const auto y = platform::readDigits(date, pos, 4);
  const auto m = platform::readDigits(date, ++pos, 2);
  const auto d = platform::readDigits(date, ++pos, 2);
  // Rejects impossible days, such as the 30th of month 2 or the 29th in a non-leap year.
  if (!y || !m || !d || *m < 1 || *m > 12 || *d < 1 || *d > daysInMonth(*y, *m)) return "";
  // Noon UTC is the same calendar day in Prague, so the weekday is the date's.
  static constexpr std::string_view weekdays[] = {"po", "út", "st", "čt", "pá", "so", "ne"};
  const std::int64_t days = platform::daysFromCivil(*y, *m, *d);
  // Day 0 maps to index 3, "čt"; the double modulo keeps negatives in range, so day -1 gives 2,
  // "st".
  const std::int64_t monday0 = ((days + 3) % 7 + 7) % 7;  // 1970-01-01 was a Thursday
  return std::string(weekdays[monday0]) + " " + std::to_string(*d) + ". " + std::to_string(*m) +
         ".";
}

// --------------------------------------------------------------- commands ---

CommandDraft markCommand(const CheckInView& view, const std::vector<CheckInPerson>& people,
                         std::string_view status) {
  return markOf(view.day, people, status);
}

CommandDraft scratchCommand(const CheckInEntry& entry) {
  // The note is the same fixed text for every scratch.
  return {"startlist.scratch", {{"row", entry.row}, {"note", SCRATCH_NOTE}}};
}

CommandDraft startsWithoutCommand(const CheckInView& view, const CheckInEntry& entry) {
  return {"checkin.starts_without", {{"day", view.day}, {"entry", entry.entry}}};
}

CommandDraft handoffCommand(const CheckInView& view, const CheckInEntry& entry,
                            std::string_view note) {
  // The note is trimmed and cut to HANDOFF_NOTE_LIMIT code points before sending.
  return {"checkin.handoff",
          {{"day", view.day},
           {"entry", entry.entry},
           {"note", platform::trimmedText(note, HANDOFF_NOTE_LIMIT)}}};
}

CommandDraft unscratchCommand(const CheckInEntry& entry) {
  return {"startlist.unscratch", {{"row", entry.row}}};
}

// ----------------------------------------------------------------- search ---

std::string foldText(std::string_view text) {
  // Decomposes to NFD, drops combining marks and lowercases, so "Řehoř" becomes "rehor"; if
  // normalizing fails the text keeps its accents.
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
  const icu::UnicodeString source = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
  icu::UnicodeString decomposed = U_SUCCESS(status) ? nfd->normalize(source, status) : source;
  if (U_FAILURE(status)) decomposed = source;
  icu::UnicodeString bare;
  for (std::int32_t i = 0; i < decomposed.length();) {
    const UChar32 c = decomposed.char32At(i);
    if ((U_GET_GC_MASK(c) & U_GC_M_MASK) == 0) bare.append(c);
    i += U16_LENGTH(c);
  }
  bare.toLower(icu::Locale::getRoot());
  std::string out;
  bare.toUTF8String(out);
  return out;
}

std::vector<CheckInTeam> filterTeams(const std::vector<CheckInTeam>& teams,
                                     std::string_view query) {
  const std::vector<std::string> words = wordsOf(foldText(query));
  // An empty or all-space query returns every team unchanged.
  if (words.empty()) return teams;
  std::vector<CheckInTeam> out;
  for (const auto& team : teams) {
    // All words within the team's name, or all within one person's name.
    const bool keep = matchesAll(team.name, words) ||
                      std::any_of(team.people.begin(), team.people.end(), [&](const auto& p) {
                        // Each word may sit in the first or the last name, but all of them must
                        // fall on the same person.
                        return matchesAll(p.first_name + " " + p.last_name, words);
                      });
    if (keep) out.push_back(team);
  }
  return out;
}

// ------------------------------------------------------------- list keys ---

std::optional<std::size_t> arrows(std::string_view key, std::size_t count,
                                  std::optional<std::size_t> focused) {
  // Returns the index to focus, or none for no move; with 3 items, no focus and Down gives 0,
  // focus 2 and Down gives none, focus 0 and Up gives none, with no wrapping.
  const bool forward = key == "Down" || key == "Right";
  const bool back = key == "Up" || key == "Left";
  if ((!forward && !back) || count == 0) return std::nullopt;
  // A focus past the end counts as no focus.
  if (!focused || *focused >= count) {
    if (forward) return 0;
    return std::nullopt;
  }
  if (forward) {
    if (*focused + 1 < count) return *focused + 1;
    return std::nullopt;
  }
  if (*focused > 0) return *focused - 1;
  return std::nullopt;
}

}  // namespace velto::screens::checkin
