/*
 * Watches one window's size, pointing devices and animation setting, and turns them into style
 * classes on the window and a change signal. WindowMedia gathers new facts in next_, copies them
 * to facts_ on an idle callback, sets one class per LAYOUT_CLASSES entry, then emits changed; it
 * registers itself on the window so any descendant can find it. MediaWatch follows one query for
 * one widget through that signal, and judgeInputMode uses the coarse-pointer fact to choose an
 * entry's input mode.
 */
#include "ui/layout.hpp"

#include <glibmm/main.h>
#include <gtk/gtk.h>
#include <gtkmm/settings.h>
#include <gtkmm/stylecontext.h>

namespace velto::ui {

namespace {

constexpr const char* MEDIA_KEY = "velto-window-media";

// The window's classes and the query each one answers.
struct LayoutClass {
  const char* name;
  const MediaQuery* query;
};
constexpr LayoutClass LAYOUT_CLASSES[] = {
    {css::PHONE, &PHONE_QUERY},
    {css::PHONE_LANDSCAPE, &PHONE_LANDSCAPE_QUERY},
    {css::PORTRAIT, &PORTRAIT_QUERY},
    {css::COARSE, &COARSE_POINTER_QUERY},
    {css::HOVER, &HOVER_QUERY},
    {css::REDUCED_MOTION, &REDUCED_MOTION_QUERY},
    {css::TABS_NARROW, &TABS_NARROW_QUERY},
};

// With no default display the list is empty.
std::vector<PointerDevice> pointingDevices() {
  std::vector<PointerDevice> out;
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return out;
  GList* slaves =
      gdk_seat_get_slaves(gdk_display_get_default_seat(display), GDK_SEAT_CAPABILITY_ALL_POINTING);
  for (GList* l = slaves; l; l = l->next) {
    auto* device = GDK_DEVICE(l->data);
    const char* name = gdk_device_get_name(device);
    out.push_back({gdk_device_get_source(device), name ? name : ""});
  }
  g_list_free(slaves);
  return out;
}

}  // namespace

// Coarse only when a touchscreen is present and no other pointing device is, devices whose name
// contains "XTEST" not counting: a touchscreen plus an XTEST pointer is coarse, adding a mouse
// makes it not, and an empty list is not.
bool primaryPointerIsCoarse(const std::vector<PointerDevice>& devices) {
  bool touch = false;
  bool precise = false;
  for (const PointerDevice& device : devices) {
    if (device.source == GDK_SOURCE_TOUCHSCREEN) {
      touch = true;
    } else if (device.name.find("XTEST") == std::string::npos) {
      precise = true;
    }
  }
  return touch && !precise;
}

WindowMedia::WindowMedia(Gtk::Window& window, Gtk::Widget& page) : window_(window) {
  int width = 0, height = 0;
  window.get_size(width, height);
  next_.width = width;
  next_.height = height;
  // Once the page has an allocation its size replaces the window's size read above.
  allocated_ = page.signal_size_allocate().connect(sigc::mem_fun(*this, &WindowMedia::onAllocated));
  motion_ = Gtk::Settings::get_default()->property_gtk_enable_animations().signal_changed().connect(
      [this] {
        readMotion();
        schedule();
      });
  if (GdkDisplay* display = gdk_display_get_default()) {
    GdkSeat* seat = gdk_display_get_default_seat(display);
    auto changed = +[](GdkSeat*, GdkDevice*, gpointer data) {
      auto* self = static_cast<WindowMedia*>(data);
      self->readPointer();
      self->schedule();
    };
    deviceAdded_ = g_signal_connect(seat, "device-added", G_CALLBACK(changed), this);
    deviceRemoved_ = g_signal_connect(seat, "device-removed", G_CALLBACK(changed), this);
  }
  readPointer();
  readMotion();
  // Stored on the window's GObject so of() finds this from any widget under the window.
  g_object_set_data(G_OBJECT(window.gobj()), MEDIA_KEY, this);
  // Applied at once rather than on idle, so the window has its classes from the start.
  facts_ = next_;
  markWindow();
}

WindowMedia::~WindowMedia() {
  // Cleared first so of() cannot hand out a destroyed object.
  g_object_set_data(G_OBJECT(window_.gobj()), MEDIA_KEY, nullptr);
  allocated_.disconnect();
  motion_.disconnect();
  pending_.disconnect();
  if (GdkDisplay* display = gdk_display_get_default()) {
    GdkSeat* seat = gdk_display_get_default_seat(display);
    if (deviceAdded_) g_signal_handler_disconnect(seat, deviceAdded_);
    if (deviceRemoved_) g_signal_handler_disconnect(seat, deviceRemoved_);
  }
}

WindowMedia* WindowMedia::of(const Gtk::Widget& widget) {
  // A widget not yet inside a window has a toplevel that is no window, and gets null.
  GtkWidget* top = gtk_widget_get_toplevel(const_cast<GtkWidget*>(widget.gobj()));
  if (!top || !GTK_IS_WINDOW(top)) return nullptr;
  return static_cast<WindowMedia*>(g_object_get_data(G_OBJECT(top), MEDIA_KEY));
}

void WindowMedia::onAllocated(Gtk::Allocation& allocation) {
  allocatedOnce_ = true;
  next_.width = allocation.get_width();
  next_.height = allocation.get_height();
  schedule();
}

void WindowMedia::settle() {
  // Before any allocation the window's size is the best known; the pending idle is dropped and the
  // facts applied now.
  if (!allocatedOnce_) window_.get_size(next_.width, next_.height);
  pending_.disconnect();
  apply();
}

void WindowMedia::readPointer() {
  next_.coarsePointer = primaryPointerIsCoarse(pointingDevices());
}

void WindowMedia::readMotion() {
  next_.reducedMotion = !Gtk::Settings::get_default()->property_gtk_enable_animations().get_value();
}

void WindowMedia::schedule() {
  // Several changes before the idle runs give one apply and one signal.
  if (next_ == facts_ || pending_.connected()) return;
  pending_ = Glib::signal_idle().connect(sigc::mem_fun(*this, &WindowMedia::apply));
}

bool WindowMedia::apply() {
  if (next_ == facts_) return false;
  facts_ = next_;
  markWindow();
  changed_.emit();
  // Returning false removes the idle source after one run.
  return false;
}

void WindowMedia::markWindow() {
  auto style = window_.get_style_context();
  for (const LayoutClass& c : LAYOUT_CLASSES) {
    if (c.query->matches(facts_)) {
      style->add_class(c.name);
    } else {
      style->remove_class(c.name);
    }
  }
}

MediaWatch::MediaWatch(Gtk::Widget& widget, const MediaQuery& query)
    : widget_(widget), query_(query) {
  // Reattaches whenever the widget moves, since its window, and so its WindowMedia, may change.
  hierarchy_ = widget.signal_hierarchy_changed().connect([this](Gtk::Widget*) { attach(); });
  attach();
}

MediaWatch::~MediaWatch() {
  hierarchy_.disconnect();
  media_.disconnect();
}

void MediaWatch::attach() {
  media_.disconnect();
  if (WindowMedia* media = WindowMedia::of(widget_)) {
    media_ = media->signalChanged().connect(sigc::mem_fun(*this, &MediaWatch::update));
  }
  update();
}

void MediaWatch::update() {
  const WindowMedia* media = WindowMedia::of(widget_);
  const bool now = media && media->matches(query_);
  // Emits only when the answer flips, not on every change of the window's facts.
  if (now == matches_) return;
  matches_ = now;
  changed_.emit(now);
}

InputMode judgeInputMode(bool coarsePointer, InputMode kind) {
  // With a coarse pointer any kind becomes None, so Decimal becomes None.
  return coarsePointer ? InputMode::None : kind;
}

InputMode judgeInputMode(const Gtk::Widget& field, InputMode kind) {
  const WindowMedia* media = WindowMedia::of(field);
  // Outside a window there are no facts, so the pointer counts as not coarse and the kind passes
  // through.
  return judgeInputMode(media && media->facts().coarsePointer, kind);
}

void applyInputMode(Gtk::Entry& entry, InputMode mode) {
  switch (mode) {
    case InputMode::Decimal:
      entry.set_input_purpose(Gtk::INPUT_PURPOSE_NUMBER);
      entry.set_input_hints(Gtk::INPUT_HINT_NONE);
      break;
    case InputMode::Numeric:
      entry.set_input_purpose(Gtk::INPUT_PURPOSE_DIGITS);
      entry.set_input_hints(Gtk::INPUT_HINT_NONE);
      break;
    case InputMode::None:
      entry.set_input_purpose(Gtk::INPUT_PURPOSE_FREE_FORM);
      // None keeps a free-form purpose and asks the input method not to show its on-screen
      // keyboard.
      entry.set_input_hints(Gtk::INPUT_HINT_INHIBIT_OSK);
      break;
  }
}

}  // namespace velto::ui
