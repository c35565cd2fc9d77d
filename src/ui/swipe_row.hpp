#pragma once

// `SwipeRow`: a row that commits one action swiped right and another swiped
// left, the action filling in behind it as it moves. The row is also a
// button: a tap, a long press, Enter or Space open `onOpen`, the sheet with
// the same actions, so nobody ever needs the gesture.

#include <glibmm/extraclassinit.h>
#include <gtkmm/button.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/gesturedrag.h>

#include <functional>
#include <optional>

#include "platform/executor.hpp"
#include "ui/icons.hpp"
#include "ui/swipe_gesture.hpp"
#include "ui/tokens.hpp"

namespace velto::ui {

struct SwipeAction {
  Glib::ustring label;
  Glyph icon = Glyph::Check;
  Tone tone = Tone::Ok;  // Ok or Err
  std::function<void()> onSwipe;
};

// The row's face: a button whose accessible can be marked unavailable
// without being made insensitive.
class SwipeFace : public Glib::ExtraClassInit, public Gtk::Button {
 public:
  SwipeFace();
};

// The object attribute that tells assistive technology which side's action
// shows behind the face ("right" or "left"); absent while none does.
inline constexpr const char* SWIPE_SHOWING_ATTRIBUTE = "swipe";

// How the face slides back to its place after a release.
inline constexpr Motion SWIPE_RETURN{420, easing::GLOW};

class SwipeRow : public Gtk::EventBox {
 public:
  SwipeRow(platform::Executor& clock, const Glib::ustring& label);
  ~SwipeRow() override;

  void setOnOpen(std::function<void()> onOpen) { onOpen_ = std::move(onOpen); }
  void setRight(SwipeAction action) { right_ = std::move(action); }
  void setLeft(SwipeAction action) { left_ = std::move(action); }
  // A command for this row is on its way: no swipe, no opening, focus kept.
  void setHeld(bool held);
  // The row's content, on its face; the row does not own it.
  void setContent(Gtk::Widget& content);

  Gtk::Button& face() { return face_; }
  SwipeGesture& gesture() { return gesture_; }
  // The side whose action shows behind the face, if any.
  std::optional<SwipeSide> showing() const;
  // The size the action's word is drawn at behind the face, in px: it
  // follows the window's live root unit.
  double actionTextPx() const;
  // Where the face stands against its place: `dx` while dragged, then on its
  // way back.
  double faceOffset() const;

 protected:
  void on_hierarchy_changed(Gtk::Widget* previousToplevel) override;
  void on_size_allocate(Gtk::Allocation& allocation) override;
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  void onDragBegin(double x, double y);
  void onDragUpdate(double dx, double dy);
  void onDragEnd(double dx, double dy);
  void onDragCancel();
  void onMoved();
  void markAvailability();
  void slideBack(double from);
  void stopSliding();
  static gboolean onTick(GtkWidget* widget, GdkFrameClock* frames, gpointer self);

  SwipeFace face_;
  SwipeGesture gesture_;
  // Presses of a mouse, a pen and a finger alike, seen by the row before its
  // face takes them.
  Glib::RefPtr<Gtk::GestureDrag> drag_;
  double pressX_ = 0;
  double pressY_ = 0;
  // The list or the platform took the current press.
  bool taken_ = false;
  std::function<void()> onOpen_;
  std::optional<SwipeAction> right_;
  std::optional<SwipeAction> left_;
  bool held_ = false;
  platform::Executor& clock_;
  double lastDx_ = 0;
  double slideFrom_ = 0;
  std::optional<int64_t> slideStartMs_;
  platform::Executor::TimerId slideEnd_ = 0;
  guint tick_ = 0;
};

}  // namespace velto::ui
