#pragma once

#include <libsoup/soup.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "competition.hpp"
#include "control_api.hpp"
#include "faults.hpp"
#include "fleet.hpp"
#include "hall.hpp"
#include "live_api.hpp"
#include "options.hpp"
#include "stream_hub.hpp"

namespace velto::server {

// A server that cannot start; what() says why, for stderr.
class StartError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The whole stand-in: the competition, its streams and faults, the live
// endpoints and the control interface, listening on the GLib main loop of the
// thread that makes it.
class Server {
 public:
  explicit Server(const Options& options);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  int livePort() const { return livePort_; }
  int controlPort() const { return controlPort_; }
  // "listening 127.0.0.1:8787 control 127.0.0.1:40123": what tests wait for.
  std::string listeningLine() const;

 private:
  void writeControlFile(const std::string& dataDir, const std::string& secret) const;

  Options options_;
  std::vector<std::unique_ptr<Competition>> competitions_;
  std::vector<std::unique_ptr<StreamHub>> streams_;
  std::unique_ptr<Fleet> fleet_;
  std::unique_ptr<Hall> hall_;
  Faults faults_;
  std::unique_ptr<LiveApi> live_;
  std::unique_ptr<ControlApi> control_;
  SoupServer* liveServer_ = nullptr;
  SoupServer* controlServer_ = nullptr;
  int livePort_ = 0;
  int controlPort_ = 0;
};

}  // namespace velto::server
