/*
 * Shows the IT event log: a toolbar with type and device filters and a count of loaded events, a
 * banner for broken chain links, and a list of event rows drawn for a phone, portrait or wide
 * layout. A filter change is built from the log's current filter and passed to `setFilter_`;
 * `refresh` writes the log's options and values back into the selects with `filling_` raised, so
 * that write does not come back as a new filter. `rebuild` keeps the row of every event whose
 * words are unchanged, makes rows only for new or changed events, and reorders the list to match
 * the log. A change of layout or an empty log discards all rows and headings first. `FilterCell`
 * clamps the width a select asks for, so the toolbar holds each select between two bounds.
 */
#include "screens/it/it_log.hpp"

#include <algorithm>
#include <map>
#include <utility>

#include "screens/it/it_style.hpp"
#include "ui/a11y.hpp"
#include "ui/chip.hpp"
#include "ui/icons.hpp"
#include "ui/state_words.hpp"
#include "ui/tokens.hpp"

namespace velto::screens::it {

namespace {

// Fixed column widths in pixels. The head row and the rows of one layout use the same values, so
// their columns line up.
constexpr int ID_PX = 92;
constexpr int TIME_PX = 120;
constexpr int TYPE_PX = 180;
constexpr int WHO_PX = 220;
constexpr int CHAIN_PX = 56;
// Natural and minimum width of each filter select when not on a phone. `FilterCell` clamps a
// select's width request to these bounds.
constexpr int SELECT_PX = 300;
constexpr int MIN_SELECT_PX = 200;

// Makes a one-line, end-ellipsized label, moves its ownership into `keep` and returns a raw
// pointer for packing, so `keep` must outlive the packing. A positive width asks for at least that
// width, for example 120 px for a time; otherwise the label expands. A max width of one char keeps
// the natural width small, so long text ellipsizes instead of widening the row.
ui::Text* cell(std::vector<std::unique_ptr<Gtk::Widget>>& keep, const std::string& text,
               int width = -1, const std::string& title = {}) {
  auto label = std::make_unique<ui::Text>(text);
  label->set_ellipsize(Pango::ELLIPSIZE_END);
  label->set_single_line_mode(true);
  label->set_xalign(0);
  if (width > 0) {
    label->set_size_request(width, -1);
    label->set_max_width_chars(1);
  } else {
    label->set_hexpand(true);
    label->set_max_width_chars(1);
  }
  // An empty title leaves the label without a tooltip.
  if (!title.empty()) label->set_tooltip_text(title);
  auto* raw = label.get();
  keep.push_back(std::move(label));
  return raw;
}

// Converts choices to select options in the same order, value first and label second.
std::vector<ui::SelectOption> options(const std::vector<Choice>& choices) {
  std::vector<ui::SelectOption> out;
  for (const auto& choice : choices) out.push_back({choice.value, choice.label});
  return out;
}

}  // namespace

// The range is set at construction, so the cell clamps from its first size request.
FilterCell::FilterCell(int minimum, int natural)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0), range_(std::make_pair(minimum, natural)) {}

// Equal ranges return early, so `layout` can set the same range on every pass without queuing a
// resize. `nullopt` turns clamping off.
void FilterCell::setRange(std::optional<std::pair<int, int>> range) {
  if (range == range_) return;
  range_ = range;
  queue_resize();
}

// Raises the minimum to the lower bound and replaces the natural width with the upper bound, but
// never below the minimum. With (200, 300), a child asking 150/400 gets 200/300, and one asking
// 350/500 gets 350/350.
void FilterCell::clamp(int& minimum, int& natural) const {
  if (!range_) return;
  minimum = std::max(minimum, range_->first);
  natural = std::max(minimum, range_->second);
}

// Clamps after the box sums its children, so a select's own minimum matters only when it exceeds
// the lower bound.
void FilterCell::get_preferred_width_vfunc(int& minimum, int& natural) const {
  Gtk::Box::get_preferred_width_vfunc(minimum, natural);
  clamp(minimum, natural);
}

// A row of the toolbar asks its cells for their width at its height.
void FilterCell::get_preferred_width_for_height_vfunc(int height, int& minimum,
                                                      int& natural) const {
  // Applies the same clamp as the request made without a height, so both kinds of request agree.
  Gtk::Box::get_preferred_width_for_height_vfunc(height, minimum, natural);
  clamp(minimum, natural);
}

Log::Log(live::EventLog& log, std::function<void(live::LogFilter)> setFilter)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      log_(log),
      setFilter_(std::move(setFilter)),
      toolbar_(Gtk::ORIENTATION_HORIZONTAL, ui::space::S_3),
      type_("Typ"),
      device_("Zařízení"),
      typeCell_(MIN_SELECT_PX, SELECT_PX),
      deviceCell_(MIN_SELECT_PX, SELECT_PX),
      broken_(ui::Tone::Err, "", std::string(BROKEN_CHAIN_TEXT)),
      section_(Gtk::ORIENTATION_VERTICAL, 0),
      head_(Gtk::ORIENTATION_HORIZONTAL, ui::space::S_3),
      list_(Gtk::ORIENTATION_VERTICAL, 0),
      older_("Načíst starší", ui::ButtonVariant::Secondary),
      phone_(*this),
      portrait_(*this, ui::PORTRAIT_QUERY),
      context_(*this, sectionContext(ItSection::Log)),
      notice_(*this) {
  set_vexpand(true);
  addClass(toolbar_, PAD);
  addClass(toolbar_, RULED);
  shrinkable(type_);
  shrinkable(device_);
  typeCell_.pack_start(type_, Gtk::PACK_EXPAND_WIDGET);
  deviceCell_.pack_start(device_, Gtk::PACK_EXPAND_WIDGET);
  toolbar_.pack_start(typeCell_, Gtk::PACK_SHRINK);
  toolbar_.pack_start(deviceCell_, Gtk::PACK_SHRINK);
  loaded_.setTone(ui::TextTone::Ink2);
  // Level with the selects' wells, which stand between a label and the
  // error line every field keeps.
  loaded_.set_valign(Gtk::ALIGN_CENTER);
  toolbar_.pack_end(loaded_, Gtk::PACK_SHRINK);
  pack_start(toolbar_, Gtk::PACK_SHRINK);

  // Starts from the log's current filter, so changing the type keeps the chosen device. Signals
  // fired while `refresh` fills the select are ignored.
  type_.signalChanged().connect([this](const std::string& value) {
    if (filling_) return;
    live::LogFilter filter = log_.filter();
    filter.type = value;
    setFilter_(filter);
  });
  device_.signalChanged().connect([this](const std::string& value) {
    if (filling_) return;
    live::LogFilter filter = log_.filter();
    filter.device = value;
    setFilter_(filter);
  });

  // `no_show_all` keeps the banner out of the `show_all` below, so only `rebuild` shows it, when a
  // broken link is found.
  broken_.set_no_show_all(true);
  pack_start(broken_, Gtk::PACK_SHRINK);

  ui::a11y::setName(section_, "Log událostí");
  ui::a11y::setRole(section_, ATK_ROLE_SECTION);
  addClass(head_, PAD);
  addClass(head_, RULED);
  addClass(head_, HEAD_ROW);
  section_.pack_start(head_, Gtk::PACK_SHRINK);
  scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller_.set_vexpand(true);
  ui::a11y::setName(scroller_, "Seznam událostí");
  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  column->pack_start(list_, Gtk::PACK_SHRINK);
  older_.set_halign(Gtk::ALIGN_CENTER);
  older_.set_margin_top(ui::space::S_4);
  older_.set_margin_bottom(ui::space::S_4);
  older_.setLoadingLabel("Načítá se");
  // The log loads the older events itself; `rebuild` shows the button's loading state from
  // `loadingOlder()`.
  older_.signalPress().connect([this] { log_.older(); });
  column->pack_start(older_, Gtk::PACK_SHRINK);
  scroller_.add(*column);
  section_.pack_start(scroller_, Gtk::PACK_EXPAND_WIDGET);
  pack_start(section_, Gtk::PACK_EXPAND_WIDGET);

  // A change in the phone or portrait match redoes the toolbar and the rows through `layout`.
  phone_.signalChanged().connect([this](bool) { layout(); });
  portrait_.signalChanged().connect([this](bool) { layout(); });
  // `show_all` runs before `layout`, so the hiding done by `layout` and `rebuild` is not undone by
  // it.
  show_all();
  layout();
}

// Adjusts the toolbar to the current device, then calls `rebuild`, which redraws every row if the
// phone/portrait pair changed.
void Log::layout() {
  const bool phone = phone_.matches();
  // 300 px each, shrinking to 200; on a phone they share the row equally
  // (the count beside them is not drawn there).
  for (FilterCell* cell : {&typeCell_, &deviceCell_}) {
    // On a phone the range is `nullopt`, so the selects are not clamped and can split the row
    // between them.
    cell->setRange(phone ? std::nullopt
                         : std::optional<std::pair<int, int>>({MIN_SELECT_PX, SELECT_PX}));
    cell->set_hexpand(phone);
    toolbar_.child_property_expand(*cell) = phone;
    toolbar_.child_property_fill(*cell) = true;
  }
  // A homogeneous toolbar on a phone gives each select an equal half of the row.
  toolbar_.set_homogeneous(phone);
  loaded_.set_visible(!phone && !log_.events().empty());
  broken_.setFixed(!phone);
  rebuild();
}

// `filling_` stops the change signals fired by `setOptions` and `setValue` from calling
// `setFilter_` with the value being written. Device options come from the IT view and are empty
// when it is null. The stale notice shows when the log failed while it still has events, or when
// the IT read is stale.
void Log::refresh(const shared::ItView* it, bool itStale) {
  filling_ = true;
  type_.setOptions(options(logTypeOptions(log_.events(), log_.filter())));
  type_.setValue(log_.filter().type);
  device_.setOptions(options(logDeviceOptions(it ? it->devices : std::vector<shared::ItDevice>{})));
  device_.setValue(log_.filter().device);
  filling_ = false;
  notice_.set((log_.error() && !log_.events().empty()) || itStale);
  rebuild();
}

// Every widget made here is owned by `cells`, while the returned box holds them for display. Phone
// layout has three lines: id, time and chain; type beside who; then data. Portrait puts id, time,
// type, who and chain on one line and data on a second. Wide puts everything on one line, with
// fixed-width type and who and expanding data.
std::unique_ptr<Gtk::Box> Log::makeRow(const LogRow& row,
                                       std::vector<std::unique_ptr<Gtk::Widget>>& cells) {
  const bool phone = phone_.matches();
  const bool portrait = portrait_.matches() && !phone;
  auto box = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, ui::space::S_1);
  addClass(*box, PAD);
  addClass(*box, RULED);
  if (!row.chainOk) addClass(*box, ERR_ROW);

  auto* id = cell(cells, row.id, ID_PX);
  addClass(*id, ui::css::MONO);
  auto* time = cell(cells, row.time, TIME_PX);
  auto typeBox = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, ui::space::S_2);
  auto* type = cell(cells, row.type, -1, row.typeTitle);
  typeBox->pack_start(*type, Gtk::PACK_EXPAND_WIDGET);
  // A refused event gets a warning chip with the type title as its tooltip. Its data then keeps
  // plain styling, as the check below shows.
  if (row.refused) {
    auto chip = std::make_unique<ui::Chip>(ui::Tone::Warn, "odmítnuto");
    chip->set_tooltip_text(row.typeTitle);
    typeBox->pack_start(*chip, Gtk::PACK_SHRINK);
    cells.push_back(std::move(chip));
  }
  // On a phone, "who" expands to share the second line with the type.
  auto* who = cell(cells, row.who, phone ? -1 : WHO_PX);
  auto* data = cell(cells, row.data, -1, row.dataTitle);
  if (!row.refused) {
    addClass(*data, ui::css::MONO);
    data->setTone(ui::TextTone::Ink3);
    data->setSize(ui::TextSize::Sm);
  }
  std::unique_ptr<Gtk::Widget> chain;
  if (row.chainOk) {
    // The glyph itself is decoration; its box says what it means.
    auto mark = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
    auto* check = Gtk::make_managed<ui::Icon>(ui::Glyph::Check, 20);
    addClass(*check, CHECK_OK);
    mark->pack_end(*check, Gtk::PACK_SHRINK);
    ui::a11y::setName(*mark, "Řetěz v pořádku");
    ui::a11y::setRole(*mark, ATK_ROLE_IMAGE);
    chain = std::move(mark);
  } else {
    chain = std::make_unique<ui::Chip>(ui::Tone::Err, "Přerušen", ui::Glyph::CircleX);
  }
  // Given the same width and end alignment as the chain heading, so the marks line up under it.
  chain->set_size_request(CHAIN_PX, -1);
  chain->set_halign(Gtk::ALIGN_END);
  Gtk::Widget* chainRaw = chain.get();
  cells.push_back(std::move(chain));

  // Appends a horizontal line to the row box and moves its ownership into `cells`.
  auto line = [&]() {
    auto l = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, ui::space::S_3);
    auto* raw = l.get();
    box->pack_start(*raw, Gtk::PACK_SHRINK);
    cells.push_back(std::move(l));
    return raw;
  };
  if (phone) {
    type->setVariant(ui::TextVariant::Label);
    who->setSize(ui::TextSize::Sm);
    who->set_xalign(1);
    auto* first = line();
    first->pack_start(*id, Gtk::PACK_SHRINK);
    first->pack_start(*time, Gtk::PACK_SHRINK);
    first->pack_end(*chainRaw, Gtk::PACK_SHRINK);
    auto* second = line();
    second->pack_start(*typeBox, Gtk::PACK_EXPAND_WIDGET);
    second->pack_start(*who, Gtk::PACK_EXPAND_WIDGET);
    line()->pack_start(*data, Gtk::PACK_EXPAND_WIDGET);
  } else if (portrait) {
    auto* first = line();
    first->set_homogeneous(false);
    first->pack_start(*id, Gtk::PACK_SHRINK);
    first->pack_start(*time, Gtk::PACK_SHRINK);
    who->set_size_request(-1, -1);
    who->set_hexpand(true);
    first->pack_start(*typeBox, Gtk::PACK_EXPAND_WIDGET);
    first->pack_start(*who, Gtk::PACK_EXPAND_WIDGET);
    first->pack_start(*chainRaw, Gtk::PACK_SHRINK);
    line()->pack_start(*data, Gtk::PACK_EXPAND_WIDGET);
  } else {
    auto* only = line();
    typeBox->set_size_request(TYPE_PX, -1);
    typeBox->set_hexpand(false);
    only->pack_start(*id, Gtk::PACK_SHRINK);
    only->pack_start(*time, Gtk::PACK_SHRINK);
    only->pack_start(*typeBox, Gtk::PACK_SHRINK);
    only->pack_start(*who, Gtk::PACK_SHRINK);
    only->pack_start(*data, Gtk::PACK_EXPAND_WIDGET);
    only->pack_start(*chainRaw, Gtk::PACK_SHRINK);
  }
  // `typeBox` is already packed into a line, so only its ownership is handed over here.
  cells.push_back(std::move(typeBox));
  box->show_all();
  return box;
}

// The count and the broken-chain banner are updated on every call, even when no row changes.
void Log::rebuild() {
  const auto& events = log_.events();
  const ChainCounts chain = chainOf(events);
  const bool phone = phone_.matches();
  const bool portrait = portrait_.matches() && !phone;

  loaded_.setContent(loadedText(static_cast<std::int64_t>(events.size())));
  loaded_.set_visible(!phone && !events.empty());
  broken_.setTitle(brokenChainTitle(chain.broken));
  broken_.set_visible(chain.broken > 0);

  // The head and the rows are made for one layout.
  const std::pair<bool, bool> layout{phone, portrait};
  // A new layout or an empty log discards all rows and head cells. Headings are rebuilt below once
  // `headCells_` is empty.
  if (drawnLayout_ != layout || events.empty()) {
    dropRows();
    for (Gtk::Widget* child : head_.get_children()) head_.remove(*child);
    headCells_.clear();
    drawnLayout_ = layout;
  }

  if (events.empty()) {
    head_.hide();
    scroller_.hide();
    // An error takes the place of the empty message. Returning early when the same text is already
    // shown avoids recreating the widget on every refresh; a different text replaces it after
    // `dropBlank`.
    if (log_.error()) {
      std::string failure = ui::errorMessage(log_.error());
      if (error_ && failure_ == failure) return;
      dropBlank();
      failure_ = std::move(failure);
      error_ = std::make_unique<ui::ErrorState>(log_.error());
      section_.pack_start(*error_, Gtk::PACK_EXPAND_WIDGET);
      error_->show_all();
    } else {
      std::string text(emptyLogText(log_.filter()));
      if (empty_ && emptyText_ == text) return;
      dropBlank();
      emptyText_ = std::move(text);
      empty_ = std::make_unique<ui::Empty>("Log je prázdný", emptyText_, ui::Glyph::ScrollText);
      section_.pack_start(*empty_, Gtk::PACK_EXPAND_WIDGET);
      empty_->show_all();
    }
    return;
  }
  // With events to show, any error or empty widget is removed.
  dropBlank();

  // The headings: spoken only on a phone; "Data" hidden in portrait.
  if (headCells_.empty()) {
    auto heading = [&](const std::string& text, int width) {
      auto* label = cell(headCells_, text, width);
      head_.pack_start(*label, width > 0 ? Gtk::PACK_SHRINK : Gtk::PACK_EXPAND_WIDGET);
      return label;
    };
    heading("Událost", ID_PX);
    heading("Čas", TIME_PX);
    if (portrait) {
      heading("Typ", -1);
      heading("Kdo", -1);
    } else {
      heading("Typ", TYPE_PX);
      heading("Kdo", WHO_PX);
      heading("Data", -1);
    }
    auto* chainHead = cell(headCells_, "", CHAIN_PX);
    ui::a11y::setName(*chainHead, "Řetěz");
    head_.pack_start(*chainHead, Gtk::PACK_SHRINK);
    head_.show_all();
  }
  head_.set_visible(!phone);
  scroller_.show();

  // A row whose event reads as it did stays, so a new event costs its own
  // row, not the page's fifty.
  std::map<std::string, std::size_t> before;
  // Maps each drawn event id to its index. `emplace` keeps the first index when ids repeat.
  for (std::size_t i = 0; i < drawn_.size(); ++i) before.emplace(drawn_[i].words.id, i);
  std::vector<std::unique_ptr<Gtk::Box>> rows;
  std::vector<Drawn> drawn;
  for (const auto& event : events) {
    LogRow words = logRow(event);
    const auto found = before.find(words.id);
    // A slot is null once an earlier event with the same id took its row, so a duplicate id gets a
    // fresh row. The words must also match exactly, so an event whose text changed is redrawn.
    if (found != before.end() && rows_[found->second] && drawn_[found->second].words == words) {
      rows.push_back(std::move(rows_[found->second]));
      drawn.push_back(std::move(drawn_[found->second]));
      continue;
    }
    Drawn made{std::move(words), {}};
    auto row = makeRow(made.words, made.cells);
    // New rows go to the end of the list, so they may sit out of order until the reorder below.
    list_.pack_start(*row, Gtk::PACK_SHRINK);
    rows.push_back(std::move(row));
    drawn.push_back(std::move(made));
  }
  // Old rows that no event took are still in `rows_` and are removed from the list here; slots
  // already taken are null and skipped.
  dropRows();
  rows_ = std::move(rows);
  drawn_ = std::move(drawn);
  const auto children = list_.get_children();
  // Example: with A, B and C drawn, a new event N arrives first. The children are A B C N while
  // `rows_` is N A B C, so `inOrder` is false and each row is moved to its index.
  const bool inOrder =
      std::equal(children.begin(), children.end(), rows_.begin(), rows_.end(),
                 [](const Gtk::Widget* child, const auto& row) { return child == row.get(); });
  if (!inOrder) {
    for (std::size_t i = 0; i < rows_.size(); ++i) {
      list_.reorder_child(*rows_[i], static_cast<int>(i));
    }
  }
  // The load-older button shows while `log_.before()` is non-zero.
  older_.set_visible(log_.before() != 0);
  older_.setLoading(log_.loadingOlder());
}

// Removes each non-null row from the list before it is destroyed. `drawn_` is cleared too, because
// its `cells` own those rows' widgets.
void Log::dropRows() {
  for (auto& row : rows_) {
    if (row) list_.remove(*row);
  }
  rows_.clear();
  drawn_.clear();
}

// Removes whichever of the error and empty widgets is packed, then destroys both, so the next one
// is packed into an empty section.
void Log::dropBlank() {
  if (error_) section_.remove(*error_);
  if (empty_) section_.remove(*empty_);
  error_.reset();
  empty_.reset();
}

}  // namespace velto::screens::it
