#pragma once

// The plus judge's tablet rules: which rows take marks, where focus moves,
// how a keypad key changes a cell and what a row says about itself. No GTK:
// the table draws what these return.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "judge/plus_sheet.hpp"
#include "shared/live/protocol.hpp"
#include "shared/tone.hpp"

namespace velto::screens::plus {

// Where focus is in a row: an area (from 0) or the row's send button.
struct Col {
  bool send = false;
  std::size_t area = 0;
  static Col sendCol() { return {true, 0}; }
  static Col areaCol(std::size_t area) { return {false, area}; }
  friend bool operator==(const Col&, const Col&) = default;
};

enum class RowKind { Idle, Dnf, Open };

bool called(const shared::FlowEntry& entry);

// The starts called and not DNF, in the view's order: Up and Down move among these.
std::vector<std::string> editableEntries(const shared::SeatView& view);
RowKind rowKind(const shared::FlowEntry& entry);
// "Odloženo" for a start set aside, else "Ještě neproběhl".
std::string idleWord(const shared::FlowEntry& entry);

// The next area; from the last one the send button.
Col nextCol(Col col, std::size_t areas);
// From send the last area; from area 0 nothing.
std::optional<Col> prevCol(Col col, std::size_t areas);

// A keypad key ("0".."9", ",", "backspace") typed into `base`; none when the
// result would be longer than MAX_TYPED (the cell does not change).
std::optional<std::string> typedValue(std::string_view base, std::string_view key);

// Text put into a cell by other means (a paste, a system keyboard): its first
// point reads as a comma.
std::string commaText(std::string text);

// "{area}, č. {number} {title}", or "{area}, Start".
std::string cellLabel(std::string_view area, const shared::SeatView& view,
                      const std::string& entry);
// "Odeslat opravu" when a score is stored, else "Odeslat".
std::string sendLabel(bool scored);
// A score is stored and nothing differs from it: the row is at rest.
bool sentClean(bool scored, bool changed);
bool hasTyped(const judge::Row& row);

enum class RowSaidKind { Failed, Armed, Sent, Drafting };
struct RowSaid {
  RowSaidKind kind;
  std::int64_t at = 0;  // the stored score's time, for Sent
  friend bool operator==(const RowSaid&, const RowSaid&) = default;
};
std::optional<RowSaid> rowSaid(bool failed, bool armed, bool clean, std::int64_t submittedAtMs,
                               bool typed);

// The state cell of an open row: its glyph (a Lucide name), tone, word (also
// its accessible name) and tooltip.
struct RowStateWords {
  shared::Tone tone;
  std::string icon;
  std::string word;
  std::string tooltip;
  friend bool operator==(const RowStateWords&, const RowStateWords&) = default;
};
std::optional<RowStateWords> rowStateWords(bool locked, bool sending, std::optional<RowSaid> said,
                                           bool scored);

// Where the keypad types: a start and a column.
struct PadPosition {
  std::string entry;
  Col col;
  friend bool operator==(const PadPosition&, const PadPosition&) = default;
};
// "Ťukněte na buňku oblasti", or "Píšete: č. {number} · {area or Odeslat}".
std::string padCaption(const std::optional<PadPosition>& position, const shared::SeatView& view);

// Under an area's name in the header: "do {max}" and "· po {step}".
std::string areaMaxText(const shared::ScoringArea& area);
std::string areaStepText(const shared::ScoringArea& area);

// "Hodnocení: {category_name}".
std::string sheetName(const shared::SeatView& view);

// "∅ {average}" of the start's panel average for an area, none without one.
std::optional<std::string> averageText(const shared::SeatEntry& entry,
                                       const shared::ScoringArea& area);
bool farOff(const shared::SeatEntry& entry, const std::string& area);

// The table's column widths and row height in px for a window and a root unit.
struct SheetWidths {
  int start = 200;  // at least
  int area = 104;
  int total = 0;
  int rank = 52;
  int state = 48;
  int send = 0;
  int row = 70;
  int keypad = 256;  // the keypad column; 0 in portrait, where it docks under the sheet
  bool smallHeader = false;
  friend bool operator==(const SheetWidths&, const SheetWidths&) = default;
};
SheetWidths sheetWidths(std::size_t areas, int width, int height, int rootUnit);

}  // namespace velto::screens::plus
