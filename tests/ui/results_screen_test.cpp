// The results screen against scripted results views: the list and the
// detail, the table with a tie and a DNF, the approval held until it reads
// back and the move to the next category waiting, a refusal forgotten, the
// upright layout, and the states.

#include <gtest/gtest.h>

#include "judging_fixture.hpp"
#include "screens/head/results_screen.hpp"

namespace velto::testing {
namespace {

using shared::ResultRow;
using shared::ResultsCategory;
using shared::ResultsView;

ResultRow row(const std::string& entry, std::vector<std::optional<std::int64_t>> plus,
              std::optional<std::int64_t> deductions, std::optional<std::int64_t> result,
              std::optional<std::int64_t> rank, bool dnf = false) {
  ResultRow r;
  r.entry = entry;
  r.panel = "p1";
  r.plus = std::move(plus);
  r.deductions_cp = deductions;
  r.result_cp = result;
  r.rank = rank;
  if (dnf) r.dnf = true;
  return r;
}

ResultsCategory category(const std::string& id, const std::string& name, const std::string& status,
                         std::int64_t version = 0, bool changed = false) {
  ResultsCategory c;
  c.category = id;
  c.name = name;
  c.formula = "average";
  c.unit_cp = 10;
  c.plus_judges = 2;
  c.tech_judges = 1;
  c.status = status;
  c.version = version;
  c.changed = changed;
  c.hash = "hash-" + id + "-" + std::to_string(version);
  return c;
}

// Junioři waits for approval: a tie at 2 and a DNF; Senioři is approved;
// Kadeti is preliminary; Masters waits too.
ResultsView resultsView() {
  ResultsView v;
  v.panels = {{"p1", "Porota A"}};
  v.entries = {{"e11", {11, "Rytmus", "TJ Sokol Brno"}},
               {"e12", {12, "Vlnky", "Vlnky"}},
               {"e13", {13, "Hvězdy", "DDM Praha"}},
               {"e14", {14, "Jiskry", "DDM Praha"}},
               {"e15", {15, "Plameny", ""}}};
  auto juniors = category("c1", "Junioři", "awaiting_approval");
  juniors.rows = {row("e11", {1800, 1750}, 20, 1765, 1), row("e12", {1700, 1700}, 0, 1700, 2),
                  row("e13", {1710, 1690}, 0, 1700, 2), row("e14", {1500, 1600}, 50, 1500, 4),
                  row("e15", {1200, std::nullopt}, std::nullopt, std::nullopt, std::nullopt, true)};
  auto seniors = category("c2", "Senioři", "approved", 2);
  seniors.rows = {row("e11", {1000, 1000}, 0, 1000, 1)};
  auto cadets = category("c3", "Kadeti", "preliminary");
  cadets.rows = {row("e12", {900, std::nullopt}, std::nullopt, std::nullopt, std::nullopt)};
  auto masters = category("c4", "Masters", "awaiting_approval");
  masters.rows = {row("e13", {800, 800}, 0, 800, 1)};
  v.categories = {juniors, seniors, cadets, masters};
  return v;
}

class ResultsScreenTest : public JudgingFixture {
 protected:
  ResultsScreenTest() {
    serveView("results", [this] { return viewJson(view_); });
  }

  void openAt(int width, int height) {
    open(width, height, [this] {
      return std::make_unique<screens::ResultsScreen>(harness_.ex, *harness_.client);
    });
  }

  screens::ResultsScreen& screen() { return static_cast<screens::ResultsScreen&>(*screen_); }

  ResultsView view_ = resultsView();
};

TEST_F(ResultsScreenTest, LandscapeOpensTheFirstWaitingCategoryWithItsRankedTable) {
  openAt(1280, 800);
  auto& s = screen();
  EXPECT_NE(s.page(), &s.loading());
  EXPECT_NE(s.page(), &s.empty());
  EXPECT_EQ(s.open(), "c1");
  EXPECT_EQ(s.heading().content(), "Kategorie · 4 · ke schválení 2");
  ASSERT_EQ(s.rows().size(), 4u);
  EXPECT_EQ(accessibleName(*s.rows()[1]), "Senioři, Schváleno, Verze 2");
  EXPECT_TRUE(accessibleState(*s.rows()[0], ATK_STATE_SELECTED));
  EXPECT_EQ(accessibleName(s.detail()), "Junioři");
  EXPECT_EQ(s.detailLine().content(), "Porota A · 5 startů");
  EXPECT_TRUE(s.approveButton().get_visible());
  EXPECT_FALSE(s.waitText().get_visible());
  EXPECT_FALSE(s.changedBanner().get_visible());
  EXPECT_FALSE(s.backButton().get_visible());
  EXPECT_EQ(report_.context(), "Junioři");

  EXPECT_EQ(accessibleName(s.table()), "Výsledky: Junioři");
  ASSERT_EQ(s.tableColumns(), 6);  // place, start, PP1, PP2, Srážky, Výsledek
  ASSERT_EQ(s.tableRows(), 6);
  EXPECT_EQ(s.cellText(0, 3), "PP2");
  EXPECT_EQ(s.cellText(0, 4), "Srážky");
  EXPECT_EQ(s.cellText(1, 0), "1.");
  EXPECT_EQ(s.cellText(1, 1), "11 Rytmus TJ Sokol Brno");
  EXPECT_EQ(s.cellText(1, 4), "\u22120,20");
  EXPECT_EQ(s.cellText(1, 5), "17,7");      // on a unit of 0,1
  EXPECT_EQ(s.cellText(2, 1), "12 Vlnky");  // the team is the title
  EXPECT_EQ(s.cellText(2, 4), "0,00");
  // The tie: the second 2 is drawn quieter, the first is not.
  auto* tied = dynamic_cast<Gtk::Box*>(s.cell(3, 0));
  ASSERT_NE(tied, nullptr);
  EXPECT_TRUE(tied->get_children()[0]->get_style_context()->has_class("velto-res-quiet"));
  auto* first = dynamic_cast<Gtk::Box*>(s.cell(2, 0));
  EXPECT_FALSE(first->get_children()[0]->get_style_context()->has_class("velto-res-quiet"));
  EXPECT_EQ(s.cellText(3, 0), "2.");
  EXPECT_EQ(s.cellText(4, 0), "4.");
  // The DNF: "–", one cell across the marks, no result.
  EXPECT_EQ(s.cellText(5, 0), "\u2013");
  EXPECT_EQ(s.cellText(5, 2), "Nedokončeno (DNF)");
  EXPECT_EQ(s.cell(5, 2), s.cell(5, 4));
  EXPECT_EQ(s.cellText(5, 5), "");
}

TEST_F(ResultsScreenTest, PreliminaryAndApprovedOfferNoApproval) {
  openAt(1280, 800);
  auto& s = screen();
  s.rows()[2]->clicked();
  settle();
  EXPECT_EQ(s.open(), "c3");
  EXPECT_FALSE(s.approveButton().get_visible());
  EXPECT_TRUE(s.waitText().get_visible());
  EXPECT_EQ(s.waitText().content(), "Schválit půjde, až celá porota kategorii potvrdí.");
  EXPECT_EQ(s.cellText(1, 5), "Nehodnoceno");
  EXPECT_EQ(s.cellText(1, 3), "");
  s.rows()[1]->clicked();
  settle();
  EXPECT_FALSE(s.approveButton().get_visible());
  EXPECT_FALSE(s.waitText().get_visible());
  EXPECT_EQ(s.detailLine().content(), "Verze 2 · Porota A · 1 start");
}

TEST_F(ResultsScreenTest, ApprovalNamesTheHashShownAndMovesOnOnceItReadsApproved) {
  openAt(1280, 800);
  auto& s = screen();
  press(s.approveButton());
  ASSERT_EQ(sent("category.results_approve").size(), 1u);
  EXPECT_EQ(sent("category.results_approve")[0].at("data"),
            (nlohmann::json{{"category", "c1"}, {"hash", "hash-c1-0"}}));
  // Held while on its way: a second press sends nothing.
  EXPECT_TRUE(s.approveButton().loading());
  press(s.approveButton());
  EXPECT_EQ(sent("category.results_approve").size(), 1u);
  confirmLast();
  EXPECT_FALSE(s.approveButton().loading());
  // Still on Junioři until a read shows it approved.
  EXPECT_EQ(s.open(), "c1");
  view_.categories[0].status = "approved";
  view_.categories[0].version = 1;
  serverMoves();
  EXPECT_EQ(s.open(), "c4");  // the next waiting, not the top of the list
  EXPECT_EQ(s.pick().approved, std::nullopt);
}

TEST_F(ResultsScreenTest, AChangeAfterApprovalAsksForANewOne) {
  view_.categories[0].status = "awaiting_approval";
  view_.categories[0].version = 1;
  view_.categories[0].changed = true;
  openAt(1280, 800);
  auto& s = screen();
  EXPECT_TRUE(s.changedBanner().get_visible());
  EXPECT_EQ(s.changedBanner().titleLabel().get_text(),
            "Výsledky se po schválení verze 1 změnily; schvalte je znovu.");
  EXPECT_EQ(s.rows()[0]->version().content(), "Verze 1 · změněno po schválení");
  EXPECT_TRUE(s.rows()[0]->version().get_style_context()->has_class("velto-res-version-changed"));
  EXPECT_TRUE(s.approveButton().get_visible());
}

TEST_F(ResultsScreenTest, ARefusedApprovalIsForgotten) {
  openAt(1280, 800);
  auto& s = screen();
  refuseNext_ = true;
  press(s.approveButton());
  settle();
  ASSERT_TRUE(harness_.client->state().lastRefusal);
  EXPECT_EQ(s.pick().approved, std::nullopt);
  EXPECT_EQ(s.pick().wanted, "c1");
  // Somebody else approves it later: the screen stays where it is.
  view_.categories[0].status = "approved";
  serverMoves();
  EXPECT_EQ(s.open(), "c1");
}

TEST_F(ResultsScreenTest, UprightShowsTheListAloneThenTheDetailWithItsDock) {
  openAt(800, 1280);
  auto& s = screen();
  EXPECT_EQ(s.open(), std::nullopt);
  EXPECT_TRUE(s.list().get_visible());
  EXPECT_FALSE(s.detail().get_parent()->get_visible());
  EXPECT_FALSE(accessibleState(*s.rows()[0], ATK_STATE_SELECTED));
  EXPECT_EQ(report_.context(), "Výsledky");
  s.rows()[0]->clicked();
  settle();
  EXPECT_EQ(s.open(), "c1");
  EXPECT_FALSE(s.list().get_visible());
  EXPECT_TRUE(s.backButton().get_visible());
  EXPECT_TRUE(s.approveButton().get_visible());
  EXPECT_NE(s.approveButton().get_parent()->get_parent(), s.detail().get_children()[1]);
  press(s.backButton());
  EXPECT_EQ(s.open(), std::nullopt);
  EXPECT_TRUE(s.list().get_visible());
  // Turning to the landscape opens the one the list would pick.
  resize(1280, 800);
  EXPECT_EQ(s.open(), "c1");
  EXPECT_TRUE(s.list().get_visible());
}

// A laptop's window turned upright is resized once, from outside, while the
// side-by-side layout still stands: that layout must not hold the window
// wider than it is turned to.
TEST_F(ResultsScreenTest, TurningUprightKeepsTheWindowsWidthAndTheApprovalInside) {
  auto& juniors = view_.categories[0];
  juniors.name = "Sólo baton · Kadetky";
  juniors.plus_judges = 3;
  for (auto& r : juniors.rows) r.plus.resize(3, 1700);
  view_.entries["e11"].team = "Mažoretky Čtyřlístek České Budějovice";
  followRootUnit();
  openAt(1280, 800);
  auto& s = screen();
  ASSERT_TRUE(s.approveButton().get_visible());
  window_.get_window()->resize(800, 1280);
  EXPECT_TRUE(pumpUntil([&] {
    settle();
    return !s.detail().get_parent()->get_visible();
  })) << "the detail stays beside the list";
  s.rows()[0]->clicked();
  settle();
  ASSERT_EQ(s.open(), "c1");
  const auto right = [&](Gtk::Widget& w) {
    int x = 0, y = 0;
    w.translate_coordinates(window_, 0, 0, x, y);
    return x + w.get_allocated_width();
  };
  // The approval docked under the table and the result column, whose start
  // column gives way, in sight.
  const auto fits = [&] {
    return window_.get_allocated_width() == 800 && right(s.approveButton()) <= 800 &&
           right(*s.cell(0, s.tableColumns() - 1)) <= 800;
  };
  EXPECT_TRUE(pumpUntil([&] {
    settle();
    return fits();
  })) << "the window is "
      << window_.get_allocated_width() << " px wide, the approval ends at "
      << right(s.approveButton()) << ", the result column at "
      << right(*s.cell(0, s.tableColumns() - 1));
}

// On a phone the marks keep their width and scroll sideways; the result
// column stays at the right, level with its row.
TEST_F(ResultsScreenTest, PhoneScrollsTheMarksUnderAResultThatStays) {
  view_.categories[0].name = "Sólo baton · Kadetky";
  openAt(390, 844);
  auto& s = screen();
  s.rows()[0]->clicked();
  settle();
  EXPECT_EQ(s.open(), "c1");
  const auto x = [&](Gtk::Widget& w) {
    int wx = 0, wy = 0;
    w.translate_coordinates(window_, 0, 0, wx, wy);
    return wx;
  };
  Gtk::Widget& result = *s.cell(1, s.tableColumns() - 1);
  Gtk::Widget& mark = *s.cell(1, 2);
  auto h = s.marksScroll().get_hadjustment();
  ASSERT_TRUE(pumpUntil([&] {
    settle();
    return h->get_upper() > h->get_page_size() && result.get_allocated_width() > 0;
  })) << "the marks fit the phone: nothing scrolls sideways";
  // The status chip stands under the name, whole.
  int chipMin = 0, chipNatural = 0;
  s.detailChip().get_preferred_width(chipMin, chipNatural);
  EXPECT_TRUE(pumpUntil([&] {
    settle();
    return s.detailChip().get_allocated_width() >= chipNatural;
  })) << "the chip is cut to "
      << s.detailChip().get_allocated_width() << " px";
  const int resultAt = x(result);
  EXPECT_LE(resultAt + result.get_allocated_width(), 390);
  EXPECT_EQ(result.get_allocated_height(), mark.get_allocated_height());
  const int markAt = x(mark);
  h->set_value(h->get_upper() - h->get_page_size());
  settle();
  EXPECT_LT(x(mark), markAt);
  EXPECT_EQ(x(result), resultAt);
}

// The widgets of a row of the table, cell by cell.
std::vector<Gtk::Widget*> rowCells(screens::ResultsScreen& s, int row) {
  std::vector<Gtk::Widget*> out;
  for (int column = 0; column < s.tableColumns(); ++column) out.push_back(s.cell(row, column));
  return out;
}

// A new reading writes what changed into the rows it shows: a mark arriving
// or a rank moving keeps every widget, a start that stops draws only its own
// row anew, and the same reading again makes and drops nothing.
TEST_F(ResultsScreenTest, ANewReadingChangesOnlyTheRowsItMoves) {
  openAt(1280, 800);
  auto& s = screen();
  ASSERT_EQ(s.open(), "c1");
  ASSERT_EQ(s.tableRows(), 6);
  std::vector<std::vector<Gtk::Widget*>> cells;
  for (int row = 0; row < s.tableRows(); ++row) cells.push_back(rowCells(s, row));
  {
    Departures departures(s);
    serverMoves();
    EXPECT_EQ(departures.count(), 0) << "the same reading made widgets anew";
    EXPECT_EQ(widgetsUnder(s), departures.before()) << "widgets came, went or moved";
  }

  // The second mark of 14 arrives again, higher: 14 moves up past the tie.
  auto& juniors = view_.categories[0];
  juniors.rows = {row("e11", {1800, 1750}, 20, 1765, 1), row("e14", {1500, 1950}, 50, 1725, 2),
                  row("e12", {1700, 1700}, 0, 1700, 3), row("e13", {1710, 1690}, 0, 1700, 3),
                  juniors.rows[4]};
  {
    Departures departures(s);
    serverMoves();
    EXPECT_EQ(departures.count(), 0) << "a mark arriving drew rows anew";
  }
  for (int row = 0; row < s.tableRows(); ++row) EXPECT_EQ(rowCells(s, row), cells[row]);
  EXPECT_EQ(s.cellText(2, 0), "2.");
  EXPECT_EQ(s.cellText(2, 1), "14 Jiskry DDM Praha");
  EXPECT_EQ(s.cellText(2, 3), "19,50");
  EXPECT_EQ(s.cellText(2, 5), "17,3");
  EXPECT_EQ(s.cellText(3, 1), "12 Vlnky");
  const auto quiet = [&](int row) {
    auto* cell = dynamic_cast<Gtk::Box*>(s.cell(row, 0));
    return cell && cell->get_children()[0]->get_style_context()->has_class("velto-res-quiet");
  };
  EXPECT_EQ(s.cellText(3, 0), "3.");
  EXPECT_FALSE(quiet(3));
  EXPECT_EQ(s.cellText(4, 0), "3.");
  EXPECT_TRUE(quiet(4));

  // 15 was not finished: its row is drawn anew, with marks, and only it.
  std::size_t dnfRow = 0;
  std::vector<Gtk::Widget*> cellsSeen;
  for (auto* cell : rowCells(s, 5)) {
    if (std::find(cellsSeen.begin(), cellsSeen.end(), cell) != cellsSeen.end()) continue;
    cellsSeen.push_back(cell);
    dnfRow += widgetsUnder(*cell).size();
  }
  Departures departures(s);
  juniors.rows[4] = row("e15", {1200, 1300}, 0, 1250, 5);
  serverMoves();
  EXPECT_EQ(departures.count(), static_cast<int>(dnfRow));
  for (int row = 0; row < 5; ++row) EXPECT_EQ(rowCells(s, row), cells[row]);
  EXPECT_EQ(s.cellText(5, 0), "5.");
  EXPECT_EQ(s.cellText(5, 3), "13,00");
  EXPECT_NE(s.cell(5, 2), s.cell(5, 3));
}

// What a part of the screen shows, in order: the words and numbers of its
// parts set visible, each text with the looks the table gives it ("~" drawn
// quieter, "!" as a figure).
void shownUnder(Gtk::Widget& widget, std::string& out, Gtk::Widget* skip = nullptr) {
  if (&widget == skip) return;
  const auto has = [&](const char* c) { return widget.get_style_context()->has_class(c); };
  if (auto* label = dynamic_cast<Gtk::Label*>(&widget)) {
    out += label->get_text();
    if (has("velto-res-quiet")) out += "~";
    if (has("velto-res-figure")) out += "!";
    out += "|";
  } else if (auto* bib = dynamic_cast<ui::Bib*>(&widget)) {
    out += "#" + bib->number() + "|";
  }
  if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
    for (Gtk::Widget* child : container->get_children()) {
      if (child->get_visible()) shownUnder(*child, out, skip);
    }
  }
}

// The screen as a person sees it: the list and the detail's header, and the
// table cell by cell (a cell spanning columns counted in each).
struct Shown {
  std::string around;
  std::vector<std::vector<std::string>> table;
  friend bool operator==(const Shown&, const Shown&) = default;
};

std::ostream& operator<<(std::ostream& os, const Shown& shown) {
  os << shown.around << "\n";
  for (const auto& row : shown.table) {
    for (const auto& cell : row) os << "[" << cell << "]";
    os << "\n";
  }
  return os;
}

Shown shownOn(screens::ResultsScreen& s) {
  Shown out;
  if (Gtk::Widget* page = s.page()) shownUnder(*page, out.around, &s.table());
  for (int row = 0; row < s.tableRows(); ++row) {
    std::vector<std::string>& cells = out.table.emplace_back();
    for (int column = 0; column < s.tableColumns(); ++column) {
      Gtk::Widget* cell = s.cell(row, column);
      std::string words = cell ? "" : "none";
      if (cell) {
        if (!cell->get_mapped()) words += "unseen:";
        if (cell->get_style_context()->has_class("velto-res-dnf")) words += "dnf:";
        shownUnder(*cell, words);
      }
      cells.push_back(words);
    }
  }
  return out;
}

// Each kind of change a reading brings, written into the table that shows
// the reading before: the screen then shows what a screen opened on the new
// reading shows, cell by cell, every part in sight, and nothing of a row
// that went.
TEST_F(ResultsScreenTest, AChangeWrittenInPlaceShowsWhatAFreshScreenShows) {
  using Change = std::function<void(ResultsView&)>;
  struct Case {
    const char* what;
    Change change;
    Change from = [](ResultsView&) {};
  };
  const auto juniors = [](ResultsView& v) -> ResultsCategory& { return v.categories[0]; };
  const auto approveJuniors = [&](ResultsView& v) {
    juniors(v).status = "approved";
    juniors(v).version = 1;
  };
  const std::vector<Case> cases = {
      {"a mark arrives",
       [&](ResultsView& v) {
         juniors(v).rows[3].plus[1] = 1650;
         juniors(v).rows[3].result_cp = 1525;
       }},
      {"a row moves up past the tie",
       [&](ResultsView& v) {
         auto& rows = juniors(v).rows;
         rows = {row("e11", {1800, 1750}, 20, 1765, 1), row("e14", {1500, 1950}, 50, 1725, 2),
                 row("e12", {1700, 1700}, 0, 1700, 3), row("e13", {1710, 1690}, 0, 1700, 3),
                 rows[4]};
       }},
      {"a start comes, not yet judged",
       [&](ResultsView& v) {
         v.entries["e16"] = {16, "Perly", "TJ Sokol Brno"};
         juniors(v).rows.push_back(
             row("e16", {std::nullopt, std::nullopt}, std::nullopt, std::nullopt, std::nullopt));
       }},
      {"a start goes", [&](ResultsView& v) { juniors(v).rows.erase(juniors(v).rows.begin() + 2); }},
      {"the unfinished start is judged",
       [&](ResultsView& v) {
         juniors(v).rows[4] = row("e15", {1200, 1300}, 0, 1250, 5);
       }},
      {"a judged start does not finish",
       [&](ResultsView& v) {
         juniors(v).rows[1] =
             row("e12", {1700, std::nullopt}, std::nullopt, std::nullopt, std::nullopt, true);
       }},
      {"the results change after their approval",
       [&](ResultsView& v) {
         juniors(v).version = 1;
         juniors(v).changed = true;
       }},
      {"the open category is approved: the next waiting opens", approveJuniors},
      {"a bigger category opens after a smaller one",
       [&](ResultsView& v) {
         v.categories[3].status = "approved";
         juniors(v).status = "awaiting_approval";
       },
       [&](ResultsView& v) {
         approveJuniors(v);
         v.categories[3].status = "awaiting_approval";
       }},
      {"a category comes to the list",
       [&](ResultsView& v) {
         auto kids = category("c5", "Děti", "preliminary");
         kids.rows = {row("e14", {700, std::nullopt}, std::nullopt, std::nullopt, std::nullopt)};
         v.categories.push_back(kids);
       }},
      {"another judge joins the panel",
       [&](ResultsView& v) {
         juniors(v).plus_judges = 3;
         for (auto& r : juniors(v).rows) r.plus.push_back(1600);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    view_ = resultsView();
    c.from(view_);
    openAt(1280, 800);
    c.change(view_);
    serverMoves();
    const Shown inPlace = shownOn(screen());
    EXPECT_EQ(screen().cell(screen().tableRows(), 0), nullptr) << "a row that went is still there";
    screen_.reset();
    openAt(1280, 800);
    EXPECT_EQ(inPlace, shownOn(screen()));
    screen_.reset();
  }
}

// The frames the window drew so far.
gint64 framesDrawn(Gtk::Window& window) {
  GdkFrameClock* clock = gtk_widget_get_frame_clock(GTK_WIDGET(window.gobj()));
  return clock ? gdk_frame_clock_get_frame_counter(clock) : 0;
}

// The log moves at every event of the hall, and most change nothing the
// results show: such a move asks for no frame (no layout, no style, no
// drawing). GTK draws at most one frame a display refresh, so a frame spent
// on nothing holds back the one that shows the next mark.
TEST_F(ResultsScreenTest, AMoveThatChangesNothingShownDrawsNoFrame) {
  openAt(1280, 800);
  auto& s = screen();
  ASSERT_EQ(s.open(), "c1");
  // The opening's own frames (its transitions) over.
  int rest = 0;
  while (framesWithin(window_, 100) > 0 && ++rest < 30) {
  }
  ASSERT_LT(rest, 30) << "the screen never came to rest";
  const int reads = reads_["results"];
  const gint64 before = framesDrawn(window_);
  serverMoves();
  framesWithin(window_, 100);
  ASSERT_GT(reads_["results"], reads) << "the move was not read";
  EXPECT_EQ(framesDrawn(window_) - before, 0) << "a move that changes nothing drew frames";

  // A mark arriving draws.
  view_.categories[0].rows[3].plus[1] = 1650;
  serverMoves();
  framesWithin(window_, 100);
  EXPECT_GT(framesDrawn(window_) - before, 0) << "a mark arriving drew nothing";
}

TEST_F(ResultsScreenTest, States) {
  failReads_ = true;
  openAt(1280, 800);
  auto& s = screen();
  EXPECT_EQ(s.page(), &s.errorState());
  failReads_ = false;
  view_.categories.clear();
  serverMoves();
  EXPECT_EQ(s.page(), &s.empty());
  EXPECT_EQ(s.empty().titleLabel().get_text(), "Zatím žádné výsledky");
  // A failed read beside a shown view keeps it and raises the stale notice.
  failReads_ = true;
  serverMoves();
  EXPECT_EQ(s.page(), &s.empty());
  EXPECT_TRUE(report_.staleRead());
}

}  // namespace
}  // namespace velto::testing
