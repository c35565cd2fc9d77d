#pragma once

// The window's layout, followed live: its size, the pointer it is used with
// and the platform's animation setting. A screen asks one named query and
// never measures the window by itself; the window carries the same answers as
// style classes, so the style sheet's phone rules ask the very same query.

#include <gtkmm/entry.h>
#include <gtkmm/widget.h>
#include <gtkmm/window.h>
#include <sigc++/connection.h>
#include <sigc++/signal.h>

#include <string>
#include <string_view>
#include <vector>

#include "ui/tokens.hpp"

namespace velto::ui {

// What the queries look at.
struct WindowFacts {
  int width = 0;
  int height = 0;
  bool coarsePointer = false;  // the primary pointer is a finger
  bool reducedMotion = false;

  bool operator==(const WindowFacts&) const = default;
};

// A query: its condition in the media-query notation the whole hall knows it
// by, and the same condition as a test of the facts.
struct MediaQuery {
  std::string_view text;
  bool (*test)(const WindowFacts&);

  bool matches(const WindowFacts& facts) const { return test(facts); }
};

// A phone: narrower than 640 px, or at most 500 px high (only a phone on its side is).
inline constexpr MediaQuery PHONE_QUERY{
    "(max-width: 639px), (max-height: 500px)",
    [](const WindowFacts& f) { return f.width <= 639 || f.height <= 500; }};
// A phone on its side: the phone layouts put their dock beside the work.
inline constexpr MediaQuery PHONE_LANDSCAPE_QUERY{
    "(max-height: 500px) and (orientation: landscape)",
    [](const WindowFacts& f) { return f.height <= 500 && f.width > f.height; }};
// The window taller than wide: the tablet layouts switch on it.
inline constexpr MediaQuery PORTRAIT_QUERY{"(orientation: portrait)",
                                           [](const WindowFacts& f) { return f.height > f.width; }};
inline constexpr MediaQuery COARSE_POINTER_QUERY{
    "(pointer: coarse)", [](const WindowFacts& f) { return f.coarsePointer; }};
inline constexpr MediaQuery HOVER_QUERY{"(hover: hover)",
                                        [](const WindowFacts& f) { return !f.coarsePointer; }};
inline constexpr MediaQuery REDUCED_MOTION_QUERY{
    "(prefers-reduced-motion: reduce)", [](const WindowFacts& f) { return f.reducedMotion; }};
// Tabs tighten in a window at most 900 px wide.
inline constexpr MediaQuery TABS_NARROW_QUERY{"(max-width: 900px)", [](const WindowFacts& f) {
                                                return f.width <= kit::tabs::NARROW_MAX_WIDTH;
                                              }};

// A pointing device as the platform lists it.
struct PointerDevice {
  GdkInputSource source;
  std::string name;
};

// Whether the primary pointer is a finger: a touch screen is there and no
// mouse, touchpad or pen is (the X server's own virtual test pointer is no
// device anyone holds).
bool primaryPointerIsCoarse(const std::vector<PointerDevice>& devices);

// Follows one window. It marks the window with the layout classes of
// `css::PHONE` and its siblings, and tells when the facts changed. The inner
// size is read from `page`, the widget that fills the window. Changes land
// from the main loop, after the allocation that caused them, because new
// classes and a new root unit change sizes themselves.
class WindowMedia {
 public:
  WindowMedia(Gtk::Window& window, Gtk::Widget& page);
  ~WindowMedia();
  WindowMedia(const WindowMedia&) = delete;
  WindowMedia& operator=(const WindowMedia&) = delete;

  const WindowFacts& facts() const { return facts_; }
  bool matches(const MediaQuery& query) const { return query.matches(facts_); }
  int rootUnit() const { return rootUnitFor(facts_.width, facts_.height); }

  sigc::signal<void()>& signalChanged() { return changed_; }

  // Applies what is known of the window now rather than on the next idle:
  // its size as last allocated, or before any allocation the size it is
  // about to open at. Called where a screen is about to be built, so it comes
  // in arranged for its window instead of being arranged again an idle later.
  // Never from within a size allocation: the classes change sizes themselves.
  void settle();

  // The media of the window a widget is in; none outside a followed window.
  static WindowMedia* of(const Gtk::Widget& widget);

 private:
  void onAllocated(Gtk::Allocation& allocation);
  void readPointer();
  void readMotion();
  void schedule();
  bool apply();
  void markWindow();

  Gtk::Window& window_;
  WindowFacts facts_;
  WindowFacts next_;
  sigc::signal<void()> changed_;
  sigc::connection allocated_;
  sigc::connection motion_;
  sigc::connection pending_;
  bool allocatedOnce_ = false;
  gulong deviceAdded_ = 0;
  gulong deviceRemoved_ = 0;
};

// `useMedia`: whether the window of `widget` matches `query`, followed as the
// widget moves between windows and as the window changes; false while the
// widget is in no followed window.
class MediaWatch {
 public:
  MediaWatch(Gtk::Widget& widget, const MediaQuery& query);
  ~MediaWatch();
  MediaWatch(const MediaWatch&) = delete;
  MediaWatch& operator=(const MediaWatch&) = delete;

  bool matches() const { return matches_; }
  sigc::signal<void(bool)>& signalChanged() { return changed_; }

 private:
  void attach();
  void update();

  Gtk::Widget& widget_;
  MediaQuery query_;
  bool matches_ = false;
  sigc::signal<void(bool)> changed_;
  sigc::connection hierarchy_;
  sigc::connection media_;
};

// `usePhone`: the watch of the phone query.
class PhoneWatch : public MediaWatch {
 public:
  explicit PhoneWatch(Gtk::Widget& widget) : MediaWatch(widget, PHONE_QUERY) {}
};

// How a judge's number field asks for a keyboard.
enum class InputMode { Decimal, Numeric, None };

// "None" when the primary pointer is coarse (the platform keyboard must never
// cover the hall's own keypad), else the kind asked for.
InputMode judgeInputMode(bool coarsePointer, InputMode kind);
InputMode judgeInputMode(const Gtk::Widget& field, InputMode kind);

// Gives an entry the keyboard a mode asks for: digits with or without the
// decimal comma, or no on-screen keyboard at all.
void applyInputMode(Gtk::Entry& entry, InputMode mode);

}  // namespace velto::ui
