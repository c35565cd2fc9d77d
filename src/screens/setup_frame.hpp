#pragma once

// `SetupFrame`: the frame of a device that is nothing yet, shared by the
// pairing and the wait screen. A dark half carries the brand, what the device
// is so far and, optionally, a stage under them; the paper half carries the
// screen's content and the application's version. Wide windows show the two
// halves side by side; portrait and narrow windows stack them, the dark half
// a strip on top. The frame follows the window's layout queries live.

#include <glibmm/extraclassinit.h>
#include <gtkmm/bin.h>
#include <gtkmm/box.h>
#include <gtkmm/container.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/scrolledwindow.h>

#include <vector>

#include "ui/layout.hpp"
#include "ui/overflow.hpp"
#include "ui/status_bar.hpp"
#include "ui/text.hpp"

namespace velto::screens {

// One column, the dark half on top: in portrait, or in a window at most 760 px wide.
inline constexpr ui::MediaQuery SETUP_ONE_COLUMN_QUERY{
    "(orientation: portrait), (max-width: 760px)",
    [](const ui::WindowFacts& f) { return f.height > f.width || f.width <= 760; }};
// A tall portrait window, where the dark half with a stage takes at least 40 % of the height.
inline constexpr ui::MediaQuery SETUP_TALL_QUERY{
    "(orientation: portrait) and (min-height: 1000px)",
    [](const ui::WindowFacts& f) { return f.height > f.width && f.height >= 1000; }};

// Words and glyphs on the dark half in its dim ink.
inline constexpr const char* SETUP_DIM_CLASS = "zaru-setup-dim";

// The compact dark half: 34 % of the width, but at least this.
inline constexpr int SETUP_COMPACT_MIN_WIDTH = 280;
inline constexpr double SETUP_COMPACT_SHARE = 0.34;
inline constexpr double SETUP_TALL_SHARE = 0.4;

// The heading block: the title, and the lead sentence under it.
class SetupHeading : public Glib::ExtraClassInit, public Gtk::Box {
 public:
  SetupHeading();

  void setTitle(const Glib::ustring& title);
  void setLead(const Glib::ustring& lead);
  // A polite live region: a reader announces a new title or lead.
  void setLive(bool live);

  const ui::Text& title() const { return title_; }
  const ui::Text& lead() const { return lead_; }

 private:
  void follow(bool phone);

  ui::Text title_;
  ui::Text lead_;
  ui::PhoneWatch phone_;
};

// A column at most `maxWidth` wide, filling less when there is less; it
// starts at the left.
class MaxWidth : public Gtk::Bin {
 public:
  explicit MaxWidth(int maxWidth);

 protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
  void get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const override;
  void on_size_allocate(Gtk::Allocation& allocation) override;

 private:
  int maxWidth_;
};

// Its children left to right at their natural widths, `gap` apart, going on
// in a new line, `gap` lower, where the next one does not fit.
class WrapRow : public Gtk::Container {
 public:
  explicit WrapRow(int gap);
  ~WrapRow() override;
  WrapRow(const WrapRow&) = delete;
  WrapRow& operator=(const WrapRow&) = delete;

 protected:
  GType child_type_vfunc() const override;
  void forall_vfunc(gboolean includeInternals, GtkCallback callback, gpointer data) override;
  void on_add(Gtk::Widget* child) override;
  void on_remove(Gtk::Widget* child) override;
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
  void get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const override;
  void on_size_allocate(Gtk::Allocation& allocation) override;

 private:
  // Each visible child's place in a row `width` wide; the total height.
  int place(int width, std::vector<Gdk::Rectangle>* places) const;

  int gap_;
  std::vector<Gtk::Widget*> children_;
};

class SetupFrame : public Gtk::Container {
 public:
  SetupFrame();
  ~SetupFrame() override;
  SetupFrame(const SetupFrame&) = delete;
  SetupFrame& operator=(const SetupFrame&) = delete;

  // Under the mark: what the device is so far.
  void setSub(const Glib::ustring& sub);
  // The dark half holds no more than the mark: a narrow column beside the paper.
  void setCompact(bool compact);
  // The dark half's stage, under the brand; the frame does not own it.
  void setSide(Gtk::Widget& side);
  // Appends a part to the paper half's column, above the version line, with
  // the column's gaps between the parts; the frame does not own it and leaves
  // its visibility to the screen.
  void addContent(Gtk::Widget& part);

  bool compact() const { return compact_; }
  bool hasSide() const { return side_ != nullptr; }
  bool oneColumn() const { return oneColumn_.matches(); }
  bool phone() const { return phone_.matches(); }
  // Where the two halves were laid out last, relative to the frame.
  const Gdk::Rectangle& railArea() const { return railArea_; }
  const Gdk::Rectangle& paperArea() const { return paperArea_; }
  const ui::Text& sub() const { return sub_; }
  const ui::Text& version() const { return version_; }
  const Gtk::Box& paperColumn() const { return paper_; }
  const Gtk::Box& railColumn() const { return rail_; }

 protected:
  GType child_type_vfunc() const override;
  void forall_vfunc(gboolean includeInternals, GtkCallback callback, gpointer data) override;
  void on_add(Gtk::Widget* child) override;
  void on_remove(Gtk::Widget* child) override;
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
  void get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const override;
  void on_size_allocate(Gtk::Allocation& allocation) override;
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  void follow();
  int railWidth(int width) const;
  int railHeight(int width, int height) const;

  // The rail's own colours for what is written on it, from the tokens; the
  // halves' faces are painted, not styled.
  Glib::RefPtr<Gtk::CssProvider> style_;
  Glib::RefPtr<Gdk::Screen> screen_;

  Gtk::Box rail_;
  Gtk::Box brand_;
  ui::BrandMark mark_;
  Gtk::Box brandText_;
  ui::Text name_;
  ui::Text sub_;
  Gtk::Box stage_;
  Gtk::ScrolledWindow scroll_;
  ui::ScrollStop scrollStop_{scroll_};
  Gtk::Box paper_;
  ui::Text version_;

  ui::MediaWatch oneColumn_;
  ui::MediaWatch tall_;
  ui::PhoneWatch phone_;

  bool compact_ = false;
  Gtk::Widget* side_ = nullptr;
  Gdk::Rectangle railArea_;
  Gdk::Rectangle paperArea_;
};

}  // namespace velto::screens
