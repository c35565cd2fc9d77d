#pragma once

// `Tile`: a zone of an overview (a title and a few states) that is one tap
// target opening the detail.

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/gesturemultipress.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <functional>
#include <memory>
#include <optional>

#include "ui/icons.hpp"
#include "ui/overflow.hpp"

namespace velto::ui {

enum class TileTone { None, Warn, Err };

// A plain sheet region named by its title. With an open callback its head is
// a button named by the title and described by `openHint`, and a tap
// anywhere on the tile that no control of its own takes opens it; the ring of
// the button's keyboard focus goes round the whole tile. With `scroll` the
// body scrolls inside the tile, fades its end while more lies below, and is a
// named region and a Tab stop only while it overflows.
class Tile : public Gtk::EventBox {
 public:
  explicit Tile(const Glib::ustring& title, std::optional<Glyph> icon = std::nullopt);

  void setTitle(const Glib::ustring& title);
  void setIcon(std::optional<Glyph> icon);
  // What a tap does, read after the title ("otevře kartu Prezence").
  void setOpenHint(const Glib::ustring& hint);
  void setTone(TileTone tone);
  // Content at the end of the title line; its controls take their own taps.
  void setAside(Gtk::Widget* aside);
  void setScroll(bool scroll);
  // Empty for a read-only tile.
  void setOnOpen(std::function<void()> onOpen);

  // The body's column: the tile's content goes here.
  Gtk::Box& body() { return body_; }
  Gtk::Button& openButton() { return open_; }
  Gtk::ScrolledWindow& scroller() { return scroller_; }
  const OverflowWatch* overflow() const { return watch_.get(); }
  bool fading() const { return fade_ && fade_->fading(); }

 private:
  void refresh();
  void onOverflowChanged();
  void setHover(bool hover);
  bool afterDraw(const Cairo::RefPtr<Cairo::Context>& cr);
  bool onScrollerKey(GdkEventKey* event);

  Gtk::Box frame_;
  Gtk::Box head_;
  Gtk::Button open_;
  Gtk::Box openContent_;
  Gtk::Box plain_;
  Icon icon_;
  Gtk::Label title_;
  Gtk::Box asideSlot_;
  Icon chevron_;
  Gtk::ScrolledWindow scroller_;
  Gtk::Box body_;
  Glib::RefPtr<Gtk::GestureMultiPress> tap_;
  std::unique_ptr<OverflowWatch> watch_;
  std::unique_ptr<EndFade> fade_;

  Glib::ustring titleText_;
  std::optional<Glyph> glyph_;
  Glib::ustring openHint_;
  TileTone tone_ = TileTone::None;
  bool scroll_ = false;
  std::function<void()> onOpen_;
  sigc::connection overflowChanged_;
};

}  // namespace velto::ui
