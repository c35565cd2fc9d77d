/*
 * Builds a list of judging tables: for each panel a heading with its title and category, then a
 * wrapping grid with one row per place. A place row shows the device icon if the place has a
 * device, the place's label, and a chip saying what the place does now. show() rebuilds everything
 * from scratch on each call. It clears the owned widgets and the row pointers, then makes new
 * ones, so placeRows() only lists the rows of the latest call.
 */
#include "screens/moderator/panels_list.hpp"

#include <gtkmm/flowbox.h>
#include <gtkmm/stylecontext.h>

#include "screens/moderator/moderator_style.hpp"
#include "ui/a11y.hpp"
#include "ui/tokens.hpp"

namespace velto::screens {

namespace {

// Width asked for by each place row; with a homogeneous flow box every cell takes the same width,
// so this sets how many columns fit on a line.
constexpr int PLACE_COLUMN_PX = 280;

// Picks the ink for a device icon by tone: ok and warn have their own ink, and every other tone
// falls to the error ink.
const char* deviceInk(shared::Tone tone) {
  switch (tone) {
    case shared::Tone::Ok:
      return moderator::css::INK_OK;
    case shared::Tone::Warn:
      return moderator::css::INK_WARN;
    default:
      return moderator::css::INK_ERR;
  }
}

}  // namespace

// Tables are stacked vertically, S_4 apart.
PanelsList::PanelsList() : Gtk::Box(Gtk::ORIENTATION_VERTICAL, ui::space::S_4) {}

void PanelsList::show(const std::vector<OverviewPanel>& panels) {
  using moderator::glyphOf;
  // rows_ is cleared along with parts_ so it never holds pointers to rows from an earlier call.
  rows_.clear();
  parts_.clear();
  // With no panels a single wrapped line says so and the method returns at once, leaving rows_
  // empty.
  if (panels.empty()) {
    auto& none = parts_.make<ui::Text>("Poroty zatím nemají žádnou kategorii k hodnocení.");
    none.setTone(ui::TextTone::Ink2);
    none.set_xalign(0);
    none.set_line_wrap(true);
    pack_start(none, false, false);
    show_all_children();
    return;
  }
  // Each panel becomes a section named by its title, so assistive tech can move from table to
  // table.
  for (const OverviewPanel& panel : panels) {
    auto& table = parts_.make<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, ui::space::S_2);
    ui::a11y::setRole(table, ATK_ROLE_SECTION);
    ui::a11y::setName(table, panel.title);
    auto& head = parts_.make<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, ui::space::S_2);
    auto& title = parts_.make<ui::Text>(panel.title, ui::TextVariant::Name);
    title.setSize(ui::TextSize::Sm);
    title.setElement(ui::TextElement::Heading, 3);
    head.pack_start(title, false, false);
    auto& category = parts_.make<ui::Text>(panel.category);
    category.setTone(ui::TextTone::Ink3);
    category.setSize(ui::TextSize::Xs);
    category.set_valign(Gtk::ALIGN_BASELINE);
    category.set_ellipsize(Pango::ELLIPSIZE_END);
    // The category takes the free width and ellipsizes at its end, so a long category never pushes
    // the title out.
    head.pack_start(category, true, true);
    category.set_xalign(0);
    table.pack_start(head, false, false);

    // Selection is off, so the places can't be chosen; the grid only lays them out.
    auto& places = parts_.make<Gtk::FlowBox>();
    places.set_selection_mode(Gtk::SELECTION_NONE);
    places.set_homogeneous(true);
    places.set_column_spacing(ui::space::S_5);
    // Between one and eight rows per line, limited by the width and the 280 px each row asks for.
    places.set_min_children_per_line(1);
    places.set_max_children_per_line(8);
    ui::a11y::setRole(places, ATK_ROLE_LIST);
    ui::a11y::setName(places, "Místa u stolu");
    for (const OverviewPlace& place : panel.places) {
      auto& row = parts_.make<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, ui::space::S_2);
      row.get_style_context()->add_class(moderator::css::PLACE_ROW);
      // Each row asks for 280 px by 40 px; wrapped names can make it taller.
      row.set_size_request(PLACE_COLUMN_PX, 40);
      ui::a11y::setRole(row, ATK_ROLE_LIST_ITEM);
      if (place.device) {
        // The icon and its hidden word share one cell, so every name starts
        // at the same place whether its device word is spoken or not.
        auto& device = parts_.make<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
        // glyphOf falls back to the clock glyph when the device's icon name is unknown.
        auto& icon = parts_.make<ui::Icon>(glyphOf(place.device->icon), 18);
        icon.set_size_request(20, -1);
        icon.get_style_context()->add_class(deviceInk(place.device->tone));
        // The tooltip always gives the device word, whether or not it is also spoken.
        icon.set_tooltip_text(std::string(place.device->word));
        device.pack_start(icon, false, false);
        // The hidden word is added only when placeDeviceSpoken says the device should be read out.
        if (placeDeviceSpoken(place)) {
          auto& hidden = parts_.make<ui::a11y::VisuallyHidden>(std::string(place.device->word));
          device.pack_start(hidden, false, false);
        }
        row.pack_start(device, false, false);
      }
      auto& name = parts_.make<ui::Text>(place.label, ui::TextVariant::Label);
      name.set_line_wrap(true);
      name.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
      name.set_xalign(0);
      row.pack_start(name, true, true);
      // placeChip decides tone, words and icon of the state chip; it is packed from the end so it
      // sits at the row's right edge.
      const ChipLook look = placeChip(place);
      auto& chip = parts_.make<ui::Chip>(look.tone, look.words, glyphOf(look.icon), true);
      chip.get_style_context()->add_class(moderator::css::SMALL_CHIP);
      chip.set_valign(Gtk::ALIGN_CENTER);
      row.pack_end(chip, false, false);
      places.add(row);
      // Rows are recorded in the order drawn: panel by panel, place by place.
      rows_.push_back(&row);
    }
    table.pack_start(places, false, false);
    pack_start(table, false, false);
  }
  // Shows the newly packed widgets, which start hidden under GTK.
  show_all_children();
}

}  // namespace velto::screens
