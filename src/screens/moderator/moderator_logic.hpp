#pragma once

// The moderator's floor in words: every sentence, label, tone and summary the
// moderator screen shows, read from one FlowView with no state of its own;
// the three commands the moderator sends; and the remembered choice of view.
// Whether the next start may go is always the server's answer (`ready`,
// `blocked`, `waiting_on`); these functions only read it out.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/preferences.hpp"
#include "screens/command_draft.hpp"
#include "shared/live/protocol.hpp"
#include "shared/tone.hpp"

namespace velto::screens {

// How one start of the current category stands on the strip.
enum class StripState { Done, Dnf, Floor, Next, Aside, Later, New };

// "done", "dnf", "floor", "next", "aside", "later", "new".
std::string_view stripStateText(StripState state);

struct StripItem {
  std::string entry;
  std::string number;  // the start number, "?" when the view does not name it
  StripState state = StripState::Later;
  std::string note;  // the short word under the number
  std::string said;  // what a screen reader hears
  friend bool operator==(const StripItem&, const StripItem&) = default;
};

enum class SeatState { Done, Wait, Unconf, Free };

// "done", "wait", "unconf", "free".
std::string_view seatStateText(SeatState state);

struct SeatSquare {
  std::string code;   // "PP2"
  std::string label;  // "Plusový porotce 2"
  SeatState state = SeatState::Free;
  std::string word;
  std::string device;  // "online", "offline" or "none"
  friend bool operator==(const SeatSquare&, const SeatSquare&) = default;
};

struct NewCategoryFacts {
  std::string name;
  std::string position;  // "Nová kategorie · {n}. z {all}"
  std::int64_t count = 0;
  std::string range;                                      // "č. 41–46"
  std::vector<std::pair<std::string, std::string>> rows;  // label, value
  friend bool operator==(const NewCategoryFacts&, const NewCategoryFacts&) = default;
};

// "floor" is the view "Plocha", "category" the view "Celá kategorie".
enum class ModeratorViewMode { Floor, Category };

// From this many starts in one slot a parallel group shows one compact row
// per lane instead of columns.
inline constexpr std::int64_t COMPACT_FROM = 3;

inline constexpr std::string_view VIEW_MODE_KEY = "velto-hall:moderator-view";

// ------------------------------------------------------------- commands ---

// Every start of `next` at once, in its order: one start, or every lane.
CommandDraft callCommand(const std::vector<shared::FlowStep>& steps);
// "Zavolat znovu" of a start on the floor: only its call time changes.
CommandDraft callAgainCommand(const std::string& entry);
// "Zavolat teď" of a start set aside, and "Zavolat jiný start".
CommandDraft callOutOfTurnCommand(const std::string& entry);
// "Odložit": the reason trimmed and cut to 191 characters, empty when none.
CommandDraft setAsideCommand(const std::string& entry, std::string_view reason);
// "Přejít do kategorie" / "Přejít na novou kategorii" of one panel.
CommandDraft switchCommand(const std::string& panel);

// --------------------------------------------------------------- naming ---

// "č. {number}" for a start the view names with a non-zero number, else "".
std::string numberOf(const std::string& entry, const shared::FlowView& view);
// "Start č. {number} {title}", or "Start".
std::string startTitle(const std::string& entry, const shared::FlowView& view);
// "Dráha {lane} · č. {number} {title}".
std::string laneStartLabel(const shared::FlowEntry& e, const shared::FlowView& view);
// "Zavolat č. 13 a 14", or "Zavolat" when none of the steps is named.
std::string callLabel(const std::vector<shared::FlowStep>& steps, const shared::FlowView& view);
// "Na plochu půjde …." under the call button; none while nothing may go.
std::optional<std::string> callSentence(const shared::FlowView& view);
// The start's panel name, "" for a start without a panel.
std::string wherePanel(const shared::FlowEntry& e, const shared::FlowView& view);
// The panel's name, "Porota" when it has none or the view lacks it.
std::string panelName(const shared::FlowView& view, const std::string& panel);
const shared::FlowPanel* panelOf(const shared::FlowView& view, const std::string& panel);
// "{panel} · Stůl {table}", "" when the view lacks the panel.
std::string panelTable(const shared::FlowView& view, const std::string& panel);
// "Plusový porotce 2, Technický porotce 1".
std::string seatList(const std::vector<shared::Seat>& seats);
// "PP{n}" or "TP{n}".
std::string seatCode(const shared::Seat& seat);
// "PP1, PP2 a TP1".
std::string seatCodes(const std::vector<shared::Seat>& seats);
// "1 start", "2 starty", "0 startů".
std::string startsCount(std::int64_t n);
// "{part} ze {all}" or "{part} z {all}", as `all` is spoken.
std::string outOf(std::int64_t part, std::int64_t all);
// Whole minutes, half a minute rounding up: "1 h 5 min", "2 min".
std::string delayLabel(std::int64_t seconds);
// "HH:MM" of an ISO time in Europe/Prague, whatever the device's zone; a
// time without an offset is already Prague's wall time; "" when unreadable.
std::string clock(std::string_view iso);
// "Další soutěžní den (26. 4. od 9:00) zahájí pořadatel."
std::string nextDayLine(const shared::FlowNextDay& day);
// The status bar's context: the category of the first start on the floor,
// else of the first next start; none when unnamed or there is neither.
std::optional<std::string> floorContext(const shared::FlowView& view);
// "Kategorie {index} z {count}" in the first panel that has it, else "".
std::string categoryPosition(const shared::FlowView& view,
                             const std::optional<std::string>& category);

// ------------------------------------------------------------ the queue ---

// All of `next` once every one is ready, else nothing: a parallel group goes
// whole, never lane by lane.
std::vector<shared::FlowStep> readySteps(const shared::FlowView& view);
// The set-aside starts that keep their own, earlier category from being
// confirmed or passed, and so hold the queue.
std::set<std::string> holdingAside(const shared::FlowView& view);
bool asideHoldsQueue(const shared::FlowView& view);
// Why the call button is disabled; none while it is not blocked.
std::optional<std::string> callBlockedReason(const shared::FlowView& view);
// Why a start that is not ready waits, in the server's terms.
std::string stepReason(const shared::FlowStep& step, const shared::FlowView& view);
shared::Tone stepTone(const shared::FlowStep& step);
// The single next start when it opens a category; none otherwise.
const shared::FlowStep* switchStep(const shared::FlowView& view);
// What "Přejít na novou kategorii" waits for, or what it will do.
std::string switchReason(const shared::FlowStep& step, const shared::FlowView& view);

struct StartByNumber {
  std::int64_t number = 0;
  std::optional<std::string> entry;
  bool onFloor = false;
  friend bool operator==(const StartByNumber&, const StartByNumber&) = default;
};
// "Zavolat jiný start": whether the server lets it go is its own business.
StartByNumber startByNumber(const shared::FlowView& view, std::string_view typed);

struct PlacesSummary {
  std::string text;
  bool attention = false;
  friend bool operator==(const PlacesSummary&, const PlacesSummary&) = default;
};
PlacesSummary placesSummary(const shared::FlowView& view);

// --------------------------------------------------------- the category ---

std::optional<std::string> currentCategory(const shared::FlowView& view);
// The category's starts in running order; empty without a category or a
// lineup (an older server sends none).
std::vector<shared::FlowEntry> lineupOf(const shared::FlowView& view,
                                        const std::optional<std::string>& category);
bool isFirstOfCategory(const shared::FlowEntry& start, const shared::FlowView& view);
bool isLastOfCategory(const shared::FlowEntry& start, const shared::FlowView& view);

struct Judged {
  std::int64_t done = 0;
  std::int64_t all = 0;
  friend bool operator==(const Judged&, const Judged&) = default;
};
Judged judgedOf(const shared::FlowCalled& called, const shared::FlowView& view);

bool compactLanes(std::int64_t n);

// The current category start by start, and the first start of the next
// category after a boundary; none without a category or its lineup.
std::optional<std::vector<StripItem>> stripOf(const shared::FlowView& view);
// In a parallel group, the lane the strip follows; none outside one.
std::optional<std::int64_t> stripLane(const shared::FlowView& view);

struct FloorSummary {
  shared::Tone tone = shared::Tone::Ok;
  std::string words;
  std::optional<shared::Tone> secondTone;
  std::optional<std::string> second;
  friend bool operator==(const FloorSummary&, const FloorSummary&) = default;
};
// The floor's head; none with an empty floor.
std::optional<FloorSummary> floorSummary(const shared::FlowView& view);

std::vector<SeatSquare> seatSquares(const shared::FlowView& view, const std::string& panel,
                                    const shared::FlowCalled* floor);

NewCategoryFacts newCategoryFacts(const shared::FlowStep& step, const shared::FlowView& view);

// ------------------------------------------------------ the view choice ---

// "category" stored gives Category; anything else (nothing, "focus" of an
// earlier version, a store that cannot be read) gives Floor.
ModeratorViewMode readViewMode(const platform::Preferences& store);

// The screen's view mode: read once when the screen opens; a change holds at
// once and is written through, and a failed write is ignored (the choice then
// holds until the screen opens again). The store outlives the choice.
class ViewModeChoice {
 public:
  explicit ViewModeChoice(platform::Preferences& store);
  ModeratorViewMode mode() const { return mode_; }
  void set(ModeratorViewMode mode);

 private:
  platform::Preferences& store_;
  ModeratorViewMode mode_;
};

}  // namespace velto::screens
