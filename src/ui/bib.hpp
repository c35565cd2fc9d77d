#pragma once

// `Bib`: a start number is always drawn as a plate, never as bare figures.

#include <glibmm/extraclassinit.h>
#include <gtkmm/widget.h>

#include <optional>

#include "ui/tokens.hpp"

namespace velto::ui {

enum class BibSize { Xs, Sm, Md, Lg, Xl };

const kit::bib::Size& bibSize(BibSize size);

// What a screen reader hears instead of the drawn number: "č. {n}", then
// "na ploše" when live, then "přeškrtnuto" when struck.
Glib::ustring bibSpokenLabel(const Glib::ustring& number, bool live, bool struck);

class Bib : public Glib::ExtraClassInit, public Gtk::Widget {
 public:
  explicit Bib(const Glib::ustring& number, BibSize size = BibSize::Md);
  explicit Bib(int number, BibSize size = BibSize::Md);

  void setNumber(const Glib::ustring& number);
  void setNumber(int number) { setNumber(Glib::ustring(std::to_string(number))); }
  void setSize(BibSize size);
  // On the floor.
  void setLive(bool live);
  // Not called yet, or set aside.
  void setMuted(bool muted);
  // Scratched (přeškrtnuto): muted and a line through the number.
  void setStruck(bool struck);

  const Glib::ustring& number() const { return number_; }
  // The number's size in px: 0.57 of the plate (0.66 for "xl").
  double numberPx() const;
  // The layout the number is drawn with, kept until the number, the size or
  // the widget's fonts change: shaping it again at every draw and every size
  // request cost more than painting the plate.
  Glib::RefPtr<Pango::Layout> numberLayout();

 protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;
  void get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const override;
  void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  void on_style_updated() override;
  void on_screen_changed(const Glib::RefPtr<Gdk::Screen>& previous) override;

 private:
  void refresh();
  int plateWidth() const;
  void forgetLayout();

  Glib::ustring number_;
  BibSize size_;
  bool live_ = false;
  bool muted_ = false;
  bool struck_ = false;
  mutable Glib::RefPtr<Pango::Layout> layout_;
  mutable std::optional<int> plateWidth_;
};

}  // namespace velto::ui
