/*
 * Stores and reloads the device's identity and pairing records as JSON in the key-value store,
 * makes the two requests a device sends before it goes live (pairing with a code, then asking the
 * server who the device is), and picks a role. Both requests go through ask, which holds one
 * exchange to DEVICE_REQUEST_TIMEOUT_MS and a body cap. It turns network failures and timeouts
 * into no answer, but lets the caller's own cancellation through. pair stores the identity before
 * returning it, and forgetPairing removes the pairing key last.
 */
#include "live/device.hpp"

#include <glib.h>

#include <algorithm>

#include "platform/async.hpp"

namespace velto::live {

using nlohmann::json;
using platform::CancelSource;
using platform::CancelToken;
using platform::Task;

namespace {

// Passed to readAll as the most bytes to read from one answer's body.
constexpr std::size_t kMaxAnswerBytes = 1024 * 1024;

// An absent field and a null field both read as none; a present field that is not a string throws
// from get.
std::optional<std::string> optionalText(const json& j, const char* name) {
  const auto it = j.find(name);
  if (it == j.end() || it->is_null()) return std::nullopt;
  return it->get<std::string>();
}

// Any 2xx status counts as accepted: 204 does, 300 does not.
bool accepted(int status) {
  return status >= 200 && status <= 299;
}

struct Answer {
  int status = 0;
  std::string body;
};

// One exchange, read whole, within DEVICE_REQUEST_TIMEOUT_MS. Running out of
// time throws Cancelled like the caller's own cancellation; the caller tells
// them apart by its token.
Task<Answer> exchangeWithin(platform::Executor& executor, platform::Http& http,
                            platform::HttpRequest request, CancelToken token) {
  // limit is made from the caller's token, and the timer cancels limit alone, so after a timeout
  // the caller's token is still uncancelled.
  CancelSource limit(token);
  struct Timer {
    platform::Executor& executor;
    platform::Executor::TimerId id;
    // The destructor cancels the timer on every exit, exceptions included, so the callback never
    // runs against `limit` after the coroutine has left.
    ~Timer() { executor.cancelTimer(id); }
  } timer{executor, executor.startTimer(DEVICE_REQUEST_TIMEOUT_MS, [&limit] { limit.cancel(); })};
  auto response = co_await http.send(std::move(request), limit.token());
  Answer answer{response->status(), {}};
  // Reading the body uses the same limit, so a slow body counts against the one time limit.
  answer.body = co_await response->readAll(limit.token(), kMaxAnswerBytes);
  co_return answer;
}

// The answer, or none when no whole answer came (the network, the time limit).
Task<std::optional<Answer>> ask(platform::Executor& executor, platform::Http& http,
                                platform::HttpRequest request, CancelToken token) {
  try {
    co_return co_await exchangeWithin(executor, http, std::move(request), token);
  } catch (const platform::HttpError&) {
  } catch (const platform::Cancelled&) {
    // Rethrows only when the caller's token is cancelled; a Cancelled caused by the time limit
    // alone falls through to none.
    if (token.cancelled()) throw;
  }
  co_return std::nullopt;
}

// None when the body is not JSON, or nests deeper than any record.
std::optional<json> jsonOf(const std::string& body) {
  try {
    // A parse failure gives none instead of throwing.
    return shared::parseJsonText(body);
  } catch (const shared::ProtocolError&) {
    return std::nullopt;
  }
}

std::string textOr(const json& body, const char* name) {
  const auto it = body.find(name);
  // A missing or non-string field gives an empty string, so callers treat empty as absent.
  return it != body.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  // std::equal over both full ranges is false when the lengths differ; letters are compared
  // case-insensitively, as ASCII only.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return g_ascii_tolower(x) == g_ascii_tolower(y); });
}

bool hasScheme(std::string_view text) {
  const auto colon = text.find("://");
  if (colon == std::string_view::npos || colon == 0) return false;
  const std::string_view scheme = text.substr(0, colon);
  if (!g_ascii_isalpha(scheme.front())) return false;
  return std::all_of(scheme.begin(), scheme.end(),
                     [](char c) { return g_ascii_isalnum(c) || c == '+' || c == '.' || c == '-'; });
}

}  // namespace

// ---------------------------------------------------------------------------
// Stored records

void to_json(json& j, const Identity& value) {
  j = json{{"kind", value.kind},
           {"token", value.token},
           {"id", value.id},
           {"name", value.name},
           {"server", value.server}};
  // competition_id is written only when present, and from_json reads an absent or null one as
  // none.
  if (value.competition_id) j["competition_id"] = *value.competition_id;
}

void from_json(const json& j, Identity& value) {
  value.kind = j.at("kind").get<std::string>();
  value.token = j.at("token").get<std::string>();
  value.id = j.at("id").get<std::string>();
  value.name = j.at("name").get<std::string>();
  value.competition_id = optionalText(j, "competition_id");
  value.server = j.at("server").get<std::string>();
}

void to_json(json& j, const Pairing& value) {
  // station is written as null when absent, while assignment_id is left out; from_json accepts
  // either form for both.
  j = json{{"server", value.server},
           {"token", value.token},
           {"device_id", value.device_id},
           {"competition_id", value.competition_id},
           {"station", value.station ? json(*value.station) : json(nullptr)},
           {"function", value.function},
           {"label", value.label}};
  if (value.assignment_id) j["assignment_id"] = *value.assignment_id;
}

void from_json(const json& j, Pairing& value) {
  value.server = j.at("server").get<std::string>();
  value.token = j.at("token").get<std::string>();
  value.device_id = j.at("device_id").get<std::string>();
  value.competition_id = j.at("competition_id").get<std::string>();
  value.assignment_id = optionalText(j, "assignment_id");
  const auto station = j.find("station");
  value.station = station == j.end() || station->is_null()
                      ? std::nullopt
                      : std::optional<shared::Station>(station->get<shared::Station>());
  value.function = j.at("function").get<std::string>();
  value.label = j.at("label").get<std::string>();
}

namespace {

template <class T>
Task<std::optional<T>> loadRecord(KV& store, std::string_view key) {
  // A missing key and a record that fails to decode both give none, so a damaged record looks like
  // one never stored.
  const auto stored = co_await store.get(std::string(key));
  if (!stored) co_return std::nullopt;
  try {
    co_return stored->template get<T>();
  } catch (const std::exception&) {
    co_return std::nullopt;
  }
}

}  // namespace

Task<std::optional<Pairing>> loadPairing(KV& store) {
  return loadRecord<Pairing>(store, PAIRING_KEY);
}

Task<void> savePairing(KV& store, Pairing pairing) {
  return store.set(std::string(PAIRING_KEY), json(pairing));
}

Task<std::optional<Identity>> loadIdentity(KV& store) {
  return loadRecord<Identity>(store, IDENTITY_KEY);
}

Task<void> forgetIdentity(KV& store) {
  return store.del(std::string(IDENTITY_KEY));
}

Task<void> forgetPairing(KV& store, Pairing pairing) {
  const ClientKeys keys = clientKeys(pairing.device_id);
  // The outbox rows under their prefix and the outbox key go in one write; the epoch, act-as and
  // pairing keys follow one at a time, pairing last.
  co_await store.write({{KV::Change::Kind::DelPrefix, keys.outboxRows, {}},
                        {KV::Change::Kind::Del, keys.outbox, {}}});
  co_await store.del(keys.epoch);
  co_await store.del(actAsKey(pairing));
  co_await store.del(std::string(PAIRING_KEY));
}

std::string actAsKey(const Pairing& pairing) {
  // Derived from the device id alone: device "d7" gives "d7:act-as".
  return pairing.device_id + ":act-as";
}

// ---------------------------------------------------------------------------
// The two requests

std::string serverRoot(std::string_view typed) {
  while (!typed.empty() && g_ascii_isspace(typed.front())) typed.remove_prefix(1);
  while (!typed.empty() && g_ascii_isspace(typed.back())) typed.remove_suffix(1);
  while (!typed.empty() && typed.back() == '/') typed.remove_suffix(1);
  if (hasScheme(typed)) return std::string(typed);
  return "https://" + std::string(typed);
}

Task<Identity> pair(KV& store, platform::Executor& executor, platform::Http& http,
                    std::string server, std::string code, CancelToken token) {
  // The normalized root is what the identity keeps as its server.
  const std::string root = serverRoot(server);
  platform::HttpRequest request("POST", shared::pairUrl(root));
  request.body = platform::HttpBody(
      std::string(shared::JSON_CONTENT_TYPE),
      json(shared::PairRequest{code, shared::PROTOCOL_VERSION, std::string(APP_VERSION)}).dump());
  const auto answer = co_await ask(executor, http, std::move(request), token);
  // No whole answer came: the code is left empty.
  if (!answer) throw PairError(std::string(NO_ANSWER_SENTENCE), "");

  const auto body = jsonOf(answer->body);
  const bool object = body && body->is_object();
  const std::string issued = object ? textOr(*body, "token") : "";
  // The answer is a refusal when the status is not 2xx, or when a 2xx body has no non-empty string
  // "token". Its message comes from the body, or PAIRING_FAILED_SENTENCE when there is none.
  if (!accepted(answer->status) || issued.empty()) {
    const std::string message = object ? textOr(*body, "message") : "";
    throw PairError(message.empty() ? std::string(PAIRING_FAILED_SENTENCE) : message,
                    object ? textOr(*body, "code") : "");
  }
  // issued is non-empty only when the body parsed as an object, so this is reached only with one.
  Identity identity{textOr(*body, "kind"), issued,       textOr(*body, "id"),
                    textOr(*body, "name"), std::nullopt, root};
  if (auto competition = textOr(*body, "competition_id"); !competition.empty()) {
    identity.competition_id = std::move(competition);
  }
  // The identity is stored before it is returned; a failing store throws here, and pair then
  // returns nothing.
  co_await store.set(std::string(IDENTITY_KEY), json(identity));
  co_return identity;
}

Task<MeAnswer> fetchMe(platform::Executor& executor, platform::Http& http, Identity identity,
                       CancelToken token) {
  platform::HttpRequest request("GET", shared::meUrl(identity.server, APP_VERSION));
  request.headers.emplace_back(std::string(shared::AUTHORIZATION_HEADER),
                               shared::bearerAuthorization(identity.token));
  const auto answer = co_await ask(executor, http, std::move(request), token);
  if (!answer) co_return MeAnswer{MeAnswer::Kind::Offline, std::nullopt, ""};

  if (accepted(answer->status)) {
    try {
      // A 2xx body that does not parse as Me falls through to be read as a refusal.
      co_return MeAnswer{MeAnswer::Kind::Ok, shared::parseBody<shared::Me>(answer->body), ""};
    } catch (const shared::ProtocolError&) {
      // Not who the device is: read it as a refusal below.
    }
  }
  const auto refusal = shared::parseRefusal(answer->body);
  const std::string code = refusal ? refusal->code.value_or("") : "";
  // Only these two codes mean Gone and only protocol_mismatch means Outdated. Any other code, a
  // refusal without one, or a body that is not a refusal reads as Offline.
  if (code == "bad_token" || code == "device_revoked") {
    co_return MeAnswer{MeAnswer::Kind::Gone, std::nullopt, ""};
  }
  if (code == "protocol_mismatch") {
    co_return MeAnswer{MeAnswer::Kind::Outdated, std::nullopt, refusal->message.value_or("")};
  }
  co_return MeAnswer{MeAnswer::Kind::Offline, std::nullopt, ""};
}

// ---------------------------------------------------------------------------
// Roles

std::optional<shared::Role> pickRole(const std::vector<shared::Role>& roles) {
  // A single running competition wins. With none running and exactly one role, that role is
  // picked; otherwise none. Two running roles give none, and one lone finished role is picked.
  std::vector<const shared::Role*> running;
  for (const auto& role : roles) {
    if (role.competition_status == "running") running.push_back(&role);
  }
  if (running.size() == 1) return *running.front();
  if (running.empty() && roles.size() == 1) return roles.front();
  return std::nullopt;
}

Pairing pairingOf(const Identity& identity, const shared::Role& role) {
  Pairing pairing;
  pairing.server = identity.server;
  pairing.token = identity.token;
  pairing.device_id = role.device_id;
  pairing.competition_id = role.competition_id;
  // An empty assignment id stays none.
  if (!role.assignment_id.empty()) pairing.assignment_id = role.assignment_id;
  pairing.station = role.station;
  // A missing function is stored as an empty string.
  pairing.function = role.function.value_or("");
  pairing.label = role.label;
  return pairing;
}

std::string defaultServer(std::optional<std::string_view> origin) {
  if (!origin) return std::string(HALL_SERVER);
  const auto separator = origin->find("://");
  if (separator != std::string_view::npos) {
    const std::string_view scheme = origin->substr(0, separator);
    const std::string_view host = origin->substr(separator + 3);
    if ((equalsIgnoringCase(scheme, "http") || equalsIgnoringCase(scheme, "https")) &&
        equalsIgnoringCase(host, "localhost")) {
      return std::string(HALL_SERVER);
    }
  }
  return std::string(*origin);
}

}  // namespace velto::live
