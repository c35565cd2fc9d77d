#pragma once

// `Sheet`: a panel that slides in over the screen in a modal layer: a
// device's detail, the list of notices, a start picker. A tap beside it, its
// close button or Escape closes it.

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <functional>

#include "ui/button.hpp"
#include "ui/overlay.hpp"

namespace velto::ui {

enum class SheetSide { Auto, Bottom, Right };

// "auto" is bottom while the window is taller than wide.
SheetSide resolveSheetSide(SheetSide side, int windowWidth, int windowHeight);

class Sheet {
 public:
  explicit Sheet(std::function<void()> onClose, SheetSide side = SheetSide::Auto);

  void setOpen(bool open, Gtk::Widget& anchor);
  bool shown() const { return layer_.shown(); }
  void setTitle(const Glib::ustring& title);
  // Beside the close button; the sheet does not own it.
  void addAction(Gtk::Widget& action);
  // The scrolling body's content; the sheet does not own it.
  void setContent(Gtk::Widget& content);

  ModalLayer& layer() { return layer_; }
  Gtk::Box& box() { return card_; }
  Button& closeButton() { return close_; }
  SheetSide placedSide() const { return placed_; }

 private:
  Gtk::Box card_;
  Gtk::Box head_;
  Gtk::Label title_;
  Gtk::Box actions_;
  Button close_;
  Gtk::ScrolledWindow scroll_;
  Gtk::Box body_;
  std::function<void()> onClose_;
  SheetSide side_;
  SheetSide placed_ = SheetSide::Right;
  ModalLayer layer_;
};

}  // namespace velto::ui
