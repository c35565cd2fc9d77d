#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

namespace velto::server {

// A request the server turns down: the HTTP status, the machine code devices
// act on and the Czech sentence people read.
class Refused : public std::runtime_error {
 public:
  Refused(int status, std::string code, std::string message, std::string reason = {})
      : std::runtime_error(code),
        status_(status),
        code_(std::move(code)),
        message_(std::move(message)),
        reason_(std::move(reason)) {}

  int status() const { return status_; }
  const std::string& code() const { return code_; }
  const std::string& message() const { return message_; }

  // Detail for developers, in English; people read the message.
  const std::string& reason() const { return reason_; }

  nlohmann::json body() const {
    nlohmann::json j = {{"code", code_}, {"message", message_}};
    if (!reason_.empty()) j["reason"] = reason_;
    return j;
  }

 private:
  int status_;
  std::string code_;
  std::string message_;
  std::string reason_;
};

// A command judged and turned down: it leaves one "command.refused" event in
// the log, and the device reads the code as final.
class Rejected : public std::runtime_error {
 public:
  Rejected(std::string code, std::string message, std::string reason = {})
      : std::runtime_error(code),
        code_(std::move(code)),
        message_(std::move(message)),
        reason_(std::move(reason)) {}

  const std::string& code() const { return code_; }
  const std::string& message() const { return message_; }
  const std::string& reason() const { return reason_; }

 private:
  std::string code_;
  std::string message_;
  std::string reason_;
};

// The refusals devices act on by their code; kept in one place so the same
// code always comes with the same sentence.
namespace refuse {

Refused badToken();
Refused deviceRevoked();
Refused notYourCompetition();
Refused roleChanged();
Refused protocolMismatch();
Refused staleEpoch();
Refused resumeNotInLog();
Refused busy();
Refused badRequest(const std::string& why);
Refused bodyTooLarge();
Refused headersTooLarge();
Refused notFound();
Refused methodNotAllowed();

}  // namespace refuse

// A "command.refused" event keeps the command's data only up to this size, so
// that no page of the log grows past what a device reads.
inline constexpr std::size_t kMaxRefusedDataBytes = 4 * 1024;

// The command as its "command.refused" event keeps it: a larger data is left
// out and only its size kept, as "data_bytes".
nlohmann::json refusedCommand(const std::string& commandId, const std::string& type,
                              const nlohmann::json& data);

}  // namespace velto::server
