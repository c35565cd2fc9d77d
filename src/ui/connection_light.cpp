/*
 * Shows the connection state as an icon, a word and style classes, and as a polite live region
 * named by the state's word. `refresh`, run from the constructor and on every change of state or
 * fold, swaps the classes, glyph, turning and text; when folded the visible word hides and a
 * visually hidden copy carries it. The width request reserves the widest state word, so neighbours
 * stay put.
 */
#include "ui/connection_light.hpp"

#include <gtk/gtk-a11y.h>

#include <algorithm>

#include "ui/draw.hpp"
#include "ui/fonts.hpp"
#include "ui/state_style.hpp"

namespace velto::ui {

namespace {

void lightClassInit(void* klass, void*) {
  a11y::install(klass, GTK_TYPE_CONTAINER_ACCESSIBLE, ATK_ROLE_STATUSBAR);
}

}  // namespace

Glyph lightGlyph(LightState state) {
  switch (state) {
    case LightState::Connected:
      return Glyph::CircleCheck;
    case LightState::Flaky:
      return Glyph::TriangleAlert;
    case LightState::Lost:
      return Glyph::CircleX;
    case LightState::Connecting:
      return Glyph::LoaderCircle;
    case LightState::Stale:
      break;
  }
  // Stale reaches this through the switch's break, as does any value outside the named cases.
  return Glyph::ServerCrash;
}

ConnectionLight::ConnectionLight(LightState state)
    : Glib::ObjectBase("VeltoConnectionLight"),
      Glib::ExtraClassInit(&lightClassInit),
      Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8),
      icon_(lightGlyph(state)),
      hidden_({}, false),
      state_(state) {
  get_style_context()->add_class(css::LIGHT);
  set_valign(Gtk::ALIGN_CENTER);
  icon_.set_valign(Gtk::ALIGN_CENTER);
  word_.set_single_line_mode(true);
  {
    Pango::AttrList attrs = roleAttributes(FontRole::Text, true);
    word_.set_attributes(attrs);
  }
  pack_start(icon_, Gtk::PACK_SHRINK);
  pack_start(word_, Gtk::PACK_SHRINK);
  pack_start(hidden_, Gtk::PACK_SHRINK);
  // Changes to the light's name are announced politely to a screen reader.
  a11y::setAttribute(*this, a11y::LIVE, a11y::POLITE);
  show_all_children();
  // After the children are shown these two leave show_all, so only `refresh` decides which of them
  // is visible.
  word_.set_no_show_all(true);
  hidden_.set_no_show_all(true);
  refresh();
}

void ConnectionLight::setState(LightState state) {
  // An unchanged state returns early, sparing a class swap and a needless announcement.
  if (state == state_) return;
  state_ = state;
  refresh();
}

void ConnectionLight::setOnBar(bool onBar) {
  auto style = get_style_context();
  if (onBar) {
    style->add_class(css::LIGHT_ON_BAR);
  } else {
    style->remove_class(css::LIGHT_ON_BAR);
  }
}

void ConnectionLight::setFolded(bool folded) {
  if (folded == folded_) return;
  folded_ = folded;
  auto style = get_style_context();
  if (folded) {
    style->add_class(css::LIGHT_FOLDED);
  } else {
    style->remove_class(css::LIGHT_FOLDED);
  }
  refresh();
}

void ConnectionLight::refresh() {
  const LightLabel& label = lightLabel(state_);
  for (const LightLabel& other : LIGHT_LABELS) {
    // Each state's class is set only on the current one, on both the box and the icon.
    toggleClass(*this, lightStateClass(other.key), other.key == label.key);
    toggleClass(icon_, lightIconClass(other.key), other.key == label.key);
  }
  // The state is exposed for the frame's own styling.
  a11y::setAttribute(*this, "state", std::string(label.key));

  icon_.setGlyph(lightGlyph(state_));
  // Only Connecting turns; every other state passes 0.
  icon_.setTurning(state_ == LightState::Connecting ? LIGHT_TURN_MS : 0);
  const Glib::ustring word(std::string(label.word));
  ui::setText(word_, word);
  // Both labels always carry the word, so folding or unfolding needs no new text.
  ui::setText(hidden_, word);
  word_.set_visible(!folded_);
  hidden_.set_visible(folded_);
  a11y::setName(*this, word);
}

void ConnectionLight::get_preferred_width_vfunc(int& minimum, int& natural) const {
  Gtk::Box::get_preferred_width_vfunc(minimum, natural);
  // Folded, only the icon shows, so the box's own measure stands.
  if (folded_) return;
  // The box keeps the room of the widest word, so nothing beside the light
  // moves when its word changes. Measured in the style's font as it is now.
  auto& label = const_cast<Gtk::Label&>(word_);
  auto layout = label.create_pango_layout("");
  layout->set_font_description(label.get_style_context()->get_font());
  Pango::AttrList attributes = label.get_attributes();
  layout->set_attributes(attributes);
  int widest = 0;
  for (const LightLabel& other : LIGHT_LABELS) {
    layout->set_text(Glib::ustring(std::string(other.word)));
    int w = 0;
    int h = 0;
    layout->get_pixel_size(w, h);
    widest = std::max(widest, w);
  }
  // The box without its word, then the widest word in its place.
  int wordMin = 0;
  int wordNat = 0;
  word_.get_preferred_width(wordMin, wordNat);
  // Example: box minimum 120 with a word minimum of 60 and a widest word of 90 gives 120 - 60 + 90
  // = 150; the max keeps the box's own figure when that is larger.
  minimum = std::max(minimum, minimum - wordMin + widest);
  natural = std::max(natural, natural - wordNat + widest);
}

}  // namespace velto::ui
