#pragma once

// `Log`: the IT screen's "Log událostí": the server's event log newest first,
// filtered by type and device, paged back on request, every event with its
// link in the hash chain; a broken link tints its row and raises a banner.

#include <gtkmm/box.h>
#include <gtkmm/scrolledwindow.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "live/use_log.hpp"
#include "screens/it/it_screen_logic.hpp"
#include "screens/status_report.hpp"
#include "ui/banner.hpp"
#include "ui/button.hpp"
#include "ui/input.hpp"
#include "ui/layout.hpp"
#include "ui/states.hpp"
#include "ui/text.hpp"

namespace velto::screens::it {

// A filter's cell: as wide as `natural` px where the row has room, shrinking
// to `minimum`; with no range, as wide as its select asks.
class FilterCell : public Gtk::Box {
 public:
  FilterCell(int minimum, int natural);
  void setRange(std::optional<std::pair<int, int>> range);

 protected:
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const override;

 private:
  void clamp(int& minimum, int& natural) const;

  std::optional<std::pair<int, int>> range_;
};

class Log : public Gtk::Box {
 public:
  // `setFilter` changes the screen's filter, which the loader follows.
  Log(live::EventLog& log, std::function<void(live::LogFilter)> setFilter);

  // The IT view's devices (none while it is missing) and whether it is stale.
  void refresh(const shared::ItView* it, bool itStale);

  ui::Select& typeSelect() { return type_; }
  ui::Select& deviceSelect() { return device_; }
  FilterCell& typeCell() { return typeCell_; }
  FilterCell& deviceCell() { return deviceCell_; }
  ui::Banner& brokenBanner() { return broken_; }
  ui::Button& olderButton() { return older_; }
  // One box per shown event, newest first.
  const std::vector<std::unique_ptr<Gtk::Box>>& rows() const { return rows_; }

 private:
  void layout();
  void rebuild();
  std::unique_ptr<Gtk::Box> makeRow(const LogRow& row,
                                    std::vector<std::unique_ptr<Gtk::Widget>>& cells);
  void dropRows();
  void dropBlank();

  live::EventLog& log_;
  std::function<void(live::LogFilter)> setFilter_;
  bool filling_ = false;

  Gtk::Box toolbar_;
  ui::Select type_;
  ui::Select device_;
  FilterCell typeCell_;
  FilterCell deviceCell_;
  ui::Text loaded_;
  ui::Banner broken_;
  Gtk::Box section_;
  std::unique_ptr<ui::ErrorState> error_;
  std::unique_ptr<ui::Empty> empty_;
  Gtk::Box head_;
  Gtk::ScrolledWindow scroller_;
  Gtk::Box list_;
  ui::Button older_;
  std::vector<std::unique_ptr<Gtk::Box>> rows_;
  // Beside each of rows_: the words it shows and the widgets inside it.
  struct Drawn {
    LogRow words;
    std::vector<std::unique_ptr<Gtk::Widget>> cells;
  };
  std::vector<Drawn> drawn_;
  std::vector<std::unique_ptr<Gtk::Widget>> headCells_;
  // The layout (phone, portrait) the head and the rows were made for.
  std::optional<std::pair<bool, bool>> drawnLayout_;
  // What the section shows with no event: the failure's words, or the empty
  // state's.
  std::string failure_;
  std::string emptyText_;
  ui::PhoneWatch phone_;
  ui::MediaWatch portrait_;
  UseStatusContext context_;
  UseStatusNotice notice_;
};

}  // namespace velto::screens::it
