#pragma once

// `useAttention`: one short impulse on a widget when something new needs a
// look (a new start on the floor, a device back, a new notice). A screen moves
// only to point at a change, and only once.

#include <gtkmm/widget.h>
#include <sigc++/connection.h>

#include <any>
#include <cstdint>
#include <optional>

#include "platform/executor.hpp"
#include "ui/tokens.hpp"

namespace velto::ui {

// The colour of the impulse: the ink of that tone for a ring, its tint for a wash.
enum class AttentionKind { Live, Info, Ok, Warn, Err };
// A ring that grows and fades, the element itself popping, or a wash that fades.
enum class AttentionShape { Glow, Pop, Flash };

Tone attentionTone(AttentionKind kind);

// What an impulse puts on the element while it plays.
struct AttentionLook {
  enum class Overlay { Ring, Wash, None };
  Overlay overlay;
  double overlayOpacity;  // 0..1
  double ringScale;       // the ring's size against its resting size
  double elementScale;    // the element's own size (pop)
};

// The look at `elapsedMs` into an impulse; under reduced motion glow and pop
// become the still ring and flash the still wash.
AttentionLook attentionLookAt(AttentionShape shape, bool reducedMotion, int64_t elapsedMs);

// How long an impulse's own animation runs.
int attentionDurationMs(AttentionShape shape, bool reducedMotion);

// The signal on one element, for as long as this object lives; it must not
// outlive the element. Ring and wash are drawn over the element and never
// catch a touch. Timers run on `clock`.
class Attention {
 public:
  // The longest any impulse lasts: the still outline's 2 s and a margin.
  static constexpr int64_t MAX_MS = 2200;

  Attention(Gtk::Widget& element, AttentionKind kind, AttentionShape shape,
            platform::Executor& clock);
  ~Attention();
  Attention(const Attention&) = delete;
  Attention& operator=(const Attention&) = delete;

  // Plays now, from the beginning, stopping any impulse still running; plays
  // nothing while the element is not on screen.
  void play();

  // Plays whenever the value differs from the one before; the first value
  // given never plays.
  template <typename T>
  void setTrigger(const T& value) {
    const bool first = !trigger_.has_value();
    const T* before = std::any_cast<T>(&trigger_);
    const bool changed = !before || !(*before == value);
    trigger_ = value;
    if (!first && changed) play();
  }

  // A new kind or shape applies to the next impulse; it plays nothing by itself.
  void setKind(AttentionKind kind) { kind_ = kind; }
  void setShape(AttentionShape shape) { shape_ = shape; }

  bool playing() const { return startedMs_.has_value(); }
  // The look on the element now, while playing.
  std::optional<AttentionLook> look() const;

 private:
  void stop();
  void onUnmap();
  bool beforeDraw(const Cairo::RefPtr<Cairo::Context>& cr);
  bool afterDraw(const Cairo::RefPtr<Cairo::Context>& cr);
  void onAllocated(Gtk::Allocation& allocation);
  static gboolean onTick(GtkWidget* widget, GdkFrameClock* clock, gpointer self);
  static void* onElementGone(void* self);

  Gtk::Widget* element_;
  AttentionKind kind_;
  AttentionShape shape_;
  platform::Executor& clock_;
  std::any trigger_;

  std::optional<int64_t> startedMs_;
  bool reduced_ = false;
  AttentionKind playingKind_ = AttentionKind::Live;
  AttentionShape playingShape_ = AttentionShape::Glow;
  platform::Executor::TimerId endTimer_ = 0;
  platform::Executor::TimerId capTimer_ = 0;
  guint tick_ = 0;
  bool popSaved_ = false;

  sigc::connection before_;
  sigc::connection after_;
  sigc::connection allocated_;
  sigc::connection unmapped_;
};

}  // namespace velto::ui
