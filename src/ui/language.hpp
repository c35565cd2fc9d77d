#pragma once

#include <gtkmm/widget.h>

namespace velto::ui {

// Every word the hall shows is Czech, whatever the desktop's locale.
inline constexpr const char* DOCUMENT_LANGUAGE = "cs";

// Marks the toplevel, everything in it and every widget that is ever put into
// a container from now on as Czech text: line breaking, font choice and the language assistive
// technology reads from a label's text attributes.
void useDocumentLanguage(Gtk::Widget& toplevel);

}  // namespace velto::ui
