/*
 * Tests the head judge's map of places: how device states read, how panels are grouped by table
 * into a seat map and a panels overview, and the per-place helpers placeWork, seated, placeDevice
 * and tableDoing that feed them. Most cases start from twoTables(), whose panels are listed out of
 * table order, then change one panel's current start, wait lists or places to reach each outcome.
 * Expected values are compared whole, so they pin the Czech word together with its tone and kind.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "flow_fixture.hpp"
#include "screens/head/head_judge_logic.hpp"

using namespace velto;
using namespace velto::screens;
using namespace velto::testing;
using shared::FlowView;
using shared::Station;
using shared::Tone;

namespace {

TEST(MapOfPlaces, DeviceStatesInOneTable) {
  // Each device state maps to one word, tone and icon: online is Ok, offline is Warn and no device
  // is Err.
  EXPECT_EQ(deviceSaid(PlaceDevice::Online), (DeviceSaid{"Připojeno", Tone::Ok, "wifi"}));
  EXPECT_EQ(deviceSaid(PlaceDevice::Offline), (DeviceSaid{"Nepřipojeno", Tone::Warn, "wifi-off"}));
  EXPECT_EQ(deviceSaid(PlaceDevice::None), (DeviceSaid{"Bez zařízení", Tone::Err, "unplug"}));
}

TEST(MapOfPlaces, NoOpenCategoryAnywhere) {
  FlowView view;
  view.panels = {panel("pA", "Porota A", 1, {"k1"}, std::nullopt, 2, 1),
                 panel("pB", "Porota B", 2, {"k2"}, std::nullopt, 1, 0)};
  // With no open category, each table reads as having no category yet and its places are idle.
  // Because panel() lists no places then, no device state is known.
  const auto map = seatMap(&view);
  ASSERT_EQ(map.size(), 2u);
  for (const auto& table : map) {
    EXPECT_EQ(table.doing, "Zatím žádná kategorie");
    for (const auto& place : table.places) {
      EXPECT_EQ(place.work, (PlaceWork{"Volno", Tone::Mute, PlaceWorkKind::Idle}));
      EXPECT_EQ(place.device, std::nullopt);
    }
  }
  const auto overview = panelsOverview(view);
  ASSERT_EQ(overview.size(), 2u);
  EXPECT_EQ(overview[0].category, "Zatím žádná kategorie");
  EXPECT_EQ(overview[0].places[0].device, std::nullopt);
  EXPECT_EQ(overview[0].places[0].work, (Said{"Volno", Tone::Mute, PlaceWorkKind::Idle}));
  // A null view gives an empty map instead of failing.
  EXPECT_TRUE(seatMap(nullptr).empty());
}

// Table 1: panel A (Sólo, 2 plus and 1 tech) and panel B (Dua, 3 plus once
// its most demanding category needs them, 2 now). Table 2: panel C.
FlowView twoTables() {
  FlowView view;
  // Panel A sits at table 1 with k1 open, 2 plus and 1 tech, and 2 starts left. Panel B sits at
  // table 1 with k2 open, 2 plus and none left. Panel C is unnamed and sits at table 2. Category
  // k3 has no name, and e24 is the only named start.
  auto a = panel("pA", "Porota A", 1, {"k1"}, "k1", 2, 1, 2);
  auto b = panel("pB", "Porota B", 1, {"k2", "k3"}, "k2", 2, 0, 0);
  // With B's most demanding category needing 3 plus, table 1's map also lists a PP3 that no panel
  // seats now.
  b.most_plus_judges = 3;
  auto c = panel("pC", "", 2, {"k4"}, "k4", 1, 1, 1);
  // The order c, a, b puts table 2 first, so the map must sort by table. The tests below reach A
  // as panels[1] and B as panels[2].
  view.panels = {c, a, b};
  view.categories = {{"k1", "Sólo"}, {"k2", "Dua"}, {"k4", "Skupiny"}};
  view.entries = {{"e24", named(24, "Labutě")}};
  return view;
}

TEST(MapOfPlaces, WhatEachPlaceDoes) {
  auto view = twoTables();
  // Panel A judges č. 24 and lacks PP2; panel B called its whole category
  // and PP1 and PP2 have not confirmed it; PP2 is in both lists.
  view.panels[1].current = flowEntry("e24", "pA", "k1");
  view.panels[1].waiting_on = {plus(2)};
  // B's category wait list takes effect because B has no starts left to call.
  view.panels[2].category_waiting_on = {plus(1), plus(2)};
  view.panels[2].places[0].online = false;
  // A's third place is TP1, so table 1's tech place reads as having no device.
  view.panels[1].places[2].paired = false;
  view.panels[1].places[2].online = false;

  const auto map = seatMap(&view);
  ASSERT_EQ(map.size(), 2u);
  EXPECT_EQ(map[0].table, 1) << "tables ascending whatever the panels' order";
  EXPECT_EQ(map[0].panels, "Porota A, Porota B");
  // The panels on one table are joined with a semicolon. A names its current start by number,
  // while B, with every start called and seats unconfirmed, says it waits for confirmation.
  EXPECT_EQ(map[0].doing, "Sólo · hodnotí č. 24; Dua · čeká na potvrzení");
  EXPECT_EQ(map[1].panels, "");
  EXPECT_EQ(map[1].doing, "Skupiny");

  struct Expect {
    std::string actAs;
    std::string code;
    std::string label;
    PlaceWork work;
    std::optional<PlaceDevice> device;
  };
  const std::vector<Expect> expected = {
      // Panel A lists PP1 online first; B's own PP1 (offline) comes later.
      {"station:1:plus:1",
       "PP1",
       "Plusový porotce 1",
       {"Nepotvrdil kategorii", Tone::Warn, PlaceWorkKind::Unconfirmed},
       PlaceDevice::Online},
      {"station:1:plus:2",
       "PP2",
       "Plusový porotce 2",
       {"Hodnotí č. 24", Tone::Info, PlaceWorkKind::Judging},
       PlaceDevice::Online},
      {"station:1:plus:3",
       "PP3",
       "Plusový porotce 3",
       {"Kategorii nehodnotí", Tone::Mute, PlaceWorkKind::Unseated},
       std::nullopt},
      {"station:1:tech:1",
       "TP1",
       "Technický porotce 1",
       {"Hotovo", Tone::Ok, PlaceWorkKind::Done},
       PlaceDevice::None},
  };
  // PP2 is in A's wait list and in B's unconfirmed list yet reads Judging. TP1 is seated, but A
  // does not wait on it, so it reads Done. PP3 is listed by no panel and so has no device.
  ASSERT_EQ(map[0].places.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const auto& place = map[0].places[i];
    SCOPED_TRACE(expected[i].actAs);
    EXPECT_EQ(place.actAs, expected[i].actAs);
    EXPECT_EQ(place.code, expected[i].code);
    EXPECT_EQ(place.label, expected[i].label);
    EXPECT_EQ(place.work, expected[i].work);
    EXPECT_EQ(place.device, expected[i].device);
  }
  EXPECT_EQ(map[1].places.size(), 2u);
  EXPECT_EQ(map[1].places[1].station, (Station{2, "tech", 1}));
}

// The cases follow precedence. A place the panel's current start still waits on is Judging, with
// the start's number when it is in view.entries. Otherwise, and only once remaining is 0, a place
// in the category wait list is Unconfirmed. A seated place otherwise reads Done. A seat beyond the
// open category's counts is Unseated, and no open category or no panels gives Idle.
TEST(MapOfPlaces, PlaceWorkInOrder) {
  const Station pp1{1, "plus", 1};
  struct Case {
    const char* name;
    std::function<void(shared::FlowPanel&)> change;
    PlaceWork work;
  };
  const std::vector<Case> cases = {
      {"waiting on the start on the floor, and unconfirmed too",
       [](shared::FlowPanel& p) {
         p.current = flowEntry("e24", "pA", "k1");
         p.waiting_on = {plus(1)};
         p.remaining = 0;
         p.category_waiting_on = {plus(1)};
       },
       {"Hodnotí č. 24", Tone::Info, PlaceWorkKind::Judging}},
      {"waiting on an unnamed start",
       [](shared::FlowPanel& p) {
         p.current = flowEntry("e99", "pA", "k1");
         p.waiting_on = {plus(1)};
       },
       {"Hodnotí", Tone::Info, PlaceWorkKind::Judging}},
      {"missing on the panel but nothing on the floor",
       [](shared::FlowPanel& p) { p.waiting_on = {plus(1)}; },
       {"Hotovo", Tone::Ok, PlaceWorkKind::Done}},
      {"every start called, not confirmed",
       [](shared::FlowPanel& p) {
         p.remaining = 0;
         p.category_waiting_on = {plus(1)};
       },
       {"Nepotvrdil kategorii", Tone::Warn, PlaceWorkKind::Unconfirmed}},
      {"starts still to call: not yet asked to confirm",
       [](shared::FlowPanel& p) {
         p.remaining = 2;
         p.category_waiting_on = {plus(1)};
       },
       {"Hotovo", Tone::Ok, PlaceWorkKind::Done}},
      {"a technical seat of the same position is another place",
       [](shared::FlowPanel& p) {
         p.current = flowEntry("e24", "pA", "k1");
         p.waiting_on = {tech(1)};
       },
       {"Hotovo", Tone::Ok, PlaceWorkKind::Done}},
      {"not needed by the open category",
       [](shared::FlowPanel& p) { p.plus_judges = 0; },
       {"Kategorii nehodnotí", Tone::Mute, PlaceWorkKind::Unseated}},
      {"no open category",
       [](shared::FlowPanel& p) { p.open_category.reset(); },
       {"Volno", Tone::Mute, PlaceWorkKind::Idle}},
  };
  for (const auto& c : cases) {
    FlowView view = twoTables();
    auto a = panel("pA", "Porota A", 1, {"k1"}, "k1", 2, 1, 2);
    c.change(a);
    // Each case changes a fresh panel A, so no change leaks into the next case. The view only
    // supplies category and start names.
    EXPECT_EQ(placeWork({&a}, pp1, view), c.work) << c.name;
  }
  EXPECT_EQ(placeWork({}, pp1, twoTables()), (PlaceWork{"Volno", Tone::Mute, PlaceWorkKind::Idle}));
}

TEST(MapOfPlaces, SeatedAndDevice) {
  auto a = panel("pA", "A", 1, {"k1"}, "k1", 2, 1);
  // A place is seated when a category is open and its position lies within that kind's count, here
  // plus 1 to 2 and tech 1.
  EXPECT_TRUE(seated(a, {1, "plus", 2}));
  EXPECT_FALSE(seated(a, {1, "plus", 3}));
  EXPECT_TRUE(seated(a, {1, "tech", 1}));
  EXPECT_FALSE(seated(a, {1, "tech", 2}));
  a.open_category.reset();
  EXPECT_FALSE(seated(a, {1, "plus", 1}));

  auto b = panel("pB", "B", 1, {"k2"}, "k2", 1, 0);
  b.places = {place(plus(1), true, false), place(plus(2), false, false),
              place(plus(3), true, true)};
  // A place that is paired but offline reads Offline, and one that is not paired reads None. A
  // seat in no panel's place list gives no device state at all.
  EXPECT_EQ(placeDevice({&b}, {1, "plus", 1}), PlaceDevice::Offline);
  EXPECT_EQ(placeDevice({&b}, {1, "plus", 2}), PlaceDevice::None);
  EXPECT_EQ(placeDevice({&b}, {1, "plus", 3}), PlaceDevice::Online);
  EXPECT_EQ(placeDevice({&b}, {1, "tech", 1}), std::nullopt) << "listed by no panel";
}

TEST(MapOfPlaces, TableDoing) {
  FlowView view = twoTables();
  auto a = panel("pA", "A", 1, {"k1"}, "k1", 1, 0, 0);
  auto unnamed = panel("pX", "X", 1, {"kx"}, "kx", 1, 0, 1);
  auto closed = panel("pY", "Y", 1, {"k1"}, std::nullopt, 1, 0);
  // A panel with nothing left to call and nobody unconfirmed shows just its category name.
  EXPECT_EQ(tableDoing({&a}, view), "Sólo") << "nothing left, everyone confirmed";
  a.category_waiting_on = {plus(1)};
  // A category missing from view.categories shows as the generic Kategorie. A panel with no open
  // category adds nothing while another panel on the table has one.
  EXPECT_EQ(tableDoing({&a, &unnamed, &closed}, view), "Sólo · čeká na potvrzení; Kategorie");
  a.current = flowEntry("e24", "pA", "k1");
  EXPECT_EQ(tableDoing({&a}, view), "Sólo · hodnotí č. 24");
  // A table whose only panel has no category open reads Zatím žádná kategorie.
  EXPECT_EQ(tableDoing({&closed}, view), "Zatím žádná kategorie");
}

// The overview uses its own words for Done places. A place seated by a panel that has nothing left
// to call, and not unconfirmed, reads Potvrdil kategorii. A place seated only by panels still
// calling starts reads Ohodnoceno. Keys are the table number as text, titles add the panel names,
// and the category line joins the named open categories.
TEST(PanelsOverview, OnePanelPerTable) {
  auto view = twoTables();
  view.panels[1].current = flowEntry("e24", "pA", "k1");
  view.panels[1].waiting_on = {plus(2)};
  view.panels[2].category_waiting_on = {plus(2)};
  // Removing k4's name leaves table 2 with no named category, so its line falls back to the
  // no-category text.
  view.categories.erase("k4");

  const auto overview = panelsOverview(view);
  ASSERT_EQ(overview.size(), 2u);
  EXPECT_EQ(overview[0].key, "1");
  EXPECT_EQ(overview[0].title, "Stůl 1 · Porota A, Porota B");
  EXPECT_EQ(overview[0].category, "Sólo, Dua");
  EXPECT_EQ(overview[1].title, "Stůl 2");
  EXPECT_EQ(overview[1].category, "Zatím žádná kategorie") << "unnamed categories are dropped";

  const auto& places = overview[0].places;
  ASSERT_EQ(places.size(), 4u);
  EXPECT_EQ(places[0].key, "station:1:plus:1");
  // PP1: seated by B, which has called everything, and no longer missing.
  EXPECT_EQ(places[0].work, (Said{"Potvrdil kategorii", Tone::Ok, PlaceWorkKind::Done}));
  EXPECT_EQ(places[0].device, deviceSaid(PlaceDevice::Online));
  EXPECT_EQ(places[1].work, (Said{"Hodnotí č. 24", Tone::Info, PlaceWorkKind::Judging}));
  EXPECT_EQ(places[2].work, (Said{"Kategorii nehodnotí", Tone::Mute, PlaceWorkKind::Unseated}));
  EXPECT_EQ(places[2].device, std::nullopt);
  // TP1: seated only by A, which still has starts to call.
  EXPECT_EQ(places[3].work, (Said{"Ohodnoceno", Tone::Ok, PlaceWorkKind::Done}));
  EXPECT_EQ(places[3].code, "TP1");
  EXPECT_EQ(places[3].label, "Technický porotce 1");
}

TEST(PanelsOverview, ASeatedPlaceReadsConfirmedOnceNothingIsLeftToCall) {
  FlowView view;
  view.panels = {panel("pA", "Porota A", 1, {"k1"}, "k1", 1, 0, 2)};
  view.categories = {{"k1", "Sólo"}};
  EXPECT_EQ(panelsOverview(view)[0].places[0].work.word, "Ohodnoceno");
  // With nothing left to call, PP1 still on the wait list turns Unconfirmed. Clearing the list
  // gives the confirmed wording instead of Ohodnoceno.
  view.panels[0].remaining = 0;
  view.panels[0].category_waiting_on = {plus(1)};
  EXPECT_EQ(panelsOverview(view)[0].places[0].work,
            (Said{"Nepotvrdil kategorii", Tone::Warn, PlaceWorkKind::Unconfirmed}));
  view.panels[0].category_waiting_on.clear();
  EXPECT_EQ(panelsOverview(view)[0].places[0].work,
            (Said{"Potvrdil kategorii", Tone::Ok, PlaceWorkKind::Done}));
}

}  // namespace
