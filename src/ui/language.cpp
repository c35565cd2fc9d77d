#include "ui/language.hpp"

#include <gtk/gtk.h>

namespace velto::ui {

namespace {

void setLanguage(GtkWidget* widget) {
  pango_context_set_language(gtk_widget_get_pango_context(widget),
                             pango_language_from_string(DOCUMENT_LANGUAGE));
}

void setLanguageDeep(GtkWidget* widget, gpointer) {
  setLanguage(widget);
  if (GTK_IS_CONTAINER(widget))
    gtk_container_forall(GTK_CONTAINER(widget), setLanguageDeep, nullptr);
}

// GTK takes a widget's language from the process locale, which on a hall
// laptop may be anything. Every widget passes through parent-set before it
// lays out text, so that is where it learns the hall's language.
gboolean onParentSet(GSignalInvocationHint*, guint, const GValue* params, gpointer) {
  setLanguage(GTK_WIDGET(g_value_get_object(&params[0])));
  return TRUE;
}

}  // namespace

void useDocumentLanguage(Gtk::Widget& toplevel) {
  static const gulong hook = g_signal_add_emission_hook(
      g_signal_lookup("parent-set", GTK_TYPE_WIDGET), 0, onParentSet, nullptr, nullptr);
  static_cast<void>(hook);
  // Widgets that found their parent before the hook existed.
  setLanguageDeep(toplevel.gobj(), nullptr);
}

}  // namespace velto::ui
