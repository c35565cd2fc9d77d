#pragma once

#include <cstddef>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "live/store.hpp"

namespace velto::fakes {

// A KV in memory, for tests of what is written against the KV interface.
// Operations are applied when issued, in issue order, like the real store;
// their completions are posted to the executor, so they arrive on a later turn.
// A failed operation changes nothing and completes with a StoreError, unless
// failed writes are set to land.
class MemoryKV final : public live::KV {
 public:
  using Kind = Operation::Kind;

  // Which operations an injected failure hits; the others are not counted.
  enum class Ops { All, Writes };

  struct Entry {
    Kind kind;
    std::string key;       // a GetPrefix's prefix
    nlohmann::json value;  // what a Set wrote
    bool failed;
    std::vector<Change> changes;  // what a Write applied
  };

  explicit MemoryKV(platform::Executor& executor) : KV(executor) {}

  // The next `count` operations of that sort fail.
  void failNext(std::size_t count, Ops which = Ops::All);
  // Every operation of that sort fails until heal().
  void failAlways(Ops which = Ops::All);
  // Ends failAlways and forgets failNext.
  void heal();
  // A failed write is applied all the same, as a write whose sync failed may
  // still be on the disk.
  void landFailedWrites(bool on) { landFailedWrites_ = on; }

  // While holding, completions wait (the operations are already applied) until
  // released, so a test can complete them late or out of order.
  void hold(bool on) { holding_ = on; }
  std::size_t held() const { return held_.size(); }
  // Releases the held completion at `index` (0 = the oldest still held).
  void release(std::size_t index = 0);
  void releaseAll();

  // Every operation issued, failed ones included, oldest first.
  const std::vector<Entry>& log() const { return log_; }
  std::size_t count(Kind kind) const;
  void clearLog() { log_.clear(); }

  // What is stored now, and a way to start from stored state without issuing.
  const std::map<std::string, nlohmann::json>& contents() const { return data_; }
  // The values of every key that starts with `prefix`, in key order.
  nlohmann::json valuesUnder(const std::string& prefix) const;
  void seed(const std::string& key, nlohmann::json value) { data_[key] = std::move(value); }

 protected:
  void issue(Operation operation, Completion done) override;

 private:
  bool shouldFail(Kind kind);
  void apply(const Operation& operation, Outcome& outcome);

  std::map<std::string, nlohmann::json> data_;
  std::size_t failNext_ = 0;
  Ops failNextWhich_ = Ops::All;
  bool failAlways_ = false;
  bool landFailedWrites_ = false;
  Ops failAlwaysWhich_ = Ops::All;
  bool holding_ = false;
  std::vector<std::pair<Completion, Outcome>> held_;
  std::vector<Entry> log_;
};

}  // namespace velto::fakes
