#pragma once

#include <gtkmm/widget.h>

namespace velto::ui {

// Every word the hall shows is Czech, whatever the desktop's locale.
inline constexpr const char* DOCUMENT_LANGUAGE = "cs";

// Marks every widget that lays out text in the toplevel, and every such
// widget that ever comes into a window from now on, as Czech text: line
// breaking, hyphens, font choice and the language assistive technology reads
// from a label's text attributes.
void useDocumentLanguage(Gtk::Widget& toplevel);

// A widget of ours that lays out text of its own with a Pango layout of its
// context (drawn numbers, action words): it learns the language too, once
// it comes into a window. Called before that.
void laysOutOwnText(Gtk::Widget& widget);

}  // namespace velto::ui
