#pragma once

// `useOverflows`: whether a scrolling region holds more than it shows, so a
// slot that must scroll can say so (its end fades, it becomes a named region
// and a Tab stop).

#include <cairomm/context.h>
#include <gtkmm/scrolledwindow.h>
#include <sigc++/connection.h>
#include <sigc++/signal.h>

#include "ui/tokens.hpp"

namespace velto::ui {

// One watch for the life of the region: it measures at once, then whenever
// the region scrolls or its content or its own size changes (all of which
// move the region's vertical adjustment). It tells only when a value changed.
class OverflowWatch {
 public:
  // Differences up to this many px are no overflow and no more below.
  static constexpr double TOLERANCE_PX = 1;

  explicit OverflowWatch(Gtk::ScrolledWindow& region);
  ~OverflowWatch();
  OverflowWatch(const OverflowWatch&) = delete;
  OverflowWatch& operator=(const OverflowWatch&) = delete;

  // The content is taller than the region by more than 1 px.
  bool overflows() const { return overflows_; }
  // It overflows and the end of the content is more than 1 px below what is shown.
  bool moreBelow() const { return moreBelow_; }

  sigc::signal<void()>& signalChanged() { return changed_; }

 private:
  void measure();

  Gtk::ScrolledWindow& region_;
  bool overflows_ = false;
  bool moreBelow_ = false;
  sigc::signal<void()> changed_;
  sigc::connection adjustmentChanged_;
  sigc::connection valueChanged_;
};

// Fades the last `kit::tile::FADE` px of a region into the face it sits on
// while its watch says more lies below; once the end is in sight nothing fades.
class EndFade {
 public:
  EndFade(Gtk::ScrolledWindow& region, OverflowWatch& watch, const Rgba& face);
  ~EndFade();
  EndFade(const EndFade&) = delete;
  EndFade& operator=(const EndFade&) = delete;

  // The face under the region, which the content fades into.
  void setFace(const Rgba& face);
  bool fading() const { return watch_.moreBelow(); }

 private:
  bool afterDraw(const Cairo::RefPtr<Cairo::Context>& cr);

  Gtk::ScrolledWindow& region_;
  OverflowWatch& watch_;
  Rgba face_;
  sigc::connection after_;
  sigc::connection changed_;
};

// A scrolling region that is a Tab stop only while it holds more than it
// shows, so the keys can scroll it; its focus ring is drawn inside its edge.
// A region that holds all its content is passed over: Tab goes to what is
// inside it.
class ScrollStop {
 public:
  explicit ScrollStop(Gtk::ScrolledWindow& region);
  ~ScrollStop();
  ScrollStop(const ScrollStop&) = delete;
  ScrollStop& operator=(const ScrollStop&) = delete;

  const OverflowWatch& watch() const { return watch_; }

 private:
  Gtk::ScrolledWindow& region_;
  OverflowWatch watch_;
  sigc::connection changed_;
  sigc::connection draw_;
};

}  // namespace velto::ui
