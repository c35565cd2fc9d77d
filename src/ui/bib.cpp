/*
 * Draws a start number as a rounded plate whose height comes from the size's kit dimensions and
 * whose width fits the shaped number, never under the size's minimum. The Pango layout and the
 * plate width are cached and dropped together by forgetLayout whenever the number, size, style or
 * screen changes; the size requests and on_draw all read from that cache. Live, muted and struck
 * only change colours, the strike line and the spoken name, so they redraw without a resize.
 */
#include "ui/bib.hpp"

#include <gtk/gtk-a11y.h>
#include <gtk/gtk.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>

#include "ui/a11y.hpp"
#include "ui/draw.hpp"
#include "ui/fonts.hpp"
#include "ui/language.hpp"
#include "ui/strings.hpp"

namespace velto::ui {

namespace {

// Passed to ExtraClassInit so the class gets a plain widget accessible with a static role.
void bibClassInit(void* klass, void*) {
  a11y::install(klass, GTK_TYPE_WIDGET_ACCESSIBLE, ATK_ROLE_STATIC);
}

}  // namespace

// Xl and any value outside the switch map to kit::bib::XL.
const kit::bib::Size& bibSize(BibSize size) {
  switch (size) {
    case BibSize::Xs:
      return kit::bib::XS;
    case BibSize::Sm:
      return kit::bib::SM;
    case BibSize::Md:
      return kit::bib::MD;
    case BibSize::Lg:
      return kit::bib::LG;
    case BibSize::Xl:
      break;
  }
  return kit::bib::XL;
}

Glib::ustring bibSpokenLabel(const Glib::ustring& number, bool live, bool struck) {
  std::string said = fill(S.number, number.raw());
  if (live) said += std::string(", ") + S.live;
  if (struck) said += std::string(", ") + S.struck;
  return said;
}

Bib::Bib(const Glib::ustring& number, BibSize size)
    : Glib::ObjectBase("VeltoBib"),
      Glib::ExtraClassInit(&bibClassInit),
      number_(number),
      size_(size) {
  // Without a window of its own the widget paints into its parent's window.
  set_has_window(false);
  laysOutOwnText(*this);
  get_style_context()->add_class(css::BIB);
  refresh();
}

// The integer is only turned into its decimal text, so 7 and "7" give the same plate.
Bib::Bib(int number, BibSize size) : Bib(Glib::ustring(std::to_string(number)), size) {}

// Setting what is already there draws and lays out nothing.
void Bib::setNumber(const Glib::ustring& number) {
  if (number == number_) return;
  number_ = number;
  forgetLayout();
  refresh();
  queue_resize();
}

void Bib::setSize(BibSize size) {
  if (size == size_) return;
  // The spoken name does not depend on the size, so refresh is not called; only the caches and the
  // size request change.
  size_ = size;
  forgetLayout();
  queue_resize();
}

void Bib::setLive(bool live) {
  if (live == live_) return;
  live_ = live;
  refresh();
}

void Bib::setMuted(bool muted) {
  if (muted == muted_) return;
  muted_ = muted;
  refresh();
}

void Bib::setStruck(bool struck) {
  if (struck == struck_) return;
  struck_ = struck;
  refresh();
}

void Bib::refresh() {
  a11y::setName(*this, bibSpokenLabel(number_, live_, struck_));
  queue_draw();
}

// For example, a plate 40 px high with a numberShare of 0.57 gives a 22.8 px number.
double Bib::numberPx() const {
  const kit::bib::Size& dims = bibSize(size_);
  return dims.height * dims.numberShare;
}

// Both caches go together because the width is measured from the layout; dropping only one would
// keep a width for the old text or font.
void Bib::forgetLayout() {
  layout_.reset();
  plateWidth_.reset();
}

// The widget's fonts follow the screen's settings and its style.
void Bib::on_style_updated() {
  Gtk::Widget::on_style_updated();
  forgetLayout();
}

void Bib::on_screen_changed(const Glib::RefPtr<Gdk::Screen>& previous) {
  Gtk::Widget::on_screen_changed(previous);
  forgetLayout();
}

// Built on demand with the Num role font at an absolute pixel size, so the figures follow the
// plate height rather than the font-size setting.
Glib::RefPtr<Pango::Layout> Bib::numberLayout() {
  if (layout_) return layout_;
  auto layout = create_pango_layout(number_);
  Pango::FontDescription face = roleFont(FontRole::Num, true);
  face.set_absolute_size(numberPx() * PANGO_SCALE);
  layout->set_font_description(face);
  Pango::AttrList attrs;
  Pango::Attribute features = Pango::Attribute::create_attr_font_features(font::FEATURES);
  attrs.insert(features);
  layout->set_attributes(attrs);
  layout_ = layout;
  return layout;
}

// Width is the text's pixel width plus padding on both sides (PAD_SHARE of the height) plus both
// frame strokes, rounded up and never below minWidth. It is const for the size vfuncs and casts
// const away only to fill the mutable caches.
int Bib::plateWidth() const {
  if (plateWidth_) return *plateWidth_;
  const kit::bib::Size& dims = bibSize(size_);
  auto layout = const_cast<Bib*>(this)->numberLayout();
  int textWidth = 0, textHeight = 0;
  layout->get_pixel_size(textWidth, textHeight);
  const double pad = kit::bib::PAD_SHARE * dims.height;
  plateWidth_ =
      std::max(dims.minWidth, static_cast<int>(std::ceil(textWidth + 2 * pad + 2 * dims.frame)));
  return *plateWidth_;
}

// Constant size: each request returns plateWidth and the size's height, whatever the other
// dimension offered.
Gtk::SizeRequestMode Bib::get_request_mode_vfunc() const {
  return Gtk::SIZE_REQUEST_CONSTANT_SIZE;
}

void Bib::get_preferred_width_vfunc(int& minimum, int& natural) const {
  minimum = natural = plateWidth();
}

void Bib::get_preferred_height_vfunc(int& minimum, int& natural) const {
  minimum = natural = bibSize(size_).height;
}

void Bib::get_preferred_width_for_height_vfunc(int, int& minimum, int& natural) const {
  minimum = natural = plateWidth();
}

void Bib::get_preferred_height_for_width_vfunc(int, int& minimum, int& natural) const {
  minimum = natural = bibSize(size_).height;
}

bool Bib::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const kit::bib::Size& dims = bibSize(size_);
  const double w = plateWidth();
  const double h = dims.height;
  // The plate keeps its size; a taller or wider allocation centres it.
  const double x0 = std::floor((get_allocated_width() - w) / 2);
  const double y0 = std::floor((get_allocated_height() - h) / 2);
  // Live wins over muted and struck for the colours; a struck plate still gets its line even while
  // live.
  const bool quiet = muted_ || struck_;
  const Rgba face = live_ ? color::LIVE : color::SHEET;
  const Rgba frame = live_ ? color::LIVE : quiet ? color::RULE_2 : color::INK;
  const Rgba ink = live_ ? color::ON_BLUE : quiet ? color::INK_3 : color::INK;

  // The stroke is centred on the path, so the rectangle is inset by half the frame and the radius
  // shrunk by the same amount, keeping the outer edge at the plate's size.
  const double half = dims.frame / 2;
  roundedRect(cr, x0 + half, y0 + half, w - dims.frame, h - dims.frame, kit::bib::RADIUS - half);
  setSource(cr, face);
  cr->fill_preserve();
  cr->set_line_width(dims.frame);
  setSource(cr, frame);
  cr->stroke();

  auto layout = numberLayout();
  Pango::Rectangle logical = layout->get_logical_extents();
  const double tw = logical.get_width() / double(PANGO_SCALE);
  const double th = logical.get_height() / double(PANGO_SCALE);
  // Line height 1: the em box is centred on the plate.
  const double tx = x0 + (w - tw) / 2;
  const double ty = y0 + (h - th) / 2;
  setSource(cr, ink);
  cr->move_to(tx, ty);
  layout->show_in_cairo_context(cr);

  // The line is centred on the font's own strikethrough band, measured up from the baseline, but
  // uses the kit's thickness as a share of the number size and spans the logical text width.
  if (struck_) {
    Pango::FontMetrics metrics = layout->get_context()->get_metrics(
        layout->get_font_description(), layout->get_context()->get_language());
    const double baseline = ty + layout->get_baseline() / double(PANGO_SCALE);
    const double thickness = kit::bib::STRIKE_EM * numberPx();
    const double middle = baseline - metrics.get_strikethrough_position() / double(PANGO_SCALE) +
                          metrics.get_strikethrough_thickness() / double(PANGO_SCALE) / 2;
    cr->rectangle(tx, middle - thickness / 2, tw, thickness);
    cr->fill();
  }
  // Returning false lets any other draw handlers run after this one.
  return false;
}

}  // namespace velto::ui
