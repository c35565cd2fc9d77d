/*
 * Provides cancellation over a shared CancelState that holds a flag and callbacks keyed by id. The
 * source owns the state, tokens observe it, and registrations erase their callback by id through a
 * weak pointer. A source built from a parent registers on the parent's token, so cancelling the
 * parent cancels the child.
 */
#include "platform/cancel.hpp"

namespace velto::platform {

namespace {
// Callbacks run one at a time and may unregister others, or drop the last
// owner of the state: hold it until every callback has run.
void cancelState(std::shared_ptr<detail::CancelState> state) {
  // A second cancel does nothing.
  if (state->cancelled) return;
  state->cancelled = true;
  // Each callback is erased before it runs, and begin is read again on every pass, because a
  // callback may remove others.
  while (!state->callbacks.empty()) {
    auto first = state->callbacks.begin();
    auto callback = std::move(first->second);
    state->callbacks.erase(first);
    callback();
  }
}
}  // namespace

// other's id is zeroed, so its destructor erases nothing.
CancelRegistration& CancelRegistration::operator=(CancelRegistration&& other) noexcept {
  if (this != &other) {
    reset();
    state_ = std::move(other.state_);
    id_ = other.id_;
    other.id_ = 0;
  }
  return *this;
}

void CancelRegistration::reset() {
  if (auto state = state_.lock()) state->callbacks.erase(id_);
  state_.reset();
  id_ = 0;
}

void CancelToken::throwIfCancelled() const {
  if (cancelled()) throw Cancelled();
}

CancelRegistration CancelToken::onCancel(std::function<void()> callback) const {
  if (!state_) return {};
  // An already cancelled token runs the callback at once and returns an empty registration.
  if (state_->cancelled) {
    callback();
    return {};
  }
  const uint64_t id = state_->nextId++;
  state_->callbacks.emplace(id, std::move(callback));
  return CancelRegistration(state_, id);
}

CancelSource::CancelSource() : state_(std::make_shared<detail::CancelState>()) {}

CancelSource::CancelSource(const CancelToken& parent) : CancelSource() {
  // A weak pointer, so the parent's callback does not keep the child's state alive.
  parent_ = parent.onCancel([state = std::weak_ptr(state_)] {
    if (auto s = state.lock()) cancelState(std::move(s));
  });
}

void CancelSource::cancel() {
  cancelState(state_);
}

}  // namespace velto::platform
