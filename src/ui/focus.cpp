#include "ui/focus.hpp"

#include <gtk/gtk.h>

namespace velto::ui {

KeyboardFocusRings::KeyboardFocusRings(Gtk::Window& window)
    : window_(window), press_(Gtk::GestureMultiPress::create(window)) {
  // The window starts as if a pointer had been used last.
  window_.set_focus_visible(false);
  // Seen before any control inside takes the press, and never claimed.
  press_->set_propagation_phase(Gtk::PHASE_CAPTURE);
  press_->signal_pressed().connect(
      [this](int, double, double) { window_.set_focus_visible(false); });
}

void drawFocusRing(Gtk::Widget& widget, const Cairo::RefPtr<Cairo::Context>& cr) {
  gtk_render_focus(widget.get_style_context()->gobj(), cr->cobj(), 0, 0,
                   widget.get_allocated_width(), widget.get_allocated_height());
}

}  // namespace velto::ui
