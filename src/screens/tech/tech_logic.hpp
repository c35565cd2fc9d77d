#pragma once

// The technical judge's rules: the deductions form of one start, the commands
// it sends, and the words the technical screens read out. No GTK: the screens
// draw what these return.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "live/client.hpp"
#include "platform/task.hpp"
#include "screens/command_draft.hpp"
#include "screens/judge/seat_logic.hpp"
#include "shared/live/protocol.hpp"
#include "shared/tone.hpp"

namespace velto::screens {

// The most a count of one deduction can be; a count is always 0 to MAX_COUNT.
inline constexpr std::int64_t MAX_COUNT = 10'000;

// The steps of the quick count card, ascending.
inline constexpr std::array<std::int64_t, 5> QUICK_STEPS{1, 2, 3, 5, 10};

// "{entry}:{version}" of the stored sheet, "{entry}:-" without one. The form
// of a start lives under this key: a newer sheet rebuilds it.
std::string deductionsKey(const shared::SeatEntry& entry);

// The stored sheet's counts by item id; empty without a sheet.
std::map<std::string, std::int64_t> storedCounts(const shared::SeatEntry& entry);

// One start's deductions as the judge edits them. Built from the stored sheet
// once; rebuilt (dropping what was counted) when the sheet's version changes.
// Nothing of it is stored on the device.
//
// confirm and dnf are coroutines on the form: whoever awaits them keeps the
// form alive until they finish (a scope owned together with the form).
class DeductionsForm {
 public:
  DeductionsForm() = default;
  explicit DeductionsForm(const shared::SeatEntry& entry);

  const std::string& key() const { return key_; }
  // Rebuilds from the entry when its key differs from the form's; true when
  // it did.
  bool follow(const shared::SeatEntry& entry);

  // The counts the form started from and the counts as edited.
  const std::map<std::string, std::int64_t>& start() const { return start_; }
  const std::map<std::string, std::int64_t>& counts() const { return counts_; }

  std::int64_t count(const std::string& item) const;
  // Kept between 0 and MAX_COUNT whatever is asked.
  void set(const std::string& item, std::int64_t n);
  void add(const std::string& item, std::int64_t n);

  // Some item of the table counts differently from the start (missing is 0).
  bool changed(const std::vector<shared::DeductionItem>& items) const;
  // The sum of points_cp × count over the table, in centipoints.
  std::int64_t total(const std::vector<shared::DeductionItem>& items) const;

  // Whether the last command of this form could not be stored on the device.
  bool failed() const { return failed_; }

  // "entry.confirm": `deductions` only when the counts changed, then every
  // item above 0 in the table's order (possibly none); the acting fields of
  // the head judge (an object, empty for the device's own command) are added.
  CommandDraft confirmCommand(const shared::SeatView& view, const shared::SeatEntry& entry,
                              const nlohmann::json& actingData) const;
  // "entry.dnf": mark (true) or take back (false).
  static CommandDraft dnfCommand(const shared::SeatEntry& entry, bool on,
                                 const nlohmann::json& actingData);

  // Submits the confirmation; a command that cannot be stored sets failed.
  platform::Task<void> confirm(live::LiveClient& client, const shared::SeatView& view,
                               const shared::SeatEntry& entry, nlohmann::json actingData);
  // Submits a DNF. Taking one back has no dialog, so its storing failure sets
  // failed; marking one goes through its dialog, so the failure is rethrown
  // for the dialog to show.
  platform::Task<void> dnf(live::LiveClient& client, const shared::SeatEntry& entry, bool on,
                           nlohmann::json actingData);

 private:
  platform::Task<void> submit(live::LiveClient& client, CommandDraft draft, bool rethrow);

  std::string key_;
  std::map<std::string, std::int64_t> start_;
  std::map<std::string, std::int64_t> counts_;
  bool failed_ = false;
};

// What the technical screen reads of one start's form on every state.
struct DeductionsState {
  bool locked = false;   // the place confirmed the category and nobody acts for it
  bool called = false;   // the start has a call time
  bool sending = false;  // a technical command for the start is in the outbox
  bool failed = false;
  bool changed = false;
  std::int64_t total = 0;
  bool canConfirm = false;  // an unchanged confirmed start has nothing to confirm
  friend bool operator==(const DeductionsState&, const DeductionsState&) = default;
};

// `acting`: the place the head judge acts for, none for the device's own.
DeductionsState deductionsState(const shared::SeatView& view, const shared::SeatEntry& entry,
                                const DeductionsForm& form, const live::ClientState& state,
                                const std::optional<shared::Station>& acting);

// ----------------------------------------------------------- DNF dialog ---

// The words of the dialog that marks a start DNF (the kit's confirmation
// dialog in its danger tone runs it).
struct DnfDialogWords {
  std::string title;
  std::string confirm;
  std::string text;
  friend bool operator==(const DnfDialogWords&, const DnfDialogWords&) = default;
};
DnfDialogWords dnfDialogWords(const shared::SeatView& view, const shared::SeatEntry& entry);

// What a press of the DNF button does: a start marked DNF is taken back at
// once, any other opens the dialog.
enum class DnfPress { TakeBack, OpenDialog };
DnfPress dnfPress(const shared::SeatEntry& entry);

// -------------------------------------------------------------- the rules ---

// The list of starts is shared with the plus screen.
using EntryState = judging::EntryState;
EntryState entryState(const shared::SeatEntry& entry);

// Where each item of the table goes on the tablet.
struct SplitItems {
  std::vector<shared::DeductionItem> perSecond;  // a card each
  std::optional<shared::DeductionItem> quick;    // its own card below the grid
  std::vector<shared::DeductionItem> tiles;      // the grid
  friend bool operator==(const SplitItems&, const SplitItems&) = default;
};
SplitItems splitItems(const std::vector<shared::DeductionItem>& items);

// Why "Potvrdit start" waits, or none.
std::optional<std::string> confirmReason(bool called, bool dnf, bool locked, bool confirmed,
                                         bool changed, bool sending);

// What the summary says of a judged start.
enum class SumState { None, Changed, Confirmed };
SumState sumState(bool open, bool confirmed, bool changed);

// A key pressed on a tile: "+", " " (the space bar), "-", "−" (U+2212) or
// "Backspace"; the space bar counts only on the tile itself, not on one of
// its buttons.
enum class TileKeyAction { None, Add, Remove };
TileKeyAction tileKeyAction(std::string_view key, bool onTileItself);

// Seconds typed on the keypad ("0" to "9", "," or "backspace"): the new text,
// or none when it would be longer than 4 digits (nothing changes then).
std::optional<std::string> secondsTyped(std::string_view text, std::string_view key);
// The typed seconds as a number; the empty text is 0.
std::int64_t secondsOf(std::string_view text);

// "−{points}" for a positive total, "0" for none.
std::string minusPoints(std::int64_t cp);

// One line of the summary.
struct BreakdownLine {
  std::string id;
  std::string description;  // "{name} {count} s" or "{name} × {count}"
  std::string points;       // "−{points}"
  friend bool operator==(const BreakdownLine&, const BreakdownLine&) = default;
};
std::vector<BreakdownLine> breakdown(const std::vector<shared::DeductionItem>& items,
                                     const std::map<std::string, std::int64_t>& counts);

// `srazky`: "Bez srážek", "1 srážka", "{n} srážky" (2 to 4), "{n} srážek".
std::string srazky(std::int64_t n);

// An item's rate as a card or row says it: "−{rate} b", then " za sekundu"
// for a per-second item, or " za výskyt" for the quick-count item.
std::string rateText(const shared::DeductionItem& item, bool quick);

// What a per-second card shows as entered: "{count} s", then " · −{points} b"
// while above 0.
std::string secondsShown(const shared::DeductionItem& item, std::int64_t count);

// The seconds dialog's line beside the field: "s · −{points} b".
std::string secondsPoints(const shared::DeductionItem& item, std::int64_t seconds);

// The phone band's line under the start's name: the idle word, the DNF, or
// "{srazky} · potvrzeno|nepotvrzeno".
std::string phoneBandLine(const shared::SeatEntry& entry, const DeductionsForm& form,
                          const std::vector<shared::DeductionItem>& items);

// The phone band's figure: the total of an open start, "–" otherwise.
std::string phoneBandFigure(const shared::SeatEntry& entry, std::int64_t total);

}  // namespace velto::screens
