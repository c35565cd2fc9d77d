#pragma once

// A device row of IT's view as the IT screen's tests script it.

#include <optional>
#include <string>
#include <utility>

#include "shared/live/protocol.hpp"

namespace velto::testing {

inline shared::ItDevice itDevice(std::string id, std::optional<std::string> function,
                                 std::optional<shared::Station> station, bool online) {
  shared::ItDevice d;
  d.id = std::move(id);
  d.function = std::move(function);
  d.station = std::move(station);
  d.label = "Tablet " + d.id;
  d.online = online;
  d.paired_at_ms = 1;
  d.last_seen_ms = 1'000;
  return d;
}

}  // namespace velto::testing
