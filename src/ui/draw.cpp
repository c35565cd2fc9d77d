/*
 * Small cairo and GTK helpers: colour conversion, rounded-rectangle paths, CSS class switches, a
 * fix for a stack's clip, and a label setter that skips unchanged text.
 */
#include "ui/draw.hpp"

#include <algorithm>
#include <cmath>

namespace velto::ui {

void setSource(const Cairo::RefPtr<Cairo::Context>& cr, const Rgba& c) {
  // Channels are held as 0–255 and divided into cairo's 0–1 range; alpha is passed as it stands.
  cr->set_source_rgba(c.r / 255.0, c.g / 255.0, c.b / 255.0, c.alpha);
}

void roundedRect(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double w, double h,
                 double r) {
  // A 40×10 box with r=8 gets r=5, so the short sides become half-circles; a negative r becomes 0.
  r = std::clamp(r, 0.0, std::min(w, h) / 2);
  // The first arc would otherwise join the previous current point with a line.
  cr->begin_new_sub_path();
  cr->arc(x + w - r, y + r, r, -M_PI / 2, 0);
  cr->arc(x + w - r, y + h - r, r, 0, M_PI / 2);
  cr->arc(x + r, y + h - r, r, M_PI / 2, M_PI);
  cr->arc(x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cr->close_path();
}

void toggleClass(Gtk::Widget& widget, const std::string& name, bool on) {
  auto style = widget.get_style_context();
  if (on) {
    style->add_class(name);
  } else {
    style->remove_class(name);
  }
}

void addClass(Gtk::Widget& widget, const std::string& name) {
  widget.get_style_context()->add_class(name);
}

void keepClipAround(Gtk::Stack& stack) {
  // Connected after the default handler (the trailing true), so the allocation and the page's clip
  // are already set.
  stack.signal_size_allocate().connect(
      [&stack](Gtk::Allocation& allocation) {
        GdkRectangle clip = *allocation.gobj();
        if (Gtk::Widget* page = stack.get_visible_child()) {
          GdkRectangle pageClip;
          gtk_widget_get_clip(page->gobj(), &pageClip);
          // Shifts the page's clip by the stack's position, into the parent's coordinates the
          // allocation uses.
          pageClip.x += allocation.get_x();
          pageClip.y += allocation.get_y();
          gdk_rectangle_union(&clip, &pageClip, &clip);
        }
        gtk_widget_set_clip(GTK_WIDGET(stack.gobj()), &clip);
      },
      true);
}

void setText(Gtk::Label& label, const Glib::ustring& text) {
  // Bytes, not ustring's comparison, which collates in the locale.
  if (gtk_label_get_text(label.gobj()) != text.raw()) label.set_text(text);
}

}  // namespace velto::ui
