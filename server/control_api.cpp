/*
 * Serves the control interface. onRequest checks the secret header, drops the leading "control"
 * path segment, makes every pending write of the hall durable, parses the body and hands method,
 * remaining path and body to handle. handle maps each action to a call on a Competition, its
 * StreamHub, the Fleet or the Faults. Errors become answers by their type: bad JSON or fields give
 * 400, a Rejected gives 409 with its code and message, and a Refused gives its own status and
 * body. Most actions work on the competition the body names, else the primary one.
 */
#include "control_api.hpp"

#include "http_util.hpp"
#include "shared/live/pairing.hpp"
#include "views.hpp"

namespace velto::server {

namespace {

using nlohmann::json;

// A control request that cannot be done as asked.
struct ControlError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Missing and non-string values are both refused, so "label": 5 is an error rather than a
// converted text.
std::string textField(const json& body, const char* name) {
  if (!body.contains(name) || !body[name].is_string()) {
    throw ControlError(std::string(name) + " must be a text");
  }
  return body[name].get<std::string>();
}

// An absent field gives the fallback without a range check; a present one must be an integer
// within min..max inclusive, e.g. "status": 700 against 100..599 fails with "status must be from
// 100 to 599".
std::int64_t intField(const json& body, const char* name, std::int64_t fallback, std::int64_t min,
                      std::int64_t max) {
  if (!body.contains(name)) return fallback;
  if (!body[name].is_number_integer())
    throw ControlError(std::string(name) + " must be an integer");
  const auto value = body[name].get<std::int64_t>();
  if (value < min || value > max) {
    throw ControlError(std::string(name) + " must be from " + std::to_string(min) + " to " +
                       std::to_string(max));
  }
  return value;
}

std::optional<std::string> optionalText(const json& body, const char* name) {
  // Null counts as absent, so "label": null means no label, while any other non-text still throws
  // through textField.
  if (!body.contains(name) || body[name].is_null()) return std::nullopt;
  return textField(body, name);
}

// The kinds a fault is aimed at: one, or "all".
std::vector<RequestKind> kindsOf(const json& body) {
  const std::string name = textField(body, "kind");
  // "all" expands to every kind in enum order, which relies on RequestKind values running 0 to
  // kRequestKinds - 1.
  if (name == "all") {
    std::vector<RequestKind> all;
    for (std::size_t i = 0; i < kRequestKinds; ++i) all.push_back(static_cast<RequestKind>(i));
    return all;
  }
  auto kind = parseKind(name);
  if (!kind) {
    throw ControlError("kind must be pair, me, snapshot, stream, commands, views or all");
  }
  return {*kind};
}

json eventsJson(const std::vector<std::string>& ids) {
  return {{"events", ids}};
}

}  // namespace

ControlApi::ControlApi(Hall& hall, Faults& faults, std::string secret, std::string liveUrl)
    : hall_(hall), faults_(faults), secret_(std::move(secret)), liveUrl_(std::move(liveUrl)) {}

void ControlApi::attach(SoupServer* server) {
  limitRequests(server);
  soup_server_add_handler(server, nullptr, &ControlApi::onRequest, this, nullptr);
}

void ControlApi::onRequest(SoupServer*, SoupServerMessage* msg, const char*, GHashTable*,
                           gpointer self) {
  auto* api = static_cast<ControlApi*>(self);
  const auto secret = requestHeader(msg, CONTROL_HEADER);
  // A missing header and a wrong one both get 403 before the path is even looked at.
  if (!secret || *secret != api->secret_) {
    answerJson(msg, 403, {{"error", std::string("missing or wrong ") + CONTROL_HEADER}});
    return;
  }
  auto path = pathSegments(msg);
  // A path that cannot be split is answered like an unknown action.
  if (!path || path->empty() || (*path)[0] != "control") {
    answerJson(msg, 404, {{"error", "no such control action"}});
    return;
  }
  path->erase(path->begin());
  // Everything judged so far is made durable before any action, so state and the organizer actions
  // read memory and the store as the disk holds them.
  api->hall_.flushWrites();
  try {
    json body = json::object();
    const std::string text = requestJsonText(msg);
    // An empty body stands for {}, so GET state and POSTs without data need no body.
    if (!text.empty()) body = json::parse(text);
    // Arrays and scalars are refused here, so the handlers can look fields up by name.
    if (!body.is_object()) throw ControlError("the body must be a JSON object");
    answerJson(msg, 200, api->handle(soup_server_message_get_method(msg), *path, body));
  } catch (const json::exception& e) {
    answerJson(msg, 400, {{"error", e.what()}});
  } catch (const ControlError& e) {
    answerJson(msg, 400, {{"error", e.what()}});
  } catch (const Rejected& r) {
    answerJson(msg, 409, {{"code", r.code()}, {"message", r.message()}});
  } catch (const Refused& r) {
    answerJson(msg, r.status(), r.body());
  }
}

// Without "competition" the primary is used; a present value must be a text naming a known
// competition.
Hall::Entry ControlApi::target(const json& body) const {
  if (!body.contains("competition")) return hall_.primary();
  auto found = hall_.find(textField(body, "competition"));
  if (!found) throw ControlError("no such competition");
  return *found;
}

// Describes the primary competition only; the other competitions appear just as ids, and devices
// come from its IT view with the primary's online streams.
json ControlApi::state() {
  Competition& competition = *hall_.primary().competition;
  StreamHub& streams = *hall_.primary().streams;
  json competitions = json::array();
  for (const auto& e : hall_.competitions()) {
    competitions.push_back(e.competition->seed().competitionId);
  }
  json devices = json::array();
  for (const auto& d : itViewOf(competition, streams.onlineDevices()).devices) {
    devices.push_back(d);
  }
  return {{"competition", competition.seed().competitionId},
          {"status", competition.status()},
          {"epoch", competition.epoch()},
          {"answering_epoch", competition.answeringEpoch()},
          {"stale", competition.stale()},
          {"head", shared::formatRef(competition.head())},
          {"streams", streams.size()},
          {"live_url", liveUrl_},
          {"faults", faults_.describe()},
          {"devices", devices},
          {"competitions", competitions}};
}

json ControlApi::handle(const std::string& method, const std::vector<std::string>& path,
                        const json& body) {
  // The "control" segment is already gone, so path[0] is the action and path[1] its sub-action.
  const std::string action = path.empty() ? "" : path[0];
  const std::string sub = path.size() > 1 ? path[1] : "";
  // Only state is read with GET; every other action needs POST and at most two segments.
  if (path.size() == 1 && action == "state" && method == "GET") return state();
  if (method != "POST" || path.size() > 2) throw ControlError("no such control action");
  // An unknown competition throws here, before any action changes anything.
  Competition& competition = *target(body).competition;
  StreamHub& streams = *target(body).streams;

  if (action == "fleet" && sub == "pairings") {
    if (!hall_.fleet()) throw ControlError("this server has no fleet");
    // The fleet code expires PAIRING_CODE_TTL_MS after the targeted competition's clock.
    const auto issued = hall_.fleet()->issueCode(competition.nowMs());
    return {{"code", issued.shown},
            {"wire", issued.wire},
            {"url", liveUrl_},
            {"qr", shared::pairingQrText(liveUrl_, issued.wire)},
            {"expires_at_ms", issued.expiresAtMs}};
  }

  if (action == "pairings" && sub.empty()) {
    RoleChoice role;
    // Without station or function the code carries an empty RoleChoice; debug roles are allowed
    // from this interface.
    if (body.contains("station") || body.contains("function")) {
      role = competition.parseRole(body, true);
    }
    const IssuedCode issued = competition.issuePairing(role, optionalText(body, "label"));
    return {{"id", issued.pairing.id},
            {"code", issued.shown},
            {"wire", issued.wire},
            {"url", liveUrl_},
            {"qr", shared::pairingQrText(liveUrl_, issued.wire)},
            {"expires_at_ms", issued.pairing.expiresAtMs},
            {"event", issued.event}};
  }
  if (action == "assign" && sub.empty()) {
    return eventsJson(competition.organizerAssign(
        textField(body, "device"), competition.parseRole(body, true), optionalText(body, "label")));
  }
  if (action == "unassign" && sub.empty()) {
    return eventsJson(competition.organizerUnassign(textField(body, "device")));
  }
  if (action == "revoke" && sub.empty()) {
    return eventsJson(competition.organizerRevoke(textField(body, "device")));
  }
  if (action == "status" && sub.empty()) {
    competition.setStatus(textField(body, "status"));
    return {{"status", competition.status()}};
  }
  if (action == "handover" && sub.empty()) {
    const auto epoch = competition.handover();
    // The streams belonged to the instance that handed over.
    return {{"epoch", epoch}, {"closed", streams.closeAll()}};
  }
  if (action == "stale" && sub.empty()) {
    // Only a JSON boolean is accepted; 0 or 1 are refused.
    if (!body.contains("on") || !body["on"].is_boolean()) throw ControlError("on must be a bool");
    competition.setStale(body["on"].get<bool>());
    return {{"stale", competition.stale()}, {"answering_epoch", competition.answeringEpoch()}};
  }
  if (action == "streams" && sub == "drop") return {{"closed", streams.closeAll()}};
  if (action == "streams" && sub == "silence") return {{"silenced", streams.silenceAll()}};
  if (action == "fail" && sub.empty()) {
    InjectedFailure failure;
    failure.status = static_cast<int>(intField(body, "status", 503, 100, 599));
    failure.code = optionalText(body, "code");
    failure.message = optionalText(body, "message");
    // A count of 0 disarms the kind, since takeFailure treats a count of 0 or less as unarmed.
    const int count = static_cast<int>(intField(body, "count", 1, 0, 1'000'000));
    // failNext replaces whatever was armed for the kind instead of adding to its count.
    for (RequestKind kind : kindsOf(body)) faults_.failNext(kind, count, failure);
    return {{"faults", faults_.describe()}};
  }
  if (action == "delay" && sub.empty()) {
    // A delay of 0 switches the delay off; describe then leaves the kind out.
    const auto ms = intField(body, "ms", 0, 0, 600'000);
    for (RequestKind kind : kindsOf(body)) faults_.setDelay(kind, ms);
    return {{"faults", faults_.describe()}};
  }
  if (action == "lose-answers" && sub.empty()) {
    // Sets the count of answers to lose, replacing any earlier count.
    faults_.loseAnswers(static_cast<int>(intField(body, "count", 1, 0, 1'000'000)));
    return {{"faults", faults_.describe()}};
  }
  if (action == "faults" && sub == "clear") {
    faults_.clear();
    return {{"faults", faults_.describe()}};
  }
  if (action == "clock" && sub.empty()) {
    // One clock for the whole server.
    const auto ms = intField(body, "advance_ms", 0, 0, INT64_C(1) << 40);
    for (const auto& e : hall_.competitions()) e.competition->advanceClock(ms);
    return {{"now_ms", competition.nowMs()}};
  }
  throw ControlError("no such control action");
}

}  // namespace velto::server
