#pragma once

// `Chip`: a state in one word; icon, word and colour, in that order.

#include <glibmm/extraclassinit.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <optional>

#include "ui/icons.hpp"
#include "ui/tokens.hpp"
#include "ui/wrap_width.hpp"

namespace velto::ui {

// By default a tinted pill for a state standing alone; `plain` for a state in
// a row or beside another, with no face and a word that wraps. Read as its word.
class Chip : public Glib::ExtraClassInit, public Gtk::Box {
 public:
  Chip(Tone tone, const Glib::ustring& word, std::optional<Glyph> icon = std::nullopt,
       bool plain = false);

  void setTone(Tone tone);
  void setWord(const Glib::ustring& word);
  void setIcon(std::optional<Glyph> icon);
  void setPlain(bool plain);

  const Glib::ustring& word() const { return word_; }

  // Where the live chip's bar is drawn, in the chip's own coordinates; none
  // for any other chip.
  std::optional<Gdk::Rectangle> liveBar() const;

 private:
  void refresh();
  bool drawLiveBar(const Cairo::RefPtr<Cairo::Context>& cr);

  Icon icon_;
  WrapLabel label_;
  Tone tone_;
  Glib::ustring word_;
  std::optional<Glyph> glyph_;
  bool plain_;
};

}  // namespace velto::ui
