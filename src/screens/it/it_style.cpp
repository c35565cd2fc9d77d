/*
 * Builds the IT screen's stylesheet and installs it, scaled by a root unit. itCss writes one rule
 * per class. Its font sizes, spacing and radii come from the ui tokens and the unit, and it
 * appends the moderator panel list's CSS. ItStyle registers one provider for the whole default
 * screen at application priority and loads it at the default unit. It reloads the provider when
 * the owner's size allocation finds window media reporting a different unit, and removes both the
 * provider and its handler on destruction.
 */
#include "screens/it/it_style.hpp"

#include <gtkmm/stylecontext.h>

#include <cmath>
#include <locale>
#include <sstream>
#include <string>

#include "screens/moderator/moderator_style.hpp"
#include "ui/css_text.hpp"
#include "ui/layout.hpp"
#include "ui/tokens.hpp"

namespace velto::screens::it {

namespace {

using ui::css_text::cls;
using ui::css_text::px;
using ui::css_text::rule;

std::string itCss(int ru) {
  using namespace ui;
  std::string out;
  out += rule(cls(RULED), "border-bottom: 1px solid " + color::RULE.css() + ";");
  out += rule(cls(RULED_LEFT), "border-left: 1px solid " + color::RULE.css() + ";");
  out += rule(cls(ERR_ROW), "background-color: " + tone::ERR.tint.css() + ";");
  out += rule(cls(MUTED_ROW), "opacity: 0.55;");
  out += rule(cls(SELF_ROW), "border-left: 4px solid " + color::BLUE.css() + ";");
  out += rule(cls(BIG_COUNT), "font-size: " + px(2.75 * ru) + "; font-weight: 800;");
  // The letter spacing is 4% of the same font size, so it scales with it.
  out += rule(cls(CODE), "font-size: " + px(type::T_2XL.px(ru)) +
                             "; letter-spacing: " + px(0.04 * type::T_2XL.px(ru)) + ";");
  out += rule(cls(QR_FRAME), "border: 1px solid " + color::RULE_2.css() + ";");
  out += rule(cls(PAD), "padding: " + px(space::S_3) + " " + px(space::S_4) + ";");
  out += rule(cls(HEAD_ROW), "color: " + tone::MUTE.ink.css() + "; font-weight: 600;");
  out += rule(cls(TILE_CELL), "border: 1px solid " + color::RULE.css() + "; border-radius: " +
                                  px(radius::MD) + "; padding: " + px(space::S_3) + ";");
  out += rule(cls(TILE_WARN), "background-color: " + tone::WARN.tint.css() +
                                  "; border-color: " + tone::WARN.line.css() + ";");
  out += rule(cls(TILE_ERR), "background-color: " + tone::ERR.tint.css() +
                                 "; border-color: " + tone::ERR.line.css() + ";");
  out += rule(cls(SQUARE), "border: 1px solid " + color::RULE_2.css() + "; border-radius: " +
                               px(radius::MD) + "; padding: " + px(space::S_2) + ";");
  out += rule(cls(SQUARE_JUDGING), "border-color: " + color::BLUE.css() + ";");
  out += rule(cls(SQUARE_DONE), "border-color: " + tone::OK.line.css() +
                                    "; background-color: " + tone::OK.tint.css() + ";");
  out += rule(cls(SQUARE_IDLE), "border-style: dashed;");
  out += rule(cls(SQUARE_ERR), "border-color: " + tone::ERR.line.css() + ";");
  out += rule(cls(DIM), "color: " + color::INK_3.css() + ";");
  // Applies the dim ink to labels nested inside a DIM widget as well as to the widget itself.
  out += rule(cls(DIM) + " label", "color: " + color::INK_3.css() + ";");
  out += rule(cls(BADGE), "border-radius: 11px; min-width: 22px; min-height: 22px;");
  out += rule(cls(BADGE_WARN),
              "background-color: " + tone::WARN.fill->css() + "; color: " + color::INK.css() + ";");
  out += rule(cls(BADGE_ERR), "background-color: " + tone::ERR.fill->css() +
                                  "; color: " + color::RAIL_INK.css() + ";");
  out += rule(cls(CHECK_OK), "color: " + tone::OK.ink.css() + ";");
  out += rule(cls(SEAT_CODE), "border: 2px solid " + color::RULE_2.css() + "; border-radius: " +
                                  px(radius::SM) + "; padding: 0 " + px(space::S_1) +
                                  "; font-size: " + px(type::T_XS.px(ru)) + "; font-weight: 700;");
  out += rule(cls(SEAT_DONE), "border-color: " + tone::OK.line.css() +
                                  "; background-color: " + tone::OK.tint.css() + ";");
  out += rule(cls(SEAT_WAIT), "border-color: " + color::BLUE.css() + ";");
  out += rule(cls(SEAT_UNCONF), "border-color: " + tone::WARN.line.css() +
                                    "; background-color: " + tone::WARN.tint.css() + ";");
  out += rule(cls(SEAT_FREE), "border-style: dashed; color: " + color::INK_3.css() + ";");
  out += rule(cls(PHONE_TILE),
              "border: 1px solid " + color::RULE.css() + "; border-radius: " + px(radius::MD) +
                  "; padding: " + px(space::S_3) + "; background-image: none; background-color: " +
                  color::SHEET.css() + "; box-shadow: none;");
  // These two-class selectors are more specific than the plain PHONE_TILE rule, so a tinted phone
  // tile keeps its warn or err background instead of the sheet colour.
  out +=
      rule(cls(PHONE_TILE) + cls(TILE_WARN), "background-color: " + tone::WARN.tint.css() +
                                                 "; border-color: " + tone::WARN.line.css() + ";");
  out += rule(cls(PHONE_TILE) + cls(TILE_ERR), "background-color: " + tone::ERR.tint.css() +
                                                   "; border-color: " + tone::ERR.line.css() + ";");
  out += rule(cls(TILE_VALUE), "font-size: " + px(type::T_XL.px(ru)) + "; font-weight: 800;");
  out += rule(cls(CODE_BOX),
              "border: 1.5px solid " + color::INK.css() + "; border-radius: " + px(radius::SM) +
                  "; padding: " + px(space::S_1) + " " + px(space::S_2) + "; font-weight: 800;");
  out += rule(cls(INK_ERR), "color: " + tone::ERR.ink.css() + ";");
  out += rule(cls(INK_WARN), "color: " + tone::WARN.ink.css() + ";");
  out += rule(cls(INK_LIVE), "color: " + color::LIVE.css() + ";");
  out += moderator::panelsListCss(ru);
  return out;
}

}  // namespace

void shrinkable(ui::Select& select) {
  // Each cell renderer of the combo ellipsizes at the end with a width of 6 characters, so a long
  // option does not force the select wide.
  for (Gtk::CellRenderer* cell : select.combo().get_cells()) {
    g_object_set(cell->gobj(), "ellipsize", PANGO_ELLIPSIZE_END, "width-chars", 6, nullptr);
  }
}

ItStyle::ItStyle(Gtk::Widget& owner) : provider_(Gtk::CssProvider::create()), owner_(owner) {
  // The provider is added for the whole default screen, so these rules reach any widget that
  // carries these classes while the style exists.
  Gtk::StyleContext::add_provider_for_screen(Gdk::Screen::get_default(), provider_,
                                             GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  // Loads once at the default unit so the rules exist before the first allocation.
  load(ui::ROOT_UNIT);
  // Allocation fires often, but load skips a unit it already has, so CSS is parsed again only when
  // the unit really changes. Nothing reloads while the owner has no window media.
  size_ = owner_.signal_size_allocate().connect([this](Gtk::Allocation&) {
    if (auto* media = ui::WindowMedia::of(owner_)) load(media->rootUnit());
  });
}

ItStyle::~ItStyle() {
  // Disconnects first, so no allocation can call load after the provider is removed.
  size_.disconnect();
  Gtk::StyleContext::remove_provider_for_screen(Gdk::Screen::get_default(), provider_);
}

void ItStyle::load(int rootUnit) {
  // The same unit as last time returns early without reparsing the stylesheet.
  if (rootUnit == loaded_) return;
  loaded_ = rootUnit;
  provider_->load_from_data(itCss(rootUnit));
}

}  // namespace velto::screens::it
