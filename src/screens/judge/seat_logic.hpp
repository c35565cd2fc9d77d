#pragma once

// What both judge screens share, as words: the frame around a place's work,
// the category's confirmation, the sentences about the category, the start a
// judge looks at. No GTK: the parts in judge_parts draw what these return.

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "judge/acting.hpp"
#include "live/client.hpp"
#include "screens/command_draft.hpp"
#include "shared/live/protocol.hpp"
#include "shared/tone.hpp"

namespace velto::screens::judging {

// A start's state in one word for a list of starts; the icon is a Lucide
// glyph name, empty for none.
struct EntryState {
  shared::Tone tone;
  std::string icon;
  std::string word;
  friend bool operator==(const EntryState&, const EntryState&) = default;
};

// `useChosen`: the start a judge looks at. A pick counts only while the start
// that was on the floor when it was made is still there.
class Chosen {
 public:
  std::optional<std::string> entry(const shared::SeatView* view) const;
  // The pick while it counts and the start is still in the view, else none.
  std::optional<std::string> picked(const shared::SeatView* view) const;
  void choose(const shared::SeatView* view, std::string entry);

 private:
  struct Pick {
    std::string entry;
    std::optional<std::string> at;
  };
  std::optional<Pick> pick_;
};

// The start on the floor, none when the floor is empty.
std::optional<std::string> currentEntry(const shared::SeatView& view);

// `useConfirmCategory`, as pure functions of the view and the outbox.
bool confirmSending(const live::Outbox& outbox, const shared::SeatView& view,
                    const judge::Acting* acting);
bool canConfirm(const shared::SeatView& view, bool sending);
CommandDraft confirmCommand(const shared::SeatView& view, const judge::Acting* acting);

// The reason under a disabled "Potvrdit kategorii": "Zbývá č. {numbers}", or
// "Kategorii zatím nejde potvrdit."; none while it may be pressed or sends.
std::optional<std::string> confirmReason(const shared::SeatView& view, bool sending);

struct ConfirmDialogWords {
  std::string title;
  std::string confirm;
  std::string text;
  friend bool operator==(const ConfirmDialogWords&, const ConfirmDialogWords&) = default;
};
ConfirmDialogWords confirmDialogWords(const shared::SeatView& view);

// The status bar's context: "{panel_name} · {category_name}", none without a
// category name.
std::optional<std::string> frameContext(const shared::SeatView* view);

// What the frame shows instead of, or as, the screen's content.
enum class FrameShows { Error, Loading, Empty, Content };
FrameShows frameShows(const shared::SeatView* view, bool failed);

// "Jednáte za Stůl 1 · Plusový porotce 2"; on a phone "Stůl 1 · PP2".
std::string actingTitle(const shared::Station& station, bool phone);

// "Hotovo {done} z {total}", the numbers apart so they can be set in bold.
struct ProgressWords {
  std::string done;
  std::string total;
  friend bool operator==(const ProgressWords&, const ProgressWords&) = default;
};
ProgressWords progressWords(const shared::SeatView& view);

// One sentence about the category, with the buttons it offers.
enum class BannerKind { NotSeated, Earlier, ConfirmedActing, Confirmed, BehindActing, Behind };
struct BannerButton {
  std::string label;
  std::optional<std::string> category;  // what it opens; none: back to the open one
  friend bool operator==(const BannerButton&, const BannerButton&) = default;
};
struct SeatBanner {
  BannerKind kind;
  shared::Tone tone;
  std::string icon;   // a Lucide glyph name; empty for the tone's own
  std::string title;  // the sentence
  std::vector<BannerButton> buttons;
  friend bool operator==(const SeatBanner&, const SeatBanner&) = default;
};
// `what`: "hodnocení" on the plus screen, "srážky" on the technical screen.
std::vector<SeatBanner> seatBanners(const shared::SeatView& view, const judge::Acting* acting,
                                    const std::string& what);

// The phone band's name: "{start}. Starty kategorie", or "Starty kategorie".
std::string bandName(const shared::SeatView& view, const std::optional<std::string>& entry);
// A row of the list of starts as a reader hears it, whether its title and
// word are drawn or not: "{start}, {word}" (start = startName).
std::string entryRowName(const shared::SeatView& view, const std::string& entry,
                         const EntryState& state);
// The band's title: the start's title, "Start" without a name, "Vyberte start" without a start.
std::string bandTitle(const shared::SeatView& view, const std::optional<std::string>& entry);

}  // namespace velto::screens::judging
