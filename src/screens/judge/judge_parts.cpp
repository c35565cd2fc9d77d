/*
 * Builds the GTK pieces the judging screens share: a screen-wide stylesheet scaled to the window's
 * root unit, a seat's progress strip, the category confirm button with its dialog and submit, seat
 * banners, the header, a keyboard-navigable list of starts, the phone's start band, a bottom sheet
 * of starts, the band shown while acting for a place, and the outer frame. Most parts are fed a
 * shared::SeatView through setView and rebuild or restyle only from it, taking words, tones and
 * decisions from judge logic functions such as progressMarks, confirmSending, seatBanners and
 * frameShows. SeatHeader and StartsSheet compose SeatProgress, ConfirmCategory, SeatBanners and
 * EntryList. JudgeFrame switches a stack between loading, error, empty and content pages, and only
 * when given a judge::Acting does it add the ActingBand and a blue edge drawn over the whole
 * screen.
 */
#include "screens/judge/judge_parts.hpp"

#include <gtkmm/window.h>

#include <algorithm>
#include <cmath>
#include <locale>
#include <sstream>
#include <utility>

#include "ui/a11y.hpp"
#include "ui/css_text.hpp"
#include "ui/draw.hpp"
#include "ui/state_words.hpp"
#include "ui/tokens.hpp"

namespace velto::screens::judging {

namespace {

using ui::addClass;
using ui::toggleClass;

using ui::css_text::px;
using ui::css_text::rule;

// Sizes of one progress mark and the gap between marks; SeatProgress sizes its strip from these
// and never lets the strip grow past STRIP_MAX.
constexpr int MARK_WIDTH = 22;
constexpr int MARK_HEIGHT = 8;
constexpr int MARK_GAP = 4;
constexpr int STRIP_MAX = 200;
// Caps ConfirmCategory's natural width in the header bar, so a long reason under the button cannot
// push the title column aside.
constexpr int CONFIRM_MAX = 360;
constexpr int BAND_MIN_HEIGHT = 56;
// Stroke width of the acting edge; drawEdge insets the rectangle by half of it so the whole line
// stays inside the allocation.
constexpr int ACTING_EDGE = 4;
// Used only for the note on a landscape tablet: a minimum width, and a width in characters derived
// as NOTE_MAX_PX / 10, which gives 52.
constexpr int NOTE_MIN = 160;
constexpr int NOTE_MAX_PX = 520;
// Minimum height of the phone band, used both in the CSS rule and as PhoneStartBand's size
// request.
constexpr int BAND_ROW_MIN = 60;
// The narrowest phone the band lays itself out for.
constexpr int BAND_HOLD_PX = 320;
// Minimum height of each row in EntryList, applied through the .velto-judge-list-row rule.
constexpr int LIST_ROW_HEIGHT = 64;

}  // namespace

std::string judgeCss(int ru);

// Linear search over every glyph for the one whose file name equals `name`. An unknown name gives
// nullopt, so a banner or chip whose icon string matches no glyph is shown without an icon instead
// of failing.
std::optional<ui::Glyph> glyphNamed(std::string_view name) {
  for (const ui::Glyph g : ui::ALL_GLYPHS)
    if (ui::glyphFileName(g) == name) return g;
  return std::nullopt;
}

// ---------------------------------------------------------------- style ---

std::string judgeCss(int ru) {
  using namespace ui;
  // The whole stylesheet is one string rebuilt for each root unit `ru`; sizes given as multiples
  // of ru scale with it, so with ru = 16 the phone value's 3.5 * ru comes out at 56 px.
  std::string out;
  out += rule(".velto-judge-band", "background-color: " + color::BLUE_DEEP.css() +
                                       "; color: " + color::ON_BLUE.css() +
                                       "; padding: " + px(space::S_2) + " " + px(space::S_4) + ";");
  out += rule(".velto-judge-band-title, .velto-judge-band-icon",
              "color: " + color::ON_BLUE.css() + ";");
  out += rule(".velto-judge-bar", "background-color: " + color::SHEET.css() +
                                      "; border-bottom: 1px solid " + color::RULE.css() +
                                      "; padding: " + px(space::S_3) + " " + px(space::S_5) + ";");
  out += rule(".velto-judge-banners", "background-color: " + color::FLOOR.css() + "; padding: " +
                                          px(space::S_2) + " " + px(space::S_5) + ";");
  out += rule(".velto-judge-heading", "font-size: " + px(type::T_XL.px(ru)) + ";");
  // The transparent 4px left border reserves room for the blue border the selected row shows, so
  // selecting a row does not shift its content.
  out += rule(".velto-judge-list-row",
              "border-left: 4px solid transparent; min-height: " + px(LIST_ROW_HEIGHT) + ";");
  out += rule(".velto-judge-list-row.velto-judge-selected",
              "background-color: " + color::SHEET.css() +
                  "; border-left-color: " + color::BLUE.css() + ";");
  out += rule(".velto-judge-dim", "color: " + color::INK_3.css() + ";");
  out += rule(".velto-judge-phone-band",
              "background-color: " + color::SHEET.css() + "; border-bottom: 1px solid " +
                  color::RULE.css() + "; min-height: " + px(BAND_ROW_MIN) +
                  "; padding: " + px(space::S_2) + " " + px(space::S_4) + "; border-radius: 0;");
  out += rule(".velto-judge-figure", "font-size: " + px(type::T_XL.px(ru)) + ";");

  // The plus judge's table.
  out += rule(".velto-plus-cell", "background-color: " + color::SHEET.css() +
                                      "; border-bottom: 1px solid " + color::RULE.css() + ";");
  out += rule(".velto-plus-head", "background-color: " + color::SIDE.css() +
                                      "; border-bottom: 1px solid " + color::RULE_2.css() +
                                      "; padding: 0 " + px(space::S_2) + ";");
  // The smaller heading type applies only inside a container carrying velto-plus-head-small, which
  // lets the same head cells shrink on narrow layouts.
  out += rule(".velto-plus-head-small .velto-plus-head label",
              "font-size: " + px(type::T_XS.px(ru)) + ";");
  out +=
      rule(".velto-plus-cell.velto-plus-live", "background-color: " + color::LIVE_TINT.css() + ";");
  out += rule(".velto-plus-cell.velto-plus-focus",
              "background-color: " + color::BLUE_TINT.css() + ";");
  out += rule(".velto-plus-cell.velto-plus-aside", "background-color: " + color::SIDE.css() + ";");
  out += rule(".velto-plus-live-bar", "border-left: 4px solid " + color::LIVE.css() + ";");
  out += rule(".velto-plus-quiet", "color: " + color::INK_3.css() + ";");
  // Off cells use the warn tone's tint, line and ink throughout, so the field, the icon and the
  // average all read as the same warning.
  out += rule(".velto-plus-cell.velto-plus-off", "background-color: " + tone::WARN.tint.css() +
                                                     "; border-bottom: 3px solid " +
                                                     tone::WARN.line.css() + ";");
  out += rule("entry.velto-plus-off-field", "border-color: " + tone::WARN.line.css() + ";");
  out += rule(".velto-plus-off image, .velto-plus-average-off",
              "color: " + tone::WARN.ink.css() + "; font-weight: bold;");
  out += rule(".velto-plus-average", "font-size: " + px(type::T_XS.px(ru)) +
                                         "; color: " + color::INK_2.css() +
                                         "; min-height: " + px(1.25 * ru) + ";");
  out += rule("entry.velto-plus-rest",
              "border-color: transparent; background-color: transparent;"
              " box-shadow: none; font-size: " +
                  px(1.625 * ru) + ";");
  out += rule("entry.velto-plus-locked", "border-style: dashed;");
  out += rule(".velto-plus-pad",
              "background-color: " + color::SIDE.css() + "; padding: " + px(space::S_3) + ";");
  // One ink class per tone, named by stripping the "zaru-tone-" prefix from toneClass: if
  // toneClass(t) were "zaru-tone-warn" the rule would be .velto-ink-warn. substr throws
  // std::out_of_range if a class name is shorter than that prefix.
  for (const Tone t : {Tone::Ok, Tone::Warn, Tone::Err, Tone::Info, Tone::Mute}) {
    const std::string name = toneClass(t).substr(std::string("zaru-tone-").size());
    out += rule(".velto-ink-" + name, "color: " + toneColors(t).ink.css() + ";");
  }

  // The plus judge's phone.
  out += rule(".velto-plus-phone-value",
              "font-size: " + px(3.5 * ru) + "; font-weight: 700; border-bottom: 4px solid " +
                  color::BLUE.css() + "; padding: 0 " + px(space::S_2) + ";");
  // Landscape phones get a smaller value font, 3 * ru instead of 3.5 * ru; the descendant selector
  // is more specific, so it wins over the plain rule above.
  out += rule(".zaru-phone-landscape .velto-plus-phone-value", "font-size: " + px(3 * ru) + ";");
  out += rule(".velto-plus-phone-value-off",
              "background-color: " + tone::WARN.tint.css() + "; color: " + tone::WARN.ink.css() +
                  "; border-bottom-color: " + tone::WARN.line.css() + ";");
  out += rule("button.velto-plus-tile", "border: 1px solid " + color::RULE_2.css() +
                                            "; background: " + color::SHEET.css() + ";");
  out += rule("button.velto-plus-tile.velto-plus-tile-valid",
              "border-color: " + tone::OK.line.css() + ";");
  out += rule(
      "button.velto-plus-tile.velto-plus-tile-current",
      "border: 2px solid " + color::BLUE.css() + "; background: " + color::BLUE_TINT.css() + ";");
  out += rule("button.velto-plus-review-row",
              "border-bottom: 1px solid " + color::RULE.css() + "; border-radius: 0;");
  out += rule("button.velto-plus-review-row.velto-plus-review-off",
              "background: " + tone::WARN.tint.css() + ";");
  out += rule("button.velto-plus-review-row.velto-plus-review-problem",
              "background: " + tone::ERR.tint.css() + ";");
  return out;
}

// The provider is installed for the whole default screen at application priority, so the judge
// classes apply in every window. The hierarchy handler runs whenever the owner is reparented: it
// drops the old window's media connection first, so changes from a previous window never trigger a
// reload, then follows the new window's media and reloads at once.
JudgeStyle::JudgeStyle(Gtk::Widget& owner) : owner_(owner), provider_(Gtk::CssProvider::create()) {
  Gtk::StyleContext::add_provider_for_screen(Gdk::Screen::get_default(), provider_,
                                             GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  load();
  hierarchy_ = owner_.signal_hierarchy_changed().connect([this](Gtk::Widget*) {
    media_.disconnect();
    if (auto* media = ui::WindowMedia::of(owner_))
      media_ = media->signalChanged().connect([this] { load(); });
    load();
  });
}

// Both signal connections are cut before the provider is removed, so no load() can run against a
// half-destroyed object.
JudgeStyle::~JudgeStyle() {
  hierarchy_.disconnect();
  media_.disconnect();
  Gtk::StyleContext::remove_provider_for_screen(Gdk::Screen::get_default(), provider_);
}

void JudgeStyle::load() {
  const ui::WindowMedia* media = ui::WindowMedia::of(owner_);
  // Before the owner sits in a window with media, the default ROOT_UNIT is used, and the hierarchy
  // handler reloads once real media is known.
  const int ru = media ? media->rootUnit() : ui::ROOT_UNIT;
  // Reparsing happens only when the root unit really changed, since media changes that keep the
  // same unit would otherwise rebuild and reload the whole stylesheet.
  if (ru == rootUnit_) return;
  rootUnit_ = ru;
  provider_->load_from_data(judgeCss(ru));
}

// ------------------------------------------------------------- progress ---

SeatProgress::SeatProgress() : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, ui::space::S_3) {
  strip_.set_size_request(STRIP_MAX, MARK_HEIGHT);
  strip_.set_valign(Gtk::ALIGN_CENTER);
  // Connected with after = false, so drawMarks paints before the default handler and its returned
  // true ends the drawing.
  strip_.signal_draw().connect(sigc::mem_fun(*this, &SeatProgress::drawMarks), false);
  ui::a11y::setName(strip_, "");
  pack_start(strip_, Gtk::PACK_SHRINK);
  pack_start(words_, Gtk::PACK_SHRINK);
  words_.set_xalign(0);
  show_all();
}

// Marks and the "Hotovo x z y" words come from the same view. The strip asks for n * (MARK_WIDTH +
// MARK_GAP) pixels, clamped to at least 1 and at most STRIP_MAX: 5 marks ask for 130, 10 marks
// would ask for 260 and get 200, and an empty view asks for 1.
void SeatProgress::setView(const shared::SeatView& view) {
  marks_ = judge::progressMarks(view);
  const auto words = progressWords(view);
  words_.set_markup("Hotovo <b>" + words.done + "</b> z <b>" + words.total + "</b>");
  const int n = static_cast<int>(marks_.size());
  strip_.set_size_request(std::min(STRIP_MAX, std::max(1, n * (MARK_WIDTH + MARK_GAP))),
                          MARK_HEIGHT);
  strip_.queue_draw();
}

// Marks shrink to fit the allocated width: mark = min(22, (width - 4 * (n - 1)) / n). With width
// 200 and 10 marks that is (200 - 36) / 10 = 16.4 px each; a width of at least 1 px keeps every
// mark visible on a very narrow strip.
bool SeatProgress::drawMarks(const Cairo::RefPtr<Cairo::Context>& cr) {
  const int n = static_cast<int>(marks_.size());
  // With no marks there is nothing to draw, and the early return also keeps the division by n
  // below from dividing by zero.
  if (n == 0) return true;
  const double width = strip_.get_allocated_width();
  const double mark = std::min<double>(MARK_WIDTH, (width - MARK_GAP * (n - 1)) / n);
  for (int i = 0; i < n; ++i) {
    ui::Rgba c = ui::color::RULE;
    switch (marks_[i]) {
      case judge::ProgressMark::Done:
        c = ui::tone::OK.ink;
        break;
      case judge::ProgressMark::Dnf:
        c = ui::color::RULE_2;
        break;
      case judge::ProgressMark::Live:
        c = ui::color::LIVE;
        break;
      case judge::ProgressMark::Todo:
        break;
    }
    ui::setSource(cr, c);
    cr->rectangle(i * (mark + MARK_GAP), 0, std::max(1.0, mark), MARK_HEIGHT);
    cr->fill();
  }
  return true;
}

// ------------------------------------------------------------- confirm ---

ConfirmCategory::ConfirmCategory(live::LiveClient& client, const judge::Acting* acting)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, ui::space::S_1),
      client_(client),
      acting_(acting),
      button_("Potvrdit kategorii", ui::ButtonVariant::Secondary),
      chip_(shared::Tone::Ok, "Kategorie potvrzena", ui::Glyph::CircleCheck) {
  // The button and the "Kategorie potvrzena" chip are alternatives; no_show_all keeps a parent's
  // show_all from revealing the chip until setView shows it for a confirmed category.
  button_.setLoadingLabel("Potvrzuje se");
  button_.signalPress().connect([this] { ask(); });
  pack_start(button_, Gtk::PACK_SHRINK);
  pack_start(chip_, Gtk::PACK_SHRINK);
  chip_.set_halign(Gtk::ALIGN_END);
  button_.show();
  chip_.set_no_show_all(true);
  chip_.hide();
}

void ConfirmCategory::setMaxWidth(int px) {
  maxWidth_ = px;
  queue_resize();
}

// Only the natural width is capped, and never below the minimum, so GTK still gets a consistent
// request when the cap is smaller than what the box needs.
void ConfirmCategory::get_preferred_width_vfunc(int& minimum, int& natural) const {
  Gtk::Box::get_preferred_width_vfunc(minimum, natural);
  if (maxWidth_ > 0) natural = std::max(minimum, std::min(natural, maxWidth_));
}

void ConfirmCategory::setBlock(bool block) {
  button_.setBlock(block);
  chip_.set_halign(block ? Gtk::ALIGN_START : Gtk::ALIGN_END);
}

// A copy of the view is kept for ask(), which builds the dialog and the command from the last view
// rather than from whatever the caller holds later.
void ConfirmCategory::setView(const shared::SeatView& view, const live::ClientState& state) {
  view_ = std::make_shared<const shared::SeatView>(view);
  if (view.confirmed) {
    button_.hide();
    chip_.show();
    return;
  }
  chip_.hide();
  button_.show();
  // `sending` comes from the client's outbox, so a confirmation already queued shows as loading
  // even after the screen is rebuilt.
  const bool sending = confirmSending(state.outbox, view, acting_);
  const bool can = canConfirm(view, sending);
  button_.setVariant(can ? ui::ButtonVariant::Primary : ui::ButtonVariant::Secondary);
  button_.setIcon(sending ? ui::Glyph::Hourglass : can ? ui::Glyph::CircleCheck : ui::Glyph::Lock);
  button_.setLoading(sending);
  // While sending, the button stays enabled but loading, showing the hourglass; ask() then refuses
  // through its loading check. It is disabled only when confirming is impossible and nothing is in
  // flight.
  button_.setDisabled(!can && !sending);
  button_.setReason(confirmReason(view, sending).value_or(""));
}

// Guards run in order: no view yet, a send in flight, or a view that cannot be confirmed each end
// the press silently. canConfirm is asked with sending = false, because the loading check above
// already covers that case.
void ConfirmCategory::ask() {
  if (!view_ || button_.loading()) return;
  if (!canConfirm(*view_, false)) return;
  const auto words = confirmDialogWords(*view_);
  ui::ConfirmOptions options;
  options.title = words.title;
  options.body = words.text;
  options.confirmLabel = words.confirm;
  // The command is built before the dialog opens and copied into the confirm callback, so it
  // reflects the view the judge saw when they pressed, not a later one.
  const CommandDraft draft = confirmCommand(*view_, acting_);
  options.onConfirm = [this, draft](ui::ConfirmSettle settle) {
    // The coroutine lambda captures nothing and takes its inputs as parameters, which live in the
    // coroutine frame; the client is passed by reference and must outlive the scope's task.
    scope_.spawn([](live::LiveClient& client, CommandDraft d,
                    ui::ConfirmSettle done) -> platform::Task<void> {
      std::exception_ptr failure;
      try {
        co_await client.submit(d.type, d.data);
      } catch (const platform::Cancelled&) {
        throw;
      } catch (...) {
        failure = std::current_exception();
      }
      done(failure);
    }(client_, draft, std::move(settle)));
  };
  // The dialog's own result callback is ignored; the outcome reaches the dialog only through the
  // settle passed to onConfirm.
  ui::ConfirmProvider::of(*this).confirm(std::move(options), [](bool) {});
}

// ------------------------------------------------------------- banners ---

SeatBanners::SeatBanners(std::string what, const judge::Acting* acting)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, ui::space::S_2), what_(std::move(what)), acting_(acting) {
  addClass(*this, "velto-judge-banners");
  set_no_show_all(true);
}

// Visibility is set before the equality check, so an unchanged but empty list still hides the box.
// The widgets are rebuilt only when the list of banners changed, and the old ones are removed from
// the box before their owners are cleared.
void SeatBanners::setView(const shared::SeatView& view) {
  auto next = seatBanners(view, acting_, what_);
  set_visible(!next.empty());
  if (next == shown_) return;
  shown_ = std::move(next);
  for (auto& b : banners_) remove(*b);
  banners_.clear();
  actionBoxes_.clear();
  buttons_.clear();
  for (const auto& said : shown_) {
    auto banner = std::make_unique<ui::Banner>(said.tone, said.title);
    if (auto glyph = glyphNamed(said.icon)) banner->setIcon(*glyph);
    if (!said.buttons.empty()) {
      auto box = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, ui::space::S_2);
      for (const auto& b : said.buttons) {
        auto button =
            std::make_unique<ui::Button>(b.label, ui::ButtonVariant::Secondary, ui::ButtonSize::Sm);
        // Earlier banners get an undo icon and put their buttons in the banner's action slot;
        // every other kind puts them in its content.
        if (said.kind == BannerKind::Earlier) button->setIcon(ui::Glyph::Undo2);
        const auto category = b.category;
        // The category is copied into the handler. With no acting context, or one without
        // openCategory, the button does nothing.
        button->signalPress().connect([this, category] {
          if (acting_ && acting_->openCategory) acting_->openCategory(category);
        });
        button->set_halign(Gtk::ALIGN_START);
        box->pack_start(*button, Gtk::PACK_SHRINK);
        button->show();
        buttons_.push_back(std::move(button));
      }
      box->show();
      if (said.kind == BannerKind::Earlier)
        banner->setAction(*box);
      else
        banner->setContent(*box);
      actionBoxes_.push_back(std::move(box));
    }
    pack_start(*banner, Gtk::PACK_SHRINK);
    banner->show();
    banners_.push_back(std::move(banner));
  }
}

// -------------------------------------------------------------- header ---

SeatHeader::SeatHeader(live::LiveClient& client, std::string what, const judge::Acting* acting)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      bar_(Gtk::ORIENTATION_HORIZONTAL, ui::space::S_4),
      titleColumn_(Gtk::ORIENTATION_VERTICAL, ui::space::S_2),
      heading_("", ui::TextVariant::Name),
      confirm_(client, acting),
      banners_(std::move(what), acting) {
  addClass(bar_, "velto-judge-bar");
  addClass(heading_, "velto-judge-heading");
  heading_.setElement(ui::TextElement::Heading, 1);
  heading_.set_xalign(0);
  heading_.set_line_wrap(true);
  titleColumn_.pack_start(heading_, Gtk::PACK_SHRINK);
  titleColumn_.pack_start(progress_, Gtk::PACK_SHRINK);
  bar_.pack_start(titleColumn_, Gtk::PACK_EXPAND_WIDGET);
  confirm_.setMaxWidth(CONFIRM_MAX);
  confirm_.set_valign(Gtk::ALIGN_CENTER);
  bar_.pack_end(confirm_, Gtk::PACK_SHRINK);
  pack_start(bar_, Gtk::PACK_SHRINK);
  pack_start(banners_, Gtk::PACK_SHRINK);
  show_all();
}

void SeatHeader::setPortrait(bool portrait) {
  // In portrait the bar wraps: the button and its reason share one row under the title.
  bar_.set_orientation(portrait ? Gtk::ORIENTATION_VERTICAL : Gtk::ORIENTATION_HORIZONTAL);
  confirm_.set_halign(portrait ? Gtk::ALIGN_START : Gtk::ALIGN_END);
  // The button and its reason share one row.
  confirm_.button().set_orientation(portrait ? Gtk::ORIENTATION_HORIZONTAL
                                             : Gtk::ORIENTATION_VERTICAL);
  confirm_.button().set_spacing(portrait ? ui::space::S_3 : 0);
}

// A missing category name falls back to "Kategorie". Progress and confirm are shown only for a
// seated view, and the confirm part is updated only then, so an unseated view leaves its last
// state untouched while hidden.
void SeatHeader::setView(const shared::SeatView& view, const live::ClientState& state) {
  heading_.setContent(view.category_name.empty() ? "Kategorie" : view.category_name);
  progress_.setView(view);
  progress_.set_visible(view.seated);
  confirm_.set_visible(view.seated);
  if (view.seated) confirm_.setView(view, state);
  banners_.setView(view);
}

// ---------------------------------------------------------- entry list ---

EntryList::EntryList() : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
  ui::a11y::setName(*this, "Starty kategorie");
  ui::a11y::setRole(*this, ATK_ROLE_LIST);
}

void EntryList::setOnSelect(std::function<void(const std::string&)> onSelect) {
  onSelect_ = std::move(onSelect);
}

// Rows are rebuilt only when the sequence of entry ids differs, by count or by order; otherwise
// the existing buttons are restyled in place, which keeps keyboard focus on the row the judge is
// on.
void EntryList::setView(const shared::SeatView& view, const std::optional<std::string>& selected,
                        const StateOf& stateOf) {
  bool same = rows_.size() == view.entries.size();
  for (std::size_t i = 0; same && i < rows_.size(); ++i)
    same = rows_[i]->entry == view.entries[i].entry;
  if (!same) {
    for (auto& r : rows_) remove(r->button);
    rows_.clear();
    for (std::size_t i = 0; i < view.entries.size(); ++i) {
      auto row = std::make_unique<Row>();
      row->entry = view.entries[i].entry;
      row->content.set_orientation(Gtk::ORIENTATION_HORIZONTAL);
      row->content.set_spacing(ui::space::S_3);
      row->title.set_xalign(0);
      row->title.set_ellipsize(Pango::ELLIPSIZE_END);
      row->chip.setPlain(true);
      row->content.pack_start(row->bib, Gtk::PACK_SHRINK);
      row->content.pack_start(row->title, Gtk::PACK_EXPAND_WIDGET);
      row->content.pack_end(row->chip, Gtk::PACK_SHRINK);
      row->button.add(row->content);
      row->button.set_relief(Gtk::RELIEF_NONE);
      addClass(row->button, "velto-judge-list-row");
      const std::string entry = row->entry;
      row->button.signal_clicked().connect([this, entry] {
        if (onSelect_) onSelect_(entry);
      });
      // The handler captures the row's index and runs before the default key handling. The index
      // stays valid because any change in order or count rebuilds every row.
      row->button.signal_key_press_event().connect(
          [this, i](GdkEventKey* e) { return onKey(e, i); }, false);
      pack_start(row->button, Gtk::PACK_SHRINK);
      row->button.show_all();
      rows_.push_back(std::move(row));
    }
  }
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    Row& row = *rows_[i];
    const auto& e = view.entries[i];
    const auto name = view.names.find(e.entry);
    // An entry missing from view.names shows "?" as its bib and "Start" as its title.
    row.bib.setNumber(name == view.names.end()
                          ? Glib::ustring("?")
                          : Glib::ustring(std::to_string(name->second.number)));
    row.bib.setLive(e.current);
    // A start never called, with called_at_ms missing or 0, shows a muted bib and a dimmed title.
    const bool isCalled = e.called_at_ms.value_or(0) != 0;
    row.bib.setMuted(!isCalled);
    row.title.setContent(name == view.names.end() ? "Start" : name->second.title);
    toggleClass(row.title, "velto-judge-dim", !isCalled);
    const EntryState state = stateOf(e);
    row.chip.setTone(state.tone);
    row.chip.setWord(state.word);
    row.chip.setIcon(glyphNamed(state.icon));
    const bool chosen = selected && *selected == e.entry;
    toggleClass(row.button, "velto-judge-selected", chosen);
    // A button is one thing to a reader: the title and the word it draws (or,
    // in a strip, keeps out of sight) are read in its name.
    ui::a11y::setName(row.button, entryRowName(view, e.entry, state));
    ui::a11y::setDescription(row.button, e.current ? "na ploše" : "");
  }
}

// Arrow keys move focus one row down (Down, Right) or up (Up, Left). At either end, say Up on row
// 0, it returns false so GTK's default handling can move focus out of the list.
bool EntryList::onKey(GdkEventKey* event, std::size_t index) {
  const bool next = event->keyval == GDK_KEY_Down || event->keyval == GDK_KEY_Right;
  const bool prev = event->keyval == GDK_KEY_Up || event->keyval == GDK_KEY_Left;
  if (next && index + 1 < rows_.size()) {
    rows_[index + 1]->button.grab_focus();
    return true;
  }
  if (prev && index > 0) {
    rows_[index - 1]->button.grab_focus();
    return true;
  }
  return false;
}

// ------------------------------------------------------------ phone band ---

PhoneStartBand::PhoneStartBand(std::string label)
    : content_(Gtk::ORIENTATION_HORIZONTAL, ui::space::S_3),
      column_(Gtk::ORIENTATION_VERTICAL, 2),
      title_("", ui::TextVariant::Name),
      aside_(Gtk::ORIENTATION_VERTICAL, 0),
      label_(std::move(label), ui::TextVariant::Eyebrow),
      figure_("", ui::TextVariant::Num) {
  addClass(*this, "velto-judge-phone-band");
  set_relief(Gtk::RELIEF_NONE);
  title_.set_xalign(0);
  title_.set_ellipsize(Pango::ELLIPSIZE_END);
  line_.set_xalign(0);
  line_.setTone(ui::TextTone::Ink2);
  line_.set_ellipsize(Pango::ELLIPSIZE_END);
  column_.pack_start(title_, Gtk::PACK_SHRINK);
  column_.pack_start(line_, Gtk::PACK_SHRINK);
  column_.set_valign(Gtk::ALIGN_CENTER);
  label_.set_xalign(1);
  figure_.set_xalign(1);
  addClass(figure_, "velto-judge-figure");
  aside_.pack_start(label_, Gtk::PACK_SHRINK);
  aside_.pack_start(figure_, Gtk::PACK_SHRINK);
  aside_.set_valign(Gtk::ALIGN_CENTER);
  bib_.set_valign(Gtk::ALIGN_CENTER);
  chevron_.set_valign(Gtk::ALIGN_CENTER);
  content_.pack_start(bib_, Gtk::PACK_SHRINK);
  content_.pack_start(column_, Gtk::PACK_EXPAND_WIDGET);
  content_.pack_start(aside_, Gtk::PACK_SHRINK);
  content_.pack_start(chevron_, Gtk::PACK_SHRINK);
  add(content_);
  set_size_request(-1, BAND_ROW_MIN);
  show_all();
}

// The entry is found by a linear scan of view.entries; if no entry matches, the bib is neither
// live nor muted. The second line is the explicit `line` when given, else the start's team, else
// empty.
void PhoneStartBand::setStart(const shared::SeatView& view, const std::optional<std::string>& entry,
                              const std::string& figure, std::optional<std::string> line) {
  const shared::SeatEntry* e = nullptr;
  if (entry)
    for (const auto& x : view.entries)
      if (x.entry == *entry) e = &x;
  const auto name = entry ? view.names.find(*entry) : view.names.end();
  bib_.setNumber(name == view.names.end() ? Glib::ustring("?")
                                          : Glib::ustring(std::to_string(name->second.number)));
  bib_.setLive(e && e->current);
  bib_.setMuted(e && e->called_at_ms.value_or(0) == 0);
  title_.setContent(bandTitle(view, entry));
  line_.setContent(line ? *line : name == view.names.end() ? std::string() : name->second.team);
  figure_.setContent(figure);
  ui::a11y::setName(*this, bandName(view, entry));
}

// ------------------------------------------------------------ starts sheet ---

StartsSheet::StartsSheet(platform::Executor& clock, Gtk::Widget& anchor)
    : anchor_(anchor),
      sheet_(
          clock, [this] { sheet_.setOpen(false, anchor_); }, ui::SheetSide::Bottom),
      body_(Gtk::ORIENTATION_VERTICAL, ui::space::S_4),
      confirmSlot_(Gtk::ORIENTATION_VERTICAL, 0) {
  body_.pack_start(progress_, Gtk::PACK_SHRINK);
  body_.pack_start(list_, Gtk::PACK_SHRINK);
  body_.pack_start(confirmSlot_, Gtk::PACK_SHRINK);
  body_.show_all();
  sheet_.setContent(body_);
  // Choosing a start first tells the owner, then closes the sheet.
  list_.setOnSelect([this](const std::string& entry) {
    if (onSelect_) onSelect_(entry);
    setOpen(false);
  });
}

void StartsSheet::setView(const shared::SeatView& view, const std::optional<std::string>& selected,
                          const EntryList::StateOf& stateOf) {
  sheet_.setTitle(view.category_name.empty() ? "Starty" : view.category_name);
  progress_.setView(view);
  progress_.set_visible(view.seated);
  confirmSlot_.set_visible(view.seated);
  list_.setView(view, selected, stateOf);
}

// Packs the caller's widget into the sheet below the list; like any GTK child, it must not already
// have a parent.
void StartsSheet::setConfirm(Gtk::Widget& confirm) {
  confirmSlot_.pack_start(confirm, Gtk::PACK_SHRINK);
  confirm.show();
}

void StartsSheet::setOnSelect(std::function<void(const std::string&)> onSelect) {
  onSelect_ = std::move(onSelect);
}

void StartsSheet::setOpen(bool open) {
  sheet_.setOpen(open, anchor_);
}

// ------------------------------------------------------------ acting band ---

ActingBand::ActingBand(const judge::Acting& acting)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, ui::space::S_2),
      acting_(acting),
      line_(Gtk::ORIENTATION_HORIZONTAL, ui::space::S_3),
      title_("", ui::TextVariant::Name) {
  addClass(*this, "velto-judge-band");
  set_size_request(-1, BAND_MIN_HEIGHT);
  ui::a11y::setName(*this, "Jednání za místo");
  ui::a11y::setRole(*this, ATK_ROLE_LANDMARK);
  title_.set_xalign(0);
  title_.set_ellipsize(Pango::ELLIPSIZE_END);
  addClass(title_, "velto-judge-band-title");
  addClass(icon_, "velto-judge-band-icon");
  icon_.set_valign(Gtk::ALIGN_CENTER);
  line_.pack_start(icon_, Gtk::PACK_SHRINK);
  line_.pack_start(title_, Gtk::PACK_EXPAND_WIDGET);
  pack_start(line_, Gtk::PACK_SHRINK);
  note_.set_placeholder_text("Poznámka (nepovinná)");
  note_.set_tooltip_text("Proč za místo jednáte. Poznámka se uloží k zadání.");
  note_.set_max_length(static_cast<int>(judge::NOTE_MAX));
  note_.set_input_hints(Gtk::INPUT_HINT_NO_SPELLCHECK);
  ui::a11y::setName(note_, "Poznámka (nepovinná)");
  note_.set_text(acting_.note);
  note_.signal_changed().connect([this] {
    if (acting_.setNote) acting_.setNote(note_.get_text());
  });
  note_.set_no_show_all(true);
  note_.set_visible(static_cast<bool>(acting_.setNote));
  if (acting_.choosePlace) {
    other_ =
        std::make_unique<ui::Button>("Jiné místo", ui::ButtonVariant::Inverse, ui::ButtonSize::Sm);
    other_->setIcon(ui::Glyph::MapPin);
    other_->signalPress().connect([this] { acting_.choosePlace(); });
    line_.pack_end(*other_, Gtk::PACK_SHRINK);
  }
  if (acting_.stop) {
    stop_ = std::make_unique<ui::Button>("Přestat jednat", ui::ButtonVariant::Inverse,
                                         ui::ButtonSize::Sm);
    stop_->signalPress().connect([this] { acting_.stop(); });
    line_.pack_end(*stop_, Gtk::PACK_SHRINK);
  }
  line_.show_all();
  // Starts in the landscape tablet layout until JudgeFrame's media signals call setPhone again.
  setPhone(false, false);
}

void ActingBand::get_preferred_width_vfunc(int& minimum, int& natural) const {
  Gtk::Box::get_preferred_width_vfunc(minimum, natural);
  // A tablet's row of title and labelled buttons is wider than a phone. A
  // window narrowed to a phone is allocated once before the phone's row
  // replaces it, and a window is never allocated below its minimum: that
  // row must not hold the window wider than the phone.
  minimum = std::min(minimum, BAND_HOLD_PX);
}

// On phones the "Jiné místo" button drops its visible label and keeps an accessible one. The note
// is taken out of whichever container holds it before being packed again, because it moves between
// the band itself and the title row.
void ActingBand::setPhone(bool phone, bool portrait) {
  title_.setContent(actingTitle(acting_.station, phone));
  icon_.set_visible(!phone);
  if (other_) {
    other_->setLabel(phone ? "" : "Jiné místo");
    other_->setAccessibleLabel(phone ? "Jiné místo" : "");
  }
  if (note_.get_parent()) note_.get_parent()->remove(note_);
  // A full row of its own in portrait and on phones; beside the title on a
  // landscape tablet.
  if (phone || portrait) {
    note_.set_size_request(-1, -1);
    // Its row's width, never the tablet's 52 characters.
    note_.set_width_chars(1);
    pack_start(note_, Gtk::PACK_SHRINK);
  } else {
    note_.set_size_request(NOTE_MIN, -1);
    // On a landscape tablet the note asks for 52 characters (520 / 10) and at least 160 px. It is
    // placed at position 2, right after the icon and the title, ahead of the buttons packed at the
    // end.
    note_.set_width_chars(std::max(1, NOTE_MAX_PX / 10));
    line_.pack_start(note_, Gtk::PACK_SHRINK);
    line_.reorder_child(note_, 2);
  }
}

// ---------------------------------------------------------------- frame ---

JudgeFrame::JudgeFrame(const judge::Acting* acting)
    : acting_(acting),
      style_(*this),
      context_(*this),
      notice_(*this),
      column_(Gtk::ORIENTATION_VERTICAL, 0),
      error_(std::string_view{}),
      empty_("U stolu se zatím nehodnotí", "Žádná porota nemá otevřenou kategorii."),
      contentSlot_(Gtk::ORIENTATION_VERTICAL, 0),
      phone_(*this),
      portrait_(*this, ui::PORTRAIT_QUERY) {
  // Only an acting frame gets the band; each phone or portrait media change re-lays it out from
  // the current state of both queries.
  if (acting_) {
    band_ = std::make_unique<ActingBand>(*acting_);
    column_.pack_start(*band_, Gtk::PACK_SHRINK);
    band_->show();
    const auto relayout = [this](bool) { band_->setPhone(phone_.matches(), portrait_.matches()); };
    phone_.signalChanged().connect(relayout);
    portrait_.signalChanged().connect(relayout);
  }
  stack_.add(loading_, "loading");
  stack_.add(error_, "error");
  stack_.add(empty_, "empty");
  stack_.add(contentSlot_, "content");
  // No transition, so the loading, error, empty and content pages replace each other at once.
  stack_.set_transition_type(Gtk::STACK_TRANSITION_TYPE_NONE);
  column_.pack_start(stack_, Gtk::PACK_EXPAND_WIDGET);
  overlay_.add(column_);
  // The acting frame is drawn over the edge of the whole screen and takes no touch.
  edge_.set_no_show_all(true);
  // Drawn over the place's screen but never in the way of a click: without a
  // window of its own, pointer events reach the controls under it.
  gtk_widget_set_has_window(GTK_WIDGET(edge_.gobj()), false);
  edge_.signal_draw().connect(sigc::mem_fun(*this, &JudgeFrame::drawEdge));
  overlay_.add_overlay(edge_);
  overlay_.set_overlay_pass_through(edge_, true);
  // The edge is shown only while acting. Pages and containers are shown one by one rather than
  // with show_all, which no_show_all already prevents from revealing the edge.
  edge_.set_visible(acting_ != nullptr);
  pack_start(overlay_, Gtk::PACK_EXPAND_WIDGET);
  loading_.show();
  error_.show();
  empty_.show();
  contentSlot_.show();
  stack_.show();
  column_.show();
  overlay_.show();
  stack_.set_visible_child(loading_);
}

JudgeFrame::~JudgeFrame() = default;

// The content is packed into the "content" page once; setView decides whether that page is
// visible.
void JudgeFrame::setContent(Gtk::Widget& content) {
  contentSlot_.pack_start(content, Gtk::PACK_EXPAND_WIDGET);
  content.show();
}

// The notice shows when a view is still held but the last read failed, so stale content stays on
// screen with a warning. frameShows chooses the page from the view and the error, and only the
// error page is handed the exception.
void JudgeFrame::setView(const shared::SeatView* view, std::exception_ptr error) {
  context_.set(frameContext(view));
  notice_.set(view != nullptr && error != nullptr);
  shows_ = frameShows(view, error != nullptr);
  switch (shows_) {
    case FrameShows::Error:
      error_.setError(error);
      stack_.set_visible_child(error_);
      break;
    case FrameShows::Loading:
      stack_.set_visible_child(loading_);
      break;
    case FrameShows::Empty:
      stack_.set_visible_child(empty_);
      break;
    case FrameShows::Content:
      stack_.set_visible_child(contentSlot_);
      break;
  }
}

// The stroke is centered on its path, so insetting the rectangle by half the width keeps the whole
// line inside the widget: at 800 by 600 the rectangle is (2, 2, 796, 596) and the 4 px stroke
// covers 0 to 800.
bool JudgeFrame::drawEdge(const Cairo::RefPtr<Cairo::Context>& cr) {
  setSource(cr, ui::color::BLUE_DEEP);
  cr->set_line_width(ACTING_EDGE);
  cr->rectangle(ACTING_EDGE / 2.0, ACTING_EDGE / 2.0, edge_.get_allocated_width() - ACTING_EDGE,
                edge_.get_allocated_height() - ACTING_EDGE);
  cr->stroke();
  return true;
}

}  // namespace velto::screens::judging
