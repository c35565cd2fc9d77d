#pragma once

// Small drawing and styling helpers the kit's widgets share.

#include <cairomm/context.h>
#include <gtkmm/label.h>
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

// Sets a label's words. GTK lays the whole window out again for any words
// set, the same ones included, and screens set theirs at every state change.
void setText(Gtk::Label& label, const Glib::ustring& text);

}  // namespace velto::ui
