#pragma once

// `ScoreSheet`: the plus judge's whole category as a table on a tablet or a
// laptop, one row per start and the scoring areas in line, with the hall's
// keypad beside it (under it in portrait). `RowState`: the icon that says
// what a row is doing. Both draw the sheet (judge/plus_sheet) and the rules
// of screens/plus/plus_logic.

#include <gtkmm/box.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/grid.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/sizegroup.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "judge/plus_sheet.hpp"
#include "platform/executor.hpp"
#include "platform/lifetime.hpp"
#include "screens/plus/plus_logic.hpp"
#include "ui/attention.hpp"
#include "ui/banner.hpp"
#include "ui/bib.hpp"
#include "ui/button.hpp"
#include "ui/icons.hpp"
#include "ui/input.hpp"
#include "ui/keypad.hpp"
#include "ui/layout.hpp"
#include "ui/text.hpp"

namespace velto::screens::plus {

// One icon, 22 px in a 28 px box, its word as tooltip and accessible name.
class RowState : public Gtk::Box {
 public:
  RowState();
  void set(const std::optional<RowStateWords>& words);
  const std::optional<RowStateWords>& words() const { return words_; }

 private:
  ui::Icon icon_{ui::Glyph::Check, 22};
  std::optional<RowStateWords> words_;
};

class ScoreSheet : public Gtk::Box {
 public:
  using Submit = std::function<void(const std::string& entry)>;
  ScoreSheet(platform::Executor& clock, std::shared_ptr<judge::PlusSheet> sheet, Submit submit);
  ~ScoreSheet() override;

  // After the sheet's view or client state changed.
  void refresh();

  // One area's cell of an open row.
  struct Cell {
    Gtk::EventBox frame;
    Gtk::Overlay layers;  // the warning of a far-off area sits at the top right
    Gtk::Box column{Gtk::ORIENTATION_VERTICAL, 0};
    ui::Input input{{}, ui::InputVariant::Cell};
    Gtk::Box averageLine{Gtk::ORIENTATION_HORIZONTAL, 2};
    ui::Icon warn{ui::Glyph::TriangleAlert, 15};
    Gtk::Label average;
    bool setting = false;  // the text is being set by the sheet, not typed
  };
  struct Row {
    std::string entry;
    RowKind kind = RowKind::Idle;
    int index = 0;  // the grid row
    Gtk::EventBox startCell;
    Gtk::Box start{Gtk::ORIENTATION_HORIZONTAL, 8};
    ui::Bib bib{"?", ui::BibSize::Sm};
    std::unique_ptr<ui::Attention> pop;  // the bib, when its start comes on the floor
    Gtk::Box names{Gtk::ORIENTATION_VERTICAL, 0};
    ui::Text title;
    ui::Text team;
    std::vector<std::unique_ptr<Cell>> cells;
    std::unique_ptr<Gtk::EventBox> idleCell;
    std::unique_ptr<Gtk::Box> idleBox;
    std::unique_ptr<ui::Icon> idleIcon;
    std::unique_ptr<ui::Text> idleWords;
    Gtk::EventBox totalCell;
    ui::Text total{"", ui::TextVariant::Num};
    Gtk::EventBox rankCell;
    ui::Text rank{"", ui::TextVariant::Num};
    Gtk::EventBox stateCell;
    RowState state;
    Gtk::EventBox sendCell;
    // Its cells stand in three grids; they keep one height.
    Glib::RefPtr<Gtk::SizeGroup> height = Gtk::SizeGroup::create(Gtk::SIZE_GROUP_VERTICAL);
    ui::Button send{"Odeslat", ui::ButtonVariant::Secondary, ui::ButtonSize::Sm};
  };

  Row* row(const std::string& entry);
  const std::vector<std::unique_ptr<Row>>& rows() const { return rows_; }
  ui::Keypad& keypad() { return *keypad_; }
  ui::Banner& failedBanner() { return failed_; }
  // The rows: named and read as the table.
  Gtk::Widget& table() { return bodyBox_; }
  const std::optional<PadPosition>& position() const { return position_; }
  const SheetWidths& widths() const { return widths_; }

 private:
  struct Edit {
    std::string entry;
    std::size_t area = 0;
    std::string original;
    bool fresh = true;
  };

  void build();
  void buildHeader();
  void buildRow(Row& row, const shared::SeatEntry& entry);
  void clearRow(Row& row);
  void refreshRow(Row& row);
  void relayout();
  void makeKeypad(bool portrait);
  void applyWidths();

  void onCellFocus(const std::string& entry, std::size_t area);
  void onSendFocus(const std::string& entry);
  void onFocusOut();
  bool onCellKey(GdkEventKey* event, const std::string& entry, std::size_t area);
  bool onSendKey(GdkEventKey* event, const std::string& entry);
  void onCellChanged(const std::string& entry, std::size_t area);
  void onPadKey(const std::string& key);
  void onPadAction();
  void typeKey(const std::string& entry, std::size_t area, const std::string& key);
  void setCellText(Cell& cell, const std::string& text);
  void focus(const std::string& entry, Col col);
  void move(const std::string& entry, int delta, Col col);
  void press(const std::string& entry);
  void refreshPad();
  const shared::SeatEntry* entryOf(const std::string& entry) const;

  platform::Executor& clock_;
  std::shared_ptr<judge::PlusSheet> sheet_;
  Submit submit_;
  ui::Banner failed_;
  Gtk::Box work_;
  Gtk::Box tableColumn_;
  // The start column stays at the left and the four after the areas at the
  // right; only the areas scroll sideways, and header and rows scroll as one.
  // Each has a grid in the header and one in the rows.
  enum Part { LEFT, MIDDLE, RIGHT };
  Gtk::Grid& grid(bool head, Part part);
  void attach(Gtk::Widget& widget, int column, int row, int width = 1);
  Gtk::ScrolledWindow headScroll_;
  Gtk::Box headBox_;
  Gtk::Grid headLeft_;
  Gtk::ScrolledWindow headMidScroll_;
  Gtk::Grid headMid_;
  Gtk::Grid headRight_;
  Gtk::ScrolledWindow bodyScroll_;
  Gtk::Box bodyBox_;
  Gtk::Grid bodyLeft_;
  Gtk::ScrolledWindow bodyMidScroll_;
  Gtk::Grid bodyMid_;
  Gtk::Grid bodyRight_;
  Gtk::Box padColumn_;
  std::unique_ptr<ui::Keypad> keypad_;
  std::vector<Glib::RefPtr<Gtk::SizeGroup>> columns_;
  std::vector<std::unique_ptr<Gtk::Widget>> headCells_;
  std::vector<std::unique_ptr<Row>> rows_;
  std::vector<std::string> structure_;  // entries and kinds the rows were built for
  std::optional<PadPosition> position_;
  std::optional<Edit> edit_;
  std::optional<std::optional<std::string>> floor_;  // the start on the floor at the last refresh
  bool returning_ = false;
  bool focusInside_ = false;
  bool closing_ = false;
  std::optional<bool> portrait_;
  SheetWidths widths_;
  sigc::connection media_;
  sigc::connection hierarchy_;
  platform::Lifetime lifetime_;
};

}  // namespace velto::screens::plus
