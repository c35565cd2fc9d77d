#pragma once

// The words and rules behind the status bar and the surface states, kept free
// of GTK so they can be checked on their own: which word a connection state
// has, what the send state says, the sentence for a failure, and how the bar
// folds at a given width.

#include <array>
#include <exception>
#include <string>
#include <string_view>

#include "ui/strings.hpp"

namespace velto::ui {

const LightLabel& lightLabel(LightState state);

// Sending beats saved, saved beats idle.
enum class SendKind { Sending, Saved, Idle };

struct SendWords {
  SendKind kind;
  std::string text;   // "Odesílá se · 1", "Uloženo · 2", "Vše uloženo"
  std::string count;  // what stays visible in a narrow bar: the count, or nothing when idle
};

SendWords sendWords(int sending, int saved);

// The sentence for a failed read or command. A non-empty text is shown as it
// is; a failure's message trimmed, unless it is empty or only the status form
// "HTTP <digits>" of a read that came back without a body; anything else is
// the generic sentence.
std::string errorMessage(std::string_view text);
std::string errorMessage(const std::exception& failure);
std::string errorMessage(const std::exception_ptr& failure);

// How the bar lays out its parts at a width. `barWidth` is the bar's own
// width, `windowWidth` the window's.
struct BarFolding {
  int padLeft = 16;
  int padRight = 16;
  int gap = 16;
  int endGap = 12;
  bool brand = true;
  bool separator = true;
  bool context = true;     // the context is drawn (no notice, or notice hidden)
  bool whoFills = false;   // `who` takes all the free width
  bool whoFolded = false;  // `who` shows its icon only
  bool send = true;
  bool sendNarrow = false;  // only the count stays visible
  bool lightFolded = false;
  bool noticeCompact = false;  // small text, icon and gaps in the notice
  double whoMaxShare = 0.34;   // of the bar
  double whoMaxEm = 0;         // 0 for no limit in em
};

BarFolding barFolding(int barWidth, int windowWidth, bool notice, bool debug, bool sendIdle);

}  // namespace velto::ui
