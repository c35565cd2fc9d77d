#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cancel.hpp"
#include "platform/http.hpp"
#include "platform/task.hpp"

namespace velto::live {

// One complete server-sent message.
struct SseMessage {
  std::string event;  // empty for a log event
  std::string data;   // data lines joined by LF
  std::string id;     // the last id the stream sent, in this message or before

  bool operator==(const SseMessage&) const = default;
};

// Splits a byte stream into messages. A message counts only at its blank line,
// so the resume point moves with whole events, never with an id line alone.
class SseParser {
 public:
  // Takes the next chunk of bytes, which may end anywhere, even inside a
  // character; gives the messages it completed.
  std::vector<SseMessage> feed(std::string_view chunk);

 private:
  void line(std::string_view text, std::vector<SseMessage>& out);

  std::string pending_;  // bytes received and not yet split into lines
  bool atStart_ = true;
  std::string event_;
  std::string data_;  // the data lines so far, joined by LF
  bool hasData_ = false;
  std::string lastId_;
};

// Reads messages from a response body one at a time: the next is read only
// when the caller asks, after it finished with the one before. The body is
// released with the reader, however the reading ended.
class SseReader {
 public:
  explicit SseReader(std::unique_ptr<platform::HttpResponse> body) : body_(std::move(body)) {}

  // The next message, or nothing when the body ended (an unfinished message is
  // dropped). Fails when reading the body fails or is cancelled.
  platform::Task<std::optional<SseMessage>> next(platform::CancelToken token);

  // Whether next has a message without reading the body.
  bool ready() const { return nextReady_ < ready_.size(); }

 private:
  std::unique_ptr<platform::HttpResponse> body_;
  SseParser parser_;
  std::vector<SseMessage> ready_;
  std::size_t nextReady_ = 0;
};

// readSse in the shape the live client uses: a reader over the body.
inline SseReader readSse(std::unique_ptr<platform::HttpResponse> body) {
  return SseReader(std::move(body));
}

}  // namespace velto::live
