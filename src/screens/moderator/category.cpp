#include "screens/moderator/category.hpp"

#include <gtkmm/grid.h>
#include <gtkmm/stylecontext.h>
#include <gtkmm/viewport.h>

#include <algorithm>

#include "screens/moderator/moderator_style.hpp"
#include "ui/a11y.hpp"
#include "ui/bib.hpp"
#include "ui/segmented.hpp"
#include "ui/tokens.hpp"

namespace velto::screens::moderator {

namespace {

ui::Text& text(Parts& parts, const std::string& content, ui::TextVariant variant,
               ui::TextTone tone = ui::TextTone::Ink, const char* cls = nullptr) {
  auto& t = parts.make<ui::Text>(content, variant);
  t.setTone(tone);
  t.set_xalign(0);
  if (cls) t.get_style_context()->add_class(cls);
  return t;
}

void noShadow(Gtk::ScrolledWindow& scroll) {
  if (auto* viewport = dynamic_cast<Gtk::Viewport*>(scroll.get_child())) {
    viewport->set_shadow_type(Gtk::SHADOW_NONE);
  }
}

}  // namespace

// --------------------------------------------------------------- Strip ---

Strip::Strip() : row_(Gtk::ORIENTATION_HORIZONTAL, ui::space::S_1) {
  // Scrolled by a finger, a wheel or the program, never with a bar, and
  // never handing a scroll on to the page.
  set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_NEVER);
  set_propagate_natural_width(true);
  set_overlay_scrolling(true);
  set_shadow_type(Gtk::SHADOW_NONE);
  set_hexpand(true);
  get_style_context()->add_class(css::STRIP);
  ui::a11y::setRole(row_, ATK_ROLE_LIST);
  ui::a11y::setName(row_, "Starty kategorie");
  add(row_);
  noShadow(*this);
  row_.signal_size_allocate().connect([this](Gtk::Allocation&) {
    if (pending_) keepInSight();
  });
}

void Strip::show(const std::vector<StripItem>& items) {
  if (items == items_ && !squares_.empty()) return;
  items_ = items;
  squares_.clear();
  parts_.clear();
  for (const StripItem& item : items) {
    if (item.state == StripState::New) {
      auto& bar = parts_.make<ui::KitBox>(Gtk::ORIENTATION_HORIZONTAL, ATK_ROLE_PANEL);
      bar.get_style_context()->add_class(css::STRIP_BOUNDARY);
      bar.set_size_request(2, -1);
      bar.set_margin_start(6 - ui::space::S_1);
      bar.set_margin_end(6 - ui::space::S_1);
      ui::a11y::setHidden(bar);
      row_.pack_start(bar, false, false);
    }
    auto& square = parts_.make<ui::KitBox>(Gtk::ORIENTATION_VERTICAL, ATK_ROLE_LIST_ITEM);
    square.set_spacing(2);
    square.get_style_context()->add_class(css::STRIP_SQUARE);
    square.get_style_context()->add_class(std::string(css::STRIP_SQUARE) + "-" +
                                          std::string(stripStateText(item.state)));
    square.set_size_request(48, 48);
    auto& number =
        text(parts_, item.number, ui::TextVariant::Num, ui::TextTone::Ink, css::STRIP_NUMBER);
    number.set_xalign(0.5);
    square.pack_start(number, false, false);
    if (item.state == StripState::Done) {
      auto& check = parts_.make<ui::Icon>(ui::Glyph::Check, 12);
      check.set_halign(Gtk::ALIGN_CENTER);
      check.get_style_context()->add_class(css::STRIP_NOTE);
      square.pack_start(check, false, false);
    } else {
      auto& note =
          text(parts_, item.note, ui::TextVariant::Label, ui::TextTone::Ink3, css::STRIP_NOTE);
      note.set_xalign(0.5);
      square.pack_start(note, false, false);
    }
    square.set_valign(Gtk::ALIGN_CENTER);
    ui::a11y::setRole(square, ATK_ROLE_LIST_ITEM);
    ui::a11y::setName(square, item.said);
    ui::a11y::setLeaf(square, true);
    row_.pack_start(square, false, false);
    squares_.push_back(&square);
  }
  row_.show_all_children();
  // Whenever the followed start changes, bring it a third of the way in.
  const auto index = stripFocusIndex(items);
  const std::optional<std::string> followed =
      index ? std::optional<std::string>(items[*index].entry) : std::nullopt;
  if (followed != followed_) {
    followed_ = followed;
    pending_ = true;
    keepInSight();
    // New squares are placed with the next layout, even when the row keeps its width.
    if (pending_ && index) {
      squares_[*index]->signal_size_allocate().connect([this](Gtk::Allocation&) {
        if (pending_) keepInSight();
      });
    }
  }
}

void Strip::keepInSight() {
  const auto index = stripFocusIndex(items_);
  if (!index || *index >= squares_.size()) {
    pending_ = false;
    return;
  }
  Gtk::Box& square = *squares_[*index];
  const int width = get_allocated_width();
  if (width <= 1 || square.get_allocated_width() <= 1) return;  // until laid out
  int x = 0;
  int y = 0;
  square.translate_coordinates(row_, 0, 0, x, y);
  auto adjustment = get_hadjustment();
  const double upper = adjustment->get_upper() - adjustment->get_page_size();
  adjustment->set_value(std::clamp(x - width / 3.0, 0.0, std::max(0.0, upper)));
  pending_ = false;
}

// -------------------------------------------------------- CategoryList ---

CategoryList::CategoryList() : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
  get_style_context()->add_class(css::LIST);
  ui::a11y::setRole(*this, ATK_ROLE_SECTION);
  ui::a11y::setName(*this, "Celá kategorie");
}

void CategoryList::show(const shared::FlowView& view, bool portrait) {
  rows_.clear();
  parts_.clear();
  const auto items = stripOf(view);
  if (!items) return;
  const ListHead headLook = categoryListHead(view, *items);
  auto& head = parts_.make<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
  head.get_style_context()->add_class(css::LIST_HEAD);
  if (portrait) head.get_style_context()->add_class(css::ZONE_PORTRAIT);
  auto& name = text(parts_, headLook.name, ui::TextVariant::Name);
  name.setSize(ui::TextSize::Lg);
  name.setElement(ui::TextElement::Heading, 2);
  name.set_line_wrap(true);
  head.pack_start(name, false, false);
  auto& facts = text(parts_, headLook.facts, ui::TextVariant::Body, ui::TextTone::Ink2);
  facts.setSize(ui::TextSize::Sm);
  facts.set_line_wrap(true);
  head.pack_start(facts, false, false);
  pack_start(head, false, false);

  auto& scroll = parts_.make<SlotScroll>("Starty kategorie", ui::color::SHEET);
  auto& body = parts_.make<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  ui::a11y::setRole(body, ATK_ROLE_LIST);
  for (const ListRow& r : categoryListRows(view, *items)) {
    auto& row = parts_.make<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, ui::space::S_3);
    auto style = row.get_style_context();
    style->add_class(css::LIST_ROW);
    if (r.kind == StripState::Floor) style->add_class(css::LIST_ROW_FLOOR);
    if (r.kind == StripState::Next) style->add_class(css::LIST_ROW_NEXT);
    row.set_size_request(-1, portrait ? 48 : 56);
    ui::a11y::setRole(row, ATK_ROLE_LIST_ITEM);
    auto& bib = parts_.make<ui::Bib>(r.number, ui::BibSize::Sm);
    bib.setLive(r.kind == StripState::Floor);
    bib.setMuted(r.kind == StripState::Done || r.kind == StripState::Dnf ||
                 r.kind == StripState::Aside);
    bib.set_valign(Gtk::ALIGN_CENTER);
    row.pack_start(bib, false, false);
    auto& who = parts_.make<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    who.set_valign(Gtk::ALIGN_CENTER);
    const bool past =
        r.kind == StripState::Done || r.kind == StripState::Dnf || r.kind == StripState::Aside;
    auto& title =
        text(parts_, r.title, ui::TextVariant::Name, past ? ui::TextTone::Ink2 : ui::TextTone::Ink);
    title.setSize(ui::TextSize::Md);
    title.set_ellipsize(Pango::ELLIPSIZE_END);
    title.set_tooltip_text(r.title);
    who.pack_start(title, false, false);
    if (!r.team.empty()) {
      auto& team = text(parts_, r.team, ui::TextVariant::Body, ui::TextTone::Ink2);
      team.setSize(ui::TextSize::Xs);
      team.set_ellipsize(Pango::ELLIPSIZE_END);
      team.set_tooltip_text(r.team);
      who.pack_start(team, false, false);
    }
    row.pack_start(who, true, true);
    if (r.state) {
      auto& chip = plainChip(parts_, *r.state);
      chip.set_valign(Gtk::ALIGN_CENTER);
      if (r.kind == StripState::Next) chip.get_style_context()->add_class(css::INK_BLUE);
      row.pack_end(chip, false, false);
    } else if (!r.note.empty()) {
      auto& note = text(parts_, r.note, ui::TextVariant::Num, ui::TextTone::Ink3, css::LIST_NOTE);
      note.set_valign(Gtk::ALIGN_CENTER);
      row.pack_end(note, false, false);
    }
    body.pack_start(row, false, false);
    rows_.push_back(&row);
  }
  if (const auto boundary = boundaryLine(view, *items)) {
    auto& line = parts_.make<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, ui::space::S_2);
    line.get_style_context()->add_class(css::LIST_BOUNDARY);
    line.pack_start(parts_.make<ui::Icon>(ui::Glyph::ArrowRight, 18), false, false);
    auto& words = text(parts_, *boundary, ui::TextVariant::Label);
    words.setSize(ui::TextSize::Xs);
    line.pack_start(words, true, true);
    body.pack_start(line, false, false);
  }
  scroll.add(body);
  noShadow(scroll);
  pack_start(scroll, true, true);
  show_all_children();
}

// ---------------------------------------------------- NewCategoryPanel ---

NewCategoryPanel::NewCategoryPanel()
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), content_(Gtk::ORIENTATION_VERTICAL, ui::space::S_3) {
  get_style_context()->add_class(css::NEWCAT_PANEL);
  ui::a11y::setRole(*this, ATK_ROLE_SECTION);
  ui::a11y::setName(*this, "Nová kategorie");
  scroll_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroll_.set_shadow_type(Gtk::SHADOW_NONE);
  scroll_.add(content_);
  noShadow(scroll_);
  pack_start(scroll_, true, true);
}

NewCategoryPanel::~NewCategoryPanel() {
  release();
}

void NewCategoryPanel::release() {
  if (go_) detach(*go_);
  go_ = nullptr;
}

void NewCategoryPanel::show(const shared::FlowStep& step, const shared::FlowView& view,
                            bool portrait, bool phone, ui::Button* go, const std::string& goLine) {
  if (go_) detach(*go_);
  go_ = go;
  parts_.clear();
  auto style = get_style_context();
  style->remove_class(css::ZONE_PHONE);
  style->remove_class(css::ZONE_PORTRAIT);
  if (phone) style->add_class(css::ZONE_PHONE);
  if (portrait) style->add_class(css::ZONE_PORTRAIT);

  const NewCategoryFacts facts = newCategoryFacts(step, view);
  auto& position = parts_.make<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, ui::space::S_2);
  position.get_style_context()->add_class(css::NEWCAT_DIM);
  position.pack_start(parts_.make<ui::Icon>(ui::Glyph::ArrowRight, 18), false, false);
  position.pack_start(text(parts_, facts.position, ui::TextVariant::Eyebrow, ui::TextTone::Ink,
                           css::NEWCAT_POSITION),
                      false, false);
  content_.pack_start(position, false, false);

  auto& name = text(parts_, facts.name, ui::TextVariant::Name, ui::TextTone::Ink, css::NEWCAT_NAME);
  name.setLeading(0.98);
  name.set_line_wrap(true);
  name.setElement(ui::TextElement::Heading, 2);
  content_.pack_start(name, false, false);

  auto& count = parts_.make<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, ui::space::S_3);
  auto& figure = text(parts_, std::to_string(facts.count), ui::TextVariant::Num, ui::TextTone::Ink,
                      css::NEWCAT_COUNT);
  figure.set_valign(Gtk::ALIGN_BASELINE);
  count.pack_start(figure, false, false);
  std::string word = startsCount(facts.count);
  word = word.substr(word.find(' ') + 1);
  if (!facts.range.empty()) word += " · " + facts.range;
  auto& words =
      text(parts_, word, ui::TextVariant::Label, ui::TextTone::Ink, css::NEWCAT_COUNT_WORD);
  words.set_valign(Gtk::ALIGN_BASELINE);
  count.pack_start(words, false, false);
  count.set_baseline_position(Gtk::BASELINE_POSITION_CENTER);
  content_.pack_start(count, false, false);

  auto& rows = parts_.make<Gtk::Grid>();
  rows.set_row_spacing(ui::space::S_1);
  rows.set_column_spacing(18);
  rows.get_style_context()->add_class(css::NEWCAT_ROWS);
  int r = 0;
  for (const auto& [label, value] : facts.rows) {
    auto& l = text(parts_, label, ui::TextVariant::Body, ui::TextTone::Ink, css::NEWCAT_DIM);
    l.set_valign(Gtk::ALIGN_START);
    auto& v = text(parts_, value, ui::TextVariant::Label, ui::TextTone::Ink, css::NEWCAT_VALUE);
    v.set_line_wrap(true);
    v.set_hexpand(true);
    rows.attach(l, 0, r);
    rows.attach(v, 1, r);
    ++r;
  }
  content_.pack_start(rows, false, false);

  if (go) {
    auto& foot = parts_.make<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 10);
    foot.set_valign(Gtk::ALIGN_END);
    detach(*go);
    foot.pack_start(*go, false, false);
    auto& line = text(parts_, goLine, ui::TextVariant::Body, ui::TextTone::Ink, css::NEWCAT_DIM);
    line.setSize(ui::TextSize::Sm);
    line.set_line_wrap(true);
    foot.pack_start(line, false, false);
    content_.pack_end(foot, true, true);
  }
  content_.show_all_children();
}

}  // namespace velto::screens::moderator
