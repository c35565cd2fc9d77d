/*
 * Pure helpers behind the head judge's screens. They count results awaiting approval, name, tint
 * and mark the map's places for attention, build the phone map around one table, and word the
 * results dock and the advancer line. Each takes plain values and returns strings or small
 * structs; no widget state is kept.
 */
#include "screens/head/head_screen_logic.hpp"

#include <algorithm>
#include <iterator>

#include "shared/live/labels.hpp"

namespace velto::screens {

// Counts categories awaiting approval or marked changed; one that is both counts once. With no
// view the count is 0.
std::int64_t waitingApproval(const shared::ResultsView* view) {
  if (!view) return 0;
  return std::count_if(view->categories.begin(), view->categories.end(),
                       [](const auto& c) { return c.status == "awaiting_approval" || c.changed; });
}

// Empty for zero or less; 3 gives ", ke schválení 3".
std::string badgeSpoken(std::int64_t n) {
  if (n <= 0) return "";
  return ", ke schválení " + std::to_string(n);
}

// Table 2 with panels "A, B" reads "Stůl 2 · A, B"; with no panels, just "Stůl 2".
std::string tableTitle(const MapTable& table) {
  std::string title = "Stůl " + std::to_string(table.table);
  if (!table.panels.empty()) title += " · " + table.panels;
  return title;
}

std::string placeCardName(const MapPlace& place) {
  std::string name = shared::stationLabel(place.station) + ": " + place.work.word;
  if (place.device) name += ", " + std::string(deviceSaid(*place.device).word);
  return name;
}

std::string_view workGlyph(PlaceWorkKind kind) {
  switch (kind) {
    case PlaceWorkKind::Judging:
      return "hourglass";
    case PlaceWorkKind::Unconfirmed:
      return "triangle-alert";
    case PlaceWorkKind::Done:
      return "circle-check";
    case PlaceWorkKind::Idle:
    case PlaceWorkKind::Unseated:
      break;
  }
  return "circle-dashed";
}

// Having no device outweighs any work; an offline device does not change the tint.
std::string_view cardTint(const MapPlace& place) {
  if (place.device == PlaceDevice::None) return "nodevice";
  switch (place.work.kind) {
    case PlaceWorkKind::Done:
      return "done";
    case PlaceWorkKind::Judging:
      return "judging";
    case PlaceWorkKind::Unconfirmed:
      return "unconfirmed";
    case PlaceWorkKind::Idle:
    case PlaceWorkKind::Unseated:
      break;
  }
  return "idle";
}

bool needsAttention(const MapPlace& place) {
  return place.device == PlaceDevice::None || place.device == PlaceDevice::Offline ||
         place.work.kind == PlaceWorkKind::Unconfirmed;
}

namespace {

// The work's word begins with a capital letter of ASCII or of Czech ("Č").
std::string lowerFirst(std::string word) {
  if (word.empty()) return word;
  if (word[0] >= 'A' && word[0] <= 'Z') {
    word[0] = static_cast<char>(word[0] - 'A' + 'a');
  } else if (word.rfind("\u010c", 0) == 0) {
    word.replace(0, 2, "\u010d");
  }
  return word;
}

}  // namespace

// An offline place reads "Nepřipojeno · " and then its work word with a lowered first letter.
// Online places, or places with no device field, show only the work word.
std::string phoneLine(const MapPlace& place) {
  if (place.device == PlaceDevice::None || place.device == PlaceDevice::Offline) {
    return std::string(deviceSaid(*place.device).word) + " · " + lowerFirst(place.work.word);
  }
  return place.work.word;
}

std::int64_t attentionCount(const MapTable& table) {
  return std::count_if(table.places.begin(), table.places.end(), needsAttention);
}

std::string attentionSpoken(std::int64_t n) {
  if (n <= 0) return "";
  return ", k řešení " + std::to_string(n);
}

// Shows the chosen table, or the first table when there is no choice or no match. The table choice
// is filled only with more than one table. others holds each other table that has places needing
// attention, with only those places. For example, with tables 1 and 2, 2 chosen and one offline
// place at 1, both tables are offered and one group of one place is listed.
PhoneMap phoneMap(const std::vector<MapTable>& tables, std::optional<std::int64_t> chosen) {
  PhoneMap out;
  if (tables.empty()) return out;
  const auto shown = std::find_if(tables.begin(), tables.end(),
                                  [&](const MapTable& t) { return chosen == t.table; });
  const MapTable& table = shown == tables.end() ? tables.front() : *shown;
  out.table = table.table;
  out.title = tableTitle(table);
  out.doing = table.doing;
  out.places = table.places;
  for (const auto& other : tables) {
    const std::int64_t n = attentionCount(other);
    if (tables.size() > 1) {
      const std::string label = "Stůl " + std::to_string(other.table);
      out.choice.push_back({other.table, label, n, label + attentionSpoken(n)});
    }
    if (other.table == table.table || n == 0) continue;
    PhoneMapGroup group{other.table, tableTitle(other), {}};
    std::copy_if(other.places.begin(), other.places.end(), std::back_inserter(group.places),
                 needsAttention);
    out.others.push_back(std::move(group));
  }
  return out;
}

std::string_view phoneRowTint(const MapPlace& place) {
  if (place.device == PlaceDevice::None) return "nodevice";
  if (place.device == PlaceDevice::Offline || place.work.kind == PlaceWorkKind::Unconfirmed) {
    return "warn";
  }
  return "";
}

std::string_view phoneRowGlyph(const MapPlace& place) {
  if (place.device == PlaceDevice::None || place.device == PlaceDevice::Offline) {
    return deviceSaid(*place.device).icon;
  }
  return workGlyph(place.work.kind);
}

// 4 gives "Výsledky ke schválení (4)", flagged; zero or less gives plain "Výsledky".
ResultsDock resultsDock(std::int64_t waiting) {
  if (waiting <= 0) return {"Výsledky", false};
  return {"Výsledky ke schválení (" + std::to_string(waiting) + ")", true};
}

// Any value but "head_judge", an absent one included, chooses "moderator".
std::string advancerChoice(const std::optional<std::string>& shown) {
  return shown == "head_judge" ? "head_judge" : "moderator";
}

std::string advancerLine(bool saving, const std::string& viewAdvancer) {
  if (saving) return "Ukládá se…";
  return "Soutěž teď posouvá " + lowerFirst(shared::deviceRole(std::nullopt, viewAdvancer)) + ".";
}

}  // namespace velto::screens
