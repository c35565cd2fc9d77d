/*
 * Serves the KV interface from an ordered map of JSON values, with failures and late completions
 * injected on request. issue parses any text payload, asks shouldFail, applies the operation
 * unless it failed, logs it, then hands the outcome to done or parks it while holding. Prefix
 * reads and deletions walk from lower_bound while keys still start with the prefix, which the
 * map's ordering makes one contiguous run.
 */
#include "fakes/memory_kv.hpp"

#include <algorithm>

namespace velto::fakes {

namespace {
// Ops::Writes skips Get and GetPrefix, so it hits Set, Del and Write.
bool hits(MemoryKV::Ops which, MemoryKV::Kind kind) {
  return which == MemoryKV::Ops::All ||
         (kind != MemoryKV::Kind::Get && kind != MemoryKV::Kind::GetPrefix);
}
}  // namespace

// Replaces any earlier count rather than adding to it.
void MemoryKV::failNext(std::size_t count, Ops which) {
  failNext_ = count;
  failNextWhich_ = which;
}

void MemoryKV::failAlways(Ops which) {
  failAlways_ = true;
  failAlwaysWhich_ = which;
}

void MemoryKV::heal() {
  failAlways_ = false;
  failNext_ = 0;
}

// While failAlways hits an operation the count is not spent, and an operation its Ops skips leaves
// it alone. E.g. failNext(1, Writes), then a Get and a Set: the Get succeeds, the Set fails and
// uses the count up.
bool MemoryKV::shouldFail(Kind kind) {
  if (failAlways_ && hits(failAlwaysWhich_, kind)) return true;
  if (failNext_ > 0 && hits(failNextWhich_, kind)) {
    --failNext_;
    return true;
  }
  return false;
}

void MemoryKV::apply(const Operation& operation, Outcome& outcome) {
  switch (operation.kind) {
    case Kind::Get:
      if (auto it = data_.find(operation.key); it != data_.end()) outcome.value = it->second;
      break;
    case Kind::Set:
      data_[operation.key] = operation.value;
      break;
    case Kind::Del:
      data_.erase(operation.key);
      break;
    case Kind::GetPrefix:
      for (auto it = data_.lower_bound(operation.key);
           it != data_.end() && it->first.starts_with(operation.key); ++it) {
        outcome.rows.push_back({it->first, it->second});
      }
      break;
    case Kind::Write:
      for (const auto& change : operation.changes) {
        switch (change.kind) {
          case Change::Kind::Set:
            data_[change.key] = nlohmann::json::parse(change.text);
            break;
          case Change::Kind::Del:
            data_.erase(change.key);
            break;
          case Change::Kind::DelPrefix: {
            // The run of keys under the prefix is found first, then erased in one call.
            auto first = data_.lower_bound(change.key);
            auto last = first;
            while (last != data_.end() && last->first.starts_with(change.key)) ++last;
            data_.erase(first, last);
            break;
          }
        }
      }
      break;
  }
}

void MemoryKV::issue(Operation operation, Completion done) {
  // Text becomes value before apply, so a Set given text stores parsed JSON.
  if (operation.text) operation.value = nlohmann::json::parse(*operation.text);
  Outcome outcome;
  const bool failed = shouldFail(operation.kind);
  if (failed) {
    outcome.error =
        std::make_exception_ptr(live::StoreError("injected failure: \"" + operation.key + "\""));
  }
  const bool read = operation.kind == Kind::Get || operation.kind == Kind::GetPrefix;
  // A failed read never applies, so it gives no value; a failed write lands only when
  // landFailedWrites is on, and its outcome then carries both the error and the effect.
  if (!failed || (landFailedWrites_ && !read)) apply(operation, outcome);
  log_.push_back({operation.kind, operation.key, std::move(operation.value), failed,
                  std::move(operation.changes)});
  if (holding_) {
    held_.emplace_back(std::move(done), std::move(outcome));
  } else {
    done(std::move(outcome));
  }
}

nlohmann::json MemoryKV::valuesUnder(const std::string& prefix) const {
  nlohmann::json values = nlohmann::json::array();
  for (auto it = data_.lower_bound(prefix); it != data_.end() && it->first.starts_with(prefix);
       ++it) {
    values.push_back(it->second);
  }
  return values;
}

void MemoryKV::release(std::size_t index) {
  if (index >= held_.size()) return;
  // Taken out and erased before done runs, so a completion that releases again sees held_ without
  // it.
  auto [done, outcome] = std::move(held_[index]);
  held_.erase(held_.begin() + static_cast<std::ptrdiff_t>(index));
  done(std::move(outcome));
}

void MemoryKV::releaseAll() {
  while (!held_.empty()) release(0);
}

std::size_t MemoryKV::count(Kind kind) const {
  return static_cast<std::size_t>(
      std::count_if(log_.begin(), log_.end(), [kind](const Entry& e) { return e.kind == kind; }));
}

}  // namespace velto::fakes
