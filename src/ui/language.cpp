#include "ui/language.hpp"

#include <gtk/gtk.h>

namespace velto::ui {

namespace {

GQuark textMark() {
  static const GQuark quark = g_quark_from_static_string("velto-lays-out-text");
  return quark;
}

// Widgets that lay their text out on their own Pango context. Only these
// need one: making it for every box and scroll (and looking up the style
// it takes its font from) was a tenth of the UI thread's work as screens
// were built. A text view makes contexts of its own and is not among them.
bool laysOutText(GtkWidget* widget) {
  return GTK_IS_LABEL(widget) || GTK_IS_ENTRY(widget) || GTK_IS_CELL_VIEW(widget) ||
         GTK_IS_TREE_VIEW(widget) || GTK_IS_ICON_VIEW(widget) || GTK_IS_PROGRESS_BAR(widget) ||
         GTK_IS_SCALE(widget) || GTK_IS_CALENDAR(widget) ||
         g_object_get_qdata(G_OBJECT(widget), textMark()) != nullptr;
}

// GTK gives a widget's Pango context the process locale's language when it
// makes it, and keeps the context: set once, the language stays.
void setLanguage(GtkWidget* widget) {
  PangoContext* context = gtk_widget_get_pango_context(widget);
  PangoLanguage* language = pango_language_from_string(DOCUMENT_LANGUAGE);
  // Setting it again would make every layout of the context lay out anew.
  if (pango_context_get_language(context) != language)
    pango_context_set_language(context, language);
}

void setLanguageDeep(GtkWidget* widget, gpointer) {
  if (laysOutText(widget)) setLanguage(widget);
  if (GTK_IS_CONTAINER(widget))
    gtk_container_forall(GTK_CONTAINER(widget), setLanguageDeep, nullptr);
}

// GTK takes a widget's language from the process locale, which on a hall
// laptop may be anything. Every widget that comes into a window passes
// through hierarchy-changed, so that is where it learns the hall's language
// (a layout made before lays itself out anew when its context changes). Not
// earlier: making the context computes the widget's style, which outside a
// window is thrown away as the widget comes into one, and screens are built
// from the leaves up.
gboolean onHierarchyChanged(GSignalInvocationHint*, guint, const GValue* params, gpointer) {
  auto* widget = GTK_WIDGET(g_value_get_object(&params[0]));
  if (laysOutText(widget) && gtk_widget_is_toplevel(gtk_widget_get_toplevel(widget))) {
    setLanguage(widget);
  }
  return TRUE;
}

}  // namespace

void useDocumentLanguage(Gtk::Widget& toplevel) {
  static const gulong hook =
      g_signal_add_emission_hook(g_signal_lookup("hierarchy-changed", GTK_TYPE_WIDGET), 0,
                                 onHierarchyChanged, nullptr, nullptr);
  static_cast<void>(hook);
  // Widgets that found their parent before the hook existed.
  setLanguageDeep(toplevel.gobj(), nullptr);
}

void laysOutOwnText(Gtk::Widget& widget) {
  g_object_set_qdata(G_OBJECT(widget.gobj()), textMark(), GINT_TO_POINTER(1));
}

}  // namespace velto::ui
