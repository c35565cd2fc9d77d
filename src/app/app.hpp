#pragma once

// `App` and `Paired`: the window's content. The model decides the situation;
// these widgets follow it, one turn later, so that a screen whose own callback
// changed the situation is never destroyed under its feet.

#include <gtkmm/box.h>

#include <functional>
#include <memory>
#include <optional>

#include "app/app_loading.hpp"
#include "app/paired_logic.hpp"
#include "app/routing_logic.hpp"
#include "app/wake_lock_logic.hpp"
#include "live/store.hpp"
#include "platform/executor.hpp"
#include "platform/http.hpp"
#include "platform/lifetime.hpp"
#include "screens/debug/debug_device.hpp"
#include "screens/pairing_screen.hpp"
#include "screens/status_screen.hpp"
#include "screens/wait_screen.hpp"

namespace velto::app {

// A paired device: its one client and the frame around its screen. The screen
// is kept on while the device is live and not revoked.
class Paired : public Gtk::Box {
 public:
  struct Callbacks {
    std::function<void()> onLost;  // empty: a revoked device stays on the revoked page
    std::function<void()> onUnpaired;
    std::function<void()> onReload;
  };
  Paired(live::KV& store, platform::Executor& executor, platform::Http& http,
         ScreenLockFacility& lock, live::Pairing pairing, Callbacks callbacks);

  PairedDevice& device() { return *device_; }
  screens::StatusScreen& frame() { return *frame_; }
  screens::debug::DebugDevice* debug() { return debug_.get(); }
  bool keepingAwake() const { return wakeLock_.on(); }

 private:
  void onState(const live::ClientState& state);

  Callbacks callbacks_;
  WakeLock wakeLock_;
  std::unique_ptr<PairedDevice> device_;
  // A debug device's choice of whom it acts as; none for any other device.
  std::unique_ptr<screens::debug::DebugDevice> debug_;
  // Declared after the device: the screen goes before the client it uses.
  std::unique_ptr<screens::StatusScreen> frame_;
};

class App : public Gtk::Box {
 public:
  App(live::KV& store, platform::Executor& executor, platform::Http& http,
      ScreenLockFacility& lock);
  ~App() override;

  // The window's first frame shows the loading skeleton, and the screen the
  // start-up read chose is built only once that frame is drawn: building and
  // laying out a role's screen takes a tenth of a second or more. Called
  // before the window is shown.
  void drawLoadingFirst() { loadingFirst_ = true; }

  AppModel& model() { return model_; }
  // What is shown now; exactly one of them.
  AppLoading* loading() { return loading_.get(); }
  screens::PairingScreen* pairingScreen() { return pairingScreen_.get(); }
  screens::WaitScreen* waitScreen() { return waitScreen_.get(); }
  Paired* paired() { return paired_.get(); }

 private:
  // What identifies the screen shown: a new value makes a new screen.
  struct Shown {
    Situation situation = Situation::Loading;
    std::optional<live::Pairing> pairing;
    std::optional<live::Identity> identity;
    bool revoked = false;
    int start = 0;  // a new start-up makes every screen anew
    bool operator==(const Shown&) const = default;
  };

  void on_map() override;
  void on_unmap() override;
  void schedule();
  void route();
  void onFirstFrame();
  void clear();
  void showOnly(Gtk::Widget& widget);

  live::KV& store_;
  platform::Executor& executor_;
  platform::Http& http_;
  ScreenLockFacility& lock_;
  AppModel model_;
  Shown shown_;
  int starts_ = 0;
  bool scheduled_ = false;
  // Until the window's first frame (`drawn_` is connected from the mapping
  // until then).
  bool loadingFirst_ = false;
  bool waitingForFirstFrame_ = false;
  sigc::connection drawn_;
  // A window mapped under another may not draw until uncovered; its screen
  // (and the role's work with it) does not wait for that longer than this.
  static constexpr int64_t FIRST_FRAME_WAIT_MS = 500;
  platform::Executor::TimerId firstFrameTimer_ = 0;
  platform::Lifetime lifetime_;
  std::unique_ptr<AppLoading> loading_;
  std::unique_ptr<screens::PairingScreen> pairingScreen_;
  std::unique_ptr<screens::WaitScreen> waitScreen_;
  std::unique_ptr<Paired> paired_;
};

}  // namespace velto::app
