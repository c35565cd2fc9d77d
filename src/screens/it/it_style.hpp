#pragma once

// The IT screen's own looks: rules between zones, a tinted row, the bar that
// marks this device's row, the big count. Built from the tokens, loaded while
// an IT screen lives.

#include <gtkmm/cssprovider.h>
#include <gtkmm/widget.h>

#include "ui/draw.hpp"
#include "ui/input.hpp"

namespace velto::screens::it {

inline constexpr const char* RULED = "velto-it-ruled";  // a 1 px rule below
inline constexpr const char* RULED_LEFT = "velto-it-ruled-left";
inline constexpr const char* ERR_ROW = "velto-it-err-row";    // tinted in the err tone
inline constexpr const char* SELF_ROW = "velto-it-self-row";  // the 4 px blue bar
inline constexpr const char* MUTED_ROW = "velto-it-muted-row";
inline constexpr const char* BIG_COUNT = "velto-it-big-count";
inline constexpr const char* CODE = "velto-it-code";  // the pairing code
inline constexpr const char* QR_FRAME = "velto-it-qr";
inline constexpr const char* PAD = "velto-it-pad";
inline constexpr const char* HEAD_ROW = "velto-it-head-row";
inline constexpr const char* TILE_CELL = "velto-it-tile-cell";
inline constexpr const char* TILE_WARN = "velto-it-tile-warn";
inline constexpr const char* TILE_ERR = "velto-it-tile-err";
inline constexpr const char* SQUARE = "velto-it-square";  // a place in "Poroty"
inline constexpr const char* SQUARE_JUDGING = "velto-it-square-judging";
inline constexpr const char* SQUARE_DONE = "velto-it-square-done";
inline constexpr const char* SQUARE_IDLE = "velto-it-square-idle";
inline constexpr const char* SQUARE_ERR = "velto-it-square-err";
inline constexpr const char* DIM = "velto-it-dim";
// The round badge of a place whose device is away or missing.
inline constexpr const char* BADGE = "velto-it-badge";
inline constexpr const char* BADGE_WARN = "velto-it-badge-warn";
inline constexpr const char* BADGE_ERR = "velto-it-badge-err";
inline constexpr const char* CHECK_OK = "velto-it-check-ok";
// The small codes of the seats a start on the floor waits on, framed by state.
inline constexpr const char* SEAT_CODE = "velto-it-seat-code";
inline constexpr const char* SEAT_DONE = "velto-it-seat-done";
inline constexpr const char* SEAT_WAIT = "velto-it-seat-wait";
inline constexpr const char* SEAT_UNCONF = "velto-it-seat-unconf";
inline constexpr const char* SEAT_FREE = "velto-it-seat-free";
// The phone's tiles: a label over a large value.
inline constexpr const char* PHONE_TILE = "velto-it-phone-tile";
inline constexpr const char* TILE_VALUE = "velto-it-tile-value";
// A place's code in a framed box on a row of "K řešení".
inline constexpr const char* CODE_BOX = "velto-it-code-box";
inline constexpr const char* INK_ERR = "velto-it-ink-err";
inline constexpr const char* INK_WARN = "velto-it-ink-warn";
inline constexpr const char* INK_LIVE = "velto-it-ink-live";

using ui::addClass;

// A select whose chosen text is cut with an ellipsis instead of widening the
// window: long event and device names would otherwise set its least width.
void shrinkable(ui::Select& select);

// Loads the style for the screen `owner` stands in, and regenerates it when
// the root unit changes.
class ItStyle {
 public:
  explicit ItStyle(Gtk::Widget& owner);
  ~ItStyle();
  ItStyle(const ItStyle&) = delete;
  ItStyle& operator=(const ItStyle&) = delete;

 private:
  void load(int rootUnit);

  Glib::RefPtr<Gtk::CssProvider> provider_;
  int loaded_ = 0;
  sigc::connection size_;
  Gtk::Widget& owner_;
};

}  // namespace velto::screens::it
