#pragma once

// `ConfirmProvider` and `confirm`: a yes-or-no question in the region's one
// dialog. The confirmed work runs inside the open dialog and its failure is
// shown there; nothing is closed or answered behind the person's back.

#include <gtkmm/box.h>

#include <cstdint>
#include <exception>
#include <functional>

#include "ui/dialog.hpp"
#include "ui/strings.hpp"

namespace velto::ui {

// The work reports once, with no failure for success.
using ConfirmSettle = std::function<void(std::exception_ptr)>;
using ConfirmWork = std::function<void(ConfirmSettle)>;

struct ConfirmOptions {
  Glib::ustring title;
  Glib::ustring body;
  Glib::ustring confirmLabel = S.confirm;
  Glib::ustring cancelLabel = S.cancel;
  DialogTone tone = DialogTone::Primary;
  ConfirmWork onConfirm;
};

// Wraps a region; screens inside ask through `ConfirmProvider::of`.
class ConfirmProvider : public Gtk::Box {
 public:
  ConfirmProvider();
  ~ConfirmProvider() override;

  // The provider above `widget`; asking without one is a programming error
  // and throws std::logic_error.
  static ConfirmProvider& of(Gtk::Widget& widget);

  // Opens the question; `answer` gets true once confirmed and the work, if
  // any, succeeded, or false when cancelled or replaced by another question.
  void confirm(ConfirmOptions options, std::function<void(bool)> answer);

  Dialog& dialog() { return dialog_; }
  bool open() const { return static_cast<bool>(answer_); }

 private:
  void cancel();
  void accept();
  void finish(bool yes);

  Dialog dialog_;
  ConfirmOptions options_;
  std::function<void(bool)> answer_;
  uint64_t question_ = 0;
  // Settles of work still running check it, so none reaches a gone provider.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace velto::ui
