/*
 * Draws the IT overview: six tiles for the floor, the judging panels, check-in, results, devices
 * and the event log, in a grid on wide screens, or on a phone a band, a two-column grid of counts
 * and a list of items waiting on IT. refresh copies a snapshot of the reads and calls rebuild,
 * which compares each zone's inputs with what it last drew and redraws only the zones whose inputs
 * changed. Every widget a zone builds comes from make, which files it under the zone being built.
 * clearZone detaches a zone's widgets, frees them and points make at that zone, so clearing must
 * come before filling. layout re-places the tiles when the phone or portrait queries change, and
 * ReadOnlyOverview hosts one ItOverview fed by its own ItReads, which follows the live client's
 * position.
 */
#include "screens/it/it_overview.hpp"

#include <gtkmm/flowbox.h>
#include <gtkmm/viewport.h>

#include <utility>

#include "screens/head/head_judge_logic.hpp"
#include "screens/it/it_style.hpp"
#include "ui/a11y.hpp"
#include "ui/bib.hpp"
#include "ui/chip.hpp"
#include "ui/icons.hpp"
#include "ui/loading.hpp"
#include "ui/states.hpp"
#include "ui/tokens.hpp"

namespace velto::screens::it {

namespace {

// Maps a tone to its chip glyph; any tone not listed falls back to Minus.
ui::Glyph toneGlyph(shared::Tone tone) {
  switch (tone) {
    case shared::Tone::Ok:
      return ui::Glyph::CircleCheck;
    case shared::Tone::Warn:
      return ui::Glyph::TriangleAlert;
    case shared::Tone::Err:
      return ui::Glyph::CircleX;
    case shared::Tone::Info:
      return ui::Glyph::Clock;
    default:
      return ui::Glyph::Minus;
  }
}

// No alarm leaves the tile plain; an Err alarm turns it red and any other alarm tone gives the
// warning look.
ui::TileTone tileTone(const Alarm& alarm) {
  if (!alarm) return ui::TileTone::None;
  return *alarm == shared::Tone::Err ? ui::TileTone::Err : ui::TileTone::Warn;
}

// Picks the CSS class for one seat code; any state other than Done, Wait and Unconf is drawn as
// free.
const char* seatClass(SeatState state) {
  switch (state) {
    case SeatState::Done:
      return SEAT_DONE;
    case SeatState::Wait:
      return SEAT_WAIT;
    case SeatState::Unconf:
      return SEAT_UNCONF;
    default:
      return SEAT_FREE;
  }
}

// Glyph for a place's work chip; every other kind gets Minus, so the optional result is never
// empty here.
std::optional<ui::Glyph> workGlyph(PlaceWorkKind kind) {
  switch (kind) {
    case PlaceWorkKind::Judging:
      return ui::Glyph::Hourglass;
    case PlaceWorkKind::Done:
      return ui::Glyph::CircleCheck;
    case PlaceWorkKind::Unconfirmed:
      return ui::Glyph::TriangleAlert;
    default:
      return ui::Glyph::Minus;
  }
}

}  // namespace

// Creates a widget owned by parts_ under the zone in building_ and returns a raw pointer for
// packing. The pointer stays valid until clearZone clears that zone, so callers must not keep it
// past the next redraw of the zone.
template <class W, class... A>
W* ItOverview::make(A&&... args) {
  auto widget = std::make_unique<W>(std::forward<A>(args)...);
  W* raw = widget.get();
  parts_[building_].push_back(std::move(widget));
  return raw;
}

// Detaches every child without freeing it; the children stay owned by parts_ until their zone is
// cleared.
void ItOverview::clear(Gtk::Box& box) {
  for (Gtk::Widget* child : box.get_children()) box.remove(*child);
}

// Wires the six tiles, the two full-view sheets and the layout watchers, then lays out once. Each
// sheet closes itself by calling setOpen(false, *this) from its own close callback.
ItOverview::ItOverview(platform::Executor& executor, std::optional<std::string> self, OnOpen onOpen,
                       OnStartDay onStartDay)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      self_(std::move(self)),
      onOpen_(std::move(onOpen)),
      onStartDay_(std::move(onStartDay)),
      page_(Gtk::ORIENTATION_VERTICAL, 0),
      floor_("Na ploše a na řadě", ui::Glyph::Users),
      panels_("Poroty", ui::Glyph::Gavel),
      checkin_("Prezence", ui::Glyph::ClipboardCheck),
      results_("Výsledky", ui::Glyph::Trophy),
      devices_("Zařízení", ui::Glyph::TabletSmartphone),
      log_("Log událostí", ui::Glyph::ScrollText),
      phone_(Gtk::ORIENTATION_VERTICAL, ui::space::S_3),
      phoneBand_(Gtk::ORIENTATION_VERTICAL, 0),
      phonePage_(Gtk::ORIENTATION_VERTICAL, 0),
      floorSheet_(executor, [this] { floorSheet_.setOpen(false, *this); }),
      floorFull_(Gtk::ORIENTATION_VERTICAL, ui::space::S_4),
      panelsSheet_(executor, [this] { panelsSheet_.setOpen(false, *this); }),
      panelsFull_(Gtk::ORIENTATION_VERTICAL, ui::space::S_4),
      phoneWatch_(*this),
      portrait_(*this, ui::PORTRAIT_QUERY),
      context_(*this, sectionContext(ItSection::Overview)),
      notice_(*this) {
  set_vexpand(true);
  floor_.setOpenHint("Otevře průběh s odloženými starty");
  floor_.setScroll(true);
  // The floor and panels tiles open sheets inside this screen rather than switching to another
  // tab.
  floor_.setOnOpen([this] { floorSheet_.setOpen(true, floor_); });
  panels_.setOpenHint("Otevře všechny poroty a místa");
  panels_.setScroll(true);
  panels_.setOnOpen([this] { panelsSheet_.setOpen(true, panels_); });
  struct Opens {
    ui::Tile& tile;
    const char* hint;
    ItSection section;
  };
  for (const Opens& zone : {Opens{checkin_, "Otevře kartu Prezence", ItSection::Checkin},
                            Opens{results_, "Otevře kartu Výsledky", ItSection::Results},
                            Opens{devices_, "Otevře kartu Zařízení a provoz", ItSection::Ops},
                            Opens{log_, "Otevře kartu Log událostí", ItSection::Log}}) {
    // Without onOpen_ the four count tiles get neither a hint nor an open action, so they stay
    // plain.
    if (!onOpen_) continue;
    zone.tile.setOpenHint(zone.hint);
    // The section is copied out of the loop element because the lambda outlives the initializer
    // list it comes from.
    const ItSection section = zone.section;
    zone.tile.setOnOpen([this, section] { onOpen_(section); });
  }
  // The floor sheet carries floorDelay_ as its action; the delay chip inside it is refilled on
  // each floor redraw.
  floorSheet_.setTitle("Na ploše a na řadě");
  floorSheet_.setContent(floorFull_);
  floorSheet_.addAction(floorDelay_);
  panelsSheet_.setTitle("Poroty");
  panelsSheet_.setContent(panelsFull_);

  // Homogeneous columns make the spans in layout work as fractions of the width.
  grid_.set_column_homogeneous(true);
  grid_.set_row_homogeneous(false);
  for (ui::Tile* tile : {&floor_, &panels_, &checkin_, &results_, &devices_, &log_}) {
    tile->set_hexpand(true);
    // The floor and the panels take the height the counts leave.
    tile->set_vexpand(tile == &floor_ || tile == &panels_);
    addClass(*tile, RULED);
    addClass(*tile, RULED_LEFT);
  }
  // The phone's band and page stay put across reads, so the page keeps its
  // scroll while the reads refresh what it shows.
  addClass(phoneBand_, PAD);
  addClass(phoneBand_, RULED);
  phone_.pack_start(phoneBand_, Gtk::PACK_SHRINK);
  scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller_.set_vexpand(true);
  scroller_.add(phonePage_);
  phone_.pack_start(scroller_, Gtk::PACK_EXPAND_WIDGET);
  page_.pack_start(grid_, Gtk::PACK_EXPAND_WIDGET);
  page_.pack_start(phone_, Gtk::PACK_EXPAND_WIDGET);
  pack_start(page_, Gtk::PACK_EXPAND_WIDGET);
  // A change of either media query re-places the tiles and redraws.
  phoneWatch_.signalChanged().connect([this](bool) { layout(); });
  portrait_.signalChanged().connect([this](bool) { layout(); });
  show_all();
  layout();
}

// Rebuilds the grid for the current screen shape. Phone wins over portrait, so a portrait phone
// gets the phone page. Landscape splits 12 equal columns: floor 5 and panels 7 on the first row,
// then each count takes 3 columns starting at 0, 3, 6 and 9.
void ItOverview::layout() {
  const bool phone = phoneWatch_.matches();
  const bool portrait = portrait_.matches() && !phone;
  // Every tile is detached first, so attach never meets a widget that still has a parent.
  for (Gtk::Widget* child : grid_.get_children()) grid_.remove(*child);
  if (!phone) {
    if (portrait) {
      grid_.attach(floor_, 0, 0, 2, 1);
      grid_.attach(panels_, 0, 1, 2, 1);
      grid_.attach(checkin_, 0, 2, 1, 1);
      grid_.attach(results_, 1, 2, 1, 1);
      grid_.attach(devices_, 0, 3, 1, 1);
      grid_.attach(log_, 1, 3, 1, 1);
    } else {
      // 5 parts of the width to the floor, 7 to the panels; the counts share the row below.
      grid_.attach(floor_, 0, 0, 5, 1);
      grid_.attach(panels_, 5, 0, 7, 1);
      grid_.attach(checkin_, 0, 1, 3, 1);
      grid_.attach(results_, 3, 1, 3, 1);
      grid_.attach(devices_, 6, 1, 3, 1);
      grid_.attach(log_, 9, 1, 3, 1);
    }
  }
  grid_.show_all();
  // On a phone the grid is left empty and hidden, and the phone column is shown instead.
  grid_.set_visible(!phone);
  phone_.set_visible(phone);
  // A redraw follows because the floor zone's drawing depends on the portrait flag and the phone
  // zone exists only on a phone.
  rebuild();
}

// Takes copies of the overview reads, the IT view, the log events and the chain, then redraws. The
// stale notice shows when a read still holds a view but also carries an error, so old data stays
// on screen, or when ItReads reports the IT read as stale. An error with no view shows in the zone
// itself instead.
void ItOverview::refresh(const ItReads& reads) {
  reads_ = reads.overview();
  it_ = reads.it();
  events_ = reads.log().events();
  chain_ = reads.chain();
  const bool stale = (reads_.flow.view && reads_.flow.error) ||
                     (reads_.checkin.view && reads_.checkin.error) ||
                     (reads_.results.view && reads_.results.error) || reads.itStale();
  notice_.set(stale);
  rebuild();
}

// Asks before starting the next day. Confirming hands the day and the settle handle to
// onStartDay_, which settles the dialog; the result callback here does nothing.
void ItOverview::askStartDay(const std::string& day) {
  ui::ConfirmOptions options;
  options.title = "Zahájit další den?";
  options.body =
      "Po zahájení může moderátor volat starty tohoto dne. Den zahajte, až bude soutěž "
      "pokračovat. Zahájení nejde vrátit.";
  options.confirmLabel = "Zahájit den";
  options.onConfirm = [this, day](ui::ConfirmSettle settle) {
    onStartDay_(day, std::move(settle));
  };
  ui::ConfirmProvider::of(*this).confirm(std::move(options), [](bool) {});
}

// Fills a zone whose read has no view yet: the error state when the read failed, otherwise a
// loading placeholder.
void ItOverview::loadingOr(Gtk::Box& body, const std::exception_ptr& error) {
  if (error) {
    body.pack_start(*make<ui::ErrorState>(error), Gtk::PACK_SHRINK);
  } else {
    body.pack_start(*make<ui::Loading>(2), Gtk::PACK_SHRINK);
  }
}

// Fills the floor zone, either in the tile (full false) or in the sheet (full true). Both show the
// starts on the floor and the ones next. The tile adds one summary line about delayed starts, and
// the sheet lists each delayed start.
void ItOverview::fillFloor(Gtk::Box& box, bool full) {
  const auto& flow = reads_.flow;
  if (!flow.view) {
    loadingOr(box, flow.error);
    return;
  }
  const FloorOverview floor = floorOverview(*flow.view);
  // Builds one start row: an optional bib, live only on the floor, then the title, then the team
  // with a new-category note, then the state chips.
  auto start = [&](const OverviewStart& s, Gtk::Box& into, bool onFloor) {
    auto* row = make<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, ui::space::S_2);
    if (s.bib) {
      auto* bib = make<ui::Bib>(static_cast<int>(*s.bib), ui::BibSize::Sm);
      bib->setLive(onFloor);
      bib->set_valign(Gtk::ALIGN_START);
      row->pack_start(*bib, Gtk::PACK_SHRINK);
    }
    auto* words = make<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    auto* title = make<ui::Text>(s.title, ui::TextVariant::Label);
    title->set_xalign(0);
    title->set_ellipsize(Pango::ELLIPSIZE_END);
    // The tooltip carries the whole title because the label can be ellipsized; title A with team B
    // gives "A · B", and with no team just A.
    title->set_tooltip_text(s.team.empty() ? s.title : s.title + " · " + s.team);
    words->pack_start(*title, Gtk::PACK_SHRINK);
    std::string under = s.team;
    // With no team the line is just the new-category note; otherwise the note follows the team
    // after a separator.
    if (s.opensCategory) under += under.empty() ? "nová kategorie" : " · nová kategorie";
    if (!under.empty()) {
      auto* team = make<ui::Text>(under);
      team->setSize(ui::TextSize::Sm);
      team->setTone(ui::TextTone::Ink2);
      team->set_xalign(0);
      team->set_ellipsize(Pango::ELLIPSIZE_END);
      words->pack_start(*team, Gtk::PACK_SHRINK);
    }
    // The states under the title, so a narrow zone never squeezes the words.
    auto* states = make<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, ui::space::S_2);
    // A start waiting on seats shows its seat codes instead of its state chip; seatCodes still
    // makes the state word heard.
    if (waitsOnSeats(s)) {
      states->pack_start(*seatCodes(s), Gtk::PACK_EXPAND_WIDGET);
    } else {
      states->pack_start(*make<ui::Chip>(s.state.tone, s.state.word, toneGlyph(s.state.tone), true),
                         Gtk::PACK_SHRINK);
    }
    if (s.checkin) {
      states->pack_start(
          *make<ui::Chip>(s.checkin->tone, s.checkin->word, toneGlyph(s.checkin->tone), true),
          Gtk::PACK_SHRINK);
    }
    words->pack_start(*states, Gtk::PACK_SHRINK);
    row->pack_start(*words, Gtk::PACK_EXPAND_WIDGET);
    into.pack_start(*row, Gtk::PACK_SHRINK);
  };
  // Makes a titled column; the live flag colours the heading of the on-floor column.
  auto section = [&](const char* name, bool live) {
    auto* column = make<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, ui::space::S_2);
    auto* head = make<ui::Text>(name, ui::TextVariant::Eyebrow);
    head->setElement(ui::TextElement::Heading, 3);
    if (live) addClass(*head, INK_LIVE);
    head->set_xalign(0);
    column->pack_start(*head, Gtk::PACK_SHRINK);
    return column;
  };
  // Side by side only in the portrait tile, where the floor tile spans the full width; the sheet,
  // the landscape tile and the phone stack the two columns.
  const bool beside = portrait_.matches() && !phoneWatch_.matches() && !full;
  auto* pair = make<Gtk::Box>(beside ? Gtk::ORIENTATION_HORIZONTAL : Gtk::ORIENTATION_VERTICAL,
                              ui::space::S_4);
  pair->set_homogeneous(beside);
  auto* onFloor = section("Na ploše", true);
  if (floor.onFloor.empty()) {
    auto* none = make<ui::Text>("Na ploše zatím nikdo není.");
    none->setTone(ui::TextTone::Ink2);
    none->set_xalign(0);
    onFloor->pack_start(*none, Gtk::PACK_SHRINK);
  }
  for (const auto& s : floor.onFloor) start(s, *onFloor, true);
  // Side by side each takes half the width; a slot that does not fill centres its column.
  const Gtk::PackOptions half = beside ? Gtk::PACK_EXPAND_WIDGET : Gtk::PACK_SHRINK;
  pair->pack_start(*onFloor, half);
  auto* next = section("Na řadě", false);
  auto sentence = [&](const std::string& text) {
    auto* label = make<ui::Text>(text);
    label->set_line_wrap(true);
    label->set_xalign(0);
    label->setTone(ui::TextTone::Ink2);
    next->pack_start(*label, Gtk::PACK_SHRINK);
  };
  // The sentence under "Na řadě" is chosen in this order: a finished day with a next day to start,
  // then all starts done, then nothing next but delayed starts. A finished day with no next day
  // falls through to the later checks.
  if (floor.dayEnded && floor.nextDay) {
    sentence(*floor.dayEnded);
    // The start-day button appears only when a handler exists; startDay_ points into the floor
    // zone's parts and is reset when that zone clears.
    if (onStartDay_) {
      startDay_ = make<ui::Button>("Zahájit další den", ui::ButtonVariant::Primary);
      startDay_->set_halign(Gtk::ALIGN_START);
      const std::string day = *floor.nextDay;
      startDay_->signalPress().connect([this, day] { askStartDay(day); });
      next->pack_start(*startDay_, Gtk::PACK_SHRINK);
    }
  } else if (floor.done) {
    sentence("Všechny starty už proběhly nebo jsou na ploše.");
  } else if (floor.next.empty()) {
    sentence("Zbývají jen odložené starty.");
  }
  for (const auto& s : floor.next) start(s, *next, false);
  pair->pack_start(*next, half);
  box.pack_start(*pair, Gtk::PACK_SHRINK);
  // The tile ends with a one-line summary of delayed starts when asideLine gives one: a count
  // chip, then the first start's text, ellipsized with the full text in its tooltip.
  if (!full) {
    if (const auto aside = asideLine(*flow.view)) {
      auto* row = make<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, ui::space::S_2);
      row->pack_start(*make<ui::Chip>(ui::Tone::Mute, aside->count, ui::Glyph::PauseCircle, true),
                      Gtk::PACK_SHRINK);
      auto* first = make<ui::Text>(aside->first);
      first->setSize(ui::TextSize::Sm);
      first->setTone(ui::TextTone::Ink2);
      first->set_xalign(0);
      first->set_ellipsize(Pango::ELLIPSIZE_END);
      first->set_tooltip_text(aside->first);
      row->pack_start(*first, Gtk::PACK_EXPAND_WIDGET);
      box.pack_start(*row, Gtk::PACK_SHRINK);
    }
    return;
  }
  // The sheet lists every delayed start with a muted bib and its reason, in a section named for
  // screen readers.
  const auto aside = asideStarts(*flow.view);
  if (aside.empty()) return;
  auto* list = section("Odložené starty", false);
  ui::a11y::setRole(*list, ATK_ROLE_SECTION);
  ui::a11y::setName(*list, "Odložené starty");
  for (const auto& s : aside) {
    auto* row = make<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, ui::space::S_2);
    if (s.bib) {
      auto* bib = make<ui::Bib>(static_cast<int>(*s.bib), ui::BibSize::Sm);
      bib->setMuted(true);
      bib->set_valign(Gtk::ALIGN_START);
      row->pack_start(*bib, Gtk::PACK_SHRINK);
    }
    row->pack_start(*wordsOver(s.title, s.reason), Gtk::PACK_EXPAND_WIDGET);
    list->pack_start(*row, Gtk::PACK_SHRINK);
  }
  box.pack_start(*list, Gtk::PACK_SHRINK);
}

// Stacks an ellipsized title over a wrapping detail line; used for delayed starts and for
// attention rows.
Gtk::Box* ItOverview::wordsOver(const std::string& title, const std::string& detail) {
  auto* words = make<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  auto* head = make<ui::Text>(title, ui::TextVariant::Label);
  head->set_xalign(0);
  head->set_ellipsize(Pango::ELLIPSIZE_END);
  words->pack_start(*head, Gtk::PACK_SHRINK);
  auto* under = make<ui::Text>(detail);
  under->setSize(ui::TextSize::Sm);
  under->setTone(ui::TextTone::Ink2);
  under->set_xalign(0);
  under->set_line_wrap(true);
  words->pack_start(*under, Gtk::PACK_SHRINK);
  return words;
}

// Draws the seats a start waits on. It is called only where waitsOnSeats(start) holds, and it
// dereferences start.seats without a check.
Gtk::Widget* ItOverview::seatCodes(const OverviewStart& start) {
  auto* row = make<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, ui::space::S_1);
  // What is drawn is a picture of the sentence; the sentence is what is heard.
  auto* hourglass = make<ui::Icon>(ui::Glyph::Hourglass, 16);
  hourglass->set_valign(Gtk::ALIGN_START);
  row->pack_start(*hourglass, Gtk::PACK_SHRINK);
  auto* words = make<ui::Text>("Čeká se na");
  words->setSize(ui::TextSize::Sm);
  words->set_valign(Gtk::ALIGN_START);
  // The visible "Čeká se na" is hidden from screen readers; the state word packed last is read
  // instead.
  ui::a11y::setHidden(*words);
  row->pack_start(*words, Gtk::PACK_SHRINK);
  // The codes wrap, so a large panel never widens a narrow zone.
  auto* codes = make<Gtk::FlowBox>();
  codes->set_selection_mode(Gtk::SELECTION_NONE);
  codes->set_homogeneous(true);
  codes->set_min_children_per_line(1);
  // At least one and at most 16 codes per line, so 20 seats wrap into 16 and 4.
  codes->set_max_children_per_line(16);
  codes->set_column_spacing(ui::space::S_1);
  codes->set_row_spacing(ui::space::S_1);
  codes->set_valign(Gtk::ALIGN_START);
  codes->set_halign(Gtk::ALIGN_START);
  codes->set_can_focus(false);
  // Nothing of the picture is a list or an item to a screen reader.
  ui::a11y::setRole(*codes, ATK_ROLE_PANEL);
  for (const auto& seat : *start.seats) {
    auto* code = make<ui::Text>(seat.code, ui::TextVariant::Num);
    addClass(*code, SEAT_CODE);
    addClass(*code, seatClass(seat.state));
    code->set_tooltip_text(seat.label);
    ui::a11y::setHidden(*code);
    codes->add(*code);
  }
  // FlowBox wraps each added widget in a FlowBoxChild, so focus and role are set on those wrappers
  // too, not only on the codes.
  for (Gtk::Widget* child : codes->get_children()) {
    child->set_can_focus(false);
    ui::a11y::setRole(*child, ATK_ROLE_PANEL);
  }
  row->pack_start(*codes, Gtk::PACK_EXPAND_WIDGET);
  row->pack_start(*make<ui::a11y::VisuallyHidden>(start.state.word), Gtk::PACK_SHRINK);
  return row;
}

// Fills the panels tile with one named section per table: its title, its category when there is
// one, and a square per place. With no table it shows one sentence instead.
void ItOverview::fillPanels(Gtk::Box& box) {
  const auto& flow = reads_.flow;
  if (!flow.view) {
    loadingOr(box, flow.error);
    return;
  }
  const auto tables = panelsOverview(*flow.view);
  if (tables.empty()) {
    auto* none = make<ui::Text>("Poroty zatím nemají žádnou kategorii k hodnocení.");
    none->setTone(ui::TextTone::Ink2);
    none->set_xalign(0);
    none->set_line_wrap(true);
    box.pack_start(*none, Gtk::PACK_SHRINK);
    return;
  }
  for (const auto& table : tables) {
    auto* section = make<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, ui::space::S_2);
    ui::a11y::setName(*section, table.title);
    auto* title = make<ui::Text>(table.title, ui::TextVariant::Label);
    title->set_xalign(0);
    section->pack_start(*title, Gtk::PACK_SHRINK);
    if (!table.category.empty()) {
      auto* category = make<ui::Text>(table.category);
      category->setSize(ui::TextSize::Sm);
      category->setTone(ui::TextTone::Ink2);
      category->set_xalign(0);
      section->pack_start(*category, Gtk::PACK_SHRINK);
    }
    auto* squares = make<Gtk::FlowBox>();
    ui::a11y::setName(*squares, "Místa u stolu");
    squares->set_selection_mode(Gtk::SELECTION_NONE);
    squares->set_homogeneous(true);
    squares->set_column_spacing(ui::space::S_2);
    squares->set_row_spacing(ui::space::S_2);
    // At most 12 squares per line, and each square asks for at least 150 by 80 pixels.
    squares->set_max_children_per_line(12);
    for (const auto& place : table.places) {
      auto* square = make<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, ui::space::S_1);
      square->set_size_request(150, 80);
      addClass(*square, SQUARE);
      // A device of tone Err counts as no device, and a device of any other tone except Ok counts
      // as offline. A place with no device record is neither.
      const bool noDevice = place.device && place.device->tone == shared::Tone::Err;
      const bool offline = place.device && !noDevice && place.device->tone != shared::Tone::Ok;
      // Idle covers every work kind other than judging, done and unconfirmed.
      const bool idle = place.work.kind != PlaceWorkKind::Judging &&
                        place.work.kind != PlaceWorkKind::Done &&
                        place.work.kind != PlaceWorkKind::Unconfirmed;
      // Colour priority puts no device above the work state, so a judging place without a device
      // still shows the error square.
      if (noDevice) {
        addClass(*square, SQUARE_ERR);
      } else if (place.work.kind == PlaceWorkKind::Judging) {
        addClass(*square, SQUARE_JUDGING);
      } else if (place.work.kind == PlaceWorkKind::Done) {
        addClass(*square, SQUARE_DONE);
      } else if (place.work.kind == PlaceWorkKind::Unconfirmed) {
        addClass(*square, TILE_WARN);
      } else {
        addClass(*square, SQUARE_IDLE);
      }
      auto* top = make<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, ui::space::S_2);
      auto* code = make<ui::Text>(place.code, ui::TextVariant::Name);
      code->setSize(ui::TextSize::Lg);
      code->set_xalign(0);
      top->pack_start(*code, Gtk::PACK_EXPAND_WIDGET);
      // Idle places that have a device are dimmed; an idle place without one keeps full ink so its
      // error stands out.
      if (idle && !noDevice) addClass(*code, DIM);
      if (noDevice || offline) {
        auto* badge = make<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
        addClass(*badge, BADGE);
        addClass(*badge, noDevice ? BADGE_ERR : BADGE_WARN);
        badge->set_valign(Gtk::ALIGN_START);
        // Reached only when noDevice or offline holds, and both require place.device.
        badge->set_tooltip_text(std::string(place.device->word));
        // The badge glyph comes from the device's icon name and falls back to Unplug when that
        // name is unknown.
        auto* glyph =
            make<ui::Icon>(ui::glyphNamed(place.device->icon).value_or(ui::Glyph::Unplug), 15);
        glyph->set_halign(Gtk::ALIGN_CENTER);
        badge->pack_start(*glyph, Gtk::PACK_EXPAND_WIDGET);
        top->pack_start(*badge, Gtk::PACK_SHRINK);
        // The err square says "Bez zařízení" in its word; a device that is
        // only away is heard here.
        if (offline) {
          top->pack_start(*make<ui::a11y::VisuallyHidden>(std::string(place.device->word)),
                          Gtk::PACK_SHRINK);
        }
      }
      square->pack_start(*top, Gtk::PACK_SHRINK);
      auto* label = make<ui::Text>(place.label);
      label->setSize(ui::TextSize::Sm);
      label->setTone(ui::TextTone::Ink2);
      label->set_xalign(0);
      label->set_ellipsize(Pango::ELLIPSIZE_END);
      square->pack_start(*label, Gtk::PACK_SHRINK);
      // Without a device the work chip is replaced by a fixed "Bez zařízení" error chip, whatever
      // the work state.
      auto* work = noDevice ? make<ui::Chip>(ui::Tone::Err, "Bez zařízení", ui::Glyph::Unplug, true)
                            : make<ui::Chip>(place.work.tone, place.work.word,
                                             workGlyph(place.work.kind), true);
      work->set_valign(Gtk::ALIGN_END);
      if (idle && !noDevice) addClass(*work, DIM);
      square->pack_end(*work, Gtk::PACK_SHRINK);
      squares->add(*square);
    }
    section->pack_start(*squares, Gtk::PACK_SHRINK);
    box.pack_start(*section, Gtk::PACK_SHRINK);
  }
}

// Prepares a zone for redrawing. It detaches the zone's widgets from every container holding them,
// drops stored pointers into it, frees its parts and makes it the target of make. Detaching comes
// before freeing, so no container is left holding a freed widget.
void ItOverview::clearZone(Zone zone) {
  auto empty = [this](ui::Tile& tile) {
    clear(tile.body());
    tile.setAside(nullptr);
  };
  switch (zone) {
    case FLOOR:
      empty(floor_);
      clear(floorFull_);
      clear(floorDelay_);
      // The start-day button is owned by the floor parts freed below, so the pointer is cleared
      // with them.
      startDay_ = nullptr;
      break;
    case PANELS:
      empty(panels_);
      clear(panelsFull_);
      break;
    case CHECKIN:
      empty(checkin_);
      break;
    case RESULTS:
      empty(results_);
      break;
    case DEVICES:
      empty(devices_);
      break;
    case LOG:
      empty(log_);
      break;
    case PHONE:
      clear(phoneBand_);
      clear(phonePage_);
      // These hold raw pointers into the phone parts freed below.
      phoneTiles_.clear();
      attentionRows_.clear();
      break;
    case ZONES:
      break;
  }
  parts_[zone].clear();
  building_ = zone;
}

// Gate for each redraw. When the new inputs equal the drawn ones it returns false and keeps the
// zone. Otherwise it stores them, clears the zone and returns true, leaving make aimed at that
// zone for the caller's fill. A zone not yet drawn always redraws.
template <class Shows>
bool ItOverview::changed(std::optional<Shows>& drawn, Shows now, Zone zone) {
  if (drawn && *drawn == now) return false;
  drawn = std::move(now);
  clearZone(zone);
  return true;
}

// Derives each zone's inputs from the copied reads and redraws only the zones whose inputs
// changed. The desktop tiles are checked even on a phone, while the phone zone is built only on a
// phone and dropped when leaving it.
void ItOverview::rebuild() {
  const bool phone = phoneWatch_.matches();
  const auto* flow = reads_.flow.view.get();
  std::optional<FloorOverview> floor;
  if (flow) floor = floorOverview(*flow);
  std::optional<DevicesOverview> devices;
  if (it_.view) devices = devicesOverview(it_.view->devices, self_);
  std::optional<FirstFew> offline;
  DevicesShows devicesShows{devices, {}, failureOf(it_.view != nullptr, it_.error)};
  if (devices && !devices->offline.empty()) {
    // At most two offline device names are shown; firstFew's more counts the rest.
    offline = firstFew(devices->offline, 2);
    // One ago entry per shown name, taken from offlineDevices at the same index. A missing or zero
    // last-seen time gives an empty string, which the devices tile skips.
    for (std::size_t i = 0; i < offline->names.size(); ++i) {
      const auto& device = devices->offlineDevices[i];
      devicesShows.ago.push_back(device.last_seen_ms && *device.last_seen_ms != 0
                                     ? ago(device.last_seen_ms, it_.view->state.server_time_ms)
                                     : std::string());
    }
  }
  // The log zone compares the newest event when events exist, and otherwise the nothing-loaded
  // line from the IT state.
  LogShows logShows{
      it_.view != nullptr, chain_, std::nullopt, {}, failureOf(it_.view != nullptr, it_.error)};
  if (it_.view) {
    if (!events_.empty()) {
      logShows.newest = newestEvent(events_.front(), flow, it_.view->state.head);
    } else {
      logShows.line = nothingLoadedLine(it_.view->state);
    }
  }

  // Draws a large number with its unit beside it, aligned on the baseline.
  auto bigCount = [this](Gtk::Box& body, std::int64_t n, const std::string& of) {
    auto* row = make<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, ui::space::S_2);
    auto* number = make<ui::Text>(std::to_string(n), ui::TextVariant::Num);
    addClass(*number, BIG_COUNT);
    row->pack_start(*number, Gtk::PACK_SHRINK);
    auto* unit = make<ui::Text>(of);
    unit->setTone(ui::TextTone::Ink2);
    unit->set_valign(Gtk::ALIGN_BASELINE);
    row->pack_start(*unit, Gtk::PACK_SHRINK);
    body.pack_start(*row, Gtk::PACK_SHRINK);
  };
  auto said = [this](Gtk::Box& body, const std::string& word, shared::Tone tone) {
    auto* chip = make<ui::Chip>(tone, word, toneGlyph(tone));
    chip->set_halign(Gtk::ALIGN_START);
    body.pack_start(*chip, Gtk::PACK_SHRINK);
  };
  auto line = [this](Gtk::Box& body, const std::string& text) {
    auto* label = make<ui::Text>(text);
    label->setTone(ui::TextTone::Ink2);
    label->set_xalign(0);
    label->set_line_wrap(true);
    body.pack_start(*label, Gtk::PACK_SHRINK);
  };

  // The floor and the panels.
  const bool beside = portrait_.matches() && !phone;
  if (changed(floorShows_, FloorShows{Shown(reads_.flow), beside}, FLOOR)) {
    floor_.setTone(floor ? tileTone(floor->tone) : ui::TileTone::None);
    if (floor && floor->delay) {
      // Two chips with the same text, one for the tile's aside and one for the sheet's action,
      // because a widget has only one parent.
      floor_.setAside(make<ui::Chip>(ui::Tone::Warn, *floor->delay, ui::Glyph::Clock));
      floorDelay_.pack_start(*make<ui::Chip>(ui::Tone::Warn, *floor->delay, ui::Glyph::Clock),
                             Gtk::PACK_SHRINK);
    }
    // The tile and the sheet are filled from the same read in one pass, so they stay in step.
    fillFloor(floor_.body(), false);
    fillFloor(floorFull_, true);
    floor_.body().show_all();
    floorFull_.show_all();
    floorDelay_.show_all();
  }
  if (changed(panelsShows_, Shown(reads_.flow), PANELS)) {
    // The tile tone follows panelsSummary. Count chips appear only for non-zero counts, so 2
    // places without a device and 0 offline give just "2 bez zařízení".
    panels_.setTone(flow ? tileTone(panelsSummary(*flow)) : ui::TileTone::None);
    if (flow) {
      const PanelsCounts counts = panelsCounts(*flow);
      auto* aside = make<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, ui::space::S_2);
      if (counts.none > 0) {
        aside->pack_start(
            *make<ui::Chip>(ui::Tone::Err, std::to_string(counts.none) + " bez zařízení",
                            ui::Glyph::Unplug, true),
            Gtk::PACK_SHRINK);
      }
      if (counts.offline > 0) {
        aside->pack_start(
            *make<ui::Chip>(ui::Tone::Warn, std::to_string(counts.offline) + " nepřipojeno",
                            ui::Glyph::WifiOff, true),
            Gtk::PACK_SHRINK);
      }
      if (counts.unconfirmed > 0) {
        aside->pack_start(
            *make<ui::Chip>(ui::Tone::Warn, std::to_string(counts.unconfirmed) + " nepotvrdilo",
                            ui::Glyph::TriangleAlert, true),
            Gtk::PACK_SHRINK);
      }
      aside->show_all();
      panels_.setAside(aside);
    }
    fillPanels(panels_.body());
    if (flow) {
      // The sheet shows the full panels list; without a flow view it gets the same loading or
      // error state as the tile.
      panelsList_.show(panelsOverview(*flow));
      panelsFull_.pack_start(panelsList_, Gtk::PACK_SHRINK);
    } else {
      loadingOr(panelsFull_, reads_.flow.error);
    }
    panels_.body().show_all();
    panelsFull_.show_all();
  }

  // The four counts.
  if (changed(checkinShows_, Shown(reads_.checkin), CHECKIN)) {
    std::optional<CheckInOverview> checkin;
    if (reads_.checkin.view) checkin = checkInOverview(*reads_.checkin.view);
    checkin_.setTone(checkin ? tileTone(checkin->tone) : ui::TileTone::None);
    if (checkin) {
      // Present people go in the big number over the total, followed by one fact chip and a
      // wrapping sentence.
      bigCount(checkin_.body(), checkin->present, ofPeople(checkin->people));
      const Said fact = checkInFact(*checkin);
      said(checkin_.body(), fact.word, fact.tone);
      line(checkin_.body(), checkInLine(*checkin));
    } else {
      loadingOr(checkin_.body(), reads_.checkin.error);
    }
    checkin_.body().show_all();
  }
  if (changed(resultsShows_, Shown(reads_.results), RESULTS)) {
    std::optional<ResultsOverview> results;
    if (reads_.results.view) results = resultsOverview(*reads_.results.view);
    results_.setTone(results ? tileTone(results->tone) : ui::TileTone::None);
    if (results) {
      bigCount(results_.body(), results->approved, ofApproved(results->categories));
      for (const Said& fact : resultsFacts(*results)) said(results_.body(), fact.word, fact.tone);
    } else {
      loadingOr(results_.body(), reads_.results.error);
    }
    results_.body().show_all();
  }
  // devicesShows is moved into devicesShows_ here, so the ago strings below are read back from
  // devicesShows_.
  if (changed(devicesShows_, std::move(devicesShows), DEVICES)) {
    devices_.setTone(devices ? tileTone(devices->tone) : ui::TileTone::None);
    if (devices) {
      bigCount(devices_.body(), devices->online, ofConnected(devices->active));
      // With nothing offline the tile shows one fact chip. Otherwise it lists the offline names
      // with their last-seen times, then a line counting the rest when more is positive.
      if (!offline) {
        const Fact fact = devicesFact(*devices);
        said(devices_.body(), fact.word, fact.tone);
      } else {
        auto* list = make<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, ui::space::S_1);
        ui::a11y::setName(*list, "Nepřipojená zařízení");
        for (std::size_t i = 0; i < offline->names.size(); ++i) {
          auto* chip = make<ui::Chip>(ui::Tone::Warn, offline->names[i], ui::Glyph::WifiOff);
          chip->set_halign(Gtk::ALIGN_START);
          list->pack_start(*chip, Gtk::PACK_SHRINK);
          const std::string& since = devicesShows_->ago[i];
          if (!since.empty()) {
            auto* when = make<ui::Text>("naposledy " + since);
            when->setSize(ui::TextSize::Sm);
            when->setTone(ui::TextTone::Ink2);
            when->set_xalign(0);
            list->pack_start(*when, Gtk::PACK_SHRINK);
          }
        }
        if (offline->more > 0) {
          auto* more = make<ui::Text>("a další " + std::to_string(offline->more));
          more->set_xalign(0);
          list->pack_start(*more, Gtk::PACK_SHRINK);
        }
        devices_.body().pack_start(*list, Gtk::PACK_SHRINK);
      }
    } else {
      loadingOr(devices_.body(), it_.error);
    }
    devices_.body().show_all();
  }
  if (changed(logShows_, std::move(logShows), LOG)) {
    const ChainState chain = chainState(chain_);
    // Only a broken chain turns the log tile red.
    log_.setTone(chain == ChainState::Broken ? ui::TileTone::Err : ui::TileTone::None);
    if (it_.view) {
      const Said state = chainSaid(chain_);
      // With no chain state the chip is muted and has no glyph.
      auto* chip = chain == ChainState::None
                       ? make<ui::Chip>(ui::Tone::Mute, state.word)
                       : make<ui::Chip>(state.tone, state.word, toneGlyph(state.tone));
      chip->set_halign(Gtk::ALIGN_START);
      log_.body().pack_start(*chip, Gtk::PACK_SHRINK);
      if (const auto& newest = logShows_->newest) {
        auto* label = make<ui::Text>(newest->label, ui::TextVariant::Label);
        label->set_xalign(0);
        label->set_tooltip_text(newest->title);
        label->set_ellipsize(Pango::ELLIPSIZE_END);
        log_.body().pack_start(*label, Gtk::PACK_SHRINK);
        line(log_.body(), newest->line);
      } else {
        line(log_.body(), logShows_->line);
      }
    } else {
      loadingOr(log_.body(), it_.error);
    }
    log_.body().show_all();
  }

  // Off the phone any drawn phone zone is dropped, so the next switch to the phone finds
  // phoneShows_ empty and builds the zone afresh.
  if (!phone) {
    if (phoneShows_) {
      phoneShows_.reset();
      clearZone(PHONE);
    }
    return;
  }
  // Band, floor line, delay, tiles and attention list are compared together, so a change in any
  // one redraws the whole phone zone.
  PhoneShows phoneShows;
  if (it_.view) phoneShows.band = bandLine(it_.view->state);
  phoneShows.floor = flow ? floorLine(*flow) : "Načítá se průběh";
  if (floor) phoneShows.delay = floor->delay;
  phoneShows.tiles = it::phoneTiles(reads_, it_, chain_, self_);
  phoneShows.attention = attentionList(flow, it_.view.get(), reads_.checkin.view.get(),
                                       reads_.results.view.get(), chain_, self_);
  if (changed(phoneShows_, std::move(phoneShows), PHONE)) {
    fillPhone(*phoneShows_);
    phone_.show_all();
    phone_.set_visible(true);
  }
}

// Fills the phone zone: the band on top, then inside the scrolled page a two-column grid of count
// tiles followed by the attention list.
void ItOverview::fillPhone(const PhoneShows& shows) {
  auto* band = make<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, ui::space::S_1);
  if (shows.band) {
    auto* top = make<ui::Text>(*shows.band, ui::TextVariant::Eyebrow);
    top->set_xalign(0);
    band->pack_start(*top, Gtk::PACK_SHRINK);
  }
  auto* floorRow = make<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, ui::space::S_2);
  auto* floorText = make<ui::Text>(shows.floor, ui::TextVariant::Label);
  floorText->set_ellipsize(Pango::ELLIPSIZE_END);
  floorText->set_xalign(0);
  floorRow->pack_start(*floorText, Gtk::PACK_EXPAND_WIDGET);
  if (shows.delay) {
    floorRow->pack_start(*make<ui::Chip>(ui::Tone::Warn, *shows.delay, ui::Glyph::Clock),
                         Gtk::PACK_SHRINK);
  }
  band->pack_start(*floorRow, Gtk::PACK_SHRINK);
  phoneBand_.pack_start(*band, Gtk::PACK_SHRINK);

  auto* page = make<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, ui::space::S_3);
  addClass(*page, PAD);
  auto* tiles = make<Gtk::Grid>();
  tiles->set_column_homogeneous(true);
  tiles->set_column_spacing(ui::space::S_2);
  tiles->set_row_spacing(ui::space::S_2);
  const auto& cells = shows.tiles;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const PhoneTile& cell = cells[i];
    auto* column = make<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    auto* label = make<ui::Text>(cell.label);
    label->setSize(ui::TextSize::Sm);
    label->setTone(ui::TextTone::Ink2);
    label->set_xalign(0);
    column->pack_start(*label, Gtk::PACK_SHRINK);
    auto* value = make<ui::Text>(cell.value, ui::TextVariant::Num);
    addClass(*value, TILE_VALUE);
    value->set_xalign(0);
    value->set_ellipsize(Pango::ELLIPSIZE_END);
    column->pack_start(*value, Gtk::PACK_SHRINK);
    Gtk::Widget* tile = column;
    // A tile becomes a flat button that opens its section only when onOpen_ is set; the button's
    // accessible name joins label and value.
    if (onOpen_) {
      auto* button = make<Gtk::Button>();
      button->set_relief(Gtk::RELIEF_NONE);
      button->add(*column);
      ui::a11y::setName(*button, cell.label + ": " + cell.value);
      const ItSection section = cell.section;
      button->signal_clicked().connect([this, section] { onOpen_(section); });
      tile = button;
    }
    addClass(*tile, PHONE_TILE);
    if (cell.tone == shared::Tone::Warn) addClass(*tile, TILE_WARN);
    if (cell.tone == shared::Tone::Err) addClass(*tile, TILE_ERR);
    // Two columns filled row by row: tile i goes to column i % 2 and row i / 2, so five tiles sit
    // at (0,0), (1,0), (0,1), (1,1) and (0,2).
    tiles->attach(*tile, static_cast<int>(i % 2), static_cast<int>(i / 2), 1, 1);
    phoneTiles_.push_back(tile);
  }
  page->pack_start(*tiles, Gtk::PACK_SHRINK);

  const auto& attention = shows.attention;
  auto* list = make<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, ui::space::S_2);
  ui::a11y::setRole(*list, ATK_ROLE_SECTION);
  // The heading text comes from attentionHeading on the item count and also names the section for
  // screen readers.
  auto* head = make<ui::Text>(attentionHeading(attention.size()), ui::TextVariant::Eyebrow);
  head->setElement(ui::TextElement::Heading, 2);
  head->set_xalign(0);
  list->pack_start(*head, Gtk::PACK_SHRINK);
  ui::a11y::setName(*list, attentionHeading(attention.size()));
  if (attention.empty()) {
    auto* none = make<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, ui::space::S_2);
    auto* icon = make<ui::Icon>(ui::Glyph::CircleCheck, 20);
    addClass(*icon, CHECK_OK);
    none->pack_start(*icon, Gtk::PACK_SHRINK);
    auto* words = make<ui::Text>("Nic nečeká na IT.");
    words->setTone(ui::TextTone::Ink2);
    none->pack_start(*words, Gtk::PACK_SHRINK);
    list->pack_start(*none, Gtk::PACK_SHRINK);
  } else {
    auto* rows = make<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, ui::space::S_2);
    ui::a11y::setRole(*rows, ATK_ROLE_LIST);
    ui::a11y::setName(*rows, "K řešení");
    for (const auto& item : attention) {
      const bool err = item.tone == shared::Tone::Err;
      auto* row = make<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, ui::space::S_3);
      // A row with a code shows the code boxed. Otherwise it shows an icon named by attentionIcon,
      // Flag when that name is unknown, coloured by tone.
      if (item.code) {
        auto* code = make<ui::Text>(*item.code, ui::TextVariant::Num);
        addClass(*code, CODE_BOX);
        code->set_valign(Gtk::ALIGN_CENTER);
        row->pack_start(*code, Gtk::PACK_SHRINK);
      } else {
        auto* icon =
            make<ui::Icon>(ui::glyphNamed(attentionIcon(item.kind)).value_or(ui::Glyph::Flag), 22);
        addClass(*icon, err ? INK_ERR : INK_WARN);
        icon->set_valign(Gtk::ALIGN_CENTER);
        row->pack_start(*icon, Gtk::PACK_SHRINK);
      }
      row->pack_start(*wordsOver(item.title, item.detail), Gtk::PACK_EXPAND_WIDGET);
      // A row becomes a button with a chevron only when attentionOpens gives a target. The click
      // may open the floor or panels sheet and also a tab, each checked separately.
      const AttentionOpens opens = attentionOpens(item, static_cast<bool>(onOpen_));
      Gtk::Widget* cell = row;
      if (opens.any()) {
        row->pack_end(*make<ui::Icon>(ui::Glyph::ChevronRight, 20), Gtk::PACK_SHRINK);
        auto* button = make<Gtk::Button>();
        button->set_relief(Gtk::RELIEF_NONE);
        button->add(*row);
        ui::a11y::setName(*button, (item.code ? *item.code + " · " : std::string()) + item.title);
        ui::a11y::setDescription(*button, item.detail);
        button->signal_clicked().connect([this, opens] {
          if (opens.panel == AttentionTarget::Floor) floorSheet_.setOpen(true, *this);
          if (opens.panel == AttentionTarget::Panels) panelsSheet_.setOpen(true, *this);
          if (opens.tab) onOpen_(*opens.tab);
        });
        cell = button;
      }
      addClass(*cell, PHONE_TILE);
      addClass(*cell, err ? TILE_ERR : TILE_WARN);
      // Clickable rows take the push-button role and the rest take list-item, inside the list role
      // set on rows.
      ui::a11y::setRole(*cell, opens.any() ? ATK_ROLE_PUSH_BUTTON : ATK_ROLE_LIST_ITEM);
      rows->pack_start(*cell, Gtk::PACK_SHRINK);
      attentionRows_.push_back(cell);
    }
    list->pack_start(*rows, Gtk::PACK_SHRINK);
  }
  page->pack_start(*list, Gtk::PACK_SHRINK);
  phonePage_.pack_start(*page, Gtk::PACK_SHRINK);
}

// -------------------------------------------------------- ReadOnlyOverview ---

ReadOnlyOverview::ReadOnlyOverview(platform::Executor& executor, live::LiveClient& client,
                                   std::string self)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      client_(client),
      style_(*this),
      reader_(client.readingAs("it")),
      reads_(std::make_unique<ItReads>(executor, *reader_, client.state().position)),
      overview_(executor, std::move(self)) {
  // The overview sits in a scrolled window that shows no scrollbars. EXTERNAL horizontally lets
  // the window be narrower than the overview's natural width, and NEVER vertically makes it as
  // tall as its content.
  fit_.set_policy(Gtk::POLICY_EXTERNAL, Gtk::POLICY_NEVER);
  fit_.set_shadow_type(Gtk::SHADOW_NONE);
  fit_.add(overview_);
  // add wraps the non-scrollable overview in a Viewport, whose shadow is switched off as well.
  if (auto* viewport = dynamic_cast<Gtk::Viewport*>(fit_.get_child())) {
    viewport->set_shadow_type(Gtk::SHADOW_NONE);
  }
  pack_start(fit_, Gtk::PACK_EXPAND_WIDGET);
  // Live position changes move the reads, and each change in the reads refreshes the overview. One
  // refresh runs right away, so the overview starts from whatever is already loaded.
  state_ = client_.subscribe(
      [this](const live::ClientState& state) { reads_->setPosition(state.position); });
  changed_ = reads_->subscribe([this] { overview_.refresh(*reads_); });
  overview_.refresh(*reads_);
  show_all();
}

// The subscriptions are dropped first, so neither callback can run against reads_ after it is
// freed; reads_ is then reset before the other members are destroyed.
ReadOnlyOverview::~ReadOnlyOverview() {
  changed_ = {};
  state_ = {};
  reads_.reset();
}

}  // namespace velto::screens::it
