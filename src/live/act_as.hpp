#pragma once

// Act-as values: one text naming either a device function ("moderator") or a
// place at a judging table ("station:1:plus:2"). A debug device sends it as
// X-Act-As, the head judge keeps the place it acts for as one, and the map of
// places keys its places by it.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "shared/live/protocol.hpp"

namespace velto::live {

// What a debug device may act as besides a place, in this order.
inline constexpr std::array<std::string_view, 4> ACTING_FUNCTIONS{"moderator", "head_judge",
                                                                  "checkin", "it"};

// A function name, or a place.
using ActAs = std::variant<std::string, shared::Station>;

// "station:{table}:{seat_kind}:{seat_position}".
std::string stationActAs(const shared::Station& station);

// Nothing for no value or the empty text; a place for exactly "station:",
// digits, ":", "plus" or "tech", ":", digits; any other text is a function
// (so a place with another seat kind goes to the server as it is, and is
// refused there).
std::optional<ActAs> parseActAs(std::optional<std::string_view> value);

// Every place of the tables in the order given: each table's plus seats from
// 1, then its technical seats from 1.
std::vector<shared::Station> seatsOfTables(const std::vector<shared::JudgingTable>& tables);

// The places that can act now, from the panels of the running order: per
// table the most seats any of its panels needs, tables by number.
std::vector<shared::Station> placesOf(const shared::FlowView* flow);

}  // namespace velto::live
