#pragma once

// Work an object posts for a later turn runs only while the object still
// lives: a reader's, a screen's or a controller's callback never reaches it
// once it is gone.

#include <functional>
#include <memory>
#include <utility>

#include "platform/executor.hpp"

namespace velto::platform {

class Lifetime {
 public:
  Lifetime() = default;
  Lifetime(const Lifetime&) = delete;
  Lifetime& operator=(const Lifetime&) = delete;

  // Runs `fn` later on `executor`, unless this lifetime has ended by then.
  void post(Executor& executor, std::function<void()> fn) const {
    executor.post([alive = std::weak_ptr<const int>(token_), fn = std::move(fn)] {
      if (!alive.expired()) fn();
    });
  }

 private:
  std::shared_ptr<const int> token_ = std::make_shared<const int>(0);
};

}  // namespace velto::platform
