#pragma once

// A glyph that can turn evenly, as the connecting light and the sending state
// do; it stands still under the reduced-motion preference.

#include <optional>

#include <sigc++/connection.h>

#include "ui/icons.hpp"

namespace velto::ui {

class TurningIcon : public Icon {
 public:
  TurningIcon(Glyph glyph, std::optional<int> sizePx = std::nullopt);
  ~TurningIcon() override;

  // One turn every `periodMs`; 0 stands still.
  void setTurning(int periodMs);
  // Whether it turns now: asked to, and motion not reduced in its window.
  bool turning() const;
  double angle() const { return angle_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  void on_map() override;
  void on_unmap() override;

 private:
  void startTick();
  void stopTick();
  void followMedia();
  static gboolean onTick(GtkWidget* widget, GdkFrameClock* clock, gpointer self);

  int periodMs_ = 0;
  double angle_ = 0;
  guint tick_ = 0;
  sigc::connection media_;
};

}  // namespace velto::ui
