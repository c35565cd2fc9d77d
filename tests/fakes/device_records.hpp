#pragma once

// Who a device in a test is, and what the server says of it: the records the
// start-up, wait and frame tests share.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>

#include "fakes/scripted_http.hpp"
#include "live/device.hpp"

namespace velto::fakes {

// A competition device of the scripted server at http://localhost:8080.
inline live::Identity testIdentity() {
  return {"competition", "secret", "dev1", "Tablet 3", std::string("c1"), "http://localhost:8080"};
}

// A role of that device: a function, or empty for none.
inline live::Pairing testPairing(std::string function) {
  live::Pairing p;
  p.server = "http://localhost:8080";
  p.token = "secret";
  p.device_id = "dev1";
  p.competition_id = "c1";
  p.function = std::move(function);
  return p;
}

// The second plus seat of table 1, under `label`.
inline live::Pairing plusSeatPairing(std::string label) {
  live::Pairing p;
  p.server = "https://hala.local";
  p.device_id = "dev-1";
  p.competition_id = "c-1";
  p.station = shared::Station{1, "plus", 2};
  p.label = std::move(label);
  return p;
}

inline nlohmann::json roleJson(const std::string& competitionId, const std::string& competitionName,
                               const std::string& status, const std::string& function) {
  return {{"competition_id", competitionId},
          {"competition_name", competitionName},
          {"competition_status", status},
          {"device_id", "dev-" + competitionId},
          {"assignment_id", "as-" + competitionId},
          {"function", function},
          {"label", ""}};
}

// What /me answers for fleet tablet 7 holding `roles`.
inline ScriptedHttp::Reply meReply(const nlohmann::json& roles,
                                   std::optional<std::string> competitionStatus = std::nullopt) {
  nlohmann::json body = {
      {"kind", "fleet"}, {"id", "tab-7"}, {"name", "Tablet 7"}, {"roles", roles}};
  if (competitionStatus) {
    body["competition"] = {{"id", "k1"}, {"name", "Jarní pohár"}, {"status", *competitionStatus}};
  }
  return ScriptedHttp::Reply::json(200, body.dump());
}

}  // namespace velto::fakes
