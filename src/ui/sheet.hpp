#pragma once

// `Sheet`: a panel that slides in over the screen in a modal layer: a
// device's detail, the list of notices, a start picker. A tap beside it, its
// close button or Escape closes it.

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <functional>
#include <optional>

#include "platform/executor.hpp"
#include "ui/button.hpp"
#include "ui/overflow.hpp"
#include "ui/overlay.hpp"
#include "ui/tokens.hpp"

namespace velto::ui {

enum class SheetSide { Auto, Bottom, Right };

// "auto" is bottom while the window is taller than wide.
SheetSide resolveSheetSide(SheetSide side, int windowWidth, int windowHeight);

// How a sheet comes in: from this far beyond its place, fading in.
inline constexpr Motion SHEET_SLIDE{420, easing::GLOW};
inline constexpr double SHEET_SLIDE_PX = 32;

// Where a sliding sheet stands: how far short of its place, and how opaque.
struct SheetSlide {
  double offset;
  double opacity;
};

class Sheet {
 public:
  // The slide is timed on `clock`.
  Sheet(platform::Executor& clock, std::function<void()> onClose, SheetSide side = SheetSide::Auto);
  // Without a clock there is nothing to time a slide by: the sheet stands at
  // once, as it does under reduced motion.
  explicit Sheet(std::function<void()> onClose, SheetSide side = SheetSide::Auto);
  ~Sheet();
  Sheet(const Sheet&) = delete;
  Sheet& operator=(const Sheet&) = delete;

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
  // The body's own scrolling.
  Gtk::ScrolledWindow& scroller() { return scroll_; }
  SheetSide placedSide() const { return placed_; }
  // While the sheet slides in; none once it stands.
  std::optional<SheetSlide> sliding() const;

 private:
  Sheet(platform::Executor* clock, std::function<void()> onClose, SheetSide side);
  void place(int windowWidth, int windowHeight);
  void slideIn();
  void stopSliding();
  bool beforeDraw(const Cairo::RefPtr<Cairo::Context>& cr);
  bool afterDraw(const Cairo::RefPtr<Cairo::Context>& cr);
  static gboolean onTick(GtkWidget* widget, GdkFrameClock* frames, gpointer self);

  platform::Executor* clock_;
  Gtk::Box card_;
  Gtk::Box head_;
  Gtk::Label title_;
  Gtk::Box actions_;
  Button close_;
  Gtk::ScrolledWindow scroll_;
  ScrollStop scrollStop_{scroll_};
  Gtk::Box body_;
  std::function<void()> onClose_;
  SheetSide side_;
  SheetSide placed_ = SheetSide::Right;
  ModalLayer layer_;
  std::optional<int64_t> slideStartMs_;
  platform::Executor::TimerId slideEnd_ = 0;
  guint tick_ = 0;
  bool translated_ = false;
  sigc::connection turned_;
};

}  // namespace velto::ui
