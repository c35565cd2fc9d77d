#pragma once

// The words of the IT screen's own sections: its tabs and their counts, the
// live-state strip, the rows of the device list and of the event log, and the
// log's filters. The rules behind them are it_logic's and overview_logic's;
// this module only puts them into what each row and tab says.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "live/use_log.hpp"
#include "screens/it/it_logic.hpp"
#include "screens/it/overview_logic.hpp"
#include "shared/live/protocol.hpp"
#include "shared/tone.hpp"

namespace velto::screens::it {

enum class ItSection { Overview, Ops, Log, Checkin, Results, Settings };

// "overview", "ops", "log", "checkin", "results", "settings".
std::string_view sectionText(ItSection section);
std::optional<ItSection> sectionOf(std::string_view text);

// The status context of each section: "IT · Přehled", …
std::string sectionContext(ItSection section);

struct TabCounts {
  std::int64_t checkin = 0;  // přihlášky to resolve
  std::int64_t results = 0;  // categories awaiting approval
  std::int64_t offline = 0;  // devices not connected
  friend bool operator==(const TabCounts&, const TabCounts&) = default;
};
TabCounts tabCounts(const OverviewReads& reads, const shared::ItView* it,
                    const std::optional<std::string>& self);

// One tab or bar cell as drawn and as spoken.
struct TabWords {
  std::string id;  // a section, or "more" for the phone's "Další"
  std::string label;
  std::string spoken;                 // the label, with its count or the chain's state
  std::optional<std::int64_t> badge;  // shown while above 0
  shared::Tone badgeTone = shared::Tone::Err;
  std::string_view icon;     // a Lucide glyph name; empty on a tablet tab
  bool chainBroken = false;  // drawn with CircleX and, on a tablet, "řetěz přerušen"
  friend bool operator==(const TabWords&, const TabWords&) = default;
};
inline constexpr std::string_view CHAIN_BROKEN_WORDS = "řetěz přerušen";

// The six tabs of a tablet or laptop, in order.
std::vector<TabWords> tabletTabs(const TabCounts& counts, bool chainBroken);
// The phone's four cells: "Přehled", "Zařízení", "Log", "Další".
std::vector<TabWords> phoneBar(const TabCounts& counts, bool chainBroken);
// The cell chosen in the phone's bar for a section.
std::string_view phoneCell(ItSection section);
// The "Další" sheet's three buttons: "Prezence · k řešení 3", …
std::vector<TabWords> moreButtons(const TabCounts& counts);

// ------------------------------------------------------------- the strip ---

struct StripItem {
  std::string term;
  std::string value;
  std::string title;  // a hover title; empty for none
  bool mono = false;
  bool strong = false;
  friend bool operator==(const StripItem&, const StripItem&) = default;
};
// "Stav", "Soutěž řídí", "Epocha", "Poslední událost", "Verze protokolu";
// the chain's chip ("Řetěz logu") is drawn from chainLabel and chainTone.
std::vector<StripItem> stateStrip(const shared::ItState& state);
// "Cloud", "Nikdo", or the holder's name.
std::string leaseHolder(std::string_view holder);

// --------------------------------------------------------- the devices ---

struct DeviceRow {
  std::string id;
  std::string role;   // or "Čeká na přidělení"
  std::string label;  // empty for none
  StateChip state;
  std::string last;     // ago against the server's clock
  std::string version;  // "verze 1.4.0", "verze neznámá"
  bool self = false;    // "toto zařízení", no buttons
  bool revoked = false;
  bool unassign = false;  // "Uvolnit"
  bool revoke = false;    // "Odvolat"
  friend bool operator==(const DeviceRow&, const DeviceRow&) = default;
};
inline constexpr std::string_view SELF_WORDS = "toto zařízení";
DeviceRow deviceRow(const shared::ItDevice& device, const std::optional<std::string>& self,
                    std::int64_t serverNowMs, bool running);

// "{name} přijde o roli a počká na novou." and "{name} se hned odpojí. …".
std::string unassignText(const shared::ItDevice& device);
std::string revokeText(const shared::ItDevice& device);

// The warn banner's text when the chosen place has a holder that is not the
// assignee: "{label} o místo přijde a počká na novou roli."; none otherwise.
std::optional<std::string> replacedText(std::string_view assignee, std::string_view role,
                                        const std::vector<shared::Station>& stations,
                                        const std::vector<shared::ItDevice>& devices);

// The role form's "Role" select: "Funkce" then "Místa u stolů".
std::vector<Choice> roleFunctions();
std::vector<Choice> rolePlaces(const std::vector<shared::Station>& stations);

// "Nevyužité kódy (2)" and a line's "platí do 10:42".
std::string unusedCodes(std::size_t n);
std::string validUntil(std::int64_t expiresAtMs);
// "Platí ještě 9:05 · jen jednou".
std::string validLeft(std::int64_t seconds);

// ------------------------------------------------------------- the log ---

// "Všechny", then every type among the loaded events and the filter's own,
// each once, by raw type, named by eventLabel.
std::vector<Choice> logTypeOptions(const std::vector<shared::ItEvent>& events,
                                   const live::LogFilter& filter);
// "Všechna", then every device of the IT view, named by deviceName.
std::vector<Choice> logDeviceOptions(const std::vector<shared::ItDevice>& devices);

struct LogRow {
  std::string id;
  std::string time;
  std::string type;  // the event's label, or the refused command's
  std::string typeTitle;
  bool refused = false;  // a warn chip "odmítnuto"
  std::string who;
  std::string data;
  std::string dataTitle;  // the full JSON
  bool chainOk = true;
  friend bool operator==(const LogRow&, const LogRow&) = default;
};
LogRow logRow(const shared::ItEvent& event);

// "Hashový řetěz logu je přerušen u 2 událostí: log byl po zápisu změněn."
std::string brokenChainTitle(std::int64_t broken);
inline constexpr std::string_view BROKEN_CHAIN_TEXT =
    "Zavolejte vývojáře. Nic nemažte a nic nerestartujte.";
// "Načteno 50 událostí".
std::string loadedText(std::int64_t n);
// The empty list's text: a filter set or not.
std::string_view emptyLogText(const live::LogFilter& filter);

// ---------------------------------------------------------- the overview ---

// "z 12 lidí", "z 4 schváleno", "z 9 připojeno".
std::string ofPeople(std::int64_t people);
std::string ofApproved(std::int64_t categories);
std::string ofConnected(std::int64_t active);
// The log zone's lines for the newest event: its label (with " · č. {n}"
// when it names an entry the flow names), and "{actor} · {time} · {head}".
struct NewestEvent {
  std::string label;
  std::string title;  // "{type} · {actor}"
  std::string line;
  friend bool operator==(const NewestEvent&, const NewestEvent&) = default;
};
NewestEvent newestEvent(const shared::ItEvent& event, const shared::FlowView* flow,
                        std::string_view head);
// "{status} · poslední {head}" with nothing loaded.
std::string nothingLoadedLine(const shared::ItState& state);
// The phone band's upper line: "PROBÍHÁ · EPOCHA 3" before the upper-casing.
std::string bandLine(const shared::ItState& state);

// One of the phone's four tiles: a label over a large value, tinted by its
// zone's alarm, or err when the zone has none and its latest read failed.
struct PhoneTile {
  std::string label;  // "Zařízení", "Prezence", "Výsledky", "Log"
  std::string value;  // "7 z 9", "…" while the read has no view, "v pořádku"
  Alarm tone;
  ItSection section;  // the tab it opens
  friend bool operator==(const PhoneTile&, const PhoneTile&) = default;
};
std::vector<PhoneTile> phoneTiles(const OverviewReads& reads, const Read<shared::ItView>& it,
                                  const ChainCounts& chain, const std::optional<std::string>& self);

// "K řešení · 3".
std::string attentionHeading(std::size_t n);
// The icon standing in for a missing code: "tablet-smartphone", "gavel", …
std::string_view attentionIcon(AttentionKind kind);
// What a row of "K řešení" opens: a panel of the overview always, a tab only
// where the overview may open tabs; none for a plain row.
struct AttentionOpens {
  std::optional<AttentionTarget> panel;  // Panels or Floor
  std::optional<ItSection> tab;
  bool any() const { return panel || tab; }
  friend bool operator==(const AttentionOpens&, const AttentionOpens&) = default;
};
AttentionOpens attentionOpens(const Attention& item, bool mayOpenTabs);

}  // namespace velto::screens::it
