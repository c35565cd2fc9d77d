/*
 * Builds each shared refusal from its fixed HTTP status, code and Czech sentence, and shapes a
 * refused command for the log.
 */
#include "refusal.hpp"

namespace velto::server::refuse {

Refused badToken() {
  return {401, "bad_token", "Server toto zařízení nezná. Spárujte ho znovu."};
}

Refused deviceRevoked() {
  return {403, "device_revoked", "Zařízení bylo odvoláno. Spárujte ho znovu."};
}

Refused notYourCompetition() {
  return {403, "not_your_competition", "Zařízení nepatří k této soutěži."};
}

Refused roleChanged() {
  return {403, "role_changed", "Role zařízení se mezitím změnila."};
}

Refused protocolMismatch() {
  return {409, "protocol_mismatch",
          "Aplikace používá jinou verzi protokolu než server. Aktualizujte ji."};
}

Refused staleEpoch() {
  return {409, "stale_epoch", "Tento server soutěž už neřídí. Zkuste to za chvíli znovu."};
}

Refused resumeNotInLog() {
  return {409, "resume_not_in_log", "Místo, odkud má přenos pokračovat, v logu serveru není."};
}

// 503 marks a write the server cannot make now; the sentence asks to try again.
Refused busy() {
  return {503, "busy", "Server teď nemůže zapisovat. Zkuste to za chvíli znovu."};
}

// The only one here with a reason: why goes to developers while the sentence stays fixed.
Refused badRequest(const std::string& why) {
  return {400, "bad_request", "Požadavek nemá platný tvar.", why};
}

Refused bodyTooLarge() {
  return {413, "body_too_large", "Požadavek je příliš velký."};
}

Refused headersTooLarge() {
  return {431, "headers_too_large", "Hlavičky požadavku jsou příliš velké."};
}

Refused notFound() {
  return {404, "not_found", "Taková adresa na serveru není."};
}

Refused methodNotAllowed() {
  return {405, "method_not_allowed", "Tuto adresu nelze takto volat."};
}

}  // namespace velto::server::refuse

namespace velto::server {

nlohmann::json refusedCommand(const std::string& commandId, const std::string& type,
                              const nlohmann::json& data) {
  nlohmann::json command = {{"command_id", commandId}, {"type", type}};
  // The size is that of the compact dump: data of exactly kMaxRefusedDataBytes is kept whole, one
  // byte more leaves only data_bytes.
  const std::size_t bytes = data.dump().size();
  if (bytes <= kMaxRefusedDataBytes) {
    command["data"] = data;
  } else {
    command["data_bytes"] = bytes;
  }
  return command;
}

}  // namespace velto::server
