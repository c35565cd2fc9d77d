#pragma once

// The Czech words for what a device stands for, the state it is in, and every
// event and command of the server's log: one table each, so that every client
// of the server names them alike. Constant tables and pure functions only.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "shared/live/protocol.hpp"

namespace velto::shared {

// One row of a label table: the raw word as the wire carries it, and its label.
struct LabelRow {
  std::string_view key;
  std::string_view label;
};

// DeviceFunction: the five functions a device without a place can hold.
inline constexpr std::array<LabelRow, 5> DEVICE_FUNCTION_LABELS{{
    {"moderator", "Moderátor"},
    {"head_judge", "Předseda poroty"},
    {"checkin", "Prezence"},
    {"it", "IT"},
    {"debug", "Ladicí zařízení"},
}};

// Keyed by a Station's seat_kind.
inline constexpr std::array<LabelRow, 2> STATION_KIND_LABELS{{
    {"plus", "Plusový porotce"},
    {"tech", "Technický porotce"},
}};

inline constexpr std::string_view WAITING_LABEL = "Čeká na přidělení";

// DeviceState: "online", "offline" or "revoked".
inline constexpr std::array<LabelRow, 3> DEVICE_STATE_LABELS{{
    {"online", "Připojeno"},
    {"offline", "Nepřipojeno"},
    {"revoked", "Odvoláno"},
}};

inline constexpr std::array<LabelRow, 42> EVENT_LABELS{{
    {"command.refused", "Příkaz odmítnut"},
    {"checkin.marked", "Prezence zapsána"},
    {"checkin.starts_without", "Startuje bez chybějících"},
    {"checkin.handed_off", "Předáno organizátorovi"},
    {"device.pairing_created", "Kód pro spárování vytvořen"},
    {"device.paired", "Zařízení spárováno"},
    {"device.revoked", "Zařízení odvoláno"},
    {"device.assigned", "Role zařízení přidělena"},
    {"device.unassigned", "Role zařízení uvolněna"},
    {"entry.called", "Start zavolán"},
    {"entry.set_aside", "Start odložen"},
    {"panel.category_opened", "Kategorie otevřena"},
    {"day.started", "Den zahájen"},
    {"entry.scratched", "Přeškrtnuto"},
    {"entry.unscratched", "Vráceno do soutěže"},
    {"entry.moved", "Start přesunut"},
    {"block.moved", "Blok přesunut"},
    {"block.inserted", "Blok vložen"},
    {"block.resized", "Blok upraven"},
    {"block.deleted", "Blok smazán"},
    {"day.updated", "Soutěžní den upraven"},
    {"section.added", "Část přidána"},
    {"section.renamed", "Část přejmenována"},
    {"section.deleted", "Část smazána"},
    {"entry.withdrawn", "Odhlášeno"},
    {"entry.reinstated", "Přihláška vrácena zpět"},
    {"entry.competitors_swapped", "Soutěžící vyměněni"},
    {"entry.category_changed", "Kategorie přihlášky změněna"},
    {"entry.added", "Přihláška přidána"},
    {"panel.created", "Porota vytvořena"},
    {"panel.renamed", "Porota přejmenována"},
    {"panel.block_assigned", "Blok přidělen porotě"},
    {"panel.seat_assigned", "Místo v porotě obsazeno"},
    {"panel.advancer_set", "Posun soutěže změněn"},
    {"panel.tolerance_set", "Tolerance změněna"},
    {"category.results_approved", "Výsledky schváleny"},
    {"score.submitted", "Hodnocení odesláno"},
    {"score.revised", "Hodnocení opraveno"},
    {"deduction.recorded", "Srážka zapsána"},
    {"entry.seat_confirmed", "Srážky potvrzeny"},
    {"entry.dnf", "Nedokončeno (DNF)"},
    {"category.seat_confirmed", "Kategorie potvrzena"},
}};

inline constexpr std::array<LabelRow, 42> COMMAND_LABELS{{
    {"checkin.mark", "Zapsat prezenci"},
    {"checkin.starts_without", "Startovat bez chybějících"},
    {"checkin.handoff", "Předat organizátorovi"},
    {"device.pairing_create", "Vytvořit kód pro spárování"},
    {"device.pair", "Spárovat zařízení"},
    {"device.revoke", "Odvolat zařízení"},
    {"device.assign", "Přidělit roli"},
    {"device.unassign", "Uvolnit roli"},
    {"entry.call", "Zavolat start"},
    {"entry.set_aside", "Odložit start"},
    {"day.start", "Zahájit další den"},
    {"category.switch", "Přejít na novou kategorii"},
    {"startlist.scratch", "Přeškrtnout"},
    {"startlist.unscratch", "Vrátit do soutěže"},
    {"startlist.reorder_entries", "Přesunout start"},
    {"startlist.reorder_items", "Přesunout blok"},
    {"startlist.reorder_lane", "Přesunout blok v dráze"},
    {"startlist.lanes_create", "Přidat dráhy"},
    {"startlist.lanes_update", "Upravit dráhy"},
    {"startlist.block_insert", "Vložit blok"},
    {"startlist.block_update", "Upravit blok"},
    {"startlist.block_delete", "Smazat blok"},
    {"startlist.day_update", "Upravit soutěžní den"},
    {"startlist.section_add", "Přidat část"},
    {"startlist.section_rename", "Přejmenovat část"},
    {"startlist.section_delete", "Smazat část"},
    {"entry.withdraw", "Odhlásit přihlášku"},
    {"entry.reinstate", "Vrátit přihlášku zpět"},
    {"entry.update", "Upravit přihlášku"},
    {"entry.create", "Přidat přihlášku"},
    {"panel.create", "Vytvořit porotu"},
    {"panel.rename", "Přejmenovat porotu"},
    {"panel.block_assign", "Přidělit blok porotě"},
    {"panel.seat_assign", "Obsadit místo v porotě"},
    {"panel.set_advancer", "Změnit posun soutěže"},
    {"panel.set_tolerance", "Změnit toleranci"},
    {"category.results_approve", "Schválit výsledky"},
    {"score.submit", "Odeslat hodnocení"},
    {"deduction.record", "Zapsat srážku"},
    {"entry.confirm", "Potvrdit srážky"},
    {"entry.dnf", "Nedokončeno (DNF)"},
    {"category.confirm", "Potvrdit kategorii"},
}};

// The label of a whole key, never of a prefix; none when the table lacks it.
std::optional<std::string_view> findLabel(std::span<const LabelRow> table, std::string_view key);

// "Plusový porotce 2": a seat without its table.
std::string seatLabel(const Seat& seat);

// "Stůl 1 · Plusový porotce 2".
std::string stationLabel(const Station& station);

// What a device stands for, for a heading: the place when there is one, else
// its function's label; a function this build does not know (a newer
// server's) comes back as it is, and no function gives the empty text.
std::string deviceRole(const std::optional<Station>& station,
                       const std::optional<std::string>& function);

// Any record with `station` and `function` (Role, ItDevice).
template <class Record>
requires requires(const Record& r) {
  r.station;
  r.function;
}
std::string deviceRole(const Record& record) {
  return deviceRole(record.station, record.function);
}

// "Tablet 7 (teď: Jarní pohár · Prezence, Zimní pohár · Moderátor)", or the
// bare name when the tablet holds no role elsewhere.
std::string fleetPickLabel(const FleetName& tablet);

// "online", "offline" or "revoked": revocation wins over being online.
std::string_view deviceState(std::optional<std::int64_t> revokedAtMs, bool online);

// The label of an event or command type, or the type itself when this build
// does not know it.
std::string eventLabel(std::string_view type);
std::string commandLabel(std::string_view type);

}  // namespace velto::shared
