/*
 * Names wire words by a linear search in the constant tables and builds seat, station and role
 * labels from them. A key a table lacks comes back as it is.
 */
#include "shared/live/labels.hpp"

namespace velto::shared {

std::optional<std::string_view> findLabel(std::span<const LabelRow> table, std::string_view key) {
  // The first row equal to the whole key wins, and comparison is exact, with no case folding.
  for (const auto& row : table) {
    if (row.key == key) return row.label;
  }
  return std::nullopt;
}

namespace {

std::string labelOr(std::span<const LabelRow> table, std::string_view key) {
  // For example, a seat of kind "x" at position 3 gives "x 3".
  return std::string(findLabel(table, key).value_or(key));
}

}  // namespace

std::string seatLabel(const Seat& seat) {
  return labelOr(STATION_KIND_LABELS, seat.kind) + " " + std::to_string(seat.position);
}

std::string stationLabel(const Station& station) {
  return "Stůl " + std::to_string(station.table) + " · " +
         seatLabel(Seat{station.seat_kind, station.seat_position});
}

std::string deviceRole(const std::optional<Station>& station,
                       const std::optional<std::string>& function) {
  if (station) return stationLabel(*station);
  // Neither a station nor a function gives the empty text.
  if (!function) return "";
  return labelOr(DEVICE_FUNCTION_LABELS, *function);
}

std::string fleetPickLabel(const FleetName& tablet) {
  // A missing or empty list of roles elsewhere gives just the name, without the brackets.
  if (!tablet.elsewhere || tablet.elsewhere->empty()) return tablet.name;
  std::string roles;
  for (const auto& role : *tablet.elsewhere) {
    if (!roles.empty()) roles += ", ";
    roles += role.competition_name + " · " + deviceRole(role);
  }
  return tablet.name + " (teď: " + roles + ")";
}

std::string_view deviceState(std::optional<std::int64_t> revokedAtMs, bool online) {
  // A revocation time of 0 counts as not revoked, so it gives "online" or "offline".
  if (revokedAtMs && *revokedAtMs != 0) return "revoked";
  return online ? "online" : "offline";
}

std::string eventLabel(std::string_view type) {
  return labelOr(EVENT_LABELS, type);
}

std::string commandLabel(std::string_view type) {
  return labelOr(COMMAND_LABELS, type);
}

}  // namespace velto::shared
