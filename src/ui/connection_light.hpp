#pragma once

// `ConnectionLight`: the device's connection, told by icon, word and colour.

#include <glibmm/extraclassinit.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include "ui/a11y.hpp"
#include "ui/state_words.hpp"
#include "ui/turning_icon.hpp"

namespace velto::ui {

inline constexpr int LIGHT_TURN_MS = 1400;

Glyph lightGlyph(LightState state);

class ConnectionLight : public Glib::ExtraClassInit, public Gtk::Box {
 public:
  explicit ConnectionLight(LightState state = LightState::Connecting);

  void setState(LightState state);
  LightState state() const { return state_; }
  // On the dark rail of the status bar.
  void setOnBar(bool onBar);
  // Only the icon shows; the word is still read.
  void setFolded(bool folded);
  bool folded() const { return folded_; }

  const TurningIcon& icon() const { return icon_; }
  const Gtk::Label& word() const { return word_; }

 protected:
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;

 private:
  void refresh();

  TurningIcon icon_;
  Gtk::Label word_;
  a11y::VisuallyHidden hidden_;
  LightState state_;
  bool folded_ = false;
};

}  // namespace velto::ui
