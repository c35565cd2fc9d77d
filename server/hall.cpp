/*
 * Answers device requests that do not name one competition, and checks which competition a token
 * belongs to. A bearer token is matched against the fleet by its SHA-256 hex, or against each
 * competition's own tokens. A pairing code is hashed and offered first to every competition and
 * then to the fleet. primary() is competitions_.front(), so pair and its fallback need at least
 * one competition. A null fleet_ turns off tablet lookup, fleet pairing and fleetFor.
 */
#include "hall.hpp"

#include <glib.h>

#include "crypto.hpp"
#include "pairing_code.hpp"
#include "shared/live/pairing.hpp"

namespace velto::server {

namespace {

// A competition with status "finished" or "archived" counts as over, and me and fleetFor leave out
// the roles it gives a tablet.
bool over(const std::string& status) {
  return status == "finished" || status == "archived";
}

}  // namespace

Hall::Hall(std::vector<Entry> competitions, Fleet* fleet)
    : competitions_(std::move(competitions)), fleet_(fleet) {}

// Linear scan by seed().competitionId that returns a copy of the entry, which is only two
// pointers.
std::optional<Hall::Entry> Hall::find(std::string_view id) const {
  for (const auto& e : competitions_) {
    if (e.competition->seed().competitionId == id) return e;
  }
  return std::nullopt;
}

const FleetTablet* Hall::tablet(std::string_view authorization) const {
  constexpr std::string_view kScheme = "Bearer ";
  // The scheme is matched case-insensitively and needs at least one character after it, so "Bearer
  // " alone gives nullptr; "bearer abc" looks up sha256Hex("abc").
  if (!fleet_ || authorization.size() <= kScheme.size() ||
      g_ascii_strncasecmp(authorization.data(), kScheme.data(), kScheme.size()) != 0) {
    return nullptr;
  }
  return fleet_->byTokenHash(sha256Hex(authorization.substr(kScheme.size())));
}

Hall::Entry Hall::resolve(std::string_view authorization, std::string_view competitionId) const {
  auto found = find(competitionId);
  // A token of the named competition itself passes; an unknown competitionId falls through to the
  // error sorting below.
  if (found && found->competition->knowsToken(authorization)) return *found;
  bool known = tablet(authorization) != nullptr;
  // Any holder of the token, whether a tablet or any competition, makes the refusal
  // notYourCompetition instead of badToken.
  for (const auto& e : competitions_) known = known || e.competition->knowsToken(authorization);
  if (!known) throw refuse::badToken();
  throw refuse::notYourCompetition();
}

shared::PairResult Hall::pair(const nlohmann::json& body) {
  if (fleet_ && body.is_object()) {
    auto code = body.find("code");
    auto protocol = body.find("protocol");
    // Only a wire-valid string code with exactly the integer PROTOCOL_VERSION is hashed; anything
    // else goes to the fallback at the end.
    if (code != body.end() && code->is_string() && isWirePairingCode(code->get<std::string>()) &&
        protocol != body.end() && protocol->is_number_integer() &&
        protocol->get<std::int64_t>() == shared::PROTOCOL_VERSION) {
      const std::string hash = shared::hashPairingCode(code->get<std::string>());
      for (const auto& e : competitions_) {
        if (e.competition->holdsCode(hash)) return e.competition->pair(body);
      }
      if (fleet_->holdsCode(hash)) {
        // Fleet pairing is refused while the primary competition is stale, and it takes its time
        // from that competition's clock.
        if (primary().competition->stale()) throw refuse::staleEpoch();
        return fleet_->pair(hash, primary().competition->nowMs());
      }
    }
  }
  // Whatever is wrong with it, the first competition says so in its words.
  return primary().competition->pair(body);
}

shared::Me Hall::me(std::string_view authorization, std::optional<std::string_view> protocol) {
  // The query value must equal the decimal text exactly, so a leading zero or a space fails.
  if (!protocol || *protocol != std::to_string(shared::PROTOCOL_VERSION)) {
    throw refuse::protocolMismatch();
  }
  // Tablet tokens are checked before competition tokens, and the roles are gathered from every
  // competition that is not over.
  if (const FleetTablet* t = tablet(authorization)) {
    shared::Me me;
    me.kind = "fleet";
    me.id = t->id;
    me.name = t->name;
    for (const auto& e : competitions_) {
      if (over(e.competition->status())) continue;
      if (auto role = e.competition->fleetRole(t->id)) me.roles.push_back(*role);
    }
    return me;
  }
  for (const auto& e : competitions_) {
    if (e.competition->knowsToken(authorization)) return e.competition->me(authorization, protocol);
  }
  throw refuse::badToken();
}

std::vector<shared::FleetName> Hall::fleetFor(const Competition& competition) const {
  std::vector<shared::FleetName> names;
  if (!fleet_) return names;
  for (const auto& t : fleet_->tablets()) {
    shared::FleetName name{t.id, t.name, std::nullopt};
    std::vector<shared::Role> elsewhere;
    for (const auto& e : competitions_) {
      // The current competition is skipped by pointer identity, and elsewhere stays nullopt unless
      // some other competition gives a role.
      if (e.competition == &competition || over(e.competition->status())) continue;
      if (auto role = e.competition->fleetRole(t.id)) elsewhere.push_back(*role);
    }
    if (!elsewhere.empty()) name.elsewhere = std::move(elsewhere);
    names.push_back(std::move(name));
  }
  return names;
}

}  // namespace velto::server
