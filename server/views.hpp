#pragma once

#include <map>
#include <set>
#include <string>

#include "competition.hpp"

namespace velto::server {

shared::Snapshot snapshotOf(const Competition& competition);

// `online`: the devices with a stream open in this process; `fleet`: the
// tablets of the fleet roles may go to.
shared::ItView itViewOf(const Competition& competition, const std::set<std::string>& online,
                        std::vector<shared::FleetName> fleet = {});

// The places devices hold, for the flow view's panels.
std::vector<PlaceDevice> placesOf(const Competition& competition,
                                  const std::set<std::string>& online);

// The events view's query: limit (1 to 200, default 50), type, device, before.
EventFilter eventFilterOf(const std::map<std::string, std::string>& query);

}  // namespace velto::server
