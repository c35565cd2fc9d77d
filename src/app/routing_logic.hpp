#pragma once

// What the device is at start-up and after every change: still loading,
// unpaired, waiting for a role, or running one. No widget here: the window
// draws whatever situation this model is in.

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "live/device.hpp"
#include "live/store.hpp"
#include "platform/executor.hpp"
#include "platform/task.hpp"
#include "shared/live/protocol.hpp"

namespace velto::app {

// Pauses of the start-up storage retries and of the live client's load.
struct StartRetryMs {
  int64_t min = 500;
  int64_t max = 15'000;
};
inline constexpr StartRetryMs START_RETRY_MS{};

using StillWanted = std::function<bool()>;
using Attempt = std::function<platform::Task<void>(StillWanted)>;

// A retry in progress. Cancelling stops the pending pause; an attempt under
// way runs to its end but is told it is no longer wanted. Destroying it also
// destroys an attempt still under way.
class Retry {
 public:
  Retry() = default;
  ~Retry();
  Retry(const Retry&) = delete;
  Retry& operator=(const Retry&) = delete;
  void cancel();

 private:
  friend std::unique_ptr<Retry> retrying(platform::Executor&, Attempt,
                                         std::function<void(std::exception_ptr)>, StartRetryMs);
  std::shared_ptr<bool> wanted_ = std::make_shared<bool>(true);
  platform::TaskScope scope_;
};

// Runs `attempt` until it succeeds, the first at once, then after pauses of
// min doubling up to max; `onFailure` hears each failure before its pause.
std::unique_ptr<Retry> retrying(platform::Executor& executor, Attempt attempt,
                                std::function<void(std::exception_ptr)> onFailure,
                                StartRetryMs pauses = START_RETRY_MS);

template <typename T>
struct Read {
  bool done = false;
  std::optional<T> value;  // none when nothing is stored
};

enum class Situation { Loading, Paired, Waiting, Unpaired };

// The application's own state (`App`): the one store, what the device knows
// about itself, and the transitions between the four situations. Deletes and
// saves it starts run on without being waited for; their failures change
// nothing.
class AppModel {
 public:
  AppModel(live::KV& store, platform::Executor& executor);
  ~AppModel();
  AppModel(const AppModel&) = delete;
  AppModel& operator=(const AppModel&) = delete;

  // Reads pairing and identity, retrying for as long as storage fails. Called
  // again (after "Načíst znovu"), it forgets what it knew and reads anew.
  void start();
  // Told after every change of the fields below.
  void onChange(std::function<void()> onChange) { onChange_ = std::move(onChange); }

  Situation situation() const;
  const Read<live::Pairing>& pairing() const { return pairing_; }
  const Read<live::Identity>& identity() const { return identity_; }
  bool storageFailing() const { return storageFailing_; }
  bool revoked() const { return revoked_; }
  // A paired device reports a role lost only when it has an identity to wait with.
  bool mayLoseRole() const { return identity_.value.has_value(); }

  // The pairing screen paired; `identity` is stored already.
  void paired(live::Identity identity);
  // The wait screen took a role.
  void tookRole(const shared::Role& role);
  // The wait screen learnt the server no longer knows the device.
  void gone();
  // A person unpaired the device (the paired device has forgotten its pairing by then).
  void unpaired();
  // The running role was taken away; the device waits with its identity.
  void roleLost();

 private:
  void changed();
  void keep(platform::Task<void> task);

  live::KV& store_;
  platform::Executor& executor_;
  Read<live::Pairing> pairing_;
  Read<live::Identity> identity_;
  bool storageFailing_ = false;
  bool revoked_ = false;
  std::function<void()> onChange_;
  std::unique_ptr<Retry> startup_;
  // Saves and deletes nobody waits for; they outlive no model.
  platform::TaskScope background_;
};

}  // namespace velto::app
