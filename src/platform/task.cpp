#include "platform/task.hpp"

#include <cstdio>

namespace velto::platform {

// The root frame of a spawned task. It suspends at the start so the scope can
// file it, and at the end removes itself from the scope and frees its frame.
struct TaskScope::Runner {
  struct promise_type {
    TaskScope* scope = nullptr;
    std::list<std::coroutine_handle<>>::iterator self;

    Runner get_return_object() {
      return Runner{std::coroutine_handle<promise_type>::from_promise(*this)};
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    struct Finish {
      bool await_ready() noexcept { return false; }
      void await_suspend(std::coroutine_handle<promise_type> h) noexcept {
        TaskScope* scope = h.promise().scope;
        scope->running_.erase(h.promise().self);
        h.destroy();
      }
      void await_resume() noexcept {}
    };
    Finish final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept {}
  };
  std::coroutine_handle<promise_type> handle;
};

TaskScope::Runner TaskScope::run(Task<void> task) {
  try {
    co_await std::move(task);
  } catch (const Cancelled&) {
  } catch (...) {
    if (onError_) {
      onError_(std::current_exception());
    } else {
      try {
        throw;
      } catch (const std::exception& e) {
        std::fprintf(stderr, "velto-hall: background task failed: %s\n", e.what());
      } catch (...) {
        std::fprintf(stderr, "velto-hall: background task failed\n");
      }
    }
  }
}

void TaskScope::spawn(Task<void> task) {
  Runner runner = run(std::move(task));
  runner.handle.promise().scope = this;
  runner.handle.promise().self = running_.insert(running_.end(), runner.handle);
  runner.handle.resume();
}

TaskScope::~TaskScope() {
  cancel_.cancel();
  // Frames are destroyed from the outside in: the root owns the task it awaits,
  // which owns its own awaiters.
  while (!running_.empty()) {
    auto h = running_.front();
    running_.pop_front();
    h.destroy();
  }
}

}  // namespace velto::platform
