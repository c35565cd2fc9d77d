#pragma once

// `Screens`: the working surface of what the device stands for, chosen by its
// role. A role whose screen this build does not carry gets an empty surface
// inside the frame, so the bar still tells the device's state.

#include <gtkmm/box.h>

#include "live/client.hpp"
#include "live/device.hpp"

namespace velto::app {

class Screens : public Gtk::Box {
 public:
  Screens(live::LiveClient& client, const live::Pairing& pairing);
};

}  // namespace velto::app
