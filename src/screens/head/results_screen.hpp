#pragma once

// `ResultsScreen`: the server's results of every category, and the head
// judge's approval of one. The server ranks, rounds and decides the status;
// the screen shows the list of categories beside (or, upright, instead of)
// the ranked table of one, and sends "category.results_approve" naming the
// fingerprint of the results it shows. The head judge's "Výsledky" and IT's
// results section host it with a read of their own.

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/grid.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/sizegroup.h>
#include <gtkmm/stack.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "judge/results.hpp"
#include "live/client.hpp"
#include "live/live_read.hpp"
#include "platform/executor.hpp"
#include "platform/lifetime.hpp"
#include "platform/task.hpp"
#include "screens/screen_style.hpp"
#include "screens/status_report.hpp"
#include "ui/banner.hpp"
#include "ui/bib.hpp"
#include "ui/button.hpp"
#include "ui/chip.hpp"
#include "ui/layout.hpp"
#include "ui/loading.hpp"
#include "ui/states.hpp"
#include "ui/text.hpp"

namespace velto::screens {

using ResultsRead = live::LiveRead<shared::ResultsView>;

// One category of the list: a quiet full-width button.
class ResultsCategoryRow : public ui::ButtonControl {
 public:
  ResultsCategoryRow();
  void fill(const shared::ResultsCategory& category, bool open);

  const std::string& category() const { return category_; }
  ui::Chip& chip() { return chip_; }
  ui::Text& name() { return name_; }
  ui::Text& version() { return version_; }

 private:
  std::string category_;
  Gtk::Box body_;
  ui::Text name_;
  ui::Chip chip_;
  ui::Text version_;
};

class ResultsScreen : public Gtk::Box {
 public:
  // Without `hostRead` the screen reads "results" itself at the client's log
  // position; with one, it reads nothing and shows what its host read. The
  // host's read outlives the screen.
  ResultsScreen(platform::Executor& executor, live::LiveClient& client,
                ResultsRead* hostRead = nullptr);
  ~ResultsScreen() override;
  ResultsScreen(const ResultsScreen&) = delete;
  ResultsScreen& operator=(const ResultsScreen&) = delete;

  // What the screen shows now.
  std::shared_ptr<const shared::ResultsView> view() const { return view_; }
  // The category whose detail shows, none while only the list shows.
  std::optional<std::string> open() const;
  const judge::ResultsPick& pick() const { return pick_; }

  Gtk::Widget* page() { return pages_.get_visible_child(); }
  ui::Loading& loading() { return loading_; }
  ui::ErrorState& errorState() { return error_; }
  ui::Empty& empty() { return empty_; }
  Gtk::Box& list() { return list_; }
  Gtk::Box& detail() { return detail_; }
  ui::Text& heading() { return heading_; }
  std::vector<ResultsCategoryRow*> rows();
  ui::Button& backButton() { return back_; }
  ui::Text& detailName() { return name_; }
  ui::Chip& detailChip() { return chip_; }
  ui::Text& detailLine() { return line_; }
  ui::Button& approveButton() { return approve_; }
  ui::Text& waitText() { return wait_; }
  ui::Banner& changedBanner() { return changed_; }
  // The table: the marks, which scroll sideways, and the result column that
  // stays at their right.
  Gtk::Box& table() { return tableBox_; }
  Gtk::ScrolledWindow& marksScroll() { return marksScroll_; }
  // A cell of the table (row 0 is the header), none where there is none.
  Gtk::Widget* cell(int row, int column);
  // The text of a cell of the table, "" when empty.
  std::string cellText(int row, int column);
  int tableRows() const { return tableRows_; }
  int tableColumns() const { return tableColumns_; }

 protected:
  void on_hierarchy_changed(Gtk::Widget* previous) override;
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;

 private:
  void onState(const live::ClientState& state);
  void onRead();
  void refresh();
  void fillList(const std::optional<std::string>& open);
  void fillDetail(const shared::ResultsCategory& category);
  void fillTable(const shared::ResultsCategory& category);
  // The columns the table is drawn with: another set draws it anew.
  struct TableShape {
    int plus = 0;
    bool tech = false;
    bool phone = false;
    friend bool operator==(const TableShape&, const TableShape&) = default;
  };
  // One row of the table (row 0 the header): its cells, and the words a new
  // reading of the same shape writes in place.
  struct TableLine {
    std::optional<judge::ResultCells> shows;
    Glib::RefPtr<Gtk::SizeGroup> height;
    std::vector<std::unique_ptr<Gtk::Box>> cells;
    Gtk::Label* place = nullptr;
    ui::Bib* bib = nullptr;
    Gtk::Label* title = nullptr;
    Gtk::Label* team = nullptr;
    std::vector<Gtk::Label*> marks;
    Gtk::Label* result = nullptr;
  };
  Gtk::Box& tableCell(TableLine& line, int column, int row, int span, const char* kind);
  TableLine tableHeader();
  TableLine tableLine(int row, const judge::ResultCells& cells);
  void dropLine(TableLine& line);
  void tap(const std::optional<std::string>& category);
  void approveOpen();
  platform::Task<void> submit(std::string category, std::string hash);
  bool onListKey(GdkEventKey* event);
  void loadStyle();

  live::LiveClient& client_;
  live::ClientState state_;
  std::unique_ptr<ResultsRead> ownRead_;
  ResultsRead* read_;
  std::shared_ptr<const shared::ResultsView> view_;
  judge::ResultsPick pick_;
  std::optional<std::string> refusalSeen_;

  Gtk::Stack pages_;
  ui::Loading loading_;
  ui::ErrorState error_;
  ui::Empty empty_;
  Gtk::Box work_;
  // The list.
  Gtk::Box list_;
  ui::Text heading_;
  Gtk::ScrolledWindow listScroll_;
  Gtk::Box listRows_;
  std::vector<std::unique_ptr<ResultsCategoryRow>> rows_;
  Gtk::Box rule_;
  // The detail.
  Gtk::Box detail_;
  ui::Button back_;
  Gtk::Box header_;
  Gtk::Box headerText_;
  Gtk::Box nameRow_;
  ui::Text name_;
  ui::Chip chip_;
  ui::Text line_;
  Gtk::Box action_;
  ui::Button approve_;
  ui::Text wait_;
  ui::Banner changed_;
  Gtk::ScrolledWindow tableScroll_;
  Gtk::Box tableBox_;
  Gtk::ScrolledWindow marksScroll_;
  Gtk::Grid table_;
  Gtk::Grid resultColumn_;
  std::optional<TableShape> tableShape_;
  std::vector<TableLine> lines_;
  int tableRows_ = 0;
  int tableColumns_ = 0;
  Gtk::Box dock_;

  ui::MediaWatch portrait_;
  ui::MediaWatch narrow_;
  ui::PhoneWatch phone_;
  UseStatusNotice stale_;
  UseStatusContext context_;
  live::Subscription stateSub_;
  live::Subscription readSub_;
  Glib::RefPtr<Gtk::CssProvider> style_;
  int styleRootUnit_ = 0;
  sigc::connection media_;
  platform::Lifetime lifetime_;
  platform::TaskScope scope_;
};

}  // namespace velto::screens
