/*
 * Reads a command's JSON fields with strict types, turning each mismatch into a Rejected bad_data
 * whose people's message is fixed and whose reason names the field, such as "note is too long".
 * seatKey builds the text key for a panel, a category and a seat.
 */
#pragma once

// Helpers the model's files share for reading a command's data: anything of
// the wrong shape is "bad_data", judged before anything else is looked at.

#include <glib.h>

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "refusal.hpp"
#include "shared/live/protocol.hpp"

namespace velto::server::cmd {

// The people's message is the same for every shape error; only the English reason differs.
inline Rejected bad(const std::string& why) {
  return Rejected("bad_data", "Příkaz nemá platná data. Obnovte obrazovku a zkuste to znovu.", why);
}

inline const nlohmann::json& object(const nlohmann::json& data) {
  if (!data.is_object()) throw bad("data must be an object");
  return data;
}

// An empty string passes; only a missing or non-string value is refused.
inline std::string text(const nlohmann::json& data, const char* name) {
  auto it = data.find(name);
  if (it == data.end() || !it->is_string()) throw bad(std::string(name) + " must be a text");
  return it->get<std::string>();
}

// An optional text of at most `max` characters (not bytes).
inline std::optional<std::string> optionalText(const nlohmann::json& data, const char* name,
                                               std::size_t max) {
  auto it = data.find(name);
  if (it == data.end() || it->is_null()) return std::nullopt;
  if (!it->is_string()) throw bad(std::string(name) + " must be a text");
  const std::string value = it->get<std::string>();
  // Invalid UTF-8 gets the same "too long" reason; "ř" is two bytes but one character here.
  if (!g_utf8_validate(value.data(), static_cast<gssize>(value.size()), nullptr) ||
      static_cast<std::size_t>(g_utf8_strlen(value.data(), static_cast<gssize>(value.size()))) >
          max) {
    throw bad(std::string(name) + " is too long");
  }
  return value;
}

inline bool flag(const nlohmann::json& data, const char* name, bool absent) {
  auto it = data.find(name);
  // An absent or null field yields the caller's default.
  if (it == data.end() || it->is_null()) return absent;
  if (!it->is_boolean()) throw bad(std::string(name) + " must be true or false");
  return it->get<bool>();
}

inline std::int64_t integer(const nlohmann::json& value, const std::string& what) {
  // A float such as 1.0 is refused, and an unsigned value above INT64_MAX, such as 2^63, is "too
  // large" before the signed read.
  if (!value.is_number_integer()) throw bad(what + " must be an integer");
  if (value.is_number_unsigned() && value.get<std::uint64_t>() > INT64_MAX) {
    throw bad(what + " is too large");
  }
  return value.get<std::int64_t>();
}

inline std::string seatKey(const std::string& panel, const std::string& category,
                           const shared::Seat& seat) {
  // Panel p1, category c1 and plus seat 2 give "p1|c1|plus|2".
  return panel + "|" + category + "|" + seat.kind + "|" + std::to_string(seat.position);
}

}  // namespace velto::server::cmd
