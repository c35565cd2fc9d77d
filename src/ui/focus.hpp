#pragma once

// The focus ring is for the keyboard: it shows once keys move the focus and
// goes away when a pointer or a finger presses anywhere in the window.

#include <cairomm/context.h>
#include <gtkmm/gesturemultipress.h>
#include <gtkmm/window.h>

namespace velto::ui {

// Follows how one window is being used, for the life of this object.
class KeyboardFocusRings {
 public:
  explicit KeyboardFocusRings(Gtk::Window& window);
  KeyboardFocusRings(const KeyboardFocusRings&) = delete;
  KeyboardFocusRings& operator=(const KeyboardFocusRings&) = delete;

 private:
  Gtk::Window& window_;
  Glib::RefPtr<Gtk::GestureMultiPress> press_;
};

// Draws the ring of the style sheet's outline around (or, for an inset
// outline, inside) the box of `widget`, as GTK draws it on a button, for
// widgets GTK draws no ring on. Call it from a draw handler while the control
// the ring stands for has visible focus.
void drawFocusRing(Gtk::Widget& widget, const Cairo::RefPtr<Cairo::Context>& cr);

}  // namespace velto::ui
