/*
 * Turns the server's flow view into the plain values the moderator screen draws: button looks with
 * label, icon, working and disabled state and reason, zone chips and lines, strip and list rows,
 * sheet and dialog words, and the layout to use. Every function reads a `FlowView`, plus at most a
 * little local input such as the busy flag, the pressed key, the advancer check or the preview
 * entry, and returns a fresh value, so the screen can recompute all of it on each refresh.
 * Commands are named by string keys ("again:", "aside:", "now:" or "switch:" followed by an entry
 * or panel, or the fixed `KEY_*` keys). While a command is on its way, `keyHolds` marks only the
 * button with the pressed key as working. Reason lengths count UTF-8 characters, not bytes.
 */
#include "screens/moderator/moderator_screen_logic.hpp"

#include <algorithm>

#include "platform/iso_time.hpp"
#include "platform/text.hpp"

namespace velto::screens {

namespace {

using shared::Tone;

// Returns a pointer into the view's own map, or null for an unknown entry; the pointer is only
// good while that view lives.
const shared::FlowEntryName* nameOf(const shared::FlowView& view, const std::string& entry) {
  const auto it = view.entries.find(entry);
  return it == view.entries.end() ? nullptr : &it->second;
}

// Returns nullopt for an unknown category, so each caller picks its own fallback, such as
// "Kategorie" or an empty part.
std::optional<std::string> categoryName(const shared::FlowView& view, const std::string& category) {
  const auto it = view.categories.find(category);
  if (it == view.categories.end()) return std::nullopt;
  return it->second;
}

// "Odložit" and "č. 12" as one label, without a dangling space.
std::string withNumber(const std::string& label, const std::string& number) {
  return number.empty() ? label : label + " " + number;
}

// `substr(0, n)` clamps to the text's length, so text shorter than the prefix simply compares
// unequal and never throws.
bool startsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// A start on the floor counts as judged when it is marked DNF or no seat is waiting on it; a
// missing `dnf` counts as not DNF.
bool judged(const shared::FlowCalled& c) {
  return c.dnf.value_or(false) || c.waiting_on.empty();
}

// Counts UTF-8 characters by counting every byte that is not a continuation byte (bit pattern
// 10xxxxxx); "řada" is 5 bytes but 4 characters.
std::size_t characters(std::string_view text) {
  std::size_t n = 0;
  for (unsigned char c : text) {
    if ((c & 0xC0) != 0x80) ++n;
  }
  return n;
}

}  // namespace

// `Live` and any value outside the enum leave the switch and get the same "clock" glyph as `Info`.
std::string_view toneGlyph(Tone tone) {
  switch (tone) {
    case Tone::Ok:
      return "circle-check";
    case Tone::Warn:
      return "triangle-alert";
    case Tone::Err:
      return "circle-x";
    case Tone::Info:
      return "clock";
    case Tone::Mute:
      return "minus";
    case Tone::Live:
      break;
  }
  return "clock";
}

// ------------------------------------------------------------- buttons ---

std::string againKey(const std::string& entry) {
  // The prefix keeps the keys of different commands on one entry apart, so a pending "again" for
  // entry 7 never marks the "aside" button of entry 7 as working.
  return "again:" + entry;
}
std::string asideKey(const std::string& entry) {
  return "aside:" + entry;
}
std::string nowKey(const std::string& entry) {
  return "now:" + entry;
}
std::string laneSwitchKey(const std::string& panel) {
  return "switch:" + panel;
}

// Nothing holds while idle. While busy, only the key equal to the pressed one holds; with no
// pressed key recorded, the call button's key is taken as the holder. Example: busy with "aside:7"
// pressed gives true for "aside:7" and false for `KEY_CALL`.
bool keyHolds(bool busy, const std::optional<std::string>& pressed, std::string_view key) {
  if (!busy) return false;
  return pressed ? *pressed == key : key == KEY_CALL;
}

// An empty function never matches, even when the view's advancer is empty too, so an unpaired
// device never gets the actions.
bool mayAdvanceFor(const std::string& function, const shared::FlowView& view) {
  return !function.empty() && function == view.advancer;
}

// The preview lasts only while its entry is still the ready switch step's entry; once the switch
// step changes or stops being ready, the next computation drops it without any local reset.
bool previewingFor(const shared::FlowView& view, bool mayAdvance,
                   const std::optional<std::string>& preview) {
  const shared::FlowStep* sw = switchStep(view);
  return mayAdvance && sw && sw->ready && preview && *preview == sw->entry;
}

// Builds every action look in one pass. The order matters: `previewing` is computed first because
// it hides the call button, disables a single aside and turns "other" into the way back.
ModeratorActions moderatorActions(const shared::FlowView& view, const ModeratorInput& in) {
  ModeratorActions out;
  const bool busy = in.busy;
  const auto holds = [&](std::string_view key) { return keyHolds(busy, in.pressed, key); };
  const auto ready = readySteps(view);
  const shared::FlowStep* sw = switchStep(view);
  const bool holding = asideHoldsQueue(view);
  out.previewing = previewingFor(view, in.mayAdvance, in.preview);

  // The call button.
  auto& call = out.call;
  // The call button hides while previewing, because the preview has its own switch button
  // (`switchNow`).
  call.shown = in.mayAdvance && !view.next.empty() && !out.previewing;
  call.primary = !holding;
  // With a switch step, the call button becomes the move to the new category: an arrow when that
  // step is ready, a lock when it is not; otherwise it shows a megaphone.
  call.icon = sw ? (sw->ready ? "arrow-right" : "lock") : "megaphone";
  call.label =
      sw ? "Přejít na novou kategorii" : callLabel(ready.empty() ? view.next : ready, view);
  call.workingLabel = "Volá se";
  // A pending "now:" command also shows the call button as working, besides a pending `KEY_CALL`.
  call.working = holds(KEY_CALL) || (busy && in.pressed && startsWith(*in.pressed, "now:"));
  // The working button itself is never disabled; every other state disables it while busy or while
  // no step is ready.
  call.disabled = !call.working && (busy || ready.empty());
  // Reasons are given only when idle; while a command is on its way the reason stays empty.
  if (!busy) {
    // The switch reason wins only when no set-aside start holds the queue; when one does, the
    // blocked reason is shown instead, or an empty string if there is none.
    if (sw && !holding) {
      call.reason = switchReason(*sw, view);
    } else {
      call.reason = callBlockedReason(view).value_or("");
    }
  }
  // Without a switch step a sentence describes the call; with one, the label already says it.
  if (!sw) out.sentence = callSentence(view);

  // Calling again a start on the floor.
  auto& again = out.again;
  again.shown = in.mayAdvance && !view.last.empty();
  again.icon = "repeat-2";
  again.workingLabel = "Volá se znovu";
  // With exactly one start on the floor the button names it and holds on its own key; with
  // several, the label ends in an ellipsis and the button works while any of their keys holds.
  if (view.last.size() == 1) {
    again.entry = view.last.front().entry;
    again.label = withNumber("Zavolat znovu", numberOf(again.entry, view));
    again.working = holds(againKey(again.entry));
  } else {
    again.label = "Zavolat znovu…";
    again.working = std::any_of(view.last.begin(), view.last.end(),
                                [&](const auto& c) { return holds(againKey(c.entry)); });
  }
  again.disabled = !again.working && busy;

  // Setting a next start aside.
  auto& aside = out.aside;
  aside.shown = in.mayAdvance && !view.next.empty();
  aside.icon = "pause-circle";
  aside.workingLabel = "Odkládá se";
  if (view.next.size() == 1) {
    const auto& step = view.next.front();
    aside.entry = step.entry;
    aside.label = withNumber("Odložit", numberOf(step.entry, view));
    aside.working = holds(asideKey(step.entry));
    // A step blocked as "no_panel" cannot be set aside: the button is disabled and the reason says
    // why.
    const bool noPanel = step.blocked && *step.blocked == "no_panel";
    // A single aside is also disabled while previewing, so the start shown beside the preview
    // stays next.
    aside.disabled = !aside.working && (busy || noPanel || out.previewing);
    if (noPanel) aside.reason = "Blok nemá porotu; start nejde odložit.";
  } else {
    aside.label = "Odložit…";
    aside.working = std::any_of(view.next.begin(), view.next.end(),
                                [&](const auto& s) { return holds(asideKey(s.entry)); });
    aside.disabled = !aside.working && busy;
  }

  // Calling out of turn, or back from the new category.
  auto& other = out.other;
  // Shown whenever the device may advance; while previewing it leads back to "Na řadě" and has no
  // working or disabled state.
  other.shown = in.mayAdvance;
  out.otherIsBack = out.previewing;
  if (out.previewing) {
    other.label = "Zpět na Na řadě";
    other.icon = "undo-2";
  } else {
    other.label = "Zavolat jiný start";
    other.icon = "skip-forward";
    other.workingLabel = "Volá se";
    other.working = holds(KEY_OTHER);
    other.disabled = !other.working && busy;
  }

  // The lanes' own switches.
  if (in.mayAdvance && view.next.size() > 1) {
    for (const auto& step : view.next) {
      if (!step.opens_category.value_or(false)) continue;
      LaneSwitchLook lane;
      lane.panel = step.panel;
      lane.lane = step.lane;
      auto& b = lane.button;
      b.shown = true;
      b.entry = step.entry;
      b.label = "Přejít na novou kategorii";
      if (step.lane) b.label += " · Dráha " + std::to_string(*step.lane);
      b.icon = step.ready ? "arrow-right" : "lock";
      b.workingLabel = "Přepíná se";
      b.working = holds(laneSwitchKey(step.panel));
      // Each lane holds on its own panel key and stays disabled until its step is ready.
      b.disabled = !b.working && (busy || !step.ready);
      out.switches.push_back(std::move(lane));
    }
  }

  // The starts set aside.
  const auto holdingSet = holdingAside(view);
  auto& list = out.asideList;
  // The set-aside list is always shown. Example: 3 set aside with one holding the category gives
  // "Odložené (3) · drží kategorii" with the warning icon.
  list.shown = true;
  list.label = "Odložené (" + std::to_string(view.set_aside.size()) + ")";
  if (!holdingSet.empty()) list.label += " · drží kategorii";
  list.icon = holdingSet.empty() ? "pause-circle" : "triangle-alert";
  // The list turns primary only when a set-aside start holds the queue and this device may
  // advance; otherwise a holding set only raises the warning flag.
  list.primary = in.mayAdvance && holding;
  out.asideListWarn = !holdingSet.empty() && !list.primary;

  // The panels.
  const PlacesSummary summary = placesSummary(view);
  auto& panels = out.panels;
  panels.shown = true;
  // The summary's text is added only when non-empty, and its attention flag both swaps the icon
  // and sets `panelsWarn`.
  panels.label = summary.text.empty() ? "Poroty" : "Poroty · " + summary.text;
  panels.icon = summary.attention ? "triangle-alert" : "users";
  out.panelsWarn = summary.attention;

  // The new category's own switch.
  auto& now = out.switchNow;
  now.shown = out.previewing;
  now.label = "Přejít do kategorie";
  now.icon = "circle-check";
  now.workingLabel = "Přepíná se";
  now.working = holds(KEY_SWITCH);
  now.disabled = !now.working && busy;
  // The line is set only when a switch step exists, and names the panel that will get the
  // category.
  if (sw) {
    out.switchNowLine =
        panelName(view, sw->panel) + " dostane kategorii na tablety; plocha se vyprázdní.";
  }
  return out;
}

// --------------------------------------------------------------- zones ---

ZoneDot floorDot(const shared::FlowView& view) {
  // Empty when nobody is on the floor, `Ok` when every start there is judged, otherwise `Live`;
  // two starts with one still waiting give `Live`.
  if (view.last.empty()) return ZoneDot::Empty;
  return std::all_of(view.last.begin(), view.last.end(), judged) ? ZoneDot::Ok : ZoneDot::Live;
}

// DNF is checked first, so a DNF start with seats still waiting shows as DNF.
ChipLook judgedLook(const shared::FlowCalled& called) {
  if (called.dnf.value_or(false)) return {Tone::Mute, "circle-off", "Nedokončeno (DNF)"};
  if (called.waiting_on.empty()) return {Tone::Ok, "circle-check", "Ohodnoceno"};
  return {Tone::Info, "hourglass", "Čeká se na: " + seatList(called.waiting_on)};
}

// Ready wins; otherwise the step's tone decides, and only `Err` gets the cross icon, all other
// tones the hourglass.
ChipLook stepLook(const shared::FlowStep& step, const shared::FlowView& view) {
  if (step.ready) return {Tone::Ok, "circle-check", "Připraveno"};
  const Tone tone = stepTone(step);
  return {tone, tone == Tone::Err ? "circle-x" : "hourglass", stepReason(step, view)};
}

// Only "pending" and "problem" give a chip; a missing check-in or any other value gives none.
std::optional<ChipLook> checkInLook(const std::string& entry, const shared::FlowView& view) {
  const auto* name = nameOf(view, entry);
  if (!name || !name->checkin) return std::nullopt;
  if (*name->checkin == "pending") return ChipLook{Tone::Warn, "user-round-x", "Neodbaveno"};
  if (*name->checkin == "problem") {
    return ChipLook{Tone::Err, "shield-alert", "Prezence: k řešení"};
  }
  return std::nullopt;
}

// No summary gives no chips. The first chip takes the summary's tone; a second line gets its own
// chip, in `Warn` unless a tone comes with it.
std::vector<ChipLook> floorChips(const shared::FlowView& view) {
  const auto summary = floorSummary(view);
  if (!summary) return {};
  const auto icon = [](Tone tone) -> std::string {
    switch (tone) {
      case Tone::Info:
        return "hourglass";
      case Tone::Mute:
        return "circle-off";
      default:
        return "circle-check";
    }
  };
  std::vector<ChipLook> out{{summary->tone, icon(summary->tone), summary->words}};
  if (summary->second) {
    out.push_back({summary->secondTone.value_or(Tone::Warn), "triangle-alert", *summary->second});
  }
  return out;
}

// Minutes since local midnight in Prague time, as HH:MM; e.g. a time of day of 45,000,000 ms gives
// 750 minutes, so "12:30".
std::string clockMs(std::int64_t ms) {
  const std::int64_t minutes = platform::msOfDay(ms, platform::pragueOffsetMs(ms)) / 60'000;
  return platform::twoDigits(minutes / 60) + ":" + platform::twoDigits(minutes % 60);
}

std::string floorSince(const shared::FlowCalled& called) {
  // A missing, zero or negative call time gives an empty string rather than a time from the epoch.
  if (called.called_at_ms.value_or(0) <= 0) return "";
  return "Na ploše od " + clockMs(*called.called_at_ms);
}

std::string floorStartLine(const shared::FlowCalled& called, const shared::FlowView& view) {
  // An unknown category contributes an empty part, so only the non-empty parts are joined.
  std::vector<std::string> parts{categoryName(view, called.category).value_or("")};
  if (isLastOfCategory(called, view)) parts.emplace_back("poslední start kategorie");
  return platform::joinNonEmpty(parts, " · ");
}

std::string startHeadLine(const shared::FlowEntry& e, const shared::FlowView& view) {
  return platform::joinNonEmpty({categoryName(view, e.category).value_or(""), wherePanel(e, view)},
                                " · ");
}

// Only for an empty floor whose first next step's panel already has that step's category open on
// its tablets; an unknown panel or category gives nothing.
std::optional<std::string> emptyFloorLine(const shared::FlowView& view) {
  if (!view.last.empty() || view.next.empty()) return std::nullopt;
  const auto& step = view.next.front();
  const auto* panel = panelOf(view, step.panel);
  if (!panel || !panel->open_category || *panel->open_category != step.category) {
    return std::nullopt;
  }
  const auto name = categoryName(view, step.category);
  if (!name) return std::nullopt;
  return panelName(view, step.panel) + " má na tabletech otevřenou kategorii " + *name + ".";
}

// The single start's panel when exactly one is on the floor; with an empty floor, the first next
// step's panel; several on the floor, or an empty panel id, give nullopt.
std::optional<std::string> floorPanel(const shared::FlowView& view) {
  if (view.last.size() == 1) {
    if (view.last.front().panel.empty()) return std::nullopt;
    return view.last.front().panel;
  }
  if (view.last.empty() && !view.next.empty() && !view.next.front().panel.empty()) {
    return view.next.front().panel;
  }
  return std::nullopt;
}

// Falls back to "Poroty" both when no panel is given and when the panel has no table title.
std::string panelBlockTitle(const shared::FlowView& view, const std::optional<std::string>& panel) {
  if (!panel) return "Poroty";
  const std::string title = panelTable(view, *panel);
  return title.empty() ? "Poroty" : title;
}

// Only when a switch step exists; the starts count is left out for an empty lineup.
std::optional<CategoryBand> categoryTeaser(const shared::FlowView& view) {
  const shared::FlowStep* sw = switchStep(view);
  if (!sw) return std::nullopt;
  CategoryBand band;
  band.name = categoryName(view, sw->category).value_or("Kategorie");
  const auto lineup = lineupOf(view, sw->category);
  std::vector<std::string> parts;
  if (!lineup.empty()) parts.push_back(startsCount(static_cast<std::int64_t>(lineup.size())));
  parts.push_back(panelTable(view, sw->panel));
  band.line = platform::joinNonEmpty(parts, " · ");
  return band;
}

// Only for an empty floor with one next start, in the current category, that does not open one; a
// lineup of 8 gives "start 1 z 8".
std::optional<CategoryBand> categoryLine(const shared::FlowView& view) {
  if (view.next.size() != 1 || !view.last.empty()) return std::nullopt;
  const auto& step = view.next.front();
  if (step.opens_category.value_or(false)) return std::nullopt;
  const auto current = currentCategory(view);
  if (!current || *current != step.category) return std::nullopt;
  const auto lineup = lineupOf(view, current);
  if (lineup.empty()) return std::nullopt;
  return CategoryBand{categoryName(view, step.category).value_or("Kategorie"),
                      "start 1 z " + std::to_string(lineup.size())};
}

// Checked in order: all done, then a finished day with a next day known, then nothing left but
// set-aside starts.
std::optional<std::string> nextMessage(const shared::FlowView& view) {
  if (view.done) return "Všechny starty už proběhly nebo jsou na ploše.";
  if (view.day_ended.value_or(false) && view.next_day) {
    return std::string(view.set_aside.empty() ? "Den skončil. " : "Zbývají jen odložené starty. ") +
           nextDayLine(*view.next_day);
  }
  if (view.next.empty()) return "Zbývají jen odložené starty.";
  return std::nullopt;
}

std::optional<std::string> resumesLine(const shared::FlowView& view) {
  // Only when the view says it resumes and a next start exists; the first next start's number is
  // named.
  if (!view.resumes.value_or(false) || view.next.empty()) return std::nullopt;
  return withNumber("Vracíme se na start", numberOf(view.next.front().entry, view)) + ".";
}

std::optional<std::string> delayChip(const shared::FlowView& view) {
  // A delay under 60 seconds, or none at all, shows no chip.
  if (view.delay_seconds.value_or(0) < 60) return std::nullopt;
  return "Skluz " + delayLabel(*view.delay_seconds);
}

// Empty for a step that opens a category or belongs to the current one; otherwise the name of its
// own category, or empty if unknown.
std::string nextStartLine(const shared::FlowStep& step, const shared::FlowView& view) {
  if (step.opens_category.value_or(false)) return "";
  const auto current = currentCategory(view);
  if (current && *current == step.category) return "";
  return categoryName(view, step.category).value_or("");
}

// The expected time is appended only after a readable planned time; with neither a panel nor a
// plan there are no facts.
std::optional<TimeFacts> timeFacts(const shared::FlowEntry& e, const shared::FlowView& view) {
  TimeFacts facts;
  facts.panel = wherePanel(e, view);
  if (const auto* name = nameOf(view, e.entry); name && name->planned_at) {
    const std::string planned = clock(*name->planned_at);
    if (!planned.empty()) {
      facts.plan = "Plán " + planned;
      if (name->expected_at) {
        const std::string expected = clock(*name->expected_at);
        if (!expected.empty()) facts.plan += " · předpoklad " + expected;
      }
    }
  }
  if (facts.panel.empty() && facts.plan.empty()) return std::nullopt;
  return facts;
}

std::string laneLabel(std::optional<std::int64_t> lane) {
  return lane ? "Dráha " + std::to_string(*lane) : "";
}

std::string newCategoryName(const shared::FlowEntry& e, const shared::FlowView& view) {
  return categoryName(view, e.category).value_or("Kategorie");
}

// ------------------------------------------------------ strip and list ---

std::string stripBarText(const shared::FlowView& view) {
  // The lane is appended only when the strip has one, e.g. the position followed by " · Dráha 2".
  std::string text = categoryPosition(view, currentCategory(view));
  if (const auto lane = stripLane(view)) {
    text = platform::joinNonEmpty({text, "Dráha " + std::to_string(*lane)}, " · ");
  }
  return text;
}

// The first floor item is focused; only when none is on the floor, the first next item; otherwise
// nothing.
std::optional<std::size_t> stripFocusIndex(const std::vector<StripItem>& items) {
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i].state == StripState::Floor) return i;
  }
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i].state == StripState::Next) return i;
  }
  return std::nullopt;
}

// `New` items belong to the following category and are not counted. Done and DNF both count as
// done, so 10 items with 2 new, 3 done and 1 DNF give 8 starts, "hotovo 4".
ListHead categoryListHead(const shared::FlowView& view, const std::vector<StripItem>& items) {
  const auto current = currentCategory(view);
  ListHead head;
  head.name = current ? categoryName(view, *current).value_or("Kategorie") : "Kategorie";
  std::int64_t count = 0;
  std::int64_t done = 0;
  for (const auto& item : items) {
    if (item.state == StripState::New) continue;
    ++count;
    if (item.state == StripState::Done || item.state == StripState::Dnf) ++done;
  }
  std::vector<std::string> parts{startsCount(count), "hotovo " + std::to_string(done)};
  const auto lineup = lineupOf(view, current);
  if (!lineup.empty() && !lineup.front().panel.empty()) {
    parts.push_back(panelName(view, lineup.front().panel));
  }
  head.facts = platform::joinNonEmpty(parts, " · ");
  return head;
}

// `New` items are skipped here too. A floor item takes its chip from the matching start on the
// floor; if that start is not found, the row keeps no state chip.
std::vector<ListRow> categoryListRows(const shared::FlowView& view,
                                      const std::vector<StripItem>& items) {
  std::vector<ListRow> rows;
  for (const auto& item : items) {
    if (item.state == StripState::New) continue;
    ListRow row;
    row.entry = item.entry;
    row.number = item.number;
    row.kind = item.state;
    const auto* name = nameOf(view, item.entry);
    row.title = name ? name->title : "Start";
    if (name && !name->team.empty() && name->team != name->title) row.team = name->team;
    switch (item.state) {
      case StripState::Done:
        row.state = ChipLook{Tone::Ok, "circle-check", "Proběhlo"};
        break;
      case StripState::Dnf:
        row.state = ChipLook{Tone::Mute, "circle-off", "Nedokončeno (DNF)"};
        break;
      case StripState::Floor: {
        const auto it = std::find_if(view.last.begin(), view.last.end(),
                                     [&](const auto& c) { return c.entry == item.entry; });
        if (it != view.last.end() && it->dnf.value_or(false)) {
          row.state = ChipLook{Tone::Mute, "circle-off", "Na ploše · DNF"};
        } else if (it != view.last.end()) {
          const Judged j = judgedOf(*it, view);
          row.state = ChipLook{Tone::Info, "hourglass", "Na ploše · " + outOf(j.done, j.all)};
        }
        break;
      }
      case StripState::Aside:
        row.state = ChipLook{Tone::Mute, "pause-circle", "Odloženo"};
        break;
      case StripState::Next:
        row.state = ChipLook{Tone::Info, "arrow-right", "Na řadě"};
        break;
      case StripState::Later:
      case StripState::New:
        row.note = item.note;
        break;
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

std::optional<std::string> boundaryLine(const shared::FlowView& view,
                                        const std::vector<StripItem>& items) {
  // Only when the strip ends in a `New` item and a next start exists; the line names that next
  // start's category.
  if (items.empty() || items.back().state != StripState::New || view.next.empty()) {
    return std::nullopt;
  }
  return "Pak nová kategorie: " + newCategoryName(view.next.front(), view);
}

// ---------------------------------------------------- sheets, dialogs ---

std::vector<shared::FlowStep> asideOrder(const shared::FlowView& view) {
  // Starts that hold the category come first, then the rest, each group in the view's own order.
  const auto holding = holdingAside(view);
  std::vector<shared::FlowStep> out;
  for (const auto& s : view.set_aside) {
    if (holding.count(s.entry)) out.push_back(s);
  }
  for (const auto& s : view.set_aside) {
    if (!holding.count(s.entry)) out.push_back(s);
  }
  return out;
}

std::string asideReasonLine(const shared::FlowStep& step) {
  // The stored reason is trimmed to `REASON_MAX` before display; an empty or missing reason shows
  // the bare word.
  const std::string reason = platform::trimmedText(step.set_aside_reason.value_or(""), REASON_MAX);
  return reason.empty() ? "Odloženo" : "Odloženo: " + reason;
}

std::string asideSheetTitle(const shared::FlowView& view) {
  return "Odložené starty (" + std::to_string(view.set_aside.size()) + ")";
}

AgainDialog againDialogWords(const std::string& entry, const shared::FlowView& view) {
  return {withNumber("Zavolat znovu", numberOf(entry, view)) + "?",
          startTitle(entry, view) +
              " už je na ploše. Znovu ho zavolejte třeba tehdy, když selže hudba. Změní se jen "
              "čas zavolání."};
}

std::string asideDialogTitle(const std::string& entry, const shared::FlowView& view) {
  return withNumber("Odložit start", numberOf(entry, view));
}

// Keeps the first `REASON_MAX` characters without splitting one: the loop stops on the lead byte
// of the next character, so the continuation bytes of the last kept character stay in.
std::string cutReason(std::string_view typed) {
  std::size_t n = 0;
  std::size_t i = 0;
  for (; i < typed.size(); ++i) {
    if ((static_cast<unsigned char>(typed[i]) & 0xC0) != 0x80) {
      if (n == REASON_MAX) break;
      ++n;
    }
  }
  return std::string(typed.substr(0, i));
}

// Counts characters, not bytes, to match the limit `cutReason` keeps.
std::string reasonHint(std::string_view reason) {
  return std::to_string(characters(reason)) + " z " + std::to_string(REASON_MAX) + " znaků";
}

// Drops every non-digit and stops taking digits at `NUMBER_MAX_DIGITS`; "12a3" gives "123".
std::string keepDigits(std::string_view typed) {
  std::string out;
  for (char c : typed) {
    if (c >= '0' && c <= '9' && out.size() < NUMBER_MAX_DIGITS) out += c;
  }
  return out;
}

// The result is enabled and its reason cleared only at the end; every earlier return keeps the
// reason text, and an unknown number or a start already on the floor also sets an error.
CallOther callOther(const shared::FlowView& view, std::string_view digits) {
  CallOther out;
  out.hint = "Zavolá start mimo pořadí.";
  out.label = "Zavolat";
  out.reason = "Napište číslo startu, který ještě nebyl na ploše.";
  if (digits.empty()) return out;
  const StartByNumber found = startByNumber(view, digits);
  if (!found.entry) {
    out.error = "Start s tímto číslem na listině není.";
    return out;
  }
  out.entry = found.entry;
  // A found start names its number in the label, even when it is then refused for already being on
  // the floor.
  out.label = "Zavolat č. " + std::to_string(found.number);
  if (const auto* name = nameOf(view, *found.entry)) {
    out.hint = platform::joinNonEmpty({name->title, name->team}, " · ");
  }
  if (found.onFloor) {
    out.error = "Tento start už proběhl nebo je právě na ploše.";
    return out;
  }
  out.disabled = false;
  out.reason.clear();
  return out;
}

// Falls back to the bare "Na řadě" when nothing is next or the first next start has no number.
std::string phoneNextLabel(const shared::FlowView& view) {
  if (view.next.empty()) return "Na řadě";
  const std::string number = numberOf(view.next.front().entry, view);
  return number.empty() ? "Na řadě" : "Na řadě · " + number;
}

// ------------------------------------------------------------- panels ---

ChipLook placeChip(const OverviewPlace& place) {
  // A device in error takes the chip; otherwise the chip shows how the work goes, with the tone's
  // own glyph.
  if (place.device && place.device->tone == Tone::Err) {
    return {place.device->tone, std::string(place.device->icon), std::string(place.device->word)};
  }
  return {place.work.tone, std::string(toneGlyph(place.work.tone)), place.work.word};
}

// The device is spoken apart only when it exists and is not in error, because an error device is
// already shown in the chip.
bool placeDeviceSpoken(const OverviewPlace& place) {
  return place.device && place.device->tone != Tone::Err;
}

// ------------------------------------------------------------- layout ---

ModeratorLayout moderatorLayout(const shared::FlowView& view, ModeratorViewMode mode, bool phone,
                                bool portrait) {
  // Checked in order: no panels, then phone, then orientation. The list layouts need the Category
  // mode and a strip; without a strip the plain layout is used.
  if (view.panels.empty()) return ModeratorLayout::NoPanel;
  if (phone) return ModeratorLayout::Phone;
  const bool list = mode == ModeratorViewMode::Category && stripOf(view).has_value();
  if (portrait) return list ? ModeratorLayout::PortraitList : ModeratorLayout::Portrait;
  return list ? ModeratorLayout::LandscapeList : ModeratorLayout::Landscape;
}

}  // namespace velto::screens
