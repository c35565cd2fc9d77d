#include "live/sse.hpp"

#include <glib.h>

namespace velto::live {

namespace {
// Invalid UTF-8 is shown as U+FFFD, as a streaming decoder would, rather than
// passed on to JSON parsing and screens. Valid text, the usual case, is used
// where it lies, without a copy.
std::string_view validUtf8(std::string_view text, std::string& fixed) {
  if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return text;
  gchar* made = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
  fixed = made;
  g_free(made);
  return fixed;
}
}  // namespace

std::vector<SseMessage> SseParser::feed(std::string_view chunk) {
  std::vector<SseMessage> out;
  pending_.append(chunk);
  if (atStart_) {
    // A byte-order mark opening the stream is not part of the first line.
    static constexpr std::string_view kBom = "\xEF\xBB\xBF";
    if (pending_.size() < kBom.size() && kBom.starts_with(pending_)) return out;
    if (pending_.starts_with(kBom)) pending_.erase(0, kBom.size());
    atStart_ = false;
  }
  // LF never occurs inside a multi-byte character, so splitting the raw bytes
  // at LF keeps a character split across chunks whole.
  std::size_t start = 0;
  for (std::size_t lf = pending_.find('\n'); lf != std::string::npos;
       lf = pending_.find('\n', start)) {
    std::string_view text(pending_.data() + start, lf - start);
    if (text.ends_with('\r')) text.remove_suffix(1);
    line(text, out);
    start = lf + 1;
  }
  pending_.erase(0, start);
  return out;
}

void SseParser::line(std::string_view raw, std::vector<SseMessage>& out) {
  if (raw.empty()) {
    if (hasData_) out.push_back({event_, std::move(data_), lastId_});
    event_.clear();
    data_.clear();
    hasData_ = false;
    return;
  }
  if (raw.front() == ':') return;
  std::string fixed;
  const std::string_view view = validUtf8(raw, fixed);
  std::string_view field = view;
  std::string_view value;
  if (auto colon = view.find(':'); colon != std::string_view::npos) {
    field = view.substr(0, colon);
    value = view.substr(colon + 1);
    if (value.starts_with(' ')) value.remove_prefix(1);
  }
  if (field == "event") {
    event_ = value;
  } else if (field == "data") {
    if (hasData_) data_ += '\n';
    data_ += value;
    hasData_ = true;
  } else if (field == "id") {
    lastId_ = value;
  }
}

platform::Task<std::optional<SseMessage>> SseReader::next(platform::CancelToken token) {
  while (nextReady_ >= ready_.size()) {
    ready_.clear();
    nextReady_ = 0;
    auto chunk = co_await body_->nextChunk(token);
    if (!chunk) co_return std::nullopt;
    ready_ = parser_.feed(*chunk);
  }
  co_return std::move(ready_[nextReady_++]);
}

}  // namespace velto::live
