#pragma once

// The surface states that share one centred layout: `Empty` (nothing here)
// and `ErrorState` (a read that failed). `Loading` is the third.

#include <glibmm/extraclassinit.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <exception>
#include <functional>
#include <memory>
#include <string_view>

#include "ui/button.hpp"
#include "ui/icons.hpp"

namespace velto::ui {

inline constexpr int STATE_ICON_SIDE = 40;
// Title and text wrap at this many em of their own font.
inline constexpr double STATE_MAX_EM = 36;

// A wrapping line of a state's column, never wider than `STATE_MAX_EM`.
class StateLabel : public Gtk::Label {
 protected:
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const override;
};

// The shared layout: the glyph, the title, the text, then whatever acts.
class SurfaceState : public Glib::ExtraClassInit, public Gtk::Box {
 public:
  SurfaceState(Glyph glyph, const char* iconClass, const Glib::ustring& title);

  void setTitle(const Glib::ustring& title);
  void setText(const Glib::ustring& text);
  // Announced at once (an alert), or an ordinary part of the page.
  void setAlert(bool alert);

  const Icon& icon() const { return icon_; }
  const Gtk::Label& titleLabel() const { return title_; }
  const Gtk::Label& textLabel() const { return text_; }

 protected:
  Icon icon_;
  StateLabel title_;
  StateLabel text_;
};

class Empty : public SurfaceState {
 public:
  explicit Empty(const Glib::ustring& title, const Glib::ustring& text = {},
                 Glyph glyph = Glyph::Inbox);
  // One control under the text; the state does not own it.
  void setAction(Gtk::Widget& action);
};

class ErrorState : public SurfaceState {
 public:
  // The title is `errorMessage` of what failed.
  explicit ErrorState(std::string_view error);
  explicit ErrorState(const std::exception_ptr& error);

  void setError(std::string_view error);
  void setError(const std::exception_ptr& error);
  // With a handler, a "Zkusit znovu" button calls it.
  void setOnRetry(std::function<void()> onRetry);

  Button* retryButton() { return retry_.get(); }

 private:
  std::function<void()> onRetry_;
  std::unique_ptr<Button> retry_;
};

}  // namespace velto::ui
