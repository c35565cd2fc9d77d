#pragma once

// The debug device's words: what "who" says in the status bar, and the
// options of the picker ("Jedná jako") that chooses whom it acts as.

#include <optional>
#include <string>
#include <vector>

#include "shared/live/protocol.hpp"

namespace velto::screens::debug {

// Whom the device acts as: not yet read, nobody, or an act-as value.
struct ActingAs {
  bool read = false;
  std::optional<std::string> value;  // none: nobody
  friend bool operator==(const ActingAs&, const ActingAs&) = default;
};

// "Debug", "Debug · jen čte", "Debug · jedná jako {who}".
std::string debugWho(const ActingAs& acting);

inline constexpr const char* PICKER_NAME = "Jedná jako";
inline constexpr const char* PICKER_TEXT =
    "Vyberte, za koho ladicí zařízení jedná. V logu zůstane zapsané jako ladicí zařízení.";
inline constexpr const char* NOBODY_LABEL = "Nikdo (jen čte)";
inline constexpr const char* FUNCTIONS_HEADING = "Funkce";
inline constexpr const char* PLACES_HEADING = "Místa u stolů";
inline constexpr const char* NO_PLACES = "Poroty zatím nemají žádná místa u stolů.";
inline constexpr const char* PANEL_TITLE = "Ladicí zařízení";
inline constexpr const char* DEVICE_DETAILS = "Podrobnosti zařízení";

struct PickerOption {
  std::optional<std::string> value;  // none: nobody
  std::string label;
  friend bool operator==(const PickerOption&, const PickerOption&) = default;
};
// Every function a debug device may act as, named in Czech.
std::vector<PickerOption> functionOptions();
// Every place, valued stationActAs and named stationLabel.
std::vector<PickerOption> placeOptions(const std::vector<shared::Station>& places);

// The role a debug device shows below the bar while acting as `value`: the
// parsed function (empty for a place) and the parsed station (none for a
// function).
struct ActedRole {
  std::optional<std::string> function;
  std::optional<shared::Station> station;
  friend bool operator==(const ActedRole&, const ActedRole&) = default;
};
ActedRole actedRole(const std::string& value);

}  // namespace velto::screens::debug
