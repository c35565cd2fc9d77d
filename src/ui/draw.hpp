#pragma once

// Small drawing and styling helpers the kit's widgets share.

#include <cairomm/context.h>
#include <gtkmm/label.h>
#include <gtkmm/stack.h>
#include <gtkmm/widget.h>

#include "ui/tokens.hpp"

#include <string>

namespace velto::ui {

void setSource(const Cairo::RefPtr<Cairo::Context>& cr, const Rgba& colour);

// A rectangle with every corner rounded by `r`, at most half its shorter side.
void roundedRect(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double w, double h,
                 double r);

// Adds or removes a CSS class.
void toggleClass(Gtk::Widget& widget, const std::string& name, bool on);
void addClass(Gtk::Widget& widget, const std::string& name);

// Keeps a stack's drawing area around it. A stack lays its pages out in a
// window of its own, from its own corner, and GTK joins their areas to its
// own as if they were measured from its parent's: the area then reached the
// parent's corner, and every change inside repainted all that lay between.
void keepClipAround(Gtk::Stack& stack);

// Sets a label's words. GTK lays the whole window out again for any words
// set, the same ones included, and screens set theirs at every state change.
void setText(Gtk::Label& label, const Glib::ustring& text);

}  // namespace velto::ui
