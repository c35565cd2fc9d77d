// IT's overview in a real window, reading scripted views through a live
// client on the virtual clock: the floor zone's seats and starts set aside,
// the two panels, and the phone's tiles and rows, with and without tabs to
// open.
#include "screens/it/it_overview.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "it_devices.hpp"
#include "moderator_fixture.hpp"
#include "ui/a11y.hpp"
#include "ui/bib.hpp"

using namespace velto;
using namespace velto::screens::it;
using nlohmann::json;
using velto::testing::accessibleName;
using velto::testing::ClientHarness;
using velto::testing::itDevice;
using Reply = fakes::ScriptedHttp::Reply;

namespace {

// The words drawn under a widget, in order, and those only spoken.
struct Words {
  // Texts of every visible Gtk::Label in the order collect reaches them: depth first, each
  // container's children in get_children order.
  std::vector<std::string> drawn;
  // Texts of VisuallyHidden widgets, kept apart so a test can tell what is only heard from what is
  // also seen.
  std::vector<std::string> spoken;
  // Matches a whole label text exactly and looks only in drawn, so a spoken sentence never
  // satisfies it.
  bool has(const std::string& text) const {
    return std::find(drawn.begin(), drawn.end(), text) != drawn.end();
  }
};

// Labels and hidden texts are leaves: their own children are never walked, and an invisible widget
// drops its whole subtree.
void collect(Gtk::Widget& widget, Words& out) {
  if (!widget.get_visible()) return;
  // Tested before Label, so if a VisuallyHidden is also a Label its text still goes to spoken, not
  // drawn.
  if (auto* hidden = dynamic_cast<ui::a11y::VisuallyHidden*>(&widget)) {
    out.spoken.push_back(hidden->get_text());
    return;
  }
  if (auto* label = dynamic_cast<Gtk::Label*>(&widget)) {
    out.drawn.push_back(label->get_text());
    return;
  }
  // Only containers are descended into; any other widget adds nothing.
  if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
    for (Gtk::Widget* child : container->get_children()) collect(*child, out);
  }
}

// Fresh Words for one subtree; calling it again after a refresh reads the widgets as they are
// then.
Words wordsIn(Gtk::Widget& widget) {
  Words out;
  collect(widget, out);
  return out;
}

// Every widget of a type under `widget`.
template <class W>
void find(Gtk::Widget& widget, std::vector<W*>& out) {
  // The root itself counts, and a match is still descended into, so nested widgets of the same
  // type are found too, parents before children.
  if (auto* w = dynamic_cast<W*>(&widget)) out.push_back(w);
  if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
    for (Gtk::Widget* child : container->get_children()) find(*child, out);
  }
}

// Every W under and including `widget`, in pre-order.
template <class W>
std::vector<W*> findAll(Gtk::Widget& widget) {
  std::vector<W*> out;
  find(widget, out);
  return out;
}

bool hasClass(Gtk::Widget& widget, const char* name) {
  return widget.get_style_context()->has_class(name);
}

// Serves scripted views for it, events and flow on each GET, and answers checkin and results with
// 503 so those two reads fail; the tests read the overview widgets directly.
class ItOverviewTest : public velto::testing::ScreenFixture {
 protected:
  ItOverviewTest() : ScreenFixture(R"({"code":"refused","message":"Nejde."})") {
    it_.state = {"running", "hala", 1, "1:3", 3, 61'000};
    // The judge's tablet sits at a station and is offline; "me" is offline too, yet the phone
    // tests expect only the judge's tablet to raise a warning.
    it_.devices = {itDevice("me", "it", std::nullopt, false),
                   itDevice("judge", std::nullopt, shared::Station{1, "plus", 2}, false),
                   itDevice("desk", "checkin", std::nullopt, true)};
    // č. 12 on the floor waiting on PP2 and TP1, č. 13 next, č. 14 set aside;
    // PP2 not connected, TP1 without a device.
    flow_ = velto::testing::floorView();
    // Place index 3 is TP1: unpaired and offline makes it the place without a device.
    flow_.panels[0].places[3].paired = false;
    flow_.panels[0].places[3].online = false;
    // Each handler serializes it_ or flow_ at request time, so a test edits them and calls
    // serverMoves to have the change served.
    auto& http = harness_.http;
    http.on("GET", ClientHarness::path("it"),
            [this](const platform::HttpRequest&) { return Reply::json(200, json(it_).dump()); });
    http.on("GET", ClientHarness::path("events"), [](const platform::HttpRequest&) {
      return Reply::json(200, json(shared::ItEventsPage{}).dump());
    });
    http.on("GET", ClientHarness::path("flow"), [this](const platform::HttpRequest&) {
      return Reply::json(200, velto::testing::flowJson(flow_));
    });
    // These 503s are why the Prezence tile errs and shows "…" instead of a count.
    http.on("GET", ClientHarness::path("checkin"),
            [](const platform::HttpRequest&) { return Reply::json(503, "{}"); });
    http.on("GET", ClientHarness::path("results"),
            [](const platform::HttpRequest&) { return Reply::json(503, "{}"); });
  }

  // Subscriptions go first so no callback reaches a half-destroyed overview or reads; the overview
  // goes before the reads its callback refreshes from, and the style last.
  ~ItOverviewTest() override {
    changed_ = {};
    state_ = {};
    overview_.reset();
    reads_.reset();
    style_.reset();
  }

  // Opens the overview at a size; `tabs`: whether it may open tabs.
  void open(int width, int height, bool tabs = true) {
    harness_.start();
    // Created before the overview and kept for the fixture's life.
    style_ = std::make_unique<ItStyle>(window_);
    reads_ =
        std::make_unique<ItReads>(harness_.ex, *harness_.client, harness_.client->state().position);
    // Left empty when `tabs` is false; the phone test then expects tiles that are not buttons and
    // only panel rows clickable.
    ItOverview::OnOpen onOpen;
    if (tabs) onOpen = [this](ItSection section) { opened_.push_back(section); };
    overview_ = std::make_unique<ItOverview>(harness_.ex, std::string("me"), onOpen);
    // Every change to the reads redraws the overview, and every client state hands its position to
    // the reads; both are hooked before the first refresh.
    changed_ = reads_->subscribe([this] { overview_->refresh(*reads_); });
    state_ = harness_.client->subscribe(
        [this](const live::ClientState& state) { reads_->setPosition(state.position); });
    // A first refresh before show, so the window is first drawn with whatever the reads already
    // hold.
    overview_->refresh(*reads_);
    show(width, height, *overview_);
  }

  // Views the scripted server hands out; tests change them before or between serverMoves calls.
  shared::ItView it_;
  shared::FlowView flow_;
  std::unique_ptr<ItStyle> style_;
  std::unique_ptr<ItReads> reads_;
  std::unique_ptr<ItOverview> overview_;
  live::Subscription changed_;
  live::Subscription state_;
  // Sections the overview asked to open, in click order; stays empty when no tabs were allowed.
  std::vector<ItSection> opened_;
};

TEST_F(ItOverviewTest, TheFloorZoneDrawsTheSeatsAStartWaitsOnAndTheFirstStartSetAside) {
  open(1280, 800);
  Gtk::Box& zone = overview_->floorZone().body();
  const Words words = wordsIn(zone);
  EXPECT_TRUE(words.has("Čeká se na"));
  // The sentence is heard; the codes are only seen.
  EXPECT_EQ(words.spoken,
            (std::vector<std::string>{"Čeká se na: Plusový porotce 2, Technický porotce 1"}));
  // Pairs each seat code and its state word with its tooltip; a label with several state classes
  // reads as the first of done, wait, unconf.
  std::vector<std::pair<std::string, std::string>> codes;
  for (auto* label : findAll<Gtk::Label>(zone)) {
    if (!hasClass(*label, SEAT_CODE)) continue;
    const char* state = hasClass(*label, SEAT_DONE)     ? "done"
                        : hasClass(*label, SEAT_WAIT)   ? "wait"
                        : hasClass(*label, SEAT_UNCONF) ? "unconf"
                                                        : "free";
    codes.emplace_back(label->get_text() + " " + state, label->get_tooltip_text());
  }
  EXPECT_EQ(codes, (std::vector<std::pair<std::string, std::string>>{
                       {"PP1 done", "Plusový porotce 1"},
                       {"PP2 wait", "Plusový porotce 2"},
                       {"PP3 done", "Plusový porotce 3"},
                       {"TP1 wait", "Technický porotce 1"}}));
  EXPECT_FALSE(words.has("Čeká se na: Plusový porotce 2, Technický porotce 1"))
      << "no state chip beside the codes";

  EXPECT_TRUE(words.has("Odložené: 1"));
  EXPECT_TRUE(words.has("č. 14 Jiskry · Chybí kostým"));
  EXPECT_FALSE(words.has("ODLOŽENÉ STARTY")) << "the list is the panel's";

  // Judged: the state chip comes back and the codes go.
  flow_.last[0].waiting_on.clear();
  // Waiting is cleared both in the last start and in the panel, and set-aside emptied, so nothing
  // else keeps the codes on screen.
  flow_.panels[0].waiting_on.clear();
  flow_.set_aside.clear();
  serverMoves();
  const Words judged = wordsIn(overview_->floorZone().body());
  EXPECT_TRUE(judged.has("Ohodnoceno"));
  EXPECT_FALSE(judged.has("Čeká se na"));
  EXPECT_FALSE(judged.has("Odložené: 1"));
}

TEST_F(ItOverviewTest, TheFloorPanelListsTheStartsSetAsideWithTheDelayBesideItsClose) {
  // 600 seconds is expected to read "Skluz 10 min".
  flow_.delay_seconds = 600;
  // A set-aside start added beside the view's own; the bibs expected are 12, 13 and 14 only, so
  // this unnamed start shows none.
  auto unnamed = velto::testing::asideStep(velto::testing::step("e99", "p1", "c1", true));
  flow_.set_aside.push_back(unnamed);
  open(1280, 800);
  overview_->floorZone().openButton().clicked();
  settle();
  ASSERT_TRUE(overview_->floorPanel().shown());
  Gtk::Box& sheet = overview_->floorPanel().box();
  const Words words = wordsIn(sheet);
  EXPECT_TRUE(words.has("ODLOŽENÉ STARTY"));
  EXPECT_TRUE(words.has("Jiskry"));
  EXPECT_TRUE(words.has("Odloženo: Chybí kostým"));
  EXPECT_TRUE(words.has("Start"));
  EXPECT_TRUE(words.has("Odloženo"));
  EXPECT_TRUE(words.has("Skluz 10 min"));
  EXPECT_FALSE(words.has("Odložené: 2")) << "the compact line is the zone's";
  // The set-aside start named by the view wears its number; the unnamed one none.
  std::vector<std::string> bibs;
  for (auto* bib : findAll<ui::Bib>(sheet)) bibs.push_back(bib->number());
  EXPECT_EQ(bibs, (std::vector<std::string>{"12", "13", "14"}));
}

TEST_F(ItOverviewTest, ThePanelsPanelIsThePlacesListWhileTheZoneDrawsSquares) {
  open(1280, 800);
  overview_->panelsZone().openButton().clicked();
  settle();
  ASSERT_TRUE(overview_->panelsPanel().shown());
  const auto& rows = overview_->panelsList().placeRows();
  // Four places in panel order: PP1, PP2, PP3, TP1.
  ASSERT_EQ(rows.size(), 4u);
  const Words tp1 = wordsIn(*rows[3]);
  EXPECT_TRUE(tp1.has("Technický porotce 1"));
  EXPECT_TRUE(tp1.has("Bez zařízení")) << "a place without a device says so in its chip";
  EXPECT_EQ(wordsIn(*rows[1]).spoken, (std::vector<std::string>{"Nepřipojeno"}));
  // The zone draws squares: PP2 away wears a warn badge and says so, TP1
  // without a device an err frame and badge and says so in its word.
  std::vector<Gtk::Box*> squares;
  // Squares are picked by their SQUARE class, in walk order, so index 1 is PP2 and index 3 is TP1.
  for (auto* box : findAll<Gtk::Box>(overview_->panelsZone().body())) {
    if (hasClass(*box, SQUARE)) squares.push_back(box);
  }
  ASSERT_EQ(squares.size(), 4u);
  // The first badge class met in the walk decides; on a single box err is checked before warn.
  const auto badge = [](Gtk::Box& square) -> std::string {
    for (auto* box : findAll<Gtk::Box>(square)) {
      if (hasClass(*box, BADGE_ERR)) return "err";
      if (hasClass(*box, BADGE_WARN)) return "warn";
    }
    return "";
  };
  EXPECT_EQ(badge(*squares[0]), "");
  EXPECT_EQ(badge(*squares[1]), "warn");
  EXPECT_EQ(wordsIn(*squares[1]).spoken, std::vector<std::string>{"Nepřipojeno"});
  EXPECT_EQ(badge(*squares[3]), "err");
  EXPECT_TRUE(hasClass(*squares[3], SQUARE_ERR));
  EXPECT_TRUE(wordsIn(*squares[3]).has("Bez zařízení"));
  EXPECT_TRUE(wordsIn(*squares[3]).spoken.empty()) << "heard once, in its word";
}

TEST_F(ItOverviewTest, OnAPhoneTheTilesOpenTheirTabsAndTheRowsTheirPanelOrTab) {
  // A phone-sized window.
  open(390, 844);
  const auto& tiles = overview_->phoneTiles();
  ASSERT_EQ(tiles.size(), 4u);
  std::vector<std::string> names;
  for (auto* tile : tiles) {
    ASSERT_NE(dynamic_cast<Gtk::Button*>(tile), nullptr);
    names.push_back(accessibleName(*tile));
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Zařízení: 2 z 3", "Prezence: …", "Výsledky: …",
                                             "Log: nic načteno"}));
  EXPECT_TRUE(hasClass(*tiles[0], TILE_WARN))
      << "the judge's tablet is offline; this device never counts";
  EXPECT_TRUE(hasClass(*tiles[1], TILE_ERR)) << "its read failed";
  EXPECT_FALSE(hasClass(*tiles[3], TILE_ERR) || hasClass(*tiles[3], TILE_WARN));
  EXPECT_TRUE(wordsIn(*tiles[0]).has("2 z 3"));
  dynamic_cast<Gtk::Button*>(tiles[1])->clicked();
  EXPECT_EQ(opened_, std::vector<ItSection>{ItSection::Checkin});

  // TP1 without a device (err) first, then the judge's tablet offline (warn).
  const auto& rows = overview_->attentionRows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(accessibleName(*rows[0]), "TP1 · Stůl 1 · bez zařízení");
  EXPECT_TRUE(hasClass(*rows[0], TILE_ERR));
  EXPECT_TRUE(wordsIn(*rows[0]).has("TP1")) << "the code in its box";
  EXPECT_TRUE(hasClass(*rows[1], TILE_WARN));
  dynamic_cast<Gtk::Button*>(rows[0])->clicked();
  settle();
  EXPECT_TRUE(overview_->panelsPanel().shown());
  EXPECT_EQ(opened_.size(), 1u) << "a panel, no tab";
  // The panel is closed before the next click so that click is judged on its own.
  overview_->panelsPanel().setOpen(false, *overview_);
  dynamic_cast<Gtk::Button*>(rows[1])->clicked();
  // The offline tablet's row opens the Ops tab, after the Checkin tile's earlier click.
  EXPECT_EQ(opened_, (std::vector<ItSection>{ItSection::Checkin, ItSection::Ops}));
}

TEST_F(ItOverviewTest, WithoutTabsThePhonesTilesArePlainAndOnlyPanelsOpen) {
  open(390, 844, false);
  for (auto* tile : overview_->phoneTiles()) {
    EXPECT_EQ(dynamic_cast<Gtk::Button*>(tile), nullptr);
  }
  const auto& rows = overview_->attentionRows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_NE(dynamic_cast<Gtk::Button*>(rows[0]), nullptr) << "a panel opens without tabs";
  // Only a row that can open a panel stays a button once tabs are withheld.
  EXPECT_EQ(dynamic_cast<Gtk::Button*>(rows[1]), nullptr) << "the devices' tab is not there";
  EXPECT_TRUE(wordsIn(*rows[1]).has("Stůl 1 · nepřipojeno"));
}

TEST_F(ItOverviewTest, ThePhonesPageKeepsItsScrollWhileTheReadsRefresh) {
  // Twelve more offline devices: with the judge and TP1 that is fourteen rows, one fewer after the
  // pop below.
  for (int i = 0; i < 12; ++i) {
    it_.devices.push_back(itDevice("d" + std::to_string(i), "moderator", std::nullopt, false));
  }
  open(390, 844);
  auto adjustment = overview_->phonePage().get_vadjustment();
  ASSERT_GT(adjustment->get_upper(), adjustment->get_page_size() + 100) << "nothing to scroll";
  // Scrolled before the server moves, so a rebuild that resets the scroll would show at the check.
  adjustment->set_value(100);
  it_.devices.pop_back();
  serverMoves();
  // Thirteen rows proves the pop reached the page, not that the old page was kept.
  ASSERT_EQ(overview_->attentionRows().size(), 13u) << "the page was drawn anew";
  EXPECT_EQ(overview_->phonePage().get_vadjustment()->get_value(), 100);
}

TEST_F(ItOverviewTest, WithNothingToSolveThePhoneSaysSo) {
  // Pairing and connecting TP1 and leaving only this device removes every reason for a row.
  flow_.panels[0].places[3].paired = true;
  flow_.panels[0].places[3].online = true;
  it_.devices = {itDevice("me", "it", std::nullopt, false)};
  open(390, 844);
  EXPECT_TRUE(overview_->attentionRows().empty());
  EXPECT_TRUE(wordsIn(*overview_).has("Nic nečeká na IT."));
  EXPECT_TRUE(wordsIn(*overview_).has("K ŘEŠENÍ · 0"));
}

}  // namespace
