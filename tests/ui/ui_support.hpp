#pragma once

// Shared by the GTK suites: GTK and the hall's faces are started once for the
// whole run (see ui_support.cpp), and a test waits for the X server by
// running the main loop until what it expects has happened.

#include <atk/atk.h>
#include <gtkmm/widget.h>
#include <gtkmm/window.h>
#include <pangomm/fontdescription.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace velto::testing {

// Runs the default main context until `done` holds or `timeoutMs` passed;
// returns whether it holds.
bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 5000);

// Runs the main context until nothing is pending, or until each window has
// drawn the frames that show what was pending while an animation goes on.
// Fails the test if the loop never runs dry within its time limit.
void drain();

// Runs the main loop for `ms` and counts the frames the window drew meanwhile.
int framesWithin(Gtk::Window& window, int ms);

// A helper program's command line under `timeout`: it ends, by force after
// `seconds`, with status 124 then.
std::vector<std::string> bounded(std::vector<std::string> argv, int seconds = 20);

// A style's font size in CSS px; GTK keeps it in points at 96 dpi.
double sizePx(const Pango::FontDescription& font);

// The paths of the suite's faces, as fontconfig knows them.
const std::vector<std::string>& fontFiles();

// Shows the window and waits until it is mapped and laid out.
bool showAndWait(Gtk::Window& window);

// A key pressed and released on the window, as the keyboard would: GTK hands
// it to the focus widget and up through its parents.
void pressKey(Gtk::Window& window, unsigned keyval);

// A pointer click at (x, y) of the widget, through the X server.
bool click(Gtk::Widget& widget, int x, int y);

// What assistive technology reads from a widget.
std::string accessibleName(Gtk::Widget& widget);
std::string accessibleDescription(Gtk::Widget& widget);
AtkRole accessibleRole(Gtk::Widget& widget);
bool accessibleState(Gtk::Widget& widget, AtkStateType state);
std::string accessibleAttribute(Gtk::Widget& widget, const std::string& name);
// The widgets the relation of this type points at.
std::vector<AtkObject*> relationTargets(Gtk::Widget& widget, AtkRelationType type);

// Waits for one whole frame of the window, in which a layout asked for runs;
// false when none came within the deadline.
bool oneFrame(Gtk::Window& window);

// Every widget drawn under `widget`, itself included, depth first.
std::vector<Gtk::Widget*> widgetsUnder(Gtk::Widget& widget);

// Counts the widgets under a root, as they stand when it is made, that are
// destroyed from then on.
class Departures {
 public:
  explicit Departures(Gtk::Widget& root);
  int count() const { return *count_; }
  // The widgets under the root when it was made, depth first.
  const std::vector<Gtk::Widget*>& before() const { return before_; }

 private:
  // Shared with the widgets' handlers, which may outlive the counter.
  std::shared_ptr<int> count_ = std::make_shared<int>(0);
  std::vector<Gtk::Widget*> before_;
};

}  // namespace velto::testing
