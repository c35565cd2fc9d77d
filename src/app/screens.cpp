#include "app/screens.hpp"

namespace velto::app {

// No role's own screen is part of this build yet; each role runs in the
// frame with an empty working surface until its screen arrives.
Screens::Screens(live::LiveClient&, const live::Pairing&) : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
  set_vexpand(true);
}

}  // namespace velto::app
