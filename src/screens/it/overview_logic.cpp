/*
 * Turns the live flow, check-in, results and IT device views into what the IT overview shows:
 * counts, tones, short Czech lines and a list of things needing attention. `OverviewReading` keeps
 * three live reads at one reader and position and sends any change in any of them to one set of
 * listeners; `reads()` then hands back each view with its error. The free functions are pure: each
 * takes a view and builds a summary struct. `attentionList` reuses `panelsOverview`,
 * `devicesOverview`, `floorOverview` and `checkInOverview` so that every item it raises matches
 * what those summaries count.
 */
#include "screens/it/overview_logic.hpp"

#include <algorithm>
#include <utility>

#include "platform/text.hpp"
#include "screens/checkin/checkin_logic.hpp"
#include "screens/moderator/moderator_screen_logic.hpp"
#include "shared/live/labels.hpp"

namespace velto::screens::it {

namespace {

using shared::FlowView;
using shared::ItDevice;

// Every `Said` made here carries `PlaceWorkKind::Idle`; only the word and the tone vary.
Said said(std::string word, shared::Tone tone) {
  return Said{std::move(word), tone, PlaceWorkKind::Idle};
}

// Raises the alarm `a` by `tone` but never lowers it: Err always wins, and Warn replaces anything
// but Err. Ok, Info and Mute leave `a` as it was, so a Warn alarm stays Warn after an Ok start.
Alarm worse(Alarm a, shared::Tone tone) {
  if (tone == shared::Tone::Err) return shared::Tone::Err;
  if (tone == shared::Tone::Warn && a != shared::Tone::Err) return shared::Tone::Warn;
  return a;
}

// The start number of a start the view names with a non-zero number.
std::optional<std::int64_t> bibOf(const std::string& entry, const FlowView& view) {
  // A number of 0 counts as no start number, the same as an entry the view does not list.
  const auto it = view.entries.find(entry);
  if (it == view.entries.end() || it->second.number == 0) return std::nullopt;
  return it->second.number;
}

// Falls back to the title "Start" with no team when the view does not list the entry. The team is
// kept only when it differs from the title, so an entry whose team equals its title shows it once.
OverviewStart startOf(const shared::FlowEntry& e, const FlowView& view) {
  OverviewStart start;
  start.entry = e.entry;
  start.number = numberOf(e.entry, view);
  start.bib = bibOf(e.entry, view);
  const auto it = view.entries.find(e.entry);
  if (it == view.entries.end()) {
    start.title = "Start";
    return start;
  }
  start.title = it->second.title;
  if (it->second.team != start.title) start.team = it->second.team;
  return start;
}

// Only "pending" and "problem" give a signal. A missing entry, no check-in value, or any other
// value gives none.
std::optional<Said> checkInSignal(const std::string& entry, const FlowView& view) {
  const auto it = view.entries.find(entry);
  if (it == view.entries.end() || !it->second.checkin) return std::nullopt;
  if (*it->second.checkin == "pending") return said("Neodbaveno", shared::Tone::Warn);
  if (*it->second.checkin == "problem") return said("Prezence: k řešení", shared::Tone::Err);
  return std::nullopt;
}

// The numbers of the starts the view names, joined by " a ".
std::string numbersOf(const std::vector<std::string>& entries, const FlowView& view) {
  // Entries without a non-zero number are skipped, so bibs 12, none and 15 give "12 a 15".
  std::vector<std::string> numbers;
  for (const auto& entry : entries) {
    if (const auto bib = bibOf(entry, view)) numbers.push_back(std::to_string(*bib));
  }
  return platform::joinNonEmpty(numbers, " a ");
}

std::string tableOf(const OverviewPanel& panel) {
  return "Stůl " + panel.key;
}

}  // namespace

// ----------------------------------------------------------------- the reads ---

OverviewReading::OverviewReading(platform::Executor& executor, live::LiveReader& reader,
                                 std::string position)
    : flow_(executor, reader, shared::flowPath(), position),
      checkin_(executor, reader, shared::checkinPath(std::nullopt), position),
      results_(executor, reader, shared::resultsPath(), position) {
  // All three reads notify the same listeners, so a subscriber hears one kind of change whichever
  // view moved. The subscriptions are kept as members so forwarding lasts as long as the reading.
  const auto tell = [this] { listeners_.notify(); };
  subscriptions_.push_back(flow_.subscribe(tell));
  subscriptions_.push_back(checkin_.subscribe(tell));
  subscriptions_.push_back(results_.subscribe(tell));
}

// A snapshot pairing each view with its error, in the order flow, check-in, results.
OverviewReads OverviewReading::reads() const {
  return {{flow_.view(), flow_.error()},
          {checkin_.view(), checkin_.error()},
          {results_.view(), results_.error()}};
}

// All three reads move together, so the snapshot never mixes sources.
void OverviewReading::setReader(live::LiveReader& reader) {
  flow_.setReader(reader);
  checkin_.setReader(reader);
  results_.setReader(reader);
}

// As with the reader, the position is set on all three so they stay aligned.
void OverviewReading::setPosition(const std::string& position) {
  flow_.setPosition(position);
  checkin_.setPosition(position);
  results_.setPosition(position);
}

live::Subscription OverviewReading::subscribe(std::function<void()> callback) {
  return listeners_.add(std::move(callback));
}

// ----------------------------------------------------------------- the floor ---

FloorOverview floorOverview(const FlowView& view) {
  // Upcoming starts read "Připraveno" when ready; otherwise they show `stepReason` with
  // `stepTone`. Each start's state and check-in signal can raise the floor's tone through `worse`.
  FloorOverview floor;
  for (const auto& step : view.next) {
    OverviewStart start = startOf(step, view);
    start.state = step.ready ? said("Připraveno", shared::Tone::Ok)
                             : said(stepReason(step, view), stepTone(step));
    start.checkin = checkInSignal(step.entry, view);
    start.opensCategory = step.opens_category.value_or(false);
    floor.tone = worse(floor.tone, start.state.tone);
    if (start.checkin) floor.tone = worse(floor.tone, start.checkin->tone);
    floor.next.push_back(std::move(start));
  }
  for (const auto& called : view.last) {
    OverviewStart start = startOf(called, view);
    // A DNF start shows Mute and gets no seats. Any other called start lists its seat squares and
    // says whose marks are still awaited.
    if (called.dnf.value_or(false)) {
      start.state = said("Nedokončeno (DNF)", shared::Tone::Mute);
    } else {
      start.state = called.waiting_on.empty()
                        ? said("Ohodnoceno", shared::Tone::Ok)
                        : said("Čeká se na: " + seatList(called.waiting_on), shared::Tone::Info);
      std::vector<OverviewSeat> seats;
      for (const auto& square : seatSquares(view, called.panel, &called)) {
        seats.push_back({square.code, square.label, square.state});
      }
      start.seats = std::move(seats);
    }
    floor.onFloor.push_back(std::move(start));
  }
  // A delay shows only from one minute up: 59 seconds gives no line, 90 gives "Skluz " plus
  // `delayLabel(90)`.
  if (view.delay_seconds && *view.delay_seconds >= 60) {
    floor.delay = "Skluz " + delayLabel(*view.delay_seconds);
  }
  floor.aside = static_cast<std::int64_t>(view.set_aside.size());
  floor.done = view.done;
  // The day-ended line needs both the ended flag and a known next day. `nextDay` is set whenever a
  // next day exists, ended or not.
  if (view.day_ended.value_or(false) && view.next_day) {
    floor.dayEnded = nextDayLine(*view.next_day);
  }
  if (view.next_day) floor.nextDay = view.next_day->id;
  return floor;
}

// With bib 3 on the floor and bibs 4 and 5 up next, this reads "Na ploše č. 3 · na řadě č. 4 a 5".
// "vše zavoláno" appears only when nothing is next and the flow is done. Next starts that have no
// numbers add no second part.
std::string floorLine(const FlowView& view) {
  std::vector<std::string> last;
  for (const auto& called : view.last) last.push_back(called.entry);
  std::vector<std::string> next;
  for (const auto& step : view.next) next.push_back(step.entry);
  const std::string onFloor = numbersOf(last, view);
  const std::string upNext = numbersOf(next, view);
  std::vector<std::string> parts;
  parts.push_back(onFloor.empty() ? "Na ploše nikdo není" : "Na ploše č. " + onFloor);
  if (!upNext.empty()) {
    parts.push_back("na řadě č. " + upNext);
  } else if (view.next.empty() && view.done) {
    parts.push_back("vše zavoláno");
  }
  return platform::joinNonEmpty(parts, " · ");
}

// False when `seats` is absent, as for upcoming and DNF starts.
bool waitsOnSeats(const OverviewStart& start) {
  return start.seats && std::any_of(start.seats->begin(), start.seats->end(),
                                    [](const auto& seat) { return seat.state == SeatState::Wait; });
}

std::vector<AsideStart> asideStarts(const FlowView& view) {
  std::vector<AsideStart> out;
  for (const auto& step : view.set_aside) {
    const OverviewStart start = startOf(step, view);
    out.push_back({step.entry, start.bib, start.title, asideReasonLine(step)});
  }
  return out;
}

// None when nothing is set aside. The count covers all set-aside starts, but the line names only
// the first, with its reason trimmed to `REASON_MAX`.
std::optional<AsideLine> asideLine(const FlowView& view) {
  if (view.set_aside.empty()) return std::nullopt;
  const auto& step = view.set_aside.front();
  const OverviewStart start = startOf(step, view);
  const std::string reason = platform::trimmedText(step.set_aside_reason.value_or(""), REASON_MAX);
  std::string first = platform::joinNonEmpty({start.number, start.title}, " ");
  if (!reason.empty()) first += " · " + reason;
  return AsideLine{"Odložené: " + std::to_string(view.set_aside.size()), std::move(first)};
}

// ---------------------------------------------------------------- the panels ---

PanelsCounts panelsCounts(const FlowView& view) {
  // An unpaired place counts as `none` and is never also counted `offline`. Unconfirmed places
  // come from `panelsOverview`, so they follow its rules rather than the raw places.
  PanelsCounts counts;
  for (const auto& panel : view.panels) {
    for (const auto& place : panel.places) {
      if (!place.paired) {
        ++counts.none;
      } else if (!place.online) {
        ++counts.offline;
      }
    }
  }
  for (const auto& panel : panelsOverview(view)) {
    counts.unconfirmed +=
        std::count_if(panel.places.begin(), panel.places.end(),
                      [](const auto& p) { return p.work.kind == PlaceWorkKind::Unconfirmed; });
  }
  return counts;
}

// Missing devices outrank offline or unconfirmed ones. No alarm at all when all three counts are
// zero.
Alarm panelsSummary(const FlowView& view) {
  const PanelsCounts counts = panelsCounts(view);
  if (counts.none > 0) return shared::Tone::Err;
  if (counts.offline > 0 || counts.unconfirmed > 0) return shared::Tone::Warn;
  return std::nullopt;
}

// -------------------------------------------------------------- the prezence ---

CheckInOverview checkInOverview(const shared::CheckInView& view) {
  // A team counts as arrived once at least one member is present. `handedOff` counts entries in
  // the "handed_off" group across all entries, not per team.
  CheckInOverview o;
  o.teams = static_cast<std::int64_t>(view.teams.size());
  for (const auto& team : view.teams) {
    if (team.present > 0) ++o.teamsArrived;
    o.people += checkin::teamTotal(team);
    o.present += team.present;
    o.noShow += team.no_show;
  }
  o.problems = static_cast<std::int64_t>(checkin::dayProblems(view).size());
  for (const auto& [id, entry] : view.entries) {
    if (entry.group == "handed_off") ++o.handedOff;
  }
  if (o.problems > 0) o.tone = shared::Tone::Err;
  return o;
}

// Only problems decide this fact; no-shows do not affect it.
Said checkInFact(const CheckInOverview& overview) {
  if (overview.problems > 0) {
    return said("K řešení: " + std::to_string(overview.problems), shared::Tone::Err);
  }
  return said("Nic k řešení", shared::Tone::Ok);
}

// Empty parts drop out, so 3 of 5 teams with no no-shows and 2 handed off reads "Týmy: 3 z 5 ·
// předáno organizátorovi 2".
std::string checkInLine(const CheckInOverview& overview) {
  return platform::joinNonEmpty(
      {"Týmy: " + std::to_string(overview.teamsArrived) + " z " + std::to_string(overview.teams),
       overview.noShow > 0 ? "nedostavili se " + std::to_string(overview.noShow) : "",
       overview.handedOff > 0 ? "předáno organizátorovi " + std::to_string(overview.handedOff)
                              : ""},
      " · ");
}

// --------------------------------------------------------------- the results ---

ResultsOverview resultsOverview(const shared::ResultsView& view) {
  // Statuses other than the three named only add to `categories`. `changed` is counted only among
  // categories awaiting approval.
  ResultsOverview o;
  o.categories = static_cast<std::int64_t>(view.categories.size());
  for (const auto& category : view.categories) {
    if (category.status == "awaiting_approval") {
      ++o.awaiting;
      if (category.changed) ++o.changed;
    } else if (category.status == "approved") {
      ++o.approved;
    } else if (category.status == "preliminary") {
      ++o.preliminary;
    }
  }
  if (o.awaiting > 0) o.tone = shared::Tone::Warn;
  return o;
}

// The first fact is always present; the other two appear only when their counts are non-zero.
std::vector<Said> resultsFacts(const ResultsOverview& overview) {
  std::vector<Said> facts;
  facts.push_back(
      overview.awaiting > 0
          ? said("Čeká na schválení: " + std::to_string(overview.awaiting), shared::Tone::Warn)
          : said("Nic nečeká na schválení", shared::Tone::Ok));
  if (overview.changed > 0) {
    facts.push_back(
        said("Změněno po schválení: " + std::to_string(overview.changed), shared::Tone::Warn));
  }
  if (overview.preliminary > 0) {
    facts.push_back(said("Předběžné: " + std::to_string(overview.preliminary), shared::Tone::Mute));
  }
  return facts;
}

// ----------------------------------------------------- the devices and the log ---

DevicesOverview devicesOverview(const std::vector<ItDevice>& devices,
                                const std::optional<std::string>& self) {
  // Revoked devices are dropped entirely. This device (`self`) is never listed offline, yet it
  // still counts as active, so it counts as online. Example: four devices, one revoked, this one
  // offline and one other offline give active 3, offline 1 and online 2.
  DevicesOverview o;
  for (const auto& device : devicesInOrder(devices, self)) {
    const std::string_view state = shared::deviceState(device.revoked_at_ms, device.online);
    if (state == "revoked") continue;
    ++o.active;
    if (state != "offline" || (self && device.id == *self)) continue;
    std::string role = shared::deviceRole(device);
    o.offline.push_back(role.empty() ? std::string(shared::WAITING_LABEL) : std::move(role));
    o.offlineDevices.push_back(device);
  }
  o.online = o.active - static_cast<std::int64_t>(o.offline.size());
  if (!o.offline.empty()) o.tone = shared::Tone::Warn;
  return o;
}

// The third field is an icon name chosen to match the tone.
Fact devicesFact(const DevicesOverview& overview) {
  if (!overview.offline.empty()) {
    return {"Nepřipojeno: " + std::to_string(overview.offline.size()), shared::Tone::Warn,
            "wifi-off"};
  }
  return {"Vše připojeno", shared::Tone::Ok, "wifi"};
}

// A lone hidden name is not worth a "+1", so up to `shown + 1` names are all kept. With shown 3,
// four names are all returned with 0 left, while six return three names with 3 left. A negative
// `shown` keeps none.
FirstFew firstFew(const std::vector<std::string>& names, std::int64_t shown) {
  const auto count = static_cast<std::int64_t>(names.size());
  if (count <= shown + 1) return {names, 0};
  const auto keep = static_cast<std::size_t>(std::max<std::int64_t>(shown, 0));
  return {std::vector<std::string>(names.begin(), names.begin() + static_cast<long>(keep)),
          count - static_cast<std::int64_t>(keep)};
}

Said chainSaid(const ChainCounts& chain) {
  const ChainState state = chainState(chain);
  switch (state) {
    case ChainState::None:
      return said("Nic nenačteno", chainTone(state));
    case ChainState::Broken:
      return said("Řetěz přerušen", chainTone(state));
    case ChainState::Ok:
      break;
  }
  return said("Řetěz v pořádku", chainTone(state));
}

// ---------------------------------------------------------- what needs IT ---

std::string_view attentionKindText(AttentionKind kind) {
  // Stable text keys. The return after the switch covers a value outside the listed enumerators.
  switch (kind) {
    case AttentionKind::Device:
      return "device";
    case AttentionKind::Place:
      return "place";
    case AttentionKind::Results:
      return "results";
    case AttentionKind::Checkin:
      return "checkin";
    case AttentionKind::Log:
      return "log";
    case AttentionKind::Floor:
      return "floor";
  }
  return "device";
}

std::string_view attentionTargetText(AttentionTarget target) {
  switch (target) {
    case AttentionTarget::Ops:
      return "ops";
    case AttentionTarget::Log:
      return "log";
    case AttentionTarget::Checkin:
      return "checkin";
    case AttentionTarget::Results:
      return "results";
    case AttentionTarget::Panels:
      return "panels";
    case AttentionTarget::Floor:
      return "floor";
  }
  return "ops";
}

std::vector<Attention> attentionList(const FlowView* flow, const shared::ItView* it,
                                     const shared::CheckInView* checkin,
                                     const shared::ResultsView* results, const ChainCounts& chain,
                                     const std::optional<std::string>& self) {
  // Items are appended group by group: broken chain, places without a device, offline devices, a
  // stuck floor, check-in problems, unconfirmed places, then results. The partition at the end
  // moves errors forward but keeps this order within each tone.
  std::vector<Attention> all;
  if (chainState(chain) == ChainState::Broken) {
    all.push_back({"chain", shared::Tone::Err, std::nullopt, AttentionKind::Log,
                   "Řetěz logu je přerušen", "Zavolejte vývojáře. Nic nemažte a nic nerestartujte.",
                   AttentionTarget::Log});
  }
  // Computed once and walked twice, for missing devices and for unconfirmed places. Without a flow
  // view there are no panel items at all.
  const std::vector<OverviewPanel> panels =
      flow ? panelsOverview(*flow) : std::vector<OverviewPanel>{};
  const DeviceSaid noDevice = deviceSaid(PlaceDevice::None);
  for (const auto& panel : panels) {
    for (const auto& place : panel.places) {
      // A place no panel lists has no device state at all, so it never lands here.
      if (place.device != noDevice) continue;
      all.push_back({"none:" + place.key, shared::Tone::Err, place.code, AttentionKind::Place,
                     tableOf(panel) + " · bez zařízení", place.label, AttentionTarget::Panels});
    }
  }
  if (it) {
    // Taken from `devicesOverview`, so revoked devices and this device never raise an item.
    for (const auto& device : devicesOverview(it->devices, self).offlineDevices) {
      std::optional<std::string> code;
      std::string title;
      // A station device is named by its table and seat code. Any other device is named by its
      // role, or the waiting label when it has none.
      if (device.station) {
        code = seatCode({device.station->seat_kind, device.station->seat_position});
        title = "Stůl " + std::to_string(device.station->table) + " · nepřipojeno";
      } else {
        std::string role = shared::deviceRole(device);
        if (role.empty()) role = shared::WAITING_LABEL;
        title = role + " · nepřipojeno";
      }
      // A last-seen time of 0 or none leaves out the "naposledy" part, leaving just the label.
      const bool heard = device.last_seen_ms.value_or(0) != 0;
      std::string detail = platform::joinNonEmpty(
          {device.label,
           heard ? "naposledy " + ago(device.last_seen_ms, it->state.server_time_ms) : ""},
          " · ");
      all.push_back({"off:" + device.id, shared::Tone::Warn, std::move(code), AttentionKind::Device,
                     std::move(title), std::move(detail), AttentionTarget::Ops});
    }
  }
  if (flow) {
    const FloorOverview floor = floorOverview(*flow);
    // Only the first upcoming start in Err raises one "floor" item; later stuck starts add
    // nothing.
    const auto stuck = std::find_if(floor.next.begin(), floor.next.end(), [](const auto& start) {
      return start.state.tone == shared::Tone::Err;
    });
    if (stuck != floor.next.end()) {
      all.push_back({"floor", shared::Tone::Err, std::nullopt, AttentionKind::Floor,
                     stuck->number.empty() ? "Na řadě" : "Na řadě " + stuck->number,
                     stuck->state.word, AttentionTarget::Floor});
    }
  }
  if (checkin) {
    const CheckInOverview o = checkInOverview(*checkin);
    if (o.problems > 0) {
      all.push_back({"checkin", shared::Tone::Err, std::nullopt, AttentionKind::Checkin,
                     "Prezence · k řešení " + std::to_string(o.problems),
                     "Přihlášky čekají na rozhodnutí prezence.", AttentionTarget::Checkin});
    }
  }
  for (const auto& panel : panels) {
    for (const auto& place : panel.places) {
      if (place.work.kind != PlaceWorkKind::Unconfirmed) continue;
      all.push_back({"unconf:" + place.key, shared::Tone::Warn, place.code, AttentionKind::Place,
                     tableOf(panel) + " · nepotvrdil kategorii",
                     place.label + " · " + panel.category, AttentionTarget::Panels});
    }
  }
  if (results) {
    for (const auto& category : results->categories) {
      if (category.status != "awaiting_approval") continue;
      all.push_back({"res:" + category.category, shared::Tone::Warn, std::nullopt,
                     AttentionKind::Results,
                     category.changed ? "Změněno po schválení" : "Čeká na schválení", category.name,
                     AttentionTarget::Results});
    }
  }
  // For example, offline A (Warn), floor (Err) and unconfirmed B (Warn) come out as floor, A, B.
  std::stable_partition(all.begin(), all.end(),
                        [](const Attention& a) { return a.tone == shared::Tone::Err; });
  return all;
}

}  // namespace velto::screens::it
