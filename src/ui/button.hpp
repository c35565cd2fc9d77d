#pragma once

// `Button`: every action in the hall.

#include <glibmm/extraclassinit.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/stack.h>
#include <sigc++/signal.h>

#include <optional>

#include "ui/a11y.hpp"
#include "ui/icons.hpp"
#include "ui/strings.hpp"
#include "ui/wrap_width.hpp"

namespace velto::ui {

enum class ButtonVariant { Primary, Secondary, Quiet, Danger, Inverse };
enum class ButtonSize { Sm, Md, Lg, Hero };

// The control itself, for the rare caller that must reach it (a dialog gives
// its confirm button the first focus).
class ButtonControl : public Glib::ExtraClassInit, public Gtk::Button {
 public:
  ButtonControl();
};

// A column: the button, and under it the reason it is disabled. The button
// acts only through its press signal. Its normal and its working content
// share one cell that is as wide as the wider of the two, so starting or
// stopping work never changes its width; a status line that only a screen
// reader meets carries the working label while it works.
class Button : public Gtk::Box {
 public:
  explicit Button(const Glib::ustring& label = {}, ButtonVariant variant = ButtonVariant::Secondary,
                  ButtonSize size = ButtonSize::Md);

  void setLabel(const Glib::ustring& label);
  void setVariant(ButtonVariant variant);
  void setSize(ButtonSize size);
  // Present makes it a toggle.
  void setPressed(std::optional<bool> pressed);
  void setLoading(bool loading);
  void setLoadingLabel(const Glib::ustring& label);
  void setIcon(std::optional<Glyph> icon);
  // Empty for none.
  void setReason(const Glib::ustring& reason);
  void setBlock(bool block);
  // A long label ends in an ellipsis where the button is given less room
  // than it would take; it still reads whole.
  void setShrinkable(bool shrinkable);
  // The name of an icon-only button, or of one whose visible word the place
  // shortens ("Odeslat" read as "Odeslat opravu"); while working it reads
  // its working label.
  void setAccessibleLabel(const Glib::ustring& label);
  void setDisabled(bool disabled);

  bool loading() const { return loading_; }
  bool iconOnly() const { return label_.get_text().empty(); }

  sigc::signal<void()>& signalPress() { return press_; }
  ButtonControl& control() { return control_; }
  const Gtk::Label& reasonLine() const { return reason_; }
  const a11y::VisuallyHidden& statusLine() const { return status_; }

 private:
  void onClicked();
  void refresh();
  void updateCursor();

  Gtk::Overlay frame_;
  ButtonControl control_;
  Gtk::Stack cell_;
  Gtk::Box idle_;
  Gtk::Box working_;
  Icon icon_;
  Gtk::Label label_;
  Icon loader_;
  Gtk::Label workingLabel_;
  WrapLabel reason_;
  a11y::VisuallyHidden status_;

  ButtonVariant variant_;
  ButtonSize size_;
  std::optional<bool> pressed_;
  std::optional<Glyph> glyph_;
  bool loading_ = false;
  Glib::ustring loadingLabel_ = S.busy;
  Glib::ustring accessibleLabel_;
  bool block_ = false;
  sigc::signal<void()> press_;
};

}  // namespace velto::ui
