/*
 * Waiters are queued per Wakeup and resumed only through posts to the executor, never inline;
 * whenAll counts its finished tasks and sleeps on one Wakeup until that count reaches zero.
 */
#include "platform/wakeup.hpp"

namespace velto::platform {

void Wakeup::resumeLater(const std::shared_ptr<Waiter>& waiter) {
  executor_.post([waiter] {
    // Notify and cancellation may both post for one waiter, and a destroyed Awaiter marks it done,
    // so this resumes at most once and never a gone frame.
    if (waiter->done) return;
    waiter->done = true;
    waiter->handle.resume();
  });
}

void Wakeup::Awaiter::await_suspend(std::coroutine_handle<> h) {
  waiter_ = std::make_shared<Waiter>(Waiter{h});
  owner_.waiters_.push_back(waiter_);
  registration_ = token_.onCancel([this] { owner_.resumeLater(waiter_); });
}

void Wakeup::notify() {
  auto waiters = std::move(waiters_);
  waiters_.clear();
  for (const auto& waiter : waiters) {
    if (!waiter->done) resumeLater(waiter);
  }
}

Task<void> whenAll(Executor& executor, std::vector<Task<void>> tasks) {
  std::size_t running = tasks.size();
  std::exception_ptr failure;
  Wakeup allDone(executor);
  TaskScope scope;
  scope.onError([&](std::exception_ptr e) {
    if (!failure) failure = e;
  });
  for (auto& task : tasks) {
    scope.spawn([](Task<void> t, std::size_t& left, Wakeup& done) -> Task<void> {
      struct Count {
        std::size_t& left;
        Wakeup& done;
        ~Count() {
          // Runs on return and on throw alike, so a failing task still counts down.
          if (--left == 0) done.notify();
        }
      } count{left, done};
      co_await std::move(t);
    }(std::move(task), running, allDone));
  }
  while (running > 0) co_await allDone.wait();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace velto::platform
