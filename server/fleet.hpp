#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/sqlite.hpp"
#include "shared/live/protocol.hpp"

namespace velto::server {

// A tablet of the fleet: paired once with the server, it serves any of the
// server's competitions, each giving it a device row of its own.
struct FleetTablet {
  std::string id;  // "t-{number}"
  std::int64_t number = 0;
  std::string name;       // "Tablet {number}"
  std::string tokenHash;  // SHA-256 of the fleet token
  std::int64_t pairedAtMs = 0;
};

// A fleet code issued and not yet used, known only by its hash.
struct FleetCode {
  std::string codeHash;
  std::int64_t expiresAtMs = 0;
  bool used = false;
};

// The fleet's tablets and codes, in their own SQLite file beside the
// competitions' logs.
class Fleet {
 public:
  explicit Fleet(const std::string& path);

  // A fresh code: its shown form ("ABCD-EFGH") and wire form; only its hash
  // is kept.
  struct Issued {
    std::string shown, wire;
    std::int64_t expiresAtMs = 0;
  };
  Issued issueCode(std::int64_t nowMs);
  bool holdsCode(const std::string& codeHash) const;
  // Pairs a tablet with a code this fleet holds; throws Refused when it was
  // used or has expired.
  shared::PairResult pair(const std::string& codeHash, std::int64_t nowMs);

  const FleetTablet* byTokenHash(const std::string& tokenHash) const;
  const FleetTablet* byId(const std::string& id) const;
  std::vector<FleetTablet> tablets() const;

 private:
  platform::Database db_;
  std::map<std::string, FleetTablet> tablets_;  // by id
  std::map<std::string, FleetCode> codes_;      // by hash
};

}  // namespace velto::server
