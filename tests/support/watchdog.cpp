// A test that hangs stops the whole run: CTest would only kill the suite at
// its own timeout, without a word on which test it was. This stops the run
// from inside once one test has taken too long, and names that test.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Well under a minute, and far above the slowest test of any suite;
// VELTO_TEST_LIMIT_S sets another limit, 0 none (to sit in a debugger).
int limitSeconds() {
  const char* set = std::getenv("VELTO_TEST_LIMIT_S");
  return set && *set ? std::atoi(set) : 55;
}

// What the listener and the watching thread share. It is never destroyed:
// the thread runs until the process exits, and the listener is deleted by
// GoogleTest at exit while the thread may still wait on it.
struct Watch {
  std::chrono::seconds limit;
  std::mutex mutex;
  std::condition_variable changed;
  std::string current;
  Clock::time_point deadline;

  void run() {
    std::unique_lock lock(mutex);
    for (;;) {
      if (current.empty()) {
        changed.wait(lock);
      } else if (changed.wait_until(lock, deadline) == std::cv_status::timeout &&
                 !current.empty() && Clock::now() >= deadline) {
        std::fprintf(stderr, "\n[  TIMEOUT ] %s did not finish within %lld s: stopped\n",
                     current.c_str(), static_cast<long long>(limit.count()));
        std::fflush(stderr);
        std::abort();
      }
    }
  }
};

class Watchdog final : public ::testing::EmptyTestEventListener {
 public:
  explicit Watchdog(int seconds) : watch_(*new Watch) {
    watch_.limit = std::chrono::seconds(seconds);
    std::thread([watch = &watch_] { watch->run(); }).detach();
  }

  void OnTestStart(const ::testing::TestInfo& test) override {
    std::lock_guard lock(watch_.mutex);
    watch_.current = std::string(test.test_suite_name()) + "." + test.name();
    watch_.deadline = Clock::now() + watch_.limit;
    watch_.changed.notify_all();
  }

  void OnTestEnd(const ::testing::TestInfo&) override {
    std::lock_guard lock(watch_.mutex);
    watch_.current.clear();
    watch_.changed.notify_all();
  }

 private:
  Watch& watch_;
};

[[maybe_unused]] const bool gWatching = [] {
  if (const int seconds = limitSeconds(); seconds > 0) {
    ::testing::UnitTest::GetInstance()->listeners().Append(new Watchdog(seconds));
  }
  return true;
}();

}  // namespace
