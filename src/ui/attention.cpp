/*
 * Plays a short visual cue on a widget, coloured by its kind. Glow is a ring that fades and grows
 * outward, Pop briefly scales the widget, and Flash is a tinted wash that fades. attentionLookAt
 * is a pure function from shape, reduced-motion flag and elapsed time to a look. Attention
 * connects to the widget's draw signal before and after its own drawing to apply that look, widens
 * the clip at each allocation so the ring is not cut off, and queues redraws from a tick callback.
 * Two executor timers end a play: one at the shape's duration and one at MAX_MS; stop clears both,
 * the tick and the start time.
 */
#include "ui/attention.hpp"

#include <cairo.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>

#include "ui/layout.hpp"

namespace velto::ui {

namespace {

// The ring: 3 px wide, 4 px outside the element's edge, growing to 1.08.
constexpr double RING_WIDTH = 3;
constexpr double RING_GAP = 4;
constexpr double RING_GROWTH = 0.08;
// Pop: from 0.94 up to 1.035 at 60 % of the time, then back to 1.
constexpr double POP_FROM = 0.94;
constexpr double POP_PEAK = 1.035;
constexpr double POP_PEAK_AT = 0.6;

// The fraction of the duration elapsed, clamped to 0..1. For example, 150 ms of 300 ms gives 0.5,
// and anything past the end holds at 1.
double progress(int64_t elapsedMs, int durationMs) {
  return std::clamp(static_cast<double>(elapsedMs) / durationMs, 0.0, 1.0);
}

// Live has its own colour constants; every other kind takes its tone's ink.
Rgba ringInk(AttentionKind kind) {
  return kind == AttentionKind::Live ? color::LIVE : toneColors(attentionTone(kind)).ink;
}

Rgba washTint(AttentionKind kind) {
  return kind == AttentionKind::Live ? color::LIVE_TINT : toneColors(attentionTone(kind)).tint;
}

// Scales 0..255 channels to cairo's 0..1 range; the overlay opacity multiplies the colour's own
// alpha.
void setSource(cairo_t* cr, const Rgba& c, double opacity) {
  cairo_set_source_rgba(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0, c.alpha * opacity);
}

// The radius is clamped to half the shorter side so corner arcs never overlap: a 20 by 10 box
// asked for 8 gets 5. The new sub-path keeps this outline from joining any earlier path.
void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
  r = std::clamp(r, 0.0, std::min(w, h) / 2);
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
  cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

// Reads the CSS border-radius for the widget's current state so the overlay follows its corners; 0
// means square.
int cornerRadius(Gtk::Widget& widget) {
  GtkStyleContext* style = widget.get_style_context()->gobj();
  int radius = 0;
  gtk_style_context_get(style, gtk_style_context_get_state(style), "border-radius", &radius,
                        nullptr);
  return radius;
}

}  // namespace

Tone attentionTone(AttentionKind kind) {
  switch (kind) {
    case AttentionKind::Live:
      return Tone::Live;
    case AttentionKind::Info:
      return Tone::Info;
    case AttentionKind::Ok:
      return Tone::Ok;
    case AttentionKind::Warn:
      return Tone::Warn;
    case AttentionKind::Err:
      break;
  }
  return Tone::Err;
}

// Under reduced motion every shape lasts the same fixed time.
int attentionDurationMs(AttentionShape shape, bool reducedMotion) {
  if (reducedMotion) return motion::REDUCED.ms;
  switch (shape) {
    case AttentionShape::Glow:
      return motion::GLOW.ms;
    case AttentionShape::Pop:
      return motion::POP.ms;
    case AttentionShape::Flash:
      break;
  }
  return motion::FLASH.ms;
}

// The look's fields are overlay, overlay opacity, ring scale and element scale. A Glow ring goes
// from opacity 1 and scale 1 to opacity 0 and scale 1.08. A Flash wash fades from 1 to 0. Pop has
// no overlay and scales the element instead.
AttentionLook attentionLookAt(AttentionShape shape, bool reducedMotion, int64_t elapsedMs) {
  using Overlay = AttentionLook::Overlay;
  if (reducedMotion) {
    // Still and fully there for the whole time, then gone.
    return {shape == AttentionShape::Flash ? Overlay::Wash : Overlay::Ring, 1, 1, 1};
  }
  const double t = progress(elapsedMs, attentionDurationMs(shape, false));
  switch (shape) {
    case AttentionShape::Glow: {
      const double e = easeAt(*motion::GLOW.easing, t);
      return {Overlay::Ring, 1 - e, 1 + RING_GROWTH * e, 1};
    }
    case AttentionShape::Pop: {
      // The easing runs within each step of the keyframes, as it would in CSS.
      const CubicBezier& curve = *motion::POP.easing;
      // At t 0.3 the first step is half done, so the scale is 0.94 plus 0.095 times the eased
      // half. At t 0.6 it is exactly 1.035, and at t 1 it is back to 1.
      const double scale =
          t < POP_PEAK_AT
              ? POP_FROM + (POP_PEAK - POP_FROM) * easeAt(curve, t / POP_PEAK_AT)
              : POP_PEAK + (1 - POP_PEAK) * easeAt(curve, (t - POP_PEAK_AT) / (1 - POP_PEAK_AT));
      return {Overlay::None, 0, 1, scale};
    }
    case AttentionShape::Flash:
      break;
  }
  return {Overlay::Wash, 1 - easeAt(*motion::FLASH.easing, t), 1, 1};
}

// before_ connects ahead of the widget's own drawing and after_ behind it. The connections are
// made once, so play can be repeated.
Attention::Attention(Gtk::Widget& element, AttentionKind kind, AttentionShape shape,
                     platform::Executor& clock)
    : element_(&element), kind_(kind), shape_(shape), clock_(clock) {
  element.add_destroy_notify_callback(this, &Attention::onElementGone);
  before_ = element.signal_draw().connect(sigc::mem_fun(*this, &Attention::beforeDraw), false);
  after_ = element.signal_draw().connect(sigc::mem_fun(*this, &Attention::afterDraw), true);
  allocated_ =
      element.signal_size_allocate().connect(sigc::mem_fun(*this, &Attention::onAllocated), true);
  unmapped_ = element.signal_unmap().connect(sigc::mem_fun(*this, &Attention::onUnmap));
  // The ring reaches outside the element: its drawing area must grow.
  element.queue_resize();
}

// stop runs while element_ is still known, so its tick callback can be removed before anything
// else is torn down.
Attention::~Attention() {
  stop();
  before_.disconnect();
  after_.disconnect();
  allocated_.disconnect();
  unmapped_.disconnect();
  if (element_) element_->remove_destroy_notify_callback(this);
}

// The tick handle is dropped without removal, since it belongs to the widget being destroyed. stop
// then clears only the timers and the start time.
void* Attention::onElementGone(void* self) {
  auto* attention = static_cast<Attention*>(self);
  attention->element_ = nullptr;
  attention->tick_ = 0;  // gone with the widget
  attention->stop();
  return nullptr;
}

// Restarts from zero if already playing, and does nothing on an unmapped or destroyed element.
// Kind and shape are copied at the start and kept for the whole play; reduced motion is read from
// the window's media, or is false when there is none.
void Attention::play() {
  stop();
  if (!element_ || !element_->get_mapped()) return;
  const WindowMedia* media = WindowMedia::of(*element_);
  reduced_ = media && media->facts().reducedMotion;
  playingKind_ = kind_;
  playingShape_ = shape_;
  startedMs_ = clock_.monotonicMs();
  endTimer_ = clock_.startTimer(attentionDurationMs(playingShape_, reduced_), [this] {
    endTimer_ = 0;
    stop();
  });
  // The cap still ends a play after onUnmap has cancelled the end timer.
  capTimer_ = clock_.startTimer(MAX_MS, [this] {
    capTimer_ = 0;
    stop();
  });
  // The still form of reduced motion is drawn once, not at every frame: a
  // screen redrawn sixty times a second for two seconds answers late.
  if (!reduced_) {
    tick_ = gtk_widget_add_tick_callback(element_->gobj(), &Attention::onTick, this, nullptr);
  }
  element_->queue_draw();
}

// With nothing playing, this only clears zeroed handles and returns before queueing a draw. After
// a play, one last redraw removes the cue.
void Attention::stop() {
  if (endTimer_) clock_.cancelTimer(endTimer_);
  if (capTimer_) clock_.cancelTimer(capTimer_);
  endTimer_ = capTimer_ = 0;
  if (tick_ && element_) gtk_widget_remove_tick_callback(element_->gobj(), tick_);
  tick_ = 0;
  if (!startedMs_) return;
  startedMs_.reset();
  if (element_) element_->queue_draw();
}

// A hidden element's animation never reports its end; only the cap ends it.
void Attention::onUnmap() {
  // startedMs_ is kept, so look() still reports a play and the cap timer becomes its only end.
  if (!playing()) return;
  if (endTimer_) clock_.cancelTimer(endTimer_);
  endTimer_ = 0;
  if (tick_ && element_) gtk_widget_remove_tick_callback(element_->gobj(), tick_);
  tick_ = 0;
}

gboolean Attention::onTick(GtkWidget* widget, GdkFrameClock*, gpointer) {
  gtk_widget_queue_draw(widget);
  return G_SOURCE_CONTINUE;
}

// Elapsed time is measured on the same executor clock that set startedMs_.
std::optional<AttentionLook> Attention::look() const {
  if (!startedMs_) return std::nullopt;
  return attentionLookAt(playingShape_, reduced_, clock_.monotonicMs() - *startedMs_);
}

// Scales about the element's centre before it draws itself; returning false lets that drawing go
// on. At scale 1 nothing is saved, so popSaved_ tells afterDraw whether to restore.
bool Attention::beforeDraw(const Cairo::RefPtr<Cairo::Context>& cr) {
  std::optional<AttentionLook> now = look();
  if (!now || now->elementScale == 1) return false;
  const double cx = element_->get_allocated_width() / 2.0;
  const double cy = element_->get_allocated_height() / 2.0;
  cr->save();
  cr->translate(cx, cy);
  cr->scale(now->elementScale, now->elementScale);
  cr->translate(-cx, -cy);
  popSaved_ = true;
  return false;
}

// Restores first, so the overlay is drawn unscaled. The ring's 3 px stroke is centred 5.5 px
// outside the edge, so its inner edge sits 4 px out. Its radius grows by the same 5.5 px to stay
// concentric, and a square element keeps a square ring. The wash multiplies its tint over the
// pixels already drawn.
bool Attention::afterDraw(const Cairo::RefPtr<Cairo::Context>& cr) {
  if (popSaved_) {
    cr->restore();
    popSaved_ = false;
  }
  std::optional<AttentionLook> now = look();
  if (!now || now->overlay == AttentionLook::Overlay::None) return false;
  cairo_t* c = cr->cobj();
  const double w = element_->get_allocated_width();
  const double h = element_->get_allocated_height();
  const double r = cornerRadius(*element_);
  cairo_save(c);
  if (now->overlay == AttentionLook::Overlay::Ring) {
    const double out = RING_GAP + RING_WIDTH / 2;
    cairo_translate(c, w / 2, h / 2);
    cairo_scale(c, now->ringScale, now->ringScale);
    cairo_translate(c, -w / 2, -h / 2);
    roundedRect(c, -out, -out, w + 2 * out, h + 2 * out, r > 0 ? r + out : 0);
    cairo_set_line_width(c, RING_WIDTH);
    setSource(c, ringInk(playingKind_), now->overlayOpacity);
    cairo_stroke(c);
  } else {
    roundedRect(c, 0, 0, w, h, r);
    cairo_set_operator(c, CAIRO_OPERATOR_MULTIPLY);
    setSource(c, washTint(playingKind_), now->overlayOpacity);
    cairo_fill(c);
  }
  cairo_restore(c);
  return false;
}

// Connected after GTK's own handler, so the clip GTK set is joined rather than replaced. For a 200
// by 40 allocation, the reach is ceil(4 + 3 + 0.04 × 216) = 16 px on each side.
void Attention::onAllocated(Gtk::Allocation& allocation) {
  // Room for the grown ring on every side.
  const int reach = static_cast<int>(std::ceil(
      RING_GAP + RING_WIDTH +
      RING_GROWTH / 2 * (std::max(allocation.get_width(), allocation.get_height()) + 16)));
  Gtk::Allocation clip = element_->get_clip();
  Gdk::Rectangle grown(allocation.get_x() - reach, allocation.get_y() - reach,
                       allocation.get_width() + 2 * reach, allocation.get_height() + 2 * reach);
  clip.join(grown);
  element_->set_clip(clip);
}

}  // namespace velto::ui
