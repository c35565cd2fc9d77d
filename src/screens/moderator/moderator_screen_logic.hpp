#pragma once

// The moderator screen's own words and states, beside the floor's logic it
// reads them from: which buttons stand where and what they say, held or not;
// the zones' heads, chips and lines; the sheets' texts; the layout. Pure
// functions of the flow view and the screen's local state, so the widgets only
// draw what comes back.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "screens/head/head_judge_logic.hpp"
#include "screens/moderator/moderator_logic.hpp"
#include "shared/live/protocol.hpp"
#include "shared/tone.hpp"

namespace velto::screens {

// A state as a plain chip: its tone, its Lucide glyph and its words.
struct ChipLook {
  shared::Tone tone = shared::Tone::Info;
  std::string icon;
  std::string words;
  friend bool operator==(const ChipLook&, const ChipLook&) = default;
};

// The glyph a chip of that tone shows when its state names none.
std::string_view toneGlyph(shared::Tone tone);

// ------------------------------------------------------------- buttons ---

// Which button sent the command that holds the flow.
inline constexpr std::string_view KEY_CALL = "call";
inline constexpr std::string_view KEY_OTHER = "other";
inline constexpr std::string_view KEY_SWITCH = "switch";
std::string againKey(const std::string& entry);
std::string asideKey(const std::string& entry);
std::string nowKey(const std::string& entry);
std::string laneSwitchKey(const std::string& panel);

// A held flow works the button that sent it; a call read back from the
// outbox after a restart, pressed on no screen, works the call button.
bool keyHolds(bool busy, const std::optional<std::string>& pressed, std::string_view key);

inline constexpr std::size_t REASON_MAX = 191;
inline constexpr std::size_t NUMBER_MAX_DIGITS = 4;

struct ButtonLook {
  bool shown = false;
  std::string label;
  std::string icon;
  bool primary = false;  // the screen's one solid button
  bool working = false;
  std::string workingLabel;
  bool disabled = false;
  std::string reason;
  std::string entry;  // the one start it acts on; empty when it opens a chooser
  friend bool operator==(const ButtonLook&, const ButtonLook&) = default;
};

struct LaneSwitchLook {
  ButtonLook button;
  std::string panel;
  std::optional<std::int64_t> lane;
  friend bool operator==(const LaneSwitchLook&, const LaneSwitchLook&) = default;
};

struct ModeratorInput {
  bool mayAdvance = false;
  bool busy = false;
  std::optional<std::string> pressed;
  std::optional<std::string> preview;  // the start whose new category is shown
};

struct ModeratorActions {
  bool previewing = false;
  ButtonLook call;
  std::optional<std::string> sentence;  // who goes, under the call button
  ButtonLook again;                     // one start on the floor, or the chooser
  ButtonLook aside;                     // one next start, or the chooser
  ButtonLook other;                     // "Zavolat jiný start", or "Zpět na Na řadě"
  bool otherIsBack = false;
  std::vector<LaneSwitchLook> switches;
  ButtonLook asideList;
  bool asideListWarn = false;  // its icon in the warn ink
  ButtonLook panels;
  bool panelsWarn = false;
  ButtonLook switchNow;       // "Přejít do kategorie" of the new category's panel
  std::string switchNowLine;  // what the switch will do, under it
  friend bool operator==(const ModeratorActions&, const ModeratorActions&) = default;
};

// Only the device whose function moves the competition on acts.
bool mayAdvanceFor(const std::string& function, const shared::FlowView& view);
// The new category is shown while its switch step is ready and was asked for.
bool previewingFor(const shared::FlowView& view, bool mayAdvance,
                   const std::optional<std::string>& preview);
ModeratorActions moderatorActions(const shared::FlowView& view, const ModeratorInput& input);

// --------------------------------------------------------------- zones ---

enum class ZoneDot { None, Live, Ok, Empty };
// The floor's dot and face: empty, being judged, or every start judged.
ZoneDot floorDot(const shared::FlowView& view);

ChipLook judgedLook(const shared::FlowCalled& called);
ChipLook stepLook(const shared::FlowStep& step, const shared::FlowView& view);
std::optional<ChipLook> checkInLook(const std::string& entry, const shared::FlowView& view);
// The floor's head chips from floorSummary: the summary, then the confirmation.
std::vector<ChipLook> floorChips(const shared::FlowView& view);
// "Na ploše od 10:42", Prague time of the call; "" without a call time.
std::string floorSince(const shared::FlowCalled& called);
// "HH:MM" in Prague of a server time in ms.
std::string clockMs(std::int64_t ms);
// Under the one start on the floor: its category, and whether it is the last.
std::string floorStartLine(const shared::FlowCalled& called, const shared::FlowView& view);
// The start head's own line: the category's name and the panel's.
std::string startHeadLine(const shared::FlowEntry& e, const shared::FlowView& view);
// An empty floor: which category the next start's panel has open.
std::optional<std::string> emptyFloorLine(const shared::FlowView& view);
// The panel the floor's panel block stands for: the floor's one start's, or
// with an empty floor the next start's; none in a parallel group.
std::optional<std::string> floorPanel(const shared::FlowView& view);
// "{panel} · Stůl {n}", or "Poroty" without a panel.
std::string panelBlockTitle(const shared::FlowView& view, const std::optional<std::string>& panel);

struct CategoryBand {
  std::string name;
  std::string line;
  friend bool operator==(const CategoryBand&, const CategoryBand&) = default;
};
// The petrol teaser over "Na řadě" when the single next start opens a category.
std::optional<CategoryBand> categoryTeaser(const shared::FlowView& view);
// The category line right after a switch: "start 1 z {n}".
std::optional<CategoryBand> categoryLine(const shared::FlowView& view);
// What "Na řadě" says instead of starts: all done, the day over, only starts
// set aside; none while there are next starts.
std::optional<std::string> nextMessage(const shared::FlowView& view);
// "Vracíme se na start č. 5." while the queue picks up after a jump.
std::optional<std::string> resumesLine(const shared::FlowView& view);
std::optional<std::string> delayChip(const shared::FlowView& view);
// A next start's head line: its category only when it is not the current one
// and it opens nothing; "" for none.
std::string nextStartLine(const shared::FlowStep& step, const shared::FlowView& view);

struct TimeFacts {
  std::string panel;
  std::string plan;  // "Plán 10:40 · předpoklad 10:52"
  friend bool operator==(const TimeFacts&, const TimeFacts&) = default;
};
std::optional<TimeFacts> timeFacts(const shared::FlowEntry& e, const shared::FlowView& view);
std::string laneLabel(std::optional<std::int64_t> lane);
std::string newCategoryName(const shared::FlowEntry& e, const shared::FlowView& view);

// ------------------------------------------------------ strip and list ---

// "Kategorie 2 z 5 · Dráha 1".
std::string stripBarText(const shared::FlowView& view);
// The index of the item the strip keeps in sight: on the floor, else next.
std::optional<std::size_t> stripFocusIndex(const std::vector<StripItem>& items);

struct ListHead {
  std::string name;
  std::string facts;
  friend bool operator==(const ListHead&, const ListHead&) = default;
};
ListHead categoryListHead(const shared::FlowView& view, const std::vector<StripItem>& items);

struct ListRow {
  std::string entry;
  std::string number;
  std::string title;
  std::string team;  // "" when the same as the title
  std::optional<ChipLook> state;
  std::string note;  // a later start's time
  StripState kind = StripState::Later;
  friend bool operator==(const ListRow&, const ListRow&) = default;
};
std::vector<ListRow> categoryListRows(const shared::FlowView& view,
                                      const std::vector<StripItem>& items);
// "Pak nová kategorie: {name}" when the strip ends at a boundary.
std::optional<std::string> boundaryLine(const shared::FlowView& view,
                                        const std::vector<StripItem>& items);

// ---------------------------------------------------- sheets, dialogs ---

// The starts set aside, those that hold the queue first.
std::vector<shared::FlowStep> asideOrder(const shared::FlowView& view);
std::string asideReasonLine(const shared::FlowStep& step);
std::string asideSheetTitle(const shared::FlowView& view);

struct AgainDialog {
  std::string title;
  std::string text;
  friend bool operator==(const AgainDialog&, const AgainDialog&) = default;
};
AgainDialog againDialogWords(const std::string& entry, const shared::FlowView& view);
std::string asideDialogTitle(const std::string& entry, const shared::FlowView& view);
// The reason as typed, cut to REASON_MAX characters.
std::string cutReason(std::string_view typed);
// "12 z 191 znaků".
std::string reasonHint(std::string_view reason);

// The typed start number: digits only, at most four.
std::string keepDigits(std::string_view typed);

struct CallOther {
  std::optional<std::string> entry;
  std::string error;
  std::string hint;
  std::string label;
  bool disabled = true;
  std::string reason;
  friend bool operator==(const CallOther&, const CallOther&) = default;
};
CallOther callOther(const shared::FlowView& view, std::string_view digits);

// The phone's zone switch: "Na ploše" and "Na řadě · č. 5".
std::string phoneNextLabel(const shared::FlowView& view);

// ------------------------------------------------------------- panels ---

// A place's line in the panels list: what it does now, or, without a
// device, that.
ChipLook placeChip(const OverviewPlace& place);
// Whether the device icon carries its word for screen readers (not when the
// chip already says it).
bool placeDeviceSpoken(const OverviewPlace& place);

// ------------------------------------------------------------- layout ---

enum class ModeratorLayout { NoPanel, Phone, Landscape, LandscapeList, Portrait, PortraitList };
ModeratorLayout moderatorLayout(const shared::FlowView& view, ModeratorViewMode mode, bool phone,
                                bool portrait);

}  // namespace velto::screens
