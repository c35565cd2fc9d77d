/*
 * Builds the phone layout of the head judge's map of places, and its style sheet. phoneMap turns
 * the tables, the chosen table and the picked place into a screens::PhoneMap of words.
 * PhoneMap::draw compares that with what it last drew and either refills the existing PhoneRow
 * widgets in place or rebuilds the rows, then brings the dock's table choice and its counts up to
 * date. setTables and the choice's change signal are the two ways in. A tapped row reports its
 * actAs id through the pick callback, and the results button calls openResults.
 */
#include "screens/head/phone_map.hpp"

#include <gdk/gdkkeysyms.h>

#include <algorithm>

#include "screens/css_rules.hpp"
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
constexpr const char* ROW = "velto-head-prow";
constexpr const char* PICKED = "velto-head-prow-picked";
constexpr const char* CODE = "velto-head-pcode";
constexpr const char* LINE = "velto-head-pline";
constexpr const char* BAND = "velto-head-pband";
constexpr const char* LIST = "velto-head-plist";
constexpr const char* GROUP = "velto-head-pgroup";
constexpr const char* DOCK = "velto-head-pdock";
constexpr const char* COUNT = "velto-head-pcount";
}  // namespace css

// Sizes in pixels: a row, the coloured code box inside it, and the results button in the dock.
constexpr int ROW_PX = 64;
constexpr int CODE_W = 48;
constexpr int CODE_H = 44;
constexpr int RESULTS_PX = 64;

// Turns a tint word from the logic into the CSS class that phoneMapCss styles, e.g. "warn" becomes
// "velto-head-ptint-warn". An empty word still yields the bare prefix, so callers check for empty
// first.
std::string tint(std::string_view name) {
  return std::string("velto-head-ptint-") + std::string(name);
}

// Maps the glyph names given by phoneRowGlyph to icons. Any name not listed falls back to the
// dashed circle.
ui::Glyph glyphNamed(std::string_view name) {
  if (name == "hourglass") return ui::Glyph::Hourglass;
  if (name == "triangle-alert") return ui::Glyph::TriangleAlert;
  if (name == "circle-check") return ui::Glyph::CircleCheck;
  if (name == "wifi-off") return ui::Glyph::WifiOff;
  if (name == "unplug") return ui::Glyph::Unplug;
  return ui::Glyph::CircleDashed;
}

}  // namespace

// Builds the phone map's rules as one CSS string. ru goes to each fontSize, so the code, line and
// count text follow the root unit. The tint selectors here must match the words phoneRowTint and
// cardTint return, because rows and code boxes get those classes through tint().
std::string phoneMapCss(int ru) {
  using namespace cssrules;
  using namespace ui;
  // Selector for a code box carrying a card tint, e.g. code("done") joins the CODE class to the
  // velto-head-ptint-done class.
  const auto code = [](const char* name) { return c(css::CODE) + "." + tint(name); };
  std::string out;
  out += rule(c(css::BAND), face(color::SHEET) + pad(space::S_3, space::S_4) +
                                "border-bottom: 1px solid " + color::RULE.css() + ";");
  out += rule(c(css::LIST), face(color::FLOOR));
  out += rule(c(css::ROW), face(color::SHEET) + "border: none; border-radius: 0;" +
                               "border-bottom: 1px solid " + color::RULE.css() + ";" +
                               pad(space::S_2, space::S_4) + "background-image: none;");
  // Row tints: "warn" and "nodevice" from phoneRowTint colour the whole row. fill puts the same
  // class on the line box, which the LINE rules below use to recolour its text.
  out += rule(c(css::ROW) + "." + tint("warn"), face(tone::WARN.tint));
  out += rule(c(css::ROW) + "." + tint("nodevice"), face(tone::ERR.tint));
  // The picked place, the one the head judge acts for, gets a blue bar on its left.
  out += rule(c(css::ROW) + c(css::PICKED), leftBar(4, color::BLUE_DEEP));
  out += rule(c(css::CODE), face(color::SUNK) + frame(2, color::RULE_2) + ink(color::INK_2) +
                                "border-radius: " + px(radius::MD) + ";" + fontSize(1.25, ru));
  // Code box tints, one per word cardTint can give, matching the map legend's four tints.
  out += rule(code("done"), face(tone::OK.tint) + "border-color: " + tone::OK.line.css() + ";" +
                                ink(tone::OK.ink));
  out += rule(code("judging"), face(color::BLUE_TINT) + "border-color: " + color::BLUE.css() + ";" +
                                   ink(color::BLUE));
  out +=
      rule(code("unconfirmed"), face(tone::WARN.tint) + "border-color: " + tone::WARN.line.css() +
                                    ";" + ink(tone::WARN.ink));
  out += rule(code("nodevice"), face(color::SHEET) + "border-color: " + tone::ERR.ink.css() + ";" +
                                    ink(tone::ERR.ink));
  out += rule(c(css::LINE), ink(color::INK_2) + fontSize(0.875, ru));
  out += rule(c(css::LINE) + "." + tint("warn"), ink(tone::WARN.ink));
  out += rule(c(css::LINE) + "." + tint("nodevice"), ink(tone::ERR.ink));
  out += rule(c(css::GROUP), fontSize(0.875, ru) + "font-weight: 700;" + ink(color::INK_2) +
                                 pad(space::S_3, space::S_4));
  out += rule(c(css::DOCK), face(color::SHEET) + pad(space::S_3, space::S_4) +
                                "border-top: 1px solid " + color::RULE.css() + ";");
  // Buttons with the zaru-option class inside the dock keep only a small side padding, so more
  // table options fit across a phone.
  out += rule(c(css::DOCK) + " button.zaru-option", pad(0, space::S_2));
  // The attention count after a table option. Equal minimum width and height, with half of that as
  // radius, make a circle for a single digit.
  out += rule(c(css::COUNT), face(tone::WARN.tint) + ink(tone::WARN.ink) +
                                 "min-width: 22px; min-height: 22px; border-radius: 11px;" +
                                 "font-weight: 700;" + pad(0, space::S_1));
  return out;
}

// ------------------------------------------------------------- PhoneRow ---

PhoneRow::PhoneRow(const MapPlace& place, bool picked)
    : Glib::ObjectBase("VeltoButtonControl"),
      row_(Gtk::ORIENTATION_HORIZONTAL, ui::space::S_3),
      codeBox_(Gtk::ORIENTATION_VERTICAL),
      text_(Gtk::ORIENTATION_VERTICAL, 2),
      lineBox_(Gtk::ORIENTATION_HORIZONTAL, ui::space::S_2),
      icon_(glyphNamed(phoneRowGlyph(place)), 16) {
  // The row is a flat button of fixed height. fill adds the tint and picked classes to this same
  // widget.
  addClass(*this, css::ROW);
  set_relief(Gtk::RELIEF_NONE);
  set_size_request(-1, ROW_PX);
  // The code fills its box's height; the row stays at its own and the list
  // keeps its rows together.
  set_vexpand(false);
  addClass(codeBox_, css::CODE);
  codeBox_.set_size_request(CODE_W, CODE_H);
  codeBox_.set_valign(Gtk::ALIGN_CENTER);
  // The figure face: the num role at its strong weight.
  {
    Pango::AttrList figures = ui::roleAttributes(ui::FontRole::Num, true);
    code_.set_attributes(figures);
  }
  code_.set_valign(Gtk::ALIGN_CENTER);
  code_.set_vexpand(true);
  codeBox_.pack_start(code_, true, true);
  label_.set_xalign(0);
  label_.set_ellipsize(Pango::ELLIPSIZE_END);
  line_.set_xalign(0);
  line_.set_ellipsize(Pango::ELLIPSIZE_END);
  addClass(lineBox_, css::LINE);
  icon_.set_valign(Gtk::ALIGN_CENTER);
  lineBox_.pack_start(icon_, false, false);
  lineBox_.pack_start(line_, true, true);
  text_.set_valign(Gtk::ALIGN_CENTER);
  text_.pack_start(label_, false, false);
  text_.pack_start(lineBox_, false, false);
  chevron_.set_valign(Gtk::ALIGN_CENTER);
  row_.pack_start(codeBox_, false, false);
  row_.pack_start(text_, true, true);
  row_.pack_start(chevron_, false, false);
  add(row_);
  // fill runs before show_all_children. On a new row shows_ is empty, so every widget gets its
  // first contents here.
  fill(place, picked);
  show_all_children();
}

// Rewrites the row only when the place differs from the one last shown. The picked state is not
// part of MapPlace, so it is applied on every call. draw uses this on existing rows so that a row
// keeps its focus while its words change.
void PhoneRow::fill(const MapPlace& place, bool picked) {
  if (shows_ != place) {
    // The click handler reads actAs() when clicked, so a refilled row acts for its new place.
    actAs_ = place.actAs;
    const std::string_view rowTint = phoneRowTint(place);
    const std::string rowClass = rowTint.empty() ? std::string() : tint(rowTint);
    // The row tint goes on both the button and the line box: the ROW rules colour the background
    // and the LINE rules colour the text. The old class is removed before the new one is added, so
    // a place going from "warn" to no tint loses it.
    if (rowClass != rowTint_) {
      for (Gtk::Widget* w :
           {static_cast<Gtk::Widget*>(this), static_cast<Gtk::Widget*>(&lineBox_)}) {
        if (!rowTint_.empty()) w->get_style_context()->remove_class(rowTint_);
        if (!rowClass.empty()) addClass(*w, rowClass);
      }
      rowTint_ = rowClass;
    }
    // tint() always adds its prefix, so this class is never empty. After the first fill the code
    // box carries exactly one tint class.
    const std::string codeClass = tint(cardTint(place));
    if (codeClass != codeTint_) {
      if (!codeTint_.empty()) codeBox_.get_style_context()->remove_class(codeTint_);
      addClass(codeBox_, codeClass);
      codeTint_ = codeClass;
    }
    if (code_.get_text() != place.code) code_.set_text(place.code);
    label_.setContent(place.label);
    icon_.setGlyph(glyphNamed(phoneRowGlyph(place)));
    line_.setContent(phoneLine(place));
    ui::a11y::setName(*this, placeCardName(place));
    shows_ = place;
  }
  // Applied even when the place is unchanged, both as the PICKED class and as the accessible
  // selected state.
  toggleClass(*this, css::PICKED, picked);
  ui::a11y::setState(*this, ATK_STATE_SELECTED, picked);
}

// ------------------------------------------------------------- PhoneMap ---

PhoneMap::PhoneMap(std::function<void(const std::string&)> pick, std::function<void()> openResults,
                   bool panel)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      pick_(std::move(pick)),
      band_(Gtk::ORIENTATION_VERTICAL, 2),
      title_("", ui::TextVariant::Label),
      list_(Gtk::ORIENTATION_VERTICAL),
      heading_(std::string(PHONE_MAP_HEADING), ui::TextVariant::Label),
      dock_(Gtk::ORIENTATION_VERTICAL, ui::space::S_3),
      choice_(std::string(TABLE_CHOICE), {}, ""),
      results_("Výsledky", ui::ButtonVariant::Secondary) {
  // The band names the shown table and, under it, what that table is doing. draw sets both lines.
  addClass(band_, css::BAND);
  title_.set_xalign(0);
  title_.set_ellipsize(Pango::ELLIPSIZE_END);
  doing_.set_xalign(0);
  doing_.set_line_wrap(true);
  doing_.setTone(ui::TextTone::Ink2);
  band_.pack_start(title_, false, false);
  band_.pack_start(doing_, false, false);
  pack_start(band_, false, false);

  // The list starts with the fixed heading. drawRows adds and removes only what follows it, so the
  // heading stays on top.
  addClass(list_, css::LIST);
  ui::a11y::setRole(list_, ATK_ROLE_LIST);
  ui::a11y::setName(list_, std::string(MAP_NAME));
  heading_.set_xalign(0);
  heading_.set_line_wrap(true);
  heading_.setElement(ui::TextElement::Heading, 2);
  addClass(heading_, css::GROUP);
  list_.pack_start(heading_, false, false);
  // Connected before the default handler (after = false), so Up and Down move between rows here
  // instead of through GTK's own focus movement.
  list_.signal_key_press_event().connect(sigc::mem_fun(*this, &PhoneMap::onKey), false);
  scroll_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  // In the panel the sheet's body scrolls: the list asks for its whole height.
  scroll_.set_propagate_natural_height(panel);
  scroll_.add(list_);
  pack_start(scroll_, true, true);

  addClass(dock_, css::DOCK);
  // Across the width, each option as wide as it needs and the rest shared;
  // more tables than the phone has room for scroll sideways rather than
  // hold the window wider.
  choice_.set_hexpand(true);
  choice_.set_halign(Gtk::ALIGN_FILL);
  choiceScroll_.set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_NEVER);
  choiceScroll_.set_propagate_natural_width(true);
  choiceScroll_.add(choice_);
  // Kept out of show_all_children because drawChoice alone decides whether the choice is visible.
  // For the same reason show_all does not reach choice_, which is shown on its own at the end.
  choiceScroll_.set_no_show_all(true);
  // Option values are table numbers written as text (see drawChoice), and stoll reads them back.
  // The chosen table then wins over phoneMap's first-table default for as long as the map has it.
  choice_.signalChanged().connect([this](const std::string& table) {
    chosen_ = std::stoll(table);
    draw();
  });
  results_.setBlock(true);
  results_.setIcon(ui::Glyph::Trophy);
  results_.control().set_size_request(-1, RESULTS_PX);
  results_.signalPress().connect(std::move(openResults));
  dock_.pack_start(choiceScroll_, false, false);
  dock_.pack_start(results_, false, false);
  pack_end(dock_, false, false);
  show_all_children();
  choice_.show();
}

// Raw views of the rows in list order. They stay valid until drawRows rebuilds the rows; counts()
// likewise until drawChoice rebuilds the options.
std::vector<PhoneRow*> PhoneMap::rows() {
  std::vector<PhoneRow*> out;
  for (auto& row : rows_) out.push_back(row.get());
  return out;
}

std::vector<Gtk::Label*> PhoneMap::counts() {
  std::vector<Gtk::Label*> out;
  for (auto& count : counts_) out.push_back(count.get());
  return out;
}

// Once something is drawn, a repeat of the same tables and picked place does nothing. chosen_ is
// left alone, so a table picked in the dock stays shown while the map still has it.
void PhoneMap::setTables(const std::vector<MapTable>& tables, const std::string& picked) {
  if (drawn_ && tables == tables_ && picked == picked_) return;
  tables_ = tables;
  picked_ = picked;
  draw();
}

// Only the results button changes: resultsDock turns the count into its label and decides whether
// it is primary.
void PhoneMap::setWaiting(std::int64_t waiting) {
  const ResultsDock dock = resultsDock(waiting);
  results_.setLabel(dock.label);
  results_.setVariant(dock.primary ? ui::ButtonVariant::Primary : ui::ButtonVariant::Secondary);
}

// Recomputes the words and returns early when they and the picked place match what was drawn. If
// setting the choice's value in drawChoice emits its change signal, the nested draw stops here.
void PhoneMap::draw() {
  const screens::PhoneMap next = phoneMap(tables_, chosen_);
  if (drawn_ && next == shown_ && picked_ == drawnPicked_) return;
  drawn_ = true;
  shown_ = next;
  drawnPicked_ = picked_;
  title_.setContent(shown_.title);
  doing_.setContent(shown_.doing);

  // The same places in the same groups take the new words in place: the row
  // in focus keeps it, the list its scroll.
  std::vector<std::size_t> shape{shown_.places.size()};
  // shape lists place counts: the shown table's first (the braces make a one-element vector
  // holding that size), then one per other table's group. Example: 3 places with groups of 2 and 1
  // gives {3, 2, 1} and six rows.
  for (const auto& group : shown_.others) shape.push_back(group.places.size());
  // drawnShape_ is empty until the first build, so the first draw always goes to drawRows.
  if (shape == drawnShape_) {
    std::size_t row = 0;
    const auto fillRows = [&](const std::vector<MapPlace>& places) {
      // row runs across all groups in the order drawRows packed them. In the {3, 2, 1} example,
      // rows_[3] and rows_[4] belong to the first other table.
      for (const auto& place : places) rows_[row++]->fill(place, place.actAs == picked_);
    };
    fillRows(shown_.places);
    for (std::size_t g = 0; g < shown_.others.size(); ++g) {
      // parts_[g] is the title that drawRows made for group g.
      parts_[g]->setContent(shown_.others[g].title);
      fillRows(shown_.others[g].places);
    }
  } else {
    drawRows();
    drawnShape_ = std::move(shape);
  }
  // The choice is updated on both paths, because its counts can change even when the rows keep
  // their shape.
  drawChoice();
}

// Removes only the group titles and rows, not the heading. Clearing the owning vectors then
// destroys the old widgets, and their click connections with them.
void PhoneMap::drawRows() {
  for (auto& part : parts_) list_.remove(*part);
  for (auto& row : rows_) list_.remove(*row);
  parts_.clear();
  rows_.clear();
  const auto addRows = [this](const std::vector<MapPlace>& places) {
    for (const auto& place : places) {
      auto row = std::make_unique<PhoneRow>(place, place.actAs == picked_);
      PhoneRow* raw = row.get();
      // The handler reads the row's current actAs, not the place it was built for, so later
      // refills stay correct.
      row->signal_clicked().connect([this, raw] { pick_(raw->actAs()); });
      list_.pack_start(*row, false, false);
      row->show();
      rows_.push_back(std::move(row));
    }
  };
  addRows(shown_.places);
  // Each other table gets a level-3 heading under the list's level-2 heading, followed by its
  // places.
  for (const auto& group : shown_.others) {
    auto title = std::make_unique<ui::Text>(group.title, ui::TextVariant::Label);
    title->set_xalign(0);
    title->set_ellipsize(Pango::ELLIPSIZE_END);
    title->setElement(ui::TextElement::Heading, 3);
    addClass(*title, css::GROUP);
    list_.pack_start(*title, false, false);
    title->show();
    parts_.push_back(std::move(title));
    addRows(group.places);
  }
}

// The options are rebuilt only when the tables or their labels change. New attention counts or
// spoken names are written onto the existing buttons.
void PhoneMap::drawChoice() {
  const auto sameTable = [](const PhoneTableOption& a, const PhoneTableOption& b) {
    return a.table == b.table && a.label == b.label;
  };
  // The same tables keep their options; only the counts on them change.
  if (shown_.choice.size() != drawnChoice_.size() ||
      !std::equal(shown_.choice.begin(), shown_.choice.end(), drawnChoice_.begin(), sameTable)) {
    // Each option's value is its table number as text, which the change handler parses back.
    std::vector<ui::SegmentedOption> options;
    for (const auto& option : shown_.choice) {
      options.push_back({std::to_string(option.table), option.label, std::nullopt});
    }
    counts_.clear();
    choice_.setOptions(options);
    for (auto* button : choice_.optionButtons()) {
      auto count = std::make_unique<Gtk::Label>();
      addClass(*count, css::COUNT);
      count->set_valign(Gtk::ALIGN_CENTER);
      // Hidden from show_all, so a count appears only when the block below makes it visible.
      count->set_no_show_all(true);
      // The count goes into the button only if the button's child is a box. It is stored either
      // way, so counts_[i] stays in line with the i-th button.
      if (auto* content = dynamic_cast<Gtk::Box*>(button->get_child())) {
        content->pack_start(*count, false, false);
      }
      counts_.push_back(std::move(count));
    }
    // Emptying the drawn list forces the block below to write every count and name for the new
    // options.
    drawnChoice_.clear();
  }
  if (shown_.choice != drawnChoice_) {
    const auto buttons = choice_.optionButtons();
    // Bounded by both buttons and counts. shown_.choice is indexed by the same i, so options and
    // buttons are expected to match in number. At attention 0 the badge hides, and the spoken name
    // is the label alone, per attentionSpoken.
    for (std::size_t i = 0; i < buttons.size() && i < counts_.size(); ++i) {
      const PhoneTableOption& option = shown_.choice[i];
      counts_[i]->set_text(std::to_string(option.attention));
      counts_[i]->set_visible(option.attention > 0);
      ui::a11y::setName(*buttons[i], option.name);
    }
    drawnChoice_ = shown_.choice;
  }
  // The choice is empty when there is only one table, and the dock then shows just the results
  // button.
  choiceScroll_.set_visible(!shown_.choice.empty());
  // Selects the table actually shown, which is the first one once the chosen table has left the
  // map.
  if (shown_.table) choice_.setValue(std::to_string(*shown_.table));
}

// Moves focus between rows in list order across all groups, skipping titles. On the first row Up
// is swallowed, and on the last row Down is, so focus stays in the list. With no row in focus the
// key passes on.
bool PhoneMap::onKey(GdkEventKey* event) {
  if (event->keyval != GDK_KEY_Up && event->keyval != GDK_KEY_Down) return false;
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    if (!rows_[i]->is_focus()) continue;
    if (event->keyval == GDK_KEY_Up && i > 0) rows_[i - 1]->grab_focus();
    if (event->keyval == GDK_KEY_Down && i + 1 < rows_.size()) rows_[i + 1]->grab_focus();
    return true;
  }
  return false;
}

}  // namespace velto::screens::head
