#pragma once

// `Banner`: a sentence across a working surface; never a toast.

#include <glibmm/extraclassinit.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <optional>

#include "ui/icons.hpp"
#include "ui/tokens.hpp"

namespace velto::ui {

inline constexpr int BANNER_FIXED_HEIGHT = 76;

// The tone's own glyph: Info for info and mute, TriangleAlert for warn,
// CircleX for err, CircleCheck for ok.
Glyph bannerGlyph(Tone tone);

class Banner : public Glib::ExtraClassInit, public Gtk::Box {
 public:
  Banner(Tone tone, const Glib::ustring& title, const Glib::ustring& text = {});

  void setTone(Tone tone);
  Tone tone() const { return tone_; }
  void setTitle(const Glib::ustring& title);
  void setText(const Glib::ustring& text);
  // A shape of its own; it must still differ per state.
  void setIcon(std::optional<Glyph> icon);
  // Content under the title, in place of the text; the banner does not own it.
  void setContent(Gtk::Widget& content);
  // One control at the end; the banner does not own it.
  void setAction(Gtk::Widget& action);
  // Exactly 76 px high, clipping what does not fit.
  void setFixed(bool fixed);

  const Icon& icon() const { return icon_; }
  const Gtk::Label& titleLabel() const { return title_; }
  const Gtk::Label& textLabel() const { return text_; }

 protected:
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;

 private:
  void refresh();

  Icon icon_;
  Gtk::ScrolledWindow clip_;
  Gtk::Box column_;
  Gtk::Label title_;
  Gtk::Label text_;
  Gtk::Widget* content_ = nullptr;
  Gtk::Widget* action_ = nullptr;
  Tone tone_;
  std::optional<Glyph> glyph_;
  bool fixed_ = false;
};

}  // namespace velto::ui
