#pragma once

// Shared by the GTK suites: GTK and the hall's faces are started once for the
// whole run (see ui_support.cpp), and a test waits for the X server by
// running the main loop until what it expects has happened.

#include <pangomm/fontdescription.h>

#include <functional>
#include <string>

namespace velto::testing {

// Runs the default main context until `done` holds or `timeoutMs` passed;
// returns whether it holds.
bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 5000);

// Runs the main context until nothing is pending.
void drain();

// A style's font size in CSS px; GTK keeps it in points at 96 dpi.
double sizePx(const Pango::FontDescription& font);

// The private directory the suite's faces were written to.
const std::string& fontDirectory();

}  // namespace velto::testing
