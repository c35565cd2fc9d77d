/*
 * Builds one live client from a stored pairing, loads it under a retry and then runs it, and
 * passes its states back to the owner. The constructor subscribes before it copies the client's
 * current state, so no state published in between is missed. A revoked state and unpair() share
 * the leaving_ flag, so only the first of them goes on to forget the pairing. Every callback made
 * after forgetting goes through later(), so it runs on a later executor turn.
 */
#include "app/paired_logic.hpp"

#include <string>
#include <utility>

#include "platform/cancel.hpp"

namespace velto::app {

PairedDevice::PairedDevice(live::KV& store, platform::Executor& executor, platform::Http& http,
                           live::Pairing pairing, Callbacks callbacks, StartRetryMs pauses)
    : store_(store),
      executor_(executor),
      pairing_(std::move(pairing)),
      callbacks_(std::move(callbacks)) {
  live::ClientOptions options;
  options.server = pairing_.server;
  options.competitionId = pairing_.competition_id;
  options.token = pairing_.token;
  options.assignment = pairing_.assignment_id;
  options.store = &store_;
  // The client's keys in the shared store are prefixed with this pairing's device id.
  options.keyPrefix = pairing_.device_id;
  client_ = std::make_unique<live::LiveClient>(std::move(options), executor_, http);
  subscription_ = client_->subscribe([this](const live::ClientState& state) { onState(state); });
  state_ = client_->state();

  // Each attempt loads the client and then starts it; a failed load is retried after pauses from
  // `pauses`, and no failure is reported.
  load_ = retrying(
      executor_,
      [this](StillWanted stillWanted) -> platform::Task<void> {
        co_await client_->load();
        if (pairing_.function == "debug") {
          // A debug device goes on as whom it last acted as; a store that
          // cannot say starts it as nobody.
          std::optional<std::string> actAs;
          // Any failure to read the stored act-as leaves actAs empty; only cancellation passes
          // through, so a cancelled retry still ends here.
          try {
            auto stored = co_await store_.get(live::actAsKey(pairing_));
            if (stored && stored->is_string()) actAs = stored->get<std::string>();
          } catch (const platform::Cancelled&) {
            throw;
          } catch (...) {
          }
          // unpair() or destruction may have cancelled the retry during the read; then the client
          // is neither told nor started.
          if (!stillWanted()) co_return;
          client_->setActAs(std::move(actAs));
        }
        if (!stillWanted()) co_return;
        // run() is spawned into scope_, which also holds the forgetting tasks.
        scope_.spawn(client_->run());
      },
      {}, pauses);
}

PairedDevice::~PairedDevice() {
  // The subscription goes first, so a stopping client calls no onState of a device being
  // destroyed; the load is stopped before the client.
  subscription_.reset();
  if (load_) load_->cancel();
  client_->stop();
}

bool PairedDevice::keepAwake() const {
  // No state yet counts as not awake.
  return state_ && state_->connection != live::Connection::Revoked;
}

void PairedDevice::unpair() {
  if (leaving_) return;
  leaving_ = true;
  // The client stops first: a write still under way would otherwise bring
  // the outbox back after it was deleted.
  load_->cancel();
  client_->stop();
  scope_.spawn(forgetThenUnpaired());
}

void PairedDevice::onState(const live::ClientState& state) {
  state_ = state;
  if (callbacks_.onState) callbacks_.onState(state);
  // A revocation starts losing the role only when onLost is set and nothing is already leaving.
  if (state.connection == live::Connection::Revoked && callbacks_.onLost && !leaving_) {
    leaving_ = true;
    scope_.spawn(loseRole());
  }
}

platform::Task<void> PairedDevice::loseRole() {
  try {
    co_await live::forgetPairing(store_, pairing_);
  } catch (const platform::Cancelled&) {
    throw;
  } catch (...) {
    // An outbox left behind is one nobody loads.
  }
  later(callbacks_.onLost);
}

platform::Task<void> PairedDevice::forgetThenUnpaired() {
  try {
    co_await live::forgetPairing(store_, pairing_);
  } catch (const platform::Cancelled&) {
    throw;
  } catch (...) {
  }
  later(callbacks_.onUnpaired);
}

void PairedDevice::later(std::function<void()> fn) {
  // An empty callback posts nothing.
  if (!fn) return;
  lifetime_.post(executor_, std::move(fn));
}

}  // namespace velto::app
