#pragma once

// A reader of views whose every read waits until the test answers it, so a
// test decides when each answer lands, in which order, and whether at all.

#include <cstddef>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "fakes/virtual_executor.hpp"
#include "live/client.hpp"
#include "platform/async.hpp"

namespace velto::testing {

class ScriptedReader final : public live::LiveReader {
 public:
  using Body = std::optional<nlohmann::json>;

  struct Call {
    std::string path;
    platform::CancelToken token;
    platform::Resolver<Body> answer;
  };

  explicit ScriptedReader(fakes::VirtualExecutor& executor) : executor_(executor) {}

  platform::Task<Body> read(std::string path, platform::CancelToken token) override {
    co_return co_await platform::awaitCallback<Body>(
        executor_, token, [this, path, token](platform::Resolver<Body> answer) {
          calls.push_back({path, token, std::move(answer)});
        });
  }

  // Answers read `index` and lets the loop run.
  void answer(std::size_t index, nlohmann::json body) {
    calls.at(index).answer.resolve(std::move(body));
    executor_.runUntilIdle();
  }
  void fail(std::size_t index, std::exception_ptr error) {
    calls.at(index).answer.fail(std::move(error));
    executor_.runUntilIdle();
  }

  std::vector<std::string> paths() const {
    std::vector<std::string> out;
    for (const auto& call : calls) out.push_back(call.path);
    return out;
  }

  std::vector<Call> calls;

 private:
  fakes::VirtualExecutor& executor_;
};

}  // namespace velto::testing
