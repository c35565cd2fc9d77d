#pragma once

// "Čeká na přidělení": a paired device without a role. It asks the server
// who it is every few seconds (WaitAsking) and goes into a role as soon as it
// has one; with several, the person holding it picks. When its competition
// is over it stops asking and offers unpairing. Every word it shows comes
// from wait_logic.

#include <gtkmm/box.h>

#include <functional>
#include <memory>
#include <vector>

#include "live/client.hpp"
#include "live/device.hpp"
#include "platform/executor.hpp"
#include "platform/http.hpp"
#include "platform/lifetime.hpp"
#include "screens/setup_frame.hpp"
#include "screens/wait_logic.hpp"
#include "ui/banner.hpp"
#include "ui/button.hpp"
#include "ui/icons.hpp"

namespace velto::screens {

// The glyph on the dark half's stage.
inline constexpr int WAIT_GLYPH_SIZE = 96;

class WaitScreen : public Gtk::Box {
 public:
  // The callbacks come on a later turn of the executor's loop, never from
  // inside a press or an answer and never once the screen is gone, so each
  // may drop the screen. `onRole`: a role taken, by itself or picked;
  // `onGone`: the server no longer knows the device; `onUnpair`: the person
  // confirmed "Zrušit spárování".
  WaitScreen(platform::Executor& executor, platform::Http& http, live::Identity identity,
             std::function<void(shared::Role)> onRole, std::function<void()> onGone,
             std::function<void()> onUnpair);
  ~WaitScreen() override;
  WaitScreen(const WaitScreen&) = delete;
  WaitScreen& operator=(const WaitScreen&) = delete;

  const WaitView& view() const { return view_; }
  const WaitAsking& asking() const { return *asking_; }
  bool confirming() const { return confirming_; }

  SetupFrame& frame() { return frame_; }
  SetupHeading& heading() { return heading_; }
  ui::Icon& glyph() { return glyph_; }
  // The buttons of the roles to pick from, in order.
  std::vector<ui::Button*> roleButtons();
  ui::Banner& answerBanner() { return answer_; }
  ui::Button& unpairButton() { return unpair_; }
  ui::Banner& confirmBanner() { return confirm_; }
  const Gtk::Label& confirmText() const { return confirmText_; }
  ui::Button& confirmButton() { return confirmUnpair_; }
  ui::Button& keepButton() { return keep_; }

 private:
  void redraw();
  void setConfirming(bool confirming);
  // Tells the App on a later turn of the loop.
  void later(std::function<void()> fn);

  platform::Executor& executor_;
  live::Identity identity_;
  std::function<void(shared::Role)> onRole_;
  std::function<void()> onUnpair_;
  WaitView view_;
  bool confirming_ = false;
  std::vector<shared::Role> shownRoles_;

  SetupFrame frame_;
  ui::Icon glyph_;
  SetupHeading heading_;
  Gtk::Box roles_;
  std::vector<std::unique_ptr<ui::Button>> roleButtons_;
  ui::Banner answer_;
  ui::Button unpair_;
  ui::Banner confirm_;
  Gtk::Box confirmContent_;
  Gtk::Label confirmText_;
  WrapRow confirmActions_;
  ui::Button confirmUnpair_;
  ui::Button keep_;

  platform::Lifetime lifetime_;
  // Last, so that it goes first: no answer reaches a screen half gone.
  std::unique_ptr<WaitAsking> asking_;
  live::Subscription told_;
};

}  // namespace velto::screens
