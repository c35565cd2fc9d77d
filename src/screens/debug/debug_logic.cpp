/*
 * Turns an act-as value into the status-bar wording and the picker's options. It parses values
 * with live::parseActAs and names them with shared labels.
 */
#include "screens/debug/debug_logic.hpp"

#include <variant>

#include "live/act_as.hpp"
#include "shared/live/labels.hpp"

namespace velto::screens::debug {

std::string debugWho(const ActingAs& acting) {
  if (!acting.read) return "Debug";
  if (!acting.value || acting.value->empty()) return "Debug · jen čte";
  const ActedRole role = actedRole(*acting.value);
  std::string who = shared::deviceRole(role.station, role.function);
  // Falls back to the raw value when the role has no label.
  if (who.empty()) who = *acting.value;
  return "Debug · jedná jako " + who;
}

std::vector<PickerOption> functionOptions() {
  std::vector<PickerOption> options;
  for (std::string_view function : live::ACTING_FUNCTIONS) {
    options.push_back(
        {std::string(function), shared::deviceRole(std::nullopt, std::string(function))});
  }
  return options;
}

std::vector<PickerOption> placeOptions(const std::vector<shared::Station>& places) {
  std::vector<PickerOption> options;
  for (const auto& place : places) {
    options.push_back({live::stationActAs(place), shared::stationLabel(place)});
  }
  return options;
}

ActedRole actedRole(const std::string& value) {
  ActedRole role;
  const auto parsed = live::parseActAs(value);
  // An unparsable value gives a role with neither function nor station.
  if (!parsed) return role;
  if (const auto* station = std::get_if<shared::Station>(&*parsed)) {
    // A place gets an empty function string rather than none, so it is distinct from an unparsed
    // value.
    role.function = std::string();
    role.station = *station;
  } else {
    role.function = std::get<std::string>(*parsed);
  }
  return role;
}

}  // namespace velto::screens::debug
