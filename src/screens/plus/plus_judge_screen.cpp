/*
 * Runs the plus judge's screen from two live sources: `read_`, which carries the seat view, and
 * the client's state in `state_`. `onView` keeps one shared `PlusSheet` for each category and
 * builds a fresh one when the category changes. `relayout` then shows either the phone flow or the
 * header and table around that sheet, depending on `phoneQuery_`. `onState` passes each new state
 * to the sheet and to whichever widgets exist. `submit` runs the sheet's submit in `scope_` and
 * refreshes the widgets.
 */
#include "screens/plus/plus_judge_screen.hpp"

#include <utility>

namespace velto::screens::plus {

PlusJudgeScreen::PlusJudgeScreen(platform::Executor& clock, live::LiveClient& client,
                                 std::optional<judge::Acting> acting)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      clock_(clock),
      client_(client),
      acting_(std::move(acting)),
      state_(client.state()),
      read_(clock, client, judge::seatPath(acting_ ? &*acting_ : nullptr), state_.position),
      frame_(acting_ ? &*acting_ : nullptr),
      content_(Gtk::ORIENTATION_VERTICAL, 0),
      phoneQuery_(*this),
      portrait_(*this, ui::PORTRAIT_QUERY) {
  set_vexpand(true);
  // The note typed in the acting band goes with every score sent from here.
  if (acting_ && acting_->setNote) {
    // The previous callback is kept as `tell`. The note is stored in acting_ and given to the
    // sheet if one exists, then passed on.
    acting_->setNote = [this, tell = acting_->setNote](std::string note) {
      acting_->note = note;
      if (sheet_) sheet_->setNote(note);
      tell(std::move(note));
    };
  }
  frame_.setContent(content_);
  pack_start(frame_, Gtk::PACK_EXPAND_WIDGET);
  frame_.show();
  readSub_ = read_.subscribe([this] { onView(); });
  stateSub_ = client_.subscribe([this](const live::ClientState& s) { onState(s); });
  phoneQuery_.signalChanged().connect([this](bool) { relayout(); });
  portrait_.signalChanged().connect([this](bool) {
    if (header_) header_->setPortrait(portrait_.matches());
  });
  // A view that read_ already holds is shown without waiting for the first notification.
  onView();
}

PlusJudgeScreen::~PlusJudgeScreen() {
  // Both subscriptions end before scope_ and the widgets go, so no callback reaches a member that
  // is being torn down.
  readSub_.reset();
  stateSub_.reset();
}

void PlusJudgeScreen::onState(const live::ClientState& state) {
  state_ = state;
  read_.setPosition(state.position);
  if (sheet_) sheet_->setState(state);
  if (header_ && read_.view()) header_->setView(*read_.view(), state_);
  if (table_) table_->refresh();
  if (phone_) phone_->refresh(state_);
}

void PlusJudgeScreen::onView() {
  const auto view = read_.view();
  frame_.setView(view.get(), read_.error());
  // Without a view or a category, only the frame changes, and any existing sheet is kept.
  if (!view || !view->category) return;
  // One sheet is one category: another category starts from nothing typed.
  if (!sheet_ || sheetCategory_ != view->category) {
    // The table and the phone flow hold the old sheet, so they go; relayout() builds them again
    // around the new one. The header does not hold the sheet and stays.
    table_.reset();
    phone_.reset();
    sheet_ = std::make_shared<judge::PlusSheet>(view, acting_);
    sheet_->setState(state_);
    sheetCategory_ = view->category;
    relayout();
    return;
  }
  sheet_->setView(view);
  relayout();
}

void PlusJudgeScreen::relayout() {
  const auto view = read_.view();
  if (!sheet_ || !view) return;
  const bool phone = phoneQuery_.matches();
  // Each switch removes the other layout's widgets before building its own.
  if (phone) {
    if (table_) content_.remove(*table_);
    table_.reset();
    if (header_) content_.remove(*header_);
    header_.reset();
    if (!phone_) {
      phone_ = std::make_unique<PlusPhone>(clock_, client_, sheet_, acting_ ? &*acting_ : nullptr,
                                           [this](const std::string& e) { submit(e); });
      content_.pack_start(*phone_, Gtk::PACK_EXPAND_WIDGET);
      phone_->show();
    }
    phone_->refresh(state_);
    return;
  }
  if (phone_) content_.remove(*phone_);
  phone_.reset();
  if (!header_) {
    header_ =
        std::make_unique<judging::SeatHeader>(client_, "hodnocení", acting_ ? &*acting_ : nullptr);
    content_.pack_start(*header_, Gtk::PACK_SHRINK);
    header_->show();
    header_->setPortrait(portrait_.matches());
  }
  header_->setView(*view, state_);
  // The table exists only while the view is seated; otherwise just the header remains.
  if (view->seated) {
    if (!table_) {
      table_ =
          std::make_unique<ScoreSheet>(clock_, sheet_, [this](const std::string& e) { submit(e); });
      content_.pack_start(*table_, Gtk::PACK_EXPAND_WIDGET);
      table_->show();
    }
    table_->refresh();
  } else if (table_) {
    content_.remove(*table_);
    table_.reset();
  }
}

void PlusJudgeScreen::submit(const std::string& entry) {
  if (!sheet_) return;
  // The lambda has no captures, so the coroutine keeps its own copies of the sheet, client
  // reference, entry and pointer in its frame. An in-flight submit therefore holds the sheet it
  // started with.
  scope_.spawn([](std::shared_ptr<judge::PlusSheet> sheet, live::LiveClient& client, std::string e,
                  PlusJudgeScreen* self) -> platform::Task<void> {
    co_await sheet->submit(client, e);
    // Still this screen's sheet: show what came of it.
    if (self->sheet_ == sheet) {
      if (self->table_) self->table_->refresh();
      if (self->phone_) self->phone_->refresh(self->state_);
    }
  }(sheet_, client_, entry, this));
  // The widgets refresh right after the spawn, and again when the submit ends.
  if (table_) table_->refresh();
  if (phone_) phone_->refresh(state_);
}

}  // namespace velto::screens::plus
