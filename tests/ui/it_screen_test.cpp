// The IT screen in a real window, reading scripted views through a live
// client on the virtual clock: the tabs and their counts, the log and its
// chain, the device list's confirmations and the role form, a pairing code,
// and the phone's bar.
#include "screens/it/it_screen.hpp"

#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "it_devices.hpp"
#include "live/client_fixture.hpp"
#include "ui/layout.hpp"
#include "ui/overlay.hpp"
#include "ui/theme.hpp"
#include "ui_support.hpp"

using namespace velto;
using namespace velto::screens::it;
using nlohmann::json;
using velto::testing::ClientHarness;
using velto::testing::drain;
using velto::testing::itDevice;
using velto::testing::pumpUntil;
using velto::testing::showAndWait;
using velto::testing::widgetsUnder;
using Reply = fakes::ScriptedHttp::Reply;

namespace {

// Builds an epoch-1 event whose id is "1:<seq>" and whose command id is "c<seq>". So seq 3 gives
// "1:3", the head the fixture's state holds. Passing ok false marks the event where the chain
// broke; the log draws that event as an error row.
shared::ItEvent logEvent(std::int64_t seq, std::string type, bool ok = true) {
  shared::ItEvent e;
  e.id = "1:" + std::to_string(seq);
  e.epoch = 1;
  e.seq = seq;
  e.type = std::move(type);
  e.command_id = "c" + std::to_string(seq);
  e.command_type = "device.assign";
  e.actor = {{"kind", "http"}};
  e.data = json::object();
  e.at = "2026-12-16T10:00:00Z";
  e.chain_ok = ok;
  return e;
}

// Only visible labels count, so words the screen hides read as absent. The overview checks use
// this to see an offline name disappear.
std::vector<std::string> labelsUnder(Gtk::Widget& widget) {
  std::vector<std::string> out;
  for (auto* w : widgetsUnder(widget)) {
    auto* label = dynamic_cast<Gtk::Label*>(w);
    if (label && label->is_visible()) out.push_back(label->get_text());
  }
  return out;
}

bool has(const std::vector<std::string>& words, const std::string& word) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

// As a person picks an option: the choice list's own change signal.
void choose(ui::Select& select, const std::string& value) {
  // In a helper, ASSERT_EQ returns from choose only, not from the test. The check makes sure the
  // value is one of the options before the changed signal is emitted by hand.
  select.setValue(value);
  ASSERT_EQ(select.value(), value);
  g_signal_emit_by_name(select.combo().gobj(), "changed");
}

class ItScreenTest : public ::testing::Test {
 protected:
  // The scripted server answers the "it" and "events" reads from it_ and page50_ as they are at
  // each read. A test changes those members and pushes a stream message to have the screen read
  // them again. Of the three devices, "judge" holds table 1's plus seat 1, and only "desk" is
  // flagged online. The events are listed newest first: seq 3, seq 2 (chain broken) and seq 1.
  ItScreenTest() : page_(Gtk::ORIENTATION_VERTICAL) {
    window_.get_style_context()->add_class(ui::css::PAGE);
    host_.add(page_);
    window_.add(host_);
    it_.state = {"running", "hala", 1, "1:3", 3, 61'000};
    it_.tables = {{1, 2, 1}};
    it_.devices = {itDevice("me", "it", std::nullopt, false),
                   itDevice("judge", std::nullopt, shared::Station{1, "plus", 1}, false),
                   itDevice("desk", "checkin", std::nullopt, true)};
    page50_.events = {logEvent(3, "device.assigned"), logEvent(2, "device.paired", false),
                      logEvent(1, "device.paired")};
    h_.http.on("GET", ClientHarness::path("it"),
               [this](const platform::HttpRequest&) { return Reply::json(200, json(it_).dump()); });
    h_.http.on("GET", ClientHarness::path("events"), [this](const platform::HttpRequest&) {
      return Reply::json(200, json(page50_).dump());
    });
    h_.start();
  }

  // The screen is dropped first and explicitly, while the client and window it was built over
  // still exist. The drain then runs whatever its teardown queued.
  ~ItScreenTest() override {
    screen_.reset();
    drain();
  }

  // The screen is paired as "me", the id that the scripted device list also holds. withCheckin
  // adds a check-in section whose builder returns a label for that section and nullptr for any
  // other. On a phone this adds a fourth "Další" tab.
  void open(int width = 1280, int height = 800, bool withCheckin = false) {
    live::Pairing pairing;
    pairing.server = "http://localhost:8080/";
    pairing.device_id = "me";
    pairing.competition_id = "c1";
    pairing.function = "it";
    ItScreen::SectionBuilder build;
    std::vector<ItSection> others;
    if (withCheckin) {
      build = [](ItSection section) -> std::unique_ptr<Gtk::Widget> {
        if (section != ItSection::Checkin) return nullptr;
        return std::make_unique<Gtk::Label>("prezence");
      };
      others.push_back(ItSection::Checkin);
    }
    screen_ = std::make_unique<ItScreen>(h_.ex, *h_.client, pairing, build, others);
    page_.pack_start(*screen_, Gtk::PACK_EXPAND_WIDGET);
    window_.set_default_size(width, height);
    ASSERT_TRUE(showAndWait(window_));
    settle();
  }

  void settle() {
    // Alternates the virtual executor and the main loop a fixed five times, so that work either
    // side queues for the other also runs. It does not wait for any condition.
    for (int i = 0; i < 5; ++i) {
      h_.ex.runUntilIdle();
      drain();
    }
  }

  // Reads each tab button's accessible name, which carries the alert or count words, e.g. "Log
  // událostí, řetěz přerušen", not only the visible label.
  std::vector<std::string> tabNames() {
    std::vector<std::string> names;
    for (auto* tab : screen_->tabs().tabButtons()) {
      names.push_back(velto::testing::accessibleName(*tab));
    }
    return names;
  }

  // Collects the data object of every POST so far whose JSON body has the given type. A body
  // without "type" reads as "" and so matches no real type.
  std::vector<json> sent(const std::string& type) {
    std::vector<json> out;
    for (const auto& request : h_.http.requests()) {
      if (request.method != "POST" || !request.body) continue;
      const json body = json::parse(request.body->text);
      if (body.value("type", "") == type) out.push_back(body.at("data"));
    }
    return out;
  }

  // Counts the widgets under the screen that go, from watch() on; first, so
  // that it outlives the screen.
  int destroyed_ = 0;
  // Every widget under the screen gets a destroy handler that increments destroyed_. The handlers
  // are never disconnected, so widgets watched earlier keep counting; tests reset destroyed_
  // themselves. The returned list lets a test compare a later walk with this one.
  std::vector<Gtk::Widget*> watch() {
    const std::vector<Gtk::Widget*> all = widgetsUnder(*screen_);
    for (auto* w : all) {
      g_signal_connect(w->gobj(), "destroy",
                       G_CALLBACK(+[](GtkWidget*, gpointer n) { ++*static_cast<int*>(n); }),
                       &destroyed_);
    }
    return all;
  }
  // A substring match on the URL, so reads with any query string all count.
  std::size_t itReads() const {
    std::size_t n = 0;
    for (const auto& request : h_.http.requests()) {
      n += request.url.find(ClientHarness::path("it")) != std::string::npos;
    }
    return n;
  }

  // Members are destroyed in reverse order, so media_ goes before the window and page it was built
  // from.
  ui::Theme theme_{Gdk::Screen::get_default(), ui::ROOT_UNIT_LARGE};
  ClientHarness h_;
  shared::ItView it_;
  shared::ItEventsPage page50_;
  Gtk::Window window_;
  ui::LayerHost host_;
  Gtk::Box page_;
  ui::WindowMedia media_{window_, page_};
  std::unique_ptr<ItScreen> screen_;
};

TEST_F(ItScreenTest, TheTabsCarryTheChainAndTheOverviewCountsWhoIsOffline) {
  // The log tab is in alert because the event with seq 2 has chain_ok false.
  open();
  EXPECT_EQ(tabNames(), (std::vector<std::string>{"Přehled", "Zařízení a provoz",
                                                  "Log událostí, řetěz přerušen"}));
  EXPECT_EQ(screen_->section(), ItSection::Overview);
  // The broken chain is the log tab's err mark and words, not its label.
  auto& tabs = screen_->tabs();
  EXPECT_TRUE(tabs.alertIconOf(2).get_visible());
  EXPECT_TRUE(tabs.alertWordsOf(2).get_visible());
  EXPECT_EQ(tabs.alertWordsOf(2).get_text(), "řetěz přerušen");
  EXPECT_TRUE(tabs.alertWordsOf(2).get_style_context()->has_class(ui::css::TAB_ALERT));
  EXPECT_FALSE(tabs.alertIconOf(1).get_visible());
  // On a laptop no tab shows a count badge; the phone test shows the offline count as one.
  for (std::size_t i = 0; i < 3; ++i) EXPECT_FALSE(tabs.badgeOf(i).get_visible());
  // The device reading is never offline: one of three is.
  auto& zone = screen_->overview().devicesZone();
  // The zone has a real height before its button is pressed.
  EXPECT_GT(zone.get_allocated_height(), 40);
  EXPECT_EQ(chainState(screen_->reads().chain()), ChainState::Broken);
  EXPECT_EQ(tabCounts(screen_->reads().overview(), screen_->reads().it().view.get(), "me").offline,
            1);
  // A count zone opens its tab.
  zone.openButton().clicked();
  settle();
  EXPECT_EQ(screen_->section(), ItSection::Ops);
}

TEST_F(ItScreenTest, TheLogShowsEveryEventAndWhereTheChainBroke) {
  open();
  screen_->open(ItSection::Log);
  settle();
  auto& log = screen_->log();
  // The rows keep the served order, newest first, so index 1 is seq 2, the broken event.
  ASSERT_EQ(log.rows().size(), 3u);
  EXPECT_TRUE(log.brokenBanner().get_visible());
  EXPECT_TRUE(log.rows()[1]->get_style_context()->has_class(ERR_ROW));
  EXPECT_FALSE(log.rows()[0]->get_style_context()->has_class(ERR_ROW));
  EXPECT_FALSE(log.olderButton().get_visible());

  // Filtering by a device asks the server for that device's page.
  choose(log.deviceSelect(), "judge");
  settle();
  // The scripted server matches by path alone, so the device filter is visible only in the URL's
  // query, "limit=50&device=judge".
  bool asked = false;
  for (const auto& request : h_.http.requests()) {
    asked = asked || request.url.find("events?limit=50&device=judge") != std::string::npos;
  }
  EXPECT_TRUE(asked);
}

// The log's two filters: 300 px each on a laptop, and on a phone the whole
// row shared equally, each select filling its half.
TEST_F(ItScreenTest, TheLogsFiltersTake300PxOrShareAPhonesRow) {
  struct Case {
    int width, height;
    bool phone;
  };
  open();
  screen_->open(ItSection::Log);
  settle();
  // The window turns from a laptop into a phone while open.
  for (const Case c : {Case{1280, 800, false}, Case{390, 844, true}}) {
    SCOPED_TRACE(c.width);
    window_.resize(c.width, c.height);
    auto& log = screen_->log();
    auto* bar = log.typeCell().get_parent();
    // Laid out for the window's size once its layout classes have landed.
    pumpUntil([&] {
      const int w = log.typeCell().get_allocated_width();
      return bar->get_allocated_width() <= c.width &&
             (c.phone ? w > 100 && w == log.deviceCell().get_allocated_width() : w == 300);
    });
    const int type = log.typeCell().get_allocated_width();
    const int device = log.deviceCell().get_allocated_width();
    EXPECT_EQ(log.typeSelect().get_allocated_width(), type);
    EXPECT_EQ(log.deviceSelect().get_allocated_width(), device);
    if (c.phone) {
      EXPECT_EQ(type, device);
      // Both halves and the gap between them fill the row inside its padding.
      const int x0 = log.typeCell().get_allocation().get_x();
      const int x1 = log.deviceCell().get_allocation().get_x() + device;
      // Allows up to 24 px of bar padding at each end.
      EXPECT_LT(x0 - bar->get_allocation().get_x(), 24);
      EXPECT_GT(x1, bar->get_allocation().get_x() + bar->get_allocated_width() - 24);
    } else {
      EXPECT_EQ(type, 300);
      EXPECT_EQ(device, 300);
    }
  }
}

TEST_F(ItScreenTest, RevokingAsksFirstAndThenSendsTheCommandOnce) {
  open();
  screen_->open(ItSection::Ops);
  settle();
  auto& rows = screen_->operations().rows();
  ASSERT_EQ(rows.size(), 3u);
  // Offline first; this device never offers buttons for itself.
  EXPECT_EQ(rows[0].id, "judge");
  Operations::Row* self = nullptr;
  for (auto& row : rows) {
    if (row.id == "me") self = &row;
  }
  ASSERT_TRUE(self);
  EXPECT_FALSE(self->revoke);
  ASSERT_TRUE(rows[0].revoke);
  rows[0].revoke->control().clicked();
  settle();
  auto& host = screen_->confirmHost();
  ASSERT_TRUE(host.open());
  // The click only opens the confirmation; nothing is posted until it is confirmed.
  EXPECT_TRUE(sent("device.revoke").empty());
  host.dialog().confirmButton().control().clicked();
  settle();
  const auto revokes = sent("device.revoke");
  ASSERT_EQ(revokes.size(), 1u);
  // The command names the device by id alone.
  EXPECT_EQ(revokes[0], (json{{"device", "judge"}}));
}

// A read that only changes a row's words (a device comes online, the server's
// clock moves on) keeps the row's buttons where they are, so a press that
// lands as the read does still opens its confirmation.
TEST_F(ItScreenTest, ARowKeepsItsButtonsWhileItsWordsChange) {
  open();
  screen_->open(ItSection::Ops);
  settle();
  auto& rows = screen_->operations().rows();
  ASSERT_EQ(rows[0].id, "judge");
  // The raw pointer is kept so that after the read the test can tell the same button from a new
  // one.
  ui::Button* revoke = rows[0].revoke.get();
  ASSERT_NE(revoke, nullptr);
  EXPECT_EQ(rows[0].state->word(), "Nepřipojeno");
  it_.devices[1].online = true;
  it_.devices[1].label = "Tablet u stolu";
  it_.state.server_time_ms += 65'000;
  // Pushing a message that moves the log's position makes the screen read the views again.
  h_.stream().push(velto::testing::eventMsg(1, 1));
  settle();
  // Makes sure the changed view arrived before the rows are checked.
  ASSERT_EQ(screen_->reads().it().view->state.server_time_ms, it_.state.server_time_ms);
  auto& now = screen_->operations().rows();
  Operations::Row* judge = nullptr;
  for (auto& row : now) {
    if (row.id == "judge") judge = &row;
  }
  ASSERT_TRUE(judge);
  // The same pointer means the row was updated in place, not rebuilt.
  ASSERT_EQ(judge->revoke.get(), revoke);
  EXPECT_EQ(judge->state->word(), "Připojeno");
  EXPECT_EQ(judge->label->content(), "Tablet u stolu");
  // The confirmation names the device as the view now does.
  revoke->control().clicked();
  settle();
  ASSERT_TRUE(screen_->confirmHost().open());
  EXPECT_NE(screen_->confirmHost().dialog().body().get_text().raw().find("Tablet u stolu"),
            std::string::npos);
}

TEST_F(ItScreenTest, AssigningAPlaceSaysWhoLosesItAndSendsTheAssignment) {
  // A fourth device, online, with no function or station, to be assigned.
  it_.devices.push_back(itDevice("new", std::nullopt, std::nullopt, true));
  open();
  screen_->open(ItSection::Ops);
  settle();
  auto& form = screen_->operations().assignRole();
  EXPECT_FALSE(form.assign().control().get_sensitive());
  // Option values are prefixed: "d:<id>" for a device, "s:<table>:<seat_kind>:<position>" for a
  // station. So "s:1:plus:1" is sent below as table 1, seat_kind plus, seat_position 1.
  choose(form.assignee(), "d:new");
  choose(form.role(), "s:1:plus:1");
  settle();
  // "judge" already holds that station, so the form shows who loses it.
  EXPECT_TRUE(form.replaced().get_visible());
  EXPECT_TRUE(form.assign().control().get_sensitive());
  form.assign().control().clicked();
  settle();
  const auto assigns = sent("device.assign");
  ASSERT_EQ(assigns.size(), 1u);
  EXPECT_EQ(assigns[0].at("device"), "new");
  EXPECT_EQ(assigns[0].at("station"),
            (json{{"table", 1}, {"seat_kind", "plus"}, {"seat_position", 1}}));
  // The role is cleared once stored; the assignee stays.
  EXPECT_EQ(form.role().value(), "");
  EXPECT_EQ(form.assignee().value(), "d:new");
}

TEST_F(ItScreenTest, AnIssuedCodeShowsWithItsQrAndCountsDownItsTenMinutes) {
  open();
  screen_->open(ItSection::Ops);
  settle();
  auto& pair = screen_->operations().pairDevice();
  pair.issueButton().control().clicked();
  settle();
  ASSERT_EQ(sent("device.pairing_create").size(), 1u);
  EXPECT_TRUE(pair.qr().get_visible());
  // Nine characters, and the accessible name below reads the same text prefixed with "Kód ".
  EXPECT_EQ(pair.code().get_text().size(), 9u);
  EXPECT_EQ(velto::testing::accessibleName(const_cast<ui::Text&>(pair.code())),
            "Kód " + pair.code().get_text());
  EXPECT_EQ(pair.left().get_text(), "Platí ještě 10:00 · jen jednou");
  // 61,000 ms of virtual time takes 10:00 down to 600 − 61 = 539 s, shown as 8:59.
  h_.ex.advance(61'000);
  settle();
  EXPECT_EQ(pair.left().get_text(), "Platí ještě 8:59 · jen jednou");
  // "Another" takes the panel back to its issue button.
  pair.anotherButton().control().clicked();
  settle();
  EXPECT_TRUE(pair.issueButton().get_visible());
}

TEST_F(ItScreenTest, OnAPhoneTheSectionsAreABarAtTheBottom) {
  // At 390×844 the tabs take their short phone names, and the devices tab's name carries the
  // offline count.
  open(390, 844);
  EXPECT_EQ(tabNames(), (std::vector<std::string>{"Přehled", "Zařízení, nepřipojeno 1",
                                                  "Log, řetěz přerušen"}));
  // The offline count is a warn badge at the icon; the log's icon is the err mark.
  auto& tabs = screen_->tabs();
  EXPECT_TRUE(tabs.badgeOf(1).get_visible());
  EXPECT_EQ(tabs.badgeOf(1).get_text(), "1");
  EXPECT_TRUE(tabs.badgeOf(1).get_style_context()->has_class(ui::toneClass(ui::Tone::Warn)));
  ASSERT_NE(tabs.iconOf(2), nullptr);
  EXPECT_EQ(tabs.iconOf(2)->glyph(), ui::Glyph::CircleX);
  EXPECT_TRUE(tabs.iconOf(2)->get_style_context()->has_class(ui::css::TAB_ALERT));
  EXPECT_FALSE(tabs.alertWordsOf(2).get_visible());
  // Growing the window back renames the tabs without reopening the screen.
  window_.resize(1280, 800);
  ASSERT_TRUE(
      pumpUntil([&] { return tabNames().size() == 3 && tabNames()[1] == "Zařízení a provoz"; }));
}

TEST_F(ItScreenTest, ThePrezenceOpensFromMoreOnAPhoneAndLeavesMoreChosen) {
  open(390, 844, true);
  EXPECT_EQ(tabNames().size(), 4u);
  EXPECT_EQ(tabNames()[3], "Další");
  // Index 3 is "Další"; pressing it opens a sheet, not a section.
  screen_->tabs().tabButtons()[3]->clicked();
  settle();
  ASSERT_TRUE(screen_->moreSheet().shown());
  ASSERT_EQ(screen_->moreButtons().size(), 1u);
  // The sheet's only button is the check-in section passed in others.
  screen_->moreButtons()[0]->control().clicked();
  settle();
  EXPECT_EQ(screen_->section(), ItSection::Checkin);
  EXPECT_FALSE(screen_->moreSheet().shown());
  // While a section from the sheet is open, the tab value stays "more" until a main tab is
  // pressed.
  EXPECT_EQ(screen_->tabs().value(), "more");
  screen_->tabs().tabButtons()[0]->clicked();
  settle();
  EXPECT_EQ(screen_->section(), ItSection::Overview);
  EXPECT_EQ(screen_->tabs().value(), "overview");
}

TEST_F(ItScreenTest, InPortraitThePairingColumnTakesAtMostAlmostHalfTheHeight) {
  open(700, 900);
  screen_->open(ItSection::Ops);
  settle();
  // The pairing column's own scrolling region.
  Gtk::Widget* up = &screen_->operations().pairDevice();
  while (up && !dynamic_cast<Gtk::ScrolledWindow*>(up)) up = up->get_parent();
  ASSERT_TRUE(up);
  Gtk::Widget& column = *up;
  auto& operations = screen_->operations();
  // Waits for the layout to settle. E.g. with operations 800 px high, the column must be 321 to
  // 368 px, since 800·40/100 = 320 and 800·46/100 = 368.
  ASSERT_TRUE(pumpUntil([&] {
    return operations.get_allocated_height() > 500 &&
           column.get_allocated_height() > operations.get_allocated_height() * 40 / 100;
  }));
  const int height = operations.get_allocated_height();
  EXPECT_GT(column.get_allocated_height(), height * 40 / 100);
  EXPECT_LE(column.get_allocated_height(), height * 46 / 100);
}

}  // namespace

namespace {

// A read that brings the same views again makes and drops no widget in the
// open section, the tabs or the "Další" sheet; a changed view still shows.
TEST_F(ItScreenTest, AReadOfTheSameViewsLeavesTheOpenSectionsWidgetsAlone) {
  open();
  std::int64_t seq = 0;
  // seq grows each round, so every push moves the position and causes a new read.
  for (ItSection section : {ItSection::Overview, ItSection::Ops, ItSection::Log}) {
    SCOPED_TRACE(std::string(sectionText(section)));
    screen_->open(section);
    settle();
    // Without the check-in section the sheet may have no buttons. Then only the count is compared.
    const auto more = screen_->moreButtons().size();
    const auto* firstMore = more ? screen_->moreButtons()[0].get() : nullptr;
    const auto before = watch();
    // Reset after watch, so only the read below counts. Widgets hooked in an earlier round still
    // count too.
    destroyed_ = 0;
    const std::size_t reads = itReads();
    // The position moves: every read runs again and brings what it brought.
    h_.stream().push(velto::testing::eventMsg(1, ++seq));
    settle();
    ASSERT_GT(itReads(), reads) << "nothing was read again";
    EXPECT_EQ(destroyed_, 0) << "widgets went";
    // Compares the whole ordered list of pointers, so a widget that moved also fails.
    EXPECT_EQ(widgetsUnder(*screen_), before) << "widgets came, went or moved";
    ASSERT_EQ(screen_->moreButtons().size(), more);
    if (more) EXPECT_EQ(screen_->moreButtons()[0].get(), firstMore);
  }
}

TEST_F(ItScreenTest, AChangedViewShowsInTheOpenSectionAndInOneOpenedLater) {
  open();
  auto& devices = screen_->overview().devicesZone();
  // The overview's log zone reports the break from the event with seq 2.
  EXPECT_TRUE(has(labelsUnder(screen_->overview().logZone()), "Řetěz přerušen"));
  const std::string judge = "Stůl 1 · Plusový porotce 1";
  // This "2" must read "3" once "judge" comes online.
  EXPECT_TRUE(has(labelsUnder(devices), "2"));
  EXPECT_TRUE(has(labelsUnder(devices), judge)) << "named offline";
  screen_->open(ItSection::Log);
  settle();
  auto& log = screen_->log();
  ASSERT_EQ(log.rows().size(), 3u);
  // Pointers to the three rows, to tell kept rows from rebuilt ones after the read.
  std::vector<Gtk::Box*> rows;
  for (const auto& row : log.rows()) rows.push_back(row.get());
  destroyed_ = 0;
  watch();

  // A new event, and the judge comes online while the overview is out of sight.
  page50_.events.insert(page50_.events.begin(), logEvent(4, "device.assigned"));
  it_.devices[1].online = true;
  it_.state.head = "1:4";
  h_.stream().push(velto::testing::eventMsg(1, 1));
  settle();
  ASSERT_EQ(log.rows().size(), 4u);
  EXPECT_TRUE(has(labelsUnder(*log.rows()[0]), "1:4"));
  // Each old row has shifted down one index and is still the same widget.
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(log.rows()[i + 1].get(), rows[i]) << "the row of an unchanged event was made anew";
  }
  EXPECT_EQ(destroyed_, 0);
  // A row whose event changed is drawn again.
  page50_.events[2].chain_ok = true;
  h_.stream().push(velto::testing::eventMsg(1, 2));
  settle();
  ASSERT_EQ(log.rows().size(), 4u);
  EXPECT_NE(log.rows()[2].get(), rows[1]);
  EXPECT_FALSE(log.rows()[2]->get_style_context()->has_class(ERR_ROW));
  EXPECT_EQ(log.rows()[1].get(), rows[0]);

  // The overview was out of sight during both reads. Opening it must show the changed count and
  // chain.
  screen_->open(ItSection::Overview);
  settle();
  EXPECT_TRUE(has(labelsUnder(devices), "3"));
  EXPECT_FALSE(has(labelsUnder(devices), judge)) << "still named offline";
  const auto logZone = labelsUnder(screen_->overview().logZone());
  EXPECT_TRUE(has(logZone, "Řetěz v pořádku"));
  EXPECT_TRUE(std::any_of(logZone.begin(), logZone.end(), [](const std::string& line) {
    return line.ends_with(" · 1:4");
  })) << "the newest event's line names the new head";

  screen_->open(ItSection::Ops);
  settle();
  EXPECT_TRUE(has(labelsUnder(screen_->operations()), "1:4")) << "the strip's head";
}

}  // namespace
