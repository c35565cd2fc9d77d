#pragma once

#include <libsoup/soup.h>

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "refusal.hpp"

namespace velto::server {

void answerJson(SoupServerMessage* msg, int status, const nlohmann::json& body);
// `text`: JSON already written out.
void answerJsonText(SoupServerMessage* msg, int status, const std::string& text);
void answerRefusal(SoupServerMessage* msg, const Refused& refused);

// No request comes near these: a command is a few hundred bytes, its headers
// a few lines.
inline constexpr std::size_t kMaxRequestBodyBytes = 64 * 1024;
inline constexpr std::size_t kMaxRequestHeaderBytes = 16 * 1024;

// Answers every request of `server` whose headers, or whose announced body,
// are above the limits as soon as its headers are in, before any handler.
// (Headers above libsoup's own 64 KiB never get here: it drops the line.)
void limitRequests(SoupServer* server);

std::optional<std::string> requestHeader(SoupServerMessage* msg, const char* name);
// The body; Refused (413) above kMaxRequestBodyBytes, for a body sent
// without a length.
std::string requestBody(SoupServerMessage* msg);
// The body as JSON text, refused (400) when it nests deeper than any record,
// so that nothing later recurses through it.
std::string requestJsonText(SoupServerMessage* msg);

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
