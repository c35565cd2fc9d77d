/*
 * Tests the head judge screen's presentation helpers built on the seat map: the count of results
 * to approve, card titles, tints and glyphs, the shorter phone line and rows, and the phone map
 * that shows one chosen table plus the others needing attention. The phone map cases build a real
 * seat map from threeTables(), so attention comes from the same place work and device states the
 * map computes.
 */
#include "screens/head/head_screen_logic.hpp"

#include <gtest/gtest.h>

#include "flow_fixture.hpp"

using namespace velto;
using namespace velto::screens;

namespace {

// Builds a results category with only the two fields the approval count reads.
shared::ResultsCategory category(const std::string& status, bool changed = false) {
  shared::ResultsCategory c;
  c.status = status;
  c.changed = changed;
  return c;
}

// Every place built here sits at table 1, plus seat 2, with Info tone. Only kind, word and device
// vary, so the tint and glyph cases depend on those alone.
MapPlace place(PlaceWorkKind kind, const std::string& word, std::optional<PlaceDevice> device) {
  MapPlace p;
  p.station = {1, "plus", 2};
  p.work = {word, shared::Tone::Info, kind};
  p.device = device;
  return p;
}

TEST(HeadScreenLogic, TheCountToApprove) {
  EXPECT_EQ(waitingApproval(nullptr), 0);
  shared::ResultsView view;
  EXPECT_EQ(waitingApproval(&view), 0);
  // Two waiting and one changed after approval: 3.
  view.categories = {category("awaiting_approval"), category("approved"),
                     category("awaiting_approval"), category("preliminary"),
                     category("approved", true)};
  EXPECT_EQ(waitingApproval(&view), 3);
  // The spoken badge is a suffix appended to other text, and it is empty at zero so nothing is
  // read out.
  EXPECT_EQ(badgeSpoken(3), ", ke schválení 3");
  EXPECT_EQ(badgeSpoken(0), "");
}

TEST(HeadScreenLogic, PlaceCardsAndTheirTints) {
  MapTable table;
  table.table = 2;
  EXPECT_EQ(tableTitle(table), "Stůl 2");
  table.panels = "Porota A, Porota B";
  EXPECT_EQ(tableTitle(table), "Stůl 2 · Porota A, Porota B");

  const auto judging = place(PlaceWorkKind::Judging, "Hodnotí č. 24", PlaceDevice::Online);
  // The card name joins the place label, its work word and the device state's word when one is
  // known. With no device state, that part is left out.
  EXPECT_EQ(placeCardName(judging), "Stůl 1 · Plusový porotce 2: Hodnotí č. 24, Připojeno");
  EXPECT_EQ(placeCardName(place(PlaceWorkKind::Idle, "Volno", std::nullopt)),
            "Stůl 1 · Plusový porotce 2: Volno");

  struct Case {
    PlaceWorkKind kind;
    std::optional<PlaceDevice> device;
    std::string_view tint;
    std::string_view glyph;
    bool attention;
  };
  // Attention comes from Unconfirmed work or from a device that is offline or missing. An unseated
  // place tints like an idle one. A missing device overrides the work tint but not the glyph,
  // which follows the work kind alone.
  const std::vector<Case> cases = {
      {PlaceWorkKind::Done, PlaceDevice::Online, "done", "circle-check", false},
      {PlaceWorkKind::Judging, PlaceDevice::Online, "judging", "hourglass", false},
      {PlaceWorkKind::Unconfirmed, PlaceDevice::Online, "unconfirmed", "triangle-alert", true},
      {PlaceWorkKind::Idle, std::nullopt, "idle", "circle-dashed", false},
      {PlaceWorkKind::Unseated, PlaceDevice::Online, "idle", "circle-dashed", false},
      {PlaceWorkKind::Done, PlaceDevice::None, "nodevice", "circle-check", true},
      {PlaceWorkKind::Judging, PlaceDevice::Offline, "judging", "hourglass", true},
  };
  for (const auto& c : cases) {
    const auto p = place(c.kind, "x", c.device);
    EXPECT_EQ(cardTint(p), c.tint);
    EXPECT_EQ(workGlyph(c.kind), c.glyph);
    EXPECT_EQ(needsAttention(p), c.attention);
  }
}

TEST(HeadScreenLogic, ThePhoneLine) {
  // When the device is not online, the phone line leads with the device word and then the work
  // word with its first letter lowercased. With an online device, it shows the work word alone.
  EXPECT_EQ(phoneLine(place(PlaceWorkKind::Judging, "Hodnotí č. 24", PlaceDevice::Offline)),
            "Nepřipojeno · hodnotí č. 24");
  EXPECT_EQ(phoneLine(place(PlaceWorkKind::Idle, "Kategorii nehodnotí", PlaceDevice::None)),
            "Bez zařízení · kategorii nehodnotí");
  EXPECT_EQ(phoneLine(place(PlaceWorkKind::Done, "Hotovo", PlaceDevice::Online)), "Hotovo");
}

// Three tables: the first judging with one place offline, the second with
// a place that never confirmed and one without a device, the third calm.
shared::FlowView threeTables() {
  using velto::testing::panel;
  shared::FlowView v;
  v.categories = {{"c1", "Sólo"}, {"c2", "Dua"}, {"c3", "Trio"}};
  v.panels.push_back(panel("p1", "Porota A", 1, {"c1"}, "c1", 2, 1));
  // Panel B has no starts left, so its PP1 on the category wait list reads Unconfirmed.
  v.panels.push_back(panel("p2", "Porota B", 2, {"c2"}, "c2", 2, 1, 0));
  v.panels.push_back(panel("p3", "", 3, {"c3"}, "c3", 1, 0));
  v.panels[0].places[1].online = false;  // PP2 at table 1
  v.panels[1].category_waiting_on = {velto::testing::plus(1)};
  v.panels[1].places[2].paired = false;  // TP1 at table 2
  v.panels[1].places[2].online = false;
  return v;
}

TEST(HeadScreenLogic, ThePhoneMapShowsOneTableAndTheOthersNeedingAttention) {
  const shared::FlowView view = threeTables();
  const auto tables = seatMap(&view);
  ASSERT_EQ(tables.size(), 3u);
  const auto codes = [](const std::vector<MapPlace>& places) {
    std::vector<std::string> out;
    for (const auto& p : places) out.push_back(p.code);
    return out;
  };
  struct Case {
    std::string what;
    std::optional<std::int64_t> chosen;
    std::int64_t table;
    std::string title;
    std::vector<std::string> places;
    std::vector<std::pair<std::string, std::vector<std::string>>> others;
  };
  // An absent or unknown chosen table falls back to the first one. The others list holds only
  // other tables with places needing attention, in table order, each with just those places.
  const std::vector<Case> cases = {
      {"nothing chosen: the first",
       std::nullopt,
       1,
       "Stůl 1 · Porota A",
       {"PP1", "PP2", "TP1"},
       {{"Stůl 2 · Porota B", {"PP1", "TP1"}}}},
      {"the second chosen",
       2,
       2,
       "Stůl 2 · Porota B",
       {"PP1", "PP2", "TP1"},
       {{"Stůl 1 · Porota A", {"PP2"}}}},
      {"a calm table chosen, without panel names",
       3,
       3,
       "Stůl 3",
       {"PP1"},
       {{"Stůl 1 · Porota A", {"PP2"}}, {"Stůl 2 · Porota B", {"PP1", "TP1"}}}},
      {"a table no longer there: the first",
       9,
       1,
       "Stůl 1 · Porota A",
       {"PP1", "PP2", "TP1"},
       {{"Stůl 2 · Porota B", {"PP1", "TP1"}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const PhoneMap map = phoneMap(tables, c.chosen);
    EXPECT_EQ(map.table, c.table);
    EXPECT_EQ(map.title, c.title);
    // The map holds tables 1, 2 and 3 in order, so the table number minus one indexes the matching
    // seat-map entry.
    EXPECT_EQ(map.doing, tables[static_cast<std::size_t>(c.table - 1)].doing);
    EXPECT_EQ(codes(map.places), c.places);
    ASSERT_EQ(map.others.size(), c.others.size());
    for (std::size_t i = 0; i < c.others.size(); ++i) {
      EXPECT_EQ(map.others[i].title, c.others[i].first);
      EXPECT_EQ(codes(map.others[i].places), c.others[i].second);
    }
  }
  // The dock's choice: every table with its count of places needing attention.
  const PhoneMap map = phoneMap(tables, std::nullopt);
  // Each option carries the table, a short title, the attention count and a spoken label that adds
  // the count only when it is non-zero.
  const std::vector<PhoneTableOption> choice = {{1, "Stůl 1", 1, "Stůl 1, k řešení 1"},
                                                {2, "Stůl 2", 2, "Stůl 2, k řešení 2"},
                                                {3, "Stůl 3", 0, "Stůl 3"}};
  EXPECT_EQ(map.choice, choice);
  // The unconfirmed place reads its work in amber and counts.
  const MapPlace unconfirmed = phoneMap(tables, 2).places[0];
  EXPECT_EQ(unconfirmed.work.word, "Nepotvrdil kategorii");
  EXPECT_EQ(phoneRowTint(unconfirmed), "warn");
}

TEST(HeadScreenLogic, ThePhoneMapWithOneTableOrNone) {
  // An empty map gives a default-constructed PhoneMap.
  EXPECT_EQ(phoneMap({}, std::nullopt), PhoneMap{});
  shared::FlowView view = threeTables();
  // Keeping only the first panel leaves table 1 alone, so there is nothing to choose and no other
  // tables to show.
  view.panels.resize(1);
  const PhoneMap map = phoneMap(seatMap(&view), 1);
  EXPECT_EQ(map.table, 1);
  EXPECT_TRUE(map.choice.empty()) << "no choice with one table";
  EXPECT_TRUE(map.others.empty());
}

TEST(HeadScreenLogic, ThePhoneRows) {
  struct Case {
    PlaceWorkKind kind;
    std::optional<PlaceDevice> device;
    std::string_view tint;
    std::string_view glyph;
  };
  // Phone rows tint only trouble, and a missing device wins over unconfirmed work. An offline or
  // missing device replaces the work glyph with the device icon, unlike on cards.
  const std::vector<Case> cases = {
      {PlaceWorkKind::Done, PlaceDevice::Online, "", "circle-check"},
      {PlaceWorkKind::Judging, PlaceDevice::Online, "", "hourglass"},
      {PlaceWorkKind::Unconfirmed, PlaceDevice::Online, "warn", "triangle-alert"},
      {PlaceWorkKind::Judging, PlaceDevice::Offline, "warn", "wifi-off"},
      {PlaceWorkKind::Unconfirmed, PlaceDevice::None, "nodevice", "unplug"},
      {PlaceWorkKind::Idle, std::nullopt, "", "circle-dashed"},
  };
  for (const auto& c : cases) {
    const auto p = place(c.kind, "x", c.device);
    EXPECT_EQ(phoneRowTint(p), c.tint);
    EXPECT_EQ(phoneRowGlyph(p), c.glyph);
  }
  EXPECT_EQ(attentionSpoken(0), "");
  EXPECT_EQ(attentionSpoken(2), ", k řešení 2");
  // The results dock label carries the count only when something waits for approval, and then its
  // second field is true.
  EXPECT_EQ(resultsDock(0), (ResultsDock{"Výsledky", false}));
  EXPECT_EQ(resultsDock(3), (ResultsDock{"Výsledky ke schválení (3)", true}));
}

TEST(HeadScreenLogic, PosunSouteze) {
  // A given advancer choice is kept as it is, and with none the moderator is assumed.
  EXPECT_EQ(advancerChoice(std::string("head_judge")), "head_judge");
  EXPECT_EQ(advancerChoice(std::string("moderator")), "moderator");
  EXPECT_EQ(advancerChoice(std::nullopt), "moderator");
  // A true first argument gives the saving line. Otherwise the line names who advances the
  // competition now.
  EXPECT_EQ(advancerLine(true, "moderator"), "Ukládá se…");
  EXPECT_EQ(advancerLine(false, "moderator"), "Soutěž teď posouvá moderátor.");
  EXPECT_EQ(advancerLine(false, "head_judge"), "Soutěž teď posouvá předseda poroty.");
}

}  // namespace
