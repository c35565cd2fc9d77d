#pragma once

// `Screens`: the working surface of what the device stands for, chosen by its
// role. A role whose screen this build does not carry gets an empty surface
// inside the frame, so the bar still tells the device's state.

#include <gtkmm/box.h>

#include <memory>

#include "live/client.hpp"
#include "live/device.hpp"
#include "platform/executor.hpp"
#include "platform/preferences.hpp"
#include "platform/task.hpp"

namespace velto::app {

class Screens : public Gtk::Box {
 public:
  Screens(platform::Executor& executor, live::LiveClient& client, const live::Pairing& pairing);
  ~Screens() override;

 private:
  // Before the screen: the moderator's screen writes its view mode here.
  std::unique_ptr<platform::Preferences> preferences_;
  std::unique_ptr<Gtk::Widget> screen_;
};

}  // namespace velto::app
