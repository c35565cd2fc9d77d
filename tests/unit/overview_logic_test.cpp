// IT's overview: what it counts from the views, the tone of each count, and
// the phone's list of what needs IT.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "flow_fixture.hpp"
#include "screens/it/overview_logic.hpp"

using namespace velto;
using namespace velto::screens;
using namespace velto::screens::it;
using namespace velto::testing;
using shared::FlowView;
using shared::Tone;

namespace {

// Every expected Said carries PlaceWorkKind::Idle, so the tested texts must come with that kind
// too.
Said said(const std::string& word, Tone tone) {
  return {word, tone, PlaceWorkKind::Idle};
}

// Takes the name by value and returns it with its check-in state set; callers assign the result
// back into the map.
shared::FlowEntryName withCheckin(shared::FlowEntryName name, const std::string& checkin) {
  name.checkin = checkin;
  return name;
}

// Table 1: panel A judging "Sólo" with PP2 paired but offline and TP1 without
// a device. Table 2: panel B with nothing left to call in "Duo" and PP1 not
// having confirmed it; its most demanding category needs a PP2 no panel lists.
FlowView competition() {
  // Panel A's three places follow the comment above. Panel B gets no place of its own here, yet
  // later tests still expect one seat for it.
  FlowView view;
  auto a = panel("pA", "Porota A", 1, {"k1", "k2"}, "k1", 2, 1);
  a.places = {place(plus(1), true, true), place(plus(2), true, false),
              place(tech(1), false, false)};
  auto b = panel("pB", "Porota B", 2, {"k3"}, "k3", 1, 0, 0);
  // A most_plus_judges of 2 asks for a second plus seat at table 2. The attention test checks that
  // this seat is never reported as missing a device.
  b.most_plus_judges = 2;
  b.category_waiting_on = {plus(1)};
  view.panels = {a, b};
  view.categories = {{"k1", "Sólo"}, {"k3", "Duo"}};
  view.entries = {{"e12", named(12, "Labutě", "TJ Sokol")},
                  {"e13", named(13, "Vlny", "Vlny")},
                  {"e20", named(20, "Duo", "Klub")}};
  return view;
}

// Reduces an attention list to its keys, so cases compare order and membership only.
std::vector<std::string> keys(const std::vector<Attention>& list) {
  std::vector<std::string> out;
  for (const auto& a : list) out.push_back(a.key);
  return out;
}

// Label and last-seen time default to empty, so most cases set only station, function and online
// state.
shared::ItDevice itDevice(const std::string& id, std::optional<shared::Station> station,
                          std::optional<std::string> function, bool online, std::string label = "",
                          std::optional<std::int64_t> lastSeen = {}) {
  shared::ItDevice d;
  d.id = id;
  d.station = std::move(station);
  d.function = std::move(function);
  d.online = online;
  d.label = std::move(label);
  d.last_seen_ms = lastSeen;
  return d;
}

shared::CheckInEntry checkInEntry(const std::string& id, const std::string& group) {
  shared::CheckInEntry e;
  e.entry = id;
  e.group = group;
  return e;
}

shared::ResultsCategory category(const std::string& id, const std::string& name,
                                 const std::string& status, bool changed = false) {
  shared::ResultsCategory c;
  c.category = id;
  c.name = name;
  c.status = status;
  c.changed = changed;
  return c;
}

// ---------------------------------------------------------------- the floor ---

TEST(OverviewFloor, StartsOnTheFloorAndNext) {
  FlowView view = competition();
  // č. 12 is on the floor with plus seat 2 still judging. Next holds a ready start and a start
  // whose panel still judges.
  view.last = {called("e12", "pA", "k1", {plus(2)})};
  view.next = {step("e13", "pA", "k1", true), step("e14", "pA", "k1", false, "panel_waiting")};
  // č. 13 is unmarked at check-in, which alone raises the zone tone to Warn.
  view.entries["e13"] = withCheckin(view.entries["e13"], "pending");
  // Set-aside starts only add to the aside count here.
  view.set_aside = {asideStep(step("e30", "pA", "k1", false)),
                    asideStep(step("e31", "pA", "k1", false))};
  view.done = false;

  const FloorOverview floor = floorOverview(view);
  ASSERT_EQ(floor.onFloor.size(), 1u);
  const OverviewStart& onFloor = floor.onFloor[0];
  EXPECT_EQ(onFloor.entry, "e12");
  EXPECT_EQ(onFloor.number, "č. 12");
  EXPECT_EQ(onFloor.bib, 12);
  EXPECT_EQ(onFloor.title, "Labutě");
  EXPECT_EQ(onFloor.team, "TJ Sokol");
  EXPECT_EQ(onFloor.state, said("Čeká se na: Plusový porotce 2", Tone::Info));
  EXPECT_EQ(onFloor.checkin, std::nullopt);
  // Seats list every place of panel A in order, each Done unless it is in the waiting list. TP1
  // counts as done although it has no device.
  EXPECT_EQ(onFloor.seats,
            (std::vector<OverviewSeat>{{"PP1", "Plusový porotce 1", SeatState::Done},
                                       {"PP2", "Plusový porotce 2", SeatState::Wait},
                                       {"TP1", "Technický porotce 1", SeatState::Done}}));

  ASSERT_EQ(floor.next.size(), 2u);
  EXPECT_EQ(floor.next[0].state, said("Připraveno", Tone::Ok));
  EXPECT_EQ(floor.next[0].checkin, said("Neodbaveno", Tone::Warn));
  EXPECT_EQ(floor.next[0].team, "") << "a team named as the title is not repeated";
  // Next starts carry no seats.
  EXPECT_EQ(floor.next[0].seats, std::nullopt);
  // e14 has no entry name, so number and bib are empty and the title falls back to "Start". Its
  // state word is whatever stepReason gives for that step.
  EXPECT_EQ(floor.next[1].number, "");
  EXPECT_EQ(floor.next[1].bib, std::nullopt);
  EXPECT_EQ(floor.next[1].title, "Start");
  EXPECT_EQ(floor.next[1].state.word, stepReason(view.next[1], view));
  EXPECT_EQ(floor.next[1].state.tone, Tone::Info);

  EXPECT_EQ(floor.aside, 2);
  EXPECT_FALSE(floor.done);
  EXPECT_EQ(floor.tone, Tone::Warn) << "somebody unmarked on the next start";
}

TEST(OverviewFloor, TheZonesToneComesFromTheNextStartsOnly) {
  struct Case {
    const char* name;
    std::vector<shared::FlowStep> next;
    std::optional<std::string> checkin;  // of e13
    std::vector<shared::FlowCalled> last;
    Alarm tone;
  };
  // In these cases only next starts set the tone. Pending check-in warns and a check-in problem
  // errs; an unconfirmed category warns and a missing panel errs. A panel still judging and
  // anything on the floor leave it empty.
  const std::vector<Case> cases = {
      {"ready, everybody here", {step("e13", "pA", "k1", true)}, std::nullopt, {}, std::nullopt},
      {"ready, somebody unmarked", {step("e13", "pA", "k1", true)}, "pending", {}, Tone::Warn},
      {"ready, a check-in problem", {step("e13", "pA", "k1", true)}, "problem", {}, Tone::Err},
      {"the panel still judges",
       {step("e13", "pA", "k1", false, "panel_waiting")},
       std::nullopt,
       {},
       std::nullopt},
      {"a category not confirmed",
       {step("e13", "pA", "k1", false, "category_not_confirmed")},
       std::nullopt,
       {},
       Tone::Warn},
      {"no panel", {step("e13", "", "k1", false, "no_panel")}, std::nullopt, {}, Tone::Err},
      {"seats still judging on the floor",
       {},
       std::nullopt,
       {called("e12", "pA", "k1", {plus(1), tech(1)})},
       std::nullopt},
      {"a DNF on the floor", {}, std::nullopt, {called("e12", "pA", "k1", {}, true)}, std::nullopt},
  };
  for (const auto& c : cases) {
    FlowView view = competition();
    view.next = c.next;
    view.last = c.last;
    // Only e13's check-in changes; other entries keep the competition() values.
    if (c.checkin) view.entries["e13"] = withCheckin(view.entries["e13"], *c.checkin);
    EXPECT_EQ(floorOverview(view).tone, c.tone) << c.name;
  }

  FlowView view = competition();
  view.entries["e13"] = withCheckin(view.entries["e13"], "problem");
  view.next = {step("e13", "pA", "k1", true)};
  EXPECT_EQ(floorOverview(view).next[0].checkin, said("Prezence: k řešení", Tone::Err));
}

TEST(OverviewFloor, WhatTheFloorsStartsSay) {
  FlowView view = competition();
  // The DNF start has no seats, and the judged start of panel B lists panel B's one seat.
  view.last = {called("e12", "pA", "k1", {}, true), called("e20", "pB", "k3", {})};
  const FloorOverview floor = floorOverview(view);
  ASSERT_EQ(floor.onFloor.size(), 2u);
  EXPECT_EQ(floor.onFloor[0].state, said("Nedokončeno (DNF)", Tone::Mute));
  EXPECT_EQ(floor.onFloor[0].seats, std::nullopt);
  EXPECT_EQ(floor.onFloor[1].state, said("Ohodnoceno", Tone::Ok));
  ASSERT_TRUE(floor.onFloor[1].seats.has_value());
  EXPECT_EQ(floor.onFloor[1].seats->size(), 1u);
}

TEST(OverviewFloor, DelayAndTheNextDay) {
  struct Case {
    std::optional<std::int64_t> delay;
    std::optional<std::string> shown;
  };
  // Below a minute there is no delay text. Whole minutes read plainly, and 3 900 seconds splits
  // into 1 h 5 min.
  const std::vector<Case> cases = {{std::nullopt, std::nullopt},
                                   {59, std::nullopt},
                                   {60, "Skluz 1 min"},
                                   {3'900, "Skluz 1 h 5 min"}};
  for (const auto& c : cases) {
    FlowView view = competition();
    view.delay_seconds = c.delay;
    EXPECT_EQ(floorOverview(view).delay, c.shown) << c.delay.value_or(-1);
  }

  FlowView view = competition();
  // A known next day exposes its id in nextDay, but dayEnded stays empty until the day has ended.
  view.next_day = shared::FlowNextDay{"d2", "2026-04-26", 9 * 3600};
  FloorOverview floor = floorOverview(view);
  EXPECT_EQ(floor.dayEnded, std::nullopt) << "the day has not ended";
  EXPECT_EQ(floor.nextDay, "d2");
  view.day_ended = true;
  view.done = true;
  floor = floorOverview(view);
  EXPECT_EQ(floor.dayEnded, "Další soutěžní den (26. 4. od 9:00) zahájí pořadatel.");
  EXPECT_TRUE(floor.done);
  // Without a next day both fields are empty, even though the day ended.
  view.next_day.reset();
  floor = floorOverview(view);
  EXPECT_EQ(floor.dayEnded, std::nullopt);
  EXPECT_EQ(floor.nextDay, std::nullopt);
}

TEST(OverviewFloor, ThePhonesBand) {
  struct Case {
    const char* name;
    std::vector<shared::FlowCalled> last;
    std::vector<shared::FlowStep> next;
    bool done;
    std::string line;
  };
  // Floor and next bibs are joined with "a", and "vše zavoláno" replaces next when done with
  // nothing left. Entries without a name are left out, so a floor of only unnamed starts reads as
  // empty. With nothing next and not done, the second half is dropped.
  const std::vector<Case> cases = {
      {"one and one",
       {called("e12", "pA", "k1", {})},
       {step("e13", "pA", "k1", true)},
       false,
       "Na ploše č. 12 · na řadě č. 13"},
      {"two lanes, all called",
       {called("e12", "pA", "k1", {}), called("e13", "pA", "k1", {})},
       {},
       true,
       "Na ploše č. 12 a 13 · vše zavoláno"},
      {"nobody on the floor",
       {},
       {step("e13", "pA", "k1", true), step("e20", "pB", "k3", true)},
       false,
       "Na ploše nikdo není · na řadě č. 13 a 20"},
      {"unnamed starts are skipped",
       {called("e99", "pA", "k1", {})},
       {step("e98", "pA", "k1", true)},
       false,
       "Na ploše nikdo není"},
      {"nothing next, not done", {called("e12", "pA", "k1", {})}, {}, false, "Na ploše č. 12"},
  };
  for (const auto& c : cases) {
    FlowView view = competition();
    view.last = c.last;
    view.next = c.next;
    view.done = c.done;
    EXPECT_EQ(floorLine(view), c.line) << c.name;
  }
}

TEST(OverviewFloor, SeatCodesStandInWhileASeatStillJudges) {
  FlowView view = competition();
  // waitsOnSeats is true only while a seat still judges; it is false for a judged start and for a
  // DNF, which has no seats.
  view.last = {called("e12", "pA", "k1", {plus(2)}), called("e13", "pA", "k1", {}),
               called("e20", "pB", "k3", {}, true)};
  const FloorOverview floor = floorOverview(view);
  EXPECT_TRUE(waitsOnSeats(floor.onFloor[0])) << "PP2 still judges";
  EXPECT_FALSE(waitsOnSeats(floor.onFloor[1])) << "judged: the state chip says so";
  EXPECT_FALSE(waitsOnSeats(floor.onFloor[2])) << "a DNF has no seats";
}

TEST(OverviewFloor, StartsSetAside) {
  FlowView view = competition();
  EXPECT_EQ(asideLine(view), std::nullopt);
  EXPECT_TRUE(asideStarts(view).empty());

  // Reasons are trimmed, and an entry without a name falls back to "Start" with no bib.
  auto labute = asideStep(step("e12", "pA", "k1", false));
  labute.set_aside_reason = "  Chybí kostým ";
  auto unnamed = asideStep(step("e99", "pA", "k1", true));
  unnamed.set_aside_reason = "Zranění";
  view.set_aside = {labute, asideStep(step("e13", "pA", "k1", true)), unnamed};
  EXPECT_EQ(asideStarts(view),
            (std::vector<AsideStart>{{"e12", 12, "Labutě", "Odloženo: Chybí kostým"},
                                     {"e13", 13, "Vlny", "Odloženo"},
                                     {"e99", std::nullopt, "Start", "Odloženo: Zranění"}}));

  struct Case {
    const char* name;
    std::vector<shared::FlowStep> aside;
    AsideLine line;
  };
  // The line counts all set-aside starts but names only the first, with its reason after a dot.
  const std::vector<Case> cases = {
      {"a reason, trimmed", view.set_aside, {"Odložené: 3", "č. 12 Labutě · Chybí kostým"}},
      {"no reason", {asideStep(step("e13", "pA", "k1", true))}, {"Odložené: 1", "č. 13 Vlny"}},
      {"an unnamed start", {unnamed, labute}, {"Odložené: 2", "Start · Zranění"}},
  };
  for (const auto& c : cases) {
    view.set_aside = c.aside;
    EXPECT_EQ(asideLine(view), c.line) << c.name;
  }
}

// --------------------------------------------------------------- the panels ---

TEST(OverviewPanels, CountsAndTheZonesTone) {
  struct Case {
    const char* name;
    std::function<void(FlowView&)> change;
    PanelsCounts counts;
    Alarm tone;
  };
  // Traced through the cases, the counts read: places without a device, places paired but offline,
  // and seats still owing a confirmation. Any place without a device gives Err; otherwise any
  // offline place or missing confirmation gives Warn; none gives no tone.
  const std::vector<Case> cases = {
      {"as it is", [](FlowView&) {}, {1, 1, 1}, Tone::Err},
      {"every place paired",
       [](FlowView& v) { v.panels[0].places[2] = place(tech(1), true, false); },
       {0, 2, 1},
       Tone::Warn},
      {"only the confirmation missing",
       [](FlowView& v) {
         v.panels[0].places[1] = place(plus(2), true, true);
         v.panels[0].places[2] = place(tech(1), true, true);
       },
       {0, 0, 1},
       Tone::Warn},
      {"all well",
       [](FlowView& v) {
         v.panels[0].places[1] = place(plus(2), true, true);
         v.panels[0].places[2] = place(tech(1), true, true);
         v.panels[1].category_waiting_on.clear();
       },
       {0, 0, 0},
       std::nullopt},
      {"no panels", [](FlowView& v) { v.panels.clear(); }, {0, 0, 0}, std::nullopt},
  };
  for (const auto& c : cases) {
    FlowView view = competition();
    c.change(view);
    EXPECT_EQ(panelsCounts(view), c.counts) << c.name;
    EXPECT_EQ(panelsSummary(view), c.tone) << c.name;
  }
}

// -------------------------------------------------------------- the prezence ---

TEST(OverviewCheckIn, CountsFactAndLine) {
  shared::CheckInView view;
  shared::CheckInTeam arrived;
  arrived.people.resize(3);
  arrived.present = 2;
  arrived.no_show = 1;
  shared::CheckInTeam onlyAbsent;  // marks, but nobody came
  onlyAbsent.people.resize(2);
  onlyAbsent.no_show = 2;
  shared::CheckInTeam nobody;
  nobody.people.resize(1);
  view.teams = {arrived, onlyAbsent, nobody};
  view.entries = {{"a", checkInEntry("a", "problem")},
                  {"b", checkInEntry("b", "problem")},
                  {"c", checkInEntry("c", "handed_off")},
                  {"d", checkInEntry("d", "ok")}};

  const CheckInOverview o = checkInOverview(view);
  // Three teams, one with anyone present; six people, two present and three no-shows. Two problem
  // entries and one handed off make the tone Err; the "ok" entry counts nowhere.
  EXPECT_EQ(o, (CheckInOverview{3, 1, 6, 2, 3, 2, 1, Tone::Err}));
  EXPECT_EQ(checkInFact(o), said("K řešení: 2", Tone::Err));
  EXPECT_EQ(checkInLine(o), "Týmy: 1 z 3 · nedostavili se 3 · předáno organizátorovi 1");

  // An empty view is all zeros with no tone, and the line then shows only the team count.
  const CheckInOverview empty = checkInOverview({});
  EXPECT_EQ(empty, CheckInOverview{});
  EXPECT_EQ(checkInFact(empty), said("Nic k řešení", Tone::Ok));
  EXPECT_EQ(checkInLine(empty), "Týmy: 0 z 0");
  // With nothing handed off, that part is left out of the line.
  EXPECT_EQ(checkInLine({6, 4, 20, 15, 3, 0, 0, std::nullopt}), "Týmy: 4 z 6 · nedostavili se 3");
}

// --------------------------------------------------------------- the results ---

TEST(OverviewResults, CountsAndFacts) {
  shared::ResultsView view;
  view.categories = {category("k1", "Sólo", "awaiting_approval", true),
                     category("k2", "Duo", "awaiting_approval"), category("k3", "Trio", "approved"),
                     category("k4", "Mini", "preliminary"), category("k5", "Velké", "preliminary")};
  const ResultsOverview o = resultsOverview(view);
  // Five categories: two awaiting approval, one approved and two preliminary. One awaiting
  // category changed after approval, so the tone is Warn.
  EXPECT_EQ(o, (ResultsOverview{5, 2, 1, 2, 1, Tone::Warn}));
  EXPECT_EQ(resultsFacts(o), (std::vector<Said>{said("Čeká na schválení: 2", Tone::Warn),
                                                said("Změněno po schválení: 1", Tone::Warn),
                                                said("Předběžné: 2", Tone::Mute)}));

  view.categories = {category("k3", "Trio", "approved", true)};
  const ResultsOverview approved = resultsOverview(view);
  EXPECT_EQ(approved, (ResultsOverview{1, 0, 1, 0, 0, std::nullopt}))
      << "only an awaiting category counts as changed";
  // With nothing awaiting, there is a single Ok fact.
  EXPECT_EQ(resultsFacts(approved), (std::vector<Said>{said("Nic nečeká na schválení", Tone::Ok)}));
}

// ----------------------------------------------------- the devices and the log ---

TEST(OverviewDevices, OfflineDevicesNeverCountTheOneReading) {
  shared::ItDevice revoked = itDevice("gone", std::nullopt, "checkin", false);
  revoked.revoked_at_ms = 10;
  const std::vector<shared::ItDevice> devices = {
      itDevice("self", std::nullopt, "it", false),
      itDevice("pp2", shared::Station{1, "plus", 2}, std::nullopt, false),
      itDevice("mod", std::nullopt, "moderator", false),
      itDevice("head", std::nullopt, "head_judge", true),
      revoked,
      itDevice("new", std::nullopt, std::nullopt, false),
  };
  // The revoked device drops out, leaving 5 active. Online counts head and the reading device
  // "self", which is taken as online although marked offline. The other three offline devices are
  // named in the order shown.
  const DevicesOverview o = devicesOverview(devices, "self");
  EXPECT_EQ(o.active, 5);
  EXPECT_EQ(o.online, 2);
  EXPECT_EQ(o.offline, (std::vector<std::string>{"Moderátor", "Čeká na přidělení",
                                                 "Stůl 1 · Plusový porotce 2"}));
  ASSERT_EQ(o.offlineDevices.size(), 3u);
  EXPECT_EQ(o.offlineDevices[2].id, "pp2");
  EXPECT_EQ(o.tone, Tone::Warn);
  EXPECT_EQ(devicesFact(o), (Fact{"Nepřipojeno: 3", Tone::Warn, "wifi-off"}));

  // Alone, the reading device counts as one active and online device, so nothing is offline and
  // the fact is Ok.
  const DevicesOverview alone =
      devicesOverview({itDevice("self", std::nullopt, "it", false)}, "self");
  EXPECT_EQ(alone.active, 1);
  EXPECT_EQ(alone.online, 1);
  EXPECT_TRUE(alone.offline.empty());
  EXPECT_EQ(alone.tone, std::nullopt);
  EXPECT_EQ(devicesFact(alone), (Fact{"Vše připojeno", Tone::Ok, "wifi"}));
}

TEST(OverviewDevices, FirstFewNames) {
  struct Case {
    std::vector<std::string> names;
    FirstFew shown;
  };
  // With a limit of 2, all names show when there are at most three. Otherwise two show, with a
  // count of the rest.
  const std::vector<Case> cases = {
      {{}, {{}, 0}},
      {{"A", "B"}, {{"A", "B"}, 0}},
      {{"A", "B", "C"}, {{"A", "B", "C"}, 0}},  // "a další 1" would take the line "C" needs
      {{"A", "B", "C", "D"}, {{"A", "B"}, 2}},
      {{"A", "B", "C", "D", "E"}, {{"A", "B"}, 3}},
  };
  for (const auto& c : cases) EXPECT_EQ(firstFew(c.names, 2), c.shown) << c.names.size();
}

TEST(OverviewDevices, TheChainInAWord) {
  // A first count of zero reads as nothing loaded, a non-zero second count as a broken chain, and
  // otherwise the chain is whole.
  EXPECT_EQ(chainSaid({0, 0}), said("Nic nenačteno", Tone::Mute));
  EXPECT_EQ(chainSaid({50, 1}), said("Řetěz přerušen", Tone::Err));
  EXPECT_EQ(chainSaid({50, 0}), said("Řetěz v pořádku", Tone::Ok));
}

// ---------------------------------------------------------- what needs IT ---

TEST(OverviewAttention, WhatStopsTheCompetitionComesFirst) {
  // Server time anchors device ages: pp2 was last seen 125 000 ms earlier, shown as 2 min.
  constexpr std::int64_t server = 1'780'000'000'000;
  shared::ItView it;
  it.state.server_time_ms = server;
  it.devices = {itDevice("pp2", shared::Station{1, "plus", 2}, std::nullopt, false, "Tablet 3",
                         server - 125'000),
                itDevice("mod", std::nullopt, "moderator", false),
                itDevice("self", std::nullopt, "it", false, "Notebook", server - 900'000),
                itDevice("head", std::nullopt, "head_judge", true)};
  shared::CheckInView checkin;
  checkin.entries = {{"a", checkInEntry("a", "problem")}};
  shared::ResultsView results;
  results.categories = {category("kat1", "Sólo děti", "awaiting_approval", true),
                        category("kat2", "Duo", "awaiting_approval"),
                        category("kat3", "Trio", "approved")};
  FlowView flow = competition();
  flow.next = {step("e13", "", "k1", false, "no_panel")};

  // Chain {40, 0} is whole and adds nothing. "self" is the reading device, so its offline record
  // is skipped.
  const auto list = attentionList(&flow, &it, &checkin, &results, {40, 0}, "self");
  // Errors come before warnings. Among errors the order is places, then the floor, then check-in;
  // among warnings it is devices, places, then results. kat3 is approved and unchanged, so it adds
  // nothing.
  const std::vector<Attention> expected = {
      {"none:station:1:tech:1", Tone::Err, "TP1", AttentionKind::Place, "Stůl 1 · bez zařízení",
       "Technický porotce 1", AttentionTarget::Panels},
      {"floor", Tone::Err, std::nullopt, AttentionKind::Floor, "Na řadě č. 13",
       "Blok nemá porotu, další start nejde zavolat. Porotu přidělí organizátor na stránce Poroty.",
       AttentionTarget::Floor},
      {"checkin", Tone::Err, std::nullopt, AttentionKind::Checkin, "Prezence · k řešení 1",
       "Přihlášky čekají na rozhodnutí prezence.", AttentionTarget::Checkin},
      {"off:mod", Tone::Warn, std::nullopt, AttentionKind::Device, "Moderátor · nepřipojeno", "",
       AttentionTarget::Ops},
      {"off:pp2", Tone::Warn, "PP2", AttentionKind::Device, "Stůl 1 · nepřipojeno",
       "Tablet 3 · naposledy před 2 min", AttentionTarget::Ops},
      {"unconf:station:2:plus:1", Tone::Warn, "PP1", AttentionKind::Place,
       "Stůl 2 · nepotvrdil kategorii", "Plusový porotce 1 · Duo", AttentionTarget::Panels},
      {"res:kat1", Tone::Warn, std::nullopt, AttentionKind::Results, "Změněno po schválení",
       "Sólo děti", AttentionTarget::Results},
      {"res:kat2", Tone::Warn, std::nullopt, AttentionKind::Results, "Čeká na schválení", "Duo",
       AttentionTarget::Results},
  };
  EXPECT_EQ(list, expected);
  // The PP2 of table 2 that no panel lists has no device state: never "bez zařízení".
  for (const auto& a : list) EXPECT_NE(a.key, "none:station:2:plus:2");
}

TEST(OverviewAttention, EachViewAddsOnlyWhatItKnows) {
  shared::ItView it;
  it.devices = {itDevice("mod", std::nullopt, "moderator", false),
                itDevice("new", std::nullopt, std::nullopt, false, "Zařízení 4", 0)};
  shared::CheckInView checkin;
  checkin.entries = {{"a", checkInEntry("a", "problem")}, {"b", checkInEntry("b", "problem")}};
  shared::ResultsView results;
  results.categories = {category("kat2", "Duo", "awaiting_approval")};
  FlowView flow = competition();
  // category_not_confirmed is a warn start, and here it adds no floor item.
  flow.next = {step("e13", "pA", "k1", false, "category_not_confirmed")};

  struct Case {
    const char* name;
    const FlowView* flow;
    const shared::ItView* it;
    const shared::CheckInView* checkin;
    const shared::ResultsView* results;
    ChainCounts chain;
    std::vector<std::string> keys;
  };
  // A chain with a break adds "chain" first. A missing view adds nothing of its own, and results
  // appear only when that view is given.
  const std::vector<Case> cases = {
      {"a broken chain, an offline device and a check-in problem",
       nullptr,
       &it,
       &checkin,
       nullptr,
       {10, 1},
       {"chain", "checkin", "off:mod", "off:new"}},
      {"no flow",
       nullptr,
       &it,
       &checkin,
       &results,
       {10, 1},
       {"chain", "checkin", "off:mod", "off:new", "res:kat2"}},
      {"only the flow; a warn start is no alarm here",
       &flow,
       nullptr,
       nullptr,
       nullptr,
       {0, 0},
       {"none:station:1:tech:1", "unconf:station:2:plus:1"}},
      {"nothing at all", nullptr, nullptr, nullptr, nullptr, {0, 0}, {}},
      {"a chain that is whole", nullptr, nullptr, nullptr, nullptr, {10, 0}, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(keys(attentionList(c.flow, c.it, c.checkin, c.results, c.chain, std::nullopt)),
              c.keys)
        << c.name;
  }
  // With only the IT view, both offline devices appear, and the unassigned one is titled by its
  // waiting state.
  const auto list = attentionList(nullptr, &it, nullptr, nullptr, {0, 0}, std::nullopt);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[1].title, "Čeká na přidělení · nepřipojeno");
  EXPECT_EQ(list[1].detail, "Zařízení 4") << "a server that never heard it says no time";
  EXPECT_EQ(attentionKindText(AttentionKind::Checkin), "checkin");
  EXPECT_EQ(attentionTargetText(AttentionTarget::Panels), "panels");
}

}  // namespace
