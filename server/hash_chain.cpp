#include "hash_chain.hpp"

#include "crypto.hpp"

namespace velto::server {

std::string chainText(const shared::LiveEvent& e) {
  // nlohmann keeps object keys sorted, and dump() writes no white space and
  // leaves UTF-8 as it is: the recipe server/README.md gives.
  const nlohmann::json j = {
      {"id", e.id},
      {"epoch", e.epoch},
      {"seq", e.seq},
      {"type", e.type},
      {"command_id", e.command_id},
      {"command_type", e.command_type},
      {"actor", e.actor},
      {"data", e.data},
      {"at", e.at},
      {"prev_hash", e.prev_hash},
  };
  return j.dump();
}

std::string eventHash(const shared::LiveEvent& event) {
  return sha256Hex(chainText(event));
}

}  // namespace velto::server
