/*
 * Shows one start's marks on a phone, one area at a time, then a review page for sending, or an
 * idle page when the shown start takes no marks; a Gtk::Stack switches between the "area",
 * "review" and "idle" pages. All marks are written through the shared PlusSheet: typeKey and
 * stepBy call sheet_->type and then refresh(state_), which works out the shown start and step,
 * updates the band and banners, and hands off to refreshArea or refreshReview. The per-start state
 * is shown_, step_, keypadOut_ and fresh_. refresh resets all four whenever the shown start
 * changes. Area widgets are made once, from the area count at construction.
 */
#include "screens/plus/plus_phone.hpp"

#include <algorithm>
#include <utility>

#include "judge/points.hpp"
#include "judge/progress.hpp"
#include "screens/plus/plus_logic.hpp"
#include "ui/a11y.hpp"
#include "ui/draw.hpp"

namespace velto::screens::plus {

namespace {

using ui::toggleClass;

// Minimum height of each area tile in the tiles row under the area's value.
constexpr int TILE_HEIGHT = 56;
// Square side of the keypad/steps toggle when upright; on a phone on its side refreshArea lowers
// its height to 52.
constexpr int TOGGLE_SIDE = 64;

}  // namespace

// Members are built in declaration order, and starts_ receives *this. The body packs the band, the
// banners and then the stack. Tiles, review rows and step buttons are made before show_all so that
// they are shown too. Only then are the orientation watch, placeDock and the first refresh run.
PlusPhone::PlusPhone(platform::Executor& clock, live::LiveClient& client,
                     std::shared_ptr<judge::PlusSheet> sheet, const judge::Acting* acting,
                     Submit submit)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      clock_(clock),
      sheet_(std::move(sheet)),
      acting_(acting),
      submit_(std::move(submit)),
      banners_(Gtk::ORIENTATION_VERTICAL, ui::space::S_2),
      failed_(shared::Tone::Err, "Hodnocení se v zařízení nepodařilo uložit; zkuste to znovu."),
      seatBanners_("hodnocení", acting),
      allDone_(shared::Tone::Info, "Všechny starty jsou ohodnocené."),
      bannerConfirm_(client, acting),
      work_(Gtk::ORIENTATION_VERTICAL, ui::space::S_3),
      workMain_(Gtk::ORIENTATION_VERTICAL, ui::space::S_3),
      areaColumn_(Gtk::ORIENTATION_VERTICAL, ui::space::S_1),
      areaName_("", ui::TextVariant::Name),
      noteLine_(Gtk::ORIENTATION_HORIZONTAL, ui::space::S_1),
      tilesRow_(Gtk::ORIENTATION_HORIZONTAL, ui::space::S_1),
      dock_(Gtk::ORIENTATION_VERTICAL, ui::space::S_2),
      keypad_(clock, ui::KeypadLayout::Phone, std::nullopt),
      stepsRow_(Gtk::ORIENTATION_HORIZONTAL, ui::space::S_2),
      actions_(Gtk::ORIENTATION_HORIZONTAL, ui::space::S_2),
      toggle_("", ui::ButtonVariant::Secondary, ui::ButtonSize::Lg),
      primary_("", ui::ButtonVariant::Primary, ui::ButtonSize::Lg),
      review_(Gtk::ORIENTATION_VERTICAL, ui::space::S_3),
      reviewMain_(Gtk::ORIENTATION_VERTICAL, ui::space::S_3),
      reviewSide_(Gtk::ORIENTATION_VERTICAL, ui::space::S_2),
      reviewList_(Gtk::ORIENTATION_VERTICAL, 0),
      totalLine_(Gtk::ORIENTATION_HORIZONTAL, ui::space::S_2),
      back_("Zpět", ui::ButtonVariant::Secondary, ui::ButtonSize::Md),
      sendButton_("", ui::ButtonVariant::Primary, ui::ButtonSize::Md),
      idleBox_(Gtk::ORIENTATION_VERTICAL, ui::space::S_4),
      idleState_(Gtk::ORIENTATION_VERTICAL, ui::space::S_3),
      idleTitle_("", ui::TextVariant::Name),
      startsButton_("Starty kategorie", ui::ButtonVariant::Secondary, ui::ButtonSize::Lg),
      starts_(clock, *this),
      sheetConfirm_(client, acting),
      landscape_(*this, ui::PHONE_LANDSCAPE_QUERY) {
  // Tapping the band opens the starts list, as the idle page's button does.
  band_.signal_clicked().connect([this] { starts_.setOpen(true); });
  pack_start(band_, Gtk::PACK_SHRINK);

  banners_.set_margin_start(ui::space::S_3);
  banners_.set_margin_end(ui::space::S_3);
  banners_.set_margin_top(ui::space::S_2);
  banners_.pack_start(failed_, Gtk::PACK_SHRINK);
  banners_.pack_start(seatBanners_, Gtk::PACK_SHRINK);
  allDone_.setIcon(ui::Glyph::CircleCheck);
  allDone_.setContent(bannerConfirm_);
  bannerConfirm_.setBlock(true);
  banners_.pack_start(allDone_, Gtk::PACK_SHRINK);
  pack_start(banners_, Gtk::PACK_SHRINK);
  // With no_show_all, the show_all at the end of the constructor leaves these two banners alone;
  // refresh sets their visibility.
  failed_.set_no_show_all(true);
  allDone_.set_no_show_all(true);

  // An area.
  areaCount_.setSize(ui::TextSize::Sm);
  areaCount_.setTone(ui::TextTone::Ink2);
  areaCount_.setElement(ui::TextElement::Heading, 2);
  areaName_.setSize(ui::TextSize::Xl);
  areaLimits_.setTone(ui::TextTone::Ink2);
  value_.get_style_context()->add_class("velto-plus-phone-value");
  // Gives the big value label the accessibility role of a status bar.
  ui::a11y::setRole(value_, ATK_ROLE_STATUSBAR);
  for (Gtk::Label* l : std::initializer_list<Gtk::Label*>{&areaCount_, &areaName_, &areaLimits_})
    l->set_xalign(0);
  value_.set_xalign(0);
  areaColumn_.pack_start(areaCount_, Gtk::PACK_SHRINK);
  areaColumn_.pack_start(areaName_, Gtk::PACK_SHRINK);
  areaColumn_.pack_start(areaLimits_, Gtk::PACK_SHRINK);
  areaColumn_.pack_start(value_, Gtk::PACK_SHRINK);
  noteLine_.pack_start(noteIcon_, Gtk::PACK_SHRINK);
  noteLine_.pack_start(note_, Gtk::PACK_SHRINK);
  note_.set_line_wrap(true);
  note_.set_xalign(0);
  areaColumn_.pack_start(noteLine_, Gtk::PACK_SHRINK);
  // Homogeneous, so every tile is as wide as the others, whatever the length of its area's name.
  tilesRow_.set_homogeneous(true);
  workMain_.pack_start(areaColumn_, Gtk::PACK_EXPAND_WIDGET);
  workMain_.pack_start(tilesRow_, Gtk::PACK_SHRINK);
  work_.pack_start(workMain_, Gtk::PACK_EXPAND_WIDGET);

  // Every key from the on-screen keypad goes to typeKey for the current area.
  keypad_.setOnKey([this](const std::string& key) { typeKey(key); });
  stepsRow_.set_homogeneous(true);
  ui::a11y::setRole(stepsRow_, ATK_ROLE_PANEL);
  dock_.pack_start(keypad_, Gtk::PACK_SHRINK);
  dock_.pack_start(stepsRow_, Gtk::PACK_SHRINK);
  toggle_.set_size_request(TOGGLE_SIDE, TOGGLE_SIDE);
  toggle_.setLoadingLabel("");
  // Flips between keypad and step buttons for the current area only. The flip is ignored on the
  // review page.
  toggle_.signalPress().connect([this] {
    if (step_.review) return;
    // keypadOut() gives the mode now in force, whether chosen or default. Storing its negation
    // pins an explicit choice that outranks the default from then on.
    keypadOut_[step_.area] = !keypadOut();
    refresh(state_);
  });
  // Neither ever works for long: no working words to make room for.
  primary_.setLoadingLabel("");
  back_.setLoadingLabel("");
  primary_.setIcon(ui::Glyph::ArrowRight);
  // "Další: {area}" can be longer than a phone is wide.
  primary_.setShrinkable(true);
  sendButton_.setShrinkable(true);
  primary_.setBlock(true);
  // Moves to the next area, or to the review after the last one.
  primary_.signalPress().connect([this] { next(); });
  actions_.pack_start(toggle_, Gtk::PACK_SHRINK);
  actions_.pack_start(primary_, Gtk::PACK_EXPAND_WIDGET);
  dock_.pack_start(actions_, Gtk::PACK_SHRINK);
  dock_.get_style_context()->add_class("velto-plus-dock");
  work_.pack_start(dock_, Gtk::PACK_SHRINK);
  work_.set_margin_start(ui::space::S_3);
  work_.set_margin_end(ui::space::S_3);
  work_.set_margin_top(ui::space::S_2);
  work_.set_margin_bottom(ui::space::S_3);

  // The review.
  reviewList_.get_style_context()->add_class("velto-plus-review");
  totalLine_.pack_start(totalName_, Gtk::PACK_EXPAND_WIDGET);
  totalLine_.pack_end(totalValue_, Gtk::PACK_SHRINK);
  totalName_.set_xalign(0);
  back_.setIcon(ui::Glyph::Undo2);
  // Goes back to the last area. The empty check keeps size() - 1 from wrapping round when the
  // sheet has no areas.
  back_.signalPress().connect([this] {
    if (!sheet_->view().areas.empty()) goTo(PhoneStep::areaStep(sheet_->view().areas.size() - 1));
  });
  sendButton_.setIcon(ui::Glyph::Send);
  sendButton_.setBlock(true);
  sendButton_.setLoadingLabel("Odesílá se");
  sendButton_.signalPress().connect([this] { send(); });
  // Three equal columns: "Zpět" takes column 0, and the send button spans columns 1 and 2, so the
  // split is one third to two thirds.
  reviewDock_.set_column_homogeneous(true);
  reviewDock_.set_column_spacing(ui::space::S_2);
  back_.setBlock(true);
  back_.setShrinkable(true);
  reviewDock_.attach(back_, 0, 0);
  reviewDock_.attach(sendButton_, 1, 0, 2, 1);
  reviewLine_.set_xalign(0);
  reviewLine_.set_line_wrap(true);
  reviewMain_.pack_start(reviewList_, Gtk::PACK_EXPAND_WIDGET);
  reviewMain_.pack_start(totalLine_, Gtk::PACK_SHRINK);
  reviewSide_.pack_start(reviewDock_, Gtk::PACK_SHRINK);
  reviewSide_.pack_start(reviewLine_, Gtk::PACK_SHRINK);
  // Keeps the send dock and its line at the bottom of the review, which matters when the review is
  // laid out in two halves on a phone on its side.
  reviewSide_.set_valign(Gtk::ALIGN_END);
  review_.pack_start(reviewMain_, Gtk::PACK_EXPAND_WIDGET);
  review_.pack_start(reviewSide_, Gtk::PACK_SHRINK);
  review_.set_margin_start(ui::space::S_3);
  review_.set_margin_end(ui::space::S_3);
  review_.set_margin_top(ui::space::S_2);
  review_.set_margin_bottom(ui::space::S_3);
  ui::a11y::setRole(reviewList_, ATK_ROLE_LIST);

  // No marks now.
  idleTitle_.set_justify(Gtk::JUSTIFY_CENTER);
  idleText_.set_justify(Gtk::JUSTIFY_CENTER);
  idleText_.set_line_wrap(true);
  idleText_.setTone(ui::TextTone::Ink2);
  idleState_.pack_start(idleIcon_, Gtk::PACK_SHRINK);
  idleState_.pack_start(idleTitle_, Gtk::PACK_SHRINK);
  idleState_.pack_start(idleText_, Gtk::PACK_SHRINK);
  idleState_.set_valign(Gtk::ALIGN_CENTER);
  idleIcon_.set_halign(Gtk::ALIGN_CENTER);
  startsButton_.setIcon(ui::Glyph::List);
  startsButton_.setBlock(true);
  startsButton_.signalPress().connect([this] { starts_.setOpen(true); });
  idleBox_.pack_start(idleState_, Gtk::PACK_EXPAND_WIDGET);
  idleBox_.pack_end(startsButton_, Gtk::PACK_SHRINK);
  idleBox_.set_margin_start(ui::space::S_4);
  idleBox_.set_margin_end(ui::space::S_4);
  idleBox_.set_margin_bottom(ui::space::S_4);

  // The stack's page names; refresh switches pages by widget, not by name.
  body_.add(work_, "area");
  body_.add(review_, "review");
  body_.add(idleBox_, "idle");
  // No transition, so a page change is instant on each refresh.
  body_.set_transition_type(Gtk::STACK_TRANSITION_TYPE_NONE);
  pack_start(body_, Gtk::PACK_EXPAND_WIDGET);

  sheetConfirm_.setBlock(true);
  // Choosing a start in the starts sheet goes through pick, which stores it and refreshes.
  starts_.setConfirm(sheetConfirm_);
  starts_.setOnSelect([this](const std::string& entry) { pick(entry); });

  // Must run before show_all, or the tiles, review rows and step buttons it packs would stay
  // hidden.
  buildAreaWidgets();
  show_all();
  // On a turn, the layout is placed again and refresh runs so that the side-dependent button
  // heights follow.
  landscape_.signalChanged().connect([this](bool side) {
    placeDock(side);
    refresh(state_);
  });
  // Places the layout for the orientation at start-up, before the first refresh reads landscape_.
  placeDock(landscape_.matches());
  refresh(state_);
}

// side true puts the work and its dock, and the review list and its side, in two equal halves next
// to each other; side false stacks them. Upright, the dock fills its space; on its side it sits at
// the bottom of the right half.
void PlusPhone::placeDock(bool side) {
  for (Gtk::Box* box : {&work_, &review_}) {
    box->set_orientation(side ? Gtk::ORIENTATION_HORIZONTAL : Gtk::ORIENTATION_VERTICAL);
    box->set_homogeneous(side);
  }
  dock_.set_valign(side ? Gtk::ALIGN_END : Gtk::ALIGN_FILL);
  // Keys 44 px high on a phone on its side, 52 px upright.
  for (const char* key : {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", ",", "backspace"})
    if (auto* k = keypad_.key(key)) k->set_size_request(-1, side ? 44 : 52);
}

// Closes the starts sheet before the members it uses are destroyed.
PlusPhone::~PlusPhone() {
  starts_.setOpen(false);
}

// Makes one tile and one review row per area, plus four step buttons. These counts stay fixed
// afterwards, so refreshArea and refreshReview loop only up to the smaller of the widget count and
// the area count. Each lambda captures its index by value.
void PlusPhone::buildAreaWidgets() {
  const auto& view = sheet_->view();
  for (std::size_t i = 0; i < view.areas.size(); ++i) {
    // Packing does not pass ownership: the unique_ptrs in tiles_, tileLabels_ and reviewRows_ keep
    // these widgets alive as long as the screen.
    auto tile = std::make_unique<Gtk::Button>();
    auto label = std::make_unique<Gtk::Label>();
    label->set_justify(Gtk::JUSTIFY_CENTER);
    label->set_ellipsize(Pango::ELLIPSIZE_END);
    tile->add(*label);
    tile->set_size_request(-1, TILE_HEIGHT);
    tile->get_style_context()->add_class("velto-plus-tile");
    // A tile jumps straight to its area, even when the review page is showing.
    tile->signal_clicked().connect([this, i] { goTo(PhoneStep::areaStep(i)); });
    tilesRow_.pack_start(*tile, Gtk::PACK_EXPAND_WIDGET);
    tileLabels_.push_back(std::move(label));
    tiles_.push_back(std::move(tile));

    auto row = std::make_unique<Gtk::Button>();
    row->set_relief(Gtk::RELIEF_NONE);
    row->set_size_request(-1, 64);
    row->get_style_context()->add_class("velto-plus-review-row");
    // A review row goes back to edit its area.
    row->signal_clicked().connect([this, i] { goTo(PhoneStep::areaStep(i)); });
    reviewList_.pack_start(*row, Gtk::PACK_SHRINK);
    reviewRows_.push_back(std::move(row));
  }
  // Step button i always applies the i-th value from areaSteps for whichever area is current when
  // it is pressed.
  for (int i = 0; i < 4; ++i) {
    auto b = std::make_unique<ui::Button>("", ui::ButtonVariant::Secondary, ui::ButtonSize::Md);
    b->setBlock(true);
    // A step never works for long: no working words to make room for, so
    // four fit across a phone (the height comes from the dock).
    b->setLoadingLabel("");
    b->signalPress().connect([this, i] {
      // Does nothing on the review page, or when the current area index is past the sheet's areas.
      if (step_.review || step_.area >= sheet_->view().areas.size()) return;
      stepBy(areaSteps(sheet_->view().areas[step_.area])[static_cast<std::size_t>(i)]);
    });
    stepsRow_.pack_start(*b, Gtk::PACK_EXPAND_WIDGET);
    steps_.push_back(std::move(b));
  }
}

// Linear search of the view's entries; returns null when the start is no longer in the view.
const shared::SeatEntry* PlusPhone::entryOf(const std::string& entry) const {
  for (const auto& e : sheet_->view().entries)
    if (e.entry == entry) return &e;
  return nullptr;
}

// Gives the text typed for an area of the shown start. It is empty when no start is shown, when
// the index is past the areas, or when nothing has been typed for that area's id.
std::string PlusPhone::text(std::size_t area) const {
  if (!shown_ || area >= sheet_->view().areas.size()) return {};
  const auto row = sheet_->row(*shown_);
  const auto it = row.typed.find(sheet_->view().areas[area].id);
  return it == row.typed.end() ? std::string() : it->second;
}

// An explicit choice wins. Otherwise the keypad is out for an empty area and the step buttons for
// one with a value, so an area already holding "7,5" opens on its steps.
bool PlusPhone::keypadOut() const {
  const auto it = keypadOut_.find(step_.area);
  if (it != keypadOut_.end()) return it->second;
  return text(step_.area).empty();
}

// The choice is tied to the current view in chosen_; refresh then decides whether it still applies
// or falls back to the default start.
void PlusPhone::pick(const std::string& entry) {
  chosen_.choose(&sheet_->view(), entry);
  refresh(state_);
}

// Ignored while the sheet is locked. Setting fresh_ makes the next key replace the area's value
// instead of extending it.
void PlusPhone::goTo(PhoneStep step) {
  if (sheet_->locked()) return;
  step_ = step;
  fresh_ = true;
  refresh(state_);
}

// On a fresh area the base is empty, so the first key starts a new value; later keys extend the
// typed text. A rejected key (typedValue gives nothing) changes nothing and leaves fresh_ as it
// was.
void PlusPhone::typeKey(const std::string& key) {
  if (!shown_ || step_.review || sheet_->locked()) return;
  const auto& area = sheet_->view().areas.at(step_.area);
  const auto next = typedValue(fresh_ ? std::string() : text(step_.area), key);
  if (!next) return;
  fresh_ = false;
  sheet_->type(*shown_, area.id, *next);
  // Pins the keypad only if nothing was chosen yet. Without this, the now non-empty area would
  // fall back to the step buttons after the first digit.
  keypadOut_.try_emplace(step_.area, true);
  refresh(state_);
}

// A step always applies to the current text, never to an empty fresh value. stepped returns
// nothing when the step cannot apply, and then nothing is written.
void PlusPhone::stepBy(std::int64_t cp) {
  if (!shown_ || step_.review || sheet_->locked()) return;
  const auto& area = sheet_->view().areas.at(step_.area);
  const auto next = stepped(text(step_.area), cp, area);
  if (!next) return;
  fresh_ = false;
  sheet_->type(*shown_, area.id, *next);
  // Pins the step buttons for this area unless a mode was already chosen, so they stay out after
  // the first step.
  keypadOut_.try_emplace(step_.area, false);
  refresh(state_);
}

// From the last area it goes to the review. With no areas, or already on the review, it does
// nothing.
void PlusPhone::next() {
  const std::size_t n = sheet_->view().areas.size();
  if (step_.review || n == 0) return;
  goTo(step_.area + 1 >= n ? PhoneStep::reviewStep() : PhoneStep::areaStep(step_.area + 1));
}

// Sends only a shown start that the sheet calls ready; an empty submit callback is skipped.
void PlusPhone::send() {
  if (!shown_ || !sheet_->ready(*shown_)) return;
  if (submit_) submit_(*shown_);
}

// Keeps the client state so that handlers can refresh again with refresh(state_).
void PlusPhone::refresh(const live::ClientState& state) {
  state_ = state;
  const auto& view = sheet_->view();
  // The start shown: the pick while the floor is as it was, else the default.
  auto shown = chosen_.picked(&view);
  if (!shown) shown = defaultEntry(view);
  // A different start resets the keypad choices and the fresh flag. The opening step comes from
  // that start's typed marks, or is area 0 when no start is shown.
  if (shown != shown_) {
    shown_ = shown;
    keypadOut_.clear();
    fresh_ = true;
    step_ = shown_ ? openingStep(view, sheet_->row(*shown_).typed) : PhoneStep::areaStep(0);
  }
  const shared::SeatEntry* e = shown_ ? entryOf(*shown_) : nullptr;
  // Only an open row shows its total in the band; any other start shows a dash.
  const bool open = e && rowKind(*e) == RowKind::Open;
  band_.setStart(view, shown_, open ? judge::formatPoints(sheet_->total(e->entry)) : "–");

  // Works out each start's state for the starts list from whether it is being sent and whether it
  // was changed.
  const auto stateOf = [this](const shared::SeatEntry& x) {
    return plusEntryState(x, {sheet_->sending(x.entry), sheet_->changed(x.entry)});
  };
  starts_.setView(view, shown_, stateOf);
  // The confirm control in the starts sheet is fed only once the judge is seated.
  if (view.seated) sheetConfirm_.setView(view, state);

  failed_.set_visible(sheet_->failed().has_value());
  seatBanners_.setView(view);
  // The "all done" banner shows for a seated judge who can confirm and has not yet confirmed.
  const bool allDone = view.seated && view.can_confirm && !view.confirmed;
  allDone_.set_visible(allDone);
  if (allDone) bannerConfirm_.setView(view, state);

  // The idle page is used when no start is shown, the start is not open, the judge is not seated,
  // or the sheet has no areas. Its icon and words appear only for a seated judge with a start;
  // otherwise only the starts button may show.
  if (!e || !open || !view.seated || view.areas.empty()) {
    if (e && view.seated) {
      const bool dnf = e->dnf.value_or(false);
      const bool aside = e->set_aside.value_or(false);
      // A DNF start gets the flag, a start set aside gets the pause glyph, and any other start
      // gets the lock.
      idleIcon_.setGlyph(dnf ? ui::Glyph::Flag : aside ? ui::Glyph::PauseCircle : ui::Glyph::Lock);
      idleTitle_.setContent(dnf ? "Nedokončeno (DNF)" : idleWord(*e));
      if (dnf)
        idleText_.setContent("Start se nehodnotí.");
      else if (e->set_aside_reason && !e->set_aside_reason->empty())
        idleText_.setContent("Moderátor start odložil: " + *e->set_aside_reason + ".");
      else
        idleText_.setContent("Hodnotit půjde, až moderátor start zavolá.");
      idleState_.show();
    } else {
      idleState_.hide();
    }
    // The starts button shows while seated, or whenever the view lists any start.
    startsButton_.set_visible(view.seated || !view.entries.empty());
    body_.set_visible_child(idleBox_);
    return;
  }
  if (step_.review)
    refreshReview(*e);
  else
    refreshArea(*e);
}

// Fills the area page for the current step. If the area count shrank below the step, the step
// falls back to area 0; refresh has already made sure there is at least one area.
void PlusPhone::refreshArea(const shared::SeatEntry& e) {
  const auto& view = sheet_->view();
  const std::size_t n = view.areas.size();
  if (step_.area >= n) step_ = PhoneStep::areaStep(0);
  const auto& area = view.areas[step_.area];
  const bool locked = sheet_->locked();
  const std::string t = text(step_.area);
  const auto problems = sheet_->problems(e.entry);
  // clean is passed to sentClean as a score existing plus the sheet's changed flag, and gates the
  // far-off warning below.
  const bool clean = sentClean(e.score.has_value(), sheet_->changed(e.entry));

  areaCount_.setContent("Oblast " + std::to_string(step_.area + 1) + " z " + std::to_string(n));
  areaName_.setContent(area.name);
  areaName_.set_tooltip_text(area.description);
  areaLimits_.setContent(areaMaxText(area) + " · po " + judge::formatPoints(area.step_cp));
  value_.set_text(t.empty() ? "–" : t);
  ui::a11y::setName(value_, valueName(area.name, t));

  const auto average = averageText(e, area);
  // The far-off mark tints the value only while clean and only when the area has no problem.
  const bool off = farOff(e, area.id) && clean;
  toggleClass(value_, "velto-plus-phone-value-off", off && !problems[step_.area]);
  std::string noteText;
  std::optional<ui::Glyph> glyph;
  std::string tone;
  // Note precedence: the sheet's problem (error ink), then far from the panel (warning, with the
  // average if there is one), then the panel average alone, else nothing.
  if (problems[step_.area]) {
    noteText = *problems[step_.area];
    glyph = ui::Glyph::CircleAlert;
    tone = "err";
  } else if (off) {
    noteText = "Výrazně se liší od poroty";
    if (average) noteText += " · " + *average;
    glyph = ui::Glyph::TriangleAlert;
    tone = "warn";
  } else if (e.panel_avg && e.panel_avg->contains(area.id)) {
    noteText = "∅ poroty " + judge::formatAverage(e.panel_avg->at(area.id), area.step_cp);
  }
  // The line keeps its height when empty, so a problem appearing moves nothing.
  note_.setContent(noteText.empty() ? " " : noteText);
  noteIcon_.set_visible(glyph.has_value());
  if (glyph) noteIcon_.setGlyph(*glyph);
  // Both tone classes are cleared first, so a tone from the previous refresh never stays on.
  for (const char* c : {"velto-ink-err", "velto-ink-warn"})
    noteLine_.get_style_context()->remove_class(c);
  if (!tone.empty()) noteLine_.get_style_context()->add_class("velto-ink-" + tone);

  for (std::size_t i = 0; i < tiles_.size() && i < n; ++i) {
    const std::string ti = text(i);
    tileLabels_[i]->set_text(view.areas[i].name + "\n" + (ti.empty() ? "–" : ti));
    ui::a11y::setName(*tiles_[i], valueName(view.areas[i].name, ti));
    toggleClass(*tiles_[i], "velto-plus-tile-current", i == step_.area);
    // A tile counts as valid when its text is non-empty, not unfinished, and has no problem.
    toggleClass(*tiles_[i], "velto-plus-tile-valid",
                !ti.empty() && !judge::unfinished(ti) && !problems[i]);
    tiles_[i]->set_sensitive(!locked);
  }

  // The keypad and the step buttons are shown one at a time, never both.
  const bool pad = keypadOut();
  keypad_.set_visible(pad);
  keypad_.setDisabled(locked);
  stepsRow_.set_visible(!pad);
  ui::a11y::setName(stepsRow_, "Kroky: " + area.name);
  const auto steps = areaSteps(area);
  for (std::size_t i = 0; i < steps_.size(); ++i) {
    steps_[i]->setLabel(stepLabel(steps[i]));
    steps_[i]->setAccessibleLabel(area.name + ": " + stepLabel(steps[i]));
    // A step is disabled when the sheet is locked or canStep says that step cannot apply to the
    // current text.
    steps_[i]->setDisabled(locked || !canStep(t, steps[i], area));
  }
  // The toggle shows the mode it would switch to: steps while the keypad is out, the keyboard
  // otherwise.
  toggle_.setIcon(pad ? ui::Glyph::Diff : ui::Glyph::Keyboard);
  toggle_.setAccessibleLabel(pad ? "Kroky ±" : "Klávesnice");
  primary_.setLabel(nextLabel(view, step_.area));

  // Button heights are 52 px on a phone on its side and 64 px upright; the toggle stays square
  // upright only.
  const bool side = landscape_.matches();
  primary_.set_size_request(-1, side ? 52 : 64);
  toggle_.set_size_request(TOGGLE_SIDE, side ? 52 : TOGGLE_SIDE);
  for (auto& b : steps_) b->set_size_request(-1, side ? 52 : 64);
  body_.set_visible_child(work_);
}

// Fills the review of one start. Each row's content is rebuilt on every refresh, and the areas
// that are empty, unfinished or have a problem are collected in missing for the line under the
// send button.
void PlusPhone::refreshReview(const shared::SeatEntry& e) {
  const auto& view = sheet_->view();
  const bool locked = sheet_->locked();
  const auto problems = sheet_->problems(e.entry);
  const bool scored = e.score.has_value();
  const bool clean = sentClean(scored, sheet_->changed(e.entry));
  ui::a11y::setName(
      reviewList_, "Kontrola: č. " + [&] {
        const auto name = view.names.find(e.entry);
        return name == view.names.end() ? std::string("?") : std::to_string(name->second.number);
      }());
  std::vector<std::string> missing;
  for (std::size_t i = 0; i < reviewRows_.size() && i < view.areas.size(); ++i) {
    const auto& area = view.areas[i];
    const std::string t = text(i);
    const bool off = farOff(e, area.id) && clean;
    std::string under;
    if (problems[i])
      under = *problems[i];
    else if (off)
      under = "Výrazně se liší od poroty" +
              (averageText(e, area) ? " · " + *averageText(e, area) : std::string());
    else if (e.panel_avg && e.panel_avg->contains(area.id))
      under = "∅ poroty " + judge::formatAverage(e.panel_avg->at(area.id), area.step_cp);
    // An area counts as missing when it is empty, unfinished, or has a problem.
    if (t.empty() || judge::unfinished(t) || problems[i]) missing.push_back(area.name);
    auto* row = reviewRows_[i].get();
    // A button holds one child, so the old content is removed before new content is added; it was
    // made with Gtk::manage, so removal frees it.
    if (row->get_child()) row->remove();
    auto* line = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, ui::space::S_2));
    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    auto* name = Gtk::manage(new ui::Text(area.name, ui::TextVariant::Label));
    name->set_xalign(0);
    column->pack_start(*name, Gtk::PACK_SHRINK);
    if (!under.empty()) {
      auto* u = Gtk::manage(new ui::Text(under));
      u->setSize(ui::TextSize::Xs);
      u->set_xalign(0);
      u->get_style_context()->add_class(problems[i] ? "velto-ink-err"
                                        : off       ? "velto-ink-warn"
                                                    : "velto-ink-mute");
      column->pack_start(*u, Gtk::PACK_SHRINK);
    }
    column->set_valign(Gtk::ALIGN_CENTER);
    auto* value = Gtk::manage(new ui::Text(t.empty() ? "–" : t, ui::TextVariant::Num));
    value->setSize(ui::TextSize::Lg);
    line->pack_start(*column, Gtk::PACK_EXPAND_WIDGET);
    line->pack_start(*value, Gtk::PACK_SHRINK);
    // The pencil marks a row as editable, so it is left out while the sheet is locked.
    if (!locked) line->pack_start(*Gtk::manage(new ui::Icon(ui::Glyph::Pencil)), Gtk::PACK_SHRINK);
    row->add(*line);
    row->show_all();
    // The far-off and problem classes exclude each other: a problem wins.
    toggleClass(*row, "velto-plus-review-off", off && !problems[i]);
    toggleClass(*row, "velto-plus-review-problem", problems[i].has_value());
    row->set_sensitive(!locked);
    ui::a11y::setName(*row, valueName(area.name, t) + ". Upravit");
  }
  totalValue_.setContent(judge::formatPoints(sheet_->total(e.entry)));
  back_.setDisabled(locked);
  const bool sending = sheet_->sending(e.entry);
  sendButton_.setLabel(reviewSendLabel(view, e.entry, scored));
  // Disabled unless ready, but kept enabled while sending so that its loading state shows.
  sendButton_.setDisabled(!sheet_->ready(e.entry) && !sending);
  sendButton_.setLoading(sending);
  reviewLine_.setContent(
      plus::reviewLine({sheet_->failed() == e.entry, locked, clean,
                        scored ? e.score->submitted_at_ms : 0, missing, scored}));
  reviewLine_.get_style_context()->remove_class("velto-ink-err");
  // The error class is removed first and put back only for this start's failure.
  if (sheet_->failed() == e.entry) reviewLine_.get_style_context()->add_class("velto-ink-err");
  const bool side = landscape_.matches();
  back_.set_size_request(-1, side ? 52 : 64);
  sendButton_.set_size_request(-1, side ? 52 : 64);
  body_.set_visible_child(review_);
}

}  // namespace velto::screens::plus
