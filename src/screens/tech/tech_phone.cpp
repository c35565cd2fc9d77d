/*
 * Builds the phone layout of the technical screen. From top to bottom it has a start band that
 * opens a sheet of starts, a column of banners, a scrolling body and a dock with the DNF and
 * confirm buttons. The body shows an idle or set-aside notice, the DNF panel, or the list of
 * deduction rows. The widget keeps no counts of its own: every press goes out through the
 * PhoneActions callbacks, and the owner then calls refresh with the seat view, the shown start and
 * the client state, which sets visibility, labels and disabled states. Rows are rebuilt only when
 * the item table changes, and editing_ marks the row being worked on, which also shows its quick
 * steps.
 */
#include "screens/tech/tech_phone.hpp"

#include <gtkmm/stylecontext.h>

#include "ui/a11y.hpp"
#include "ui/draw.hpp"
#include "ui/tokens.hpp"

namespace velto::screens::tech {

namespace {

using ui::addClass;
using ui::toggleClass;

// Sizes in pixels: the minimum height of a row's line, the square counter buttons, and the height
// of the two dock buttons.
constexpr int ROW_MIN_PX = 68;
constexpr int COUNTER_PX = 56;
constexpr int DOCK_BUTTON_PX = 64;

// Gives a minus or plus button an icon, a spoken name in place of a visible label, a fixed square
// size, and vertical centring in its row.
void counter(ui::Button& button, ui::Glyph glyph, const std::string& name) {
  button.setIcon(glyph);
  button.setAccessibleLabel(name);
  button.set_size_request(COUNTER_PX, COUNTER_PX);
  button.set_valign(Gtk::ALIGN_CENTER);
}

}  // namespace

TechPhone::TechPhone(platform::Executor& clock, live::LiveClient& client,
                     const judge::Acting* acting, PhoneActions actions)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      actions_(std::move(actions)),
      band_("Srážky"),
      starts_(clock, *this),
      sheetConfirm_(client, acting),
      banners_box_(Gtk::ORIENTATION_VERTICAL, ui::space::S_2),
      fail_(ui::Tone::Err, "Srážky se v zařízení nepodařilo uložit; zkuste to znovu."),
      banners_("srážky", acting),
      allConfirmed_(ui::Tone::Info, "Všechny starty jsou potvrzené."),
      bannerConfirm_(client, acting),
      body_(Gtk::ORIENTATION_VERTICAL, ui::space::S_3),
      idle_("Start ještě není na ploše", "Srážky půjde zadat, až bude na ploše.", ui::Glyph::Lock),
      aside_("Start ještě není na ploše", "Srážky půjde zadat, až bude na ploše.",
             ui::Glyph::PauseCircle),
      dnf_(Gtk::ORIENTATION_VERTICAL, ui::space::S_3),
      flag_(ui::Glyph::Flag, 36),
      dnfText_("Nedokončeno (DNF): start se nehodnotí."),
      takeBack_("Vzít DNF zpět", ui::ButtonVariant::Secondary),
      list_(Gtk::ORIENTATION_VERTICAL),
      dock_(Gtk::ORIENTATION_VERTICAL, ui::space::S_2),
      dnfButton_("DNF", ui::ButtonVariant::Danger),
      confirm_("Potvrdit start", ui::ButtonVariant::Primary),
      unstored_(Gtk::ORIENTATION_HORIZONTAL, ui::space::S_2),
      unstoredIcon_(ui::Glyph::CircleAlert),
      unstoredText_("Neuloženo; zkuste to znovu.") {
  // Choosing a start in the sheet closes the sheet before the owner's choose runs.
  band_.signal_clicked().connect([this] { starts_.setOpen(true); });
  starts_.setOnSelect([this](const std::string& entry) {
    starts_.setOpen(false);
    actions_.choose(entry);
  });
  // The sheet carries its own category-confirm control. refresh shows it only while the place is
  // seated.
  sheetConfirm_.setBlock(true);
  starts_.setConfirm(sheetConfirm_);
  pack_start(band_, false, false);

  banners_box_.set_border_width(ui::space::S_2);
  allConfirmed_.setIcon(ui::Glyph::CircleCheck);
  bannerConfirm_.setBlock(true);
  // The all-confirmed banner holds a second category-confirm control. Both controls are refreshed
  // from the same view and state.
  allConfirmed_.setContent(bannerConfirm_);
  banners_box_.pack_start(fail_, false, false);
  banners_box_.pack_start(banners_, false, false);
  banners_box_.pack_start(allConfirmed_, false, false);
  pack_start(banners_box_, false, false);

  dnf_.set_valign(Gtk::ALIGN_CENTER);
  dnf_.set_halign(Gtk::ALIGN_CENTER);
  dnfText_.set_line_wrap(true);
  dnfText_.set_justify(Gtk::JUSTIFY_CENTER);
  takeBack_.setIcon(ui::Glyph::Undo2);
  takeBack_.signalPress().connect([this] { actions_.takeBack(); });
  dnf_.pack_start(flag_, false, false);
  dnf_.pack_start(dnfText_, false, false);
  dnf_.pack_start(takeBack_, false, false);
  // The row list has no list semantics of its own, so it is given the list role and the name
  // "Srážky".
  ui::a11y::setRole(list_, ATK_ROLE_LIST);
  ui::a11y::setName(list_, "Srážky");
  // All four parts are packed here. For a start with work, refresh shows exactly one of them: idle
  // or set-aside when the start is not called, DNF or the list when it is.
  body_.pack_start(idle_, true, true);
  body_.pack_start(aside_, true, true);
  body_.pack_start(dnf_, true, true);
  body_.pack_start(list_, false, false);
  // Scrolls only vertically, so the body keeps to the phone's width.
  scroll_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroll_.set_vexpand(true);
  scroll_.add(body_);
  pack_start(scroll_, true, true);

  addClass(dock_, css::DOCK);
  dnfButton_.setIcon(ui::Glyph::Flag);
  // A third of a phone's width: it never says it works, so no word widens it.
  dnfButton_.setLoadingLabel("");
  dnfButton_.setBlock(true);
  dnfButton_.set_size_request(-1, DOCK_BUTTON_PX);
  confirm_.setIcon(ui::Glyph::Check);
  confirm_.setLoadingLabel("Odesílá se");
  confirm_.setBlock(true);
  confirm_.set_size_request(-1, DOCK_BUTTON_PX);
  dnfButton_.signalPress().connect([this] { actions_.dnf(); });
  confirm_.signalPress().connect([this] { actions_.confirm(); });
  // Three equal columns: DNF takes one and confirm spans two, so confirm gets two thirds of the
  // width.
  buttons_.set_column_homogeneous(true);
  buttons_.set_column_spacing(ui::space::S_2);
  buttons_.attach(dnfButton_, 0, 0, 1, 1);
  buttons_.attach(confirm_, 1, 0, 2, 1);
  reason_.set_xalign(0);
  reason_.set_line_wrap(true);
  addClass(reason_, css::REASON);
  unstoredText_.set_xalign(0);
  addClass(unstored_, "zaru-tone-err");
  unstored_.pack_start(unstoredIcon_, false, false);
  unstored_.pack_start(unstoredText_, true, true);
  // Given the alert role, unlike the reason line above it.
  ui::a11y::setRole(unstored_, ATK_ROLE_ALERT);
  dock_.pack_start(buttons_, false, false);
  dock_.pack_start(reason_, false, false);
  dock_.pack_start(unstored_, false, false);
  pack_start(dock_, false, false);
  dnfButton_.setAccessibleLabel("Nedokončeno (DNF)");
  // Shows every part at first; refresh then hides what the current start does not use.
  show_all_children();
}

// Row boxes are taken out of list_ before rows_ destroys the rows.
TechPhone::~TechPhone() {
  for (auto& row : rows_) list_.remove(row->box);
}

// The table is compared by value with the last one built, so a refresh with the same items keeps
// the rows and their buttons. Any change removes and rebuilds every row.
void TechPhone::buildRows(const shared::SeatView& view) {
  if (view.items == rowItems_) return;
  for (auto& row : rows_) list_.remove(row->box);
  rows_.clear();
  rowItems_ = view.items;
  const SplitItems split = splitItems(view.items);
  for (const auto& item : view.items) {
    auto row = std::make_unique<Row>();
    Row& r = *row;
    r.item = item;
    // Only the item that splitItems picks as quick gets a name button and steps. Other quick-count
    // items become plain rows.
    r.quick = split.quick && split.quick->id == item.id;
    addClass(r.box, css::PHONE_ROW);
    r.line.set_spacing(ui::space::S_2);
    r.line.set_size_request(-1, ROW_MIN_PX);
    r.text.set_valign(Gtk::ALIGN_CENTER);
    // The id is copied so the lambdas below each capture their own string.
    const std::string id = item.id;
    if (r.quick) {
      r.nameButton =
          std::make_unique<ui::Button>(item.name, ui::ButtonVariant::Quiet, ui::ButtonSize::Sm);
      r.nameButton->set_halign(Gtk::ALIGN_START);
      r.nameButton->setAccessibleLabel(item.name + ": rychlé zadání počtu");
      // Pressing the name toggles editing of this row, which shows or hides its steps. redraw is
      // called because the form itself does not change.
      r.nameButton->signalPress().connect([this, id] {
        edit(editing_ == id ? "" : id);
        actions_.redraw();
      });
      r.text.pack_start(*r.nameButton, false, false);
    } else {
      r.name.setContent(item.name);
      r.name.set_xalign(0);
      r.name.set_line_wrap(true);
      addClass(r.name, css::ITEM_NAME);
      r.text.pack_start(r.name, false, false);
    }
    r.rate.setContent(rateText(item, r.quick));
    r.rate.set_xalign(0);
    addClass(r.rate, css::RATE);
    r.text.pack_start(r.rate, false, false);
    counter(r.minus, ui::Glyph::Minus, item.name + ": méně");
    counter(r.plus, ui::Glyph::Plus, item.name + ": více");
    // Both counters mark the row as edited before sending the step. The form clamps the result to
    // 0 and MAX_COUNT, and refresh disables minus at 0.
    r.minus.signalPress().connect([this, id] {
      edit(id);
      actions_.add(id, -1);
    });
    r.plus.signalPress().connect([this, id] {
      edit(id);
      actions_.add(id, 1);
    });
    r.line.pack_start(r.text, true, true);
    r.line.pack_start(r.minus, false, false);
    // A per-second item shows its count on a button that opens the seconds entry, in place of a
    // plain count label. refresh sets that button's text.
    if (item.unit == "second") {
      r.seconds = std::make_unique<ui::Button>("0 s", ui::ButtonVariant::Quiet);
      r.seconds->set_valign(Gtk::ALIGN_CENTER);
      r.seconds->setAccessibleLabel(item.name + ": upravit");
      r.seconds->setLoadingLabel("");
      r.seconds->signalPress().connect([this, item] {
        edit(item.id);
        actions_.editSeconds(item);
      });
      r.line.pack_start(*r.seconds, false, false);
    } else {
      // At least 48 pixels wide, so short counts all take the same width.
      r.count.set_size_request(48, -1);
      addClass(r.count, css::COUNT);
      r.line.pack_start(r.count, false, false);
    }
    r.line.pack_start(r.plus, false, false);
    r.box.pack_start(r.line, false, false);
    if (r.quick) {
      r.steps.set_spacing(ui::space::S_2);
      r.steps.set_homogeneous(true);
      r.steps.set_margin_bottom(ui::space::S_2);
      ui::a11y::setRole(r.steps, ATK_ROLE_PANEL);
      ui::a11y::setName(r.steps, "Rychlé zadání počtu: " + item.name);
      // One button for each QUICK_STEPS value, each adding that many at once. For example, "+5"
      // calls add(id, 5).
      for (std::int64_t n : QUICK_STEPS) {
        auto step = std::make_unique<ui::Button>("+" + std::to_string(n),
                                                 ui::ButtonVariant::Secondary, ui::ButtonSize::Sm);
        step->setBlock(true);
        // It never works long enough to say so; its width is its own word's.
        step->setLoadingLabel("");
        step->setAccessibleLabel(item.name + ": přidat " + std::to_string(n));
        step->signalPress().connect([this, id, n] { actions_.add(id, n); });
        r.steps.pack_start(*step, true, true);
        r.stepButtons.push_back(std::move(step));
      }
      r.box.pack_start(r.steps, false, false);
    }
    list_.pack_start(r.box, false, false);
    // The row is packed after the constructor's show_all_children has run, so it has to be shown
    // on its own.
    r.box.show_all();
    rows_.push_back(std::move(row));
  }
}

// An empty id clears the editing row. editing_ is then empty, so no row matches it.
void TechPhone::edit(const std::string& item) {
  if (item.empty()) {
    editing_.reset();
  } else {
    editing_ = item;
  }
}

// work needs a shown start and a seated place; open also needs a call time and no DNF. The band,
// sheet and banners are set before the early return, so they stay current even when there is no
// work.
void TechPhone::refresh(const shared::SeatView& view, const StartShown& shown,
                        const live::ClientState& state) {
  const shared::SeatEntry* entry = shown.entry;
  const std::optional<std::string> chosen =
      entry ? std::optional<std::string>(entry->entry) : std::nullopt;
  const bool work = entry && view.seated;
  const DeductionsState& s = shown.state;
  const bool dnf = entry && entry->dnf.value_or(false);
  const bool open = work && s.called && !dnf;

  // Without work, the band shows an en dash and no line.
  band_.setStart(view, chosen, work ? phoneBandFigure(*entry, s.total) : std::string("\u2013"),
                 work ? std::optional<std::string>(phoneBandLine(*entry, *shown.form, view.items))
                      : std::nullopt);
  starts_.setView(view, chosen, [](const shared::SeatEntry& e) { return entryState(e); });
  sheetConfirm_.setView(view, state);
  sheetConfirm_.set_visible(view.seated);

  fail_.set_visible(work && s.failed);
  banners_.setView(view);
  // The all-confirmed banner shows while the place is seated, may confirm the category, and has
  // not done so yet.
  const bool allDone = view.seated && view.can_confirm && !view.confirmed;
  allConfirmed_.set_visible(allDone);
  bannerConfirm_.setView(view, state);

  scroll_.set_visible(work);
  dock_.set_visible(work);
  // Without work nothing below is touched, so the hidden body and dock keep their last settings.
  if (!work) return;

  const bool aside = entry->set_aside.value_or(false);
  idle_.set_visible(!s.called && !aside);
  aside_.set_visible(!s.called && aside);
  dnf_.set_visible(s.called && dnf);
  // Taking back a DNF waits while the place is locked or a command is being sent.
  takeBack_.setDisabled(s.locked || s.sending);
  // buildRows runs before the loop so that rows_ matches view.items.
  buildRows(view);
  list_.set_visible(open);
  for (auto& row : rows_) {
    const std::int64_t count = shown.form->count(row->item.id);
    const bool editing = editing_ == row->item.id;
    toggleClass(row->box, css::PHONE_ROW_EDITING, editing);
    // Minus is disabled at 0, while plus is disabled only by the lock; the upper bound is left to
    // the form's clamp.
    row->minus.setDisabled(s.locked || count <= 0);
    row->plus.setDisabled(s.locked);
    if (row->seconds) {
      row->seconds->setLabel(std::to_string(count) + " s");
      row->seconds->setDisabled(s.locked);
    } else {
      row->count.set_text(std::to_string(count));
      ui::a11y::setName(row->count, "Počet: " + std::to_string(count));
    }
    if (row->nameButton) {
      row->nameButton->setDisabled(s.locked);
      // The quick steps show only on the row being edited.
      row->steps.set_visible(editing);
      for (auto& step : row->stepButtons) step->setDisabled(s.locked);
    }
  }

  const bool confirmed = entry->tech && entry->tech->confirmed;
  dnfButton_.setPressed(dnf);
  // DNF can be pressed only for a called start, and not while the place is locked or a command is
  // sending. A start already marked DNF shows the button pressed, and a press then takes the DNF
  // back.
  dnfButton_.setDisabled(s.locked || s.sending || !s.called);
  confirm_.setLoading(s.sending);
  // While a command is sending, the confirm button is left enabled and shows its loading state.
  // Otherwise it needs an open start that the form may confirm.
  confirm_.setDisabled(!s.sending && (!open || !s.canConfirm));
  const auto why = confirmReason(s.called, dnf, s.locked, confirmed, s.changed, s.sending);
  reason_.setContent(why.value_or(""));
  // The reason line shows only for an open start; for idle, set-aside and DNF starts the body's
  // panel covers it.
  reason_.set_visible(open && why.has_value());
  // By this point work is true, so this dock line and the fail banner follow the same failed flag.
  unstored_.set_visible(s.failed);
}

}  // namespace velto::screens::tech
