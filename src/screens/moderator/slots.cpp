/*
 * Builds and updates the moderator screen's two zones: the floor zone, with the starts being
 * judged now, and the next zone, with the starts that come next; also defines the small widgets
 * they share. Each zone's show() makes a drawing, a comparable copy of everything the view and
 * options would draw. An equal drawing with its button still in place returns at once; a change of
 * shape, or a button moved away, runs build(), which remakes the widget tree into parts_ and
 * pieces_. fill() then sets words, looks and visibility. Lane rows, lane columns and chips are
 * made only as more are needed, kept afterwards and hidden when unused; part() keeps them out of
 * show_all so only set_visible decides what is in sight.
 */
#include "screens/moderator/slots.hpp"

#include <gtkmm/grid.h>
#include <gtkmm/overlay.h>
#include <gtkmm/stylecontext.h>
#include <gtkmm/viewport.h>

#include <algorithm>

#include "screens/moderator/moderator_style.hpp"
#include "shared/live/labels.hpp"
#include "ui/a11y.hpp"
#include "ui/banner.hpp"
#include "ui/bib.hpp"
#include "ui/draw.hpp"
#include "ui/segmented.hpp"
#include "ui/tokens.hpp"

namespace velto::screens::moderator {

namespace {

// Makes a box owned by parts and adds the style class when one is given.
Gtk::Box& box(Parts& parts, Gtk::Orientation orientation, int spacing, const char* cls = nullptr) {
  auto& b = parts.make<Gtk::Box>(orientation, spacing);
  if (cls) b.get_style_context()->add_class(cls);
  return b;
}

// Sets the tone, aligns the text to the left, and adds the class if one is given.
void dress(ui::Text& t, ui::TextTone tone, const char* cls = nullptr) {
  t.setTone(tone);
  t.set_xalign(0);
  if (cls) t.get_style_context()->add_class(cls);
}

// Makes a text owned by parts and dresses it; the tone defaults to plain ink.
ui::Text& text(Parts& parts, const std::string& content, ui::TextVariant variant,
               ui::TextTone tone = ui::TextTone::Ink, const char* cls = nullptr) {
  auto& t = parts.make<ui::Text>(content, variant);
  dress(t, tone, cls);
  return t;
}

// By default lines break only between words; with anywhere a long word may also break inside
// itself.
void wrap(ui::Text& t, bool anywhere = false) {
  t.set_line_wrap(true);
  t.set_line_wrap_mode(anywhere ? Pango::WRAP_WORD_CHAR : Pango::WRAP_WORD);
}

// Words that show only when there are any.
void sayOrHide(ui::Text& t, const std::string& words) {
  // On empty words the old content is left in place and only hidden, so a later show without new
  // words would show the stale text.
  if (!words.empty()) t.setContent(words);
  t.set_visible(!words.empty());
}

// Shows a widget kept out of show_all, with all it holds, or hides it.
void showWhole(Gtk::Widget& widget, bool shown) {
  // Lifts no_show_all just long enough for show_all to reach the children, then sets it again so a
  // later show_all from above cannot show it. A widget already visible is left alone, so any child
  // hidden inside it stays hidden.
  if (shown && !widget.get_visible()) {
    widget.set_no_show_all(false);
    widget.show_all();
    widget.set_no_show_all(true);
  } else if (!shown) {
    widget.hide();
  }
}

// gtkmm puts a non-scrolling child into a Viewport; that viewport's shadow is turned off. Any
// other child is left as it is.
void noShadow(Gtk::ScrolledWindow& scroll) {
  if (auto* viewport = dynamic_cast<Gtk::Viewport*>(scroll.get_child())) {
    viewport->set_shadow_type(Gtk::SHADOW_NONE);
  }
}

// The pointer points into view.entries and is only good while the view is; an entry missing from
// the map gives nullptr.
const shared::FlowEntryName* nameOf(const shared::FlowView& view, const std::string& entry) {
  const auto it = view.entries.find(entry);
  return it == view.entries.end() ? nullptr : &it->second;
}

// A known entry with number 7 gives "7"; an unknown entry, or a number of 0 or less, gives "?".
std::string bibNumber(const shared::FlowView& view, const std::string& entry) {
  const auto* name = nameOf(view, entry);
  return name && name->number > 0 ? std::to_string(name->number) : "?";
}

// An entry missing from the view is titled "Start".
std::string titleOf(const shared::FlowView& view, const std::string& entry) {
  const auto* name = nameOf(view, entry);
  return name ? name->title : "Start";
}

// Minimum width, in pixels, asked for by each lane column in both zones.
constexpr int LANE_COLUMN_MIN = 220;

// ------------------------------------------------------------- pieces ---

ui::Chip& chipOf(Parts& parts, const ChipLook& look) {
  // Chips stand at the start of their row rather than stretching across it.
  auto& chip = parts.make<ui::Chip>(look.tone, look.words, glyphOf(look.icon), true);
  chip.set_halign(Gtk::ALIGN_START);
  return chip;
}

// A chip and the look it shows, set again only where the look changes.
struct ShownChip {
  // Must point at a live chip before set() is called.
  ui::Chip* chip = nullptr;
  ChipLook look;
  // A plain chip stands at the top again whenever it is set.
  Gtk::Align valign = Gtk::ALIGN_START;
  // An equal look does nothing. Otherwise only the parts that differ are passed to the chip, and
  // valign is set again each time.
  void set(const ChipLook& next) {
    if (next == look) return;
    if (next.tone != look.tone) chip->setTone(next.tone);
    if (next.words != look.words) chip->setWord(next.words);
    if (next.icon != look.icon) chip->setIcon(glyphOf(next.icon));
    chip->set_valign(valign);
    look = next;
  }
};

// Makes the chip and remembers its first look, so later sets can compare against it.
ShownChip shownChip(Parts& parts, const ChipLook& look) {
  return {&chipOf(parts, look), look};
}

// A zone's eyebrow title after its dot.
class ZoneHead : public Gtk::Box {
 public:
  // The dot is hidden from assistive tech and kept out of show_all; only set() makes it visible.
  // The title is a level-two heading.
  explicit ZoneHead(const Glib::ustring& label)
      : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, ui::space::S_3),
        mark_(Gtk::ORIENTATION_HORIZONTAL, ATK_ROLE_PANEL),
        title_(label, ui::TextVariant::Eyebrow) {
    get_style_context()->add_class(css::ZONE_HEAD);
    mark_.get_style_context()->add_class(css::DOT);
    mark_.set_valign(Gtk::ALIGN_CENTER);
    mark_.set_size_request(10, 10);
    mark_.set_no_show_all(true);
    ui::a11y::setHidden(mark_);
    pack_start(mark_, false, false);
    dress(title_, ui::TextTone::Ink2);
    title_.setElement(ui::TextElement::Heading, 2);
    title_.set_valign(Gtk::ALIGN_CENTER);
    pack_start(title_, false, false);
  }
  // dot_ starts empty, so the first call always applies, even for None; later calls with the same
  // dot return at once.
  void set(ZoneDot dot) {
    if (dot == dot_) return;
    dot_ = dot;
    // None hides the dot. Live and Ok also colour the title, and Empty dims it to Ink3.
    mark_.set_visible(dot != ZoneDot::None);
    ui::toggleClass(mark_, css::DOT_LIVE, dot == ZoneDot::Live);
    ui::toggleClass(mark_, css::DOT_OK, dot == ZoneDot::Ok);
    ui::toggleClass(mark_, css::DOT_EMPTY, dot == ZoneDot::Empty);
    ui::toggleClass(title_, css::INK_LIVE, dot == ZoneDot::Live);
    ui::toggleClass(title_, css::INK_OK, dot == ZoneDot::Ok);
    title_.setTone(dot == ZoneDot::Empty ? ui::TextTone::Ink3 : ui::TextTone::Ink2);
  }

 private:
  ui::KitBox mark_;
  ui::Text title_;
  std::optional<ZoneDot> dot_;
};

// One judge's place: its code, its state's glyph and word, and a badge when
// its device is away or missing. The place's frame and face are a plate
// under its words, not their parent: a new state restyles the plate and the
// glyph, not every text of the place.
class SeatCell : public Gtk::Overlay {
 public:
  // The cell is an overlay: a grid of two layers as the main child, plus a corner badge on top.
  // The cell takes no keyboard focus.
  SeatCell()
      : plate_(Gtk::ORIENTATION_VERTICAL, ATK_ROLE_PANEL),
        face_(Gtk::ORIENTATION_VERTICAL, ATK_ROLE_PANEL),
        code_({}, ui::TextVariant::Num),
        word_(Gtk::ORIENTATION_HORIZONTAL, ui::space::S_1),
        icon_(ui::Glyph::CircleCheck, 16),
        said_({}, ui::TextVariant::Label),
        badge_(Gtk::ORIENTATION_HORIZONTAL, ATK_ROLE_PANEL),
        badgeIcon_(ui::Glyph::WifiOff, 15) {
    set_can_focus(false);
    face_.set_spacing(2);
    plate_.get_style_context()->add_class(css::SEAT);
    face_.get_style_context()->add_class(css::SEAT_BODY);
    dress(code_, ui::TextTone::Ink, css::SEAT_CODE);
    face_.pack_start(code_, false, false);
    word_.get_style_context()->add_class(css::SEAT_WORD);
    icon_.get_style_context()->add_class(css::SEAT_ICON);
    word_.pack_start(icon_, false, false);
    dress(said_, ui::TextTone::Ink);
    said_.set_ellipsize(Pango::ELLIPSIZE_END);
    word_.pack_start(said_, true, true);
    face_.pack_start(word_, false, false);
    // Both in one cell; the grid draws the one attached last first.
    layers_.attach(face_, 0, 0);
    layers_.attach(plate_, 0, 0);
    face_.set_hexpand(true);
    add(layers_);
    badge_.get_style_context()->add_class(css::SEAT_BADGE);
    badge_.set_size_request(22, 22);
    badge_.set_halign(Gtk::ALIGN_END);
    badge_.set_valign(Gtk::ALIGN_START);
    badge_.set_margin_top(6);
    badge_.set_margin_end(6);
    badgeIcon_.set_halign(Gtk::ALIGN_CENTER);
    badge_.pack_start(badgeIcon_, true, true);
    // The badge is kept out of show_all and shown only by set(); its icon is shown now so it
    // appears together with the badge.
    badge_.set_no_show_all(true);
    badgeIcon_.show();
    ui::a11y::setHidden(badge_);
    add_overlay(badge_);
    // Face and plate are hidden from assistive tech, so each place is read as one list item named
    // by set().
    ui::a11y::setRole(*this, ATK_ROLE_LIST_ITEM);
    ui::a11y::setHidden(face_);
    ui::a11y::setHidden(plate_);
  }

  // Returns at once when the square, compact and phone flags all equal what is shown, so repeated
  // fills leave the cell untouched.
  void set(const SeatSquare& square, bool compact, bool phone) {
    if (shown_ && shown_->square == square && shown_->compact == compact &&
        shown_->phone == phone) {
      return;
    }
    // The state class is SEAT plus "-" plus the state's word. The plate's and the glyph's old
    // classes are swapped only when that word changes; an empty stateClass_ means none has been
    // added yet.
    const std::string state =
        std::string(css::SEAT) + "-" + std::string(seatStateText(square.state));
    if (state != stateClass_) {
      const std::string glyphState =
          std::string(css::SEAT_ICON) + "-" + std::string(seatStateText(square.state));
      if (!stateClass_.empty()) {
        plate_.get_style_context()->remove_class(stateClass_);
        icon_.get_style_context()->remove_class(glyphStateClass_);
      }
      plate_.get_style_context()->add_class(state);
      icon_.get_style_context()->add_class(glyphState);
      stateClass_ = state;
      glyphStateClass_ = glyphState;
    }
    // The device string decides the looks: "none" is a place with no device, "online" a connected
    // one, and any other string counts as away.
    const bool none = square.device == "none";
    ui::toggleClass(plate_, css::SEAT_NO_DEVICE, none);
    for (ui::KitBox* box : {&plate_, &face_}) {
      ui::toggleClass(*box, css::SEAT_COMPACT, compact);
      ui::toggleClass(*box, css::SEAT_PHONE, phone);
    }
    code_.setContent(square.code);
    ui::Glyph glyph = ui::Glyph::CircleCheck;
    switch (square.state) {
      case SeatState::Done:
        break;
      case SeatState::Wait:
        glyph = ui::Glyph::Hourglass;
        break;
      case SeatState::Unconf:
        glyph = ui::Glyph::TriangleAlert;
        break;
      case SeatState::Free:
        // A free place shows a check when its device is online and the wifi-off glyph otherwise.
        glyph = square.device == "online" ? ui::Glyph::CircleCheck : ui::Glyph::WifiOff;
        break;
    }
    icon_.setGlyph(glyph);
    said_.setContent(square.word);
    // Any device not "online" shows the badge. "none" gets the error look with the unplug glyph;
    // any other device gets the warn look with wifi-off.
    const bool away = square.device != "online";
    badge_.set_visible(away);
    if (away) {
      ui::toggleClass(badge_, css::SEAT_BADGE_ERR, none);
      ui::toggleClass(badge_, css::SEAT_BADGE_WARN, !none);
      badgeIcon_.setGlyph(none ? ui::Glyph::Unplug : ui::Glyph::WifiOff);
      badge_.set_tooltip_text(none ? "Bez zařízení" : "Nepřipojeno");
    }
    // The spoken name is label, colon, word, then a device note: "offline" adds ", nepřipojeno"
    // and "none" adds ", bez zařízení". Other device strings add nothing.
    std::string spoken = square.label + ": " + square.word;
    if (square.device == "offline") spoken += ", nepřipojeno";
    if (none) spoken += ", bez zařízení";
    ui::a11y::setName(*this, spoken);
    // Height by form: 56 px on a phone, 60 px when compact, otherwise 88 px; phone wins when both
    // flags are set.
    set_size_request(-1, phone ? 56 : compact ? 60 : 88);
    shown_ = Shown{square, compact, phone};
  }

 private:
  // What the cell last drew; empty until the first set().
  struct Shown {
    SeatSquare square;
    bool compact;
    bool phone;
  };
  Gtk::Grid layers_;
  ui::KitBox plate_;
  ui::KitBox face_;
  ui::Text code_;
  Gtk::Box word_;
  ui::Icon icon_;
  ui::Text said_;
  ui::KitBox badge_;
  ui::Icon badgeIcon_;
  // The derived classes now on the plate and the glyph, kept so they can be removed when the state
  // changes.
  std::string stateClass_;
  std::string glyphStateClass_;
  std::optional<Shown> shown_;
};

// The judges' places of a panel, as squares, kept while their number stays.
class SeatRow : public Gtk::Box {
 public:
  // The cells are a list named as the panel's places.
  SeatRow() : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL) {
    get_style_context()->add_class(css::SEATS);
    ui::a11y::setRole(*this, ATK_ROLE_LIST);
    ui::a11y::setName(*this, "Místa poroty");
  }
  // Pops the cells from the back one by one, so they go in the reverse of the order they were
  // packed.
  ~SeatRow() override {
    while (!cells_.empty()) cells_.pop_back();
  }

  // Cells are reused by index: extra cells are dropped from the end, missing ones are made, packed
  // to share the width and shown, and then every cell gets its square. Going from five squares to
  // three keeps cells 1 to 3 and drops 4 and 5. Gaps are 6 px on a phone, 10 px otherwise.
  void set(const std::vector<SeatSquare>& squares, bool compact, bool phone) {
    set_spacing(phone ? 6 : 10);
    while (cells_.size() > squares.size()) cells_.pop_back();
    while (cells_.size() < squares.size()) {
      cells_.push_back(std::make_unique<SeatCell>());
      pack_start(*cells_.back(), true, true);
      cells_.back()->show_all();
    }
    for (std::size_t i = 0; i < squares.size(); ++i) cells_[i]->set(squares[i], compact, phone);
  }

 private:
  // Owned here rather than by parts, so the row itself can add and drop them.
  std::vector<std::unique_ptr<SeatCell>> cells_;
};

// A lane's eyebrow over its start, hidden without a lane.
ui::Text& laneHead(Parts& parts) {
  // Kept out of show_all; setLane alone decides whether it is seen.
  auto& head = text(parts, {}, ui::TextVariant::Eyebrow, ui::TextTone::Ink3, css::LANE_HEAD);
  head.set_no_show_all(true);
  return head;
}

// A new category's eyebrow and name, in its ink, put into `column`; the name
// is set later.
ui::Text& categoryHeading(Parts& parts, Gtk::Box& column, const char* eyebrow) {
  // The eyebrow is fixed; the returned name starts empty, in large size, and wraps between words.
  column.pack_start(
      text(parts, eyebrow, ui::TextVariant::Eyebrow, ui::TextTone::Ink, css::INK_NEWCAT), false,
      false);
  auto& name = text(parts, {}, ui::TextVariant::Name, ui::TextTone::Ink, css::INK_NEWCAT);
  name.setSize(ui::TextSize::Lg);
  wrap(name);
  column.pack_start(name, false, false);
  return name;
}

// Without a lane the head is hidden and its old text is left in place.
void setLane(ui::Text& head, std::optional<std::int64_t> lane) {
  if (lane) head.setContent(laneLabel(lane));
  head.set_visible(lane.has_value());
}

// One compact row per lane, from three lanes on.
class LaneRow : public Gtk::Box {
 public:
  // chip_ points at chipWidget_, which is built first because it is declared before chip_; both
  // start from the same look. The category line opens_ is kept out of show_all.
  explicit LaneRow(const ChipLook& state)
      : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, ui::space::S_3),
        lane_({}, ui::TextVariant::Eyebrow),
        bib_("?", ui::BibSize::Md),
        column_(Gtk::ORIENTATION_VERTICAL, 2),
        opens_({}, ui::TextVariant::Label),
        title_({}, ui::TextVariant::Name),
        chipWidget_(state.tone, state.words, glyphOf(state.icon), true),
        chip_{&chipWidget_, state} {
    get_style_context()->add_class(css::LANE_ROW);
    dress(lane_, ui::TextTone::Ink3, css::LANE_ROW_LANE);
    pack_start(lane_, false, false);
    bib_.set_valign(Gtk::ALIGN_CENTER);
    pack_start(bib_, false, false);
    column_.set_valign(Gtk::ALIGN_CENTER);
    dress(opens_, ui::TextTone::Ink, css::NEWCAT_INLINE);
    opens_.set_no_show_all(true);
    column_.pack_start(opens_, false, false);
    dress(title_, ui::TextTone::Ink, css::LANE_ROW_TITLE);
    title_.set_ellipsize(Pango::ELLIPSIZE_END);
    column_.pack_start(title_, false, false);
    chipWidget_.set_halign(Gtk::ALIGN_START);
    chipWidget_.get_style_context()->add_class(css::SMALL_CHIP);
    column_.pack_start(chipWidget_, false, false);
    pack_start(column_, true, true);
  }

  // The title and its tooltip are set only when the title changes. The tooltip carries the full
  // title because the row ellipsizes it.
  void set(const shared::FlowEntry& e, const shared::FlowView& view, bool live,
           const ChipLook& state, bool opens) {
    lane_.setContent(laneLabel(e.lane));
    bib_.setNumber(bibNumber(view, e.entry));
    bib_.setLive(live);
    // A row that opens a category shows "Nová kategorie: " followed by the name; otherwise that
    // line is hidden.
    sayOrHide(opens_, opens ? "Nová kategorie: " + newCategoryName(e, view) : std::string());
    const std::string title = titleOf(view, e.entry);
    if (title_.content() != title) {
      title_.setContent(title);
      title_.set_tooltip_text(title);
    }
    chip_.set(state);
  }

 private:
  ui::Text lane_;
  ui::Bib bib_;
  Gtk::Box column_;
  ui::Text opens_;
  ui::Text title_;
  ui::Chip chipWidget_;
  ShownChip chip_;
};

// The time facts row of a start: its panel and its plan.
class TimeRow : public Gtk::Box {
 public:
  // The whole row and both texts are kept out of show_all, so only set() decides what shows.
  TimeRow()
      : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, ui::space::S_4 + 2),
        panel_({}, ui::TextVariant::Body),
        plan_({}, ui::TextVariant::Num) {
    get_style_context()->add_class(css::TIME_FACTS);
    dress(panel_, ui::TextTone::Ink);
    dress(plan_, ui::TextTone::Ink2);
    for (ui::Text* t : {&panel_, &plan_}) {
      t->set_no_show_all(true);
      pack_start(*t, false, false);
    }
    set_no_show_all(true);
  }
  // No facts hides the row; with facts, each text shows only when its string is not empty.
  void set(const std::optional<TimeFacts>& facts) {
    set_visible(facts.has_value());
    sayOrHide(panel_, facts ? facts->panel : std::string());
    sayOrHide(plan_, facts ? facts->plan : std::string());
  }

 private:
  ui::Text panel_;
  ui::Text plan_;
};

// The state line and the check-in signal of a next start.
class StateRow : public Gtk::Box {
 public:
  // Both chips start with the same look; the check-in chip is kept out of show_all and shown only
  // by set().
  explicit StateRow(const ChipLook& state)
      : Gtk::Box(Gtk::ORIENTATION_VERTICAL, ui::space::S_1),
        stateChip_(state.tone, state.words, glyphOf(state.icon), true),
        checkInChip_(state.tone, state.words, glyphOf(state.icon), true),
        state_{&stateChip_, state},
        checkIn_{&checkInChip_, state} {
    for (ui::Chip* chip : {&stateChip_, &checkInChip_}) {
      chip->set_halign(Gtk::ALIGN_START);
      pack_start(*chip, false, false);
    }
    checkInChip_.set_no_show_all(true);
  }
  // The check-in chip keeps its last look while hidden and is updated only when there is a signal.
  void set(const shared::FlowStep& step, const shared::FlowView& view) {
    state_.set(stepLook(step, view));
    const auto signal = checkInLook(step.entry, view);
    if (signal) checkIn_.set(*signal);
    checkInChip_.set_visible(signal.has_value());
  }

 private:
  ui::Chip stateChip_;
  ui::Chip checkInChip_;
  ShownChip state_;
  ShownChip checkIn_;
};

// Lanes side by side, sharing the width, 16 px apart; on a phone, whose zone
// holds one lane at 220 px or more, one under the other.
Gtk::Box& columns(Parts& parts, bool phone) {
  // Laid out vertically on a phone and horizontally elsewhere; homogeneous only off a phone, so
  // the lanes share the width equally.
  auto& row =
      box(parts, phone ? Gtk::ORIENTATION_VERTICAL : Gtk::ORIENTATION_HORIZONTAL, ui::space::S_4);
  row.set_homogeneous(!phone);
  return row;
}

// A zone's scrolling body holding its content box.
SlotScroll& scrollOf(Parts& parts, const Glib::ustring& name, const ui::Rgba& face,
                     Gtk::Box& content) {
  // The scroll wraps the content and drops the viewport's shadow.
  auto& scroll = parts.make<SlotScroll>(name, face);
  scroll.add(content);
  noShadow(scroll);
  return scroll;
}

}  // namespace

// Finds the glyph whose file name matches, scanning ALL_GLYPHS in order; an unknown name gives the
// clock glyph.
ui::Glyph glyphOf(std::string_view name) {
  for (ui::Glyph glyph : ui::ALL_GLYPHS) {
    if (ui::glyphFileName(glyph) == name) return glyph;
  }
  return ui::Glyph::Clock;
}

// Takes the widget out of whatever container holds it; a widget with no parent is left alone.
void detach(Gtk::Widget& widget) {
  if (auto* parent = widget.get_parent()) parent->remove(widget);
}

// A chip standing at the start of its row, with no ShownChip tracking.
ui::Chip& plainChip(Parts& parts, const ChipLook& look) {
  return chipOf(parts, look);
}

// The bib leads and the text column fills the rest. The title may break anywhere and asks for
// NARROWEST_CHARS of width; team and line are kept out of show_all so set() alone shows them.
StartHead::StartHead()
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL),
      bib_("?"),
      column_(Gtk::ORIENTATION_VERTICAL, 6),
      title_({}, ui::TextVariant::Name),
      team_({}, ui::TextVariant::Body),
      line_({}, ui::TextVariant::Body) {
  get_style_context()->add_class(css::START_HEAD);
  bib_.set_valign(Gtk::ALIGN_START);
  pack_start(bib_, false, false);
  column_.set_valign(Gtk::ALIGN_CENTER);
  dress(title_, ui::TextTone::Ink, css::HEAD_TITLE);
  wrap(title_, true);
  title_.set_width_chars(ui::NARROWEST_CHARS);
  dress(team_, ui::TextTone::Ink2, css::HEAD_TEAM);
  wrap(team_);
  dress(line_, ui::TextTone::Ink2, css::HEAD_LINE);
  wrap(line_);
  for (ui::Text* t : {&title_, &team_, &line_}) column_.pack_start(*t, false, false);
  team_.set_no_show_all(true);
  line_.set_no_show_all(true);
  pack_start(column_, true, true);
}

// Exactly one of the three size classes ends up on, for Xl, Lg or Md.
void StartHead::set(const shared::FlowEntry& e, const shared::FlowView& view,
                    const HeadLook& look) {
  ui::toggleClass(*this, css::HEAD_XL, look.size == HeadSize::Xl);
  ui::toggleClass(*this, css::HEAD_LG, look.size == HeadSize::Lg);
  ui::toggleClass(*this, css::HEAD_MD, look.size == HeadSize::Md);
  // Gap between bib and text: S_3 on a phone or at Md size, S_4 for a compact Xl head, and 22 px
  // in every other case.
  set_spacing(look.phone || look.size == HeadSize::Md     ? ui::space::S_3
              : look.compact && look.size == HeadSize::Xl ? ui::space::S_4
                                                          : 22);
  bib_.setSize(look.size == HeadSize::Xl   ? ui::BibSize::Xl
               : look.size == HeadSize::Lg ? ui::BibSize::Lg
                                           : ui::BibSize::Md);
  bib_.setNumber(bibNumber(view, e.entry));
  bib_.setLive(look.live);
  bib_.setMuted(look.muted);
  // Bib size asked for: 72 by 64 on a phone above Md size, 96 by 88 for compact Xl, 66 by 60 for
  // compact Lg. Any other case goes back to the bib's natural size.
  if (look.phone && look.size != HeadSize::Md) {
    bib_.set_size_request(72, 64);
  } else if (look.compact && look.size == HeadSize::Xl) {
    bib_.set_size_request(96, 88);
  } else if (look.compact && look.size == HeadSize::Lg) {
    bib_.set_size_request(66, 60);
  } else {
    bib_.set_size_request(-1, -1);
  }
  const auto* name = nameOf(view, e.entry);
  title_.setContent(titleOf(view, e.entry));
  // The team shows only when it differs from the title, so a start named after its team does not
  // repeat it.
  sayOrHide(team_, name && name->team != name->title ? name->team : std::string());
  // A given line wins over startHeadLine even when it is empty, and an empty line hides the row. A
  // compact head never shows the line.
  const std::string line = look.line ? *look.line : startHeadLine(e, view);
  sayOrHide(line_, look.compact ? std::string() : line);
}

// ---------------------------------------------------------- SlotScroll ---

SlotScroll::SlotScroll(const Glib::ustring& name, const ui::Rgba& face)
    : name_(name), watch_(*this), fade_(*this, watch_, face) {
  // Scrolls only vertically and does not grow to its content's natural height; the zone decides
  // its height.
  set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  set_propagate_natural_height(false);
  set_shadow_type(Gtk::SHADOW_NONE);
  get_style_context()->add_class(css::SLOT_SCROLL);
  // Each overflow change runs follow() again; the first call sets the role before any change
  // arrives.
  changed_ = watch_.signalChanged().connect([this] { follow(); });
  follow();
}

// The watch handler is cut before the members go, so follow() cannot run during destruction.
SlotScroll::~SlotScroll() {
  changed_.disconnect();
}

// An unchanged name does no work; a new one takes effect at once only when the body overflows.
void SlotScroll::setName(const Glib::ustring& name) {
  if (name.raw() == name_.raw()) return;
  name_ = name;
  follow();
}

void SlotScroll::follow() {
  // Only a region that hides something is worth a stop and a name.
  const bool over = watch_.overflows();
  // When nothing is hidden the body is a plain, unfocusable panel with no name.
  set_can_focus(over);
  ui::a11y::setRole(*this, over ? ATK_ROLE_LANDMARK : ATK_ROLE_PANEL);
  ui::a11y::setName(*this, over ? name_ : Glib::ustring());
}

// ------------------------------------------------------------ drawings ---

namespace {

// A copy rather than a pointer, so a drawing can still be compared after the view it came from is
// gone.
std::optional<shared::FlowEntryName> nameCopy(const shared::FlowView& view,
                                              const std::string& entry) {
  const auto* name = nameOf(view, entry);
  return name ? std::optional<shared::FlowEntryName>(*name) : std::nullopt;
}

}  // namespace

// Everything the floor zone would draw for a view, compared field by field with the defaulted ==
// so an unchanged floor skips the work. panels is compared by pointer identity.
struct FloorDrawing {
  ZoneOptions options;
  const Gtk::Widget* panels = nullptr;
  ZoneDot dot = ZoneDot::None;
  std::vector<ChipLook> chips;
  std::vector<shared::FlowCalled> last;
  std::vector<std::optional<shared::FlowEntryName>> names;
  std::vector<std::string> lines;
  std::optional<std::string> emptyLine;
  std::optional<std::string> panel;
  std::string blockTitle;
  std::vector<SeatSquare> seats;
  friend bool operator==(const FloorDrawing&, const FloorDrawing&) = default;

  FloorDrawing(const shared::FlowView& view, const ZoneOptions& o, const Gtk::Widget* p)
      : options(o), panels(p), dot(floorDot(view)), last(view.last), panel(floorPanel(view)) {
    // An empty floor keeps only its empty line; a floor with starts keeps only its head chips.
    if (last.empty()) {
      emptyLine = emptyFloorLine(view);
    } else {
      chips = floorChips(view);
    }
    for (const auto& called : last) {
      names.push_back(nameCopy(view, called.entry));
      // One start keeps its floor line; several starts keep each one's category name instead.
      lines.push_back(last.size() == 1 ? floorStartLine(called, view)
                                       : newCategoryName(called, view));
    }
    blockTitle = panelBlockTitle(view, panel);
    // Seat squares need a panel; the floor start is passed only when exactly one start is on the
    // floor.
    if (panel) seats = seatSquares(view, *panel, last.size() == 1 ? &last.front() : nullptr);
  }

  // What needs other widgets, not other words: the starts and the parts of
  // the floor come and go in the widgets there are.
  bool sameShape(const FloorDrawing& o) const { return options == o.options && panels == o.panels; }
};

// Everything the next zone would draw for a view, compared as a whole like the floor's drawing;
// call is compared by pointer identity.
struct NextDrawing {
  ZoneOptions options;
  const Gtk::Widget* call = nullptr;
  std::optional<CategoryBand> teaser;
  std::optional<CategoryBand> line;
  std::optional<std::string> delay;
  std::optional<std::string> message;
  std::optional<std::string> resumes;
  std::vector<shared::FlowStep> next;
  std::vector<std::optional<shared::FlowEntryName>> names;
  std::vector<std::string> lines;
  std::vector<std::string> categories;
  std::vector<std::optional<TimeFacts>> times;
  std::vector<ChipLook> states;
  std::vector<std::optional<ChipLook>> checkIns;
  friend bool operator==(const NextDrawing&, const NextDrawing&) = default;

  NextDrawing(const shared::FlowView& view, const ZoneOptions& o, const Gtk::Widget* c)
      : options(o),
        call(c),
        teaser(categoryTeaser(view)),
        line(categoryLine(view)),
        delay(delayChip(view)),
        message(nextMessage(view)),
        resumes(resumesLine(view)),
        next(view.next) {
    for (const auto& step : next) {
      names.push_back(nameCopy(view, step.entry));
      // Only a single next start has a line; with several, each line is empty.
      lines.push_back(next.size() == 1 ? nextStartLine(step, view) : std::string());
      categories.push_back(newCategoryName(step, view));
      times.push_back(timeFacts(step, view));
      states.push_back(stepLook(step, view));
      checkIns.push_back(checkInLook(step.entry, view));
    }
  }

  // Starts, parts and lanes come and go in the widgets there are; only a
  // message in place of the starts needs others.
  bool sameShape(const NextDrawing& o) const {
    // build() makes either the message text or the start widgets, so a message that appears or
    // goes needs a rebuild.
    return options == o.options && call == o.call && message.has_value() == o.message.has_value();
  }
};

// ----------------------------------------------------------- FloorZone ---

namespace {

// A part that comes and goes with what the view holds: shown with all it
// holds now, then kept out of any show_all above it, so only `set_visible`
// decides whether it is in sight.
template <class W>
W& part(W& widget) {
  // Shows the widget and all it holds now, then sets no_show_all.
  widget.show_all();
  widget.set_no_show_all(true);
  return widget;
}

}  // namespace

// A lane of two: its column, its eyebrow, its start and how its judging
// stands.
struct FloorLane {
  // Pointers into widgets owned by the zone's parts.
  Gtk::Box* column = nullptr;
  ui::Text* head = nullptr;
  StartHead* start = nullptr;
  ShownChip judged;
};

// The starts on the floor come and go in one set of widgets: a single start,
// the lanes side by side or the compact rows, and the empty floor, each shown
// while it fits; lanes, rows and chips are kept up to the most yet shown.
struct FloorPieces {
  // Pointers into widgets owned by the zone's parts; reset together with them in build().
  ZoneHead* head = nullptr;
  std::vector<ShownChip> chips;
  // The time the single start has been on the floor, at the head's end.
  ui::Text* since = nullptr;
  Gtk::Box* empty = nullptr;
  ui::Text* emptyLine = nullptr;
  SlotScroll* scroll = nullptr;
  Gtk::Box* content = nullptr;
  StartHead* start = nullptr;
  Gtk::Box* lanesRow = nullptr;
  std::vector<LaneRow*> rows;
  std::vector<FloorLane> lanes;
  ui::Text* blockTitle = nullptr;
  SeatRow* seats = nullptr;
};

// glow_ plays the live glow over the whole zone, driven by the set of starts on the floor.
FloorZone::FloorZone(platform::Executor& clock)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      clock_(clock),
      glow_(*this, ui::AttentionKind::Live, ui::AttentionShape::Glow, clock) {
  get_style_context()->add_class(css::FLOOR);
  ui::a11y::setRole(*this, ATK_ROLE_SECTION);
  ui::a11y::setName(*this, "Na ploše");
}

// The pop animation is dropped first, then the panels button is taken out of the zone.
FloorZone::~FloorZone() {
  pop_.reset();
  release();
}

// Null before the first build and while the floor is empty, since the scroll is hidden then.
SlotScroll* FloorZone::body() {
  return pieces_ && pieces_->scroll->get_visible() ? pieces_->scroll : nullptr;
}

// Live paints the live tint, Ok the ok tone's tint, and None or Empty the plain sheet colour.
const ui::Rgba& FloorZone::face() const {
  switch (dot_) {
    case ZoneDot::Live:
      return ui::color::LIVE_TINT;
    case ZoneDot::Ok:
      return ui::tone::OK.tint;
    case ZoneDot::None:
    case ZoneDot::Empty:
      break;
  }
  return ui::color::SHEET;
}

// The face changes with every call and every last mark. Drawn here, it costs
// a repaint; as a style class it made GTK work out the style of every text in
// the zone again.
bool FloorZone::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  // Fills the whole allocation with the face, then lets the box draw its children on top.
  ui::setSource(cr, face());
  cr->rectangle(0, 0, get_allocated_width(), get_allocated_height());
  cr->fill();
  return Gtk::Box::on_draw(cr);
}

// Takes the panels button out of the zone and drops the drawing, so the next show() rebuilds and
// places it again.
void FloorZone::release() {
  if (panels_) detach(*panels_);
  panels_ = nullptr;
  drawn_.reset();
}

void FloorZone::show(const shared::FlowView& view, const ZoneOptions& o, ui::Button* panels) {
  // Rebuilding costs the frame its time: a zone showing the same as before
  // stays as it is, while the button it places still stands in it.
  auto drawing = std::make_unique<FloorDrawing>(view, o, panels);
  // The button counts as placed only while this zone is still one of its ancestors; another screen
  // may have taken it.
  const bool placed = !panels || panels->is_ancestor(*this);
  // An equal drawing with the button still here leaves every widget as it is.
  if (drawn_ && *drawn_ == *drawing && placed) return;
  // A rebuild is needed the first time, when options or the button change, or when the button has
  // left the zone; other changes only refill.
  if (!drawn_ || !drawn_->sameShape(*drawing) || !placed) build(o, panels);
  drawn_ = std::move(drawing);
  fill(view, o);
}

// Drops the pop animation and the old button's place before clearing pieces_ and parts_, so
// nothing keeps pointing into the widgets that go.
void FloorZone::build(const ZoneOptions& o, ui::Button* panels) {
  pop_.reset();
  popOn_ = nullptr;
  if (panels_) detach(*panels_);
  panels_ = panels;
  pieces_.reset();
  parts_.clear();
  auto pieces = std::make_unique<FloorPieces>();

  auto style = get_style_context();
  // The three zone classes are cleared and set again from the options.
  for (const char* c : {css::ZONE_COMPACT, css::ZONE_PORTRAIT, css::ZONE_PHONE}) {
    style->remove_class(c);
  }
  if (o.compact) style->add_class(css::ZONE_COMPACT);
  if (o.portrait) style->add_class(css::ZONE_PORTRAIT);
  if (o.phone) style->add_class(css::ZONE_PHONE);
  // Gap between the zone's rows: 12 on a phone; 10 compact portrait and 12 compact; 14 portrait;
  // 18 otherwise.
  set_spacing(o.phone ? 12 : o.compact ? (o.portrait ? 10 : 12) : o.portrait ? 14 : 18);

  auto& head = parts_.make<ZoneHead>("Na ploše");
  pieces->head = &head;
  pack_start(head, false, false);
  // The floor time is packed from the head's end and stays hidden until fill has a single start.
  auto& since = text(parts_, {}, ui::TextVariant::Num, ui::TextTone::Ink2, css::ZONE_HEAD_END);
  since.set_no_show_all(true);
  pieces->since = &since;
  head.pack_end(since, false, false);

  // The empty floor: a centred title, and a line under it kept hidden until fill has words for it.
  auto& emptyBox = box(parts_, Gtk::ORIENTATION_VERTICAL, ui::space::S_2, css::FLOOR_EMPTY);
  auto& title = text(parts_, "Na ploše nikdo není", ui::TextVariant::Name, ui::TextTone::Ink2,
                     css::FLOOR_EMPTY_TITLE);
  title.set_xalign(0.5);
  wrap(title);
  emptyBox.pack_start(title, false, false);
  auto& line = text(parts_, {}, ui::TextVariant::Body, ui::TextTone::Ink2);
  line.set_xalign(0.5);
  line.set_justify(Gtk::JUSTIFY_CENTER);
  wrap(line);
  line.set_no_show_all(true);
  pieces->emptyLine = &line;
  emptyBox.pack_start(line, false, false);
  emptyBox.set_valign(Gtk::ALIGN_FILL);
  pieces->empty = &part(emptyBox);
  pack_start(emptyBox, true, true);

  auto& content = box(parts_, Gtk::ORIENTATION_VERTICAL, ui::space::S_3);
  pieces->content = &content;
  // The scroll's name starts for one start; fill renames it each time.
  pieces->scroll = &part(scrollOf(parts_, "Start na ploše", ui::color::SHEET, content));
  pieces->start = &part(parts_.make<StartHead>());
  content.pack_start(*pieces->start, false, false);
  // The side-by-side lanes sit under the single start's head in the same content box; fill shows
  // one or the other.
  pieces->lanesRow = &part(columns(parts_, o.phone));
  content.pack_start(*pieces->lanesRow, false, false);
  pack_start(*pieces->scroll, true, true);

  // The panel block, at the bottom.
  auto& block = box(parts_, Gtk::ORIENTATION_VERTICAL, o.compact ? 6 : 10, css::PANEL_BLOCK);
  block.set_valign(Gtk::ALIGN_END);
  // A phone gets no block head, so it has neither the block title nor the panels button, and
  // blockTitle stays null.
  if (!o.phone) {
    auto& blockHead = box(parts_, Gtk::ORIENTATION_HORIZONTAL, ui::space::S_3);
    auto& blockTitle = text(parts_, {}, ui::TextVariant::Eyebrow, ui::TextTone::Ink2);
    blockTitle.set_ellipsize(Pango::ELLIPSIZE_END);
    blockTitle.set_valign(Gtk::ALIGN_CENTER);
    pieces->blockTitle = &blockTitle;
    blockHead.pack_start(blockTitle, true, true);
    if (panels) {
      // The button may still sit in another container, and a widget can have only one parent.
      detach(*panels);
      blockHead.pack_end(*panels, false, false);
    }
    block.pack_start(blockHead, false, false);
  }
  pieces->seats = &part(parts_.make<SeatRow>());
  block.pack_start(*pieces->seats, false, false);
  pack_end(block, false, false);
  // Widgets made through part() are already shown and keep no_show_all, so this call does not
  // touch them.
  show_all_children();
  pieces_ = std::move(pieces);
}

void FloorZone::fill(const shared::FlowView& view, const ZoneOptions& o) {
  // Needs pieces_ from build(), which show() ensures before calling fill.
  FloorPieces& p = *pieces_;
  const ZoneDot dot = floorDot(view);
  // The face is painted in on_draw, so a new dot needs a redraw, not a style change.
  if (dot != dot_) {
    dot_ = dot;
    queue_draw();
  }
  p.head->set(dot);

  const std::size_t n = view.last.size();
  const bool single = n == 1;
  // n is the number of starts on the floor: 1 is a single start, and more than 1 gives lane rows
  // when compactLanes says so, side-by-side lanes otherwise.
  const bool rows = n > 1 && compactLanes(static_cast<std::int64_t>(n));
  const bool lanes = n > 1 && !rows;
  p.empty->set_visible(n == 0);
  p.scroll->set_visible(n > 0);
  // The empty line is hidden when emptyFloorLine has nothing.
  if (n == 0) sayOrHide(*p.emptyLine, emptyFloorLine(view).value_or(""));

  const auto chips = n == 0 ? std::vector<ChipLook>() : floorChips(view);
  // Head chips are made only when more are needed than exist, each centred and kept out of
  // show_all.
  while (p.chips.size() < chips.size()) {
    ShownChip chip = shownChip(parts_, chips[p.chips.size()]);
    chip.valign = Gtk::ALIGN_CENTER;
    chip.chip->set_valign(chip.valign);
    part(*chip.chip);
    // After the chips before it, ahead of the time at the line's end.
    const auto order = p.head->get_children();
    // at is the index the floor time holds now; reordering the new chip there puts it right before
    // the time, after the chips made earlier.
    const auto at = std::find(order.begin(), order.end(), p.since) - order.begin();
    p.head->pack_start(*chip.chip, true, true);
    p.head->reorder_child(*chip.chip, static_cast<int>(at));
    p.chips.push_back(chip);
  }
  // Chips past the current count are hidden, not destroyed, ready for a later floor with more.
  for (std::size_t i = 0; i < p.chips.size(); ++i) {
    if (i < chips.size()) p.chips[i].set(chips[i]);
    p.chips[i].chip->set_visible(i < chips.size());
  }
  // The floor time shows only for a single start.
  sayOrHide(*p.since, single ? floorSince(view.last.front()) : std::string());
  p.scroll->setName(single ? "Start na ploše" : "Starty na ploše");
  // The scroll gets the zone's current face for each fill.
  p.scroll->setFace(face());

  // A single start gets the extra-large live head, with its floor line.
  p.start->set_visible(single);
  if (single) {
    const auto& called = view.last.front();
    HeadLook look;
    look.size = HeadSize::Xl;
    look.live = true;
    look.compact = o.compact;
    look.phone = o.phone;
    look.line = floorStartLine(called, view);
    p.start->set(called, view, look);
  }

  // Lane rows are made as needed, each starting with the judged look of its start.
  while (rows && p.rows.size() < n) {
    auto& row = part(parts_.make<LaneRow>(judgedLook(view.last[p.rows.size()])));
    p.content->pack_start(row, false, false);
    p.rows.push_back(&row);
  }
  for (std::size_t i = 0; i < p.rows.size(); ++i) {
    const bool shown = rows && i < n;
    p.rows[i]->set_visible(shown);
    // Rows past n, or all rows when not in row mode, are hidden; shown rows get live bibs and
    // never the new-category line.
    if (shown) p.rows[i]->set(view.last[i], view, true, judgedLook(view.last[i]), false);
  }

  p.lanesRow->set_visible(lanes);
  // Lane columns are made as needed; each holds an eyebrow, a large head and a judged chip, and is
  // at least LANE_COLUMN_MIN wide.
  while (lanes && p.lanes.size() < n) {
    FloorLane lane;
    auto& column = box(parts_, Gtk::ORIENTATION_VERTICAL, ui::space::S_2);
    lane.column = &column;
    lane.head = &laneHead(parts_);
    column.pack_start(*lane.head, false, false);
    lane.start = &parts_.make<StartHead>();
    column.pack_start(*lane.start, false, false);
    lane.judged = shownChip(parts_, judgedLook(view.last[p.lanes.size()]));
    column.pack_start(*lane.judged.chip, false, false);
    column.set_size_request(LANE_COLUMN_MIN, -1);
    p.lanesRow->pack_start(part(column), true, true);
    p.lanes.push_back(lane);
  }
  for (std::size_t i = 0; i < p.lanes.size(); ++i) {
    const bool shown = lanes && i < n;
    p.lanes[i].column->set_visible(shown);
    if (!shown) continue;
    const auto& called = view.last[i];
    HeadLook look;
    look.size = HeadSize::Lg;
    look.live = true;
    look.compact = o.compact;
    look.phone = o.phone;
    const std::string category = newCategoryName(called, view);
    // The plain name "Kategorie" becomes an empty line, which hides the head's line; any other
    // category name is shown.
    look.line = category == "Kategorie" ? "" : category;
    setLane(*p.lanes[i].head, called.lane);
    p.lanes[i].start->set(called, view, look);
    p.lanes[i].judged.set(judgedLook(called));
  }

  const auto panel = floorPanel(view);
  // Only built when not on a phone.
  if (p.blockTitle) p.blockTitle->setContent(panelBlockTitle(view, panel));
  // Seats show whenever there is a panel, except on a compact zone with an empty floor.
  const bool places = panel && (n > 0 || !o.compact);
  p.seats->set_visible(places);
  if (places) {
    // Seat squares are told of the floor start only when there is exactly one.
    const shared::FlowCalled* floor = single ? &view.last.front() : nullptr;
    p.seats->set(seatSquares(view, *panel, floor), o.compact, o.phone);
  }

  // The first bib shown pops when a new set of starts comes on.
  ui::Bib* firstBib = single ? &p.start->bib() : lanes ? &p.lanes.front().start->bib() : nullptr;
  // A new Attention is made only when the first bib changes; lane-row mode and an empty floor have
  // no bib and drop the pop.
  if (firstBib != popOn_) {
    pop_.reset();
    if (firstBib) {
      pop_ = std::make_unique<ui::Attention>(*firstBib, ui::AttentionKind::Live,
                                             ui::AttentionShape::Pop, clock_);
    }
    popOn_ = firstBib;
  }

  // A new set of starts on the floor glows and pops its first bib; the same
  // set read again plays nothing.
  std::set<std::string> floorSet;
  // The entries form a set, so the same starts in another order count as the same floor.
  for (const auto& c : view.last) floorSet.insert(c.entry);
  // The first fill has nothing to compare against, so it counts as no change and nothing pops.
  const bool changed = shownFloor_ && *shownFloor_ != floorSet;
  shownFloor_ = floorSet;
  glow_.setTrigger(floorSet);
  // The pop plays only when the set of starts on the floor has changed.
  if (pop_ && changed) pop_->play();
}

// ------------------------------------------------------------ NextZone ---

// A lane of two: its column, its eyebrow, the new category it opens with its
// switch button (none on a phone), its start, its times and its state.
struct NextLane {
  // Pointers into widgets owned by the zone's parts; button stays null on a phone.
  Gtk::Box* column = nullptr;
  ui::Text* head = nullptr;
  Gtk::Box* opening = nullptr;
  ui::Text* category = nullptr;
  ui::Button* button = nullptr;
  StartHead* start = nullptr;
  TimeRow* times = nullptr;
  StateRow* state = nullptr;
};

// As on the floor, the next starts come and go in one set of widgets; only a
// message in place of the starts has widgets of its own.
struct NextPieces {
  // Pointers into widgets owned by the zone's parts. In the message form, start, times, state,
  // lanesRow and resumes stay null.
  Gtk::Box* teaser = nullptr;
  ui::Text* teaserName = nullptr;
  ui::Text* teaserLine = nullptr;
  Gtk::Box* line = nullptr;
  ui::Text* categoryName = nullptr;
  ui::Text* categoryCount = nullptr;
  Gtk::Box* body = nullptr;
  ShownChip delay;
  SlotScroll* scroll = nullptr;
  Gtk::Box* content = nullptr;
  ui::Text* message = nullptr;
  ui::Banner* resumes = nullptr;
  StartHead* start = nullptr;
  TimeRow* times = nullptr;
  StateRow* state = nullptr;
  Gtk::Box* lanesRow = nullptr;
  std::vector<LaneRow*> rows;
  std::vector<NextLane> lanes;
  // Each lane's panel, as last shown, for its switch button.
  std::vector<std::string> panels;
};

// The zone is a section named "Na řadě".
NextZone::NextZone() : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
  get_style_context()->add_class(css::NEXT);
  ui::a11y::setRole(*this, ATK_ROLE_SECTION);
  ui::a11y::setName(*this, "Na řadě");
}

NextZone::~NextZone() {
  release();
}

// Unlike the floor zone's body(), this returns the scroll whenever the zone is built.
SlotScroll* NextZone::body() {
  return pieces_ ? pieces_->scroll : nullptr;
}

// Takes the call widget out of the zone and removes its foot class, then drops the drawing so the
// next show() rebuilds.
void NextZone::release() {
  if (call_) {
    detach(*call_);
    call_->get_style_context()->remove_class(css::CALL_FOOT);
  }
  call_ = nullptr;
  drawn_.reset();
}

// The call counts as placed only while it is a direct child of this zone, as build() packs it.
void NextZone::show(const shared::FlowView& view, const ZoneOptions& o, Gtk::Widget* call) {
  auto drawing = std::make_unique<NextDrawing>(view, o, call);
  const bool placed = !call || call->get_parent() == this;
  if (drawn_ && *drawn_ == *drawing && placed) return;
  // Rebuilds the first time, on a change of options, call or message form, or when the call has
  // left; otherwise only refills.
  if (!drawn_ || !drawn_->sameShape(*drawing) || !placed) build(view, o, call);
  drawn_ = std::move(drawing);
  fill(view, o);
}

void NextZone::build(const shared::FlowView& view, const ZoneOptions& o, Gtk::Widget* call) {
  // release() also resets drawn_; show() sets the new drawing once build returns.
  release();
  call_ = call;
  switches_.clear();
  pieces_.reset();
  parts_.clear();
  auto pieces = std::make_unique<NextPieces>();

  // 1. The teaser of a new category, the rest of the zone dimmed under it.
  auto& teaser = box(parts_, Gtk::ORIENTATION_VERTICAL, ui::space::S_1, css::TEASER);
  // The teaser takes only the phone class, not the compact or portrait ones.
  if (o.phone) teaser.get_style_context()->add_class(css::ZONE_PHONE);
  teaser.pack_start(text(parts_, "Další start otevírá novou kategorii", ui::TextVariant::Eyebrow,
                         ui::TextTone::Ink, css::NEWCAT_DIM),
                    false, false);
  auto& teaserName = text(parts_, {}, ui::TextVariant::Name, ui::TextTone::Ink, css::TEASER_NAME);
  wrap(teaserName);
  // Slightly more than single line spacing for the teaser name.
  teaserName.setLeading(1.05);
  pieces->teaserName = &teaserName;
  teaser.pack_start(teaserName, false, false);
  auto& teaserLine = text(parts_, {}, ui::TextVariant::Body, ui::TextTone::Ink, css::NEWCAT_DIM);
  teaserLine.set_no_show_all(true);
  pieces->teaserLine = &teaserLine;
  teaser.pack_start(teaserLine, false, false);
  pieces->teaser = &part(teaser);
  pack_start(teaser, false, false);
  // 2. The category line right after a switch.
  auto& line = box(parts_, Gtk::ORIENTATION_HORIZONTAL, ui::space::S_3, css::CATEGORY_LINE);
  auto& left = box(parts_, Gtk::ORIENTATION_VERTICAL, 2);
  pieces->categoryName = &categoryHeading(parts_, left, "Kategorie");
  line.pack_start(left, true, true);
  auto& count = text(parts_, {}, ui::TextVariant::Body, ui::TextTone::Ink2);
  count.setSize(ui::TextSize::Sm);
  count.set_valign(Gtk::ALIGN_END);
  pieces->categoryCount = &count;
  line.pack_end(count, false, false);
  pieces->line = &part(line);
  pack_start(line, false, false);

  // 3. The body.
  auto& bodyBox = box(parts_, Gtk::ORIENTATION_VERTICAL, 14, css::NEXT_BODY);
  pieces->body = &bodyBox;
  auto bodyStyle = bodyBox.get_style_context();
  if (o.compact) bodyStyle->add_class(css::ZONE_COMPACT);
  if (o.portrait) bodyStyle->add_class(css::ZONE_PORTRAIT);
  if (o.phone) bodyStyle->add_class(css::ZONE_PHONE);
  // Gap in the body: 6 compact portrait, 8 compact, 10 portrait, 14 otherwise.
  bodyBox.set_spacing(o.compact ? (o.portrait ? 6 : 8) : o.portrait ? 10 : 14);
  auto& head = parts_.make<ZoneHead>("Na řadě");
  // The next zone's head never shows a dot.
  head.set(ZoneDot::None);
  // The delay chip starts without words and is kept out of show_all; fill shows it only when there
  // is a delay.
  pieces->delay = shownChip(parts_, {shared::Tone::Warn, "clock", {}});
  pieces->delay.chip->set_no_show_all(true);
  head.pack_end(*pieces->delay.chip, false, false);
  bodyBox.pack_start(head, false, false);

  auto& content = box(parts_, Gtk::ORIENTATION_VERTICAL, ui::space::S_3);
  pieces->content = &content;
  pieces->scroll = &scrollOf(parts_, "Starty na řadě", ui::color::SHEET, content);
  // The content is built in one of two forms: a message text alone, or the resume banner, the
  // single start's widgets and the lanes.
  if (nextMessage(view)) {
    auto& m = text(parts_, {}, ui::TextVariant::Body, ui::TextTone::Ink2);
    m.setSize(ui::TextSize::Lg);
    wrap(m);
    pieces->message = &m;
    content.pack_start(m, false, false);
  } else {
    // The resume banner is kept out of show_all; fill shows or hides it whole with showWhole.
    auto& banner = parts_.make<ui::Banner>(shared::Tone::Info, "");
    banner.setIcon(ui::Glyph::Repeat2);
    banner.set_no_show_all(true);
    pieces->resumes = &banner;
    content.pack_start(banner, false, false);
    pieces->start = &part(parts_.make<StartHead>());
    content.pack_start(*pieces->start, false, false);
    // Shows and hides itself by its facts.
    pieces->times = &parts_.make<TimeRow>();
    content.pack_start(*pieces->times, false, false);
    // The state row starts with an empty look; fill sets the real one.
    pieces->state = &part(parts_.make<StateRow>(ChipLook{}));
    content.pack_start(*pieces->state, false, false);
    pieces->lanesRow = &part(columns(parts_, o.phone));
    content.pack_start(*pieces->lanesRow, false, false);
  }
  bodyBox.pack_start(*pieces->scroll, true, true);
  pack_start(bodyBox, true, true);

  // 4. The call button at the foot, when it stands here.
  if (call) {
    detach(*call);
    call->get_style_context()->add_class(css::CALL_FOOT);
    pack_end(*call, false, false);
  }
  show_all_children();
  pieces_ = std::move(pieces);
}

// Builds lane column i in the next zone: its eyebrow, the new category heading, the switch button
// except on a phone, the head, the times and the state.
NextLane NextZone::makeLane(const ZoneOptions& o, std::size_t i) {
  NextPieces& p = *pieces_;
  NextLane lane;
  auto& column = box(parts_, Gtk::ORIENTATION_VERTICAL, ui::space::S_2);
  lane.column = &column;
  lane.head = &laneHead(parts_);
  column.pack_start(*lane.head, false, false);
  auto& opening = box(parts_, Gtk::ORIENTATION_VERTICAL, 2, css::NEWCAT_HEAD);
  lane.category = &categoryHeading(parts_, opening, "Nová kategorie");
  lane.opening = &part(opening);
  column.pack_start(opening, false, false);
  if (!o.phone) {
    auto& button = parts_.make<ui::Button>("Přejít na novou kategorii",
                                           ui::ButtonVariant::Secondary, ui::ButtonSize::Sm);
    button.setBlock(true);
    // The press reads p.panels[i] at press time, so it uses the panel fill stored last; with no
    // handler, or no panel stored for that index, it does nothing.
    button.signalPress().connect([this, &p, i] {
      if (onLaneSwitch_ && i < p.panels.size()) onLaneSwitch_(p.panels[i]);
    });
    lane.button = &part(button);
    column.pack_start(button, false, false);
  }
  lane.start = &parts_.make<StartHead>();
  column.pack_start(*lane.start, false, false);
  lane.times = &parts_.make<TimeRow>();
  column.pack_start(*lane.times, false, false);
  lane.state = &parts_.make<StateRow>(ChipLook{});
  column.pack_start(*lane.state, false, false);
  column.set_size_request(LANE_COLUMN_MIN, -1);
  p.lanesRow->pack_start(part(column), true, true);
  return lane;
}

// Needs pieces_ from build(), as show() ensures.
void NextZone::fill(const shared::FlowView& view, const ZoneOptions& o) {
  NextPieces& p = *pieces_;
  const auto teaser = categoryTeaser(view);
  p.teaser->set_visible(teaser.has_value());
  if (teaser) {
    p.teaserName->setContent(teaser->name);
    sayOrHide(*p.teaserLine, teaser->line);
  }
  // While a new category is teased, the body beneath it is drawn at half opacity.
  p.body->set_opacity(teaser ? 0.5 : 1.0);
  const auto line = categoryLine(view);
  p.line->set_visible(line.has_value());
  if (line) {
    p.categoryName->setContent(line->name);
    p.categoryCount->setContent(line->line);
  }
  const auto delay = delayChip(view);
  // The delay's words go into the chip only when there is a delay; the chip is hidden otherwise.
  if (delay) p.delay.set({shared::Tone::Warn, "clock", *delay});
  p.delay.chip->set_visible(delay.has_value());

  // The message form has only the message text, so fill stops here.
  if (p.message) {
    p.message->setContent(nextMessage(view).value_or(""));
    return;
  }
  const auto resumes = resumesLine(view);
  if (resumes) p.resumes->setTitle(*resumes);
  showWhole(*p.resumes, resumes.has_value());

  const std::size_t n = view.next.size();
  const bool single = n == 1;
  const bool rows = n > 1 && compactLanes(static_cast<std::int64_t>(n));
  // With no next starts, lanes is true but every column is hidden.
  const bool lanes = !single && !rows;
  p.start->set_visible(single);
  p.state->set_visible(single);
  if (single) {
    const auto& step = view.next.front();
    HeadLook look;
    look.size = HeadSize::Lg;
    look.compact = o.compact;
    look.phone = o.phone;
    look.line = nextStartLine(step, view);
    p.start->set(step, view, look);
    p.times->set(timeFacts(step, view));
    p.state->set(step, view);
  } else {
    // Without a single start the times row is hidden directly, since set() is not called.
    p.times->hide();
  }

  while (rows && p.rows.size() < n) {
    auto& row = part(parts_.make<LaneRow>(stepLook(view.next[p.rows.size()], view)));
    p.content->pack_start(row, false, false);
    p.rows.push_back(&row);
  }
  for (std::size_t i = 0; i < p.rows.size(); ++i) {
    const bool shown = rows && i < n;
    p.rows[i]->set_visible(shown);
    if (!shown) continue;
    const auto& step = view.next[i];
    // Next-zone rows have bibs that are not live, and show the new-category line when the step
    // opens a category.
    p.rows[i]->set(step, view, false, stepLook(step, view), step.opens_category.value_or(false));
  }

  p.lanesRow->set_visible(lanes);
  while (lanes && p.lanes.size() < n) p.lanes.push_back(makeLane(o, p.lanes.size()));
  // Panels and switch buttons are gathered again on each fill, in lane order, for shown lanes
  // only; shown lanes are always the first n, so panels[i] belongs to lane i.
  p.panels.clear();
  switches_.clear();
  for (std::size_t i = 0; i < p.lanes.size(); ++i) {
    const NextLane& lane = p.lanes[i];
    const bool shown = lanes && i < n;
    lane.column->set_visible(shown);
    if (!shown) continue;
    const auto& step = view.next[i];
    setLane(*lane.head, step.lane);
    const bool opens = step.opens_category.value_or(false);
    // The opening heading and its button show only for a lane that opens a new category.
    lane.opening->set_visible(opens);
    if (lane.button) lane.button->set_visible(opens);
    if (opens) lane.category->setContent(newCategoryName(step, view));
    HeadLook look;
    look.size = HeadSize::Md;
    look.compact = o.compact;
    look.phone = o.phone;
    // A lane that opens a category already names it in its heading, so the head's line is left
    // empty; otherwise the line gives the category name.
    look.line = opens ? "" : newCategoryName(step, view);
    lane.start->set(step, view, look);
    lane.times->set(timeFacts(step, view));
    lane.state->set(step, view);
    p.panels.push_back(step.panel);
    // Only opening lanes with a button are mapped; two lanes with the same panel leave the later
    // lane's button in the map.
    if (opens && lane.button) switches_[step.panel] = lane.button;
  }
}

}  // namespace velto::screens::moderator
