/*
 * Builds the technical judge's deductions screen: a grid of counter tiles, an optional quick card
 * with fixed step buttons, cards for per-second items, the `Deductions` region holding them, and
 * the `TechSummary` panel with the total, breakdown and confirm and DNF buttons, plus the
 * stylesheet text and a glyph lookup. `Deductions` splits the seat's items through `splitItems`
 * and gives each widget a callback that forwards a signed delta to `actions_.add` or asks
 * `actions_.editSeconds`. No widget changes its own count on a press. The numbers it shows come
 * back only through the next `refresh(StartShown)`, which reads each item's count from
 * `shown.form` together with the lock state. `TechSummary::refresh` rebuilds its breakdown lines
 * on every call, and `arrange` moves the same child widgets between a portrait strip and a side
 * column.
 */
#include "screens/tech/deductions.hpp"

#include <gdk/gdkkeysyms.h>
#include <gtkmm/stylecontext.h>

#include "judge/points.hpp"
#include "screens/css_rules.hpp"
#include "ui/a11y.hpp"
#include "ui/draw.hpp"
#include "ui/tokens.hpp"

namespace velto::screens::tech {

namespace {

using ui::addClass;
using ui::toggleClass;

// Tiles and seconds cards keep at least these heights. `COUNT_PX` fixes the count label's width,
// and `CHIP_LINE_PX` keeps the chip's line at its height while the chip itself is hidden.
constexpr int TILE_MIN_PX = 66;
constexpr int CARD_MIN_PX = 72;
constexpr int COUNT_PX = 48;
constexpr int CHIP_LINE_PX = 32;

// "−" and "+" of a tile or row: for the finger and a reader, never a Tab stop.
void counterButton(ui::Button& button, ui::Glyph glyph, const std::string& name) {
  button.setIcon(glyph);
  button.setAccessibleLabel(name);
  // Focus belongs to the tile, whose own keys add and remove, so Tab passes over its buttons.
  button.control().set_can_focus(false);
  button.set_valign(Gtk::ALIGN_CENTER);
}

// An item's name over its rate, the words at the left of every card.
void itemWords(Gtk::Box& text, ui::Text& name, ui::Text& rate) {
  name.set_xalign(0);
  addClass(name, css::ITEM_NAME);
  rate.set_xalign(0);
  addClass(rate, css::RATE);
  text.set_valign(Gtk::ALIGN_CENTER);
  text.pack_start(name, false, false);
  text.pack_start(rate, false, false);
}

// The fixed width keeps the "+" button from shifting when a count grows from 9 to 10.
void countLabel(Gtk::Label& label) {
  label.set_size_request(COUNT_PX, -1);
  label.set_xalign(0.5);
  addClass(label, css::COUNT);
}

// The label shows the bare number, while a screen reader hears it with the word in front, e.g.
// "Počet: 3".
void showCount(Gtk::Label& label, std::int64_t count) {
  label.set_text(std::to_string(count));
  ui::a11y::setName(label, "Počet: " + std::to_string(count));
}

// Alt, Control, Meta and Super count as modifiers, but Shift does not. A "+" typed with Shift on
// layouts that need it still reaches the tile's key handling.
bool modified(const GdkEventKey* event) {
  return (event->state & (GDK_MOD1_MASK | GDK_CONTROL_MASK | GDK_META_MASK | GDK_SUPER_MASK)) != 0;
}

// A key as `tileKeyAction` names it.
std::string keyName(const GdkEventKey* event) {
  // The main-row and keypad variants of plus and minus map to the same name. Every other key falls
  // through to the Unicode check below, and otherwise yields an empty name.
  switch (event->keyval) {
    case GDK_KEY_plus:
    case GDK_KEY_KP_Add:
      return "+";
    case GDK_KEY_space:
      return " ";
    case GDK_KEY_minus:
    case GDK_KEY_KP_Subtract:
      return "-";
    case GDK_KEY_BackSpace:
      return "Backspace";
    default:
      break;
  }
  // The typographic minus sign has no keysym case above, so it is matched through the Unicode
  // value of the key.
  if (gdk_keyval_to_unicode(event->keyval) == 0x2212) return "\u2212";
  return "";
}

std::string itemName(const shared::DeductionItem& item) {
  return item.name;
}

}  // namespace

// Returns the stylesheet text for every class on this screen. `ru` scales the font sizes and the
// seconds field's minimum width, e.g. `ru` = 16 gives that field `px(112)`.
std::string techCss(int ru) {
  using namespace cssrules;
  using namespace ui;
  std::string out;
  out += rule(c(css::CENTRE), face(color::SHEET));
  out += rule(c(css::GRID), face(color::RULE) + frame(1, color::RULE));
  out += rule(c(css::TILE), face(color::SHEET));
  // The ring is an inset shadow, so it takes no room outside the tile's own box.
  out += rule(c(css::TILE) + ":focus", "box-shadow: inset 0 0 0 3px " + color::BLUE.css() + ";");
  // These two-class rules come after the plain tile rule and are more specific, so they override
  // its background. When a tile is both on and locked, the locked rule wins by coming later.
  out += rule(c(css::TILE) + c(css::TILE_ON), face(color::BLUE_TINT));
  out += rule(c(css::TILE) + c(css::TILE_LOCKED), face(color::SUNK));
  out += rule(c(css::ITEM_NAME), fontSize(1.0625, ru) + "font-weight: 600;");
  out += rule(c(css::RATE), fontSize(type::T_XS.value, ru) + ink(color::INK_3));
  out += rule(c(css::COUNT),
              fontSize(1.875, ru) + "font-weight: 700;" + "font-feature-settings: \"tnum\";");
  out += rule(c(css::CARD), face(color::SHEET) + frame(1, color::RULE) + "border-radius: " +
                                px(radius::LG) + ";" + pad(space::S_3, space::S_4));
  out += rule(c(css::SECONDS),
              fontSize(1.625, ru) + "font-weight: 700;" + "font-feature-settings: \"tnum\";");
  out += rule(c(css::DNF_PANEL), face(tone::MUTE.tint) + "border-radius: " + px(radius::LG) + ";" +
                                     pad(space::S_6, space::S_6) + ink(tone::MUTE.ink));
  out += rule(c(css::SUMMARY), face(color::SIDE) + pad(space::S_4, space::S_4) +
                                   "border-left: 1px solid " + color::RULE.css() + ";");
  out += rule(c(css::TOTAL),
              fontSize(4.5, ru) + "font-weight: 800;" + "font-feature-settings: \"tnum\";");
  // Only the font size changes here, from 4.5 to 3.5 root units; the weight and tabular figures
  // come from the rule above.
  out += rule(c(css::TOTAL) + c(css::TOTAL_SMALL), fontSize(3.5, ru));
  out += rule(c(css::TOTAL_UNIT), fontSize(1.875, ru) + "font-weight: 700;");
  out += rule(c(css::BREAKDOWN) + " label", fontSize(type::T_SM.value, ru));
  out += rule(c(css::REASON), ink(color::INK_3) + fontSize(type::T_XS.value, ru));
  out += rule(c(css::PHONE_ROW), face(color::SHEET) + pad(space::S_1, space::S_3) +
                                     "border-bottom: 1px solid " + color::RULE.css() + ";");
  out += rule(c(css::PHONE_ROW) + c(css::PHONE_ROW_EDITING), face(color::BLUE_TINT));
  // In a row being edited, the count turns blue as well as the row's background tinting.
  out +=
      rule(c(css::PHONE_ROW) + c(css::PHONE_ROW_EDITING) + " " + c(css::COUNT), ink(color::BLUE));
  out += rule(c(css::DOCK), face(color::SHEET) + pad(space::S_2, space::S_3) +
                                "border-top: 1px solid " + color::RULE.css() + ";");
  out += rule(c(css::SECONDS_FIELD),
              fontSize(type::T_XL.value, ru) + "min-width: " + px(7 * ru) + ";");
  out += rule(c(css::STRIP),
              face(color::SIDE) + "border-bottom: 1px solid " + color::RULE.css() + ";");
  return out;
}

// Unknown names give `std::nullopt` rather than a default glyph, so the caller decides what to
// show.
std::optional<ui::Glyph> techGlyph(const std::string& name) {
  if (name == "flag") return ui::Glyph::Flag;
  if (name == "circle-check") return ui::Glyph::CircleCheck;
  if (name == "hourglass") return ui::Glyph::Hourglass;
  if (name == "lock") return ui::Glyph::Lock;
  if (name == "pencil") return ui::Glyph::Pencil;
  if (name == "pause-circle") return ui::Glyph::PauseCircle;
  return std::nullopt;
}

// ---------------------------------------------------------------- Tile ---

Tile::Tile(shared::DeductionItem item, std::function<void(std::int64_t)> add)
    : item_(std::move(item)),
      add_(std::move(add)),
      row_(Gtk::ORIENTATION_HORIZONTAL, ui::space::S_2),
      text_(Gtk::ORIENTATION_VERTICAL),
      name_(item_.name),
      rate_(rateText(item_, false)),
      minus_("", ui::ButtonVariant::Secondary, ui::ButtonSize::Sm),
      plus_("", ui::ButtonVariant::Secondary, ui::ButtonSize::Sm) {
  addClass(*this, css::TILE);
  set_size_request(-1, TILE_MIN_PX);
  // The tile is the keyboard target for `on_key_press_event`; the constructor makes it focusable
  // and `setCount` takes this away while it is locked.
  set_can_focus(true);
  // Needs its own window so the CSS background is drawn and `setCount` has a window to set the
  // cursor on.
  set_visible_window(true);
  set_tooltip_text(item_.description);
  ui::a11y::setRole(*this, ATK_ROLE_GROUPING);
  // The tile is announced as a group named for its item, and the buttons carry "méně"/"více" after
  // the same name.
  ui::a11y::setName(*this, itemName(item_));
  itemWords(text_, name_, rate_);
  name_.set_line_wrap(true);
  counterButton(minus_, ui::Glyph::Minus, item_.name + ": méně");
  counterButton(plus_, ui::Glyph::Plus, item_.name + ": více");
  countLabel(count_);
  row_.pack_start(text_, true, true);
  row_.pack_start(minus_, false, false);
  row_.pack_start(count_, false, false);
  row_.pack_start(plus_, false, false);
  // An event box draws no padding of its own: the row keeps the tile's.
  row_.set_margin_start(ui::space::S_4);
  row_.set_margin_end(ui::space::S_4);
  row_.set_margin_top(ui::space::S_2);
  row_.set_margin_bottom(ui::space::S_2);
  Gtk::EventBox::add(row_);
  // The buttons only report a delta of −1 or +1. The count shown stays as it is until
  // `Deductions::refresh` calls `setCount`.
  minus_.signalPress().connect([this] { add_(-1); });
  plus_.signalPress().connect([this] { add_(1); });
  // Connected before the default handler. Returning false lets the press go on, so the press that
  // focuses an unlocked tile still reaches its buttons.
  signal_button_press_event().connect(
      [this](GdkEventButton*) {
        if (!locked_) grab_focus();
        return false;
      },
      false);
  // A `setCount` call made before realize has no window and skips the cursor. Re-applying the
  // stored value and lock here gives a locked tile its "not-allowed" cursor.
  signal_realize().connect([this] { setCount(value_, locked_); });
  show_all_children();
}

void Tile::setCount(std::int64_t count, bool locked) {
  value_ = count;
  locked_ = locked;
  showCount(count_, count);
  toggleClass(*this, css::TILE_ON, count > 0);
  toggleClass(*this, css::TILE_LOCKED, locked);
  // A locked tile also drops out of the Tab chain; the click handler above checks `locked_` for
  // the same reason.
  set_can_focus(!locked);
  // "−" is off at zero, so the button alone cannot ask for a negative count.
  minus_.setDisabled(locked || count <= 0);
  plus_.setDisabled(locked);
  // `get_window()` is empty before realize; the cursor is then left to the realize handler.
  if (auto window = get_window()) {
    window->set_cursor(locked ? Gdk::Cursor::create(get_display(), "not-allowed")
                              : Glib::RefPtr<Gdk::Cursor>());
  }
}

bool Tile::on_key_press_event(GdkEventKey* event) {
  // While locked, or with a modifier held, the key goes to default handling untouched, so
  // shortcuts still pass through.
  if (locked_ || modified(event)) return Gtk::EventBox::on_key_press_event(event);
  switch (tileKeyAction(keyName(event), has_focus())) {
    case TileKeyAction::Add:
      add_(1);
      return true;
    case TileKeyAction::Remove:
      // At zero the key is still consumed, but nothing is asked for, matching the disabled "−"
      // button.
      if (value_ > 0) add_(-1);
      return true;
    case TileKeyAction::None:
      break;
  }
  return Gtk::EventBox::on_key_press_event(event);
}

// ----------------------------------------------------------- QuickCard ---

QuickCard::QuickCard(shared::DeductionItem item, std::function<void(std::int64_t)> add)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, ui::space::S_3),
      item_(std::move(item)),
      row_(Gtk::ORIENTATION_HORIZONTAL, ui::space::S_2),
      text_(Gtk::ORIENTATION_VERTICAL),
      name_(item_.name),
      rate_(rateText(item_, true)),
      minus_("", ui::ButtonVariant::Secondary, ui::ButtonSize::Sm),
      plus_("", ui::ButtonVariant::Secondary, ui::ButtonSize::Sm),
      stepRow_(Gtk::ORIENTATION_HORIZONTAL, ui::space::S_2) {
  // Unlike a tile, the card has no minimum height and is not itself focusable, and its buttons
  // keep their Tab stops.
  addClass(*this, css::CARD);
  set_tooltip_text(item_.description);
  ui::a11y::setRole(*this, ATK_ROLE_GROUPING);
  ui::a11y::setName(*this, item_.name);
  itemWords(text_, name_, rate_);
  minus_.setIcon(ui::Glyph::Minus);
  minus_.setAccessibleLabel(item_.name + ": méně");
  plus_.setIcon(ui::Glyph::Plus);
  plus_.setAccessibleLabel(item_.name + ": více");
  countLabel(count_);
  row_.pack_start(text_, true, true);
  row_.pack_start(minus_, false, false);
  row_.pack_start(count_, false, false);
  row_.pack_start(plus_, false, false);
  pack_start(row_, false, false);
  // The callbacks capture the `add` function itself, not the card, so they do not depend on the
  // card's `this`.
  minus_.signalPress().connect([add] { add(-1); });
  plus_.signalPress().connect([add] { add(1); });
  stepRow_.set_homogeneous(true);
  // One button per entry of `QUICK_STEPS`; a step of 5 reads "+5" and calls `add(5)`. `steps_`
  // owns the buttons for as long as the card lives.
  for (std::int64_t n : QUICK_STEPS) {
    auto step = std::make_unique<ui::Button>("+" + std::to_string(n), ui::ButtonVariant::Secondary,
                                             ui::ButtonSize::Sm);
    step->setBlock(true);
    // It never works long enough to say so; its width is its own word's.
    step->setLoadingLabel("");
    step->setAccessibleLabel(item_.name + ": přidat " + std::to_string(n));
    step->signalPress().connect([add, n] { add(n); });
    stepRow_.pack_start(*step, true, true);
    steps_.push_back(std::move(step));
  }
  pack_start(stepRow_, false, false);
  show_all_children();
}

// The count is only shown, not stored. The step buttons follow the lock alone, at any count.
void QuickCard::setCount(std::int64_t count, bool locked) {
  showCount(count_, count);
  minus_.setDisabled(locked || count <= 0);
  plus_.setDisabled(locked);
  for (auto& step : steps_) step->setDisabled(locked);
}

// --------------------------------------------------------- SecondsCard ---

SecondsCard::SecondsCard(shared::DeductionItem item, std::function<void()> edit)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, ui::space::S_3),
      item_(std::move(item)),
      text_(Gtk::ORIENTATION_VERTICAL),
      name_(item_.name),
      rate_(rateText(item_, false)),
      edit_("Upravit", ui::ButtonVariant::Secondary, ui::ButtonSize::Sm) {
  addClass(*this, css::CARD);
  set_size_request(-1, CARD_MIN_PX);
  set_tooltip_text(item_.description);
  itemWords(text_, name_, rate_);
  shown_.set_xalign(0);
  addClass(shown_, css::SECONDS);
  text_.pack_start(shown_, false, false);
  edit_.setIcon(ui::Glyph::Pencil);
  edit_.setAccessibleLabel(item_.name + ": upravit");
  edit_.set_valign(Gtk::ALIGN_CENTER);
  edit_.signalPress().connect(std::move(edit));
  pack_start(text_, true, true);
  pack_start(edit_, false, false);
  show_all_children();
}

// The visible text comes from `secondsShown`, but a reader hears the raw count followed by "s".
// Locking only disables editing; changing the value goes through the `editSeconds` action.
void SecondsCard::setCount(std::int64_t count, bool locked) {
  shown_.setContent(secondsShown(item_, count));
  ui::a11y::setName(shown_, item_.name + ": " + std::to_string(count) + " s");
  edit_.setDisabled(locked);
}

// ---------------------------------------------------------- Deductions ---

Deductions::Deductions(const shared::SeatView& view, DeductionsActions actions)
    : actions_(std::move(actions)),
      column_(Gtk::ORIENTATION_VERTICAL, ui::space::S_4),
      fail_(ui::Tone::Err, "Srážky se v zařízení nepodařilo uložit; zkuste to znovu."),
      idle_("Start ještě není na ploše", "Srážky půjde zadat, až bude na ploše.", ui::Glyph::Lock),
      dnf_(Gtk::ORIENTATION_VERTICAL, ui::space::S_3),
      flag_(ui::Glyph::Flag, 40),
      dnfText_("Nedokončeno (DNF): start se nehodnotí."),
      takeBack_("Vzít DNF zpět", ui::ButtonVariant::Secondary),
      work_(Gtk::ORIENTATION_VERTICAL, ui::space::S_4),
      watch_(*this),
      fade_(*this, watch_, ui::color::SHEET) {
  addClass(*this, css::CENTRE);
  // Never scrolls sideways; it scrolls vertically only when the column is taller than the region.
  set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  ui::a11y::setRole(*this, ATK_ROLE_LANDMARK);
  ui::a11y::setName(*this, "Srážky");
  column_.set_border_width(ui::space::S_4);
  addClass(dnf_, css::DNF_PANEL);
  dnf_.set_halign(Gtk::ALIGN_CENTER);
  dnf_.set_valign(Gtk::ALIGN_START);
  flag_.set_halign(Gtk::ALIGN_CENTER);
  dnfText_.set_line_wrap(true);
  dnfText_.set_justify(Gtk::JUSTIFY_CENTER);
  takeBack_.setIcon(ui::Glyph::Undo2);
  takeBack_.set_halign(Gtk::ALIGN_CENTER);
  takeBack_.signalPress().connect([this] { actions_.takeBack(); });
  dnf_.pack_start(flag_, false, false);
  dnf_.pack_start(dnfText_, false, false);
  dnf_.pack_start(takeBack_, false, false);

  // Sorts the items into tiles, at most one quick item, and per-second items. `split` is local to
  // the constructor, which is why the callbacks below copy what they need.
  const SplitItems split = splitItems(view.items);
  addClass(grid_, css::GRID);
  grid_.set_row_spacing(1);
  grid_.set_column_spacing(1);
  grid_.set_column_homogeneous(true);
  for (const auto& item : split.tiles) {
    // The id is copied into the callback because `item` belongs to `split`, which is gone once the
    // constructor returns.
    const std::string id = item.id;
    tiles_.push_back(
        std::make_unique<Tile>(item, [this, id](std::int64_t n) { actions_.add(id, n); }));
  }
  placeTiles();
  // An empty grid is never packed, so there are no stray rule lines when there are no tile items.
  if (!tiles_.empty()) work_.pack_start(grid_, false, false);
  if (split.quick) {
    const std::string id = split.quick->id;
    quick_ = std::make_unique<QuickCard>(*split.quick,
                                         [this, id](std::int64_t n) { actions_.add(id, n); });
    work_.pack_start(*quick_, false, false);
  }
  for (const auto& item : split.perSecond) {
    seconds_.push_back(
        std::make_unique<SecondsCard>(item, [this, item] { actions_.editSeconds(item); }));
    work_.pack_start(*seconds_.back(), false, false);
  }
  // All four parts are packed once; `refresh` only switches their visibility. The idle notice
  // expands to take the spare height.
  column_.pack_start(fail_, false, false);
  column_.pack_start(idle_, true, true);
  column_.pack_start(dnf_, false, false);
  column_.pack_start(work_, false, false);
  add(column_);
  // While more lies below, the region is a Tab stop, so a keyboard can scroll it.
  overflow_ = watch_.signalChanged().connect([this] { set_can_focus(watch_.overflows()); });
  show_all_children();
}

Deductions::~Deductions() {
  overflow_.disconnect();
}

// Repeating the current mode does nothing; a change re-lays the existing tiles without rebuilding
// them.
void Deductions::setOneColumn(bool one) {
  if (one == oneColumn_) return;
  oneColumn_ = one;
  placeTiles();
}

// Every tile is detached and attached again in row-major order. With two columns, tile 3 lands in
// column 1, row 1; with one column, tile 3 lands in row 3. On the first call no tile has a parent
// yet.
void Deductions::placeTiles() {
  for (auto& tile : tiles_) {
    if (tile->get_parent()) grid_.remove(*tile);
  }
  const int columns = oneColumn_ ? 1 : 2;
  for (std::size_t i = 0; i < tiles_.size(); ++i) {
    grid_.attach(*tiles_[i], static_cast<int>(i) % columns, static_cast<int>(i) / columns);
    tiles_[i]->show();
  }
}

void Deductions::refresh(const StartShown& shown) {
  // `shown.entry` and `shown.form` are dereferenced without checks, so callers must set both.
  const shared::SeatEntry& entry = *shown.entry;
  const DeductionsState& s = shown.state;
  const bool dnf = entry.dnf.value_or(false);
  fail_.set_visible(s.failed);
  // Not called: only the idle notice. Called and DNF: only the DNF panel. Called and not DNF: only
  // the work area. The failure banner shows on its own, in any of these states.
  idle_.set_visible(!s.called);
  dnf_.set_visible(s.called && dnf);
  work_.set_visible(s.called && !dnf);
  // Taking DNF back is blocked while locked or while something is being sent.
  takeBack_.setDisabled(s.locked || s.sending);
  // Every widget gets its count by its item's id from the same form, so all of them show one
  // snapshot.
  for (auto& tile : tiles_) tile->setCount(shown.form->count(tile->item().id), s.locked);
  if (quick_) quick_->setCount(shown.form->count(quick_->item().id), s.locked);
  for (auto& card : seconds_) card->setCount(shown.form->count(card->item().id), s.locked);
}

// --------------------------------------------------------- TechSummary ---

TechSummary::TechSummary(std::function<void()> confirm, std::function<void()> dnf)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, ui::space::S_3),
      start_(Gtk::ORIENTATION_HORIZONTAL, ui::space::S_3),
      startText_(Gtk::ORIENTATION_VERTICAL),
      totalBox_(Gtk::ORIENTATION_VERTICAL),
      totalLabel_("Srážky celkem", ui::TextVariant::Eyebrow),
      totalLine_(Gtk::ORIENTATION_HORIZONTAL),
      unit_(" b"),
      breakdown_(Gtk::ORIENTATION_VERTICAL, ui::space::S_1),
      chipLine_(Gtk::ORIENTATION_HORIZONTAL),
      chip_(ui::Tone::Ok, ""),
      top_(Gtk::ORIENTATION_VERTICAL, ui::space::S_3),
      buttons_(Gtk::ORIENTATION_VERTICAL, ui::space::S_2),
      dnf_("Nedokončeno (DNF)", ui::ButtonVariant::Danger, ui::ButtonSize::Md),
      confirm_("Potvrdit start", ui::ButtonVariant::Primary, ui::ButtonSize::Lg) {
  addClass(*this, css::SUMMARY);
  ui::a11y::setRole(*this, ATK_ROLE_LANDMARK);
  ui::a11y::setName(*this, "Souhrn startu");
  bib_.set_valign(Gtk::ALIGN_CENTER);
  title_.set_xalign(0);
  title_.set_line_wrap(true);
  title_.setVariant(ui::TextVariant::Name);
  title_.setSize(ui::TextSize::Lg);
  team_.set_xalign(0);
  team_.set_ellipsize(Pango::ELLIPSIZE_END);
  team_.setTone(ui::TextTone::Ink3);
  startText_.set_valign(Gtk::ALIGN_CENTER);
  startText_.pack_start(title_, false, false);
  startText_.pack_start(team_, false, false);
  start_.pack_start(bib_, false, false);
  start_.pack_start(startText_, true, true);
  totalLabel_.set_xalign(0);
  totalLabel_.setTone(ui::TextTone::Ink3);
  addClass(total_, css::TOTAL);
  addClass(unit_, css::TOTAL_UNIT);
  unit_.set_valign(Gtk::ALIGN_BASELINE);
  total_.set_valign(Gtk::ALIGN_BASELINE);
  totalLine_.pack_start(total_, false, false);
  totalLine_.pack_start(unit_, false, false);
  totalBox_.pack_start(totalLabel_, false, false);
  totalBox_.pack_start(totalLine_, false, false);
  addClass(breakdown_, css::BREAKDOWN);
  ui::a11y::setRole(breakdown_, ATK_ROLE_LIST);
  ui::a11y::setName(breakdown_, "Srážky startu");
  chipLine_.set_size_request(-1, CHIP_LINE_PX);
  chip_.set_valign(Gtk::ALIGN_CENTER);
  chipLine_.pack_start(chip_, false, false);
  confirm_.setIcon(ui::Glyph::CircleCheck);
  confirm_.setLoadingLabel("Odesílá se");
  confirm_.setBlock(true);
  confirm_.signalPress().connect(std::move(confirm));
  dnf_.setIcon(ui::Glyph::Flag);
  dnf_.setBlock(true);
  dnf_.signalPress().connect(std::move(dnf));
  reason_.set_xalign(0);
  reason_.set_line_wrap(true);
  addClass(reason_, css::REASON);
  grid_.set_column_homogeneous(true);
  grid_.set_column_spacing(ui::space::S_2);
  show_all_children();
  // `arrange` places the children for the initial value of `portrait_`.
  arrange();
}

void TechSummary::setPortrait(bool portrait, bool small) {
  // The small-total class follows every call. The layout is rebuilt only when the orientation
  // changes, or when the box has no children yet.
  toggleClass(total_, css::TOTAL_SMALL, portrait || small);
  if (portrait == portrait_ && get_children().size() > 0) return;
  portrait_ = portrait;
  arrange();
}

void TechSummary::arrange() {
  for (Gtk::Widget* w :
       std::initializer_list<Gtk::Widget*>{&start_, &totalBox_, &breakdown_, &chipLine_, &top_,
                                           &buttons_, &grid_, &dnf_, &confirm_, &reason_}) {
    // Each piece is detached from whichever parent holds it now, so either layout can be built
    // from scratch.
    if (auto* parent = w->get_parent()) parent->remove(*w);
  }
  for (Gtk::Widget* child : top_.get_children()) top_.remove(*child);
  if (portrait_) {
    // Across the bottom: the start and its chip left, the total right, then
    // DNF in a third and "Potvrdit start" in two thirds.
    set_orientation(Gtk::ORIENTATION_VERTICAL);
    top_.set_orientation(Gtk::ORIENTATION_HORIZONTAL);
    // A fresh left column is made on each portrait arrangement; `start_` and `chipLine_` were
    // already taken out of the previous one above.
    auto* left = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, ui::space::S_2);
    left->pack_start(start_, false, false);
    left->pack_start(chipLine_, false, false);
    top_.pack_start(*left, true, true);
    totalBox_.set_halign(Gtk::ALIGN_END);
    top_.pack_start(totalBox_, false, false);
    // In portrait the grid has three equal columns: DNF takes one at the primary touch height, and
    // "Potvrdit start" takes two. The breakdown and the button column are left out of this layout.
    dnf_.set_size_request(-1, ui::size::TOUCH_PRIMARY);
    grid_.attach(dnf_, 0, 0, 1, 1);
    grid_.attach(confirm_, 1, 0, 2, 1);
    pack_start(top_, false, false);
    pack_start(grid_, false, false);
    pack_start(reason_, false, false);
  } else {
    set_orientation(Gtk::ORIENTATION_VERTICAL);
    totalBox_.set_halign(Gtk::ALIGN_FILL);
    dnf_.set_size_request(-1, -1);
    pack_start(start_, false, false);
    pack_start(totalBox_, false, false);
    pack_start(breakdown_, true, true);
    pack_start(chipLine_, false, false);
    buttons_.set_orientation(Gtk::ORIENTATION_VERTICAL);
    buttons_.pack_start(confirm_, false, false);
    buttons_.pack_start(reason_, false, false);
    buttons_.pack_start(dnf_, false, false);
    // Packed from the end, so the buttons sit at the bottom and the expanding breakdown fills the
    // space above them.
    pack_end(buttons_, false, false);
  }
  show_all_children();
}

void TechSummary::refresh(const StartShown& shown, bool sending) {
  // `shown.view` and `shown.entry` must both be set; they are dereferenced without checks.
  const shared::SeatView& view = *shown.view;
  const shared::SeatEntry& entry = *shown.entry;
  const DeductionsState& s = shown.state;
  const bool dnf = entry.dnf.value_or(false);
  const bool open = s.called && !dnf;
  const bool confirmed = entry.tech && entry.tech->confirmed;

  const auto name = view.names.find(entry.entry);
  // With no name entry for the start, the bib shows "?", the title falls back to "Start", and the
  // team line is hidden.
  bib_.setNumber(name == view.names.end() ? Glib::ustring("?")
                                          : Glib::ustring(std::to_string(name->second.number)));
  bib_.setLive(entry.current);
  bib_.setMuted(!s.called);
  title_.setContent(name == view.names.end() || name->second.title.empty() ? std::string("Start")
                                                                           : name->second.title);
  const std::string team = name == view.names.end() ? "" : name->second.team;
  team_.setContent(team);
  team_.set_visible(!team.empty());

  total_.setContent(minusPoints(s.total));
  ui::a11y::setName(totalBox_, "Srážky celkem " + minusPoints(s.total) + " b");

  // The old line boxes are owned here, and dropping them takes them out of the breakdown before
  // new ones are built.
  lines_.clear();
  const auto lines =
      open ? screens::breakdown(view.items, shown.form->counts()) : std::vector<BreakdownLine>{};
  for (const auto& line : lines) {
    auto box = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, ui::space::S_2);
    auto* what = Gtk::make_managed<Gtk::Label>(line.description);
    what->set_xalign(0);
    what->set_line_wrap(true);
    auto* points = Gtk::make_managed<Gtk::Label>(line.points);
    box->pack_start(*what, true, true);
    box->pack_end(*points, false, false);
    ui::a11y::setRole(*box, ATK_ROLE_LIST_ITEM);
    breakdown_.pack_start(*box, false, false);
    box->show_all();
    lines_.push_back(std::move(box));
  }
  // Hidden in portrait, and whenever there are no lines.
  breakdown_.set_visible(!portrait_ && !lines.empty());

  // The chip shows "Změněno, nepotvrzeno", "Potvrzeno" or nothing, as `sumState` decides from
  // `open`, the confirmed flag and the unsaved change.
  switch (sumState(open, confirmed, s.changed)) {
    case SumState::Changed:
      chip_.setTone(ui::Tone::Warn);
      chip_.setIcon(ui::Glyph::Pencil);
      chip_.setWord("Změněno, nepotvrzeno");
      chip_.show();
      break;
    case SumState::Confirmed:
      chip_.setTone(ui::Tone::Ok);
      chip_.setIcon(ui::Glyph::CircleCheck);
      chip_.setWord("Potvrzeno");
      chip_.show();
      break;
    case SumState::None:
      chip_.hide();
      break;
  }

  confirm_.setLoading(sending);
  // While sending, the button shows loading and is never disabled. Otherwise it is disabled unless
  // the start is open and `canConfirm` is set; e.g. open with `canConfirm` false gives a disabled
  // button.
  confirm_.setDisabled(!sending && (!open || !s.canConfirm));
  const auto why = confirmReason(s.called, dnf, s.locked, confirmed, s.changed, sending);
  reason_.setContent(why.value_or(""));
  // The reason line appears only when `confirmReason` gives a text.
  reason_.set_visible(why.has_value());
  dnf_.setPressed(dnf);
  // DNF cannot be toggled while locked, while sending, or before the start is called.
  dnf_.setDisabled(s.locked || sending || !s.called);
}

// Joins the text of each line's labels with " | ", so a line with description "A" and points "B"
// gives "A | B". Only the line boxes' direct children are read.
std::vector<std::string> TechSummary::breakdownTexts() {
  std::vector<std::string> out;
  for (auto& line : lines_) {
    std::string text;
    for (Gtk::Widget* child : line->get_children()) {
      if (auto* label = dynamic_cast<Gtk::Label*>(child)) {
        if (!text.empty()) text += " | ";
        text += label->get_text();
      }
    }
    out.push_back(text);
  }
  return out;
}

}  // namespace velto::screens::tech
