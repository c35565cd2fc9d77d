#pragma once

// The width a label that may wrap asks for, read from one line of its words.

#include <glibmm/extraclassinit.h>
#include <gtk/gtk.h>
#include <gtkmm/label.h>

namespace velto::ui {

// GTK asks a label that may wrap for its narrowest width by laying its words
// out at that width: one line per word (or per few letters), each line shaped
// anew, at every change of its words. That is most of a window's layout when
// a call changes twenty labels. A label class given this reads both widths
// from its words laid out on one line: the natural width as GTK has it, the
// narrowest as the widest word (or, where words may break, the label's
// narrowest characters or its widest letter). Heights, allocation and drawing
// stay GTK's.
void measureWrapOnOneLine(GtkWidgetClass* klass);

// A plain label measured so.
class WrapLabel : public Glib::ExtraClassInit, public Gtk::Label {
 public:
  WrapLabel();
};

}  // namespace velto::ui
