#pragma once

#include <libsoup/soup.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "competition.hpp"
#include "faults.hpp"
#include "hall.hpp"
#include "stream_hub.hpp"

namespace velto::server {

// The header every control request carries, with the run's secret.
inline constexpr const char* CONTROL_HEADER = "X-Velto-Control";

// Organizer actions and faults, for tests, demos and velto-devctl. Bound to
// loopback; the secret header keeps out other users of the machine and any
// web page (a browser cannot send the header without a preflight this server
// never grants).
class ControlApi {
 public:
  ControlApi(Hall& hall, Faults& faults, std::string secret, std::string liveUrl);

  void attach(SoupServer* server);

 private:
  static void onRequest(SoupServer* server, SoupServerMessage* msg, const char* path,
                        GHashTable* query, gpointer self);
  nlohmann::json handle(const std::string& method, const std::vector<std::string>& path,
                        const nlohmann::json& body);
  nlohmann::json state();
  // The competition a body names ("competition"), else the first one.
  Hall::Entry target(const nlohmann::json& body) const;

  Hall& hall_;
  Faults& faults_;
  std::string secret_;
  std::string liveUrl_;
};

}  // namespace velto::server
