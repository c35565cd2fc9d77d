#pragma once

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "platform/cancel.hpp"
#include "platform/executor.hpp"
#include "platform/task.hpp"

namespace velto::platform {

// Waits `ms` on the monotonic clock. Cancellation ends the wait early and
// without an error; the caller checks its token if it cares.
class SleepAwaiter {
 public:
  SleepAwaiter(Executor& executor, int64_t ms, CancelToken token)
      : executor_(executor), ms_(ms), token_(std::move(token)) {}
  SleepAwaiter(const SleepAwaiter&) = delete;
  SleepAwaiter& operator=(const SleepAwaiter&) = delete;
  ~SleepAwaiter();

  bool await_ready() const noexcept { return ms_ <= 0 || token_.cancelled(); }
  void await_suspend(std::coroutine_handle<> h);
  void await_resume() noexcept {}

 private:
  Executor& executor_;
  int64_t ms_;
  CancelToken token_;
  Executor::TimerId timer_ = 0;
  CancelRegistration registration_;
  // Cleared when this awaiter dies, so a posted resume never reaches a freed frame.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

inline SleepAwaiter sleep(Executor& executor, int64_t ms, CancelToken token = {}) {
  return SleepAwaiter(executor, ms, std::move(token));
}

// The shared state between an operation that reports through a callback and
// the coroutine waiting for it.
template <typename T>
struct Completion {
  std::optional<T> value;
  std::exception_ptr error;
  bool done = false;
  bool abandoned = false;  // the waiter went away; the result is dropped
  std::coroutine_handle<> waiter;
  std::function<void()> onCancel;  // asks the operation to stop, if it can

  void finish() {
    done = true;
    if (auto h = std::exchange(waiter, {})) h.resume();
  }
};

// Handed to the operation; resolving twice, or after the waiter left, does nothing.
template <typename T>
class Resolver {
 public:
  explicit Resolver(std::shared_ptr<Completion<T>> state) : state_(std::move(state)) {}

  bool pending() const { return !state_->done && !state_->abandoned; }
  void resolve(T value) {
    if (!pending()) return;
    state_->value.emplace(std::move(value));
    state_->finish();
  }
  void fail(std::exception_ptr error) {
    if (!pending()) return;
    state_->error = std::move(error);
    state_->finish();
  }
  // How the operation is asked to stop when the waiter cancels or goes away.
  void onCancel(std::function<void()> fn) { state_->onCancel = std::move(fn); }

 private:
  std::shared_ptr<Completion<T>> state_;
};

// co_await awaitCallback<T>(executor, token, [](Resolver<T> r) { start; })
// Starts the operation and waits for its result. Cancelling the token asks the
// operation to stop and ends the wait with Cancelled on the next turn of the
// loop, whether the operation noticed or not. Destroying the waiting frame
// abandons the result and disconnects the resume.
template <typename T>
class CallbackAwaiter {
 public:
  using Start = std::function<void(Resolver<T>)>;

  CallbackAwaiter(Executor& executor, CancelToken token, Start start)
      : executor_(executor),
        token_(std::move(token)),
        start_(std::move(start)),
        state_(std::make_shared<Completion<T>>()) {}
  CallbackAwaiter(const CallbackAwaiter&) = delete;
  CallbackAwaiter& operator=(const CallbackAwaiter&) = delete;
  ~CallbackAwaiter() {
    registration_.reset();
    const bool pending = !state_->done && !state_->abandoned;
    // Also after a cancellation, whose posted resume must then find nobody.
    state_->abandoned = true;
    state_->waiter = {};
    if (pending) {
      if (auto cancel = std::exchange(state_->onCancel, {})) cancel();
    }
  }

  bool await_ready() {
    if (token_.cancelled()) {
      state_->error = std::make_exception_ptr(Cancelled());
      state_->done = true;
      return true;
    }
    start_(Resolver<T>(state_));
    return state_->done;
  }

  void await_suspend(std::coroutine_handle<> h) {
    state_->waiter = h;
    // Settles the wait before asking the operation to stop: an operation may
    // answer from inside its cancel function, and that answer must neither
    // resume the waiter inside cancel() nor reach this awaiter once the frame
    // is gone. Captures no `this` for the same reason.
    registration_ = token_.onCancel([state = state_, &executor = executor_] {
      if (state->done) return;
      state->done = true;
      state->error = std::make_exception_ptr(Cancelled());
      const auto waiter = std::exchange(state->waiter, {});
      if (auto cancel = std::exchange(state->onCancel, {})) cancel();
      executor.post([weak = std::weak_ptr(state), waiter] {
        auto alive = weak.lock();
        if (alive && !alive->abandoned) waiter.resume();
      });
    });
  }

  T await_resume() {
    registration_.reset();
    if (state_->error) std::rethrow_exception(state_->error);
    return std::move(*state_->value);
  }

 private:
  Executor& executor_;
  CancelToken token_;
  Start start_;
  std::shared_ptr<Completion<T>> state_;
  CancelRegistration registration_;
};

template <typename T>
CallbackAwaiter<T> awaitCallback(Executor& executor, CancelToken token,
                                 typename CallbackAwaiter<T>::Start start) {
  return CallbackAwaiter<T>(executor, std::move(token), std::move(start));
}

}  // namespace velto::platform
