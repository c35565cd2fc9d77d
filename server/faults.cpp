/*
 * Names the request kinds and keeps the failures, delays and lost-answer count the control
 * interface arms; describe shows only what is still armed.
 */
#include "faults.hpp"

namespace velto::server {

namespace {

// The order must match RequestKind, since kindName and parseKind index this array by the enum's
// value.
constexpr std::array<std::string_view, kRequestKinds> kNames = {"pair",   "me",       "snapshot",
                                                                "stream", "commands", "views"};

}  // namespace

std::string_view kindName(RequestKind kind) {
  return kNames[static_cast<std::size_t>(kind)];
}

std::optional<RequestKind> parseKind(std::string_view name) {
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    if (kNames[i] == name) return static_cast<RequestKind>(i);
  }
  return std::nullopt;
}

// Only the fields that were set appear; the status is not part of the body.
nlohmann::json InjectedFailure::body() const {
  nlohmann::json j = nlohmann::json::object();
  if (code) j["code"] = *code;
  if (message) j["message"] = *message;
  return j;
}

void Faults::failNext(RequestKind kind, int count, InjectedFailure failure) {
  failures_[index(kind)] = {count, std::move(failure)};
}

// Each call hands out a copy until the count runs out: armed with count 2, two requests fail and
// the third is answered normally.
std::optional<InjectedFailure> Faults::takeFailure(RequestKind kind) {
  Armed& armed = failures_[index(kind)];
  if (armed.count <= 0) return std::nullopt;
  --armed.count;
  return armed.failure;
}

bool Faults::takeLoseAnswer() {
  if (loseAnswers_ <= 0) return false;
  --loseAnswers_;
  return true;
}

void Faults::clear() {
  *this = Faults();
}

// Kinds with no count left or no delay are left out, so "fail" and "delay_ms" appear only when
// something is armed.
nlohmann::json Faults::describe() const {
  nlohmann::json j = {{"lose_answers", loseAnswers_}};
  for (std::size_t i = 0; i < kRequestKinds; ++i) {
    const std::string name(kNames[i]);
    if (failures_[i].count > 0) {
      nlohmann::json f = {{"count", failures_[i].count}, {"status", failures_[i].failure.status}};
      if (failures_[i].failure.code) f["code"] = *failures_[i].failure.code;
      j["fail"][name] = f;
    }
    if (delays_[i] > 0) j["delay_ms"][name] = delays_[i];
  }
  return j;
}

}  // namespace velto::server
