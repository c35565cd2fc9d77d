#include "stream_hub.hpp"

#include <sys/socket.h>

#include <cerrno>
#include <vector>

namespace velto::server {

namespace {

constexpr std::int64_t kCatchUpBatch = 1000;

}  // namespace

StreamHub::StreamHub(Competition& competition, std::int64_t keepaliveMs)
    : competition_(competition) {
  tick_ = g_timeout_add(static_cast<guint>(keepaliveMs), &StreamHub::onTick, this);
}

StreamHub::~StreamHub() {
  g_source_remove(tick_);
  for (auto& s : streams_) {
    stopWatching(*s);
    g_signal_handler_disconnect(s->msg, s->finishedHandler);
    g_object_unref(s->msg);
  }
}

void StreamHub::open(SoupServerMessage* msg, const DeviceRow& device, const shared::Ref& from) {
  soup_server_message_set_status(msg, 200, nullptr);
  SoupMessageHeaders* headers = soup_server_message_get_response_headers(msg);
  soup_message_headers_set_content_type(headers, "text/event-stream", nullptr);
  soup_message_headers_replace(headers, "Cache-Control", "no-cache");
  soup_message_headers_set_encoding(headers, SOUP_ENCODING_CHUNKED);
  // What was written is never needed again; a stream may run for hours.
  soup_message_body_set_accumulate(soup_server_message_get_response_body(msg), FALSE);

  auto stream = std::make_shared<Stream>();
  stream->hub = this;
  stream->msg = SOUP_SERVER_MESSAGE(g_object_ref(msg));
  stream->device = device.id;
  stream->assignment = device.assignmentId;
  stream->last = from;
  stream->finishedHandler =
      g_signal_connect(msg, "finished", G_CALLBACK(&StreamHub::onFinished), stream.get());
  streams_.push_back(stream);
  if (GSocket* socket = soup_server_message_get_socket(msg)) {
    stream->hangup = g_socket_create_source(
        socket, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), nullptr);
    g_source_set_callback(stream->hangup, reinterpret_cast<GSourceFunc>(&StreamHub::onHangup),
                          stream.get(), nullptr);
    g_source_attach(stream->hangup, nullptr);
  }

  sendKeepalive(*stream);
  for (;;) {
    const auto events = competition_.eventsAfter(stream->last.seq, kCatchUpBatch);
    if (events.empty()) break;
    std::string text;
    for (const auto& e : events) text += frameOf(e);
    write(*stream, text);
    stream->last = {events.back().epoch, events.back().seq};
    if (static_cast<std::int64_t>(events.size()) < kCatchUpBatch) break;
  }
}

void StreamHub::onFinished(SoupServerMessage*, gpointer stream) {
  auto* s = static_cast<Stream*>(stream);
  s->hub->forget(s);
}

gboolean StreamHub::onHangup(GSocket* socket, GIOCondition, gpointer stream) {
  auto* s = static_cast<Stream*>(stream);
  // A device sends nothing on its stream's line once it has asked: what can
  // be read there is its end of the line, or, from an odd client, more
  // requests, which are left to the server and no longer watched for.
  char byte = 0;
  const ssize_t n = ::recv(g_socket_get_fd(socket), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
    return G_SOURCE_CONTINUE;
  }
  g_source_unref(s->hangup);
  s->hangup = nullptr;
  // Completing the body lets the server find the line gone and finish the
  // message, which forgets the stream.
  if (n <= 0) s->hub->close(*s);
  return G_SOURCE_REMOVE;
}

void StreamHub::stopWatching(Stream& stream) {
  if (!stream.hangup) return;
  g_source_destroy(stream.hangup);
  g_source_unref(stream.hangup);
  stream.hangup = nullptr;
}

void StreamHub::forget(Stream* stream) {
  for (auto it = streams_.begin(); it != streams_.end(); ++it) {
    if (it->get() != stream) continue;
    stopWatching(*stream);
    g_signal_handler_disconnect(stream->msg, stream->finishedHandler);
    g_object_unref(stream->msg);
    streams_.erase(it);
    return;
  }
}

gboolean StreamHub::onTick(gpointer hub) {
  auto* self = static_cast<StreamHub*>(hub);
  // A copy: writing may finish a stream whose client went away.
  const auto streams = std::vector(self->streams_.begin(), self->streams_.end());
  for (const auto& s : streams) {
    if (!s->closed && !s->silenced) self->sendKeepalive(*s);
  }
  return G_SOURCE_CONTINUE;
}

void StreamHub::write(Stream& stream, const std::string& text) {
  soup_message_body_append(soup_server_message_get_response_body(stream.msg), SOUP_MEMORY_COPY,
                           text.data(), text.size());
  soup_server_message_unpause(stream.msg);
}

std::string StreamHub::frameOf(const shared::LiveEvent& event) {
  return "id: " + event.id + "\ndata: " + nlohmann::json(event).dump() + "\n\n";
}

void StreamHub::sendKeepalive(Stream& stream) {
  shared::Keepalive keepalive;
  keepalive.epoch = competition_.answeringEpoch();
  keepalive.id = shared::formatRef(stream.last);
  write(stream, "event: keepalive\ndata: " + nlohmann::json(keepalive).dump() + "\n\n");
}

void StreamHub::close(Stream& stream) {
  if (stream.closed) return;
  stream.closed = true;
  soup_message_body_complete(soup_server_message_get_response_body(stream.msg));
  soup_server_message_unpause(stream.msg);
}

void StreamHub::eventsWritten(const std::vector<shared::LiveEvent>& events) {
  if (streams_.empty()) return;
  // Each event is written out once, however many devices follow the log.
  std::vector<std::string> frames;
  frames.reserve(events.size());
  for (const auto& e : events) frames.push_back(frameOf(e));
  const auto streams = std::vector(streams_.begin(), streams_.end());
  for (const auto& s : streams) {
    if (s->closed || s->silenced) continue;
    // One write for the whole group: a device woken once, not once an event.
    std::string text;
    shared::Ref last = s->last;
    for (std::size_t i = 0; i < events.size(); ++i) {
      if (events[i].seq <= last.seq) continue;
      text += frames[i];
      last = {events[i].epoch, events[i].seq};
    }
    if (text.empty()) continue;
    write(*s, text);
    s->last = last;
  }
}

void StreamHub::deviceChanged(const DeviceRow& before, const DeviceRow& now) {
  const bool revoked = now.revoked() && !before.revoked();
  const auto streams = std::vector(streams_.begin(), streams_.end());
  for (const auto& s : streams) {
    // A silenced stream plays a dead line: nothing reaches it, not even this.
    if (s->device != now.id || s->closed || s->silenced) continue;
    if (revoked) {
      write(*s, "event: revoked\ndata: {}\n\n");
      close(*s);
    } else if (s->assignment != now.assignmentId) {
      // The role it streams for is gone; its next request learns why.
      close(*s);
    }
  }
}

int StreamHub::closeAll() {
  int closed = 0;
  const auto streams = std::vector(streams_.begin(), streams_.end());
  for (const auto& s : streams) {
    if (s->closed) continue;
    close(*s);
    ++closed;
  }
  return closed;
}

int StreamHub::silenceAll() {
  int silenced = 0;
  for (const auto& s : streams_) {
    if (s->closed || s->silenced) continue;
    s->silenced = true;
    ++silenced;
  }
  return silenced;
}

std::set<std::string> StreamHub::onlineDevices() const {
  std::set<std::string> online;
  for (const auto& s : streams_) {
    if (!s->closed) online.insert(s->device);
  }
  return online;
}

std::size_t StreamHub::size() const {
  std::size_t open = 0;
  for (const auto& s : streams_) open += s->closed ? 0 : 1;
  return open;
}

}  // namespace velto::server
