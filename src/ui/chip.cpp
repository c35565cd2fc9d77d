#include "ui/chip.hpp"

#include <gtk/gtk-a11y.h>
#include <gtk/gtk.h>

#include <cmath>

#include "ui/a11y.hpp"
#include "ui/draw.hpp"
#include "ui/text.hpp"

namespace velto::ui {

namespace {

void chipClassInit(void* klass, void*) {
  a11y::install(klass, GTK_TYPE_CONTAINER_ACCESSIBLE, ATK_ROLE_STATIC);
}

}  // namespace

Chip::Chip(Tone tone, const Glib::ustring& word, std::optional<Glyph> icon, bool plain)
    : Glib::ObjectBase("VeltoChip"),
      Glib::ExtraClassInit(&chipClassInit),
      icon_(icon.value_or(Glyph::Info)),
      tone_(tone),
      word_(word),
      glyph_(icon),
      plain_(plain) {
  get_style_context()->add_class(css::CHIP);
  label_.set_xalign(0);
  pack_start(icon_, Gtk::PACK_SHRINK);
  pack_start(label_, Gtk::PACK_EXPAND_WIDGET);
  icon_.set_no_show_all(true);
  label_.show();
  a11y::setLeaf(*this, true);
  set_halign(Gtk::ALIGN_START);
  signal_draw().connect(sigc::mem_fun(*this, &Chip::drawLiveBar), true);
  refresh();
}

// The live bar stands straight inside the pill's rounded left end: a frame's
// width and 3 px in, half the chip's height, centred, where the curve leaves
// it room. Drawn along the curve it would be a crescent.
std::optional<Gdk::Rectangle> Chip::liveBar() const {
  if (tone_ != Tone::Live || plain_) return std::nullopt;
  const int h = get_allocated_height();
  const int x = static_cast<int>(std::ceil(kit::chip::FRAME)) + 3;
  return Gdk::Rectangle(x, h / 4, kit::chip::LIVE_BAR, h - 2 * (h / 4));
}

bool Chip::drawLiveBar(const Cairo::RefPtr<Cairo::Context>& cr) {
  const std::optional<Gdk::Rectangle> bar = liveBar();
  if (!bar) return false;
  roundedRect(cr, bar->get_x(), bar->get_y(), bar->get_width(), bar->get_height(),
              bar->get_width() / 2.0);
  setSource(cr, color::LIVE);
  cr->fill();
  return false;
}

// Screens set a chip at every refresh; what it already shows changes nothing.
// Its tone's class taken off and put back would restyle the window and cost
// it a frame.
void Chip::setTone(Tone tone) {
  if (tone == tone_) return;
  tone_ = tone;
  refresh();
}

void Chip::setWord(const Glib::ustring& word) {
  if (word.raw() == word_.raw()) return;
  word_ = word;
  refresh();
}

void Chip::setIcon(std::optional<Glyph> icon) {
  if (icon == glyph_) return;
  glyph_ = icon;
  refresh();
}

void Chip::setPlain(bool plain) {
  if (plain == plain_) return;
  plain_ = plain;
  refresh();
}

void Chip::refresh() {
  auto style = get_style_context();
  for (Tone t : ALL_TONES) {
    if (t != tone_) style->remove_class(chipToneClass(t));
  }
  style->add_class(chipToneClass(tone_));
  if (plain_) {
    style->add_class(css::CHIP_PLAIN);
  } else {
    style->remove_class(css::CHIP_PLAIN);
  }

  // Without an icon the word stands alone, with no gap before it.
  if (glyph_) icon_.setGlyph(*glyph_);
  icon_.set_visible(glyph_.has_value());
  set_spacing(plain_ ? kit::chip::PLAIN_GAP : kit::chip::GAP);

  ui::setText(label_, word_);
  if (plain_) {
    // The word wraps; the icon stays with its first line.
    label_.set_ellipsize(Pango::ELLIPSIZE_NONE);
    label_.set_line_wrap(true);
    label_.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    label_.set_width_chars(NARROWEST_CHARS);
    icon_.set_valign(Gtk::ALIGN_START);
    set_valign(Gtk::ALIGN_START);
  } else {
    label_.set_line_wrap(false);
    label_.set_width_chars(-1);
    label_.set_ellipsize(Pango::ELLIPSIZE_END);
    icon_.set_valign(Gtk::ALIGN_CENTER);
    set_valign(Gtk::ALIGN_CENTER);
  }
  a11y::setName(*this, word_);
}

}  // namespace velto::ui
