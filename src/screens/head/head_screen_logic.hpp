#pragma once

// The head judge's screen in words: its sections, the count of results to
// approve, the map's cards and legend, and "Posun soutěže". No GTK.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "screens/head/head_judge_logic.hpp"
#include "shared/live/protocol.hpp"

namespace velto::screens {

// How far the results count may lag the log outside "Výsledky".
inline constexpr std::int64_t BADGE_READ_MS = 2'000;

struct HeadSection {
  std::string_view id;
  std::string_view label;       // the tab
  std::string_view phoneLabel;  // the tab on a phone
};
inline constexpr std::array<HeadSection, 4> HEAD_SECTIONS{{
    {"flow", "Průběh soutěže", "Průběh"},
    {"seat", "Jednat za místo", "Místa"},
    {"results", "Výsledky", "Výsledky"},
    {"settings", "Nastavení", "Nastavení"},
}};

// The categories whose status is "awaiting_approval" or which changed since
// their approval; 0 without a view.
std::int64_t waitingApproval(const shared::ResultsView* view);

// What a reader hears after the tab's label: ", ke schválení {n}", nothing at 0.
std::string badgeSpoken(std::int64_t n);

// "Stůl {table} · {panels}", without the panels when there are none.
std::string tableTitle(const MapTable& table);

// A place card's accessible name: "{place}: {work}", then ", {device}".
std::string placeCardName(const MapPlace& place);

// The glyph of a place's work: hourglass, warning triangle, check circle or
// dashed circle.
std::string_view workGlyph(PlaceWorkKind kind);

// The tint of a place card: its work's, or "nodevice" for a place without a
// device whatever it does.
std::string_view cardTint(const MapPlace& place);

// A place needs attention when it has no device, its device is offline, or
// it has not confirmed its category.
bool needsAttention(const MapPlace& place);

// The phone map's line of a place: "{device} · {work in lower case}" for an
// offline place or one without a device, else the work's word.
std::string phoneLine(const MapPlace& place);

// The map's words: its region, list and panel are named "Místa u stolů".
inline constexpr std::string_view MAP_NAME = "Místa u stolů";
inline constexpr std::string_view MAP_HINT =
    "Vyberte místo u stolu. Otevře se jeho obrazovka a co zadáte, zapíše se za toto místo.";
inline constexpr std::string_view MAP_EMPTY_TITLE = "Žádné místo u stolu";
inline constexpr std::string_view MAP_EMPTY_TEXT =
    "Poroty zatím nemají žádnou kategorii k hodnocení.";
// The label of the phone dock's choice of tables.
inline constexpr std::string_view TABLE_CHOICE = "Stůl";

// The phone map: one table at a time, with the places of the other tables
// that need attention under it.
inline constexpr std::string_view PHONE_MAP_HEADING = "Místa u stolu · ťukněte a jednejte za místo";

// The places of a table that need attention.
std::int64_t attentionCount(const MapTable& table);

// What a reader hears after a table's option: ", k řešení {n}", nothing at 0.
std::string attentionSpoken(std::int64_t n);

// One option of the dock's choice "Stůl".
struct PhoneTableOption {
  std::int64_t table = 0;
  std::string label;  // "Stůl {table}"
  std::int64_t attention = 0;
  std::string name;  // the label and what a reader hears of the count
  friend bool operator==(const PhoneTableOption&, const PhoneTableOption&) = default;
};

// Another table's places that need attention, under its title.
struct PhoneMapGroup {
  std::int64_t table = 0;
  std::string title;  // "Stůl {table} · {panels}"
  std::vector<MapPlace> places;
  friend bool operator==(const PhoneMapGroup&, const PhoneMapGroup&) = default;
};

struct PhoneMap {
  std::optional<std::int64_t> table;  // the table shown; none without tables
  std::string title;                  // the band: "Stůl {table} · {panels}"
  std::string doing;                  // the band's second line
  std::vector<MapPlace> places;
  std::vector<PhoneMapGroup> others;
  std::vector<PhoneTableOption> choice;  // empty with one table
  friend bool operator==(const PhoneMap&, const PhoneMap&) = default;
};

// The table chosen in the dock while the map still has it, else the first.
PhoneMap phoneMap(const std::vector<MapTable>& tables, std::optional<std::int64_t> chosen);

// A phone row's tint: "nodevice" for a place without a device, "warn" for one
// offline or unconfirmed, "" for the rest.
std::string_view phoneRowTint(const MapPlace& place);

// A phone row's glyph: the device's for one offline or without a device,
// else the work's.
std::string_view phoneRowGlyph(const MapPlace& place);

// The dock's button to the results: primary with the count while there is
// something to approve.
struct ResultsDock {
  std::string label;
  bool primary = false;
  friend bool operator==(const ResultsDock&, const ResultsDock&) = default;
};
ResultsDock resultsDock(std::int64_t waiting);

// The legend under the map: the tints with their words, then the codes.
struct LegendItem {
  std::string_view tint;
  std::string_view word;
};
inline constexpr std::array<LegendItem, 4> MAP_LEGEND{{
    {"done", "Hotovo"},
    {"judging", "Hodnotí"},
    {"unconfirmed", "Čeká na potvrzení kategorie"},
    {"nodevice", "Bez zařízení"},
}};
inline constexpr std::string_view MAP_CODES = "PP = Plusový porotce · TP = Technický porotce";

// "Posun soutěže": the value the choice shows, and the line under it.
std::string advancerChoice(const std::optional<std::string>& shown);
std::string advancerLine(bool saving, const std::string& viewAdvancer);

}  // namespace velto::screens
