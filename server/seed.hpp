#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "shared/live/protocol.hpp"

namespace velto::server {

// A seed file that cannot start a competition; what() names the file and the
// first thing wrong with it.
class SeedError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The competition the server starts from. Everything that changes during the
// competition lives in the log; the seed is read again at every start.
struct Seed {
  std::string competitionId;
  std::string name;
  std::string status;  // "running" while under way
  std::vector<shared::JudgingTable> tables;
  // The whole file, checked for its references, for the views computed from
  // the competition's model.
  nlohmann::json model;

  // Whether the tables have this place.
  bool hasStation(const shared::Station& station) const;
};

Seed parseSeed(const nlohmann::json& root);
// Reads and checks a seed file; throws SeedError.
Seed loadSeed(const std::string& path);

}  // namespace velto::server
