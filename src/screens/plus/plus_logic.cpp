/*
 * Holds the plus judge's tablet rules as plain functions over the seat view and the sheet's rows.
 * They decide which starts are called and editable, move focus across area and send columns, and
 * apply keypad keys to a cell's text. They also turn a row's flags into a state with its tone,
 * icon and words, and size the table's columns for the window.
 */
#include "screens/plus/plus_logic.hpp"

#include <algorithm>
#include <utility>

#include "judge/points.hpp"
#include "judge/progress.hpp"

namespace velto::screens::plus {

bool called(const shared::FlowEntry& entry) {
  // A missing time and a time of 0 both mean not called.
  return entry.called_at_ms.value_or(0) != 0;
}

std::vector<std::string> editableEntries(const shared::SeatView& view) {
  std::vector<std::string> out;
  for (const auto& e : view.entries)
    if (called(e) && !e.dnf.value_or(false)) out.push_back(e.entry);
  return out;
}

RowKind rowKind(const shared::FlowEntry& entry) {
  // An uncalled start is Idle even when it is flagged DNF.
  if (!called(entry)) return RowKind::Idle;
  if (entry.dnf.value_or(false)) return RowKind::Dnf;
  return RowKind::Open;
}

std::string idleWord(const shared::FlowEntry& entry) {
  return entry.set_aside.value_or(false) ? "Odloženo" : "Ještě neproběhl";
}

Col nextCol(Col col, std::size_t areas) {
  if (col.send) return col;
  // From the last area, or with no areas at all, focus goes to send. With 3 areas, area 2 moves to
  // send.
  if (col.area + 1 >= areas) return Col::sendCol();
  return Col::areaCol(col.area + 1);
}

std::optional<Col> prevCol(Col col, std::size_t areas) {
  if (col.send) {
    // With no areas, send has nothing before it.
    if (areas == 0) return std::nullopt;
    return Col::areaCol(areas - 1);
  }
  if (col.area == 0) return std::nullopt;
  return Col::areaCol(col.area - 1);
}

std::optional<std::string> typedValue(std::string_view base, std::string_view key) {
  std::string out(base);
  if (key == "backspace") {
    // Backspace on empty text leaves it empty and still counts as a change.
    if (!out.empty()) out.pop_back();
  } else if (key == ",") {
    // A second comma returns the text unchanged rather than none. A comma typed into empty text
    // gives "0,".
    if (out.find(',') != std::string::npos) return out;
    out += out.empty() ? "0," : ",";
  } else if (key.size() == 1 && key[0] >= '0' && key[0] <= '9') {
    out += key;
  } else {
    // Any other key is refused.
    return std::nullopt;
  }
  // The length is checked after the edit, so a digit that would pass MAX_TYPED leaves the cell as
  // it was.
  if (out.size() > judge::MAX_TYPED) return std::nullopt;
  return out;
}

std::string commaText(std::string text) {
  const auto point = text.find('.');
  // Only the first point is replaced: "1.2.3" becomes "1,2.3".
  if (point != std::string::npos) text[point] = ',';
  return text;
}

std::string cellLabel(std::string_view area, const shared::SeatView& view,
                      const std::string& entry) {
  return std::string(area) + ", " + judge::startName(view, entry);
}

std::string sendLabel(bool scored) {
  return scored ? "Odeslat opravu" : "Odeslat";
}

bool sentClean(bool scored, bool changed) {
  return scored && !changed;
}

bool hasTyped(const judge::Row& row) {
  return std::any_of(row.typed.begin(), row.typed.end(),
                     [](const auto& cell) { return !cell.second.empty(); });
}

std::optional<RowSaid> rowSaid(bool failed, bool armed, bool clean, std::int64_t submittedAtMs,
                               bool typed) {
  // Priority runs from failure to armed to clean to drafting. The time is kept only for Sent.
  if (failed) return RowSaid{RowSaidKind::Failed};
  if (armed) return RowSaid{RowSaidKind::Armed};
  if (clean) return RowSaid{RowSaidKind::Sent, submittedAtMs};
  if (typed) return RowSaid{RowSaidKind::Drafting};
  return std::nullopt;
}

std::optional<RowStateWords> rowStateWords(bool locked, bool sending, std::optional<RowSaid> said,
                                           bool scored) {
  using shared::Tone;
  // Lock and sending override whatever the row says. Word and tooltip match everywhere except
  // Sent, whose tooltip adds the time.
  if (locked) return RowStateWords{Tone::Ok, "lock", "Zamčeno", "Zamčeno"};
  if (sending) return RowStateWords{Tone::Info, "clock", "Odesílá se", "Odesílá se"};
  if (!said) return std::nullopt;
  switch (said->kind) {
    case RowSaidKind::Failed:
      return RowStateWords{Tone::Err, "circle-alert", "Neuloženo", "Neuloženo"};
    case RowSaidKind::Armed:
      return RowStateWords{Tone::Info, "corner-down-left", "Enter odešle", "Enter odešle"};
    case RowSaidKind::Sent:
      return RowStateWords{Tone::Ok, "circle-check", "Odesláno",
                           "Odesláno " + judge::clockTime(said->at)};
    case RowSaidKind::Drafting:
      if (scored)
        return RowStateWords{Tone::Warn, "pencil-line", "Rozepsaná oprava", "Rozepsaná oprava"};
      return RowStateWords{Tone::Mute, "pencil", "Rozepsáno", "Rozepsáno"};
  }
  return std::nullopt;
}

std::string padCaption(const std::optional<PadPosition>& position, const shared::SeatView& view) {
  if (!position) return "Ťukněte na buňku oblasti";
  const auto name = view.names.find(position->entry);
  const std::string number =
      name == view.names.end() ? std::string("?") : std::to_string(name->second.number);
  std::string what = "Odeslat";
  // An area index outside the view falls back to "Odeslat".
  if (!position->col.send && position->col.area < view.areas.size())
    what = view.areas[position->col.area].name;
  return "Píšete: č. " + number + " · " + what;
}

std::string areaMaxText(const shared::ScoringArea& area) {
  return "do " + judge::formatPoints(area.max_points_cp);
}

std::string areaStepText(const shared::ScoringArea& area) {
  return "· po " + judge::formatPoints(area.step_cp);
}

std::string sheetName(const shared::SeatView& view) {
  return "Hodnocení: " + view.category_name;
}

std::optional<std::string> averageText(const shared::SeatEntry& entry,
                                       const shared::ScoringArea& area) {
  if (!entry.panel_avg) return std::nullopt;
  const auto it = entry.panel_avg->find(area.id);
  if (it == entry.panel_avg->end()) return std::nullopt;
  // The average is formatted against the area's step.
  return "∅ " + judge::formatAverage(it->second, area.step_cp);
}

bool farOff(const shared::SeatEntry& entry, const std::string& area) {
  // A start without off_areas is never far off.
  return entry.off_areas && std::find(entry.off_areas->begin(), entry.off_areas->end(), area) !=
                                entry.off_areas->end();
}

SheetWidths sheetWidths(std::size_t areas, int width, int height, int rootUnit) {
  // Root units are rounded to whole pixels. With a root unit of 16, 4.25 gives 68, 6 gives 96,
  // 4.75 gives 76 and 6.25 gives 100.
  const auto rem = [rootUnit](double units) { return static_cast<int>(units * rootUnit + 0.5); };
  SheetWidths w;
  // Taller than wide means portrait, which uses fixed narrow widths, no keypad column and a small
  // header whatever the area count. A square window takes the landscape path.
  if (height > width) {
    w.start = 164;
    w.area = 86;
    w.total = rem(4.25);
    w.rank = 52;
    w.state = 44;
    w.send = rem(6);
    w.row = 64;
    w.keypad = 0;
    w.smallHeader = true;
    return w;
  }
  w.total = rem(4.75);
  w.send = rem(6.25);
  // Up to 1100 px wide, columns narrow and the keypad shrinks to 236. Up to 1300 px with five or
  // more areas, columns narrow and rank drops to 48, with the default 256 keypad. For example,
  // 1280×800 with 6 areas gives start 180, area 88, rank 48 and keypad 256. Any wider window keeps
  // the defaults.
  if (width <= 1100) {
    w.start = 180;
    w.area = 88;
    w.keypad = 236;
  } else if (areas >= 5 && width <= 1300) {
    w.start = 180;
    w.area = 88;
    w.rank = 48;
  }
  return w;
}

}  // namespace velto::screens::plus
