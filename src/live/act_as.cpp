/*
 * Turns act-as texts into places and back, and lists the places judging tables offer. parseActAs
 * tries the station form first, through parseStation and digits, and otherwise keeps the text as a
 * function name; stationActAs writes the same station form back. placesOf merges the running
 * order's panels per table, keeping the largest seat counts, then hands the tables in number order
 * to seatsOfTables, which lists plus seats and then technical seats.
 */
#include "live/act_as.hpp"

#include <algorithm>
#include <charconv>
#include <map>

namespace velto::live {

namespace {

// One or more decimal digits that fit an int64.
std::optional<std::int64_t> digits(std::string_view text) {
  // The digit check also refuses a leading "-", which from_chars would accept.
  if (text.empty() ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Too many digits for an int64 fail here as out of range, so "99999999999999999999" gives none.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<shared::Station> parseStation(std::string_view text) {
  constexpr std::string_view prefix = "station:";
  if (!text.starts_with(prefix)) return std::nullopt;
  text.remove_prefix(prefix.size());
  // After the prefix, "1:plus:2" has colons at 1 and 6, giving table "1", kind "plus" and position
  // "2"; a third colon stays in the position, where digits refuses it.
  const auto first = text.find(':');
  if (first == std::string_view::npos) return std::nullopt;
  const auto second = text.find(':', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  const auto table = digits(text.substr(0, first));
  const std::string_view kind = text.substr(first + 1, second - first - 1);
  const auto position = digits(text.substr(second + 1));
  if (!table || !position || (kind != "plus" && kind != "tech")) return std::nullopt;
  return shared::Station{*table, std::string(kind), *position};
}

}  // namespace

std::string stationActAs(const shared::Station& station) {
  return "station:" + std::to_string(station.table) + ":" + station.seat_kind + ":" +
         std::to_string(station.seat_position);
}

std::optional<ActAs> parseActAs(std::optional<std::string_view> value) {
  if (!value || value->empty()) return std::nullopt;
  if (auto station = parseStation(*value)) return ActAs(std::move(*station));
  return ActAs(std::string(*value));
}

std::vector<shared::Station> seatsOfTables(const std::vector<shared::JudgingTable>& tables) {
  std::vector<shared::Station> places;
  for (const auto& table : tables) {
    // A count of zero or less adds no seats for that kind.
    for (std::int64_t p = 1; p <= table.plus_judges; ++p)
      places.push_back({table.table, "plus", p});
    for (std::int64_t p = 1; p <= table.tech_judges; ++p)
      places.push_back({table.table, "tech", p});
  }
  return places;
}

std::vector<shared::Station> placesOf(const shared::FlowView* flow) {
  if (!flow) return {};
  std::map<std::int64_t, shared::JudgingTable> tables;  // ordered by number
  for (const auto& panel : flow->panels) {
    // Each table starts at zero seats, so the max keeps the largest count any of its panels gives.
    auto& table =
        tables.try_emplace(panel.table, shared::JudgingTable{panel.table, 0, 0}).first->second;
    table.plus_judges = std::max({table.plus_judges, panel.plus_judges, panel.most_plus_judges});
    table.tech_judges = std::max({table.tech_judges, panel.tech_judges, panel.most_tech_judges});
  }
  std::vector<shared::JudgingTable> ordered;
  for (const auto& [number, table] : tables) ordered.push_back(table);
  return seatsOfTables(ordered);
}

}  // namespace velto::live
