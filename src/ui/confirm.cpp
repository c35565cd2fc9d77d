/*
 * Holds at most one open question in a region's dialog: `confirm` fills and opens the dialog,
 * `cancel` and `accept` are the dialog's two ways out, and `finish` closes it and calls the stored
 * answer once. `question_` counts questions, and `alive_` is shared with any running work, so a
 * late settle is dropped if the provider is gone, the question was replaced or it was already
 * answered.
 */
#include "ui/confirm.hpp"

#include <stdexcept>

#include "ui/state_words.hpp"

namespace velto::ui {

namespace {
constexpr const char* PROVIDER_KEY = "velto-confirm-provider";
}

ConfirmProvider::ConfirmProvider()
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), dialog_([this] { cancel(); }) {
  // `of` finds the provider by walking up from a widget to the first one tagged with this key.
  set_data(PROVIDER_KEY, this);
}

ConfirmProvider::~ConfirmProvider() {
  *alive_ = false;
}

ConfirmProvider& ConfirmProvider::of(Gtk::Widget& widget) {
  for (Gtk::Widget* w = &widget; w; w = w->get_parent()) {
    if (auto* provider = static_cast<ConfirmProvider*>(w->get_data(PROVIDER_KEY))) return *provider;
  }
  throw std::logic_error("confirm asked outside a ConfirmProvider");
}

void ConfirmProvider::confirm(ConfirmOptions options, std::function<void(bool)> answer) {
  // Another open question is answered no and replaced.
  if (answer_) {
    // The answer is cleared before the old callback runs, so it cannot be called twice.
    auto before = std::move(answer_);
    answer_ = nullptr;
    before(false);
  }
  ++question_;
  options_ = std::move(options);
  answer_ = std::move(answer);
  dialog_.setTitle(options_.title);
  dialog_.setBody(options_.body);
  dialog_.setLabels(options_.confirmLabel, options_.cancelLabel);
  dialog_.setTone(options_.tone);
  dialog_.setBusy(false);
  dialog_.setError({});
  dialog_.setOnConfirm([this] { accept(); });
  if (!dialog_.shown()) dialog_.setOpen(true, *this);
}

void ConfirmProvider::cancel() {
  // While the work runs, both cancelling and confirming again are ignored until it settles.
  if (!answer_ || dialog_.busy()) return;
  finish(false);
}

void ConfirmProvider::accept() {
  if (!answer_ || dialog_.busy()) return;
  if (!options_.onConfirm) {
    finish(true);
    return;
  }
  dialog_.setBusy(true);
  dialog_.setError({});
  const uint64_t question = question_;
  std::weak_ptr<bool> alive = alive_;
  options_.onConfirm([this, question, alive](std::exception_ptr failure) {
    if (alive.expired() || question != question_ || !answer_) return;
    if (!failure) {
      finish(true);
      return;
    }
    dialog_.setError(errorMessage(failure));
    // A suspended region asks again here and the question is answered no.
    dialog_.setBusy(false);
  });
}

void ConfirmProvider::finish(bool yes) {
  // The answer is moved out first, so an answer that opens a new question keeps that question.
  auto answer = std::move(answer_);
  answer_ = nullptr;
  dialog_.setBusy(false);
  dialog_.setOpen(false, *this);
  if (answer) answer(yes);
}

}  // namespace velto::ui
