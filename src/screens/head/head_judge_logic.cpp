/*
 * Builds the head judge's view of the tables from a FlowView. seatMap groups the places into
 * tables, adds the names of each table's panels and what it is doing, and gives every place a work
 * state and a device state. panelsOverview reshapes that map into overview panels and splits
 * finished places into confirmed and judged. A panel's table number ties it to its places; a
 * seat's kind and position tie it to a station.
 */
#include "screens/head/head_judge_logic.hpp"

#include <algorithm>

#include "live/act_as.hpp"
#include "screens/moderator/moderator_logic.hpp"
#include "shared/live/labels.hpp"

namespace velto::screens {

namespace {

bool hasPlace(const std::vector<shared::Seat>& seats, const shared::Station& station) {
  return std::any_of(seats.begin(), seats.end(), [&](const shared::Seat& s) {
    return s.kind == station.seat_kind && s.position == station.seat_position;
  });
}

// Returns the fallback when the category id is not in the view's names.
std::string categoryNameOr(const shared::FlowView& view, const std::string& category,
                           const std::string& fallback) {
  const auto it = view.categories.find(category);
  return it == view.categories.end() ? fallback : it->second;
}

}  // namespace

std::string_view placeWorkKindText(PlaceWorkKind kind) {
  switch (kind) {
    case PlaceWorkKind::Judging:
      return "judging";
    case PlaceWorkKind::Unconfirmed:
      return "unconfirmed";
    case PlaceWorkKind::Done:
      return "done";
    case PlaceWorkKind::Idle:
      return "idle";
    case PlaceWorkKind::Unseated:
      return "unseated";
  }
  // Reached only for a value outside the enum.
  return "idle";
}

std::string_view placeDeviceText(PlaceDevice device) {
  switch (device) {
    case PlaceDevice::Online:
      return "online";
    case PlaceDevice::Offline:
      return "offline";
    case PlaceDevice::None:
      return "none";
  }
  return "none";
}

const DeviceSaid& deviceSaid(PlaceDevice device) {
  for (const auto& row : DEVICE_SAID) {
    if (row.device == device) return row.said;
  }
  // A device with no row in the table gets the third row.
  return DEVICE_SAID[2].said;
}

std::vector<const shared::FlowPanel*> panelsAt(const shared::FlowView& view, std::int64_t table) {
  std::vector<const shared::FlowPanel*> panels;
  for (const auto& panel : view.panels) {
    if (panel.table == table) panels.push_back(&panel);
  }
  return panels;
}

bool seated(const shared::FlowPanel& panel, const shared::Station& station) {
  if (!panel.open_category) return false;
  const std::int64_t needed = station.seat_kind == "plus"   ? panel.plus_judges
                              : station.seat_kind == "tech" ? panel.tech_judges
                                                            : 0;
  return station.seat_position <= needed;
}

// Checks in order, and the first match wins. Judging: a panel's current entry waits on this place.
// Unconfirmed: a category is fully called but waits on the place. Done: some panel seats it.
// Unseated: a category is open but without it. Otherwise the place is idle.
PlaceWork placeWork(const std::vector<const shared::FlowPanel*>& panels,
                    const shared::Station& station, const shared::FlowView& view) {
  for (const auto* panel : panels) {
    if (panel->current && hasPlace(panel->waiting_on, station)) {
      const std::string number = numberOf(panel->current->entry, view);
      // Without an entry number the text is just "Hodnotí".
      return {number.empty() ? std::string("Hodnotí") : "Hodnotí " + number, shared::Tone::Info,
              PlaceWorkKind::Judging};
    }
  }
  for (const auto* panel : panels) {
    if (panel->open_category && panel->remaining == 0 &&
        hasPlace(panel->category_waiting_on, station)) {
      return {"Nepotvrdil kategorii", shared::Tone::Warn, PlaceWorkKind::Unconfirmed};
    }
  }
  if (std::any_of(panels.begin(), panels.end(),
                  [&](const auto* panel) { return seated(*panel, station); })) {
    return {"Hotovo", shared::Tone::Ok, PlaceWorkKind::Done};
  }
  if (std::any_of(panels.begin(), panels.end(),
                  [](const auto* panel) { return panel->open_category.has_value(); })) {
    return {"Kategorii nehodnotí", shared::Tone::Mute, PlaceWorkKind::Unseated};
  }
  return {"Volno", shared::Tone::Mute, PlaceWorkKind::Idle};
}

std::optional<PlaceDevice> placeDevice(const std::vector<const shared::FlowPanel*>& panels,
                                       const shared::Station& station) {
  for (const auto* panel : panels) {
    // The first panel that lists the place decides: online beats paired, and unpaired means no
    // device.
    for (const auto& place : panel->places) {
      if (place.kind != station.seat_kind || place.position != station.seat_position) continue;
      if (place.online) return PlaceDevice::Online;
      return place.paired ? PlaceDevice::Offline : PlaceDevice::None;
    }
  }
  // A place that no panel lists has no device state at all.
  return std::nullopt;
}

std::string tableDoing(const std::vector<const shared::FlowPanel*>& panels,
                       const shared::FlowView& view) {
  std::string doing;
  for (const auto* panel : panels) {
    if (!panel->open_category) continue;
    // An unnamed category is shown as "Kategorie", and the panels' texts are joined with "; ".
    std::string text = categoryNameOr(view, *panel->open_category, "Kategorie");
    if (panel->current) {
      const std::string number = numberOf(panel->current->entry, view);
      text += number.empty() ? std::string(" · hodnotí") : " · hodnotí " + number;
    } else if (panel->remaining == 0 && !panel->category_waiting_on.empty()) {
      text += " · čeká na potvrzení";
    }
    if (!doing.empty()) doing += "; ";
    doing += text;
  }
  return doing.empty() ? "Zatím žádná kategorie" : doing;
}

std::vector<MapTable> seatMap(const shared::FlowView* view) {
  std::vector<MapTable> tables;
  if (!view) return tables;
  for (const auto& station : live::placesOf(view)) {
    // A new table row starts whenever the station's table differs from the previous one. Stations
    // of one table must therefore come one after another to share a row.
    if (tables.empty() || tables.back().table != station.table) {
      MapTable table;
      table.table = station.table;
      const auto panels = panelsAt(*view, station.table);
      std::vector<std::string> names;
      for (const auto* panel : panels) {
        // Unnamed panels are skipped, and a repeated name is listed once.
        if (!panel->name.empty() &&
            std::find(names.begin(), names.end(), panel->name) == names.end()) {
          names.push_back(panel->name);
        }
      }
      for (const auto& name : names) {
        if (!table.panels.empty()) table.panels += ", ";
        table.panels += name;
      }
      table.doing = tableDoing(panels, *view);
      tables.push_back(std::move(table));
    }
    // Looked up again per station, because the panels found for the row above stay inside that
    // block.
    const auto panels = panelsAt(*view, station.table);
    const shared::Seat seat{station.seat_kind, station.seat_position};
    tables.back().places.push_back({station, live::stationActAs(station), shared::seatLabel(seat),
                                    seatCode(seat), placeWork(panels, station, *view),
                                    placeDevice(panels, station)});
  }
  return tables;
}

std::vector<OverviewPanel> panelsOverview(const shared::FlowView& view) {
  std::vector<OverviewPanel> overview;
  for (const auto& table : seatMap(&view)) {
    OverviewPanel panel;
    panel.key = std::to_string(table.table);
    panel.title = "Stůl " + std::to_string(table.table);
    if (!table.panels.empty()) panel.title += " · " + table.panels;
    const auto panels = panelsAt(view, table.table);
    for (const auto* p : panels) {
      if (!p->open_category) continue;
      const auto name = view.categories.find(*p->open_category);
      // Unlike tableDoing, an open category with no name is left out rather than shown as
      // "Kategorie".
      if (name == view.categories.end() || name->second.empty()) continue;
      if (!panel.category.empty()) panel.category += ", ";
      panel.category += name->second;
    }
    if (panel.category.empty()) panel.category = "Zatím žádná kategorie";

    for (const auto& place : table.places) {
      Said work{place.work.word, place.work.tone, place.work.kind};
      // Done is split further: "Potvrdil kategorii" when a seating panel has no entries left,
      // otherwise "Ohodnoceno".
      if (place.work.kind == PlaceWorkKind::Done) {
        // The place's own panel decides: one that seats it and has called
        // its whole category, with the place no longer among the missing.
        const bool confirmed = std::any_of(panels.begin(), panels.end(), [&](const auto* p) {
          return seated(*p, place.station) && p->open_category && p->remaining == 0;
        });
        work.word = confirmed ? "Potvrdil kategorii" : "Ohodnoceno";
        work.tone = shared::Tone::Ok;
      }
      std::optional<DeviceSaid> device;
      // A place that no panel lists gets no device wording.
      if (place.device) device = deviceSaid(*place.device);
      panel.places.push_back({place.actAs, place.code, place.label, work, device});
    }
    overview.push_back(std::move(panel));
  }
  return overview;
}

}  // namespace velto::screens
