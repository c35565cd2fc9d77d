#pragma once

// The map of places on a phone: one table at a time under a band naming it,
// a list of 64 px rows, the places of the other tables that need attention,
// and a dock choosing the table and opening the results.

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "screens/head/head_screen_logic.hpp"
#include "ui/button.hpp"
#include "ui/icons.hpp"
#include "ui/segmented.hpp"
#include "ui/text.hpp"

namespace velto::screens::head {

// The phone map's style rules, part of the head judge's sheet.
std::string phoneMapCss(int rootUnit);

// One place: its code in a box coloured by its work, its label, a line with
// the device or the work, a chevron.
class PhoneRow : public ui::ButtonControl {
 public:
  explicit PhoneRow(const MapPlace& place, bool picked);
  // What the row says, written into the same widgets.
  void fill(const MapPlace& place, bool picked);
  const std::string& actAs() const { return actAs_; }
  const ui::Text& line() const { return line_; }

 private:
  std::optional<MapPlace> shows_;
  std::string actAs_;
  std::string rowTint_;
  std::string codeTint_;
  Gtk::Box row_;
  Gtk::Box codeBox_;
  Gtk::Label code_;
  Gtk::Box text_;
  ui::Text label_;
  Gtk::Box lineBox_;
  ui::Icon icon_;
  ui::Text line_;
  ui::Icon chevron_{ui::Glyph::ChevronRight};
};

class PhoneMap : public Gtk::Box {
 public:
  // `panel`: drawn in the sheet over a place's screen, whose body scrolls.
  PhoneMap(std::function<void(const std::string&)> pick, std::function<void()> openResults,
           bool panel = false);

  void setTables(const std::vector<MapTable>& tables, const std::string& picked);
  void setWaiting(std::int64_t waiting);

  // What the map shows now, as words.
  const screens::PhoneMap& shown() const { return shown_; }
  std::vector<PhoneRow*> rows();
  ui::Segmented& choice() { return choice_; }
  // The count after each option of the choice; hidden at 0.
  std::vector<Gtk::Label*> counts();
  ui::Button& results() { return results_; }
  const ui::Text& title() const { return title_; }
  Gtk::Box& list() { return list_; }

 private:
  void draw();
  void drawRows();
  void drawChoice();
  bool onKey(GdkEventKey* event);

  std::function<void(const std::string&)> pick_;
  std::vector<MapTable> tables_;
  std::string picked_;
  std::optional<std::int64_t> chosen_;
  screens::PhoneMap shown_;
  bool drawn_ = false;
  std::string drawnPicked_;
  Gtk::Box band_;
  ui::Text title_;
  ui::Text doing_;
  Gtk::ScrolledWindow scroll_;
  Gtk::Box list_;
  ui::Text heading_;
  // The other tables' titles, one per group.
  std::vector<std::unique_ptr<ui::Text>> parts_;
  std::vector<std::unique_ptr<PhoneRow>> rows_;
  std::optional<std::vector<std::size_t>> drawnShape_;
  Gtk::Box dock_;
  Gtk::ScrolledWindow choiceScroll_;
  ui::Segmented choice_;
  std::vector<PhoneTableOption> drawnChoice_;
  std::vector<std::unique_ptr<Gtk::Label>> counts_;
  ui::Button results_;
};

}  // namespace velto::screens::head
