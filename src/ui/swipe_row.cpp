#include "ui/swipe_row.hpp"

#include <gdkmm/cursor.h>
#include <gtk/gtk-a11y.h>
#include <gtkmm/scrolledwindow.h>
#include <pangomm/layout.h>

#include <algorithm>
#include <utility>

#include "ui/a11y.hpp"
#include "ui/draw.hpp"
#include "ui/fonts.hpp"
#include "ui/language.hpp"
#include "ui/layout.hpp"
#include "ui/state_style.hpp"

namespace velto::ui {

namespace {

constexpr int ACTION_PAD = 20;
constexpr double ACTION_ICON_EM = 1.4;

void faceClassInit(void* klass, void*) {
  a11y::install(klass, GTK_TYPE_BUTTON_ACCESSIBLE);
}

// Whether the event being handled is a pointer or a finger lifting (and not,
// say, a key).
bool endsAPress() {
  GdkEvent* event = gtk_get_current_event();
  if (!event) return false;
  const GdkEventType type = event->type;
  gdk_event_free(event);
  return type == GDK_BUTTON_RELEASE || type == GDK_TOUCH_END;
}

}  // namespace

SwipeFace::SwipeFace() : Glib::ObjectBase("VeltoSwipeFace"), Glib::ExtraClassInit(&faceClassInit) {}

SwipeRow::SwipeRow(platform::Executor& clock, const Glib::ustring& label)
    : gesture_(clock, {[this] {
                         if (onOpen_) onOpen_();
                       },
                       [this](SwipeSide side) {
                         const std::optional<SwipeAction>& action =
                             side == SwipeSide::Right ? right_ : left_;
                         if (action && action->onSwipe) action->onSwipe();
                       },
                       [this] {
                         // The swipe is the row's: nothing above it, such as
                         // the list, takes this press from here on.
                         drag_->set_state(Gtk::EVENT_SEQUENCE_CLAIMED);
                       },
                       [this] { onMoved(); }}),
      drag_(Gtk::GestureDrag::create(*this)),
      clock_(clock) {
  set_visible_window(false);
  laysOutOwnText(*this);
  face_.get_style_context()->add_class(css::SWIPE_FACE);
  face_.set_size_request(-1, size::ROW);
  face_.set_halign(Gtk::ALIGN_FILL);
  // The row's gesture sees what reaches the face's window: moves as well as
  // presses, and a finger as touches.
  face_.add_events(Gdk::POINTER_MOTION_MASK | Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK |
                   Gdk::TOUCH_MASK);
  // The row sees every press before its face does, and measures it in its
  // own coordinates, which do not move with the face.
  drag_->set_propagation_phase(Gtk::PHASE_CAPTURE);
  drag_->set_button(GDK_BUTTON_PRIMARY);
  drag_->set_touch_only(false);
  drag_->signal_drag_begin().connect(sigc::mem_fun(*this, &SwipeRow::onDragBegin));
  drag_->signal_drag_update().connect(sigc::mem_fun(*this, &SwipeRow::onDragUpdate));
  drag_->signal_drag_end().connect(sigc::mem_fun(*this, &SwipeRow::onDragEnd));
  drag_->signal_cancel().connect([this](GdkEventSequence*) { onDragCancel(); });
  face_.signal_clicked().connect([this] {
    // A press the list or the platform took ends in no tap, however long
    // after: GTK still lets the face click when the finger lifts over it.
    if (std::exchange(taken_, false) && endsAPress()) return;
    gesture_.click();
  });
  face_.signal_state_flags_changed().connect([this](Gtk::StateFlags) { markAvailability(); });
  // No context menu: a long press would open it.
  face_.signal_popup_menu().connect([] { return true; }, false);
  a11y::setName(face_, label);
  add(face_);
  face_.show();
}

SwipeRow::~SwipeRow() {
  stopSliding();
}

void SwipeRow::onMoved() {
  // While dragged the face keeps its own colour.
  auto style = face_.get_style_context();
  if (gesture_.dragging()) {
    style->add_class(css::SWIPE_DRAGGED);
    stopSliding();  // caught again on its way back: it follows the finger
  } else {
    style->remove_class(css::SWIPE_DRAGGED);
  }
  // Released: the face goes back from where the finger left it.
  if (!gesture_.dragging() && gesture_.dx() == 0 && lastDx_ != 0) slideBack(lastDx_);
  lastDx_ = gesture_.dx();
  // What is drawn behind is no text for a reader, but which side shows is.
  const std::optional<SwipeSide> side = showing();
  a11y::setAttribute(face_, SWIPE_SHOWING_ATTRIBUTE,
                     !side                       ? ""
                     : *side == SwipeSide::Right ? "right"
                                                 : "left");
  queue_resize();
  queue_draw();
}

void SwipeRow::slideBack(double from) {
  stopSliding();
  const WindowMedia* media = WindowMedia::of(*this);
  // Under reduced motion it is simply back.
  if (media && media->matches(REDUCED_MOTION_QUERY)) return;
  slideFrom_ = from;
  slideStartMs_ = clock_.monotonicMs();
  slideEnd_ = clock_.startTimer(SWIPE_RETURN.ms, [this] {
    slideEnd_ = 0;
    stopSliding();
    queue_resize();
  });
  tick_ = gtk_widget_add_tick_callback(GTK_WIDGET(gobj()), &SwipeRow::onTick, this, nullptr);
}

void SwipeRow::stopSliding() {
  if (slideEnd_) clock_.cancelTimer(slideEnd_);
  slideEnd_ = 0;
  if (tick_) gtk_widget_remove_tick_callback(GTK_WIDGET(gobj()), tick_);
  tick_ = 0;
  slideStartMs_.reset();
}

gboolean SwipeRow::onTick(GtkWidget* widget, GdkFrameClock*, gpointer) {
  gtk_widget_queue_resize(widget);
  return G_SOURCE_CONTINUE;
}

double SwipeRow::faceOffset() const {
  if (!slideStartMs_) return gesture_.dx();
  const double t = static_cast<double>(clock_.monotonicMs() - *slideStartMs_) / SWIPE_RETURN.ms;
  if (t >= 1) return 0;
  return slideFrom_ * (1 - easeAt(*SWIPE_RETURN.easing, std::max(0.0, t)));
}

void SwipeRow::setContent(Gtk::Widget& content) {
  content.set_halign(Gtk::ALIGN_START);
  face_.add(content);
  content.show();
}

void SwipeRow::setHeld(bool held) {
  held_ = held;
  gesture_.setHeld(held);
  // Not disabled: a disabled button would drop the keyboard focus.
  if (auto window = face_.get_window()) {
    window->set_cursor(held ? Gdk::Cursor::create(get_display(), "progress")
                            : Glib::RefPtr<Gdk::Cursor>());
  }
  markAvailability();
}

// Held reads as unavailable while the button stays sensitive and focused; an
// insensitive row reads as such on its own.
void SwipeRow::markAvailability() {
  const bool available = !held_ && face_.is_sensitive();
  a11y::setState(face_, ATK_STATE_ENABLED, available);
  a11y::setState(face_, ATK_STATE_SENSITIVE, available);
}

double SwipeRow::actionTextPx() const {
  const WindowMedia* media = WindowMedia::of(*this);
  return type::T_MD.px(media ? media->rootUnit() : ROOT_UNIT);
}

std::optional<SwipeSide> SwipeRow::showing() const {
  if (gesture_.dx() > 0) return SwipeSide::Right;
  if (gesture_.dx() < 0) return SwipeSide::Left;
  return std::nullopt;
}

void SwipeRow::onDragBegin(double x, double y) {
  taken_ = false;
  if (held_) {
    // Held: the press is the row's and goes nowhere, not even to the face.
    drag_->set_state(Gtk::EVENT_SEQUENCE_CLAIMED);
    return;
  }
  pressX_ = x;
  pressY_ = y;
  gesture_.setWidth(get_allocated_width());
  gesture_.press(0, x, y);
}

void SwipeRow::onDragUpdate(double dx, double dy) {
  gesture_.move(0, pressX_ + dx, pressY_ + dy);
}

void SwipeRow::onDragEnd(double dx, double dy) {
  // A cancelled press has ended already; this is GTK closing it.
  if (taken_) return;
  gesture_.release(0, pressX_ + dx, pressY_ + dy);
}

void SwipeRow::onDragCancel() {
  // The list or the platform took the press: nothing commits.
  taken_ = true;
  gesture_.cancel(0);
}

void SwipeRow::on_hierarchy_changed(Gtk::Widget* previousToplevel) {
  Gtk::EventBox::on_hierarchy_changed(previousToplevel);
  // A list that holds a touch until it knows whether it scrolls would keep a
  // sideways swipe from the row and replay it as a tap. The list hands the
  // press over at once instead: it still takes a vertical pan (the row's
  // press is then cancelled) and the row claims a horizontal one.
  for (Gtk::Widget* w = get_parent(); w; w = w->get_parent()) {
    if (auto* list = dynamic_cast<Gtk::ScrolledWindow*>(w)) list->set_capture_button_press(false);
  }
}

void SwipeRow::on_size_allocate(Gtk::Allocation& allocation) {
  set_allocation(allocation);
  // The face follows the finger by dx; the row clips it.
  Gtk::Allocation face = allocation;
  face.set_x(allocation.get_x() + static_cast<int>(faceOffset()));
  face_.size_allocate(face);
}

bool SwipeRow::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const int w = get_allocated_width();
  const int h = get_allocated_height();
  cr->rectangle(0, 0, w, h);
  cr->clip();
  setSource(cr, color::SHEET);
  cr->paint();
  const std::optional<SwipeSide> side = showing();
  const std::optional<SwipeAction>& action = side == SwipeSide::Right ? right_ : left_;
  if (side && action) {
    setSource(cr, action->tone == Tone::Err ? *tone::ERR.fill : tone::OK.ink);
    cr->paint();
    auto layout = create_pango_layout(action->label);
    Pango::FontDescription font = roleFont(FontRole::Text, true);
    font.set_weight(Pango::WEIGHT_BOLD);
    const double textPx = actionTextPx();
    font.set_absolute_size(textPx * PANGO_SCALE);
    layout->set_font_description(font);
    int tw = 0;
    int th = 0;
    layout->get_pixel_size(tw, th);
    const double icon = textPx * ACTION_ICON_EM;
    const double total = icon + space::S_2 + tw;
    const double x0 = *side == SwipeSide::Right ? ACTION_PAD : w - ACTION_PAD - total;
    drawGlyph(cr, action->icon, x0, (h - icon) / 2, icon, Gdk::RGBA(color::ON_BLUE.css()));
    setSource(cr, color::ON_BLUE);
    cr->move_to(x0 + icon + space::S_2, (h - th) / 2.0);
    layout->show_in_cairo_context(cr);
  }
  return Gtk::EventBox::on_draw(cr);
}

}  // namespace velto::ui
