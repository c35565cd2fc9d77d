#pragma once

#include <libsoup/soup.h>

#include <optional>
#include <string>
#include <vector>

#include "competition.hpp"
#include "faults.hpp"
#include "hall.hpp"
#include "stream_hub.hpp"

namespace velto::server {

// The endpoints devices call, under /api/live, with the faults the control
// interface armed applied on the way.
class LiveApi {
 public:
  LiveApi(Hall& hall, Faults& faults);

  void attach(SoupServer* server);

 private:
  struct Route {
    RequestKind kind;
    const char* method;
    std::vector<std::string> segments;  // after /api/live
  };

  static void onRequest(SoupServer* server, SoupServerMessage* msg, const char* path,
                        GHashTable* query, gpointer self);
  std::optional<Route> routeOf(SoupServerMessage* msg);
  // Each answers the message, and says false when it lost the answer on
  // purpose: the connection is gone, and the message must not be touched.
  bool dispatch(SoupServerMessage* msg, const Route& route);
  bool serve(SoupServerMessage* msg, const Route& route);
  bool serveLive(SoupServerMessage* msg, const Route& route);
  bool serveModelView(SoupServerMessage* msg, const Hall::Entry& at, const Caller& caller,
                      const std::string& endpoint);
  static void loseAnswer(SoupServerMessage* msg);

  Hall& hall_;
  Faults& faults_;
};

}  // namespace velto::server
