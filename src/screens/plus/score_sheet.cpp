/*
 * Lays out every start as a row of a table: start, one column per area, total, own rank, state and
 * send, next to or under an on-screen keypad. Header and body are each split into left, middle and
 * right grids. The middle grids scroll sideways together, and per-column size groups keep the
 * header in line with the rows. Typing in a cell, keyboard keys and keypad taps all write through
 * sheet_->type, then refreshRow reads the sheet back. refresh rebuilds every row when the list of
 * starts changes, or only the rows whose kind changed otherwise. position_, focusInside_ and edit_
 * record the focused cell; they decide where keypad keys go, which row is lit and when a send is
 * armed.
 */
#include "screens/plus/score_sheet.hpp"

#include <gtkmm/viewport.h>

#include <algorithm>
#include <utility>

#include "judge/points.hpp"
#include "judge/progress.hpp"
#include "screens/judge/judge_parts.hpp"
#include "ui/a11y.hpp"
#include "ui/draw.hpp"
#include "ui/keypad_keys.hpp"

namespace velto::screens::plus {

namespace {

using ui::addClass;
using ui::toggleClass;

// Height of every header cell; applyWidths sets it.
constexpr int HEAD_HEIGHT = 54;
// Side of the square box that holds a row's state icon.
constexpr int STATE_BOX = 28;

// Keeps what follows the length of "zaru-tone-" in the tone's class and puts "velto-ink-" before
// it, so "zaru-tone-warn" becomes "velto-ink-warn".
std::string inkClass(shared::Tone tone) {
  return "velto-ink-" + ui::toneClass(tone).substr(std::string("zaru-tone-").size());
}

// Gives the start's bib number as text, or "?" when the view has no name for it.
std::string numberOf(const shared::SeatView& view, const std::string& entry) {
  const auto name = view.names.find(entry);
  return name == view.names.end() ? std::string("?") : std::to_string(name->second.number);
}

// True with Ctrl, Alt (Mod1), Meta or Super held; the key handlers then return false so that such
// shortcuts pass through untouched.
bool modified(const GdkEventKey* event) {
  return (event->state & (GDK_CONTROL_MASK | GDK_MOD1_MASK | GDK_META_MASK | GDK_SUPER_MASK)) != 0;
}

}  // namespace

// ------------------------------------------------------------ row state ---

RowState::RowState() : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0) {
  // The icon is hidden with no_show_all, so the table's show_all leaves it hidden until set gives
  // it words.
  set_size_request(STATE_BOX, STATE_BOX);
  icon_.set_halign(Gtk::ALIGN_CENTER);
  icon_.set_valign(Gtk::ALIGN_CENTER);
  pack_start(icon_, Gtk::PACK_EXPAND_WIDGET);
  icon_.set_no_show_all(true);
  icon_.hide();
}

// Equal words return at once. Otherwise the old tone's class is removed before the new one is
// added, so tones never pile up. Clearing hides the icon and empties the tooltip and accessible
// name. If glyphNamed knows no glyph for the icon name, the previous glyph stays.
void RowState::set(const std::optional<RowStateWords>& words) {
  if (words == words_) return;
  if (words_) get_style_context()->remove_class(inkClass(words_->tone));
  words_ = words;
  if (!words_) {
    icon_.hide();
    set_tooltip_text("");
    ui::a11y::setName(*this, "");
    return;
  }
  if (auto glyph = judging::glyphNamed(words_->icon)) icon_.setGlyph(*glyph);
  get_style_context()->add_class(inkClass(words_->tone));
  icon_.show();
  set_tooltip_text(words_->tooltip);
  ui::a11y::setName(*this, words_->word);
}

// ---------------------------------------------------------------- sheet ---

ScoreSheet::ScoreSheet(platform::Executor& clock, std::shared_ptr<judge::PlusSheet> sheet,
                       Submit submit)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      clock_(clock),
      sheet_(std::move(sheet)),
      submit_(std::move(submit)),
      failed_(shared::Tone::Err, "Hodnocení se v zařízení nepodařilo uložit; zkuste to znovu."),
      work_(Gtk::ORIENTATION_HORIZONTAL, 0),
      tableColumn_(Gtk::ORIENTATION_VERTICAL, 0),
      padColumn_(Gtk::ORIENTATION_VERTICAL, 0) {
  // Hidden from show_all; refresh shows the banner only while the sheet reports a failure.
  failed_.set_no_show_all(true);
  failed_.set_margin_start(ui::space::S_4);
  failed_.set_margin_end(ui::space::S_4);
  failed_.set_margin_top(ui::space::S_2);
  pack_start(failed_, Gtk::PACK_SHRINK);

  // The header stays while the rows scroll; its areas follow the rows' sideways scroll.
  headMidScroll_.set_policy(Gtk::POLICY_EXTERNAL, Gtk::POLICY_NEVER);
  headMidScroll_.add(headMid_);
  // The scrolled windows take their child's natural size, so the area columns set their width
  // instead of collapsing.
  headMidScroll_.set_propagate_natural_height(true);
  headMidScroll_.set_propagate_natural_width(true);
  headBox_.pack_start(headLeft_, Gtk::PACK_EXPAND_WIDGET);
  headBox_.pack_start(headMidScroll_, Gtk::PACK_SHRINK);
  headBox_.pack_start(headRight_, Gtk::PACK_SHRINK);
  bodyMidScroll_.set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_NEVER);
  bodyMidScroll_.add(bodyMid_);
  bodyMidScroll_.set_propagate_natural_height(true);
  bodyMidScroll_.set_propagate_natural_width(true);
  headMidScroll_.set_hadjustment(bodyMidScroll_.get_hadjustment());
  bodyBox_.pack_start(bodyLeft_, Gtk::PACK_EXPAND_WIDGET);
  bodyBox_.pack_start(bodyMidScroll_, Gtk::PACK_SHRINK);
  bodyBox_.pack_start(bodyRight_, Gtk::PACK_SHRINK);
  // Narrower than the fixed columns (a window on its way to a phone's
  // width), the whole table scrolls sideways; it never holds the window wide.
  bodyScroll_.set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
  bodyScroll_.add(bodyBox_);
  headScroll_.set_policy(Gtk::POLICY_EXTERNAL, Gtk::POLICY_NEVER);
  headScroll_.set_propagate_natural_height(true);
  headScroll_.add(headBox_);
  // The whole header follows the whole body's sideways scroll when the window is too narrow.
  headScroll_.set_hadjustment(bodyScroll_.get_hadjustment());
  // A cell that takes the focus is scrolled into sight, both ways.
  bodyBox_.set_focus_vadjustment(bodyScroll_.get_vadjustment());
  bodyMid_.set_focus_hadjustment(bodyMidScroll_.get_hadjustment());
  // dynamic_cast yields null where the child is not a viewport, and those are skipped; the rest
  // lose their frame shadow.
  for (auto* sw : {&headScroll_, &headMidScroll_, &bodyScroll_, &bodyMidScroll_})
    if (auto* viewport = dynamic_cast<Gtk::Viewport*>(sw->get_child()))
      viewport->set_shadow_type(Gtk::SHADOW_NONE);
  tableColumn_.pack_start(headScroll_, Gtk::PACK_SHRINK);
  tableColumn_.pack_start(bodyScroll_, Gtk::PACK_EXPAND_WIDGET);
  work_.pack_start(tableColumn_, Gtk::PACK_EXPAND_WIDGET);
  addClass(padColumn_, "velto-plus-pad");
  pack_start(work_, Gtk::PACK_EXPAND_WIDGET);

  ui::a11y::setName(bodyBox_, sheetName(sheet_->view()));
  ui::a11y::setRole(bodyBox_, ATK_ROLE_TABLE);

  // When the sheet moves to another window, the old media connection is dropped before the new
  // window's is made, so only one remains. relayout then runs for the new window's size.
  hierarchy_ = signal_hierarchy_changed().connect([this](Gtk::Widget*) {
    media_.disconnect();
    if (auto* media = ui::WindowMedia::of(*this))
      media_ = media->signalChanged().connect([this] { relayout(); });
    relayout();
  });
  // relayout must come first: it makes the keypad and the widths that build and applyWidths use.
  // refresh then fills the content.
  relayout();
  build();
  show_all();
  refresh();
}

// Signal connections are dropped first. closing_ makes the focus and change handlers return early
// while rows_ is cleared.
ScoreSheet::~ScoreSheet() {
  media_.disconnect();
  hierarchy_.disconnect();
  // A focused cell tells of losing the focus as it goes: the rows go first,
  // while everything their handlers touch is still here.
  closing_ = true;
  rows_.clear();
}

// Uses 1280×800 and the default root unit when no window media is found. A keypad width of 0 from
// sheetWidths means portrait, with the keypad under the table. The keypad is made again only on
// the first call or when that flips, and widths are applied again only when they change or no size
// groups exist yet.
void ScoreSheet::relayout() {
  const ui::WindowMedia* media = ui::WindowMedia::of(*this);
  const int width = media ? media->facts().width : 1280;
  const int height = media ? media->facts().height : 800;
  const int ru = media ? media->rootUnit() : ui::ROOT_UNIT;
  const SheetWidths next = sheetWidths(sheet_->view().areas.size(), width, height, ru);
  const bool portrait = next.keypad == 0;
  if (!portrait_ || *portrait_ != portrait) makeKeypad(portrait);
  portrait_ = portrait;
  if (next != widths_ || columns_.empty()) {
    widths_ = next;
    applyWidths();
  }
  padColumn_.set_size_request(widths_.keypad, -1);
}

// The old keypad and padColumn_ are taken out of their parents before the new keypad replaces the
// old one. In portrait the column goes at the bottom of the whole sheet, under the failure banner
// and the table; otherwise it goes beside the table in work_.
void ScoreSheet::makeKeypad(bool portrait) {
  if (keypad_) padColumn_.remove(*keypad_);
  if (padColumn_.get_parent()) padColumn_.get_parent()->remove(padColumn_);
  keypad_ = std::make_unique<ui::Keypad>(
      clock_, portrait ? ui::KeypadLayout::Dock : ui::KeypadLayout::Grid, ui::KeypadAction::Next);
  keypad_->setOnKey([this](const std::string& key) { onPadKey(key); });
  keypad_->setOnAction([this] { onPadAction(); });
  padColumn_.pack_start(*keypad_, Gtk::PACK_SHRINK);
  if (portrait)
    pack_start(padColumn_, Gtk::PACK_SHRINK);
  else
    work_.pack_start(padColumn_, Gtk::PACK_SHRINK);
  padColumn_.show_all();
  refreshPad();
}

// Columns run 0 for the start, 1..n for the areas, then n+1 total, n+2 rank, n+3 state and n+4
// send, giving n+5 size groups that are made again only when the count changes. offsets turn a
// grid's own left-attach into a table column: for n = 3, a right-grid child at left 2 is column 6,
// the state column.
void ScoreSheet::applyWidths() {
  const std::size_t n = sheet_->view().areas.size();
  if (columns_.size() != n + 5) {
    columns_.clear();
    for (std::size_t i = 0; i < n + 5; ++i)
      columns_.push_back(Gtk::SizeGroup::create(Gtk::SIZE_GROUP_HORIZONTAL));
  }
  // The grids' children carry the widths; the groups keep header and rows in line.
  const auto widthOf = [&](int column) {
    if (column == 0) return widths_.start;
    if (column <= static_cast<int>(n)) return widths_.area;
    switch (column - static_cast<int>(n)) {
      case 1:
        return widths_.total;
      case 2:
        return widths_.rank;
      case 3:
        return widths_.state;
      default:
        return widths_.send;
    }
  };
  const int offsets[] = {0, 1, static_cast<int>(n) + 1};
  for (const bool head : {true, false}) {
    for (const Part part : {LEFT, MIDDLE, RIGHT}) {
      Gtk::Grid& g = grid(head, part);
      for (Gtk::Widget* child : g.get_children()) {
        int left = 0, w = 1;
        // Reads the grid's packing properties of the child: its left column and how many columns
        // it spans.
        gtk_container_child_get(GTK_CONTAINER(g.gobj()), child->gobj(), "left-attach", &left,
                                "width", &w, nullptr);
        left += offsets[part];
        int sum = 0;
        // A spanning child is asked for the sum of its columns' widths; with three areas, the idle
        // cell gets three area widths.
        for (int c = left; c < left + w; ++c) sum += widthOf(c);
        // Only single-column children join a column's size group, so a spanning idle cell does not
        // widen the first area column.
        if (w == 1 && left < static_cast<int>(columns_.size()))
          columns_[static_cast<std::size_t>(left)]->add_widget(*child);
        child->set_size_request(sum, head ? HEAD_HEIGHT : widths_.row);
      }
    }
  }
  // Marks the header for the small-header style when sheetWidths asks for it.
  toggleClass(headBox_, "velto-plus-head-small", widths_.smallHeader);
}

// Builds the header and then one row per start in view order. Each row's entry and kind go into
// structure_ as "entry:kind", and the widths are applied once everything is attached.
void ScoreSheet::build() {
  buildHeader();
  const auto& view = sheet_->view();
  structure_.clear();
  for (std::size_t i = 0; i < view.entries.size(); ++i) {
    auto row = std::make_unique<Row>();
    row->entry = view.entries[i].entry;
    row->index = static_cast<int>(i);
    buildRow(*row, view.entries[i]);
    structure_.push_back(row->entry + ":" + std::to_string(static_cast<int>(row->kind)));
    rows_.push_back(std::move(row));
  }
  applyWidths();
}

void ScoreSheet::buildHeader() {
  const auto& view = sheet_->view();
  // Each header cell is owned by headCells_. The returned reference stays valid because the object
  // behind the unique_ptr never moves.
  const auto headCell = [this](int column, const std::string& title,
                               const std::string& sub = {}) -> Gtk::EventBox& {
    auto box = std::make_unique<Gtk::EventBox>();
    addClass(*box, "velto-plus-head");
    auto column_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    column_->set_valign(Gtk::ALIGN_CENTER);
    auto* label = Gtk::manage(new ui::Text(title, ui::TextVariant::Label));
    // At most two lines, as wide as the column: the header is as high laid
    // out at any width, so nothing is left over under it.
    label->set_line_wrap(true);
    label->set_lines(2);
    label->set_ellipsize(Pango::ELLIPSIZE_END);
    // One character of natural width lets the label be as narrow as its column; applyWidths
    // supplies the real width.
    label->set_max_width_chars(1);
    label->set_xalign(0);
    column_->pack_start(*label, Gtk::PACK_SHRINK);
    if (!sub.empty()) {
      auto* small = Gtk::manage(new ui::Text(sub));
      small->setSize(ui::TextSize::Xs);
      small->setTone(ui::TextTone::Ink2);
      small->set_ellipsize(Pango::ELLIPSIZE_END);
      small->set_max_width_chars(1);
      small->set_xalign(0);
      column_->pack_start(*small, Gtk::PACK_SHRINK);
    }
    column_->set_margin_start(column == 0 ? ui::space::S_2 : ui::space::S_1);
    column_->set_margin_end(2);
    box->add(*column_);
    box->set_hexpand(column == 0);
    const int n = static_cast<int>(sheet_->view().areas.size());
    // Header columns are mapped to grids the same way attach maps body columns.
    const Part part = column == 0 ? LEFT : column <= n ? MIDDLE : RIGHT;
    grid(true, part).attach(*box, column - (part == LEFT ? 0 : part == MIDDLE ? 1 : n + 1), 0);
    Gtk::EventBox& out = *box;
    headCells_.push_back(std::move(box));
    return out;
  };
  // Only the start column expands, in the header as in the rows.
  headCell(0, "Start").set_hexpand(true);
  for (std::size_t i = 0; i < view.areas.size(); ++i) {
    const auto& area = view.areas[i];
    auto& cell =
        headCell(static_cast<int>(i) + 1, area.name, areaMaxText(area) + " " + areaStepText(area));
    cell.set_tooltip_text(area.description);
  }
  const int n = static_cast<int>(view.areas.size());
  headCell(n + 1, "Celkem");
  headCell(n + 2, "Moje pořadí");
  // The state and send columns have no visible title, only an accessible name.
  ui::a11y::setName(headCell(n + 3, ""), "Stav");
  ui::a11y::setName(headCell(n + 4, ""), "Odeslání");
}

// Detaches a row from the grids so that buildRow can attach it again. Area cells are dropped with
// row.cells and idle widgets are reset, while the fixed cells are members of Row and are only
// taken out of their grid.
void ScoreSheet::clearRow(Row& row) {
  for (auto& c : row.cells) bodyMid_.remove(c->frame);
  row.cells.clear();
  if (row.idleCell && row.idleCell->get_parent()) row.idleCell->get_parent()->remove(*row.idleCell);
  row.idleCell.reset();
  row.idleBox.reset();
  row.idleIcon.reset();
  row.idleWords.reset();
  for (Gtk::Widget* w : std::initializer_list<Gtk::Widget*>{
           &row.startCell, &row.totalCell, &row.rankCell, &row.stateCell, &row.sendCell})
    if (auto* parent = w->get_parent()) parent->remove(*w);
}

// Puts a row together for its current kind. The start and right-hand cells are built once per Row,
// guarded by whether they already have a parent, and are attached again on every call. An open row
// gets one editable cell per area, with handlers that capture the entry and area by value; any
// other kind gets a single idle cell across all the area columns.
void ScoreSheet::buildRow(Row& row, const shared::SeatEntry& e) {
  const auto& view = sheet_->view();
  const int n = static_cast<int>(view.areas.size());
  const int r = row.index;
  row.kind = rowKind(e);

  // The start.
  if (!row.start.get_parent()) {
    row.names.pack_start(row.title, Gtk::PACK_SHRINK);
    row.names.pack_start(row.team, Gtk::PACK_SHRINK);
    row.names.set_valign(Gtk::ALIGN_CENTER);
    row.title.set_xalign(0);
    row.title.set_ellipsize(Pango::ELLIPSIZE_END);
    row.team.set_xalign(0);
    row.team.setSize(ui::TextSize::Xs);
    row.team.setTone(ui::TextTone::Ink2);
    row.team.set_ellipsize(Pango::ELLIPSIZE_END);
    row.bib.set_valign(Gtk::ALIGN_CENTER);
    row.start.pack_start(row.bib, Gtk::PACK_SHRINK);
    row.start.pack_start(row.names, Gtk::PACK_EXPAND_WIDGET);
    row.start.set_margin_start(ui::space::S_3);
    row.startCell.add(row.start);
    // The bib's pop animation, which refresh plays when this start comes onto the floor.
    row.pop = std::make_unique<ui::Attention>(row.bib, ui::AttentionKind::Live,
                                              ui::AttentionShape::Pop, clock_);
    addClass(row.startCell, "velto-plus-cell");
    addClass(row.startCell, "velto-plus-start");
  }
  row.startCell.set_hexpand(true);
  attach(row.startCell, 0, r);

  if (row.kind == RowKind::Open) {
    for (int i = 0; i < n; ++i) {
      auto cell = std::make_unique<Cell>();
      Cell& c = *cell;
      addClass(c.frame, "velto-plus-cell");
      c.input.setAccessibleLabel(cellLabel(view.areas[i].name, view, e.entry));
      // The column's width is the table's, not the field's own liking.
      c.input.entry().set_width_chars(1);
      c.input.entry().set_max_width_chars(1);
      c.input.set_margin_start(ui::space::S_1);
      c.input.set_margin_end(ui::space::S_1);
      c.averageLine.set_halign(Gtk::ALIGN_CENTER);
      c.averageLine.pack_start(c.average, Gtk::PACK_SHRINK);
      c.average.set_tooltip_text("Průměr poroty");
      addClass(c.average, "velto-plus-average");
      c.column.pack_start(c.input, Gtk::PACK_EXPAND_WIDGET);
      c.column.pack_start(c.averageLine, Gtk::PACK_SHRINK);
      c.column.set_valign(Gtk::ALIGN_CENTER);
      c.layers.add(c.column);
      addClass(c.warn, "velto-ink-warn");
      c.warn.set_halign(Gtk::ALIGN_END);
      c.warn.set_valign(Gtk::ALIGN_START);
      c.warn.set_margin_top(2);
      c.warn.set_margin_end(2);
      c.layers.add_overlay(c.warn);
      // Pointer events pass through the warning overlay to the field under it.
      c.layers.set_overlay_pass_through(c.warn, true);
      c.frame.add(c.layers);
      // Only the start column takes the room left over, in the rows as in the header.
      c.frame.set_hexpand(false);
      const std::string entry = e.entry;
      const std::size_t area = static_cast<std::size_t>(i);
      auto& field = c.input.entry();
      // Focus-in records the cell as the keypad's target; returning false lets GTK go on with its
      // own focus handling.
      field.signal_focus_in_event().connect([this, entry, area](GdkEventFocus*) {
        onCellFocus(entry, area);
        return false;
      });
      field.signal_focus_out_event().connect([this](GdkEventFocus*) {
        onFocusOut();
        return false;
      });
      // Connected before the default handler (false), so arrow, Enter and digit keys are handled
      // here, and returning true keeps the entry from inserting them itself.
      field.signal_key_press_event().connect(
          [this, entry, area](GdkEventKey* ev) { return onCellKey(ev, entry, area); }, false);
      // Changes typed or pasted on a system keyboard go through onCellChanged.
      field.signal_changed().connect([this, entry, area] { onCellChanged(entry, area); });
      attach(c.frame, i + 1, r);
      c.frame.show_all();
      // Set after show_all, so the warning stays hidden until refreshRow shows it.
      c.warn.set_no_show_all(true);
      row.cells.push_back(std::move(cell));
    }
  } else {
    row.idleCell = std::make_unique<Gtk::EventBox>();
    addClass(*row.idleCell, "velto-plus-cell");
    row.idleBox = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, ui::space::S_2);
    const bool dnf = row.kind == RowKind::Dnf;
    // A DNF row gets the flag, a start set aside gets the pause glyph, and any other start gets
    // the lock.
    row.idleIcon = std::make_unique<ui::Icon>(dnf                           ? ui::Glyph::Flag
                                              : e.set_aside.value_or(false) ? ui::Glyph::PauseCircle
                                                                            : ui::Glyph::Lock);
    std::string words = dnf ? "Nedokončeno (DNF)" : idleWord(e);
    // The reason is added only for a start set aside, never for DNF, and only when it is
    // non-empty.
    if (!dnf && e.set_aside.value_or(false) && e.set_aside_reason && !e.set_aside_reason->empty())
      words += " · " + *e.set_aside_reason;
    row.idleWords = std::make_unique<ui::Text>(words);
    row.idleWords->setTone(ui::TextTone::Ink2);
    row.idleWords->set_ellipsize(Pango::ELLIPSIZE_END);
    row.idleWords->set_xalign(0);
    row.idleBox->pack_start(*row.idleIcon, Gtk::PACK_SHRINK);
    row.idleBox->pack_start(*row.idleWords, Gtk::PACK_EXPAND_WIDGET);
    row.idleBox->set_margin_start(ui::space::S_3);
    row.idleBox->set_valign(Gtk::ALIGN_CENTER);
    row.idleCell->add(*row.idleBox);
    row.idleCell->set_hexpand(false);
    // A sheet without areas has no room for it.
    if (n > 0) attach(*row.idleCell, 1, r, n);
    row.idleCell->show_all();
  }

  // The right-hand cells and their handlers are made once per Row, so rebuilding a row after a
  // kind change does not connect them twice.
  if (!row.total.get_parent()) {
    row.totalCell.add(row.total);
    row.rankCell.add(row.rank);
    row.stateCell.add(row.state);
    row.state.set_halign(Gtk::ALIGN_CENTER);
    row.state.set_valign(Gtk::ALIGN_CENTER);
    row.send.set_valign(Gtk::ALIGN_CENTER);
    row.send.setBlock(true);
    row.send.setLoadingLabel("Odesílá se");
    row.sendCell.add(row.send);
    row.send.set_margin_start(ui::space::S_1);
    row.send.set_margin_end(ui::space::S_2);
    for (Gtk::Widget* w : std::initializer_list<Gtk::Widget*>{&row.totalCell, &row.rankCell,
                                                              &row.stateCell, &row.sendCell}) {
      addClass(*w, "velto-plus-cell");
      w->set_hexpand(false);
    }
    const std::string entry = e.entry;
    row.send.signalPress().connect([this, entry] { press(entry); });
    // Focus on the send button makes the send column the keypad's position.
    row.send.control().signal_focus_in_event().connect([this, entry](GdkEventFocus*) {
      onSendFocus(entry);
      return false;
    });
    row.send.control().signal_focus_out_event().connect([this](GdkEventFocus*) {
      onFocusOut();
      return false;
    });
    row.send.control().signal_key_press_event().connect(
        [this, entry](GdkEventKey* ev) { return onSendKey(ev, entry); }, false);
  }
  attach(row.totalCell, n + 1, r);
  attach(row.rankCell, n + 2, r);
  attach(row.stateCell, n + 3, r);
  attach(row.sendCell, n + 4, r);
  // Every cell of the row, across all three grids, joins the row's size group.
  for (Gtk::Widget* w : std::initializer_list<Gtk::Widget*>{
           &row.startCell, &row.totalCell, &row.rankCell, &row.stateCell, &row.sendCell})
    row.height->add_widget(*w);
  for (auto& c : row.cells) row.height->add_widget(c->frame);
  if (row.idleCell) row.height->add_widget(*row.idleCell);
  row.startCell.show_all();
  row.totalCell.show_all();
  row.rankCell.show_all();
  row.stateCell.show_all();
  row.sendCell.show_all();
}

// Picks the header or body grid for a part.
Gtk::Grid& ScoreSheet::grid(bool head, Part part) {
  switch (part) {
    case LEFT:
      return head ? headLeft_ : bodyLeft_;
    case MIDDLE:
      return head ? headMid_ : bodyMid_;
    case RIGHT:
      break;
  }
  return head ? headRight_ : bodyRight_;
}

// Converts a table column to a grid and its own column. Only the middle grid takes a span, which
// the idle cell uses.
void ScoreSheet::attach(Gtk::Widget& widget, int column, int row, int width) {
  const int n = static_cast<int>(sheet_->view().areas.size());
  if (column == 0) {
    bodyLeft_.attach(widget, 0, row);
  } else if (column <= n) {
    bodyMid_.attach(widget, column - 1, row, width, 1);
  } else {
    bodyRight_.attach(widget, column - n - 1, row);
  }
}

// Linear search over the rows; null when no row has that entry.
ScoreSheet::Row* ScoreSheet::row(const std::string& entry) {
  for (auto& r : rows_)
    if (r->entry == entry) return r.get();
  return nullptr;
}

const shared::SeatEntry* ScoreSheet::entryOf(const std::string& entry) const {
  for (const auto& e : sheet_->view().entries)
    if (e.entry == entry) return &e;
  return nullptr;
}

// The list of starts counts as the same only when the entry ids match in order; any difference
// rebuilds every row. A kept position whose start is gone is dropped.
void ScoreSheet::refresh() {
  const auto& view = sheet_->view();
  bool sameEntries = rows_.size() == view.entries.size();
  for (std::size_t i = 0; sameEntries && i < rows_.size(); ++i)
    sameEntries = rows_[i]->entry == view.entries[i].entry;
  if (!sameEntries) {
    // Another set of starts: build the rows anew (the header stays).
    for (auto& r : rows_) clearRow(*r);
    // Each old Row is freed here, after clearRow has detached it.
    rows_.clear();
    for (std::size_t i = 0; i < view.entries.size(); ++i) {
      auto row = std::make_unique<Row>();
      row->entry = view.entries[i].entry;
      row->index = static_cast<int>(i);
      buildRow(*row, view.entries[i]);
      rows_.push_back(std::move(row));
    }
    applyWidths();
    if (position_ && !row(position_->entry)) position_.reset();
  } else {
    // A start called or marked DNF rebuilds its own row only, so focus in
    // another row stays where it is.
    bool rebuilt = false;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
      if (rowKind(view.entries[i]) == rows_[i]->kind) continue;
      clearRow(*rows_[i]);
      buildRow(*rows_[i], view.entries[i]);
      rebuilt = true;
    }
    if (rebuilt) applyWidths();
  }
  ui::a11y::setName(bodyBox_, sheetName(view));
  // The bib of a new start on the floor pops; the first read plays nothing.
  std::optional<std::string> floor;
  // The start on the floor is the last entry marked current.
  for (const auto& e : view.entries)
    if (e.current) floor = e.entry;
  if (floor_ && *floor_ != floor && floor)
    if (Row* r = row(*floor)) r->pop->play();
  floor_ = floor;
  failed_.set_visible(sheet_->failed().has_value());
  // Every row is refreshed from the sheet after any rebuild, then the keypad.
  for (auto& r : rows_) refreshRow(*r);
  refreshPad();
}

// Reads everything a row shows from the view and the sheet. Rows that are not open get no total,
// no state and no send button, and return early.
void ScoreSheet::refreshRow(Row& row) {
  const shared::SeatEntry* e = entryOf(row.entry);
  if (!e) return;
  const auto& view = sheet_->view();
  const auto name = view.names.find(row.entry);
  row.bib.setNumber(numberOf(view, row.entry));
  row.bib.setLive(e->current);
  row.bib.setMuted(row.kind == RowKind::Idle);
  row.title.setContent(name == view.names.end() ? "Start" : name->second.title);
  row.team.setContent(name == view.names.end() ? "" : name->second.team);
  row.startCell.set_tooltip_text(row.title.content() + " · " + row.team.content());
  toggleClass(row.title, "velto-plus-quiet", row.kind != RowKind::Open);

  // The focus highlight is for the row holding the position while focus is inside the sheet; on
  // the live row the live class is used instead.
  const bool focused = focusInside_ && position_ && position_->entry == row.entry;
  // The aside tint applies only to idle rows of a start set aside.
  const bool aside = e->set_aside.value_or(false) && row.kind == RowKind::Idle;
  std::vector<Gtk::Widget*> cells{&row.startCell, &row.totalCell, &row.rankCell, &row.stateCell,
                                  &row.sendCell};
  for (auto& c : row.cells) cells.push_back(&c->frame);
  if (row.idleCell) cells.push_back(row.idleCell.get());
  for (Gtk::Widget* w : cells) {
    toggleClass(*w, "velto-plus-live", e->current);
    toggleClass(*w, "velto-plus-focus", focused && !e->current);
    toggleClass(*w, "velto-plus-aside", aside);
  }
  toggleClass(row.startCell, "velto-plus-live-bar", e->current);

  const auto ranks = sheet_->ranks();
  const auto rank = ranks.find(row.entry);
  // A start without a rank shows nothing; otherwise its rank is followed by a period, such as
  // "3.".
  row.rank.setContent(rank == ranks.end() ? "" : std::to_string(rank->second) + ".");

  if (row.kind != RowKind::Open) {
    row.total.setContent("");
    row.state.set(std::nullopt);
    row.send.hide();
    return;
  }
  const bool locked = sheet_->locked();
  const bool sending = sheet_->sending(row.entry);
  const bool changed = sheet_->changed(row.entry);
  const bool scored = e->score.has_value();
  const bool clean = sentClean(scored, changed);
  const bool ready = sheet_->ready(row.entry);
  const judge::Row typed = sheet_->row(row.entry);
  const auto problems = sheet_->problems(row.entry);

  for (std::size_t i = 0; i < row.cells.size() && i < view.areas.size(); ++i) {
    Cell& c = *row.cells[i];
    const auto& area = view.areas[i];
    const auto it = typed.typed.find(area.id);
    const std::string text = it == typed.typed.end() ? std::string() : it->second;
    // The cell is rewritten only when its text differs from the sheet, so typing does not reset
    // the caret. setCellText also keeps the write from coming back in through onCellChanged.
    if (c.input.entry().get_text() != text) setCellText(c, text);
    c.input.setError(problems[i].value_or(""));
    c.input.setDisabled(locked);
    // No system keyboard over the hall's keypad on a touch screen; digits
    // and the comma otherwise. Never a spelling check or a completion.
    auto& field = c.input.entry();
    ui::applyInputMode(field, ui::judgeInputMode(field, ui::InputMode::Decimal));
    field.set_input_hints(field.get_input_hints() | Gtk::INPUT_HINT_NO_SPELLCHECK);
    const bool off = farOff(*e, area.id);
    toggleClass(c.frame, "velto-plus-off", off);
    toggleClass(c.input.entry(), "velto-plus-off-field", off && !problems[i]);
    c.warn.set_visible(off);
    ui::a11y::setDescription(c.input.entry(), off ? "Výrazně se liší od poroty" : "");
    const auto average = averageText(*e, area);
    c.average.set_text(average.value_or(""));
    toggleClass(c.average, "velto-plus-average-off", off);
    toggleClass(c.input.entry(), "velto-plus-rest", clean);
    toggleClass(c.input.entry(), "velto-plus-locked", locked);
  }
  const bool problem =
      std::any_of(problems.begin(), problems.end(), [](const auto& p) { return p.has_value(); });
  // The total is blank while any area has a problem; otherwise it ends in " b" and is dimmed until
  // the row is complete.
  row.total.setContent(problem ? "" : judge::formatPoints(sheet_->total(row.entry)) + " b");
  toggleClass(row.total, "velto-plus-quiet", !sheet_->complete(row.entry));

  // The send is armed only when focus is on this row's send column and the row is ready.
  const bool armed =
      focusInside_ && position_ && position_->entry == row.entry && position_->col.send && ready;
  const auto said = rowSaid(sheet_->failed() == row.entry, armed, clean,
                            scored ? e->score->submitted_at_ms : 0, hasTyped(typed));
  row.state.set(rowStateWords(locked, sending, said, scored));

  // The send button shows only while editable and not clean.
  const bool showSend = !locked && !clean;
  row.send.set_visible(showSend);
  row.send.setVariant(ready ? ui::ButtonVariant::Primary : ui::ButtonVariant::Secondary);
  row.send.setLoading(sending);
  // Disabled unless ready, but kept enabled while sending so that its loading state shows.
  row.send.setDisabled(!ready && !sending);
  row.send.setLabel("Odeslat");
  row.send.setAccessibleLabel(sending ? "" : sendLabel(scored));
}

// setting makes onCellChanged ignore this write, and position -1 puts the caret at the end.
void ScoreSheet::setCellText(Cell& cell, const std::string& text) {
  cell.setting = true;
  cell.input.entry().set_text(text);
  cell.input.entry().set_position(-1);
  cell.setting = false;
}

void ScoreSheet::refreshPad() {
  if (!keypad_) return;
  keypad_->setCaption(padCaption(position_, sheet_->view()));
  // The keypad is disabled while the sheet is locked or no cell holds the position.
  keypad_->setDisabled(sheet_->locked() || !position_);
  keypad_->setComma(true);
}

// ---------------------------------------------------------------- focus ---

void ScoreSheet::onCellFocus(const std::string& entry, std::size_t area) {
  // Ignored while closing. The position moves to this cell. Unless the keypad is just handing the
  // focus back (returning_), the cell's text is kept as the edit's original, the edit is fresh,
  // and all text is selected so that the first key replaces it. All rows are refreshed because the
  // highlight moved.
  if (closing_) return;
  position_ = PadPosition{entry, Col::areaCol(area)};
  focusInside_ = true;
  Row* r = row(entry);
  if (!returning_ && r && area < r->cells.size()) {
    auto& field = r->cells[area]->input.entry();
    edit_ = Edit{entry, area, field.get_text(), true};
    field.select_region(0, -1);
  }
  returning_ = false;
  for (auto& x : rows_) refreshRow(*x);
  refreshPad();
}

void ScoreSheet::onSendFocus(const std::string& entry) {
  if (closing_) return;
  // Focus on a send button moves the position to that row's send column and refreshes every row so
  // the state can show it armed.
  position_ = PadPosition{entry, Col::sendCol()};
  focusInside_ = true;
  for (auto& x : rows_) refreshRow(*x);
  refreshPad();
}

void ScoreSheet::onFocusOut() {
  if (closing_) return;
  // The rows are refreshed later from the loop. A move to another cell brings its focus-in first,
  // so the rows then see focus still inside.
  focusInside_ = false;
  // Focus moving within the sheet comes straight back in; the rows are told
  // after that, from the loop.
  lifetime_.post(clock_, [this] {
    for (auto& x : rows_) refreshRow(*x);
  });
}

bool ScoreSheet::onCellKey(GdkEventKey* event, const std::string& entry, std::size_t area) {
  // A key with a modifier is left to GTK.
  if (modified(event)) return false;
  // A window that was not active when the cell took the focus told no focus-in.
  if (!position_ || position_->entry != entry || position_->col != Col::areaCol(area))
    onCellFocus(entry, area);
  const std::size_t areas = sheet_->view().areas.size();
  switch (event->keyval) {
    // Enter flashes the keypad's action key and moves one column on, as the keypad's Next does.
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter:
      keypad_->flash(std::string(ui::KEY_ACTION));
      focus(entry, nextCol(Col::areaCol(area), areas));
      return true;
    case GDK_KEY_Right:
    case GDK_KEY_KP_Right:
      focus(entry, nextCol(Col::areaCol(area), areas));
      return true;
    case GDK_KEY_Left:
    case GDK_KEY_KP_Left:
      // prevCol gives nothing at the first column, so focus stays there; the key is still
      // consumed.
      if (auto prev = prevCol(Col::areaCol(area), areas)) focus(entry, *prev);
      return true;
    case GDK_KEY_Up:
    case GDK_KEY_KP_Up:
      // Up and down move between editable starts, keeping the column.
      move(entry, -1, Col::areaCol(area));
      return true;
    case GDK_KEY_Down:
    case GDK_KEY_KP_Down:
      move(entry, 1, Col::areaCol(area));
      return true;
    case GDK_KEY_Escape:
      // Escape writes back the text the cell held at focus and makes the edit fresh again, so the
      // next key replaces it. Outside a matching edit, Escape goes to GTK.
      if (edit_ && edit_->entry == entry && edit_->area == area) {
        sheet_->type(entry, sheet_->view().areas[area].id, edit_->original);
        edit_->fresh = true;
        if (Row* r = row(entry)) {
          refreshRow(*r);
          r->cells[area]->input.entry().select_region(0, -1);
        }
        return true;
      }
      return false;
    default:
      break;
  }
  // Any other key that maps to a keypad key other than the action is typed through the sheet and
  // consumed; unmapped keys go on to the entry.
  const auto key = ui::keypadKeyFromEvent(*event);
  if (!key || *key == ui::KEY_ACTION) return false;
  keypad_->flash(*key);
  typeKey(entry, area, *key);
  return true;
}

// The send column is the last one, so Right is not handled; Enter presses send, and all other keys
// go to GTK.
bool ScoreSheet::onSendKey(GdkEventKey* event, const std::string& entry) {
  if (modified(event)) return false;
  const std::size_t areas = sheet_->view().areas.size();
  switch (event->keyval) {
    case GDK_KEY_Left:
    case GDK_KEY_KP_Left:
      if (auto prev = prevCol(Col::sendCol(), areas)) focus(entry, *prev);
      return true;
    case GDK_KEY_Up:
    case GDK_KEY_KP_Up:
      move(entry, -1, Col::sendCol());
      return true;
    case GDK_KEY_Down:
    case GDK_KEY_KP_Down:
      move(entry, 1, Col::sendCol());
      return true;
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter:
      keypad_->flash(std::string(ui::KEY_ACTION));
      press(entry);
      return true;
    default:
      return false;
  }
}

// Takes text from a paste or a system keyboard as it stands, with a point read as the comma.
// setCellText's own writes are skipped, and any typing ends the fresh state of this cell's edit.
void ScoreSheet::onCellChanged(const std::string& entry, std::size_t area) {
  if (closing_) return;
  Row* r = row(entry);
  if (!r || area >= r->cells.size()) return;
  Cell& c = *r->cells[area];
  if (c.setting) return;
  // Pasted, or typed on a system keyboard: taken as it is, a point read as the comma.
  if (edit_ && edit_->entry == entry && edit_->area == area) edit_->fresh = false;
  const std::string text = commaText(c.input.entry().get_text());
  sheet_->type(entry, sheet_->view().areas[area].id, text);
  refreshRow(*r);
}

// A fresh edit starts from empty, so the first key after focus replaces the value; later keys
// extend the sheet's text. A key that typedValue rejects changes nothing.
void ScoreSheet::typeKey(const std::string& entry, std::size_t area, const std::string& key) {
  Row* r = row(entry);
  if (!r || area >= r->cells.size() || sheet_->locked()) return;
  const bool fresh = edit_ && edit_->entry == entry && edit_->area == area && edit_->fresh;
  const std::string base =
      fresh ? std::string() : sheet_->row(entry).typed[sheet_->view().areas[area].id];
  const auto next = typedValue(base, key);
  if (!next) return;
  if (edit_ && edit_->entry == entry && edit_->area == area) edit_->fresh = false;
  sheet_->type(entry, sheet_->view().areas[area].id, *next);
  refreshRow(*r);
}

// Only open rows take focus. The send column takes it only while the send button is visible, and
// an area index past the row's cells is ignored.
void ScoreSheet::focus(const std::string& entry, Col col) {
  Row* r = row(entry);
  if (!r || r->kind != RowKind::Open) return;
  if (col.send) {
    if (r->send.get_visible() && r->send.control().get_sensitive())
      r->send.control().grab_focus();
    else if (r->send.get_visible())
      r->send.control().grab_focus();
    return;
  }
  if (col.area < r->cells.size()) r->cells[col.area]->input.entry().grab_focus();
}

// Steps through the starts that editableEntries lists, in its order. Moving before the first or
// past the last does nothing, so Up on the first editable start stays put.
void ScoreSheet::move(const std::string& entry, int delta, Col col) {
  const auto editable = editableEntries(sheet_->view());
  const auto it = std::find(editable.begin(), editable.end(), entry);
  if (it == editable.end()) return;
  const auto index = (it - editable.begin()) + delta;
  if (index < 0 || index >= static_cast<long>(editable.size())) return;
  focus(editable[static_cast<std::size_t>(index)], col);
}

// A start is sent only when the sheet calls it ready; an empty submit callback is skipped.
void ScoreSheet::press(const std::string& entry) {
  if (!sheet_->ready(entry)) return;
  if (submit_) submit_(entry);
}

// Keypad keys go to the area cell holding the position; they are ignored on the send column, while
// locked, or without a position.
void ScoreSheet::onPadKey(const std::string& key) {
  if (!position_ || position_->col.send || sheet_->locked()) return;
  Row* r = row(position_->entry);
  if (!r || position_->col.area >= r->cells.size()) return;
  auto& field = r->cells[position_->col.area]->input.entry();
  if (!field.has_focus()) {
    // A tap on the table's margin took the focus; the cell gets it back with its edit.
    returning_ = true;
    field.grab_focus();
    returning_ = false;
  }
  typeKey(position_->entry, position_->col.area, key);
}

// The keypad's action sends on the send column and otherwise moves to the next column.
void ScoreSheet::onPadAction() {
  if (!position_ || sheet_->locked()) return;
  const std::string entry = position_->entry;
  if (position_->col.send) {
    press(entry);
    return;
  }
  focus(entry, nextCol(position_->col, sheet_->view().areas.size()));
}

}  // namespace velto::screens::plus
