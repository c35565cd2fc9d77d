/*
 * Builds the server's read-only answers from a competition: the snapshot, IT's view of devices and
 * open pairings, the stations devices hold for the flow panels, and the log filter parsed from a
 * request's query. Each reads the const competition and returns a fresh value.
 */
#include "views.hpp"

#include <charconv>

namespace velto::server {

namespace {

// Parses the whole text as a decimal integer from min to max inclusive. Empty text, trailing
// characters, overflow or an out-of-range value refuse the query with 400: "20x" fails because ptr
// stops at the x, and "-5" fails against a minimum of 1.
std::int64_t number(const std::string& text, std::int64_t min, std::int64_t max) {
  std::int64_t value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc() || ptr != end || value < min || value > max) {
    throw Refused(400, "bad_query", "Dotaz na log má neplatné parametry.");
  }
  return value;
}

}  // namespace

shared::Snapshot snapshotOf(const Competition& competition) {
  shared::Snapshot snapshot;
  snapshot.id = shared::formatRef(competition.head());
  snapshot.epoch = competition.answeringEpoch();
  snapshot.status = competition.status();
  snapshot.lease_holder = competition.instance();
  snapshot.performances = competition.model().performances();
  return snapshot;
}

shared::ItView itViewOf(const Competition& competition, const std::set<std::string>& online,
                        std::vector<shared::FleetName> fleet) {
  shared::ItView view;
  view.state.status = competition.status();
  view.state.lease_holder = competition.instance();
  view.state.epoch = competition.answeringEpoch();
  view.state.head = shared::formatRef(competition.head());
  view.state.protocol = shared::PROTOCOL_VERSION;
  view.state.server_time_ms = competition.nowMs();
  view.tables = competition.seed().tables;
  for (const auto& d : competition.devices()) {
    shared::ItDevice device;
    device.id = d.id;
    device.station = d.station;
    device.function = d.function;
    device.label = d.label;
    device.assignment_id = d.assignmentId;
    device.fleet_device_id = d.fleetDeviceId;
    device.app_version = d.appVersion;
    device.paired_at_ms = d.pairedAtMs;
    device.revoked_at_ms = d.revokedAtMs;
    // A revoked device is never reported online, even if a stream of its is still open here.
    device.online = !d.revoked() && online.count(d.id) > 0;
    device.last_seen_ms = competition.lastSeen(d.id);
    view.devices.push_back(std::move(device));
  }
  for (const auto& p : competition.openPairings()) {
    view.pairings.push_back({p.id, p.expiresAtMs});
  }
  view.fleet = std::move(fleet);
  return view;
}

std::vector<PlaceDevice> placesOf(const Competition& competition,
                                  const std::set<std::string>& online) {
  std::vector<PlaceDevice> places;
  for (const auto& d : competition.devices()) {
    // Only unrevoked devices holding both an assignment and a station get a panel; a device with a
    // function and no station gets none.
    if (d.revoked() || !d.assignmentId || !d.station) continue;
    places.push_back({*d.station, online.count(d.id) > 0});
  }
  return places;
}

EventFilter eventFilterOf(const std::map<std::string, std::string>& query) {
  EventFilter filter;
  // A key left out keeps the EventFilter default: limit 50, before 0, and an empty type and
  // device, which match everything.
  if (auto it = query.find("limit"); it != query.end()) filter.limit = number(it->second, 1, 200);
  if (auto it = query.find("type"); it != query.end()) filter.type = it->second;
  if (auto it = query.find("device"); it != query.end()) filter.device = it->second;
  if (auto it = query.find("before"); it != query.end()) {
    filter.before = number(it->second, 0, INT64_MAX);
  }
  return filter;
}

}  // namespace velto::server
