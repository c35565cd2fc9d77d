#pragma once

#include <libsoup/soup.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "refusal.hpp"

namespace velto::server {

void answerJson(SoupServerMessage* msg, int status, const nlohmann::json& body);
void answerRefusal(SoupServerMessage* msg, const Refused& refused);

std::optional<std::string> requestHeader(SoupServerMessage* msg, const char* name);
std::string requestBody(SoupServerMessage* msg);

// The path's segments, percent-decoded; none when one cannot be decoded.
std::optional<std::vector<std::string>> pathSegments(SoupServerMessage* msg);
// The query's parameters, decoded; a repeated name keeps its last value.
std::map<std::string, std::string> queryParams(SoupServerMessage* msg);

// Holds a paused message until it is answered: a reference and whether the
// client is still there.
class HeldMessage {
 public:
  explicit HeldMessage(SoupServerMessage* msg);
  ~HeldMessage();
  HeldMessage(const HeldMessage&) = delete;
  HeldMessage& operator=(const HeldMessage&) = delete;

  SoupServerMessage* get() const { return msg_; }
  bool finished() const { return finished_; }

 private:
  static void onFinished(SoupServerMessage* msg, gpointer self);

  SoupServerMessage* msg_;
  gulong handler_ = 0;
  bool finished_ = false;
};

}  // namespace velto::server
