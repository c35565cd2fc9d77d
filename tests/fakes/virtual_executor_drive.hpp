/*
 * Wraps the task in a coroutine that records its value. Void tasks record true through the
 * specialization below, because std::optional<void> cannot exist. It then moves the virtual clock
 * forward to one scheduled item at a time until a value or an error arrives, no work remains, or
 * limitMs of virtual time have passed.
 */
#pragma once

#include <stdexcept>

namespace velto::fakes {

namespace detail {
template <typename T>
struct Outcome {
  std::optional<T> value;
};
template <>
struct Outcome<void> {
  std::optional<bool> value;
};
}  // namespace detail

template <typename T>
T drive(VirtualExecutor& executor, platform::Task<T> task, int64_t limitMs) {
  detail::Outcome<T> outcome;
  std::exception_ptr error;
  platform::TaskScope scope;
  scope.onError([&](std::exception_ptr e) { error = e; });
  scope.spawn([](platform::Task<T> t, detail::Outcome<T>& out) -> platform::Task<void> {
    if constexpr (std::is_void_v<T>) {
      co_await std::move(t);
      out.value = true;
    } else {
      out.value.emplace(co_await std::move(t));
    }
  }(std::move(task), outcome));
  const int64_t end = executor.monotonicMs() + limitMs;
  executor.runUntilIdle();
  // A single jump can carry the clock past end, because the limit is checked only before each
  // advance.
  while (!outcome.value && !error && executor.monotonicMs() < end) {
    if (!executor.advanceToNext()) break;
  }
  if (error) std::rethrow_exception(error);
  if (!outcome.value) throw std::runtime_error("task did not finish on the virtual clock");
  if constexpr (!std::is_void_v<T>) return std::move(*outcome.value);
}

}  // namespace velto::fakes
