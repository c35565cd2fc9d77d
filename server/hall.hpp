#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "competition.hpp"
#include "fleet.hpp"
#include "stream_hub.hpp"

namespace velto::server {

// Every competition this server holds, with its streams, and the fleet of
// tablets that may serve any of them. Requests that do not name a
// competition (pairing, "who am I") are answered here.
class Hall {
 public:
  struct Entry {
    Competition* competition;
    StreamHub* streams;
  };
  Hall(std::vector<Entry> competitions, Fleet* fleet);

  // The first competition: the one the control interface acts on unless told.
  Entry primary() const { return competitions_.front(); }
  std::optional<Entry> find(std::string_view id) const;
  const std::vector<Entry>& competitions() const { return competitions_; }
  Fleet* fleet() const { return fleet_; }

  // The competition a device's request names, once the token belongs there:
  // "bad_token" for a token nobody knows, "not_your_competition" for one of
  // another competition or of a tablet that does not serve this one.
  Entry resolve(std::string_view authorization, std::string_view competitionId) const;

  shared::PairResult pair(const nlohmann::json& body);

  // Makes every competition's grouped writes durable, before a request that
  // reads them or writes otherwise is served.
  void flushWrites() const {
    for (const auto& entry : competitions_) entry.competition->flushWrites();
  }
  shared::Me me(std::string_view authorization, std::optional<std::string_view> protocol);

  // The tablets of the fleet as IT of `competition` sees them, each with its
  // roles in the other competitions that are not over.
  std::vector<shared::FleetName> fleetFor(const Competition& competition) const;

 private:
  const FleetTablet* tablet(std::string_view authorization) const;

  std::vector<Entry> competitions_;
  Fleet* fleet_;
};

}  // namespace velto::server
