#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace velto::server {

// The kinds of request a fault can be aimed at.
enum class RequestKind { Pair, Me, Snapshot, Stream, Commands, Views };
inline constexpr std::size_t kRequestKinds = 6;

// "pair", "me", "snapshot", "stream", "commands", "views".
std::string_view kindName(RequestKind kind);
std::optional<RequestKind> parseKind(std::string_view name);

// An answer given instead of the real one.
struct InjectedFailure {
  int status = 503;
  std::optional<std::string> code;
  std::optional<std::string> message;

  nlohmann::json body() const;
};

// Faults the control interface sets for tests and demos. Each is armed for a
// kind of request; a failure is used up by the request it answers.
class Faults {
 public:
  void failNext(RequestKind kind, int count, InjectedFailure failure);
  // The failure for this request, used up; none when the kind is not armed.
  std::optional<InjectedFailure> takeFailure(RequestKind kind);

  void setDelay(RequestKind kind, std::int64_t ms) { delays_[index(kind)] = ms; }
  std::int64_t delay(RequestKind kind) const { return delays_[index(kind)]; }

  void loseAnswers(int count) { loseAnswers_ = count; }
  // Whether the answer of the command just applied is to be lost; used up.
  bool takeLoseAnswer();

  void clear();
  nlohmann::json describe() const;

 private:
  static std::size_t index(RequestKind kind) { return static_cast<std::size_t>(kind); }

  struct Armed {
    int count = 0;
    InjectedFailure failure;
  };
  std::array<Armed, kRequestKinds> failures_{};
  std::array<std::int64_t, kRequestKinds> delays_{};
  int loseAnswers_ = 0;
};

}  // namespace velto::server
