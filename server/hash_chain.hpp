#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "shared/live/protocol.hpp"

namespace velto::server {

// The prev_hash of the first event of a log.
inline constexpr std::string_view GENESIS_HASH =
    "0000000000000000000000000000000000000000000000000000000000000000";

// The text an event's hash is taken over: the event's ten wire fields as one
// JSON object, keys in byte order, no white space, non-ASCII as raw UTF-8.
std::string chainText(const shared::LiveEvent& event);

// SHA-256 of chainText, lower-case hex: the next event's prev_hash.
std::string eventHash(const shared::LiveEvent& event);

}  // namespace velto::server
