/*
 * Serves every device endpoint under /api/live. routeOf maps the path to a RequestKind and its one
 * allowed method. onRequest refuses unknown routes, then may hold the request on a timer when
 * Faults arms a delay. dispatch applies armed failures, flushes pending writes except for
 * commands, and turns Refused or other exceptions into answers. serve handles pair and me through
 * Hall, and serveLive resolves the competition, authorizes the caller and serves snapshots,
 * streams, commands and views. A false return means the message is still paused, or its connection
 * was taken on purpose, so nothing may unpause it.
 */
#include "live_api.hpp"

#include <charconv>
#include <functional>
#include <memory>

#include "http_util.hpp"
#include "views.hpp"

namespace velto::server {

namespace {

using nlohmann::json;

// Holds everything the delay timer needs; its GDestroyNotify deletes it when the source is
// removed, which also drops the message reference.
struct Delayed {
  LiveApi* api;
  std::unique_ptr<HeldMessage> msg;
  std::function<bool(SoupServerMessage*)> run;
};

}  // namespace

LiveApi::LiveApi(Hall& hall, Faults& faults) : hall_(hall), faults_(faults) {}

void LiveApi::attach(SoupServer* server) {
  limitRequests(server);
  soup_server_add_handler(server, "/api/live", &LiveApi::onRequest, this, nullptr);
}

// "pair" and "me" stand alone; every other route is "<competitionId>/<endpoint>", so
// /api/live/c1/snapshot gives rest ["c1", "snapshot"], and a longer path is not found.
std::optional<LiveApi::Route> LiveApi::routeOf(SoupServerMessage* msg) {
  auto segments = pathSegments(msg);
  if (!segments || segments->size() < 3 || (*segments)[0] != "api" || (*segments)[1] != "live") {
    return std::nullopt;
  }
  std::vector<std::string> rest(segments->begin() + 2, segments->end());
  if (rest.size() == 1 && rest[0] == "pair") return Route{RequestKind::Pair, "POST", rest};
  if (rest.size() == 1 && rest[0] == "me") return Route{RequestKind::Me, "GET", rest};
  if (rest.size() != 2) return std::nullopt;
  const std::string& endpoint = rest[1];
  if (endpoint == "snapshot") return Route{RequestKind::Snapshot, "GET", rest};
  if (endpoint == "stream") return Route{RequestKind::Stream, "GET", rest};
  if (endpoint == "commands") return Route{RequestKind::Commands, "POST", rest};
  if (endpoint == "flow" || endpoint == "seat" || endpoint == "results" || endpoint == "checkin" ||
      endpoint == "it" || endpoint == "events") {
    return Route{RequestKind::Views, "GET", rest};
  }
  return std::nullopt;
}

void LiveApi::onRequest(SoupServer*, SoupServerMessage* msg, const char*, GHashTable*,
                        gpointer self) {
  auto* api = static_cast<LiveApi*>(self);
  auto route = api->routeOf(msg);
  if (!route) {
    answerRefusal(msg, refuse::notFound());
    return;
  }
  // Route and method are checked before any fault, so a request that is not found or uses the
  // wrong method is never delayed.
  if (std::string_view(soup_server_message_get_method(msg)) != route->method) {
    answerRefusal(msg, refuse::methodNotAllowed());
    return;
  }
  const std::int64_t delay = api->faults_.delay(route->kind);
  if (delay <= 0) {
    api->dispatch(msg, *route);
    return;
  }
  // A slow server: the request waits before anything is looked at.
  soup_server_message_pause(msg);
  auto* delayed = new Delayed{api, std::make_unique<HeldMessage>(msg), {}};
  // The route is copied into the closure because the local optional is gone once onRequest
  // returns.
  delayed->run = [api, route = *route](SoupServerMessage* m) { return api->dispatch(m, route); };
  g_timeout_add_full(
      G_PRIORITY_DEFAULT, static_cast<guint>(delay),
      [](gpointer data) -> gboolean {
        auto* d = static_cast<Delayed*>(data);
        // A client that already left is skipped; a false result means the message was paused again
        // or its connection taken, so it must stay paused.
        if (!d->msg->finished() && d->run(d->msg->get())) {
          soup_server_message_unpause(d->msg->get());
        }
        return G_SOURCE_REMOVE;
      },
      delayed, [](gpointer data) { delete static_cast<Delayed*>(data); });
}

bool LiveApi::dispatch(SoupServerMessage* msg, const Route& route) {
  // An armed failure is consumed and answered before the flush and before any authorization.
  if (auto failure = faults_.takeFailure(route.kind)) {
    answerJson(msg, failure->status, failure->body());
    return true;
  }
  // Commands join the group being written; anything else reads or writes
  // what must already be durable.
  if (route.kind != RequestKind::Commands) hall_.flushWrites();
  try {
    return serve(msg, route);
  } catch (const Refused& refused) {
    answerRefusal(msg, refused);
  } catch (const std::exception& e) {
    // No code: a device reads this as "try again", never as a final refusal.
    g_warning("%s %s failed: %s", soup_server_message_get_method(msg),
              g_uri_get_path(soup_server_message_get_uri(msg)), e.what());
    // The body has only a message and no code, unlike a Refused answer.
    answerJson(msg, 500, {{"message", "Na serveru nastala chyba. Zkuste to znovu."}});
  }
  return true;
}

bool LiveApi::serve(SoupServerMessage* msg, const Route& route) {
  switch (route.kind) {
    case RequestKind::Pair: {
      json body;
      try {
        // The depth check inside requestJsonText runs before parsing; a parse error becomes a 400.
        body = json::parse(requestJsonText(msg));
      } catch (const json::parse_error&) {
        throw refuse::badRequest("the body is not JSON");
      }
      answerJson(msg, 200, json(hall_.pair(body)));
      return true;
    }
    case RequestKind::Me: {
      const auto query = queryParams(msg);
      std::optional<std::string> protocol;
      if (auto it = query.find("protocol"); it != query.end()) protocol = it->second;
      const auto auth = requestHeader(msg, "Authorization");
      // A missing Authorization header becomes "", which Hall refuses as a bad token after it has
      // checked the protocol.
      answerJson(msg, 200, json(hall_.me(auth.value_or(""), protocol)));
      return true;
    }
    default:
      return serveLive(msg, route);
  }
}

bool LiveApi::serveLive(SoupServerMessage* msg, const Route& route) {
  const auto auth = requestHeader(msg, "Authorization");
  const auto assignment = requestHeader(msg, "X-Live-Assignment");
  const auto actAs = requestHeader(msg, "X-Act-As");
  // segments[0] is the competition id; resolve throws before authorize runs for a token that does
  // not belong there.
  const Hall::Entry at = hall_.resolve(auth.value_or(""), route.segments[0]);
  Competition& competition = *at.competition;
  StreamHub& streams = *at.streams;
  const Caller caller = competition.authorize(
      auth.value_or(""), route.segments[0],
      assignment ? std::optional<std::string_view>(*assignment) : std::nullopt,
      actAs ? std::optional<std::string_view>(*actAs) : std::nullopt);
  const std::string& endpoint = route.segments[1];

  switch (route.kind) {
    case RequestKind::Snapshot:
      answerJson(msg, 200, json(snapshotOf(competition)));
      return true;
    case RequestKind::Stream: {
      shared::Ref from;
      // Without Last-Event-ID the stream starts from a default Ref; an unparsable id and one the
      // log does not hold are both refused as resumeNotInLog.
      if (auto last = requestHeader(msg, "Last-Event-ID")) {
        auto ref = shared::parseRef(*last);
        if (!ref) throw refuse::resumeNotInLog();
        from = *ref;
      }
      if (!competition.holds(from)) throw refuse::resumeNotInLog();
      streams.open(msg, caller.device, from);
      return true;
    }
    case RequestKind::Commands: {
      CommandAnswer answer = competition.command(caller, requestJsonText(msg));
      // The fault is taken only after the command has been applied, so a lost answer still leaves
      // the command applied.
      const bool lose = faults_.takeLoseAnswer();
      if (!competition.writesPending()) {
        if (lose) {
          loseAnswer(msg);
          return false;
        }
        answerJson(msg, answer.status, answer.body);
        return true;
      }
      // Answered only once the group holding it (or its first copy) is durable.
      soup_server_message_pause(msg);
      competition.whenDurable([held = std::make_shared<HeldMessage>(msg),
                               answer = std::move(answer), lose](bool durable) {
        if (held->finished()) return;
        SoupServerMessage* m = held->get();
        if (durable && lose) {
          loseAnswer(m);
          return;
        }
        if (durable) {
          answerJson(m, answer.status, answer.body);
        } else {
          answerRefusal(m, refuse::busy());
        }
        soup_server_message_unpause(m);
      });
      // false tells the delay timer not to unpause, because the durability callback does that
      // itself.
      return false;
    }
    case RequestKind::Views: {
      if (endpoint == "it" || endpoint == "events") {
        // The IT and event views are open to the "it" function or to debug callers only.
        if (caller.function != "it" && !caller.debug) {
          throw Refused(403, "not_allowed", "Tento pohled je jen pro IT.");
        }
        if (endpoint == "it") {
          answerJson(
              msg, 200,
              json(itViewOf(competition, streams.onlineDevices(), hall_.fleetFor(competition))));
        } else {
          answerJson(msg, 200, json(competition.eventsPage(eventFilterOf(queryParams(msg)))));
        }
        return true;
      }
      return serveModelView(msg, at, caller, endpoint);
    }
    default:
      throw refuse::notFound();
  }
}

bool LiveApi::serveModelView(SoupServerMessage* msg, const Hall::Entry& at, const Caller& caller,
                             const std::string& endpoint) {
  Competition& competition = *at.competition;
  ViewCache& views = competition.views();
  // Debug callers pass every check; any other caller's function must be one of those listed, or
  // the view is refused with 403.
  const auto may = [&](std::initializer_list<const char*> functions) {
    if (caller.debug) return;
    for (const char* f : functions) {
      if (caller.function == f) return;
    }
    throw Refused(403, "not_allowed", "Tento pohled pro vaši roli není.");
  };
  const auto query = queryParams(msg);
  const Model& model = competition.model();
  if (endpoint == "flow") {
    may({"moderator", "head_judge", "it"});
    answerJsonText(msg, 200, views.flow(placesOf(competition, at.streams->onlineDevices())));
    return true;
  }
  if (endpoint == "results") {
    may({"head_judge", "it"});
    answerJsonText(msg, 200, views.results());
    return true;
  }
  if (endpoint == "checkin") {
    may({"checkin", "it", "head_judge"});
    std::string day;
    // The day is optional: without it an empty string goes to checkIn, and an unknown day is
    // refused.
    if (auto it = query.find("day"); it != query.end()) {
      day = it->second;
      if (!model.hasDay(day)) {
        throw Refused(400, "bad_query", "Takový soutěžní den v soutěži není.");
      }
    }
    answerJsonText(msg, 200, views.checkIn(day));
    return true;
  }
  // "seat": the device's own place, or the place the head judge acts for.
  if (!query.count("table") && !query.count("kind") && !query.count("position")) {
    if (!caller.station) {
      throw Refused(403, "not_a_place", "Toto zařízení nemá místo u stolu.");
    }
    answerJsonText(msg, 200, views.seat(*caller.station, std::nullopt));
    return true;
  }
  may({"head_judge"});
  shared::Station station;
  // Accepts only a string that parses whole as a 64-bit integer: "12" gives 12, while "12a", "",
  // "+3" and out-of-range values give nullopt.
  const auto whole = [&](const char* name) {
    auto it = query.find(name);
    std::int64_t value = 0;
    if (it == query.end()) return std::optional<std::int64_t>();
    const char* end = it->second.data() + it->second.size();
    auto [ptr, ec] = std::from_chars(it->second.data(), end, value);
    if (it->second.empty() || ec != std::errc() || ptr != end) return std::optional<std::int64_t>();
    return std::optional<std::int64_t>(value);
  };
  const auto table = whole("table"), position = whole("position");
  auto kind = query.find("kind");
  if (!table || !position || kind == query.end()) {
    throw Refused(400, "bad_query", "Dotaz na místo má neplatné parametry.");
  }
  station.table = *table;
  station.seat_kind = kind->second;
  station.seat_position = *position;
  // The station must exist in the seed, and an optional category must exist in the model.
  if (!competition.seed().hasStation(station)) {
    throw Refused(400, "bad_query", "Takové místo u stolů není.");
  }
  std::optional<std::string> category;
  if (auto it = query.find("category"); it != query.end()) {
    if (!model.hasCategory(it->second)) {
      throw Refused(400, "bad_query", "Taková kategorie v soutěži není.");
    }
    category = it->second;
  }
  answerJsonText(msg, 200, views.seat(station, category));
  return true;
}

void LiveApi::loseAnswer(SoupServerMessage* msg) {
  // Applied and logged, and then the line breaks before a byte of the answer.
  GIOStream* connection = soup_server_message_steal_connection(msg);
  if (!connection) return;
  g_io_stream_close(connection, nullptr, nullptr);
  g_object_unref(connection);
}

}  // namespace velto::server
