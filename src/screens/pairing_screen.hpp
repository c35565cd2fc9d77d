#pragma once

// "Spárovat zařízení": the screen of a device that is nothing yet. The person
// types the pairing code from the "Zařízení" page, or pastes a pairing QR's
// text, and presses "Spárovat"; the device then has an identity and waits
// for a role. Every word and state it shows comes from pairing_logic.

#include <gtkmm/box.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "live/device.hpp"
#include "live/store.hpp"
#include "platform/executor.hpp"
#include "platform/http.hpp"
#include "platform/lifetime.hpp"
#include "platform/task.hpp"
#include "screens/pairing_logic.hpp"
#include "screens/setup_frame.hpp"
#include "ui/banner.hpp"
#include "ui/button.hpp"
#include "ui/code_input.hpp"
#include "ui/input.hpp"

namespace velto::screens {

// The pairing form is never wider than this.
inline constexpr int PAIRING_FORM_MAX_WIDTH = 560;

class PairingScreen : public Gtk::Box {
 public:
  // `revoked`: the server forgot the device this was; the screen says so.
  // `onPaired` is given the identity `pair` stored, on a later turn of the
  // executor's loop and never once the screen is gone, so it may drop the
  // screen.
  PairingScreen(live::KV& store, platform::Executor& executor, platform::Http& http, bool revoked,
                std::function<void(live::Identity)> onPaired);
  ~PairingScreen() override;
  PairingScreen(const PairingScreen&) = delete;
  PairingScreen& operator=(const PairingScreen&) = delete;

  // What the form shows now.
  const PairingView& view() const { return view_; }
  bool busy() const { return busy_; }
  const std::optional<std::string>& error() const { return error_; }

  SetupFrame& frame() { return frame_; }
  SetupHeading& heading() { return heading_; }
  ui::Banner& revokedBanner() { return revoked_; }
  ui::CodeInput& codeInput() { return code_; }
  ui::Input& serverInput() { return server_; }
  ui::Banner& errorBanner() { return failure_; }
  ui::Button& pairButton() { return pair_; }

 private:
  void onCodeChanged();
  void submit();
  void redraw();
  platform::Task<void> pairWith(std::string target, std::string code);

  live::KV& store_;
  platform::Executor& executor_;
  platform::Http& http_;
  std::function<void(live::Identity)> onPaired_;

  // What was typed, and what the last pairing did.
  std::string input_;
  std::string serverText_;
  bool busy_ = false;
  std::optional<std::string> error_;
  PairingView view_;
  bool capping_ = false;

  SetupFrame frame_;
  SetupHeading heading_;
  ui::Banner revoked_;
  MaxWidth formWidth_;
  Gtk::Box form_;
  ui::CodeInput code_;
  ui::Input server_;
  ui::Banner failure_;
  ui::Button pair_;

  platform::Lifetime lifetime_;
  // Last, so that it goes first: a pairing under way never outlives the screen.
  std::unique_ptr<platform::TaskScope> scope_;
};

}  // namespace velto::screens
