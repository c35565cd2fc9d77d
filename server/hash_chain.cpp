#include "hash_chain.hpp"

#include "crypto.hpp"

namespace velto::server {

namespace {

void appendField(std::string& text, std::string_view key, const std::string& json) {
  text += text.empty() ? '{' : ',';
  text += '"';
  text += key;
  text += "\":";
  text += json;
}

std::string quoted(const std::string& value) {
  return nlohmann::json(value).dump();
}

}  // namespace

std::string chainText(const shared::LiveEvent& e) {
  // The object nlohmann would write for the ten fields (its keys sorted, no
  // white space, UTF-8 left as it is: the recipe server/README.md gives),
  // written field by field so that actor and data are not copied first.
  std::string text;
  text.reserve(256);
  appendField(text, "actor", e.actor.dump());
  appendField(text, "at", quoted(e.at));
  appendField(text, "command_id", quoted(e.command_id));
  appendField(text, "command_type", quoted(e.command_type));
  appendField(text, "data", e.data.dump());
  appendField(text, "epoch", std::to_string(e.epoch));
  appendField(text, "id", quoted(e.id));
  appendField(text, "prev_hash", quoted(e.prev_hash));
  appendField(text, "seq", std::to_string(e.seq));
  appendField(text, "type", quoted(e.type));
  text += '}';
  return text;
}

std::string eventHash(const shared::LiveEvent& event) {
  return sha256Hex(chainText(event));
}

}  // namespace velto::server
