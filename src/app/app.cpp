/*
 * Builds the window's content from the app model. Each change from the model schedules a single
 * route on a later turn, and route compares what the model now calls for with what is shown,
 * tearing down the old screen and building the new one only when they differ. Paired wraps a
 * paired device's client in a status frame, adds a chooser for a debug device without a station,
 * and keeps the screen awake when the device asks for it. When drawLoadingFirst was called,
 * leaving the loading screen waits for the first draw or a timeout, so the skeleton is seen first.
 */
#include "app/app.hpp"

#include <utility>

#include "app/screens.hpp"
#include "screens/it/it_overview.hpp"
#include "ui/layout.hpp"

namespace velto::app {

Paired::Paired(live::KV& store, platform::Executor& executor, platform::Http& http,
               ScreenLockFacility& lock, live::Pairing pairing, Callbacks callbacks)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), callbacks_(std::move(callbacks)), wakeLock_(lock) {
  PairedDevice::Callbacks deviceCallbacks;
  deviceCallbacks.onLost = callbacks_.onLost;
  deviceCallbacks.onUnpaired = callbacks_.onUnpaired;
  // The device's state goes to onState, which passes it to the frame and sets the wake lock again.
  deviceCallbacks.onState = [this](const live::ClientState& state) { onState(state); };
  device_ = std::make_unique<PairedDevice>(store, executor, http, std::move(pairing),
                                           std::move(deviceCallbacks));

  screens::FrameProps props;
  props.pairing = device_->pairing();
  props.state = *device_->state();
  props.onUnpair = [this] { device_->unpair(); };
  props.onDismissRefusal = [this] { device_->client().dismissRefusal(); };
  props.onDismissUnstored = [this] { device_->client().dismissUnstored(); };
  // Only a device with the "debug" function and no station gets the chooser; its two factories
  // build either a role's screens for the pairing it acts as, or a read-only IT overview for its
  // own device id.
  if (device_->pairing().function == "debug" && !device_->pairing().station) {
    live::LiveClient& client = device_->client();
    debug_ = std::make_unique<screens::debug::DebugDevice>(
        executor, store, client, device_->pairing(),
        [&executor, &client](const live::Pairing& acted) -> std::unique_ptr<Gtk::Widget> {
          return std::make_unique<Screens>(executor, client, acted);
        },
        [&executor, &client,
         self = device_->pairing().device_id]() -> std::unique_ptr<Gtk::Widget> {
          return std::make_unique<screens::it::ReadOnlyOverview>(executor, client, self);
        });
  }
  frame_ = std::make_unique<screens::StatusScreen>(
      executor, std::move(props), [this, &executor]() -> std::unique_ptr<Gtk::Widget> {
        // With a debug device, the content is the surface it chose; otherwise the role's screens
        // for this pairing.
        if (debug_) return debug_->makeSurface();
        return std::make_unique<Screens>(executor, device_->client(), device_->pairing());
      });
  frame_->setOnReload(callbacks_.onReload);
  if (debug_) {
    frame_->setDebug(debug_->who(), debug_->picker());
    debug_->setOnWho([this](const std::string& who) { frame_->setDebugWho(who); });
    debug_->setOnChosen([this] { frame_->closeDebugPanel(); });
  }
  pack_start(*frame_, Gtk::PACK_EXPAND_WIDGET);
  frame_->show();
  wakeLock_.setOn(device_->keepAwake());
}

void Paired::onState(const live::ClientState& state) {
  if (frame_) frame_->setState(state);
  // Both are checked for null because this callback is wired up before device_ and frame_ are
  // assigned in the constructor.
  wakeLock_.setOn(device_ && device_->keepAwake());
}

App::App(live::KV& store, platform::Executor& executor, platform::Http& http,
         ScreenLockFacility& lock)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      store_(store),
      executor_(executor),
      http_(http),
      lock_(lock),
      model_(store, executor) {
  loading_ = std::make_unique<AppLoading>();
  showOnly(*loading_);
  model_.onChange([this] { schedule(); });
  model_.start();
}

App::~App() {
  drawn_.disconnect();
  if (firstFrameTimer_) executor_.cancelTimer(firstFrameTimer_);
  clear();
}

// Drawn, not merely a frame of the window's clock gone by: a frame that comes
// before the display has told the window it is mapped draws nothing.
void App::on_map() {
  Gtk::Box::on_map();
  // Nothing to wait for unless the first frame is still pending; a second map while already
  // connected does not connect again.
  if (!loadingFirst_ || drawn_.connected()) return;
  drawn_ = signal_draw().connect(
      [this](const Cairo::RefPtr<Cairo::Context>&) {
        onFirstFrame();
        return false;
      },
      true);
  // If no draw comes within FIRST_FRAME_WAIT_MS (500 ms), go on as if drawn; the check skips this
  // when the draw already came.
  firstFrameTimer_ = executor_.startTimer(FIRST_FRAME_WAIT_MS, [this] {
    firstFrameTimer_ = 0;
    if (drawn_.connected()) onFirstFrame();
  });
}

// A window hidden before it drew anything shows its screen once it is back.
void App::on_unmap() {
  Gtk::Box::on_unmap();
  // Unmapped before any draw: stop waiting, so that route can build the screen once the window is
  // back.
  if (drawn_.connected()) onFirstFrame();
}

void App::onFirstFrame() {
  drawn_.disconnect();
  if (firstFrameTimer_) executor_.cancelTimer(std::exchange(firstFrameTimer_, 0));
  loadingFirst_ = false;
  // Set only by route when it wanted to leave loading before the draw; without it, nothing is
  // pending.
  if (!waitingForFirstFrame_) return;
  waitingForFirstFrame_ = false;
  // Once the frame is finished: out to the display, then the screen is built.
  lifetime_.post(executor_, [this] {
    gdk_display_flush(gtk_widget_get_display(Gtk::Widget::gobj()));
    route();
  });
}

void App::schedule() {
  if (scheduled_) return;
  scheduled_ = true;
  lifetime_.post(executor_, [this] {
    // Cleared before routing, so a change made during route schedules a further pass.
    scheduled_ = false;
    route();
  });
}

void App::route() {
  Shown next;
  // starts_ is part of Shown, so after a reload next differs from shown_ even in the same
  // situation, and the screen is rebuilt.
  next.start = starts_;
  next.situation = model_.situation();
  switch (next.situation) {
    case Situation::Loading:
      break;
    case Situation::Paired:
      next.pairing = model_.pairing().value;
      break;
    case Situation::Waiting:
      next.identity = model_.identity().value;
      break;
    case Situation::Unpaired:
      next.revoked = model_.revoked();
      break;
  }
  // Loading to loading keeps the same widget and only updates whether storage is failing.
  if (next.situation == Situation::Loading && shown_.situation == Situation::Loading && loading_) {
    shown_ = next;
    loading_->setStorageFailing(model_.storageFailing());
    return;
  }
  if (next == shown_) return;
  // Leaving loading before the first draw is deferred; shown_ stays as it is, and onFirstFrame
  // calls route again.
  if (shown_.situation == Situation::Loading && drawn_.connected()) {
    waitingForFirstFrame_ = true;
    return;
  }
  // The window's size is known by now (its first frame is drawn): the new
  // screen comes in arranged for it, not for the facts of an idle ago.
  if (ui::WindowMedia* media = ui::WindowMedia::of(*this)) media->settle();
  clear();
  shown_ = next;
  switch (next.situation) {
    case Situation::Loading:
      loading_ = std::make_unique<AppLoading>(model_.storageFailing());
      showOnly(*loading_);
      break;
    case Situation::Unpaired:
      pairingScreen_ = std::make_unique<screens::PairingScreen>(
          store_, executor_, http_, next.revoked,
          [this](live::Identity identity) { model_.paired(std::move(identity)); });
      showOnly(*pairingScreen_);
      break;
    case Situation::Waiting:
      waitScreen_ = std::make_unique<screens::WaitScreen>(
          executor_, http_, *next.identity,
          [this](const shared::Role& role) { model_.tookRole(role); }, [this] { model_.gone(); },
          [this] { model_.unpaired(); });
      showOnly(*waitScreen_);
      break;
    case Situation::Paired: {
      Paired::Callbacks callbacks;
      if (model_.mayLoseRole()) callbacks.onLost = [this] { model_.roleLost(); };
      callbacks.onUnpaired = [this] { model_.unpaired(); };
      // "Načíst znovu" starts the whole application again from its start-up read.
      callbacks.onReload = [this] {
        // Raising starts_ makes the next route differ from what is shown, so every screen is made
        // anew.
        ++starts_;
        model_.start();
      };
      paired_ = std::make_unique<Paired>(store_, executor_, http_, lock_, *next.pairing,
                                         std::move(callbacks));
      showOnly(*paired_);
      break;
    }
  }
}

void App::clear() {
  // Children are taken out of the box before the pointers that own them are reset.
  for (Gtk::Widget* child : get_children()) remove(*child);
  loading_.reset();
  pairingScreen_.reset();
  waitScreen_.reset();
  paired_.reset();
}

void App::showOnly(Gtk::Widget& widget) {
  pack_start(widget, Gtk::PACK_EXPAND_WIDGET);
  widget.show();
}

}  // namespace velto::app
