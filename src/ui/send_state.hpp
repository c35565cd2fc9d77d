#pragma once

// `SendState`: how much of what this device typed is still on its way. It is
// no live region: it changes with every command, and the bar's notices
// announce what matters.

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include "ui/a11y.hpp"
#include "ui/state_words.hpp"
#include "ui/turning_icon.hpp"

namespace velto::ui {

inline constexpr int SEND_TURN_MS = 1200;
inline constexpr double SEND_WIDTH_EM = 10.5;
inline constexpr double SEND_NARROW_WIDTH_EM = 3.5;

// The px of one em of a widget's own font.
double emPx(const Gtk::Widget& widget);

class SendState : public Gtk::Box {
 public:
  SendState(int sending = 0, int saved = 0);

  void setCounts(int sending, int saved);
  SendKind kind() const { return words_.kind; }
  const SendWords& words() const { return words_; }
  // Only the count stays visible, the words still read.
  void setNarrow(bool narrow);
  bool narrow() const { return narrow_; }

  const TurningIcon& icon() const { return icon_; }
  const Gtk::Label& visibleText() const { return text_; }
  const a11y::VisuallyHidden& hiddenText() const { return hidden_; }

 protected:
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;

 private:
  void refresh();

  TurningIcon icon_;
  a11y::VisuallyHidden hidden_;
  Gtk::Label text_;
  SendWords words_;
  bool narrow_ = false;
};

}  // namespace velto::ui
