#pragma once

// The check-in screen's own words and choices, beside the desk's rules of
// checkin_logic: which state fills the screen, what each button, heading,
// region and dialog says, and what the screen keeps of the person's choices
// when a new view arrives. Pure, so every word is tested without GTK.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "screens/checkin/checkin_logic.hpp"
#include "shared/live/protocol.hpp"
#include "shared/tone.hpp"

namespace velto::screens::checkin {

// Fixed words of the screen.
inline constexpr std::string_view CONTEXT = "Prezence";
inline constexpr std::string_view EMPTY_DAY_TITLE = "Ten den nikdo nestartuje";
inline constexpr std::string_view EMPTY_DAY_TEXT = "Na startovní listině dne nejsou přihlášky.";
inline constexpr std::string_view PICK_TEAM_TITLE = "Vyberte tým";
// A non-breaking space keeps "K řešení" together.
inline constexpr std::string_view PICK_TEAM_TEXT =
    "Ťukněte na tým nahoře; jeho lidé se ukážou tady, jeho přihlášky v panelu „K\u00a0řešení“.";
inline constexpr std::string_view DAY_SWITCH = "Den";
inline constexpr std::string_view SEARCH = "Hledat tým nebo jméno";
inline constexpr std::string_view TEAMS_REGION = "Týmy";
inline constexpr std::string_view NO_MATCH = "Žádný tým ani člověk neodpovídá hledání.";
inline constexpr std::string_view NO_MATCH_TITLE = "Nic nenalezeno";
inline constexpr std::string_view PEOPLE_REGION = "Lidé týmu";
inline constexpr std::string_view PEOPLE_LIST = "Lidé";
inline constexpr std::string_view PEOPLE_HINT = "čísla = startovní čísla jejich přihlášek dnes";
inline constexpr std::string_view ALL_MARKED = "Všichni jsou označení.";
inline constexpr std::string_view SENDING = "Odesílá se";
inline constexpr std::string_view PANE = "K řešení";
inline constexpr std::string_view DAY_PROBLEMS = "K řešení za celý den";
inline constexpr std::string_view NO_ENTRIES = "Tým ten den nemá přihlášky.";
inline constexpr std::string_view NOTHING_TITLE = "Není co řešit";
inline constexpr std::string_view NOTHING_TEXT =
    "Žádná přihláška dne nečeká na rozhodnutí prezence.";
inline constexpr std::string_view TEAM_LIST = "Seznam týmů";
inline constexpr std::string_view TEAM_SHEET = "Týmy";
inline constexpr std::string_view PICK_TEAM_NAME = "Vybrat tým";
inline constexpr std::string_view SEARCH_AND_CHANGE = "Hledat a změnit tým";
inline constexpr std::string_view SWIPE_HINT =
    "Přejeďte řádkem doprava pro Přítomen, doleva pro Nedostavil se.";
inline constexpr std::string_view PRESENT = "Přítomen";
inline constexpr std::string_view NO_SHOW = "Nedostavil se";
inline constexpr std::string_view CANCEL = "Zrušit";
inline constexpr std::string_view HANDOFF_TEXT =
    "Organizátor v přihlášce vymění soutěžící. Až tím problém vyřeší, přihláška tu přestane být "
    "vedená jako předaná.";
inline constexpr std::string_view HANDOFF_NOTE = "Poznámka (nepovinná)";
inline constexpr std::string_view HANDOFF_CONFIRM = "Předat";
inline constexpr std::string_view UNSCRATCH_CONFIRM = "Vrátit do soutěže";
// Before a tablet row's start-number badges; between the phone row's state
// and its numbers, and between the numbers.
inline constexpr std::string_view NUMBERS_WORD = "č.";
inline constexpr std::string_view NUMBERS_LEAD = " · č. ";
inline constexpr std::string_view NUMBERS_SEPARATOR = ", ";

// --------------------------------------------------------------- reading ---

// "checkin" for the server's default day, else "checkin?day={id}".
std::string readPath(std::string_view day);

// The status bar's context: "Prezence · čt 5. 11.", or "Prezence" before a view.
std::string statusContext(const shared::CheckInView* view);

enum class Surface { Error, Loading, EmptyDay, Phone, Tablet, TabletPortrait };

// What fills the screen, first that holds: an error before any view, loading
// before any view, a day without teams, then the layout of the window.
Surface surfaceFor(const shared::CheckInView* view, bool failed, bool phone, bool portrait);

// What the screen keeps of a person's choices across views. A view of
// another day starts them all afresh; a team the view no longer holds counts
// as none.
struct Choices {
  std::string day;                  // chosen day; empty for the server's default
  std::optional<std::string> team;  // chosen team
  std::string query;
  friend bool operator==(const Choices&, const Choices&) = default;
};

// After a view arrived: `shownDay` is the day of the view shown before it
// (none before the first). Whether the per-day state starts afresh.
bool startsAfresh(const std::optional<std::string>& shownDay, const shared::CheckInView& view);

// The chosen team as the view holds it, or none.
const shared::CheckInTeam* chosenTeam(const shared::CheckInView& view,
                                      const std::optional<std::string>& team);

// ----------------------------------------------------------------- words ---

// "{title} · {count}".
std::string groupHeading(std::string_view title, std::size_t count);
// "Všichni ostatní přítomní ({n})".
std::string allPresentLabel(std::size_t waiting);
// "K řešení za celý den ({n})".
std::string dayProblemsButton(std::size_t n);
// "K řešení za celý den · {n}".
std::string dayProblemsHeading(std::size_t n);
// "K řešení ({n})", the phone's dock.
std::string teamProblemsButton(std::int64_t n);
// "K řešení · {team}", the phone's sheet of one team.
std::string teamProblemsTitle(std::string_view team);
// "Přihlášky: {team}", or "K řešení za celý den" with no team chosen.
std::string paneName(const shared::CheckInTeam* team);
// A button counting problems warns while there are any.
struct ProblemsIcon {
  std::string_view icon;  // a Lucide glyph name
  std::optional<shared::Tone> tone;
  friend bool operator==(const ProblemsIcon&, const ProblemsIcon&) = default;
};
ProblemsIcon problemsIcon(std::int64_t n);

// The phone's summary: "{n} tým ve dni" / "týmy" / "týmů".
std::string teamCount(std::size_t n);
// Its spoken name: "Tým: {name}. Změnit tým", or "Vybrat tým".
std::string summaryName(const shared::CheckInTeam* team);

// "{present} z {total}" at the start of a chip's last line.
std::string chipCount(const shared::CheckInTeam& team);
// The shares of a team's progress bar, present then absent, of its people
// (at least 1, so a team without people draws an empty bar).
struct Shares {
  double present = 0;
  double absent = 0;
  friend bool operator==(const Shares&, const Shares&) = default;
};
Shares progressShares(const shared::CheckInTeam& team);

// "{last_name} {first_name}", as a row shows it.
std::string rowName(const shared::CheckInPerson& person);
// "{first_name} {last_name}", as a row is named and a sheet titled.
std::string fullName(const shared::CheckInPerson& person);

// A person's přihlášky that day as their start numbers show them, by number.
struct Number {
  std::int64_t number = 0;
  bool scratched = false;
  friend bool operator==(const Number&, const Number&) = default;
};
std::vector<Number> personNumbers(const shared::CheckInPerson& person,
                                  const shared::CheckInView& view);

// A person's state on the phone: icon, word and how it is drawn.
struct PersonState {
  std::string_view icon;  // a Lucide glyph name
  std::string word;
  std::optional<shared::Tone> iconTone;  // the icon in the ok colour while present
  bool strong = false;                   // the word in the err colour, strong, while absent
  friend bool operator==(const PersonState&, const PersonState&) = default;
};
PersonState phonePersonState(const shared::CheckInPerson& person, bool sending);
// "{first_name} {last_name}, {word}" and " · č. {numbers}" when there are any.
std::string phoneRowName(const shared::CheckInPerson& person, const shared::CheckInView& view,
                         bool sending);

// "č. {number} {title}".
std::string entryTitle(const shared::CheckInEntry& entry);
// The card's meta line in parts: the team (when given), the category's parts,
// then "chybí {names}" when someone is missing.
std::vector<std::string> metaLine(const shared::CheckInEntry& entry,
                                  const std::optional<std::string>& team);
// The meta line as one text: parts separated by " · ", the spaces inside a
// part non-breaking, so that a line breaks only between parts.
std::string metaText(const std::vector<std::string>& parts);
// The title as a reader hears it: "č. 9 Klárka", and ", přeškrtnuto" when
// struck through (the strike is drawn, not written).
std::string entrySpokenTitle(const shared::CheckInEntry& entry);
// "Poznámka: {note}" for a handed-off přihláška with a note; "" otherwise.
std::string handoffNoteLine(const shared::CheckInEntry& entry);
// The state chip's word: the state, and the hand-off time after a space.
std::string entryChipWord(const shared::CheckInEntry& entry);

// A resolution's button: its label, its Lucide glyph, and whether it is the
// danger variant (else secondary).
struct ActionFace {
  std::string_view label;
  std::string_view icon;
  bool danger = false;
  friend bool operator==(const ActionFace&, const ActionFace&) = default;
};
ActionFace actionFace(EntryAction action);

// The resolution a command type on its way stands for ("checkin.handoff"
// for Handoff, ...); none for a type no card button sends.
std::optional<EntryAction> actionOfCommand(std::string_view type);

// "Vrátit č. {number} do soutěže?" and "{title} se vrátí na startovní listinu.".
std::string unscratchTitle(const shared::CheckInEntry& entry);
std::string unscratchText(const shared::CheckInEntry& entry);
// "Předat organizátorovi: č. {number}".
std::string handoffTitle(const shared::CheckInEntry& entry);

// Where a person's absence line points: "vpravo" beside the pane, "níže" above it.
std::string_view absenceWhere(bool portrait);

}  // namespace velto::screens::checkin
