/*
 * Runs the technical judge's seat: it reads the seat's view and the live client state, keeps one
 * deductions form for the chosen start, and turns the judge's presses into commands. relayout()
 * chooses between the phone layout (TechPhone) and the rail, centre and summary body, which it
 * stands upright when the portrait query matches. refresh() then redraws whichever layout is shown
 * from shown(). Counting changes the form locally. Confirm, DNF and taking DNF back spawn tasks in
 * scope_ that send through the form, and each refreshes afterwards only while that form is still
 * the current one.
 */
#include "screens/tech/tech_judge_screen.hpp"

#include <gtkmm/stylecontext.h>
#include <gtkmm/viewport.h>

#include <utility>

#include "live/store.hpp"
#include "ui/a11y.hpp"
#include "ui/confirm.hpp"
#include "ui/tokens.hpp"

namespace velto::screens::tech {

namespace {

// Landscape widths of the start rail and the summary. The narrow landscape query picks the smaller
// pair; upright, both take -1 and follow the layout.
constexpr int RAIL_PX = 250;
constexpr int RAIL_NARROW_PX = 212;
constexpr int SUMMARY_PX = 286;
constexpr int SUMMARY_NARROW_PX = 276;
// The most the landscape layout holds a window to: a window turned upright
// passes through narrower landscape sizes before the layout stands upright,
// and a layout that held it at its own width would keep it there.
constexpr int LANDSCAPE_HOLD_PX = 360;

}  // namespace

TechJudgeScreen::TechJudgeScreen(platform::Executor& clock, live::LiveClient& client,
                                 std::optional<judge::Acting> acting)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      clock_(clock),
      client_(client),
      acting_(std::move(acting)),
      state_(client.state()),
      read_(clock, client, judge::seatPath(acting_ ? &*acting_ : nullptr), state_.position),
      form_(std::make_shared<DeductionsForm>()),
      frame_(acting_ ? &*acting_ : nullptr),
      style_(*this, techCss),
      content_(Gtk::ORIENTATION_VERTICAL),
      body_(Gtk::ORIENTATION_HORIZONTAL),
      centre_(Gtk::ORIENTATION_VERTICAL),
      summary_([this] { confirm(); }, [this] { pressDnf(); }),
      seconds_(clock,
               [this](const shared::DeductionItem& item, std::int64_t n) {
                 // A save that arrives with no view or no chosen start is dropped. Otherwise the
                 // seconds replace the item's count through set(), unlike the tiles, which go
                 // through add().
                 if (!view() || !entry()) return;
                 form_->set(item.id, n);
                 refresh();
               }),
      phoneQuery_(*this),
      portrait_(*this, ui::PORTRAIT_QUERY),
      narrow_(*this, NARROW_LANDSCAPE_QUERY) {
  set_vexpand(true);
  // Failures of spawned tasks are dropped here; the DNF task hands its own failure to the confirm
  // dialog through settle.
  scope_.onError([](std::exception_ptr) {});
  // The note typed in the acting band goes with every command sent from here.
  if (acting_ && acting_->setNote) {
    // The wrapper captures the original setter by value, records the note in acting_ first, and
    // then passes it on.
    acting_->setNote = [this, tell = acting_->setNote](std::string note) {
      acting_->note = note;
      tell(std::move(note));
    };
  }
  frame_.setContent(content_);
  pack_start(frame_, Gtk::PACK_EXPAND_WIDGET);

  ui::a11y::setRole(railScroll_, ATK_ROLE_LANDMARK);
  ui::a11y::setName(railScroll_, "Starty");
  railScroll_.get_style_context()->add_class(css::STRIP);
  railScroll_.add(rail_);
  rail_.setOnSelect([this](const std::string& e) { choose(e); });
  centre_.set_hexpand(true);
  // The centre takes what is left; the summary keeps its width whatever
  // its buttons would spread to.
  summary_.set_hexpand(false);
  body_.pack_start(railScroll_, false, false);
  body_.pack_start(centre_, true, true);
  body_.pack_start(summary_, false, false);
  // The external policy shows no scrollbars yet does not force the window to the body's size, so
  // the body can be larger than the window.
  bodyScroll_.set_policy(Gtk::POLICY_EXTERNAL, Gtk::POLICY_EXTERNAL);
  bodyScroll_.add(body_);
  if (auto* viewport = dynamic_cast<Gtk::Viewport*>(bodyScroll_.get_child())) {
    viewport->set_shadow_type(Gtk::SHADOW_NONE);
  }

  frame_.show_all();
  readSub_ = read_.subscribe([this] { onView(); });
  stateSub_ = client_.subscribe([this](const live::ClientState& s) { onState(s); });
  phoneQuery_.signalChanged().connect([this](bool) { relayout(); });
  portrait_.signalChanged().connect([this](bool) { relayout(); });
  narrow_.signalChanged().connect([this](bool) { relayout(); });
  // Runs once here so the screen draws what has already been read instead of waiting for the first
  // change.
  onView();
}

void TechJudgeScreen::get_preferred_width_vfunc(int& minimum, int& natural) const {
  Gtk::Box::get_preferred_width_vfunc(minimum, natural);
  // In landscape the reported minimum is at most LANDSCAPE_HOLD_PX: a body that needs 800 px still
  // reports 360.
  if (!portrait_.matches()) minimum = std::min(minimum, LANDSCAPE_HOLD_PX);
}

TechJudgeScreen::~TechJudgeScreen() {
  // The subscriptions go first so that no callback reaches the screen while it comes apart.
  // Cancelling scope_ stops tasks that still hold a raw pointer to this screen.
  readSub_.reset();
  stateSub_.reset();
  seconds_.close();
  scope_.cancel();
}

std::optional<std::string> TechJudgeScreen::chosen() const {
  return chosen_.entry(view());
}

// Searches the view's entries for the chosen id. It returns null when there is no view, no choice,
// or the id is no longer in the list.
const shared::SeatEntry* TechJudgeScreen::entry() const {
  const auto* v = view();
  const auto id = chosen();
  if (!v || !id) return nullptr;
  for (const auto& e : v->entries) {
    if (e.entry == *id) return &e;
  }
  return nullptr;
}

StartShown TechJudgeScreen::shown() const {
  StartShown out{view(), entry(), form_.get(), {}};
  if (out.view && out.entry) {
    out.state =
        deductionsState(*out.view, *out.entry, *form_, state_, judge::actingStation(acting()));
  }
  return out;
}

void TechJudgeScreen::onState(const live::ClientState& state) {
  state_ = state;
  read_.setPosition(state.position);
  refresh();
}

void TechJudgeScreen::onView() {
  frame_.setView(view(), read_.error());
  relayout();
}

void TechJudgeScreen::choose(const std::string& e) {
  chosen_.choose(view(), e);
  refresh();
}

void TechJudgeScreen::relayout() {
  const auto* v = view();
  // Nothing is laid out until the view has a category; each later view change calls relayout
  // again.
  if (!v || !v->category) return;
  // The phone layout replaces the header and the body entirely. The TechPhone is built once and
  // kept for as long as the phone query matches.
  if (phoneQuery_.matches()) {
    if (header_) content_.remove(*header_);
    header_.reset();
    if (bodyScroll_.get_parent()) content_.remove(bodyScroll_);
    if (!phone_) {
      phone_ = std::make_unique<TechPhone>(
          clock_, client_, acting(),
          PhoneActions{[this](const std::string& item, std::int64_t n) { count(item, n); },
                       [this](const shared::DeductionItem& item) {
                         seconds_.open(item, form_->count(item.id), *this);
                       },
                       [this] { confirm(); }, [this] { pressDnf(); }, [this] { takeBack(); },
                       [this](const std::string& e) { choose(e); }, [this] { refresh(); }});
      content_.pack_start(*phone_, Gtk::PACK_EXPAND_WIDGET);
      phone_->show();
    }
    refresh();
    return;
  }
  if (phone_) content_.remove(*phone_);
  phone_.reset();
  const bool portrait = portrait_.matches();
  const bool narrow = narrow_.matches();
  if (!header_) {
    header_ = std::make_unique<judging::SeatHeader>(client_, "srážky", acting());
    content_.pack_start(*header_, Gtk::PACK_SHRINK);
    header_->show();
  }
  header_->setPortrait(portrait);
  if (!bodyScroll_.get_parent()) {
    content_.pack_start(bodyScroll_, Gtk::PACK_EXPAND_WIDGET);
    bodyScroll_.show_all();
  }
  // Upright the rail is a strip of bibs on top and the summary lies across
  // the bottom.
  body_.set_orientation(portrait ? Gtk::ORIENTATION_VERTICAL : Gtk::ORIENTATION_HORIZONTAL);
  rail_.set_orientation(portrait ? Gtk::ORIENTATION_HORIZONTAL : Gtk::ORIENTATION_VERTICAL);
  railScroll_.set_policy(portrait ? Gtk::POLICY_AUTOMATIC : Gtk::POLICY_NEVER,
                         portrait ? Gtk::POLICY_NEVER : Gtk::POLICY_AUTOMATIC);
  // Example: narrow landscape gives the rail 212 px and the summary 276 px; upright, both request
  // -1.
  railScroll_.set_size_request(portrait ? -1 : (narrow ? RAIL_NARROW_PX : RAIL_PX), -1);
  summary_.set_size_request(portrait ? -1 : (narrow ? SUMMARY_NARROW_PX : SUMMARY_PX), -1);
  summary_.setPortrait(portrait, narrow);
  if (deductions_) deductions_->setOneColumn(narrow);
  refresh();
}

void TechJudgeScreen::refresh() {
  const auto* v = view();
  if (!v || !v->category) return;
  const shared::SeatEntry* e = entry();
  // The form of a start lives under its key: another start or a newer sheet
  // starts from what is stored.
  if (e) {
    // Choosing another start, or a key change for the same start, rebuilds the form from the
    // entry. The open seconds dialog is closed so it cannot save into the new form, and the phone
    // forgets what it was editing.
    if (form_->key() != deductionsKey(*e)) {
      form_ = std::make_shared<DeductionsForm>(*e);
      seconds_.close();
      if (phone_) phone_->forgetEditing();
    }
  } else if (!form_->key().empty()) {
    // With no start chosen, a form still holding a key is swapped for an empty one.
    form_ = std::make_shared<DeductionsForm>();
  }
  const StartShown s = shown();
  if (phone_) {
    phone_->refresh(*v, s, state_);
    return;
  }
  if (!header_) return;
  header_->setView(*v, state_);
  const bool portrait = portrait_.matches();
  // The body is hidden while the view is not seated; the rail below is still updated.
  bodyScroll_.set_visible(v->seated);
  rail_.setView(*v, chosen(), [](const shared::SeatEntry& x) { return entryState(x); });
  for (auto& row : rail_.rows()) {
    // In a rail 250 px wide the word goes under the title, where it has
    // the row's width instead of breaking inside a word.
    if (row->chip.get_parent() == &row->content) {
      auto* text = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, ui::space::S_1);
      text->set_valign(Gtk::ALIGN_CENTER);
      row->content.remove(row->title);
      row->content.remove(row->chip);
      text->pack_start(row->title, false, false);
      text->pack_start(row->chip, false, false);
      row->chip.set_halign(Gtk::ALIGN_START);
      row->content.pack_start(*text, true, true);
      text->show();
    }
    // The strip shows only the chosen start's title and word.
    const bool show = !portrait || (e && row->entry == e->entry);
    row->title.set_visible(show);
    row->chip.set_visible(show);
    // Upright, a bib button is 72 px wide; in landscape it takes the list row height.
    row->button.set_size_request(portrait ? 72 : -1, portrait ? -1 : ui::size::ROW_LIST);
  }
  const std::string itemsFor = e ? e->entry : std::string();
  // Without a chosen start, the centre is destroyed and the summary is hidden.
  if (!e) {
    if (deductions_) centre_.remove(*deductions_);
    deductions_.reset();
    summary_.hide();
    return;
  }
  // The centre is built per start, so a seconds dialog or a tile's focus of
  // one start never reaches another.
  if (!deductions_ || deductionsFor_ != itemsFor) {
    if (deductions_) centre_.remove(*deductions_);
    deductions_ = std::make_unique<Deductions>(
        *v, DeductionsActions{[this](const std::string& item, std::int64_t n) { count(item, n); },
                              [this](const shared::DeductionItem& item) {
                                seconds_.open(item, form_->count(item.id), *this);
                              },
                              [this] { takeBack(); }});
    deductionsFor_ = itemsFor;
    deductions_->setOneColumn(narrow_.matches());
    centre_.pack_start(*deductions_, true, true);
    deductions_->show();
  }
  deductions_->refresh(s);
  summary_.show();
  summary_.refresh(s, s.state.sending);
}

void TechJudgeScreen::count(const std::string& item, std::int64_t n) {
  // With no start chosen, the press is dropped.
  if (!entry()) return;
  form_->add(item, n);
  refresh();
}

void TechJudgeScreen::confirm() {
  const auto* v = view();
  const auto* e = entry();
  if (!v || !e) return;
  const StartShown s = shown();
  // Confirming needs a called start that is not marked DNF and a state that allows confirming;
  // otherwise the press does nothing.
  if (!s.state.called || e->dnf.value_or(false) || !s.state.canConfirm) return;
  // The task gets the form by shared pointer and copies of the view and the entry, so all of them
  // last through the await. It refreshes afterwards only while that form is still form_, since
  // choosing another start or a new key would have replaced it.
  scope_.spawn([](std::shared_ptr<DeductionsForm> form, live::LiveClient& client,
                  shared::SeatView view, shared::SeatEntry entry, nlohmann::json acting,
                  TechJudgeScreen* self) -> platform::Task<void> {
    co_await form->confirm(client, view, entry, std::move(acting));
    if (self->form_ == form) self->refresh();
  }(form_, client_, *v, *e, judge::actingData(acting()), this));
  refresh();
}

void TechJudgeScreen::takeBack() {
  const auto* e = entry();
  // Taking back applies only to a start marked DNF, and it is refused while the state is locked or
  // sending.
  if (!e || !e->dnf.value_or(false)) return;
  const StartShown s = shown();
  if (s.state.locked || s.state.sending) return;
  scope_.spawn([](std::shared_ptr<DeductionsForm> form, live::LiveClient& client,
                  shared::SeatEntry entry, nlohmann::json acting,
                  TechJudgeScreen* self) -> platform::Task<void> {
    co_await form->dnf(client, entry, false, std::move(acting));
    if (self->form_ == form) self->refresh();
  }(form_, client_, *e, judge::actingData(acting()), this));
  refresh();
}

void TechJudgeScreen::pressDnf() {
  const auto* v = view();
  const auto* e = entry();
  if (!v || !e) return;
  const StartShown s = shown();
  if (s.state.locked || s.state.sending || !s.state.called) return;
  // When dnfPress says the press takes a DNF back, it goes straight to takeBack() without a
  // dialog.
  if (dnfPress(*e) == DnfPress::TakeBack) {
    takeBack();
    return;
  }
  const DnfDialogWords words = dnfDialogWords(*v, *e);
  ui::ConfirmOptions options;
  options.title = words.title;
  options.body = words.text;
  options.confirmLabel = words.confirm;
  options.tone = ui::DialogTone::Danger;
  // The handler holds the form and the entry from the moment the dialog opened, so it sends for
  // that start even if another start is chosen in the meantime.
  options.onConfirm = [this, form = form_, entry = *e](ui::ConfirmSettle settle) {
    scope_.spawn([](std::shared_ptr<DeductionsForm> form, live::LiveClient& client,
                    shared::SeatEntry entry, nlohmann::json acting,
                    ui::ConfirmSettle settle) -> platform::Task<void> {
      // Cancellation is rethrown to end the task. Any other failure is handed to settle, and
      // success settles with nullptr.
      try {
        co_await form->dnf(client, entry, true, std::move(acting));
      } catch (const platform::Cancelled&) {
        throw;
      } catch (...) {
        settle(std::current_exception());
        co_return;
      }
      settle(nullptr);
    }(form, client_, entry, judge::actingData(acting()), std::move(settle)));
  };
  // The dialog's result is not used here; the send happens in onConfirm.
  frame_.confirm(std::move(options), [](bool) {});
}

}  // namespace velto::screens::tech
