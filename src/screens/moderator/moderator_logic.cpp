/*
 * Turns a shared::FlowView (entries, categories, panels, the starts on the floor, next and set
 * aside, and the per-category lineup) into command drafts, Czech display texts and view models for
 * the moderator screen. These include the strip items, the floor summary, seat squares and the
 * facts of a new category. Everything here is a function of its arguments except ViewModeChoice,
 * which reads and writes the chosen view in preferences. Lookups are linear scans or map finds
 * that fall back to placeholder words such as "Start" or "Porota" when an entry or panel is
 * missing.
 */
#include "screens/moderator/moderator_logic.hpp"

#include <algorithm>
#include <memory>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "platform/iso_time.hpp"
#include "platform/text.hpp"
#include "shared/live/labels.hpp"

namespace velto::screens {

namespace {

// Set-aside reasons are cut to this length by platform::trimmedText before they go into the
// command.
constexpr std::size_t REASON_LIMIT = 191;

// Returns a pointer into `view`, valid only as long as the view itself.
const shared::FlowEntryName* nameOf(const shared::FlowView& view, const std::string& entry) {
  const auto it = view.entries.find(entry);
  return it == view.entries.end() ? nullptr : &it->second;
}

// An absent id and an id the view does not know both give nullopt.
std::optional<std::string> categoryName(const shared::FlowView& view,
                                        const std::optional<std::string>& category) {
  if (!category) return std::nullopt;
  const auto it = view.categories.find(*category);
  if (it == view.categories.end()) return std::nullopt;
  return it->second;
}

// Unlike platform::joinNonEmpty, empty parts that come after the first non-empty one still get a
// separator. For example, {"a", "", "b"} joins to "a, , b".
std::string join(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (const auto& part : parts) {
    if (!out.empty()) out += separator;
    out += part;
  }
  return out;
}

bool hasSeat(const std::vector<shared::Seat>& seats, const shared::Seat& seat) {
  return std::any_of(seats.begin(), seats.end(), [&](const shared::Seat& s) {
    // Seats are equal when their kind and position match.
    return s.kind == seat.kind && s.position == seat.position;
  });
}

bool calledAt(const shared::FlowEntry& e) {
  // A missing timestamp and a timestamp of 0 both count as never called.
  return e.called_at_ms.value_or(0) != 0;
}

bool blockedBy(const shared::FlowStep& step, std::string_view reason) {
  return step.blocked && *step.blocked == reason;
}

const shared::FlowCalled* onFloor(const shared::FlowView& view, const std::string& entry) {
  for (const auto& called : view.last) {
    // Returns the first floor record for the entry, or null when the start is not on the floor.
    if (called.entry == entry) return &called;
  }
  return nullptr;
}

bool inNext(const shared::FlowView& view, const std::string& entry) {
  return std::any_of(view.next.begin(), view.next.end(),
                     [&](const shared::FlowStep& s) { return s.entry == entry; });
}

bool inSetAside(const shared::FlowView& view, const std::string& entry) {
  return std::any_of(view.set_aside.begin(), view.set_aside.end(),
                     [&](const shared::FlowStep& s) { return s.entry == entry; });
}

// "č. {number} {title}" of a named start, else the fallback.
std::string numberTitle(const shared::FlowView& view, const std::string& entry,
                        const std::string& fallback) {
  // Unlike numberOf, this prints the number even when it is 0.
  const auto* name = nameOf(view, entry);
  if (!name) return fallback;
  return "č. " + std::to_string(name->number) + " " + name->title;
}

// The numbers of the starts set aside of one panel in one category.
std::string asideNumbers(const shared::FlowView& view, const std::string& panel,
                         const std::optional<std::string>& category) {
  if (!category) return "";
  std::vector<std::string> numbers;
  for (const auto& step : view.set_aside) {
    if (step.panel == panel && step.category == *category) {
      // numberOf returns "" for unnamed or zero-numbered starts, and joinNonEmpty drops those.
      numbers.push_back(numberOf(step.entry, view));
    }
  }
  return platform::joinNonEmpty(numbers, ", ");
}

// The start a panel judges now, by number; "předchozí start" without one.
std::string currentOf(const shared::FlowPanel* panel, const shared::FlowView& view) {
  // Falls back to "předchozí start" when there is no panel, no current start, or a current start
  // without a usable number.
  if (!panel || !panel->current) return "předchozí start";
  const std::string number = numberOf(panel->current->entry, view);
  return number.empty() ? "předchozí start" : number;
}

}  // namespace

std::string_view stripStateText(StripState state) {
  // These lowercase words become CSS class suffixes in the strip, so renaming one changes the
  // styling. The return after the switch covers values outside the enum.
  switch (state) {
    case StripState::Done:
      return "done";
    case StripState::Dnf:
      return "dnf";
    case StripState::Floor:
      return "floor";
    case StripState::Next:
      return "next";
    case StripState::Aside:
      return "aside";
    case StripState::Later:
      return "later";
    case StripState::New:
      return "new";
  }
  return "later";
}

std::string_view seatStateText(SeatState state) {
  switch (state) {
    case SeatState::Done:
      return "done";
    case SeatState::Wait:
      return "wait";
    case SeatState::Unconf:
      return "unconf";
    case SeatState::Free:
      return "free";
  }
  return "free";
}

// ------------------------------------------------------------- commands ---

CommandDraft callCommand(const std::vector<shared::FlowStep>& steps) {
  // One "entry.call" command lists every step's entry in queue order. callAgainCommand sends the
  // same command with a single entry, and callOutOfTurnCommand adds "jump": true.
  nlohmann::json entries = nlohmann::json::array();
  for (const auto& step : steps) entries.push_back(step.entry);
  return {"entry.call", {{"entries", std::move(entries)}}};
}

CommandDraft callAgainCommand(const std::string& entry) {
  return {"entry.call", {{"entries", {entry}}}};
}

CommandDraft callOutOfTurnCommand(const std::string& entry) {
  return {"entry.call", {{"entries", {entry}}, {"jump", true}}};
}

CommandDraft setAsideCommand(const std::string& entry, std::string_view reason) {
  // The reason is trimmed to REASON_LIMIT before it is sent.
  return {"entry.set_aside",
          {{"entry", entry}, {"reason", platform::trimmedText(reason, REASON_LIMIT)}}};
}

CommandDraft switchCommand(const std::string& panel) {
  return {"category.switch", {{"panel", panel}}};
}

// --------------------------------------------------------------- naming ---

std::string numberOf(const std::string& entry, const shared::FlowView& view) {
  const auto* name = nameOf(view, entry);
  // Returns "" rather than "č. 0", so callers can join the results with joinNonEmpty and lose the
  // gaps.
  if (!name || name->number == 0) return "";
  return "č. " + std::to_string(name->number);
}

std::string startTitle(const std::string& entry, const shared::FlowView& view) {
  const auto* name = nameOf(view, entry);
  if (!name) return "Start";
  return "Start č. " + std::to_string(name->number) + " " + name->title;
}

std::string laneStartLabel(const shared::FlowEntry& e, const shared::FlowView& view) {
  std::vector<std::string> parts;
  // For example, lane 2 gives "Dráha 2 · č. 7 …". Without a lane only the number and title remain,
  // and a start with no name reads "Start".
  if (e.lane) parts.push_back("Dráha " + std::to_string(*e.lane));
  parts.push_back(numberTitle(view, e.entry, "Start"));
  return join(parts, " · ");
}

std::string callLabel(const std::vector<shared::FlowStep>& steps, const shared::FlowView& view) {
  std::vector<std::string> numbers;
  for (const auto& step : steps) {
    // Steps whose entry has no name are left out. Two named steps give "Zavolat č. 3 a 4", and
    // none gives the bare "Zavolat".
    if (const auto* name = nameOf(view, step.entry))
      numbers.push_back(std::to_string(name->number));
  }
  if (numbers.empty()) return "Zavolat";
  return "Zavolat č. " + join(numbers, " a ");
}

std::optional<std::string> callSentence(const shared::FlowView& view) {
  // Only when every queued step is ready does a sentence result. The first-of-category remark is
  // added only when a single start is going on.
  const auto steps = readySteps(view);
  if (steps.empty()) return std::nullopt;
  std::vector<std::string> who;
  for (const auto& step : steps) {
    std::string one = numberTitle(view, step.entry, "start");
    if (step.lane) one += " (dráha " + std::to_string(*step.lane) + ")";
    who.push_back(std::move(one));
  }
  std::string sentence = "Na plochu půjde " + join(who, " a ");
  if (steps.size() == 1 && isFirstOfCategory(steps.front(), view)) {
    sentence += ", první start kategorie";
  }
  return sentence + ".";
}

std::string wherePanel(const shared::FlowEntry& e, const shared::FlowView& view) {
  if (e.panel.empty()) return "";
  return panelName(view, e.panel);
}

std::string panelName(const shared::FlowView& view, const std::string& panel) {
  const auto* p = panelOf(view, panel);
  // "Porota" stands in both for a missing panel and for a panel with an empty name.
  return p && !p->name.empty() ? p->name : "Porota";
}

const shared::FlowPanel* panelOf(const shared::FlowView& view, const std::string& panel) {
  for (const auto& p : view.panels) {
    if (p.panel == panel) return &p;
  }
  return nullptr;
}

std::string panelTable(const shared::FlowView& view, const std::string& panel) {
  const auto* p = panelOf(view, panel);
  // An unknown panel gives an empty string, while a panel with no name still reads "Porota · Stůl
  // N".
  if (!p) return "";
  return (p->name.empty() ? std::string("Porota") : p->name) + " · Stůl " +
         std::to_string(p->table);
}

std::string seatList(const std::vector<shared::Seat>& seats) {
  std::vector<std::string> labels;
  for (const auto& seat : seats) labels.push_back(shared::seatLabel(seat));
  return join(labels, ", ");
}

std::string seatCode(const shared::Seat& seat) {
  // Any kind other than "plus" gets the TP prefix.
  return (seat.kind == "plus" ? "PP" : "TP") + std::to_string(seat.position);
}

std::string seatCodes(const std::vector<shared::Seat>& seats) {
  // One seat gives its code alone. Three give "A, B a C": every seat but the last joined with
  // commas, then " a " and the last one.
  if (seats.empty()) return "";
  std::vector<std::string> codes;
  for (std::size_t i = 0; i + 1 < seats.size(); ++i) codes.push_back(seatCode(seats[i]));
  if (codes.empty()) return seatCode(seats.back());
  return join(codes, ", ") + " a " + seatCode(seats.back());
}

std::string startsCount(std::int64_t n) {
  // Czech plural forms: exactly 1 gives "start", 2 to 4 give "starty", and every other value,
  // including 0, 22 and negatives, gives "startů".
  const std::string count = std::to_string(n);
  if (n == 1) return count + " start";
  if (n >= 2 && n <= 4) return count + " starty";
  return count + " startů";
}

std::string outOf(std::int64_t part, std::int64_t all) {
  // "ze" before a number spoken with an opening consonant cluster: dvou,
  // tří, čtyř, šesti, sedmi, and from a hundred up (sta, set).
  const auto spokenWithZe = [](std::int64_t n) {
    switch (n) {
      case 2:
      case 3:
      case 4:
      case 6:
      case 7:
      case 12:
      case 13:
      case 14:
      case 16:
      case 17:
        return true;
      default:
        break;
    }
    if (n >= 20 && n <= 99) {
      const std::int64_t tens = n / 10;
      return tens == 2 || tens == 3 || tens == 4 || tens == 6 || tens == 7;
    }
    return n >= 100;
  };
  // For example, outOf(3, 12) gives "3 ze 12" and outOf(1, 5) gives "1 z 5". From 20 to 99 only
  // the tens digit decides, so 25 takes "ze" and 55 takes "z". Negative totals take "z".
  return std::to_string(part) + (spokenWithZe(all) ? " ze " : " z ") + std::to_string(all);
}

std::string delayLabel(std::int64_t seconds) {
  // Rounds to the nearest minute with halves going up, flooring negative values. For example, 89 s
  // becomes 119/60 = 1 min, 90 s becomes 2 min, and 3630 s becomes 61 min, shown as "1 h 1 min".
  // −100 s becomes −70, which truncates to −1 and is lowered to −2.
  std::int64_t shifted = seconds + 30;
  std::int64_t minutes = shifted / 60;
  if (shifted % 60 != 0 && shifted < 0) --minutes;
  if (minutes >= 60) {
    return std::to_string(minutes / 60) + " h " + std::to_string(minutes % 60) + " min";
  }
  return std::to_string(minutes) + " min";
}

std::string clock(std::string_view iso) {
  const auto time = platform::parseIsoTime(iso);
  // Text that cannot be parsed gives an empty string, which the strip and the facts then show as
  // no time.
  if (!time) return "";
  // No offset: the text is a wall time already, as the hall reads it.
  std::int64_t minutes = time->secondOfDay / 60;
  // A time with an offset is converted to an instant and shown as wall time using
  // platform::pragueOffsetMs.
  if (time->offsetMinutes) {
    const std::int64_t utcMs = platform::utcMsOf(*time);
    minutes = platform::msOfDay(utcMs, platform::pragueOffsetMs(utcMs)) / 60'000;
  }
  return platform::twoDigits(minutes / 60) + ":" + platform::twoDigits(minutes % 60);
}

std::string nextDayLine(const shared::FlowNextDay& day) {
  std::size_t pos = 0;
  const auto year = platform::readDigits(day.date, pos, 4);
  std::string date;
  // The date is expected as four-digit year, month and day separated by '-', and each separator
  // check consumes one character. If any part fails to read, the date is simply left out. Day and
  // month are printed without leading zeros.
  if (year && pos < day.date.size() && day.date[pos++] == '-') {
    const auto month = platform::readDigits(day.date, pos, 2);
    if (month && pos < day.date.size() && day.date[pos++] == '-') {
      if (const auto d = platform::readDigits(day.date, pos, 2)) {
        date = std::to_string(*d) + ". " + std::to_string(*month) + ". ";
      }
    }
  }
  // Negative start seconds are treated as 0. For example, 30600 s is 510 min, which reads "8:30".
  const std::int64_t minutes = std::max<std::int64_t>(day.start_seconds, 0) / 60;
  return "Další soutěžní den (" + date + "od " + std::to_string(minutes / 60) + ":" +
         platform::twoDigits(minutes % 60) + ") zahájí pořadatel.";
}

std::optional<std::string> floorContext(const shared::FlowView& view) {
  // The floor's first start decides, and only when the floor is empty does the first queued start
  // decide.
  if (!view.last.empty()) return categoryName(view, view.last.front().category);
  if (!view.next.empty()) return categoryName(view, view.next.front().category);
  return std::nullopt;
}

std::string categoryPosition(const shared::FlowView& view,
                             const std::optional<std::string>& category) {
  if (!category) return "";
  // The first panel whose category list contains the category decides, giving for example
  // "Kategorie 2 z 5". A category no panel lists gives "".
  for (const auto& panel : view.panels) {
    const auto it = std::find(panel.categories.begin(), panel.categories.end(), *category);
    if (it == panel.categories.end()) continue;
    return "Kategorie " + std::to_string(it - panel.categories.begin() + 1) + " z " +
           std::to_string(panel.categories.size());
  }
  return "";
}

// ------------------------------------------------------------ the queue ---

std::vector<shared::FlowStep> readySteps(const shared::FlowView& view) {
  if (view.next.empty()) return {};
  // All or nothing: if any queued step is not ready, no step counts as ready.
  const bool all = std::all_of(view.next.begin(), view.next.end(),
                               [](const shared::FlowStep& s) { return s.ready; });
  return all ? view.next : std::vector<shared::FlowStep>{};
}

// Finds the set-aside starts that hold back a panel. A queued step that is not ready and is
// blocked on confirming or skipping a category holds every start set aside for the same panel in a
// different category. Those starts must be called or struck before the panel can move on.
std::set<std::string> holdingAside(const shared::FlowView& view) {
  std::vector<const shared::FlowStep*> waiting;
  for (const auto& step : view.next) {
    if (!step.ready &&
        (blockedBy(step, "category_not_confirmed") || blockedBy(step, "category_skipped"))) {
      waiting.push_back(&step);
    }
  }
  std::set<std::string> holding;
  for (const auto& aside : view.set_aside) {
    for (const auto* step : waiting) {
      if (step->panel == aside.panel && step->category != aside.category) {
        holding.insert(aside.entry);
        break;
      }
    }
  }
  return holding;
}

bool asideHoldsQueue(const shared::FlowView& view) {
  return !holdingAside(view).empty() && readySteps(view).empty();
}

std::optional<std::string> callBlockedReason(const shared::FlowView& view) {
  // The reasons are checked in order: no panel, set-aside starts holding the queue, then lanes not
  // ready (only when more than one step is queued), and finally the general wait.
  if (view.next.empty() || !readySteps(view).empty()) return std::nullopt;
  if (std::any_of(view.next.begin(), view.next.end(),
                  [](const shared::FlowStep& s) { return blockedBy(s, "no_panel"); })) {
    return "Blok nemá porotu, další start nejde zavolat.";
  }
  const auto holding = holdingAside(view);
  if (!holding.empty()) {
    std::vector<std::string> numbers;
    for (const auto& step : view.set_aside) {
      if (holding.contains(step.entry)) numbers.push_back(numberOf(step.entry, view));
    }
    return "Nejdřív zavolejte odložené starty " + platform::joinNonEmpty(numbers, ", ") +
           ", nebo je přeškrtněte.";
  }
  if (view.next.size() > 1) {
    std::vector<std::string> lanes;
    for (const auto& step : view.next) {
      if (!step.ready && step.lane) lanes.push_back(std::to_string(*step.lane));
    }
    if (!lanes.empty()) {
      return std::string("Start čeká na ") +
             (lanes.size() == 1 ? "porotu dráhy " : "poroty drah ") + join(lanes, " a ") + ".";
    }
  }
  return "Porota ještě není připravená na další start.";
}

std::string stepReason(const shared::FlowStep& step, const shared::FlowView& view) {
  const auto* panel = panelOf(view, step.panel);
  const std::string name = panelName(view, step.panel);
  if (blockedBy(step, "no_panel")) {
    return "Blok nemá porotu, další start nejde zavolat. Porotu přidělí organizátor na stránce "
           "Poroty.";
  }
  if (blockedBy(step, "category_skipped")) {
    // The category meant next is the panel's first one when none is open, or the one after the
    // open category. When the open category is the last one, meant stays empty and the sentence
    // says "jinou kategorii".
    std::optional<std::string> meant;
    if (panel && !panel->categories.empty()) {
      if (!panel->open_category) {
        meant = panel->categories.front();
      } else {
        const auto it =
            std::find(panel->categories.begin(), panel->categories.end(), *panel->open_category);
        if (it != panel->categories.end() && it + 1 != panel->categories.end()) meant = *(it + 1);
      }
    }
    const auto meantName = categoryName(view, meant);
    std::string sentence =
        name + " má na řadě ještě " +
        (meantName ? "kategorii " + *meantName : std::string("jinou kategorii")) + ".";
    const std::string numbers = asideNumbers(view, step.panel, meant);
    if (!numbers.empty()) {
      sentence += " Nejdřív zavolejte nebo přeškrtněte odložené starty " + numbers + ".";
    }
    return sentence;
  }
  if (blockedBy(step, "category_not_confirmed")) {
    const std::optional<std::string> open =
        panel ? panel->open_category : std::optional<std::string>();
    const std::string openName = categoryName(view, open).value_or("");
    const std::string numbers = asideNumbers(view, step.panel, open);
    // Set-aside starts in the open category block its confirmation, so they are named first.
    // Otherwise the sentence lists the seats still missing.
    if (!numbers.empty()) {
      return "Kategorii " + openName + " nejde potvrdit, dokud jsou v ní odložené starty " +
             numbers + ". Zavolejte je, nebo je přeškrtněte.";
    }
    return name + " ještě nepotvrdila kategorii " + openName + ". Chybí " +
           seatList(step.waiting_on) + ".";
  }
  return name + " ještě hodnotí " + currentOf(panel, view) + ". Chybí " +
         seatList(step.waiting_on) + ".";
}

shared::Tone stepTone(const shared::FlowStep& step) {
  // Ready steps are Ok, a missing panel is Err, category blocks are Warn, and any other wait is
  // Info.
  if (step.ready) return shared::Tone::Ok;
  if (blockedBy(step, "no_panel")) return shared::Tone::Err;
  if (blockedBy(step, "category_not_confirmed") || blockedBy(step, "category_skipped")) {
    return shared::Tone::Warn;
  }
  return shared::Tone::Info;
}

const shared::FlowStep* switchStep(const shared::FlowView& view) {
  // A switch is offered only when exactly one step is queued and the server marks it as opening a
  // category.
  if (view.next.size() != 1 || !view.next.front().opens_category.value_or(false)) return nullptr;
  return &view.next.front();
}

std::string switchReason(const shared::FlowStep& step, const shared::FlowView& view) {
  const auto* panel = panelOf(view, step.panel);
  const std::string name = panelName(view, step.panel);
  if (step.ready) {
    std::string reason;
    const auto open = categoryName(view, panel ? panel->open_category : std::nullopt);
    if (open) reason = "Kategorii potvrdila celá " + name + ". ";
    return reason + "Nová kategorie se nejdřív ukáže přes celý panel.";
  }
  if (blockedBy(step, "category_not_confirmed")) {
    // While the open category still has starts left, the general step reason explains the wait
    // better than a confirmation message.
    if (panel && panel->remaining > 0) return stepReason(step, view);
    const auto open = categoryName(view, panel ? panel->open_category : std::nullopt);
    return "Až " + name + " potvrdí kategorii " + open.value_or("") + ". Chybí " +
           seatCodes(step.waiting_on) + ".";
  }
  if (blockedBy(step, "panel_waiting")) {
    return "Až " + name + " dohodnotí " + currentOf(panel, view) + ". Čeká se na " +
           seatCodes(step.waiting_on) + ".";
  }
  return stepReason(step, view);
}

StartByNumber startByNumber(const shared::FlowView& view, std::string_view typed) {
  StartByNumber found;
  // Each byte is tested as a single code point, so only white space encoded in one byte is
  // trimmed.
  while (!typed.empty() && u_isUWhiteSpace(static_cast<unsigned char>(typed.front()))) {
    typed.remove_prefix(1);
  }
  while (!typed.empty() && u_isUWhiteSpace(static_cast<unsigned char>(typed.back()))) {
    typed.remove_suffix(1);
  }
  std::size_t pos = 0;
  // Text longer than 9 characters is not read at all, and a result of 0 or no number returns with
  // no entry.
  const auto number =
      typed.size() <= 9 ? platform::readDigits(typed, pos, typed.size()) : std::nullopt;
  // Text that is no number finds nothing, as the empty text does.
  found.number = number.value_or(0);
  if (found.number <= 0) return found;
  // The first entry in the map with that number wins.
  for (const auto& [entry, name] : view.entries) {
    if (name.number != found.number) continue;
    found.entry = entry;
    break;
  }
  if (!found.entry) return found;
  // A start counts as on the floor when it is among the floor records or is some panel's current
  // start.
  found.onFloor =
      onFloor(view, *found.entry) != nullptr ||
      std::any_of(view.panels.begin(), view.panels.end(), [&](const shared::FlowPanel& p) {
        return p.current && p.current->entry == *found.entry;
      });
  return found;
}

PlacesSummary placesSummary(const shared::FlowView& view) {
  std::int64_t all = 0;
  std::int64_t none = 0;
  std::int64_t offline = 0;
  for (const auto& panel : view.panels) {
    for (const auto& place : panel.places) {
      ++all;
      // An unpaired place counts as "bez zařízení" whatever its online flag. Only paired places
      // can count as offline.
      if (!place.paired) {
        ++none;
      } else if (!place.online) {
        ++offline;
      }
    }
  }
  std::vector<std::string> parts;
  if (none > 0) parts.push_back(std::to_string(none) + " bez zařízení");
  if (offline > 0) parts.push_back(std::to_string(offline) + " nepřipojeno");
  // The flag is true exactly when something is missing. With no places at all the text is empty.
  if (!parts.empty()) return {join(parts, " · "), true};
  return {all > 0 ? "vše připojeno" : "", false};
}

// --------------------------------------------------------- the category ---

std::optional<std::string> currentCategory(const shared::FlowView& view) {
  // The floor's category comes first. Otherwise the first queued step's panel's open category is
  // used, and only then the step's own category.
  if (!view.last.empty()) return view.last.front().category;
  if (view.next.empty()) return std::nullopt;
  const auto& first = view.next.front();
  const auto* panel = panelOf(view, first.panel);
  if (panel && panel->open_category) return panel->open_category;
  return first.category;
}

std::vector<shared::FlowEntry> lineupOf(const shared::FlowView& view,
                                        const std::optional<std::string>& category) {
  // Returns a copy of the lineup, which is empty without a category, without lineups, or for an
  // unknown category.
  if (!category || !view.lineup) return {};
  const auto it = view.lineup->find(*category);
  return it == view.lineup->end() ? std::vector<shared::FlowEntry>{} : it->second;
}

bool isFirstOfCategory(const shared::FlowEntry& start, const shared::FlowView& view) {
  const auto lineup = lineupOf(view, start.category);
  // A start is first only while no start of its category has been called yet.
  return !lineup.empty() && lineup.front().entry == start.entry &&
         std::none_of(lineup.begin(), lineup.end(), calledAt);
}

bool isLastOfCategory(const shared::FlowEntry& start, const shared::FlowView& view) {
  const auto lineup = lineupOf(view, start.category);
  // At least two starts are required, so the only start of a one-start category is first but never
  // last.
  return lineup.size() > 1 && lineup.back().entry == start.entry;
}

Judged judgedOf(const shared::FlowCalled& called, const shared::FlowView& view) {
  const auto* panel = panelOf(view, called.panel);
  const auto waiting = static_cast<std::int64_t>(called.waiting_on.size());
  // With the panel known, every judge counts: for example, 5 judges with 2 still waiting gives 3
  // of 5. Without a panel, the total equals the waiting count, so done is 0. Done never drops
  // below 0.
  const std::int64_t all = panel ? panel->plus_judges + panel->tech_judges : waiting;
  return {std::max<std::int64_t>(all - waiting, 0), all};
}

bool compactLanes(std::int64_t n) {
  return n >= COMPACT_FROM;
}

std::optional<std::vector<StripItem>> stripOf(const shared::FlowView& view) {
  const auto category = currentCategory(view);
  const auto lineup = lineupOf(view, category);
  if (lineup.empty()) return std::nullopt;

  const auto numberText = [&](const std::string& entry) {
    const auto* name = nameOf(view, entry);
    return name ? std::to_string(name->number) : std::string("?");
  };
  const auto said = [](const std::string& number, std::string_view word, const std::string& note) {
    // For example, "č. 12, na ploše, 3/5". An empty note is dropped by joinNonEmpty, so no
    // trailing comma appears.
    return platform::joinNonEmpty({"č. " + number, std::string(word), note}, ", ");
  };

  // States are chosen in order of priority: floor, next, set aside (only while not yet called),
  // done or DNF, and later. A start that is both queued and set aside shows as next.
  std::vector<StripItem> items;
  for (const auto& start : lineup) {
    StripItem item;
    item.entry = start.entry;
    item.number = numberText(start.entry);
    const bool dnf = start.dnf.value_or(false);
    std::string spoken;  // the note, for the states a reader hears it with
    if (const auto* called = onFloor(view, start.entry)) {
      item.state = StripState::Floor;
      // DNF is shown when either the floor record or the lineup says so.
      if (called->dnf.value_or(false) || dnf) {
        item.note = "DNF";
      } else {
        const auto judged = judgedOf(*called, view);
        item.note = std::to_string(judged.done) + "/" + std::to_string(judged.all);
      }
      item.said = said(item.number, "na ploše", item.note);
    } else if (inNext(view, start.entry)) {
      item.state = StripState::Next;
      item.note = "řada";
      item.said = said(item.number, "na řadě", "");
    } else if (!calledAt(start) &&
               (start.set_aside.value_or(false) || inSetAside(view, start.entry))) {
      item.state = StripState::Aside;
      item.note = "odl.";
      item.said = said(item.number, "odloženo", "");
    } else if (calledAt(start)) {
      item.state = dnf ? StripState::Dnf : StripState::Done;
      item.note = dnf ? "DNF" : "✓";
      item.said = said(item.number, dnf ? "nedokončeno" : "proběhlo", "");
    } else {
      item.state = StripState::Later;
      if (const auto* name = nameOf(view, start.entry)) {
        // A later start shows its expected time, falling back to its planned time, or shows
        // nothing when neither exists.
        if (name->expected_at) {
          item.note = clock(*name->expected_at);
        } else if (name->planned_at) {
          item.note = clock(*name->planned_at);
        }
      }
      item.said = said(item.number, "později", item.note);
    }
    items.push_back(std::move(item));
  }

  // Only a start the server says opens a category marks a boundary: one
  // restored from an earlier category differs in category yet opens nothing.
  if (!view.next.empty()) {
    const auto& first = view.next.front();
    if (first.opens_category.value_or(false) && first.category != *category) {
      StripItem boundary;
      boundary.entry = first.entry;
      boundary.number = numberText(first.entry);
      boundary.state = StripState::New;
      boundary.note = "nová";
      boundary.said = said(boundary.number, "první start nové kategorie", "");
      items.push_back(std::move(boundary));
    }
  }
  return items;
}

std::optional<std::int64_t> stripLane(const shared::FlowView& view) {
  // A lane is reported only when more than one start is on the floor or queued. The floor's first
  // start wins over the queue.
  if (view.last.size() <= 1 && view.next.size() <= 1) return std::nullopt;
  if (!view.last.empty()) return view.last.front().lane;
  return view.next.front().lane;
}

std::optional<FloorSummary> floorSummary(const shared::FlowView& view) {
  const auto& floor = view.last;
  if (floor.empty()) return std::nullopt;
  const auto dnf = [](const shared::FlowCalled& c) { return c.dnf.value_or(false); };
  // In order: every floor start DNF gives a muted summary; any non-DNF start still awaiting judges
  // gives Info (with counts only when a single start is on the floor); otherwise the floor is
  // judged and may add the state of the category confirmation.
  if (std::all_of(floor.begin(), floor.end(), dnf)) {
    return FloorSummary{shared::Tone::Mute, "Nedokončeno (DNF)", std::nullopt, std::nullopt};
  }
  if (std::any_of(floor.begin(), floor.end(),
                  [&](const shared::FlowCalled& c) { return !dnf(c) && !c.waiting_on.empty(); })) {
    if (floor.size() > 1) {
      return FloorSummary{shared::Tone::Info, "Hodnotí se", std::nullopt, std::nullopt};
    }
    const auto judged = judgedOf(floor.front(), view);
    return FloorSummary{shared::Tone::Info,
                        "Hodnotí se · " + outOf(judged.done, judged.all) + " hotovo", std::nullopt,
                        std::nullopt};
  }
  if (floor.size() == 1) {
    const auto& start = floor.front();
    const auto* panel = panelOf(view, start.panel);
    // Confirmation matters only when the one start on the floor belongs to the panel's open
    // category and no starts remain in it. For example, 5 judges with 2 missing reads "Kategorii
    // potvrdili 3 z 5".
    if (panel && panel->open_category == start.category && panel->remaining == 0) {
      const auto missing = static_cast<std::int64_t>(panel->category_waiting_on.size());
      if (missing == 0) {
        return FloorSummary{shared::Tone::Ok, "Ohodnoceno · kategorii potvrdili všichni",
                            std::nullopt, std::nullopt};
      }
      const std::int64_t all = panel->plus_judges + panel->tech_judges;
      return FloorSummary{shared::Tone::Ok, "Ohodnoceno", shared::Tone::Warn,
                          "Kategorii potvrdili " + outOf(all - missing, all)};
    }
  }
  return FloorSummary{shared::Tone::Ok, "Ohodnoceno", std::nullopt, std::nullopt};
}

std::vector<SeatSquare> seatSquares(const shared::FlowView& view, const std::string& panelId,
                                    const shared::FlowCalled* floor) {
  const auto* panel = panelOf(view, panelId);
  if (!panel) return {};
  // Each seat square has one of three meanings. With no floor start or a DNF it shows the device
  // state. While the finished category awaits confirmation it shows confirmed or not. Otherwise it
  // shows whether the seat is still judging the start on the floor.
  const bool confirming = floor && panel->waiting_on.empty() &&
                          panel->open_category == floor->category && panel->remaining == 0;
  const bool free = !floor || floor->dnf.value_or(false);
  std::vector<SeatSquare> squares;
  for (const auto& place : panel->places) {
    SeatSquare square;
    const shared::Seat seat{place.kind, place.position};
    square.code = seatCode(seat);
    square.label = shared::seatLabel(seat);
    square.device = !place.paired ? "none" : place.online ? "online" : "offline";
    if (free) {
      square.state = SeatState::Free;
      square.word = !place.paired ? "Bez zařízení" : place.online ? "Připraveno" : "Nepřipojeno";
    } else if (confirming) {
      const bool missing = hasSeat(panel->category_waiting_on, seat);
      square.state = missing ? SeatState::Unconf : SeatState::Done;
      square.word = missing ? "Nepotvrdil" : "Potvrdil";
    } else {
      const bool waiting = hasSeat(floor->waiting_on, seat);
      square.state = waiting ? SeatState::Wait : SeatState::Done;
      square.word = waiting ? "Hodnotí" : "Odesláno";
    }
    squares.push_back(std::move(square));
  }
  return squares;
}

NewCategoryFacts newCategoryFacts(const shared::FlowStep& step, const shared::FlowView& view) {
  NewCategoryFacts facts;
  std::vector<shared::FlowEntry> starts = lineupOf(view, step.category);
  // Without a lineup the opening step stands in as the only start, so the count is never 0.
  if (starts.empty()) starts.push_back(step);
  facts.count = static_cast<std::int64_t>(starts.size());

  std::vector<std::int64_t> numbers;
  for (const auto& start : starts) {
    if (const auto* name = nameOf(view, start.entry)) numbers.push_back(name->number);
  }
  // The range uses the first and last named numbers in lineup order joined by an en dash, for
  // example "č. 41–46". Unnamed starts are skipped.
  if (numbers.size() == 1) {
    facts.range = "č. " + std::to_string(numbers.front());
  } else if (numbers.size() > 1) {
    facts.range =
        "č. " + std::to_string(numbers.front()) + "\u2013" + std::to_string(numbers.back());
  }

  facts.name = categoryName(view, step.category).value_or("Nová kategorie");
  const auto* panel = panelOf(view, step.panel);
  facts.position = "Nová kategorie";
  if (panel) {
    const auto it = std::find(panel->categories.begin(), panel->categories.end(), step.category);
    if (it != panel->categories.end()) {
      facts.position += " · " + std::to_string(it - panel->categories.begin() + 1) + ". z " +
                        std::to_string(panel->categories.size());
    }
  }

  if (panel) {
    std::string value = panelTable(view, step.panel);
    if (!panel->places.empty()) {
      const auto all = static_cast<std::int64_t>(panel->places.size());
      const auto online = std::count_if(panel->places.begin(), panel->places.end(),
                                        [](const auto& p) { return p.paired && p.online; });
      value += " · ";
      // Czech agreement by count: 1 place, 2 to 4 places, and 5 or more each take their own
      // wording. A partial count reads "připojeno X z Y míst".
      if (online == all) {
        value += all == 1   ? std::string("místo připojeno")
                 : all <= 4 ? "všechna " + std::to_string(all) + " místa připojena"
                            : "všech " + std::to_string(all) + " míst připojeno";
      } else {
        value += "připojeno " + std::to_string(online) + " z " + std::to_string(all) + " míst";
      }
    }
    facts.rows.emplace_back("Porota", value);
  }

  if (const auto* name = nameOf(view, step.entry)) {
    std::string value = "č. " + std::to_string(name->number) + " " + name->title;
    if (!name->team.empty() && name->team != name->title) value += " · " + name->team;
    facts.rows.emplace_back("První", value);
  }

  const auto* first = nameOf(view, starts.front().entry);
  // The time row needs the first start's planned time. The delay is added only when it is at least
  // 60 s and the first start also has an expected time.
  if (first && first->planned_at) {
    std::string value = "plán " + clock(*first->planned_at);
    const auto* last = starts.size() > 1 ? nameOf(view, starts.back().entry) : nullptr;
    if (last && last->planned_at) value += "\u2013" + clock(*last->planned_at);
    if (first->expected_at) {
      value += " · předpoklad " + clock(*first->expected_at);
      if (view.delay_seconds.value_or(0) >= 60) {
        value += " (skluz " + delayLabel(*view.delay_seconds) + ")";
      }
    }
    facts.rows.emplace_back("Čas", value);
  }

  // Every start has a name when the counts match, which is why the loop below can dereference
  // nameOf without checking.
  if (numbers.size() == starts.size()) {
    std::int64_t ok = 0;
    std::vector<std::string> signals;
    for (const auto& start : starts) {
      const auto* name = nameOf(view, start.entry);
      // A start with no checkin value counts as checked in. The value "problem" is reported as
      // needing attention, and any other value as not checked in.
      if (!name->checkin) {
        ++ok;
        continue;
      }
      signals.push_back(numberOf(start.entry, view) +
                        (*name->checkin == "problem" ? " k řešení" : " neodbaveno"));
    }
    std::string value = outOf(ok, facts.count) + " startů odbaveno";
    if (!signals.empty()) {
      // At most three signals are listed, followed by " …" when more exist.
      const bool more = signals.size() > 3;
      signals.resize(std::min<std::size_t>(signals.size(), 3));
      value += " · " + join(signals, ", ") + (more ? " …" : "");
    }
    facts.rows.emplace_back("Prezence", value);
  }
  return facts;
}

// ------------------------------------------------------ the view choice ---

ModeratorViewMode readViewMode(const platform::Preferences& store) {
  const auto stored = store.get(VIEW_MODE_KEY);
  // Anything other than a stored "category", including nothing stored, means the floor view.
  return stored && *stored == "category" ? ModeratorViewMode::Category : ModeratorViewMode::Floor;
}

ViewModeChoice::ViewModeChoice(platform::Preferences& store)
    : store_(store), mode_(readViewMode(store)) {}

void ViewModeChoice::set(ModeratorViewMode mode) {
  mode_ = mode;
  // The choice is written to the store at once, so it survives the next start of the screen.
  store_.set(VIEW_MODE_KEY, mode == ModeratorViewMode::Category ? "category" : "floor");
}

}  // namespace velto::screens
