/*
 * Builds the head judge's screen: a tab shell (HeadJudgeScreen) whose section screen is rebuilt on
 * each visit, the act-for section (SeatSection) that shows either a map of places or the screen of
 * the place acted for, and the map itself (PlaceMap holding PlaceCard buttons). The live client's
 * position feeds a flow read, and each change of that read makes SeatSection::refresh recompute
 * seatMap and hand it to the desktop map, the phone map and the two maps in the panel sheet. A
 * card press goes back through pick into ActFor, and follow() swaps in a tech or plus judge screen
 * when the act-for key changes. HeadJudgeScreen owns ActFor and the results read, so both outlive
 * section rebuilds; the results count feeds the tab badge and the phone map's dock.
 */
#include "screens/head/head_judge_screen.hpp"

#include <gdk/gdkkeysyms.h>
#include <glibmm/main.h>
#include <gtkmm/stylecontext.h>

#include <algorithm>

#include "screens/css_rules.hpp"
#include "screens/head/advancer_settings.hpp"
#include "screens/moderator/moderator_screen.hpp"
#include "screens/plus/plus_judge_screen.hpp"
#include "screens/tech/tech_judge_screen.hpp"
#include "shared/live/labels.hpp"
#include "ui/a11y.hpp"
#include "ui/draw.hpp"
#include "ui/fonts.hpp"
#include "ui/tokens.hpp"

namespace velto::screens::head {

namespace {

using ui::addClass;
using ui::toggleClass;

namespace css {
constexpr const char* CARD = "velto-head-card";
constexpr const char* PICKED = "velto-head-card-picked";
constexpr const char* CODE = "velto-head-code";
constexpr const char* TABLE = "velto-head-table";
constexpr const char* DOING = "velto-head-doing";
constexpr const char* SWATCH = "velto-head-swatch";
constexpr const char* MAP = "velto-head-map";
constexpr const char* TABS = "velto-head-tabs";
}  // namespace css

// CARD_MIN_PX is the height every card asks for. CARD_COLUMN_PX is the width each card asks for in
// addTable, and sideBySidePx and the width cap in get_preferred_width_vfunc both count in it.
constexpr int CARD_MIN_PX = 112;
constexpr int CARD_COLUMN_PX = 260;

// Joins the prefix to a tint word from cardTint or the legend, so "done" becomes
// "velto-head-tint-done". That is the class headCss writes a rule for.
std::string tintClass(std::string_view tint) {
  return std::string("velto-head-tint-") + std::string(tint);
}

// The screen's stylesheet; ru is passed through to fontSize for the code and table-title sizes.
// Cards and swatches each get one rule per tint. The swatch has no "idle" rule, so an idle swatch
// keeps its base frame.
std::string headCss(int ru) {
  using namespace cssrules;
  using namespace ui;
  std::string out;
  out += rule(c(css::MAP), face(color::FLOOR));
  out += rule(c(css::CARD), face(color::SHEET) + frame(2, color::RULE_2) +
                                "border-radius: " + px(radius::LG) + ";" +
                                pad(space::S_3, space::S_4) + "background-image: none;");
  out += rule(c(css::CARD) + "." + tintClass("done"),
              face(tone::OK.tint) + "border-color: " + tone::OK.line.css() + ";");
  out +=
      rule(c(css::CARD) + "." + tintClass("judging"), "border-color: " + color::BLUE.css() + ";");
  out += rule(c(css::CARD) + "." + tintClass("unconfirmed"),
              face(tone::WARN.tint) + "border-color: " + tone::WARN.line.css() + ";");
  out += rule(c(css::CARD) + "." + tintClass("idle"),
              "border-style: dashed; border-color: " + color::RULE_2.css() + ";");
  out += rule(c(css::CARD) + "." + tintClass("nodevice"),
              "border-color: " + tone::ERR.line.css() + ";");
  // The picked card keeps its tint and gains a left bar, so picked and state show together.
  out += rule(c(css::CARD) + c(css::PICKED), leftBar(5, color::BLUE_DEEP));
  out += rule(c(css::CODE), fontSize(2, ru));
  out += rule(c(css::TABLE), fontSize(1.375, ru) + "font-weight: 700;");
  out += rule(c(css::DOING), ink(color::INK_2));
  out += rule(c(css::SWATCH),
              "min-width: 20px; min-height: 20px; border-radius: 4px;" + frame(2, color::RULE_2));
  out += rule(c(css::SWATCH) + "." + tintClass("done"),
              face(tone::OK.tint) + "border-color: " + tone::OK.line.css() + ";");
  out += rule(c(css::SWATCH) + "." + tintClass("judging"),
              face(color::SHEET) + "border-color: " + color::BLUE.css() + ";");
  out += rule(c(css::SWATCH) + "." + tintClass("unconfirmed"),
              face(tone::WARN.tint) + "border-color: " + tone::WARN.line.css() + ";");
  out += rule(c(css::SWATCH) + "." + tintClass("nodevice"),
              face(color::SHEET) + "border-color: " + tone::ERR.line.css() + ";");
  out += rule(c(css::TABS), "padding-left: 16px; padding-right: 16px;");
  // On a phone the four tabs only fit with less space at the sides; the
  // first word then stands as far in as the section's own 16 px.
  out += rule(c(ui::css::PHONE) + " " + c(css::TABS),
              "padding-left: " + px(space::S_1) + "; padding-right: " + px(space::S_1) + ";");
  // The phone map's rules go into the same sheet, so one ScreenStyle serves both maps.
  out += phoneMapCss(ru);
  return out;
}

// Turns the icon names from workGlyph and DEVICE_SAID into glyphs. Any other name, "circle-dashed"
// included, falls through to the dashed circle.
ui::Glyph glyphNamed(std::string_view name) {
  if (name == "hourglass") return ui::Glyph::Hourglass;
  if (name == "triangle-alert") return ui::Glyph::TriangleAlert;
  if (name == "circle-check") return ui::Glyph::CircleCheck;
  if (name == "wifi") return ui::Glyph::Wifi;
  if (name == "wifi-off") return ui::Glyph::WifiOff;
  if (name == "unplug") return ui::Glyph::Unplug;
  return ui::Glyph::CircleDashed;
}

}  // namespace

// ------------------------------------------------------------ PlaceCard ---

PlaceCard::PlaceCard(const MapPlace& place)
    : Glib::ObjectBase("VeltoButtonControl"),
      row_(Gtk::ORIENTATION_HORIZONTAL, ui::space::S_3),
      text_(Gtk::ORIENTATION_VERTICAL, ui::space::S_1),
      work_(place.work.tone, place.work.word, glyphNamed(workGlyph(place.work.kind)), true),
      device_(ui::Tone::Mute, "", std::nullopt, true) {
  addClass(*this, css::CARD);
  set_size_request(-1, CARD_MIN_PX);
  set_relief(Gtk::RELIEF_NONE);
  code_.set_xalign(0);
  // The figure face: the num role at its strong weight.
  {
    Pango::AttrList figures = ui::roleAttributes(ui::FontRole::Num, true);
    code_.set_attributes(figures);
  }
  addClass(code_, css::CODE);
  label_.set_xalign(0);
  label_.set_line_wrap(true);
  work_.set_halign(Gtk::ALIGN_START);
  device_.set_halign(Gtk::ALIGN_START);
  // Shown while the place has a device to name.
  device_.set_no_show_all(true);
  text_.pack_start(code_, false, false);
  text_.pack_start(label_, false, false);
  text_.pack_start(work_, false, false);
  text_.pack_start(device_, false, false);
  chevron_.set_valign(Gtk::ALIGN_CENTER);
  row_.pack_start(text_, true, true);
  row_.pack_start(chevron_, false, false);
  add(row_);
  // Fill runs before show_all_children. device_ is no-show-all, so the visibility fill sets for it
  // is left as it is.
  fill(place);
  show_all_children();
}

// Returns at once when the card already shows an equal place, so a setView with unchanged data
// does no widget work. shows_ starts empty, so the first fill always writes.
void PlaceCard::fill(const MapPlace& place) {
  if (shows_ == place) return;
  actAs_ = place.actAs;
  const std::string tint = tintClass(cardTint(place));
  // Swaps one tint class for the other. On the first fill tint_ is empty and nothing is removed.
  if (tint != tint_) {
    if (!tint_.empty()) get_style_context()->remove_class(tint_);
    addClass(*this, tint);
    tint_ = tint;
  }
  if (code_.get_text() != place.code) code_.set_text(place.code);
  label_.setContent(place.label);
  work_.setTone(place.work.tone);
  work_.setWord(place.work.word);
  work_.setIcon(glyphNamed(workGlyph(place.work.kind)));
  // Without a device the chip keeps its old words but is hidden on the next line.
  if (place.device) {
    const DeviceSaid& said = deviceSaid(*place.device);
    device_.setTone(said.tone);
    device_.setWord(std::string(said.word));
    device_.setIcon(glyphNamed(said.icon));
  }
  device_.set_visible(place.device.has_value());
  ui::a11y::setName(*this, placeCardName(place));
  // Stored last, so the early return compares against what the widgets really show.
  shows_ = place;
}

// Picked shows both as a CSS class and as the accessible selected state.
void PlaceCard::setPicked(bool picked) {
  toggleClass(*this, css::PICKED, picked);
  ui::a11y::setState(*this, ATK_STATE_SELECTED, picked);
}

// ------------------------------------------------------------- PlaceMap ---

PlaceMap::PlaceMap(std::function<void(const std::string&)> pick, bool panel)
    : pick_(std::move(pick)),
      panel_(panel),
      column_(Gtk::ORIENTATION_VERTICAL, ui::space::S_4),
      hint_(std::string(MAP_HINT)),
      tables_(Gtk::ORIENTATION_HORIZONTAL, ui::space::S_4),
      legend_() {
  addClass(*this, css::MAP);
  // No horizontal scrolling: too narrow a width stacks the tables instead (see on_size_allocate).
  set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  column_.set_border_width(ui::space::S_4);
  ui::a11y::setRole(column_, ATK_ROLE_LANDMARK);
  ui::a11y::setName(column_, std::string(MAP_NAME));
  hint_.set_xalign(0);
  hint_.set_line_wrap(true);
  // Shown only while nothing is picked, whoever shows the map.
  hint_.set_no_show_all(true);
  // Side by side, the tables start as equal columns; setStacked turns this off when it stacks
  // them.
  tables_.set_homogeneous(true);
  // In the panel the sheet's own body scrolls: the map asks for its whole
  // height.
  set_propagate_natural_height(panel_);
  column_.pack_start(hint_, false, false);
  column_.pack_start(tables_, false, false);
  if (!panel_) {
    // The legend wraps: a phone has no room for it on one line.
    legend_.set_selection_mode(Gtk::SELECTION_NONE);
    legend_.set_column_spacing(ui::space::S_4);
    legend_.set_row_spacing(ui::space::S_2);
    legend_.set_max_children_per_line(5);
    for (const auto& item : MAP_LEGEND) {
      auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, ui::space::S_2);
      auto* swatch = Gtk::make_managed<Gtk::Box>();
      addClass(*swatch, css::SWATCH);
      addClass(*swatch, tintClass(item.tint));
      swatch->set_valign(Gtk::ALIGN_CENTER);
      box->pack_start(*swatch, false, false);
      box->pack_start(*Gtk::make_managed<Gtk::Label>(std::string(item.word)), false, false);
      legend_.add(*box);
    }
    auto* codes = Gtk::make_managed<Gtk::Label>(std::string(MAP_CODES));
    codes->get_style_context()->add_class(css::DOING);
    codes->set_line_wrap(true);
    codes->set_xalign(0);
    legend_.add(*codes);
    column_.pack_end(legend_, false, false);
  }
  // Connected before the default handler, so Up and Down reach onKey before the focused card
  // handles them.
  column_.signal_key_press_event().connect(sigc::mem_fun(*this, &PlaceMap::onKey), false);
  add(column_);
  show_all_children();
}

// A pending restack captures this, so it must not run after the map is gone.
PlaceMap::~PlaceMap() {
  restack_.disconnect();
}

// The width that fits every drawn table as one column: per table a card column plus the spacing,
// plus the border on both sides. For three tables that is 3 × (260 + S_4) + 2 × S_4. With no
// tables drawn it counts as one.
int PlaceMap::sideBySidePx() const {
  const int tables = static_cast<int>(std::max<std::size_t>(drawn_.size(), 1));
  return tables * (CARD_COLUMN_PX + ui::space::S_4) + 2 * ui::space::S_4;
}

void PlaceMap::get_preferred_width_vfunc(int& minimum, int& natural) const {
  Gtk::ScrolledWindow::get_preferred_width_vfunc(minimum, natural);
  // The tables stack when there is no room for them side by side, so the
  // map never holds a window wider than one column of cards.
  minimum = std::min(minimum, CARD_COLUMN_PX + 2 * ui::space::S_4 + ui::space::S_4);
  // Stacked, it asks for no more than that either: a scrolling host gives a
  // child its natural width.
  if (stacked_) natural = minimum;
}

// Stacks when the allocated width is below sideBySidePx. The switch is deferred to an idle call,
// and at most one is pending: it applies the stacked value captured by the first allocation that
// differed.
void PlaceMap::on_size_allocate(Gtk::Allocation& allocation) {
  const bool stacked = allocation.get_width() < sideBySidePx();
  if (stacked != stacked_ && !restack_.connected()) {
    // Laid out again after this allocation, never inside it.
    restack_ = Glib::signal_idle().connect([this, stacked] {
      setStacked(stacked);
      return false;
    });
  }
  Gtk::ScrolledWindow::on_size_allocate(allocation);
}

// Raw pointers in the order addTable made the cards: table by table, then place by place. The map
// keeps ownership.
std::vector<PlaceCard*> PlaceMap::cards() {
  std::vector<PlaceCard*> out;
  for (auto& card : cards_) out.push_back(card.get());
  return out;
}

void PlaceMap::setStacked(bool stacked) {
  stacked_ = stacked;
  tables_.set_orientation(stacked ? Gtk::ORIENTATION_VERTICAL : Gtk::ORIENTATION_HORIZONTAL);
  // Equal columns side by side; stacked, each table only as tall as its places.
  tables_.set_homogeneous(!stacked);
}

// The hint shows only on the main map and only while nothing is picked. When both the seat map and
// the pick equal what was last drawn, nothing is redrawn.
void PlaceMap::setView(const shared::FlowView& view, const std::string& picked) {
  hint_.set_visible(!panel_ && picked.empty());
  const auto tables = seatMap(&view);
  if (tables == drawn_ && picked == drawnPicked_) return;
  // The same tables with as many places each take the new words in place:
  // the card in focus keeps it, the map its scroll.
  const bool sameShape =
      tables.size() == parts_.size() &&
      std::equal(tables.begin(), tables.end(), drawn_.begin(),
                 [](const auto& a, const auto& b) { return a.places.size() == b.places.size(); });
  drawn_ = tables;
  drawnPicked_ = picked;
  // Any other shape throws away every table and card, and focus and scroll go with them. For
  // example, tables of 4 and 3 places becoming 5 and 3 rebuilds both tables, while new words in
  // the same counts only refill the cards.
  if (!sameShape) {
    // Boxes leave tables_ first. The cards are owned here, not by their grids, so they go before
    // the parts whose boxes hold the managed title, doing line and grid.
    for (auto& part : parts_) tables_.remove(*part.box);
    cards_.clear();
    parts_.clear();
    for (const auto& table : tables) addTable(table);
  }
  // Walks cards_ in the same order addTable filled it, so card number n is always the nth place
  // across the tables.
  std::size_t card = 0;
  for (std::size_t t = 0; t < tables.size(); ++t) {
    const MapTable& table = tables[t];
    TablePart& part = parts_[t];
    part.title->setContent(tableTitle(table));
    part.doing->setContent(table.doing);
    ui::a11y::setName(*part.grid, "Stůl " + std::to_string(table.table));
    for (const auto& place : table.places) {
      PlaceCard& shown = *cards_[card++];
      shown.fill(place);
      // At most one card is picked: the one whose act-as equals picked. With an empty pick, none
      // is.
      shown.setPicked(place.actAs == picked);
    }
  }
}

// The title, doing line and grid are managed and belong to the box. The box is held by its
// TablePart, and the cards are held by cards_.
void PlaceMap::addTable(const MapTable& table) {
  TablePart part;
  part.box = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, ui::space::S_2);
  part.title = Gtk::make_managed<ui::Text>(tableTitle(table));
  part.title->set_xalign(0);
  part.title->setElement(ui::TextElement::Heading, 3);
  addClass(*part.title, css::TABLE);
  part.doing = Gtk::make_managed<ui::Text>(table.doing);
  part.doing->set_xalign(0);
  part.doing->set_line_wrap(true);
  addClass(*part.doing, css::DOING);
  part.grid = Gtk::make_managed<Gtk::FlowBox>();
  Gtk::FlowBox& grid = *part.grid;
  grid.set_selection_mode(Gtk::SELECTION_NONE);
  grid.set_homogeneous(true);
  grid.set_min_children_per_line(1);
  grid.set_max_children_per_line(4);
  grid.set_row_spacing(10);
  grid.set_column_spacing(10);
  ui::a11y::setRole(grid, ATK_ROLE_LIST);
  for (const auto& place : table.places) {
    auto card = std::make_unique<PlaceCard>(place);
    card->set_size_request(CARD_COLUMN_PX, CARD_MIN_PX);
    PlaceCard* raw = card.get();
    // Reads actAs at press time, so a card that fill has given another place picks the new one.
    card->signal_clicked().connect([this, raw] { pick_(raw->actAs()); });
    grid.add(*card);
    // FlowBox wraps each card in a child of its own. Making that wrapper unfocusable keeps focus
    // on the card button, which onKey looks for.
    if (auto* child = card->get_parent()) child->set_can_focus(false);
    cards_.push_back(std::move(card));
  }
  part.box->pack_start(*part.title, false, false);
  part.box->pack_start(*part.doing, false, false);
  part.box->pack_start(grid, false, false);
  // Expanding lets side-by-side tables share the width.
  tables_.pack_start(*part.box, true, true);
  // The map's show_all_children ran at construction, so a table added later must show itself.
  part.box->show_all();
  parts_.push_back(std::move(part));
}

// Up and Down move focus through cards_ in creation order, from one table's last card into the
// next table's first. At either end the key is still consumed. Other keys, or no focused card,
// pass the event on.
bool PlaceMap::onKey(GdkEventKey* event) {
  if (event->keyval != GDK_KEY_Up && event->keyval != GDK_KEY_Down) return false;
  for (std::size_t i = 0; i < cards_.size(); ++i) {
    if (!cards_[i]->has_focus()) continue;
    if (event->keyval == GDK_KEY_Up && i > 0) cards_[i - 1]->grab_focus();
    if (event->keyval == GDK_KEY_Down && i + 1 < cards_.size()) cards_[i + 1]->grab_focus();
    return true;
  }
  return false;
}

// ---------------------------------------------------------- SeatSection ---

SeatSection::SeatSection(platform::Executor& executor, live::LiveClient& client,
                         judge::ActFor& actFor, std::function<void()> openResults)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      executor_(executor),
      client_(client),
      actFor_(actFor),
      openResults_(std::move(openResults)),
      read_(executor, client, client.state().position),
      loading_(6),
      error_(std::string_view{}),
      empty_(std::string(MAP_EMPTY_TITLE), std::string(MAP_EMPTY_TEXT), ui::Glyph::MapPin),
      map_([this](const std::string& p) { pick(p); }, false),
      phoneMap_([this](const std::string& p) { pick(p); }, [this] { openResults_(); }),
      phone_(*this),
      panel_(executor, [this] { panel_.setOpen(false, *this); }),
      panelMap_([this](const std::string& p) { pick(p); }, true),
      panelPhoneMap_([this](const std::string& p) { pick(p); },
                     [this] {
                       // The sheet closes first, then results open; openResults_ defers the switch
                       // itself.
                       panel_.setOpen(false, *this);
                       openResults_();
                     },
                     true),
      stale_(*this) {
  set_vexpand(true);
  // refresh keeps at most one of these five visible, and none while a place is acted for; then
  // place_ fills the section.
  pack_start(loading_, true, true);
  pack_start(error_, true, true);
  pack_start(empty_, true, true);
  pack_start(map_, true, true);
  pack_start(phoneMap_, true, true);
  panel_.setTitle(std::string(MAP_NAME));
  // The panel holds the map a phone or a tablet shows; refresh() shows one.
  panelMap_.set_no_show_all(true);
  panelPhoneMap_.set_no_show_all(true);
  // Both maps sit in the sheet; refresh shows the phone one or the other one, never both.
  panel_.setContent(panelMap_);
  panel_.setContent(panelPhoneMap_);
  // A new client position moves the flow read. Every read change redraws, and so does a switch
  // between phone and wider layout.
  stateSub_ =
      client_.subscribe([this](const live::ClientState& s) { read_.setPosition(s.position); });
  readSub_ = read_.subscribe([this] { refresh(); });
  phone_.signalChanged().connect([this](bool) { refresh(); });
  show_all_children();
  // When ActFor already holds a place, for example on returning to this tab, its screen is built
  // at once.
  follow();
}

// The place screen is removed from the box before its owner destroys it.
SeatSection::~SeatSection() {
  panel_.setOpen(false, *this);
  if (place_) remove(*place_);
  place_.reset();
}

void SeatSection::setWaiting(std::int64_t waiting) {
  phoneMap_.setWaiting(waiting);
  panelPhoneMap_.setWaiting(waiting);
}

// Closes the sheet on every pick. Picking the current place again does not re-pick; follow still
// refreshes.
void SeatSection::pick(const std::string& place) {
  panel_.setOpen(false, *this);
  // The same place keeps its note and earlier category.
  if (place != actFor_.place()) actFor_.pick(place);
  follow();
}

// The key is empty when no place is held, so clearing the pick drops the place screen. A screen is
// rebuilt only when the key differs from the one it was built for. A seat_kind of "tech" gets the
// tech screen and any other kind the plus screen. choosePlace lets the place screen open the sheet
// with the map.
void SeatSection::follow() {
  const std::string key = actFor_.place().empty() ? std::string() : actFor_.key();
  if (key != builtKey_) {
    builtKey_ = key;
    if (place_) remove(*place_);
    place_.reset();
    if (auto acting = actFor_.acting()) {
      acting->choosePlace = [this] { panel_.setOpen(true, *this); };
      if (acting->station.seat_kind == "tech") {
        place_ = std::make_unique<tech::TechJudgeScreen>(executor_, client_, std::move(acting));
      } else {
        place_ = std::make_unique<plus::PlusJudgeScreen>(executor_, client_, std::move(acting));
      }
      pack_start(*place_, true, true);
      place_->show();
    }
  }
  refresh();
}

// Stale shows while an older view is kept after a failed read. Loading shows only before the first
// view, and the error only when there is no view at all.
void SeatSection::refresh() {
  const auto view = read_.view();
  stale_.set(view && read_.error() != nullptr);
  const bool acting = place_ != nullptr;
  const auto tables = seatMap(view.get());
  loading_.set_visible(!acting && !view && !read_.error());
  error_.set_visible(!acting && !view && read_.error());
  if (!view && read_.error()) error_.setError(read_.error());
  empty_.set_visible(!acting && view && tables.empty());
  const bool phone = phone_.matches();
  map_.set_visible(!acting && view && !tables.empty() && !phone);
  phoneMap_.set_visible(!acting && view && !tables.empty() && phone);
  // Without a view the maps keep what they last drew.
  if (!view) return;
  map_.setView(*view, actFor_.place());
  phoneMap_.setTables(tables, actFor_.place());
  panelMap_.set_visible(!phone);
  panelPhoneMap_.set_visible(phone);
  panelPhoneMap_.setTables(tables, actFor_.place());
  // Set stacked on every refresh. An allocation wide enough for side by side can still unstack it
  // later through on_size_allocate.
  panelMap_.setStacked(true);
  panelMap_.setView(*view, actFor_.place());
}

// ------------------------------------------------------ HeadJudgeScreen ---

HeadJudgeScreen::HeadJudgeScreen(platform::Executor& executor, live::LiveClient& client,
                                 platform::Preferences& preferences)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      executor_(executor),
      client_(client),
      preferences_(preferences),
      style_(*this, headCss),
      actFor_([this] {
        // ActFor calls this on a change. Only the seat section follows; dynamic_cast yields null
        // for the other sections.
        if (auto* seat = dynamic_cast<SeatSection*>(content_.get())) seat->follow();
      }),
      position_(executor, client.state().position, BADGE_READ_MS, false),
      results_(executor, client, "results", position_.position()),
      tabs_("Sekce", {}, "flow"),
      phone_(*this) {
  set_vexpand(true);
  addClass(tabs_.list(), css::TABS);
  // Labels the tabs before they are packed, so the row never shows empty.
  relabel();
  tabs_.signalChanged().connect([this](const std::string& id) { open(id); });
  pack_start(tabs_, true, true);
  stateSub_ =
      client_.subscribe([this](const live::ClientState& s) { position_.setPosition(s.position); });
  // The chain runs client position, then throttled position, then results read, then relabel. The
  // tab badge follows the results without the section being open.
  positionSub_ = position_.subscribe([this] { results_.setPosition(position_.position()); });
  resultsSub_ = results_.subscribe([this] { relabel(); });
  phone_.signalChanged().connect([this](bool) { relabel(); });
  show_all_children();
  // Builds the first section, "flow" by default.
  build();
}

// The pending idle goes first, then the subscriptions whose callbacks reach members, then the
// section screen, all before the other members are destroyed.
HeadJudgeScreen::~HeadJudgeScreen() {
  openLater_.disconnect();
  stateSub_.reset();
  positionSub_.reset();
  resultsSub_.reset();
  content_.reset();
}

// Zero until the results read has a view.
std::int64_t HeadJudgeScreen::waiting() const {
  return waitingApproval(results_.view().get());
}

// Opening the current section does nothing. Otherwise the tabs are moved to it and its screen is
// rebuilt.
void HeadJudgeScreen::open(const std::string& section) {
  if (section == section_) return;
  section_ = section;
  tabs_.setValue(section);
  build();
}

void HeadJudgeScreen::build() {
  // Each visit builds the section's own screen anew; the act-for state and
  // the results read stay with this screen.
  position_.setLive(section_ == "results");
  // The old section screen is destroyed before the new one is made, so two never exist at once.
  content_.reset();
  if (section_ == "flow") {
    content_ = std::make_unique<ModeratorScreen>(executor_, client_, "head_judge", preferences_);
  } else if (section_ == "seat") {
    auto seat = std::make_unique<SeatSection>(executor_, client_, actFor_, [this] {
      // Opened once the press that asked for it is over: the section goes.
      if (!openLater_.connected()) {
        openLater_ = Glib::signal_idle().connect([this] {
          open("results");
          return false;
        });
      }
    });
    // Gives the new phone dock the current count before any results read arrives.
    seat->setWaiting(waiting());
    content_ = std::move(seat);
  } else if (section_ == "results") {
    content_ = std::make_unique<ResultsScreen>(executor_, client_, &results_);
  } else {
    content_ = std::make_unique<AdvancerSettings>(executor_, client_);
  }
  tabs_.setContent(*content_);
}

// The count goes to the seat section on every call. The tabs are rebuilt only when the phone flag
// or the count changed; labelled_ starts empty, so the first call always builds them.
void HeadJudgeScreen::relabel() {
  const std::int64_t n = waiting();
  if (auto* seat = dynamic_cast<SeatSection*>(content_.get())) seat->setWaiting(n);
  const Labels labels{phone_.matches(), n};
  // A read that brings the same count leaves the tabs as they are.
  if (labels == labelled_) return;
  labelled_ = labels;
  std::vector<ui::TabItem> items;
  for (const auto& s : HEAD_SECTIONS) {
    items.emplace_back(std::string(s.id), std::string(labels.phone ? s.phoneLabel : s.label));
  }
  // The third section is the results tab. Its spoken label adds ", ke schválení n" when n > 0.
  ui::TabItem& results = items[2];
  results.badge = n;
  results.badgeTone = ui::Tone::Warn;
  results.spoken = std::string(HEAD_SECTIONS[2].label) + badgeSpoken(n);
  tabs_.setItems(std::move(items));
  // Replacing the items resets the selection, so the current section is chosen again.
  tabs_.setValue(section_);
}

}  // namespace velto::screens::head
