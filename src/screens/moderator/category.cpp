/*
 * Builds the moderator's three views of the current category: Strip, a sideways row of squares
 * made from StripItem lists; CategoryList, a heading over a scrolled list of rows; and
 * NewCategoryPanel, a panel of facts holding a button that is handed in. Each keeps what it last
 * drew (items_ or drawn_) and returns early when the next input is equal. When the number of items
 * or rows is unchanged it repaints the existing widgets in place, and otherwise it builds them
 * again. Widgets come from Parts::make and are reached through raw pointers, which CategoryList
 * and NewCategoryPanel null before each parts_.clear(). Strip never clears its parts: it keeps a
 * pool of squares and delays scrolling until GTK has allocated sizes.
 */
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

// Makes a Text owned by `parts`, sets its tone, aligns it to the left and adds the optional CSS
// class. Callers that want it centred set the xalign again afterwards, as the strip's number and
// note do with 0.5.
ui::Text& text(Parts& parts, const std::string& content, ui::TextVariant variant,
               ui::TextTone tone = ui::TextTone::Ink, const char* cls = nullptr) {
  auto& t = parts.make<ui::Text>(content, variant);
  t.setTone(tone);
  t.set_xalign(0);
  if (cls) t.get_style_context()->add_class(cls);
  return t;
}

// ScrolledWindow::add wraps a child that cannot scroll itself in a Gtk::Viewport, and that
// viewport draws its own frame. This turns the frame off, so it only works when called after add.
// A child that is not a Viewport is left alone.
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
  // The strip asks its parent for the row's natural width, so it scrolls only when it is given
  // less room than the squares need.
  set_propagate_natural_width(true);
  set_overlay_scrolling(true);
  set_shadow_type(Gtk::SHADOW_NONE);
  set_hexpand(true);
  get_style_context()->add_class(css::STRIP);
  ui::a11y::setRole(row_, ATK_ROLE_LIST);
  ui::a11y::setName(row_, "Starty kategorie");
  add(row_);
  noShadow(*this);
  // When show() left pending_ set because nothing had been laid out yet, the row's next allocation
  // tries the scroll again.
  row_.signal_size_allocate().connect([this](Gtk::Allocation&) {
    if (pending_) keepInSight();
  });
}

namespace {

// For example, the Floor state gives the STRIP_SQUARE class followed by "-floor". paint() swaps
// exactly one class of this kind per square.
std::string squareClass(StripState state) {
  return std::string(css::STRIP_SQUARE) + "-" + std::string(stripStateText(state));
}

}  // namespace

void Strip::show(const std::vector<StripItem>& items) {
  // An empty list never returns here because squares_ stays empty, so each call with no items goes
  // on and hides the whole pool again.
  if (items == items_ && !squares_.empty()) return;
  // Squares that stay where they stood are placed already; any other, only
  // by the next layout.
  const bool moved =
      items.size() != items_.size() ||
      !std::equal(items.begin(), items.end(), items_.begin(),
                  [](const StripItem& x, const StripItem& y) {
                    // Only the places of New items are compared, because a New item shows a bar
                    // that shifts every square after it. For example, [Done, Floor, New] becoming
                    // [Done, Next, New] is not a move, while a change in size always is. The size
                    // test runs first, so std::equal never reads past the end of items_.
                    return (x.state == StripState::New) == (y.state == StripState::New);
                  });
  squares_.clear();
  for (std::size_t i = 0; i < items.size(); ++i) {
    // Squares are reused by position. make() is called only for positions beyond the pool, and it
    // already paints with the item, so the paint call that follows returns at once.
    Square& square = i < pool_.size() ? pool_[i] : make(items[i]);
    paint(square, items[i]);
    // Squares are set to no-show-all, so they must be shown here one by one.
    square.box->show();
    squares_.push_back(square.box);
  }
  // Squares the new list does not need are hidden together with their bars and kept in the pool,
  // so a longer category later makes no new widgets.
  for (std::size_t i = items.size(); i < pool_.size(); ++i) {
    pool_[i].bar->hide();
    pool_[i].box->hide();
  }
  items_ = items;
  // Whenever the followed start changes, bring it a third of the way in.
  const auto index = stripFocusIndex(items);
  // The followed start is tracked by its entry, not its index, so a repaint that keeps the same
  // start in focus does not scroll again.
  const std::optional<std::string> followed =
      index ? std::optional<std::string>(items[*index].entry) : std::nullopt;
  if (followed != followed_ || moved) {
    followed_ = followed;
    // pending_ is set before trying. keepInSight clears it only once it has scrolled, and
    // otherwise leaves it for the allocation handlers.
    pending_ = true;
    // When nothing moved, the squares' x positions are still current, so the scroll can happen
    // now. After a move they are stale until the next layout.
    if (!moved) keepInSight();
    // Squares that moved are placed with the next layout, even when the row
    // keeps its width.
    placed_.disconnect();
    // pending_ is already false here if the immediate keepInSight succeeded, and then no handler
    // is needed.
    if (pending_ && index) {
      placed_ = squares_[*index]->signal_size_allocate().connect([this](Gtk::Allocation&) {
        if (pending_) keepInSight();
      });
    }
  }
}

// The bar goes into row_ before its square, and both are appended in pool order, so pool entry i
// is always the i-th pair in the row.
Strip::Square& Strip::make(const StripItem& item) {
  Square square;
  auto& bar = parts_.make<ui::KitBox>(Gtk::ORIENTATION_HORIZONTAL, ATK_ROLE_PANEL);
  square.bar = &bar;
  bar.get_style_context()->add_class(css::STRIP_BOUNDARY);
  bar.set_size_request(2, -1);
  // Row spacing S_1 falls on each side of the bar, so a margin of 6 − S_1 leaves a gap of exactly
  // 6 on either side of the 2-pixel line.
  bar.set_margin_start(6 - ui::space::S_1);
  bar.set_margin_end(6 - ui::space::S_1);
  ui::a11y::setHidden(bar);
  // The strip alone shows and hides its parts, whatever shows the page.
  bar.set_no_show_all(true);
  // The bar is visible only in front of a New item, the first start of the following category.
  bar.set_visible(item.state == StripState::New);
  row_.pack_start(bar, false, false);
  auto& box = parts_.make<ui::KitBox>(Gtk::ORIENTATION_VERTICAL, ATK_ROLE_LIST_ITEM);
  square.box = &box;
  box.set_no_show_all(true);
  box.set_spacing(2);
  box.get_style_context()->add_class(css::STRIP_SQUARE);
  box.get_style_context()->add_class(squareClass(item.state));
  box.set_size_request(48, 48);
  square.number =
      &text(parts_, item.number, ui::TextVariant::Num, ui::TextTone::Ink, css::STRIP_NUMBER);
  square.number->set_xalign(0.5);
  square.number->show();
  box.pack_start(*square.number, false, false);
  showNote(square, item);
  box.set_valign(Gtk::ALIGN_CENTER);
  ui::a11y::setRole(box, ATK_ROLE_LIST_ITEM);
  ui::a11y::setName(box, item.said);
  ui::a11y::setLeaf(box, true);
  row_.pack_start(box, false, false);
  // Recording the item makes the paint() call in show() return at once for a square that was just
  // made.
  square.painted = item;
  pool_.push_back(square);
  return pool_.back();
}

void Strip::paint(Square& square, const StripItem& item) {
  const StripItem& was = square.painted;
  // Only what differs from the item last painted is touched. The CSS class is swapped only when
  // the state changes, and the accessible name only when `said` changes.
  if (was == item) return;
  square.bar->set_visible(item.state == StripState::New);
  square.number->setContent(item.number);
  if (was.state != item.state) {
    auto style = square.box->get_style_context();
    style->remove_class(squareClass(was.state));
    style->add_class(squareClass(item.state));
  }
  showNote(square, item);
  if (was.said != item.said) ui::a11y::setName(*square.box, item.said);
  square.painted = item;
}

// Under the number, a done start's check, any other start's short word.
void Strip::showNote(Square& square, const StripItem& item) {
  // The note and the check are each made the first time they are needed and then kept. A square
  // that changes between Done and another state can hold both, and only one is visible. The note's
  // text is updated only while it shows.
  const bool done = item.state == StripState::Done;
  if (done && !square.check) {
    square.check = &parts_.make<ui::Icon>(ui::Glyph::Check, 12);
    square.check->set_no_show_all(true);
    square.check->set_halign(Gtk::ALIGN_CENTER);
    square.check->get_style_context()->add_class(css::STRIP_NOTE);
    square.box->pack_start(*square.check, false, false);
  }
  if (!done && !square.note) {
    square.note =
        &text(parts_, item.note, ui::TextVariant::Label, ui::TextTone::Ink3, css::STRIP_NOTE);
    square.note->set_no_show_all(true);
    square.note->set_xalign(0.5);
    square.box->pack_start(*square.note, false, false);
  }
  if (square.note) {
    if (!done) square.note->setContent(item.note);
    square.note->set_visible(!done);
  }
  if (square.check) square.check->set_visible(done);
}

// Scrolls so the followed square's left edge sits a third of the way across. For example, with a
// width of 300, a square at x = 500, upper 1000 and page 300, the value is clamp(500 − 100, 0,
// 700) = 400.
void Strip::keepInSight() {
  const auto index = stripFocusIndex(items_);
  // Without a followed square there is nothing to wait for, so pending_ is cleared and the
  // allocation handlers stay idle.
  if (!index || *index >= squares_.size()) {
    pending_ = false;
    return;
  }
  Gtk::Box& square = *squares_[*index];
  const int width = get_allocated_width();
  // Returning here keeps pending_ set, so the next allocation of the row or the square retries.
  if (width <= 1 || square.get_allocated_width() <= 1) return;  // until laid out
  int x = 0;
  int y = 0;
  // The x position is taken relative to row_, the scrolled content, so it is in the same units as
  // the horizontal adjustment.
  square.translate_coordinates(row_, 0, 0, x, y);
  auto adjustment = get_hadjustment();
  // max(0, upper) keeps the clamp range valid when the row is narrower than the page.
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
  const auto items = stripOf(view);
  // With no lineup for the current category, every widget pointer is dropped and the parts are
  // cleared, so the list shows nothing until the next build.
  if (!items) {
    drawn_.reset();
    rows_.clear();
    drawnRows_.clear();
    head_ = body_ = boundary_ = nullptr;
    name_ = facts_ = boundaryWords_ = nullptr;
    parts_.clear();
    return;
  }
  Drawing drawing{portrait, categoryListHead(view, *items), categoryListRows(view, *items),
                  boundaryLine(view, *items)};
  // An equal drawing changes nothing on screen.
  if (drawn_ && *drawn_ == drawing) return;
  // drawnRows_ is indexed by row position, so a change in the number of rows needs a full build.
  if (!drawn_ || drawn_->rows.size() != drawing.rows.size()) {
    build(drawing);
    drawn_ = std::move(drawing);
    return;
  }
  const Drawing& was = *drawn_;
  // Only the orientation-dependent styling is switched: the head's portrait class and the row
  // heights, 48 in portrait and 56 otherwise.
  if (was.portrait != portrait) {
    if (portrait) {
      head_->get_style_context()->add_class(css::ZONE_PORTRAIT);
    } else {
      head_->get_style_context()->remove_class(css::ZONE_PORTRAIT);
    }
    for (Gtk::Box* row : rows_) row->set_size_request(-1, portrait ? 48 : 56);
  }
  name_->setContent(drawing.head.name);
  facts_->setContent(drawing.head.facts);
  for (std::size_t i = 0; i < drawing.rows.size(); ++i) {
    // The old row is passed in so paintRow can skip the class, chip and tone work for parts that
    // did not change.
    if (was.rows[i] != drawing.rows[i]) paintRow(drawnRows_[i], &was.rows[i], drawing.rows[i]);
  }
  if (was.boundary != drawing.boundary) paintBoundary(drawing.boundary);
  drawn_ = std::move(drawing);
}

// Pointers are reset before parts_.clear(), then the head and a scrolled body are built fresh.
// Each row is painted in full (with no `was`) before show_all_children runs, so any team, chip or
// note made during that paint is shown too.
void CategoryList::build(const Drawing& drawing) {
  rows_.clear();
  drawnRows_.clear();
  boundary_ = nullptr;
  boundaryWords_ = nullptr;
  parts_.clear();
  auto& head = parts_.make<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
  head_ = &head;
  head.get_style_context()->add_class(css::LIST_HEAD);
  if (drawing.portrait) head.get_style_context()->add_class(css::ZONE_PORTRAIT);
  name_ = &text(parts_, drawing.head.name, ui::TextVariant::Name);
  name_->setSize(ui::TextSize::Lg);
  name_->setElement(ui::TextElement::Heading, 2);
  name_->set_line_wrap(true);
  head.pack_start(*name_, false, false);
  facts_ = &text(parts_, drawing.head.facts, ui::TextVariant::Body, ui::TextTone::Ink2);
  facts_->setSize(ui::TextSize::Sm);
  facts_->set_line_wrap(true);
  head.pack_start(*facts_, false, false);
  pack_start(head, false, false);

  auto& scroll = parts_.make<SlotScroll>("Starty kategorie", ui::color::SHEET);
  body_ = &parts_.make<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  ui::a11y::setRole(*body_, ATK_ROLE_LIST);
  for (const ListRow& r : drawing.rows) {
    Row row;
    row.box = &parts_.make<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, ui::space::S_3);
    row.box->get_style_context()->add_class(css::LIST_ROW);
    // Rows are 48 high in portrait and 56 otherwise, matching the height show() applies when only
    // the orientation changes.
    row.box->set_size_request(-1, drawing.portrait ? 48 : 56);
    ui::a11y::setRole(*row.box, ATK_ROLE_LIST_ITEM);
    row.bib = &parts_.make<ui::Bib>(r.number, ui::BibSize::Sm);
    row.bib->set_valign(Gtk::ALIGN_CENTER);
    row.box->pack_start(*row.bib, false, false);
    row.who = &parts_.make<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    row.who->set_valign(Gtk::ALIGN_CENTER);
    row.title = &text(parts_, r.title, ui::TextVariant::Name);
    row.title->setSize(ui::TextSize::Md);
    row.title->set_ellipsize(Pango::ELLIPSIZE_END);
    row.title->set_tooltip_text(r.title);
    row.who->pack_start(*row.title, false, false);
    row.box->pack_start(*row.who, true, true);
    paintRow(row, nullptr, r);
    body_->pack_start(*row.box, false, false);
    rows_.push_back(row.box);
    drawnRows_.push_back(row);
  }
  paintBoundary(drawing.boundary);
  scroll.add(*body_);
  noShadow(scroll);
  pack_start(scroll, true, true);
  show_all_children();
}

// What of a row differs from `was` (all of it without one); the team, the
// state chip and the time are made when a row first shows them, and hidden
// while it shows none.
void CategoryList::paintRow(Row& row, const ListRow* was, const ListRow& r) {
  // Done, DNF and set-aside rows count as past, which mutes the bib and softens the title.
  const bool past =
      r.kind == StripState::Done || r.kind == StripState::Dnf || r.kind == StripState::Aside;
  // Classes, bib flags and tone depend only on the kind, so they are set on the first paint or
  // when the kind changes.
  if (!was || was->kind != r.kind) {
    auto style = row.box->get_style_context();
    if (r.kind == StripState::Floor) {
      style->add_class(css::LIST_ROW_FLOOR);
    } else {
      style->remove_class(css::LIST_ROW_FLOOR);
    }
    if (r.kind == StripState::Next) {
      style->add_class(css::LIST_ROW_NEXT);
    } else {
      style->remove_class(css::LIST_ROW_NEXT);
    }
    row.bib->setLive(r.kind == StripState::Floor);
    row.bib->setMuted(past);
    row.title->setTone(past ? ui::TextTone::Ink2 : ui::TextTone::Ink);
  }
  // The number and title are compared with what the widgets hold, not with `was`, so an unneeded
  // set is skipped even on a first paint.
  if (row.bib->number() != r.number) row.bib->setNumber(r.number);
  if (row.title->content() != r.title) {
    row.title->setContent(r.title);
    row.title->set_tooltip_text(r.title);
  }

  // The team text is made on the first row that has a team. If a later team is empty, the widget
  // is kept and hidden.
  if (!r.team.empty() && !row.team) {
    row.team = &text(parts_, r.team, ui::TextVariant::Body, ui::TextTone::Ink2);
    row.team->setSize(ui::TextSize::Xs);
    row.team->set_ellipsize(Pango::ELLIPSIZE_END);
    row.team->set_tooltip_text(r.team);
    row.who->pack_start(*row.team, false, false);
  } else if (!r.team.empty() && row.team->content() != r.team) {
    row.team->setContent(r.team);
    row.team->set_tooltip_text(r.team);
  }
  if (row.team) row.team->set_visible(!r.team.empty());

  if (r.state && !row.chip) {
    row.chip = &plainChip(parts_, *r.state);
    row.chip->set_valign(Gtk::ALIGN_CENTER);
    row.box->pack_end(*row.chip, false, false);
  } else if (r.state) {
    const ChipLook& look = *r.state;
    // Tone and icon are compared with the previous look; a missing previous look counts as
    // changed. The word is compared with what the chip holds.
    if (!was || !was->state || was->state->tone != look.tone) row.chip->setTone(look.tone);
    if (row.chip->word() != look.words) row.chip->setWord(look.words);
    if (!was || !was->state || was->state->icon != look.icon) row.chip->setIcon(glyphOf(look.icon));
    // A plain chip sets itself to the top with every change.
    row.chip->set_valign(Gtk::ALIGN_CENTER);
  }
  if (row.chip) {
    // Only the Next row's chip gets the blue ink class. It is removed again as the row moves on.
    if (r.kind == StripState::Next) {
      row.chip->get_style_context()->add_class(css::INK_BLUE);
    } else {
      row.chip->get_style_context()->remove_class(css::INK_BLUE);
    }
    row.chip->set_visible(r.state.has_value());
  }

  // The note shows only when there is no state chip, so the chip and the note are never visible
  // together.
  const bool note = !r.state && !r.note.empty();
  if (note && !row.note) {
    row.note = &text(parts_, r.note, ui::TextVariant::Num, ui::TextTone::Ink3, css::LIST_NOTE);
    row.note->set_valign(Gtk::ALIGN_CENTER);
    row.box->pack_end(*row.note, false, false);
  } else if (note) {
    row.note->setContent(r.note);
  }
  if (row.note) row.note->set_visible(note);
}

// "Pak nová kategorie: …" under the last row, while the strip ends at a boundary.
void CategoryList::paintBoundary(const std::optional<std::string>& boundary) {
  // The boundary box is made once per build and appended to body_ after every row. Later calls
  // only change its words or hide it, and build() forgets it by nulling both pointers.
  if (boundary && !boundary_) {
    boundary_ = &parts_.make<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, ui::space::S_2);
    boundary_->get_style_context()->add_class(css::LIST_BOUNDARY);
    boundary_->pack_start(parts_.make<ui::Icon>(ui::Glyph::ArrowRight, 18), false, false);
    boundaryWords_ = &text(parts_, *boundary, ui::TextVariant::Label);
    boundaryWords_->setSize(ui::TextSize::Xs);
    boundary_->pack_start(*boundaryWords_, true, true);
    body_->pack_start(*boundary_, false, false);
    boundary_->show_all_children();
  } else if (boundary) {
    boundaryWords_->setContent(*boundary);
  }
  if (boundary_) boundary_->set_visible(boundary.has_value());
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

// Releasing here gives the borrowed button back before this panel's parts go away.
NewCategoryPanel::~NewCategoryPanel() {
  release();
}

void NewCategoryPanel::release() {
  // drawn_ is also reset, so the next show() builds again and takes the button anew.
  if (go_) detach(*go_);
  go_ = nullptr;
  drawn_.reset();
}

namespace {

// "startů · č. 41–46": the count's word, then the range of numbers.
std::string countWords(const NewCategoryFacts& facts) {
  // startsCount(6) gives "6 startů", and the text after the first space is "startů". With the
  // range "č. 41–46" the result is "startů · č. 41–46", while the figure beside it shows the 6.
  std::string word = startsCount(facts.count);
  word = word.substr(word.find(' ') + 1);
  if (!facts.range.empty()) word += " · " + facts.range;
  return word;
}

}  // namespace

void NewCategoryPanel::show(const shared::FlowStep& step, const shared::FlowView& view,
                            bool portrait, bool phone, ui::Button* go, const std::string& goLine) {
  Drawing drawing{newCategoryFacts(step, view), portrait, phone, go, goLine};
  // The button stays where this panel put it, unless someone took it.
  const bool placed = !go || (go == go_ && foot_ && go->get_parent() == foot_);
  if (drawn_ && placed && *drawn_ == drawing) return;
  // Both zone classes are removed and added back together, so switching from phone to portrait
  // leaves no stale class behind.
  if (!drawn_ || drawn_->phone != phone || drawn_->portrait != portrait) {
    auto style = get_style_context();
    style->remove_class(css::ZONE_PHONE);
    style->remove_class(css::ZONE_PORTRAIT);
    if (phone) style->add_class(css::ZONE_PHONE);
    if (portrait) style->add_class(css::ZONE_PORTRAIT);
  }
  // A missing drawing, a button taken elsewhere, a different button or a different number of fact
  // rows needs a full build. Otherwise rows_ lines up index by index with facts.rows and the texts
  // are set in place.
  if (!drawn_ || !placed || drawn_->go != go ||
      drawn_->facts.rows.size() != drawing.facts.rows.size()) {
    build(drawing);
    drawn_ = std::move(drawing);
    return;
  }
  const NewCategoryFacts& facts = drawing.facts;
  position_->setContent(facts.position);
  name_->setContent(facts.name);
  figure_->setContent(std::to_string(facts.count));
  words_->setContent(countWords(facts));
  for (std::size_t i = 0; i < facts.rows.size(); ++i) {
    rows_[i].first->setContent(facts.rows[i].first);
    rows_[i].second->setContent(facts.rows[i].second);
  }
  // goLine_ exists only when the build had a button, and the button cannot change without a build.
  if (goLine_) goLine_->setContent(drawing.goLine);
  drawn_ = std::move(drawing);
}

void NewCategoryPanel::build(const Drawing& drawing) {
  // The previous button is detached before parts_.clear(), so it is never left inside widgets that
  // are being dropped.
  if (go_) detach(*go_);
  go_ = drawing.go;
  rows_.clear();
  foot_ = nullptr;
  goLine_ = nullptr;
  parts_.clear();

  const NewCategoryFacts& facts = drawing.facts;
  auto& position = parts_.make<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, ui::space::S_2);
  position.get_style_context()->add_class(css::NEWCAT_DIM);
  position.pack_start(parts_.make<ui::Icon>(ui::Glyph::ArrowRight, 18), false, false);
  position_ = &text(parts_, facts.position, ui::TextVariant::Eyebrow, ui::TextTone::Ink,
                    css::NEWCAT_POSITION);
  position.pack_start(*position_, false, false);
  content_.pack_start(position, false, false);

  name_ = &text(parts_, facts.name, ui::TextVariant::Name, ui::TextTone::Ink, css::NEWCAT_NAME);
  name_->setLeading(0.98);
  name_->set_line_wrap(true);
  name_->setElement(ui::TextElement::Heading, 2);
  content_.pack_start(*name_, false, false);

  auto& count = parts_.make<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, ui::space::S_3);
  figure_ = &text(parts_, std::to_string(facts.count), ui::TextVariant::Num, ui::TextTone::Ink,
                  css::NEWCAT_COUNT);
  figure_->set_valign(Gtk::ALIGN_BASELINE);
  count.pack_start(*figure_, false, false);
  words_ = &text(parts_, countWords(facts), ui::TextVariant::Label, ui::TextTone::Ink,
                 css::NEWCAT_COUNT_WORD);
  words_->set_valign(Gtk::ALIGN_BASELINE);
  count.pack_start(*words_, false, false);
  // The large figure and its word are aligned on a shared baseline, centred in the row.
  count.set_baseline_position(Gtk::BASELINE_POSITION_CENTER);
  content_.pack_start(count, false, false);

  auto& rows = parts_.make<Gtk::Grid>();
  rows.set_row_spacing(ui::space::S_1);
  rows.set_column_spacing(18);
  rows.get_style_context()->add_class(css::NEWCAT_ROWS);
  int r = 0;
  // A two-column grid with the label in column 0 and the value in column 1. Each pair is also kept
  // in rows_ so show() can update the texts without a build.
  for (const auto& [label, value] : facts.rows) {
    auto& l = text(parts_, label, ui::TextVariant::Body, ui::TextTone::Ink, css::NEWCAT_DIM);
    l.set_valign(Gtk::ALIGN_START);
    auto& v = text(parts_, value, ui::TextVariant::Label, ui::TextTone::Ink, css::NEWCAT_VALUE);
    v.set_line_wrap(true);
    v.set_hexpand(true);
    rows.attach(l, 0, r);
    rows.attach(v, 1, r);
    rows_.emplace_back(&l, &v);
    ++r;
  }
  content_.pack_start(rows, false, false);

  if (drawing.go) {
    foot_ = &parts_.make<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 10);
    foot_->set_valign(Gtk::ALIGN_END);
    // A widget can have only one parent, so the button is detached from wherever it sits before it
    // is packed into the foot.
    detach(*drawing.go);
    foot_->pack_start(*drawing.go, false, false);
    goLine_ =
        &text(parts_, drawing.goLine, ui::TextVariant::Body, ui::TextTone::Ink, css::NEWCAT_DIM);
    goLine_->setSize(ui::TextSize::Sm);
    goLine_->set_line_wrap(true);
    foot_->pack_start(*goLine_, false, false);
    // The foot is packed at the end and allowed to expand, and with its END alignment the button
    // and its line stay at the bottom of the panel.
    content_.pack_end(*foot_, true, true);
  }
  content_.show_all_children();
}

}  // namespace velto::screens::moderator
