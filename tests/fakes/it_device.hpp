#pragma once

// An IT device of the demo competition against a real server stand-in: a
// main loop of its own, a store file in a fresh directory, and its live
// client, as the integration tests drive it.

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "fakes/dev_server.hpp"
#include "fakes/main_loop.hpp"
#include "live/client.hpp"
#include "live/store.hpp"
#include "platform/glib_executor.hpp"
#include "platform/soup_http.hpp"
#include "platform/task.hpp"

namespace velto::fakes {

struct PairedItDevice {
  // `tune` adjusts the client's options before the client is made.
  explicit PairedItDevice(DevServer& server,
                          const std::function<void(live::ClientOptions&)>& tune = {});
  ~PairedItDevice();
  PairedItDevice(const PairedItDevice&) = delete;
  PairedItDevice& operator=(const PairedItDevice&) = delete;

  // Loads the client, then runs it. Each of these throws when what it waits
  // for does not come in time.
  void start();
  // Submits and waits until the command is stored; its id, empty when none.
  std::string submit(const std::string& type, nlohmann::json data);
  // Submits and waits until the server's log shows the command, unrefused.
  void submitThrough(const std::string& type, nlohmann::json data);

  MainLoop loop;
  std::string dir;
  std::string storePath;
  DevServer::Device paired;
  platform::GlibExecutor executor;
  platform::SoupHttp http;
  live::SqliteStore store;
  std::unique_ptr<live::LiveClient> client;
  live::Subscription subscription;
  std::unique_ptr<platform::TaskScope> scope = std::make_unique<platform::TaskScope>();
  live::ClientState last;
};

}  // namespace velto::fakes
