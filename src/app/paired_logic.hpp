#pragma once

// `Paired` without its widgets: the one live client of one pairing value,
// loaded before it runs, its published state, the role lost and unpairing.

#include <functional>
#include <memory>
#include <optional>

#include "app/routing_logic.hpp"
#include "live/client.hpp"
#include "live/device.hpp"
#include "live/store.hpp"
#include "platform/executor.hpp"
#include "platform/http.hpp"
#include "platform/lifetime.hpp"
#include "platform/task.hpp"

namespace velto::app {

class PairedDevice {
 public:
  struct Callbacks {
    // Called when the role is gone; without it a revoked device stays revoked.
    std::function<void()> onLost;
    std::function<void()> onUnpaired;
    // Every state the client publishes after the first, which state() gives.
    std::function<void(const live::ClientState&)> onState;
  };

  PairedDevice(live::KV& store, platform::Executor& executor, platform::Http& http,
               live::Pairing pairing, Callbacks callbacks, StartRetryMs pauses = START_RETRY_MS);
  // Stops the client for good.
  ~PairedDevice();
  PairedDevice(const PairedDevice&) = delete;
  PairedDevice& operator=(const PairedDevice&) = delete;

  const live::Pairing& pairing() const { return pairing_; }
  live::LiveClient& client() { return *client_; }
  const std::optional<live::ClientState>& state() const { return state_; }
  // The screen stays on while the device is live and not revoked.
  bool keepAwake() const;

  // Stops the client, forgets the pairing (a failure ignored), then tells
  // onUnpaired. Asking twice unpairs once.
  void unpair();

 private:
  void onState(const live::ClientState& state);
  platform::Task<void> loseRole();
  platform::Task<void> forgetThenUnpaired();
  // Calls back on a later turn: the owner may destroy this device in the
  // callback, and the client that published must not be destroyed under it.
  void later(std::function<void()> fn);

  live::KV& store_;
  platform::Executor& executor_;
  live::Pairing pairing_;
  Callbacks callbacks_;
  std::unique_ptr<live::LiveClient> client_;
  std::optional<live::ClientState> state_;
  live::Subscription subscription_;
  bool leaving_ = false;
  platform::Lifetime lifetime_;
  // Declared last: destroyed first, so no task of the client's outlives it.
  std::unique_ptr<Retry> load_;
  platform::TaskScope scope_;
};

}  // namespace velto::app
