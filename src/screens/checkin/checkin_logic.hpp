#pragma once

// The prezence desk's rules: how teams, people and přihlášky are grouped and
// ordered, every state in Czech words with a tone and an icon, the
// resolutions a přihláška offers, the five commands the desk sends, and the
// search. What a mark means for a přihláška is the server's judgement (each
// entry's `group` and `problem`); nothing here recomputes it. Pure functions
// of the view; the tablet, the phone and IT's overview share them.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "live/client.hpp"
#include "screens/command_draft.hpp"
#include "shared/live/labels.hpp"
#include "shared/live/protocol.hpp"
#include "shared/tone.hpp"

namespace velto::screens::checkin {

// What a problem asks of the desk, keyed by CheckInProblem.
inline constexpr std::array<shared::LabelRow, 4> PROBLEM_LABELS{{
    {"nobody", "Nikdo nepřišel"},
    {"below_minimum", "Formace bez nich nemůže startovat"},
    {"missing", "Startovat může"},
    {"late_arrival", "Přeškrtnutá, ale někdo je tu"},
}};

// A person's mark, keyed by `status`; no mark (absent or empty) reads "Čeká".
inline constexpr std::array<shared::LabelRow, 3> STATUS_LABELS{{
    {"", "Čeká"},
    {"present", "Přítomen"},
    {"no_show", "Nedostavil se"},
}};

// The note every strike-off from the desk carries.
inline constexpr std::string_view SCRATCH_NOTE = "Nedostavili se";
// The longest hand-off note, in characters.
inline constexpr std::size_t HANDOFF_NOTE_LIMIT = 500;

// Marks the given people with "present" or "no_show" on the view's day.
using Mark =
    std::function<void(const std::vector<shared::CheckInPerson>& people, std::string_view status)>;

// Hands a command to the live client's submit and returns at once.
using SendCommand = std::function<void(std::string type, nlohmann::json data)>;

enum class EntryAction { Scratch, StartsWithout, Handoff, Unscratch };

// "scratch", "starts_without", "handoff", "unscratch".
std::string_view entryActionText(EntryAction action);

// What the screen knows of the desk's commands still in the outbox.
struct Holds {
  std::set<std::string> marking;  // memberships whose mark is on its way
  // The type of the resolution on its way for a přihláška, or none.
  std::function<std::optional<std::string>(const shared::CheckInEntry&)> resolving;
};

Holds checkInHolds(const live::Outbox& outbox);

// ------------------------------------------------------------------ teams ---

// Each person once.
std::int64_t teamTotal(const shared::CheckInTeam& team);

struct TeamGroup {
  std::string title;
  std::vector<shared::CheckInTeam> teams;
  friend bool operator==(const TeamGroup&, const TeamGroup&) = default;
};

// Always "Zčásti", "Ještě nepřijeli", "Všichni odbaveni", in that order, each
// keeping the teams' order; formed afresh from each view's counts.
std::vector<TeamGroup> checkInGroups(const std::vector<shared::CheckInTeam>& teams);
std::vector<TeamGroup> checkInGroups(const shared::CheckInView& view);

// The last word of a team's chip; the tone only for problems (err), the
// other words are in the plain ink colour.
struct TeamStateWord {
  std::string word;
  std::optional<shared::Tone> tone;
  friend bool operator==(const TeamStateWord&, const TeamStateWord&) = default;
};
TeamStateWord teamStateWord(const shared::CheckInTeam& team);

// "{present} z {total} lidí přítomno".
std::string progressLabel(const shared::CheckInTeam& team);
// "nedostavili se: {n}", or "" without one.
std::string noShowLabel(const shared::CheckInTeam& team);
// "6 z 11 lidí přítomno · nedostavili se: 1 · čeká 4".
std::string teamSummary(const shared::CheckInTeam& team);
// The team button's spoken name, its parts joined by ", ".
std::string teamRowLabel(const shared::CheckInTeam& team);
// The people column's heading: "Lidé · {present} z {total}".
std::string detailTitles(const shared::CheckInTeam& team);

// ----------------------------------------------------------------- people ---

std::string personStatusLabel(const shared::CheckInPerson& person);

// By surname, then given name, Czech collation at base strength; equal names
// keep the view's order. Never by mark: a row must not move under a finger.
std::vector<shared::CheckInPerson> sortedPeople(const shared::CheckInTeam& team);

// The people without a mark, in the view's order.
std::vector<shared::CheckInPerson> waitingPeople(const shared::CheckInTeam& team);

struct PeopleGroup {
  std::string title;
  std::vector<shared::CheckInPerson> people;
  friend bool operator==(const PeopleGroup&, const PeopleGroup&) = default;
};
// The phone's "Čeká" and "Hotovo", in sortedPeople order; on the phone a mark
// does move the row.
std::vector<PeopleGroup> phoneGroups(const shared::CheckInTeam& team);

// Sends one "checkin.mark" for the view's day naming every person given;
// nothing for nobody.
Mark marker(const shared::CheckInView& view, SendCommand send);

// Whether pressing `status` on this person sends anything: the mark already
// in force sends nothing.
bool markDiffers(const shared::CheckInPerson& person, std::string_view status);

// The person's přihlášky in "problem" or "handed_off" (ids the view does not
// hold are skipped).
std::vector<shared::CheckInEntry> absenceHits(const shared::CheckInPerson& person,
                                              const shared::CheckInView& view);
// The person's settled absences: "ok", scratched or starting without them,
// and missing this person. Still shown, so a strike-off never makes a row
// vanish silently.
std::vector<shared::CheckInEntry> absenceResolved(const shared::CheckInPerson& person,
                                                  const shared::CheckInView& view);

// "Týká se jedné přihlášky" or "Týká se {n} přihlášek".
std::string touchesSentence(std::int64_t n);

struct AbsenceNote {
  std::string text;
  bool open = false;  // one of the hits still waits for the desk
  friend bool operator==(const AbsenceNote&, const AbsenceNote&) = default;
};
// The line under a person marked absent. `where` is "vpravo" (landscape, the
// pane on the right) or "níže" (portrait, the pane below).
AbsenceNote absenceNote(const shared::CheckInPerson& person, const shared::CheckInView& view,
                        std::string_view where);

// ------------------------------------------------------------- přihlášky ---

// The whole day's "K řešení", by start number.
std::vector<shared::CheckInEntry> dayProblems(const shared::CheckInView& view);
// One team's přihlášky, by start number.
std::vector<shared::CheckInEntry> teamEntries(const shared::CheckInView& view,
                                              std::string_view team);

struct EntryGroup {
  std::string title;
  std::vector<shared::CheckInEntry> entries;
  friend bool operator==(const EntryGroup&, const EntryGroup&) = default;
};
// Up to five titled groups, each by start number, empty ones left out. A
// settled strike-off ("ok" and scratched) leaves "V pořádku" for
// "Přeškrtnuto"; a scratched one in any other group stays there.
std::vector<EntryGroup> entryGroups(const std::vector<shared::CheckInEntry>& entries);

std::int64_t problemCount(const std::vector<shared::CheckInEntry>& entries);

std::string entryStateLabel(const shared::CheckInEntry& entry);
// A Lucide glyph name: every state has a shape of its own.
std::string_view entryIcon(const shared::CheckInEntry& entry);
shared::Tone entryTone(const shared::CheckInEntry& entry);

// The resolutions offered, in the order shown.
std::vector<EntryAction> entryActions(const shared::CheckInEntry& entry);

// The line under a přihláška's title: the team first when given, then the
// category's parts; empty parts dropped.
std::vector<std::string> metaParts(const std::optional<std::string>& team,
                                   std::string_view category);

// The server's own refusal of a return, shown before the press; none while a
// return may go.
std::optional<std::string> unscratchRefusal(const shared::CheckInEntry& entry);

// "13:42" in Europe/Prague; "" without a hand-off time.
std::string handoffTime(const shared::CheckInEntry& entry);

// ------------------------------------------------------------------- days ---

// The ISO date of the view's day; the first day's when the day is not listed;
// "" without days.
std::string dayOf(const shared::CheckInView& view);
// "čt 5. 11."; "" for a text that is no ISO calendar date.
std::string dayLabel(std::string_view date);

// --------------------------------------------------------------- commands ---

// "checkin.mark": the view's day, the people's memberships in the order given.
CommandDraft markCommand(const shared::CheckInView& view,
                         const std::vector<shared::CheckInPerson>& people, std::string_view status);
// "startlist.scratch": the row, with the fixed note.
CommandDraft scratchCommand(const shared::CheckInEntry& entry);
// "checkin.starts_without".
CommandDraft startsWithoutCommand(const shared::CheckInView& view,
                                  const shared::CheckInEntry& entry);
// "checkin.handoff": the note trimmed, at most HANDOFF_NOTE_LIMIT characters,
// possibly empty.
CommandDraft handoffCommand(const shared::CheckInView& view, const shared::CheckInEntry& entry,
                            std::string_view note);
// "startlist.unscratch".
CommandDraft unscratchCommand(const shared::CheckInEntry& entry);

// ----------------------------------------------------------------- search ---

// Canonical decomposition, combining marks dropped, lower case: "Šťastná"
// folds to "stastna".
std::string foldText(std::string_view text);

// The teams whose name, or one person's "{first_name} {last_name}", holds
// every word of the folded query; all of them for a query without words.
std::vector<shared::CheckInTeam> filterTeams(const std::vector<shared::CheckInTeam>& teams,
                                             std::string_view query);

// ------------------------------------------------------------- list keys ---

// Arrow keys over a list's enabled buttons in reading order. `key` is the
// key's name ("Down", "Right", "Up", "Left"; anything else is left alone),
// `count` the number of enabled buttons, `focused` the index of the one with
// the focus, none when the focus is on no button of the list. Gives the index
// to move the focus to, whose key then loses its ordinary effect; none when
// the key is left to its ordinary effect (another key, or a step before the
// first or past the last).
std::optional<std::size_t> arrows(std::string_view key, std::size_t count,
                                  std::optional<std::size_t> focused);

}  // namespace velto::screens::checkin
