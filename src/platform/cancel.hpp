#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>

namespace velto::platform {

// Thrown into a coroutine whose wait was cancelled. Root tasks treat it as a
// normal way to end.
struct Cancelled : std::exception {
  const char* what() const noexcept override { return "cancelled"; }
};

namespace detail {
struct CancelState {
  bool cancelled = false;
  uint64_t nextId = 1;
  std::map<uint64_t, std::function<void()>> callbacks;
};
}  // namespace detail

// Unregisters its callback when destroyed, so a callback never outlives the
// object that registered it.
class CancelRegistration {
 public:
  CancelRegistration() = default;
  CancelRegistration(std::weak_ptr<detail::CancelState> state, uint64_t id)
      : state_(std::move(state)), id_(id) {}
  CancelRegistration(CancelRegistration&& other) noexcept { *this = std::move(other); }
  CancelRegistration& operator=(CancelRegistration&& other) noexcept;
  CancelRegistration(const CancelRegistration&) = delete;
  CancelRegistration& operator=(const CancelRegistration&) = delete;
  ~CancelRegistration() { reset(); }

  void reset();

 private:
  std::weak_ptr<detail::CancelState> state_;
  uint64_t id_ = 0;
};

// The observing side. A default token is never cancelled.
class CancelToken {
 public:
  CancelToken() = default;

  bool cancelled() const { return state_ && state_->cancelled; }
  void throwIfCancelled() const;

  // Runs `callback` once when the token is cancelled; at once if it already is.
  [[nodiscard]] CancelRegistration onCancel(std::function<void()> callback) const;

 private:
  friend class CancelSource;
  explicit CancelToken(std::shared_ptr<detail::CancelState> state) : state_(std::move(state)) {}
  std::shared_ptr<detail::CancelState> state_;
};

// The owning side. A source made from a parent token is cancelled with it.
class CancelSource {
 public:
  CancelSource();
  explicit CancelSource(const CancelToken& parent);
  CancelSource(CancelSource&&) noexcept = default;
  CancelSource& operator=(CancelSource&&) noexcept = default;
  CancelSource(const CancelSource&) = delete;
  CancelSource& operator=(const CancelSource&) = delete;

  CancelToken token() const { return CancelToken(state_); }
  bool cancelled() const { return state_->cancelled; }
  void cancel();

 private:
  std::shared_ptr<detail::CancelState> state_;
  CancelRegistration parent_;
};

}  // namespace velto::platform
