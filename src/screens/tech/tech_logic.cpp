/*
 * Holds the technical judge's rules with no widgets in them. A DeductionsForm, keyed by entry and
 * sheet version, starts from the stored counts, takes clamped edits and turns them into
 * "entry.confirm" or "entry.dnf" drafts that submit hands to the live client. deductionsState
 * combines the form, the seat view and the client's outbox into the flags a screen draws on each
 * refresh. The other free functions turn entries, items and counts into the Czech words, point
 * strings and item splits that the tablet and phone screens show. Every count the form sets stays
 * within 0 to MAX_COUNT.
 */
#include "screens/tech/tech_logic.hpp"

#include <algorithm>
#include <utility>

#include "judge/points.hpp"
#include "live/holds.hpp"
#include "live/store.hpp"

namespace velto::screens {

namespace {

// The typographic minus U+2212. It goes before every point figure in place of the ASCII hyphen,
// and tileKeyAction also accepts it as a key.
constexpr std::string_view MINUS = "\u2212";

std::int64_t clampCount(std::int64_t n) {
  return std::clamp<std::int64_t>(n, 0, MAX_COUNT);
}

// A missing item reads as 0, so a form with no stored sheet compares and sums as all zeros.
std::int64_t countIn(const std::map<std::string, std::int64_t>& counts, const std::string& item) {
  const auto it = counts.find(item);
  return it == counts.end() ? 0 : it->second;
}

// Each field of the acting object is written into data over any field of the same name. Anything
// that is not an object, such as null for the device's own command, adds nothing.
void addActing(nlohmann::json& data, const nlohmann::json& actingData) {
  if (!actingData.is_object()) return;
  for (const auto& [field, value] : actingData.items()) data[field] = value;
}

// A missing call time and a call time of 0 both mean the start has not been called.
bool called(const shared::SeatEntry& entry) {
  return entry.called_at_ms.value_or(0) != 0;
}

}  // namespace

// Example: entry "e7" with sheet version "3" gives "e7:3", and with no sheet it gives "e7:-".
// follow compares these keys to decide whether to rebuild.
std::string deductionsKey(const shared::SeatEntry& entry) {
  return entry.entry + ":" + (entry.tech ? entry.tech->version : std::string("-"));
}

// Counts are copied as stored, with no clamping. If an item repeats, the last count wins.
std::map<std::string, std::int64_t> storedCounts(const shared::SeatEntry& entry) {
  std::map<std::string, std::int64_t> counts;
  if (!entry.tech) return counts;
  for (const auto& deduction : entry.tech->deductions) counts[deduction.item] = deduction.count;
  return counts;
}

// start_ is declared before counts_, so counts_ begins as a copy of the stored counts. changed
// measures edits against start_.
DeductionsForm::DeductionsForm(const shared::SeatEntry& entry)
    : key_(deductionsKey(entry)), start_(storedCounts(entry)), counts_(start_) {}

// The same key keeps the judge's edits across refreshes. A new key replaces the whole form with a
// fresh one from the entry, failed_ included.
bool DeductionsForm::follow(const shared::SeatEntry& entry) {
  if (deductionsKey(entry) == key_) return false;
  *this = DeductionsForm(entry);
  return true;
}

std::int64_t DeductionsForm::count(const std::string& item) const {
  return countIn(counts_, item);
}

// Example: set(x, -3) stores 0, and set(x, 20000) stores MAX_COUNT.
void DeductionsForm::set(const std::string& item, std::int64_t n) {
  counts_[item] = clampCount(n);
}

// Example: a count of 9998 plus 5 gives 10003, which set clamps to 10000. A count of 2 minus 5
// gives 0.
void DeductionsForm::add(const std::string& item, std::int64_t n) {
  // Clamped before adding, so no sum of two large numbers can overflow.
  set(item, count(item) + std::clamp<std::int64_t>(n, -MAX_COUNT, MAX_COUNT));
}

// Only items in the given table are compared. A count for an item no longer in the table does not
// mark the form changed.
bool DeductionsForm::changed(const std::vector<shared::DeductionItem>& items) const {
  return std::any_of(items.begin(), items.end(), [this](const shared::DeductionItem& item) {
    return count(item.id) != countIn(start_, item.id);
  });
}

// Example: an item with points_cp 50 counted 3 times plus one with points_cp 200 counted once give
// 350 centipoints. Items not counted add 0.
std::int64_t DeductionsForm::total(const std::vector<shared::DeductionItem>& items) const {
  std::int64_t sum = 0;
  for (const auto& item : items) sum += item.points_cp * count(item.id);
  return sum;
}

// Without a change, the draft carries only the entry and the acting fields. With a change, it also
// carries every nonzero count in table order, or an empty array when all counts were brought back
// to 0.
CommandDraft DeductionsForm::confirmCommand(const shared::SeatView& view,
                                            const shared::SeatEntry& entry,
                                            const nlohmann::json& actingData) const {
  nlohmann::json data = {{"entry", entry.entry}};
  addActing(data, actingData);
  if (changed(view.items)) {
    nlohmann::json deductions = nlohmann::json::array();
    for (const auto& item : view.items) {
      const std::int64_t n = count(item.id);
      if (n > 0) deductions.push_back({{"item", item.id}, {"count", n}});
    }
    data["deductions"] = std::move(deductions);
  }
  return {"entry.confirm", std::move(data)};
}

CommandDraft DeductionsForm::dnfCommand(const shared::SeatEntry& entry, bool on,
                                        const nlohmann::json& actingData) {
  nlohmann::json data = {{"entry", entry.entry}, {"dnf", on}};
  addActing(data, actingData);
  return {"entry.dnf", std::move(data)};
}

// failed_ is cleared before each send, so a new try hides the last error. Only StoreError is
// caught. With rethrow set, that error goes on to the awaiting caller and failed_ stays false.
platform::Task<void> DeductionsForm::submit(live::LiveClient& client, CommandDraft draft,
                                            bool rethrow) {
  failed_ = false;
  try {
    co_await client.submit(std::move(draft.type), std::move(draft.data));
  } catch (const live::StoreError&) {
    if (rethrow) throw;
    failed_ = true;
  }
}

// The draft is built before submit starts, so submit holds no reference to the view or the entry.
platform::Task<void> DeductionsForm::confirm(live::LiveClient& client, const shared::SeatView& view,
                                             const shared::SeatEntry& entry,
                                             nlohmann::json actingData) {
  return submit(client, confirmCommand(view, entry, actingData), false);
}

// on is passed as rethrow. A failed mark reaches the dialog that awaits it, while a failed
// take-back only sets failed.
platform::Task<void> DeductionsForm::dnf(live::LiveClient& client, const shared::SeatEntry& entry,
                                         bool on, nlohmann::json actingData) {
  return submit(client, dnfCommand(entry, on, actingData), on);
}

// The lock is ignored while a head judge acts. canConfirm needs no lock and nothing in the outbox,
// plus either a change or a start not yet confirmed. Example: a confirmed start with unchanged
// counts gives false, and changing one count makes it true.
DeductionsState deductionsState(const shared::SeatView& view, const shared::SeatEntry& entry,
                                const DeductionsForm& form, const live::ClientState& state,
                                const std::optional<shared::Station>& acting) {
  DeductionsState out;
  out.locked = view.confirmed && !acting;
  out.called = called(entry);
  out.sending = live::techSending(state.outbox, entry.entry, acting);
  out.failed = form.failed();
  out.changed = form.changed(view.items);
  out.total = form.total(view.items);
  const bool confirmed = entry.tech && entry.tech->confirmed;
  out.canConfirm = !out.locked && !out.sending && (out.changed || !confirmed);
  return out;
}

// A start missing from the view's names shows "?" in place of its number. The no-break space keeps
// "č." on the same line as the number.
DnfDialogWords dnfDialogWords(const shared::SeatView& view, const shared::SeatEntry& entry) {
  const auto name = view.names.find(entry.entry);
  const std::string number =
      name == view.names.end() ? std::string("?") : std::to_string(name->second.number);
  return {"Nedokončeno (DNF): č.\u00a0" + number, "Nedokončeno (DNF)",
          "Start se nebude hodnotit a nezíská pořadí. Vrátit to můžete tlačítkem „Vzít DNF "
          "zpět“."};
}

DnfPress dnfPress(const shared::SeatEntry& entry) {
  return entry.dnf.value_or(false) ? DnfPress::TakeBack : DnfPress::OpenDialog;
}

// The checks run in order: DNF comes before a confirmed sheet, and a confirmed sheet before a call
// time. A confirmed total of 0 shows "0 b" with no minus.
EntryState entryState(const shared::SeatEntry& entry) {
  if (entry.dnf.value_or(false)) return {shared::Tone::Mute, "flag", "Nedokončeno (DNF)"};
  if (entry.tech && entry.tech->confirmed) {
    const std::int64_t total = entry.tech->total_cp;
    return {
        shared::Tone::Ok, "circle-check",
        total == 0 ? std::string("0 b") : std::string(MINUS) + judge::formatPoints(total) + " b"};
  }
  if (called(entry)) return {shared::Tone::Warn, "hourglass", "Čeká na potvrzení"};
  return {shared::Tone::Mute, "lock",
          entry.set_aside.value_or(false) ? "Odloženo" : "Ještě neproběhl"};
}

// Per-second items get their own cards whatever their quick_count. Only the first quick-count item
// gets the quick card; later ones go into the grid.
SplitItems splitItems(const std::vector<shared::DeductionItem>& items) {
  SplitItems split;
  for (const auto& item : items) {
    if (item.unit == "second") {
      split.perSecond.push_back(item);
    } else if (item.quick_count && !split.quick) {
      split.quick = item;
    } else {
      split.tiles.push_back(item);
    }
  }
  return split;
}

// Only the first reason that holds is given. A confirmed, unchanged start has a reason only while
// nothing is being sent.
std::optional<std::string> confirmReason(bool called, bool dnf, bool locked, bool confirmed,
                                         bool changed, bool sending) {
  if (!called) return "Start ještě není na ploše.";
  if (dnf) return "Nedokončený start se nepotvrzuje.";
  if (locked) return "Kategorie je za toto místo potvrzená.";
  if (confirmed && !changed && !sending) {
    return "Start je potvrzený; po změně srážek ho potvrdíte znovu.";
  }
  return std::nullopt;
}

// Nothing is said of a start that is not open or has no confirmed sheet. Otherwise changed tells
// edited counts apart from stored ones.
SumState sumState(bool open, bool confirmed, bool changed) {
  if (!open || !confirmed) return SumState::None;
  return changed ? SumState::Changed : SumState::Confirmed;
}

TileKeyAction tileKeyAction(std::string_view key, bool onTileItself) {
  if (key == "+") return TileKeyAction::Add;
  if (key == " ") return onTileItself ? TileKeyAction::Add : TileKeyAction::None;
  if (key == "-" || key == MINUS || key == "Backspace") return TileKeyAction::Remove;
  return TileKeyAction::None;
}

// Keys other than "backspace" or a single digit leave the text as it is. Example: "123" with "4"
// gives "1234", and then "5" gives none, so the text stays "1234".
std::optional<std::string> secondsTyped(std::string_view text, std::string_view key) {
  std::string next(text);
  if (key == "backspace") {
    if (!next.empty()) next.pop_back();
  } else if (key.size() == 1 && key[0] >= '0' && key[0] <= '9') {
    next += key[0];
  }
  if (next.size() > 4) return std::nullopt;
  return next;
}

// Non-digits are skipped, and the value is capped at MAX_COUNT on each step, so long text cannot
// grow past it. Example: "0042" gives 42.
std::int64_t secondsOf(std::string_view text) {
  std::int64_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') continue;
    n = std::min<std::int64_t>(n * 10 + (c - '0'), MAX_COUNT);
  }
  return n;
}

// Zero and negative totals both read "0", with no minus.
std::string minusPoints(std::int64_t cp) {
  if (cp <= 0) return "0";
  return std::string(MINUS) + judge::formatPoints(cp);
}

// Items counted 0, or missing from counts, are left out. Each line's points are the item's rate
// times its count; for example, a rate of 20 cp over 3 s gives the points of 60 cp.
std::vector<BreakdownLine> breakdown(const std::vector<shared::DeductionItem>& items,
                                     const std::map<std::string, std::int64_t>& counts) {
  std::vector<BreakdownLine> lines;
  for (const auto& item : items) {
    const std::int64_t n = countIn(counts, item.id);
    if (n <= 0) continue;
    const std::string description = item.unit == "second"
                                        ? item.name + " " + std::to_string(n) + " s"
                                        : item.name + " × " + std::to_string(n);
    lines.push_back(
        {item.id, description, std::string(MINUS) + judge::formatPoints(item.points_cp * n)});
  }
  return lines;
}

// Czech plural forms, chosen by n: 1, then 2 to 4, then 5 and more. Zero or less reads as no
// deductions.
std::string srazky(std::int64_t n) {
  if (n <= 0) return "Bez srážek";
  if (n == 1) return "1 srážka";
  if (n <= 4) return std::to_string(n) + " srážky";
  return std::to_string(n) + " srážek";
}

std::string rateText(const shared::DeductionItem& item, bool quick) {
  std::string text = std::string(MINUS) + judge::formatPoints(item.points_cp) + " b";
  if (item.unit == "second") return text + " za sekundu";
  if (quick) return text + " za výskyt";
  return text;
}

std::string secondsShown(const shared::DeductionItem& item, std::int64_t count) {
  std::string text = std::to_string(count) + " s";
  if (count > 0) {
    text += " · " + std::string(MINUS) + judge::formatPoints(item.points_cp * count) + " b";
  }
  return text;
}

std::string secondsPoints(const shared::DeductionItem& item, std::int64_t seconds) {
  return "s · " + std::string(MINUS) + judge::formatPoints(item.points_cp * seconds) + " b";
}

// counted is the number of items above 0, not the sum of their counts. "potvrzeno" needs a
// confirmed sheet and no edits in the form that differ from it.
std::string phoneBandLine(const shared::SeatEntry& entry, const DeductionsForm& form,
                          const std::vector<shared::DeductionItem>& items) {
  if (!called(entry)) return entry.set_aside.value_or(false) ? "Odloženo" : "Ještě neproběhl";
  if (entry.dnf.value_or(false)) return "Nedokončeno (DNF)";
  const auto counted = std::count_if(items.begin(), items.end(),
                                     [&](const auto& item) { return form.count(item.id) > 0; });
  const bool confirmed = entry.tech && entry.tech->confirmed && !form.changed(items);
  return srazky(counted) + " · " + (confirmed ? "potvrzeno" : "nepotvrzeno");
}

// A start not yet called, or marked DNF, shows an en dash instead of a figure.
std::string phoneBandFigure(const shared::SeatEntry& entry, std::int64_t total) {
  if (!called(entry) || entry.dnf.value_or(false)) return "\u2013";
  return minusPoints(total);
}

}  // namespace velto::screens
