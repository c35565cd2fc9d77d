// The head judge's screen in a real window over scripted flow, seat and
// results views: the four sections, the count to approve on the tab, the map
// and acting for a place that outlives a visit to the results, and "Posun
// soutěže" holding a choice until the view shows it.

#include "screens/head/head_judge_screen.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

#include "judging_fixture.hpp"
#include "screens/head/advancer_settings.hpp"
#include "screens/moderator/moderator_screen.hpp"
#include "screens/tech/tech_judge_screen.hpp"
#include "unit/flow_fixture.hpp"

namespace velto::testing {
namespace {

class MemoryPreferences final : public platform::Preferences {
 public:
  std::optional<std::string> get(std::string_view) const override { return std::nullopt; }
  bool set(std::string_view, std::string_view) override { return true; }
};

shared::FlowView flowView() {
  shared::FlowView v;
  v.advancer = "moderator";
  v.categories = {{"c1", "Junioři"}};
  v.panels.push_back(panel("p1", "Porota A", 1, {"c1"}, "c1", 2, 1, 0));
  return v;
}

shared::ResultsView resultsView(int waiting) {
  shared::ResultsView v;
  for (int i = 0; i < 3; ++i) {
    shared::ResultsCategory c;
    c.category = "c" + std::to_string(i);
    c.name = "Kategorie " + std::to_string(i);
    c.formula = "average";
    c.unit_cp = 10;
    c.status = i < waiting ? "awaiting_approval" : "approved";
    c.version = 1;
    v.categories.push_back(c);
  }
  return v;
}

shared::SeatView seatView() {
  shared::SeatView v;
  v.station = {1, "tech", 1};
  v.panel = "p1";
  v.category = "c1";
  v.category_name = "Junioři";
  v.seated = true;
  v.items = {{"A", "Pád", "", 10, "occurrence", false}};
  return v;
}

class HeadJudgeScreenTest : public JudgingFixture {
 protected:
  HeadJudgeScreenTest() {
    serveView("flow", [this] { return viewJson(flow_); });
    serveView("results", [this] { return viewJson(results_); });
    serveView("seat", [this] { return viewJson(seat_); });
  }

  void openAt(int width, int height) {
    open(width, height, [this] {
      return std::make_unique<screens::head::HeadJudgeScreen>(harness_.ex, *harness_.client,
                                                              prefs_);
    });
  }

  screens::head::HeadJudgeScreen& screen() {
    return static_cast<screens::head::HeadJudgeScreen&>(*screen_);
  }

  // Opens "Jednat za místo" in a window of this size; null when it did not open.
  screens::head::SeatSection* openSeats(int width, int height) {
    openAt(width, height);
    resize(width, height);
    screen().open("seat");
    settle();
    return dynamic_cast<screens::head::SeatSection*>(screen().content());
  }

  // Acts for the technical seat and opens "Jiné místo", the panel over it.
  screens::head::SeatSection& panelOverTechSeat() {
    auto& s = screen();
    s.open("seat");
    s.actFor().pick("station:1:tech:1");
    settle();
    auto* seat = dynamic_cast<screens::head::SeatSection*>(s.content());
    EXPECT_NE(seat, nullptr);
    auto* tech = dynamic_cast<screens::tech::TechJudgeScreen*>(seat->place());
    EXPECT_NE(tech, nullptr);
    if (!tech || !tech->frame().band()->otherPlace()) throw std::runtime_error("no other place");
    press(*tech->frame().band()->otherPlace());
    EXPECT_TRUE(seat->panel().shown());
    return *seat;
  }

  MemoryPreferences prefs_;
  shared::FlowView flow_ = flowView();
  shared::ResultsView results_ = resultsView(2);
  shared::SeatView seat_ = seatView();
};

TEST_F(HeadJudgeScreenTest, OpensOnTheFlowWithTheCountToApproveOnTheTab) {
  openAt(1280, 800);
  auto& s = screen();
  EXPECT_EQ(s.section(), "flow");
  EXPECT_NE(dynamic_cast<screens::ModeratorScreen*>(s.content()), nullptr);
  ASSERT_EQ(s.tabs().tabButtons().size(), 4u);
  EXPECT_EQ(accessibleName(*s.tabs().tabButtons()[2]), "Výsledky, ke schválení 2");
  EXPECT_EQ(s.tabs().badgeOf(2).get_text(), "2");
  EXPECT_TRUE(s.tabs().badgeOf(2).get_visible());
  EXPECT_TRUE(s.tabs().badgeOf(2).get_style_context()->has_class(ui::toneClass(ui::Tone::Warn)));
  // One changed after its approval counts too.
  results_.categories[2].changed = true;
  serverMoves();
  harness_.ex.advance(screens::BADGE_READ_MS);
  settle();
  EXPECT_EQ(s.waiting(), 3);
  EXPECT_EQ(accessibleName(*s.tabs().tabButtons()[2]), "Výsledky, ke schválení 3");
  s.open("results");
  EXPECT_NE(dynamic_cast<screens::ResultsScreen*>(s.content()), nullptr);
  results_ = resultsView(0);
  serverMoves();
  EXPECT_FALSE(s.tabs().badgeOf(2).get_visible());
  EXPECT_EQ(accessibleName(*s.tabs().tabButtons()[2]), "Výsledky");
}

// A place whose state changes is written into its card: the map keeps every
// widget, and the card in focus keeps the focus.
TEST_F(HeadJudgeScreenTest, TheMapWritesAPlacesChangeIntoItsCard) {
  auto* seat = openSeats(1280, 800);
  ASSERT_NE(seat, nullptr);
  const auto cards = seat->map().cards();
  ASSERT_EQ(cards.size(), 3u);
  cards[1]->grab_focus();
  settle();
  ASSERT_TRUE(cards[1]->has_focus());
  EXPECT_EQ(accessibleName(*cards[1]).find("Nepřipojeno"), std::string::npos);
  Departures departures(seat->map());

  flow_.panels[0].places[1].online = false;
  serverMoves();
  EXPECT_EQ(departures.count(), 0) << "the map drew its cards anew";
  EXPECT_EQ(widgetsUnder(seat->map()), departures.before()) << "widgets came, went or moved";
  EXPECT_TRUE(cards[1]->has_focus());
  EXPECT_NE(accessibleName(*cards[1]).find("Nepřipojeno"), std::string::npos)
      << accessibleName(*cards[1]);
}

// On a phone too: the row and the count on its table's option take the
// change; the rows, the options, and the row in focus stay.
TEST_F(HeadJudgeScreenTest, ThePhoneMapWritesAPlacesChangeIntoItsRow) {
  flow_.panels.push_back(panel("p2", "Porota B", 2, {"c1"}, "c1", 2, 1, 0));
  auto* seat = openSeats(390, 844);
  ASSERT_NE(seat, nullptr);
  auto& phone = seat->phoneMap();
  const auto rows = phone.rows();
  ASSERT_EQ(rows.size(), 3u);
  ASSERT_TRUE(pumpUntil([&] {
    settle();
    return rows[2]->get_allocated_height() > 1;
  }));
  // However few, the rows stand one under another.
  for (std::size_t i = 1; i < rows.size(); ++i) {
    int x = 0, y = 0;
    rows[i]->translate_coordinates(*rows[i - 1], 0, 0, x, y);
    EXPECT_EQ(y, rows[i - 1]->get_allocated_height()) << "a gap over row " << i;
  }
  rows[2]->grab_focus();
  settle();
  ASSERT_TRUE(rows[2]->is_focus());
  ASSERT_EQ(phone.counts().size(), 2u);
  EXPECT_FALSE(phone.counts()[0]->get_visible());
  Departures departures(phone);

  flow_.panels[0].places[1].online = false;  // PP2 at table 1
  serverMoves();
  EXPECT_EQ(departures.count(), 0) << "the phone map drew its rows anew";
  EXPECT_EQ(widgetsUnder(phone), departures.before()) << "widgets came, went or moved";
  EXPECT_TRUE(rows[2]->is_focus());
  EXPECT_EQ(rows[1]->line().content(), "Nepřipojeno · hotovo");
  EXPECT_TRUE(rows[1]->get_style_context()->has_class("velto-head-ptint-warn"));
  EXPECT_EQ(phone.counts()[0]->get_text(), "1");
  EXPECT_TRUE(phone.counts()[0]->get_visible());
  EXPECT_EQ(accessibleName(*phone.choice().optionButtons()[0]), "Stůl 1, k řešení 1");
}

TEST_F(HeadJudgeScreenTest, ActingForAPlaceOutlivesAVisitToTheResults) {
  openAt(1280, 800);
  auto& s = screen();
  s.open("seat");
  auto* seat = dynamic_cast<screens::head::SeatSection*>(s.content());
  ASSERT_NE(seat, nullptr);
  auto cards = seat->map().cards();
  ASSERT_EQ(cards.size(), 3u);  // PP1, PP2, TP1
  EXPECT_EQ(accessibleName(*cards[2]), "Stůl 1 · Technický porotce 1: Hotovo, Připojeno");
  EXPECT_TRUE(seat->map().hint().get_visible());
  cards[2]->clicked();
  settle();
  ASSERT_NE(dynamic_cast<screens::tech::TechJudgeScreen*>(seat->place()), nullptr);
  EXPECT_NE(lastQuery_["seat"].find("kind=tech&position=1"), std::string::npos);
  s.actFor().setNote("Oprava");
  s.open("results");
  s.open("seat");
  seat = dynamic_cast<screens::head::SeatSection*>(s.content());
  ASSERT_NE(seat->place(), nullptr);
  EXPECT_EQ(s.actFor().note(), "Oprava");
  // Another place clears the note; "Přestat jednat" returns to the map.
  s.actFor().pick("station:1:plus:1");
  settle();
  EXPECT_EQ(s.actFor().note(), "");
  s.actFor().stop();
  settle();
  EXPECT_EQ(seat->place(), nullptr);
  EXPECT_TRUE(seat->map().get_visible());
}

TEST_F(HeadJudgeScreenTest, PosunSoutezeHoldsAChoiceUntilTheViewShowsIt) {
  openAt(1280, 800);
  auto& s = screen();
  s.open("settings");
  auto* settings = dynamic_cast<screens::AdvancerSettings*>(s.content());
  ASSERT_NE(settings, nullptr);
  EXPECT_EQ(settings->line().content(), "Soutěž teď posouvá moderátor.");
  EXPECT_EQ(settings->choice().value(), "moderator");
  settings->choice().optionButtons()[1]->clicked();
  settle();
  ASSERT_EQ(sent("panel.set_advancer").size(), 1u);
  EXPECT_EQ(sent("panel.set_advancer")[0].at("data"), (nlohmann::json{{"advancer", "head_judge"}}));
  EXPECT_EQ(settings->choice().value(), "head_judge");
  confirmLast();
  // Let go by the outbox, not yet read: it still shows the choice.
  EXPECT_EQ(settings->choice().value(), "head_judge");
  flow_.advancer = "head_judge";
  serverMoves();
  EXPECT_EQ(settings->line().content(), "Soutěž teď posouvá předseda poroty.");
  // The shown value chosen again sends nothing.
  settings->choice().optionButtons()[1]->clicked();
  settle();
  EXPECT_EQ(sent("panel.set_advancer").size(), 1u);
}

TEST_F(HeadJudgeScreenTest, ThePhoneTabsTakeTheShortLabels) {
  openAt(1280, 800);
  resize(390, 844);
  auto buttons = screen().tabs().tabButtons();
  ASSERT_EQ(buttons.size(), 4u);
  EXPECT_EQ(accessibleName(*buttons[0]), "Průběh");
  EXPECT_EQ(accessibleName(*buttons[1]), "Místa");
  EXPECT_EQ(accessibleName(*buttons[2]), "Výsledky, ke schválení 2");
  // The four tabs and the count fit the phone's width: nothing scrolls
  // sideways, "Nastavení" is whole.
  int min = 0, natural = 0;
  screen().tabs().list().get_preferred_width(min, natural);
  EXPECT_LE(natural, 390);
  const auto last = buttons[3]->get_allocation();
  EXPECT_LE(last.get_x() + last.get_width(), 390);
  EXPECT_EQ(accessibleName(*buttons[3]), "Nastavení");
}

// Three tables stand side by side on a laptop and stack on an upright
// tablet, where the map asks for no more than one column of cards.
TEST_F(HeadJudgeScreenTest, TheMapStacksItsTablesWhenTheyDoNotFit) {
  flow_.panels.push_back(panel("p2", "Porota B", 2, {"c1"}, std::nullopt, 6, 1, 0));
  flow_.panels.push_back(panel("p3", "Porota C", 3, {"c1"}, std::nullopt, 4, 1, 0));
  auto* seat = openSeats(1280, 800);
  ASSERT_NE(seat, nullptr);
  EXPECT_FALSE(seat->map().stacked());
  resize(800, 1280);
  ASSERT_TRUE(pumpUntil([&] {
    settle();
    return seat->map().stacked();
  }));
  // Stacked, the first table (three places, two rows of cards) is only as
  // tall as its own rows, not as the second (seven places, four rows).
  auto cards = seat->map().cards();
  ASSERT_EQ(cards.size(), 15u);
  const auto top = [&](Gtk::Widget& card) {
    int x = 0, y = 0;
    card.translate_coordinates(*seat, 0, 0, x, y);
    return y;
  };
  ASSERT_TRUE(pumpUntil([&] {
    settle();
    return top(*cards[3]) > top(*cards[2]);  // laid out stacked
  }));
  EXPECT_LT(top(*cards[3]) - top(*cards[2]), 2 * 112 + 40)
      << "the first table stands as tall as the tallest";
  int min = 0, natural = 0;
  seat->map().get_preferred_width(min, natural);
  EXPECT_LE(natural, 390);
  // What is inside fits too, the legend included.
  seat->map().get_child()->get_preferred_width(min, natural);
  EXPECT_LE(min, 390);
}

// A place acted for on a tablet, and the tablet turned upright and then
// narrowed to a phone from outside: the tablet's acting band, still standing
// for one allocation, must not hold the window wider than the phone.
TEST_F(HeadJudgeScreenTest, ActingForAPlaceTurnsDownToAPhonesWidth) {
  seat_.items = {{"A", "Pád náčiní", "", 50, "occurrence", false},
                 {"C", "Překročení časového limitu", "", 10, "second", false}};
  seat_.areas = {{"T", "Technika", "", 1000, 10}};
  shared::SeatEntry e;
  e.entry = "e1";
  e.panel = "p1";
  e.category = "c1";
  e.called_at_ms = 1;
  e.current = true;
  seat_.entries.push_back(e);
  seat_.names["e1"] = {8, "Noc v opeře", "TJ Sokol Hodonín"};
  followRootUnit();
  openAt(1280, 800);
  screen().open("seat");
  for (const std::string kind : {"tech", "plus"}) {
    SCOPED_TRACE(kind);
    seat_.station = {1, kind, 1};
    window_.get_window()->resize(1280, 800);
    resize(1280, 800);
    screen().actFor().pick("station:1:" + kind + ":1");
    settle();
    window_.get_window()->resize(800, 1280);
    ASSERT_TRUE(pumpUntil([&] {
      settle();
      return window_.get_allocated_width() == 800;
    }));
    window_.get_window()->resize(390, 844);
    EXPECT_TRUE(pumpUntil([&] {
      settle();
      return window_.get_allocated_width() == 390 && media_.facts().width == 390;
    })) << "the window stays "
        << window_.get_allocated_width() << " px wide";
    screen().actFor().stop();
    settle();
  }
}

// On a phone the map shows one table at a time: its places, then the other
// tables' places that need attention; the dock chooses the table, with each
// table's count, and opens the results.
TEST_F(HeadJudgeScreenTest, APhoneShowsOneTableAndWhatNeedsAttentionElsewhere) {
  flow_.categories["c2"] = "Dua";
  flow_.panels[0].places[1].online = false;  // PP2 at table 1
  flow_.panels.push_back(panel("p2", "Porota B", 2, {"c2"}, "c2", 2, 1, 0));
  flow_.panels[1].category_waiting_on = {plus(1)};
  flow_.panels[1].places[2].paired = false;  // TP1 at table 2
  flow_.panels[1].places[2].online = false;
  openAt(390, 844);
  resize(390, 844);
  auto& s = screen();
  s.open("seat");
  auto* seat = dynamic_cast<screens::head::SeatSection*>(s.content());
  ASSERT_NE(seat, nullptr);
  auto& phone = seat->phoneMap();
  EXPECT_TRUE(phone.get_visible());
  EXPECT_FALSE(seat->map().get_visible());
  EXPECT_EQ(phone.title().content(), "Stůl 1 · Porota A");
  EXPECT_EQ(accessibleName(phone.list()), "Místa u stolů");

  const auto names = [&] {
    std::vector<std::string> out;
    for (auto* row : phone.rows()) out.push_back(accessibleName(*row));
    return out;
  };
  EXPECT_EQ(names(), (std::vector<std::string>{
                         "Stůl 1 · Plusový porotce 1: Hotovo, Připojeno",
                         "Stůl 1 · Plusový porotce 2: Hotovo, Nepřipojeno",
                         "Stůl 1 · Technický porotce 1: Hotovo, Připojeno",
                         "Stůl 2 · Plusový porotce 1: Nepotvrdil kategorii, Připojeno",
                         "Stůl 2 · Technický porotce 1: Hotovo, Bez zařízení",
                     }));
  auto rows = phone.rows();
  ASSERT_TRUE(pumpUntil([&] {
    settle();
    return rows[0]->get_allocated_height() > 1;
  }));
  EXPECT_EQ(rows[1]->line().content(), "Nepřipojeno · hotovo");
  EXPECT_TRUE(rows[1]->get_style_context()->has_class("velto-head-ptint-warn"));
  EXPECT_TRUE(rows[3]->get_style_context()->has_class("velto-head-ptint-warn"));
  EXPECT_TRUE(rows[4]->get_style_context()->has_class("velto-head-ptint-nodevice"));
  EXPECT_FALSE(rows[0]->get_style_context()->has_class("velto-head-ptint-warn"));
  for (auto* row : rows) EXPECT_EQ(row->get_allocated_height(), 64);

  // The dock: the tables with their counts, and the results waiting.
  ASSERT_TRUE(phone.choice().get_mapped());
  auto options = phone.choice().optionButtons();
  ASSERT_EQ(options.size(), 2u);
  EXPECT_EQ(accessibleName(phone.choice()), "Stůl");
  EXPECT_EQ(accessibleName(*options[0]), "Stůl 1, k řešení 1");
  EXPECT_EQ(accessibleName(*options[1]), "Stůl 2, k řešení 2");
  EXPECT_EQ(phone.counts()[1]->get_text(), "2");
  EXPECT_TRUE(phone.counts()[1]->get_visible());
  EXPECT_EQ(accessibleName(phone.results().control()), "Výsledky ke schválení (2)");
  EXPECT_EQ(phone.results().control().get_allocated_height(), 64);

  // Up and Down move between the rows.
  rows[0]->grab_focus();
  pressKey(window_, GDK_KEY_Down);
  EXPECT_TRUE(rows[1]->is_focus());
  pressKey(window_, GDK_KEY_Up);
  EXPECT_TRUE(rows[0]->is_focus());

  // The second table chosen: its places, and the first table's one offline.
  options[1]->clicked();
  settle();
  EXPECT_EQ(phone.title().content(), "Stůl 2 · Porota B");
  EXPECT_EQ(names(), (std::vector<std::string>{
                         "Stůl 2 · Plusový porotce 1: Nepotvrdil kategorii, Připojeno",
                         "Stůl 2 · Plusový porotce 2: Hotovo, Připojeno",
                         "Stůl 2 · Technický porotce 1: Hotovo, Bez zařízení",
                         "Stůl 1 · Plusový porotce 2: Hotovo, Nepřipojeno",
                     }));
  // A read that changes nothing keeps the choice.
  serverMoves();
  EXPECT_EQ(phone.title().content(), "Stůl 2 · Porota B");

  // A tap acts for the place; "Přestat jednat" returns to the same table.
  phone.rows()[3]->clicked();
  settle();
  EXPECT_EQ(s.actFor().place(), "station:1:plus:2");
  EXPECT_NE(seat->place(), nullptr);
  EXPECT_FALSE(phone.get_visible());
  s.actFor().stop();
  settle();
  EXPECT_TRUE(phone.get_visible());
  EXPECT_EQ(phone.title().content(), "Stůl 2 · Porota B");

  // Turned to a laptop the map takes over, and back.
  resize(1280, 800);
  EXPECT_TRUE(seat->map().get_visible());
  EXPECT_FALSE(phone.get_visible());
  resize(390, 844);
  EXPECT_TRUE(phone.get_visible());

  // The dock's button opens the results.
  press(phone.results());
  ASSERT_TRUE(pumpUntil([&] {
    settle();
    return s.section() == "results";
  }));
  EXPECT_EQ(s.tabs().value(), "results");
}

// Nothing to approve: a plain "Výsledky"; one table: no choice of tables.
TEST_F(HeadJudgeScreenTest, APhoneWithOneTableAndNothingToApprove) {
  results_ = resultsView(0);
  auto* seat = openSeats(390, 844);
  ASSERT_NE(seat, nullptr);
  auto& phone = seat->phoneMap();
  EXPECT_FALSE(phone.choice().get_mapped());
  EXPECT_EQ(accessibleName(phone.results().control()), "Výsledky");
  EXPECT_EQ(phone.rows().size(), 3u);
  // Results come to wait: the dock's button says so.
  results_ = resultsView(1);
  serverMoves();
  harness_.ex.advance(screens::BADGE_READ_MS);
  settle();
  EXPECT_EQ(accessibleName(phone.results().control()), "Výsledky ke schválení (1)");
}

// However many tables there are, the dock's choice never holds the phone's
// window wider: what does not fit scrolls sideways.
TEST_F(HeadJudgeScreenTest, ManyTablesKeepThePhonesWidth) {
  for (int table = 2; table <= 5; ++table) {
    const std::string id = "p" + std::to_string(table);
    flow_.panels.push_back(panel(id, "Porota " + id, table, {"c1"}, "c1", 4, 2));
    flow_.panels.back().places[0].online = false;
  }
  auto* seat = openSeats(390, 844);
  ASSERT_NE(seat, nullptr);
  auto& phone = seat->phoneMap();
  ASSERT_TRUE(pumpUntil([&] {
    settle();
    return phone.choice().get_mapped();
  }));
  EXPECT_EQ(phone.choice().optionButtons().size(), 5u);
  EXPECT_EQ(window_.get_allocated_width(), 390);
  EXPECT_LE(phone.get_allocated_width(), 390);
}

// "Jiné místo" opens the map as a panel over the place's screen, without the
// hint; a pick there closes it and acts for that place.
TEST_F(HeadJudgeScreenTest, AnotherPlaceIsPickedFromThePanel) {
  openAt(1280, 800);
  auto& s = screen();
  auto* seat = &panelOverTechSeat();
  EXPECT_FALSE(seat->panelMap().hint().get_visible());
  auto cards = seat->panelMap().cards();
  ASSERT_EQ(cards.size(), 3u);
  EXPECT_TRUE(accessibleState(*cards[2], ATK_STATE_SELECTED));
  cards[0]->clicked();
  settle();
  EXPECT_FALSE(seat->panel().shown());
  EXPECT_EQ(s.actFor().place(), "station:1:plus:1");
}

// On a phone the panel over a place holds the phone's rows: a tap acts for
// another place, and the dock's button opens the results.
TEST_F(HeadJudgeScreenTest, APhonesPanelHoldsThePhoneMap) {
  openAt(390, 844);
  resize(390, 844);
  auto& s = screen();
  auto* seat = &panelOverTechSeat();
  EXPECT_FALSE(seat->panelMap().get_visible());
  auto& phone = seat->panelPhoneMap();
  EXPECT_TRUE(phone.get_visible());
  auto rows = phone.rows();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_TRUE(accessibleState(*rows[2], ATK_STATE_SELECTED));
  rows[1]->clicked();
  settle();
  EXPECT_FALSE(seat->panel().shown());
  EXPECT_EQ(s.actFor().place(), "station:1:plus:2");

  auto* plus = seat->place();
  ASSERT_NE(plus, nullptr);
  seat->panel().setOpen(true, *seat);
  settle();
  press(seat->panelPhoneMap().results());
  ASSERT_TRUE(pumpUntil([&] {
    settle();
    return s.section() == "results";
  }));
  // The place acted for waits for the return.
  EXPECT_EQ(s.actFor().place(), "station:1:plus:2");
}

}  // namespace
}  // namespace velto::testing
