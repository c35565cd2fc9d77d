#pragma once

#include <libsoup/soup.h>

#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "competition.hpp"

namespace velto::server {

// Every open event stream: it sends each one the log as it grows, a
// keepalive on a fixed beat, and "revoked" to a device cut off.
class StreamHub final : public CompetitionListener {
 public:
  StreamHub(Competition& competition, std::int64_t keepaliveMs);
  ~StreamHub() override;
  StreamHub(const StreamHub&) = delete;
  StreamHub& operator=(const StreamHub&) = delete;

  // Takes over a message the handler accepted: a keepalive first, then every
  // event after `from`, then whatever the log gets.
  void open(SoupServerMessage* msg, const DeviceRow& device, const shared::Ref& from);

  void eventsWritten(const std::vector<shared::LiveEvent>& events) override;
  void deviceChanged(const DeviceRow& before, const DeviceRow& now) override;

  // Closes every stream; the number closed.
  int closeAll();
  // Stops writing anything to the streams open now, leaving them open.
  int silenceAll();

  // Devices with a stream open in this process.
  std::set<std::string> onlineDevices() const;
  std::size_t size() const;

 private:
  struct Stream {
    StreamHub* hub = nullptr;
    SoupServerMessage* msg = nullptr;
    gulong finishedHandler = 0;
    std::string device;
    std::optional<std::string> assignment;
    shared::Ref last;  // the last event sent, or the resume point
    bool silenced = false;
    bool closed = false;
    // Watches the line for the device hanging up, which a stream that writes
    // nothing for a while (or nothing at all, silenced) would not notice.
    GSource* hangup = nullptr;
  };

  static void onFinished(SoupServerMessage* msg, gpointer stream);
  static gboolean onHangup(GSocket* socket, GIOCondition condition, gpointer stream);
  static void stopWatching(Stream& stream);
  static gboolean onTick(gpointer hub);

  void write(Stream& stream, const std::string& text);
  // An event as the stream writes it: its id and its JSON.
  static std::string frameOf(const shared::LiveEvent& event);
  void sendKeepalive(Stream& stream);
  void close(Stream& stream);
  void forget(Stream* stream);

  Competition& competition_;
  guint tick_ = 0;
  std::list<std::shared_ptr<Stream>> streams_;
};

}  // namespace velto::server
