/*
 * Reads a scrolling region's vertical adjustment to tell whether its content is taller than the
 * region and whether more lies below, and signals only when either answer changes. EndFade
 * repaints on those signals and paints a gradient over the region's bottom edge after GTK has
 * drawn it. ScrollStop owns its own watch and lets the region take focus only while it overflows.
 */
#include "ui/overflow.hpp"

#include "ui/focus.hpp"

#include <cairo.h>

#include <gtkmm/adjustment.h>

#include <algorithm>

namespace velto::ui {

OverflowWatch::OverflowWatch(Gtk::ScrolledWindow& region) : region_(region) {
  auto adjustment = region.get_vadjustment();
  // Content and region size changes arrive here, scrolling through the value signal below; the
  // call after them sets the first answers.
  adjustmentChanged_ = adjustment->signal_changed().connect([this] { measure(); });
  valueChanged_ = adjustment->signal_value_changed().connect([this] { measure(); });
  measure();
}

OverflowWatch::~OverflowWatch() {
  adjustmentChanged_.disconnect();
  valueChanged_.disconnect();
}

void OverflowWatch::measure() {
  auto adjustment = region_.get_vadjustment();
  const double content = adjustment->get_upper() - adjustment->get_lower();
  const double shown = adjustment->get_page_size();
  // Example: upper 1000, value 600, page 400 gives below 0, so the content overflows by 600 but
  // nothing lies below.
  const double below = adjustment->get_upper() - (adjustment->get_value() + shown);
  // Before the region has a size there is nothing to compare.
  const bool overflows = shown > 0 && content - shown > TOLERANCE_PX;
  const bool moreBelow = overflows && below > TOLERANCE_PX;
  if (overflows == overflows_ && moreBelow == moreBelow_) return;
  overflows_ = overflows;
  moreBelow_ = moreBelow;
  changed_.emit();
}

EndFade::EndFade(Gtk::ScrolledWindow& region, OverflowWatch& watch, const Rgba& face)
    : region_(region), watch_(watch), face_(face) {
  // Connected after GTK's drawing, so the fade lies over the content already drawn.
  after_ = region.signal_draw().connect(sigc::mem_fun(*this, &EndFade::afterDraw), true);
  changed_ = watch.signalChanged().connect([this] { region_.queue_draw(); });
}

EndFade::~EndFade() {
  after_.disconnect();
  changed_.disconnect();
}

void EndFade::setFace(const Rgba& face) {
  if (face == face_) return;
  face_ = face;
  region_.queue_draw();
}

// The content runs out into the face beneath it. (A scrolled window cannot be
// drawn into a group and masked: GTK's own drawing of it breaks the group.)
bool EndFade::afterDraw(const Cairo::RefPtr<Cairo::Context>& cr) {
  if (!fading()) return false;
  cairo_t* c = cr->cobj();
  const double w = region_.get_allocated_width();
  const double h = region_.get_allocated_height();
  // Clamped so a region shorter than FADE fades over its whole height.
  const double start = std::max(0.0, h - kit::tile::FADE);
  cairo_pattern_t* fade = cairo_pattern_create_linear(0, start, 0, h);
  const double r = face_.r / 255.0, g = face_.g / 255.0, b = face_.b / 255.0;
  cairo_pattern_add_color_stop_rgba(fade, 0, r, g, b, 0);
  // From transparent at the top of the strip to the face's own alpha at the bottom edge.
  cairo_pattern_add_color_stop_rgba(fade, 1, r, g, b, face_.alpha);
  cairo_rectangle(c, 0, start, w, h - start);
  cairo_set_source(c, fade);
  cairo_fill(c);
  cairo_pattern_destroy(fade);
  return false;
}

ScrollStop::ScrollStop(Gtk::ScrolledWindow& region) : region_(region), watch_(region) {
  region.get_style_context()->add_class(css::SCROLL_STOP);
  // Applies the answer the watch measured when it was built, before any change is signalled.
  region.set_can_focus(watch_.overflows());
  changed_ = watch_.signalChanged().connect([this] { region_.set_can_focus(watch_.overflows()); });
  draw_ = region.signal_draw().connect(
      [this](const Cairo::RefPtr<Cairo::Context>& cr) {
        if (region_.has_visible_focus()) drawFocusRing(region_, cr);
        return false;
      },
      true);
}

ScrollStop::~ScrollStop() {
  changed_.disconnect();
  draw_.disconnect();
}

}  // namespace velto::ui
