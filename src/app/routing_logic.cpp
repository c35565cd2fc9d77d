/*
 * Retries work with growing pauses and holds the application's model of which situation the device
 * is in. retrying() spawns retryLoop into the Retry's own scope and shares a heap flag with it;
 * cancel() or destruction clears the flag, so the loop and a running attempt learn they are no
 * longer wanted. AppModel::start runs the pairing and identity reads together under such a retry,
 * and every transition sets its fields and then calls changed(), the only caller of onChange_.
 * Saves and deletes go through keep(), which awaits them in background_ and swallows every failure
 * except cancellation.
 */
#include "app/routing_logic.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/async.hpp"
#include "platform/cancel.hpp"
#include "platform/wakeup.hpp"

namespace velto::app {

namespace {

platform::Task<void> retryLoop(platform::Executor& executor, Attempt attempt,
                               std::function<void(std::exception_ptr)> onFailure,
                               StartRetryMs pauses, std::shared_ptr<bool> wanted,
                               platform::CancelToken token) {
  // Captures the shared flag, not the Retry, so the check still answers after the Retry is
  // destroyed.
  StillWanted stillWanted = [wanted] { return *wanted; };
  int64_t pause = pauses.min;
  for (;;) {
    std::exception_ptr failure;
    try {
      co_await attempt(stillWanted);
      co_return;
    } catch (...) {
      failure = std::current_exception();
    }
    // A failure after cancelling is neither reported nor retried.
    if (!*wanted) co_return;
    if (onFailure) onFailure(failure);
    co_await platform::sleep(executor, pause, token);
    // Checked again after the pause, so a cancel during it ends the loop before another attempt.
    if (!*wanted) co_return;
    // With the defaults the pauses are 500, 1000, 2000, 4000, 8000, then 15000 (16000 capped) for
    // every later failure.
    pause = std::min(pause * 2, pauses.max);
  }
}

}  // namespace

Retry::~Retry() {
  *wanted_ = false;
}

void Retry::cancel() {
  *wanted_ = false;
  scope_.cancel();
}

std::unique_ptr<Retry> retrying(platform::Executor& executor, Attempt attempt,
                                std::function<void(std::exception_ptr)> onFailure,
                                StartRetryMs pauses) {
  auto retry = std::make_unique<Retry>();
  // The first attempt starts at once; the loop gets the Retry's flag and its scope's cancel token.
  retry->scope_.spawn(retryLoop(executor, std::move(attempt), std::move(onFailure), pauses,
                                retry->wanted_, retry->scope_.token()));
  return retry;
}

AppModel::AppModel(live::KV& store, platform::Executor& executor)
    : store_(store), executor_(executor) {}

AppModel::~AppModel() {
  // Ends the start-up retry before any member, background_ included, is destroyed.
  startup_.reset();
}

void AppModel::start() {
  // An earlier start is cancelled and all fields reset, so listeners see Loading before the new
  // reads begin.
  if (startup_) startup_->cancel();
  pairing_ = {};
  identity_ = {};
  storageFailing_ = false;
  revoked_ = false;
  changed();
  startup_ = retrying(
      executor_,
      [this](StillWanted stillWanted) -> platform::Task<void> {
        std::optional<live::Pairing> pairing;
        std::optional<live::Identity> identity;
        std::vector<platform::Task<void>> reads;
        // The store and the output come in as parameters, not captures: a coroutine frame keeps
        // its parameters, while the temporary lambda and its captures are gone after the call.
        reads.push_back([](live::KV& store, auto& out) -> platform::Task<void> {
          out = co_await live::loadPairing(store);
        }(store_, pairing));
        reads.push_back([](live::KV& store, auto& out) -> platform::Task<void> {
          out = co_await live::loadIdentity(store);
        }(store_, identity));
        co_await platform::whenAll(executor_, std::move(reads));
        // Results are dropped if a later start() or the destruction cancelled this retry.
        if (!stillWanted()) co_return;
        storageFailing_ = false;
        pairing_ = {true, std::move(pairing)};
        identity_ = {true, std::move(identity)};
        changed();
      },
      [this](std::exception_ptr) {
        // Only the first failure of a start tells listeners; start() and a success clear the flag.
        if (storageFailing_) return;
        storageFailing_ = true;
        changed();
      });
}

Situation AppModel::situation() const {
  // Loading until both reads are done; then a pairing wins, so a stored pairing without an
  // identity is still Paired.
  if (!pairing_.done || !identity_.done) return Situation::Loading;
  if (pairing_.value) return Situation::Paired;
  if (identity_.value) return Situation::Waiting;
  return Situation::Unpaired;
}

void AppModel::paired(live::Identity identity) {
  revoked_ = false;
  identity_ = {true, std::move(identity)};
  changed();
}

void AppModel::tookRole(const shared::Role& role) {
  // Without an identity there is nothing to derive a pairing from, and nothing changes.
  if (!identity_.value) return;
  live::Pairing pairing = live::pairingOf(*identity_.value, role);
  // Kept so that a restart without the network works on in the role.
  keep(live::savePairing(store_, pairing));
  // The pairing is used at once, without waiting for its save.
  pairing_ = {true, std::move(pairing)};
  changed();
}

void AppModel::gone() {
  keep(live::forgetIdentity(store_));
  identity_ = {true, std::nullopt};
  // Only the identity is dropped here; revoked_ records why the device has none.
  revoked_ = true;
  changed();
}

void AppModel::unpaired() {
  keep(live::forgetIdentity(store_));
  identity_ = {true, std::nullopt};
  pairing_ = {true, std::nullopt};
  changed();
}

void AppModel::roleLost() {
  // The identity stays, so a device that has one is Waiting again.
  pairing_ = {true, std::nullopt};
  changed();
}

void AppModel::changed() {
  if (onChange_) onChange_();
}

void AppModel::keep(platform::Task<void> task) {
  // The task is a parameter, so the coroutine frame owns it while it runs.
  background_.spawn([](platform::Task<void> task) -> platform::Task<void> {
    try {
      co_await std::move(task);
    } catch (const platform::Cancelled&) {
      throw;
    } catch (...) {
      // A failed save or delete only means the next start sees the older value.
    }
  }(std::move(task)));
}

}  // namespace velto::app
