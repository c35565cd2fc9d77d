#pragma once

#include <coroutine>
#include <exception>
#include <memory>
#include <vector>

#include "platform/cancel.hpp"
#include "platform/executor.hpp"
#include "platform/task.hpp"

namespace velto::platform {

// Lets a loop wait until another part wakes it, without polling. A wake-up
// reaches every waiter of that moment on the executor's next turn; a
// cancelled wait ends the same way, without an error. Nothing is remembered
// for a later waiter: a loop looks at its state, then waits, with no
// suspension in between, so no wake-up can fall into the gap.
class Wakeup {
 public:
  explicit Wakeup(Executor& executor) : executor_(executor) {}

  struct Waiter {
    std::coroutine_handle<> handle;
    bool done = false;  // resumed, or its frame is gone
  };

  class Awaiter {
   public:
    Awaiter(Wakeup& owner, CancelToken token) : owner_(owner), token_(std::move(token)) {}
    Awaiter(const Awaiter&) = delete;
    Awaiter& operator=(const Awaiter&) = delete;
    ~Awaiter() {
      if (waiter_) waiter_->done = true;
    }

    bool await_ready() const noexcept { return token_.cancelled(); }
    void await_suspend(std::coroutine_handle<> h);
    void await_resume() noexcept { registration_.reset(); }

   private:
    Wakeup& owner_;
    CancelToken token_;
    std::shared_ptr<Waiter> waiter_;
    CancelRegistration registration_;
  };

  Awaiter wait(CancelToken token = {}) { return Awaiter(*this, std::move(token)); }
  void notify();

 private:
  friend class Awaiter;
  void resumeLater(const std::shared_ptr<Waiter>& waiter);

  Executor& executor_;
  std::vector<std::shared_ptr<Waiter>> waiters_;
};

// Runs the tasks side by side and completes when every one has ended; the
// first failure, if any, is rethrown then. Destroying the waiting frame
// destroys the tasks too.
Task<void> whenAll(Executor& executor, std::vector<Task<void>> tasks);

}  // namespace velto::platform
