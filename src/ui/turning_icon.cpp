#include "ui/turning_icon.hpp"

#include <cmath>

#include "ui/layout.hpp"

namespace velto::ui {

TurningIcon::TurningIcon(Glyph glyph, std::optional<int> sizePx)
    : Glib::ObjectBase("VeltoTurningIcon"), Icon(glyph, sizePx) {}

TurningIcon::~TurningIcon() {
  stopTick();
  media_.disconnect();
}

void TurningIcon::setTurning(int periodMs) {
  periodMs_ = periodMs;
  angle_ = 0;
  stopTick();
  if (get_mapped()) {
    followMedia();
    startTick();
  }
  queue_draw();
}

bool TurningIcon::turning() const {
  if (periodMs_ <= 0) return false;
  const WindowMedia* media = WindowMedia::of(*this);
  return !(media && media->facts().reducedMotion);
}

void TurningIcon::on_map() {
  Icon::on_map();
  followMedia();
  startTick();
}

void TurningIcon::on_unmap() {
  stopTick();
  media_.disconnect();
  Icon::on_unmap();
}

// A still icon has no tick, or the frame clock would run on for nothing; the
// window's media starts it again once motion is back.
void TurningIcon::followMedia() {
  media_.disconnect();
  if (WindowMedia* media = WindowMedia::of(*this)) {
    media_ = media->signalChanged().connect([this] {
      if (get_mapped()) startTick();
    });
  }
}

void TurningIcon::startTick() {
  if (tick_ != 0 || !turning()) return;
  tick_ = gtk_widget_add_tick_callback(GTK_WIDGET(gobj()), &TurningIcon::onTick, this, nullptr);
}

void TurningIcon::stopTick() {
  if (tick_ == 0) return;
  gtk_widget_remove_tick_callback(GTK_WIDGET(gobj()), tick_);
  tick_ = 0;
}

gboolean TurningIcon::onTick(GtkWidget*, GdkFrameClock* clock, gpointer self) {
  auto* icon = static_cast<TurningIcon*>(self);
  // The preference can change while it runs; a still icon sits upright.
  const double before = icon->angle_;
  const bool turning = icon->turning();
  if (turning) {
    const int64_t us = gdk_frame_clock_get_frame_time(clock);
    const double period = icon->periodMs_ * 1000.0;
    icon->angle_ = std::fmod(static_cast<double>(us), period) / period * 2 * M_PI;
  } else {
    icon->angle_ = 0;
  }
  if (icon->angle_ != before) icon->queue_draw();
  if (turning) return G_SOURCE_CONTINUE;
  icon->tick_ = 0;
  // The window's media may have come after the icon was shown.
  icon->followMedia();
  return G_SOURCE_REMOVE;
}

bool TurningIcon::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  if (angle_ != 0) {
    const double cx = get_allocated_width() / 2.0;
    const double cy = get_allocated_height() / 2.0;
    cr->translate(cx, cy);
    cr->rotate(angle_);
    cr->translate(-cx, -cy);
  }
  return Icon::on_draw(cr);
}

}  // namespace velto::ui
