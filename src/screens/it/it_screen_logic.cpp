/*
 * Turns the IT view's counts, state and events into the words, badges and tones the IT screen
 * draws. One table of six sections supplies each section's id, tab label and status context, so
 * the tablet tabs follow its order. The tablet tabs, the phone bar and the "Další" buttons all
 * read one TabCounts, built from the overview's own summaries of check-in, results and devices, so
 * the three stay in step. The other functions are formatters with no shared state, each building
 * new strings or rows from its arguments.
 */
#include "screens/it/it_screen_logic.hpp"

#include <algorithm>
#include <array>
#include <set>
#include <utility>

#include "shared/live/labels.hpp"

namespace velto::screens::it {

namespace {

// One row per section: the section itself, the id text that sectionText and sectionOf convert to
// and from, and the visible tab label.
struct SectionRow {
  ItSection section;
  std::string_view text;
  std::string_view tab;
};
// The order here is the order of the tablet tabs, and the first row is what rowOf falls back to.
constexpr std::array<SectionRow, 6> SECTIONS{{
    {ItSection::Overview, "overview", "Přehled"},
    {ItSection::Ops, "ops", "Zařízení a provoz"},
    {ItSection::Log, "log", "Log událostí"},
    {ItSection::Checkin, "checkin", "Prezence"},
    {ItSection::Results, "results", "Výsledky"},
    {ItSection::Settings, "settings", "Nastavení"},
}};

const SectionRow& rowOf(ItSection section) {
  for (const auto& row : SECTIONS) {
    if (row.section == section) return row;
  }
  // Reached only for a value outside the table, which falls back to the overview row. All six enum
  // values are listed, so every real section matches inside the loop.
  return SECTIONS.front();
}

// The count is appended only while it is positive: counted("Výsledky", "ke schválení", 2) gives
// "Výsledky, ke schválení 2", and with 0 or less it gives just "Výsledky".
std::string counted(std::string_view label, std::string_view what, std::int64_t n) {
  std::string spoken(label);
  if (n > 0) spoken += ", " + std::string(what) + " " + std::to_string(n);
  return spoken;
}

// Uses the same "above 0" rule as counted, so a tab whose spoken words carry a count always shows
// a badge, and the reverse.
std::optional<std::int64_t> badge(std::int64_t n) {
  return n > 0 ? std::optional<std::int64_t>(n) : std::nullopt;
}

}  // namespace

std::string_view sectionText(ItSection section) {
  return rowOf(section).text;
}

// Inverse of sectionText. An unknown text, such as the phone bar's "more", gives nullopt and
// leaves the choice to the caller.
std::optional<ItSection> sectionOf(std::string_view text) {
  for (const auto& row : SECTIONS) {
    if (row.text == text) return row.section;
  }
  return std::nullopt;
}

// For example, Log gives "IT · Log událostí".
std::string sectionContext(ItSection section) {
  return "IT · " + std::string(rowOf(section).tab);
}

// Each count stays 0 while its read has no view, or while `it` is null, so a read not yet loaded
// never raises a badge. The offline count is the size of the offline list that devicesOverview
// builds with `self`.
TabCounts tabCounts(const OverviewReads& reads, const shared::ItView* it,
                    const std::optional<std::string>& self) {
  TabCounts counts;
  if (reads.checkin.view) counts.checkin = checkInOverview(*reads.checkin.view).problems;
  if (reads.results.view) counts.results = resultsOverview(*reads.results.view).awaiting;
  if (it) {
    counts.offline = static_cast<std::int64_t>(devicesOverview(it->devices, self).offline.size());
  }
  return counts;
}

// Every tab starts with spoken equal to its label. Only Log (while the chain is broken), Checkin
// and Results extend it. Check-in badges use the err tone and results badges use warn.
std::vector<TabWords> tabletTabs(const TabCounts& counts, bool chainBroken) {
  std::vector<TabWords> tabs;
  for (const auto& row : SECTIONS) {
    TabWords tab;
    tab.id = std::string(row.text);
    tab.label = std::string(row.tab);
    tab.spoken = tab.label;
    // A Log tab with an intact chain falls through every branch and keeps its plain label, with no
    // badge.
    if (row.section == ItSection::Log && chainBroken) {
      tab.chainBroken = true;
      tab.spoken += ", " + std::string(CHAIN_BROKEN_WORDS);
    } else if (row.section == ItSection::Checkin) {
      tab.badge = badge(counts.checkin);
      tab.badgeTone = shared::Tone::Err;
      tab.spoken = counted(tab.label, "k řešení", counts.checkin);
    } else if (row.section == ItSection::Results) {
      tab.badge = badge(counts.results);
      tab.badgeTone = shared::Tone::Warn;
      tab.spoken = counted(tab.label, "ke schválení", counts.results);
    }
    tabs.push_back(std::move(tab));
  }
  return tabs;
}

// Four cells in a fixed order. The first three stand for one section each, and the last ("more")
// gathers Checkin, Results and Settings, as phoneCell maps them. The devices cell is badged in
// warn by the offline count.
std::vector<TabWords> phoneBar(const TabCounts& counts, bool chainBroken) {
  std::vector<TabWords> cells;
  cells.push_back({"overview", "Přehled", "Přehled", std::nullopt, shared::Tone::Err, "eye"});
  TabWords devices{"ops",
                   "Zařízení",
                   counted("Zařízení", "nepřipojeno", counts.offline),
                   badge(counts.offline),
                   shared::Tone::Warn,
                   "tablet-smartphone"};
  cells.push_back(std::move(devices));
  TabWords log{"log", "Log", "Log", std::nullopt, shared::Tone::Err, "scroll-text"};
  if (chainBroken) {
    log.chainBroken = true;
    log.icon = "circle-x";
    log.spoken += ", " + std::string(CHAIN_BROKEN_WORDS);
  }
  cells.push_back(std::move(log));
  // The "Další" badge adds both counts: 3 to resolve plus 2 awaiting gives badge 5, spoken "Další,
  // k vyřízení 5", in err because checkin is above 0. With checkin 0 and results 2, the badge is 2
  // in warn.
  const std::int64_t more = counts.checkin + counts.results;
  cells.push_back({"more", "Další", counted("Další", "k vyřízení", more), badge(more),
                   counts.checkin > 0 ? shared::Tone::Err : shared::Tone::Warn, "list"});
  return cells;
}

// Sections that have their own cell map to that cell's id. Checkin, Results and Settings all map
// to "more".
std::string_view phoneCell(ItSection section) {
  switch (section) {
    case ItSection::Overview:
    case ItSection::Ops:
    case ItSection::Log:
      return sectionText(section);
    default:
      return "more";
  }
}

// Unlike the tabs, these buttons write the count into the label itself and set no badge, while the
// tone field still carries err or warn. Checkin 3 gives "Prezence · k řešení 3", and checkin 0
// gives just "Prezence".
std::vector<TabWords> moreButtons(const TabCounts& counts) {
  std::vector<TabWords> buttons;
  std::string checkin = "Prezence";
  if (counts.checkin > 0) checkin += " · k řešení " + std::to_string(counts.checkin);
  buttons.push_back(
      {"checkin", checkin, checkin, std::nullopt, shared::Tone::Err, "clipboard-check"});
  std::string results = "Výsledky";
  if (counts.results > 0) results += " · ke schválení " + std::to_string(counts.results);
  buttons.push_back({"results", results, results, std::nullopt, shared::Tone::Warn, "trophy"});
  buttons.push_back(
      {"settings", "Nastavení", "Nastavení", std::nullopt, shared::Tone::Err, "settings-2"});
  return buttons;
}

// ------------------------------------------------------------- the strip ---

std::string leaseHolder(std::string_view holder) {
  // Matches "cloud" exactly, case included. An empty holder means nobody holds the lease.
  if (holder == "cloud") return "Cloud";
  if (holder.empty()) return "Nikdo";
  return std::string(holder);
}

// The order is fixed. Only the holder item has a hover title (the same text as its value), the
// last-event head is the only mono item, and the status is the only strong item.
std::vector<StripItem> stateStrip(const shared::ItState& state) {
  std::vector<StripItem> items;
  items.push_back({"Stav", statusLabel(state.status), "", false, true});
  const std::string holder = leaseHolder(state.lease_holder);
  items.push_back({"Soutěž řídí", holder, holder, false, false});
  items.push_back({"Epocha", std::to_string(state.epoch), "", false, false});
  items.push_back({"Poslední událost", state.head, "", true, false});
  items.push_back({"Verze protokolu", std::to_string(state.protocol), "", false, false});
  return items;
}

// --------------------------------------------------------- the devices ---

DeviceRow deviceRow(const shared::ItDevice& device, const std::optional<std::string>& self,
                    std::int64_t serverNowMs, bool running) {
  // Buttons go only to a device that is neither this one nor revoked, and only while running.
  // "Uvolnit" also needs a station or a function to clear. Self and revoked rows get no buttons.
  DeviceRow row;
  row.id = device.id;
  row.role = shared::deviceRole(device.station, device.function);
  // A device whose station and function give no role shows the waiting label instead of an empty
  // cell.
  if (row.role.empty()) row.role = std::string(shared::WAITING_LABEL);
  row.label = device.label;
  row.state = deviceStateChip(shared::deviceState(device.revoked_at_ms, device.online));
  row.last = ago(device.last_seen_ms, serverNowMs);
  row.version = "verze " + device.app_version.value_or("neznámá");
  row.self = self && *self == device.id;
  // Revoked is read from the same deviceState that draws the chip, so the chip and the missing
  // buttons always agree.
  row.revoked = shared::deviceState(device.revoked_at_ms, device.online) == "revoked";
  if (!row.self && !row.revoked && running) {
    row.unassign = device.station.has_value() || device.function.has_value();
    row.revoke = true;
  }
  return row;
}

std::string unassignText(const shared::ItDevice& device) {
  return deviceName(device) + " přijde o roli a počká na novou.";
}

std::string revokeText(const shared::ItDevice& device) {
  return deviceName(device) + " se hned odpojí. Jeho roli pak přidělte jinému zařízení.";
}

std::optional<std::string> replacedText(std::string_view assignee, std::string_view role,
                                        const std::vector<shared::Station>& stations,
                                        const std::vector<shared::ItDevice>& devices) {
  // Returns text only when the role's place already has a holder who is not the assignee, so
  // moving a device onto its own place warns of nothing. An unnamed holder is called "Zařízení bez
  // jména".
  const shared::ItDevice* holder = replacedBy(role, stations, devices);
  if (!holder || isAssignee(assignee, *holder)) return std::nullopt;
  const std::string label = holder->label.empty() ? "Zařízení bez jména" : holder->label;
  return label + " o místo přijde a počká na novou roli.";
}

std::vector<Choice> roleFunctions() {
  std::vector<Choice> choices;
  // One choice per entry of PAIRING_FUNCTIONS, in that order, each labelled as a role with no
  // station.
  for (std::string_view function : PAIRING_FUNCTIONS) {
    choices.push_back(
        {functionValue(function), shared::deviceRole(std::nullopt, std::string(function))});
  }
  return choices;
}

std::vector<Choice> rolePlaces(const std::vector<shared::Station>& stations) {
  std::vector<Choice> choices;
  for (const auto& station : stations) {
    choices.push_back({placeValue(station), shared::stationLabel(station)});
  }
  return choices;
}

std::string unusedCodes(std::size_t n) {
  return "Nevyužité kódy (" + std::to_string(n) + ")";
}

std::string validUntil(std::int64_t expiresAtMs) {
  return "platí do " + clockTime(expiresAtMs);
}

std::string validLeft(std::int64_t seconds) {
  return "Platí ještě " + formatLeft(seconds) + " · jen jednou";
}

// ------------------------------------------------------------- the log ---

std::vector<Choice> logTypeOptions(const std::vector<shared::ItEvent>& events,
                                   const live::LogFilter& filter) {
  // The std::set removes duplicates and sorts by raw type string, so the options are ordered by
  // type and not by label. The filter's own type is added so that a chosen filter stays in the
  // list even when no loaded event has that type.
  std::set<std::string> types;
  for (const auto& event : events) types.insert(event.type);
  if (!filter.type.empty()) types.insert(filter.type);
  // The empty value stands for "no type filter" and always comes first.
  std::vector<Choice> choices{{"", "Všechny"}};
  for (const auto& type : types) choices.push_back({type, shared::eventLabel(type)});
  return choices;
}

std::vector<Choice> logDeviceOptions(const std::vector<shared::ItDevice>& devices) {
  // An empty id stands for all devices. The devices follow the view's order.
  std::vector<Choice> choices{{"", "Všechna"}};
  for (const auto& device : devices) choices.push_back({device.id, deviceName(device)});
  return choices;
}

LogRow logRow(const shared::ItEvent& event) {
  LogRow row;
  row.id = event.id;
  row.time = logTime(event.at);
  row.who = actorLabel(event.actor);
  row.chainOk = event.chain_ok;
  // dataTitle always keeps the full JSON dump, whichever branch follows.
  row.dataTitle = event.data.dump();
  // A refused command is shown under the command's label instead of the event's, with the raw
  // command type as its title.
  if (event.type == "command.refused") {
    const std::string& command = event.command_type;
    row.type = shared::commandLabel(command);
    row.typeTitle = command;
    row.refused = true;
    std::string message;
    std::string code;
    // The shown data prefers a string "message", then a string "code". Missing or non-string
    // fields are skipped, and if neither is found the data is empty. For example, {"code":"E1"}
    // shows "E1".
    if (event.data.is_object()) {
      if (auto it = event.data.find("message"); it != event.data.end() && it->is_string()) {
        message = it->get<std::string>();
      }
      if (auto it = event.data.find("code"); it != event.data.end() && it->is_string()) {
        code = it->get<std::string>();
      }
    }
    row.data = message.empty() ? code : message;
  } else {
    row.type = shared::eventLabel(event.type);
    row.typeTitle = event.type;
    // Any other event shows its whole JSON, the same text as the title.
    row.data = row.dataTitle;
  }
  return row;
}

std::string brokenChainTitle(std::int64_t broken) {
  return "Hashový řetěz logu je přerušen u " + eventsGenitive(broken) +
         ": log byl po zápisu změněn.";
}

std::string loadedText(std::int64_t n) {
  return "Načteno " + eventsCount(n);
}

std::string_view emptyLogText(const live::LogFilter& filter) {
  // Either filter field being set means the list is empty because of the filter.
  return filter.type.empty() && filter.device.empty() ? "Zatím se nic nestalo."
                                                      : "Filtru nic neodpovídá.";
}

// ---------------------------------------------------------- the overview ---

std::string ofPeople(std::int64_t people) {
  return "z " + std::to_string(people) + " lidí";
}

std::string ofApproved(std::int64_t categories) {
  return "z " + std::to_string(categories) + " schváleno";
}

std::string ofConnected(std::int64_t active) {
  return "z " + std::to_string(active) + " připojeno";
}

NewestEvent newestEvent(const shared::ItEvent& event, const shared::FlowView* flow,
                        std::string_view head) {
  NewestEvent newest;
  newest.label = shared::eventLabel(event.type);
  // The entry number is added only when a flow is given, the data is an object with a string
  // "entry", and the flow knows that entry. An entry numbered 14 gives "{label} · č. 14".
  // Otherwise the label stays plain.
  if (flow && event.data.is_object()) {
    if (auto it = event.data.find("entry"); it != event.data.end() && it->is_string()) {
      if (auto named = flow->entries.find(it->get<std::string>()); named != flow->entries.end()) {
        newest.label += " · č. " + std::to_string(named->second.number);
      }
    }
  }
  const std::string actor = actorLabel(event.actor);
  newest.title = event.type + " · " + actor;
  newest.line = actor + " · " + logTime(event.at) + " · " + std::string(head);
  return newest;
}

std::string nothingLoadedLine(const shared::ItState& state) {
  return statusLabel(state.status) + " · poslední " + state.head;
}

std::string bandLine(const shared::ItState& state) {
  return statusLabel(state.status) + " · epocha " + std::to_string(state.epoch);
}

std::vector<PhoneTile> phoneTiles(const OverviewReads& reads, const Read<shared::ItView>& it,
                                  const ChainCounts& chain,
                                  const std::optional<std::string>& self) {
  // ofCount(7, 9) gives "7 z 9".
  const auto ofCount = [](std::int64_t n, std::int64_t of) {
    return std::to_string(n) + " z " + std::to_string(of);
  };
  // A zone without an alarm of its own is err once its latest read failed.
  const auto tint = [](Alarm alarm, const std::exception_ptr& error) -> Alarm {
    // A zone's own alarm wins over an error. Only a zone with no tone turns err when its latest
    // read failed.
    if (!alarm && error) return shared::Tone::Err;
    return alarm;
  };
  std::vector<PhoneTile> tiles;
  // The three data tiles follow one pattern. With a view, they show counts and the zone's own
  // tone. Without one, they show "…", tinted err only if the read failed.
  if (it.view) {
    const DevicesOverview devices = devicesOverview(it.view->devices, self);
    tiles.push_back({"Zařízení", ofCount(devices.online, devices.active),
                     tint(devices.tone, it.error), ItSection::Ops});
  } else {
    tiles.push_back({"Zařízení", "…", tint(std::nullopt, it.error), ItSection::Ops});
  }
  if (reads.checkin.view) {
    const CheckInOverview checkin = checkInOverview(*reads.checkin.view);
    tiles.push_back({"Prezence", ofCount(checkin.present, checkin.people),
                     tint(checkin.tone, reads.checkin.error), ItSection::Checkin});
  } else {
    tiles.push_back({"Prezence", "…", tint(std::nullopt, reads.checkin.error), ItSection::Checkin});
  }
  if (reads.results.view) {
    const ResultsOverview results = resultsOverview(*reads.results.view);
    tiles.push_back({"Výsledky", ofCount(results.approved, results.categories),
                     tint(results.tone, reads.results.error), ItSection::Results});
  } else {
    tiles.push_back({"Výsledky", "…", tint(std::nullopt, reads.results.error), ItSection::Results});
  }
  // The log tile turns err only when the chain is broken. Ok and every other state carry no alarm.
  const ChainState state = chainState(chain);
  // Any state other than Broken or Ok reads "nic načteno".
  const char* word = state == ChainState::Broken ? "přerušen"
                     : state == ChainState::Ok   ? "v pořádku"
                                                 : "nic načteno";
  // Only a broken chain tints the log: a failed read of it says nothing of the chain.
  tiles.push_back({"Log", word, state == ChainState::Broken ? Alarm(shared::Tone::Err) : Alarm(),
                   ItSection::Log});
  return tiles;
}

std::string attentionHeading(std::size_t n) {
  return "K řešení · " + std::to_string(n);
}

std::string_view attentionIcon(AttentionKind kind) {
  switch (kind) {
    case AttentionKind::Device:
      return "tablet-smartphone";
    case AttentionKind::Place:
      return "gavel";
    case AttentionKind::Results:
      return "trophy";
    case AttentionKind::Checkin:
      return "clipboard-check";
    case AttentionKind::Log:
      return "scroll-text";
    case AttentionKind::Floor:
      return "flag";
  }
  // Fallback after the switch, for a kind outside the enum.
  return "flag";
}

AttentionOpens attentionOpens(const Attention& item, bool mayOpenTabs) {
  // Panels and Floor always open their panel, whatever mayOpenTabs says. The other targets open a
  // tab only when tabs may be opened; otherwise nothing opens and any() is false.
  switch (item.target) {
    case AttentionTarget::Panels:
    case AttentionTarget::Floor:
      return {item.target, std::nullopt};
    case AttentionTarget::Ops:
      return {std::nullopt, mayOpenTabs ? std::optional(ItSection::Ops) : std::nullopt};
    case AttentionTarget::Log:
      return {std::nullopt, mayOpenTabs ? std::optional(ItSection::Log) : std::nullopt};
    case AttentionTarget::Checkin:
      return {std::nullopt, mayOpenTabs ? std::optional(ItSection::Checkin) : std::nullopt};
    case AttentionTarget::Results:
      return {std::nullopt, mayOpenTabs ? std::optional(ItSection::Results) : std::nullopt};
  }
  // A target outside the enum opens nothing.
  return {};
}

}  // namespace velto::screens::it
