/*
 * Checks the moderator screen's logic over a FlowView. It covers the Czech naming of starts,
 * panels, seats, counts and times, the command drafts each button sends, and why the queue is
 * blocked or what a call would send. It also covers the category strip, the floor summary, seat
 * squares and new-category facts, and the view-mode choice kept in a KeyFilePreferences file.
 * flow_fixture builders assemble the views. Each group copies a shared scenario from a local
 * builder (namedView, lanesView, asideView, stripView, newCategoryView) and changes only what its
 * case needs. DeviceZone changes the device's time zone so the clock output can be shown not to
 * depend on it.
 */
#include <gtest/gtest.h>

#include <glib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "fakes/device_zone.hpp"
#include "flow_fixture.hpp"
#include "platform/preferences.hpp"
#include "screens/moderator/moderator_logic.hpp"

using namespace velto;
using namespace velto::screens;
using namespace velto::testing;
using nlohmann::json;
using shared::FlowView;
using shared::Tone;

namespace {

// ----------------------------------------------------------------- naming ---

FlowView namedView() {
  // e0 carries number 0, which the naming treats as having no number. Panel pB has an empty name,
  // so its name falls back to a generic word.
  FlowView view;
  view.entries = {{"e13", named(13, "Labutě", "TJ Sokol")},
                  {"e14", named(14, "Vlny", "Vlny")},
                  {"e0", named(0, "Bez čísla")}};
  view.panels = {panel("pA", "Porota A", 1, {"k1", "k2", "k3"}, "k1", 2, 1),
                 panel("pB", "", 2, {"k4"}, "k4", 1, 0)};
  view.categories = {{"k1", "Děti sólo"}, {"k2", "Junioři"}, {"k4", "Dospělí"}};
  return view;
}

TEST(ModeratorNaming, NamesStartsAndPanels) {
  const auto view = namedView();
  EXPECT_EQ(numberOf("e13", view), "č. 13");
  EXPECT_EQ(numberOf("e0", view), "") << "a zero number is no number";
  EXPECT_EQ(numberOf("nobody", view), "");

  EXPECT_EQ(startTitle("e13", view), "Start č. 13 Labutě");
  EXPECT_EQ(startTitle("nobody", view), "Start");

  // "Dráha N · " is added only when the step has a lane. An unknown entry falls back to "Start".
  EXPECT_EQ(laneStartLabel(inLane(step("e13", "pA", "k1", true), 2), view),
            "Dráha 2 · č. 13 Labutě");
  EXPECT_EQ(laneStartLabel(step("e13", "pA", "k1", true), view), "č. 13 Labutě");
  EXPECT_EQ(laneStartLabel(inLane(step("nobody", "pA", "k1", true), 1), view), "Dráha 1 · Start");

  // Numbers are joined with " a ", with "č." only once in front. Unknown entries are dropped, and
  // when none remain the label is just "Zavolat".
  EXPECT_EQ(callLabel({step("e13", "pA", "k1", true), step("e14", "pA", "k1", true)}, view),
            "Zavolat č. 13 a 14");
  EXPECT_EQ(callLabel({step("nobody", "pA", "k1", true)}, view), "Zavolat");
  EXPECT_EQ(callLabel({step("nobody", "pA", "k1", true), step("e14", "pA", "k1", true)}, view),
            "Zavolat č. 14");

  // An entry with an empty panel id has no panel name.
  EXPECT_EQ(wherePanel(flowEntry("e13", "pA", "k1"), view), "Porota A");
  EXPECT_EQ(wherePanel(flowEntry("e13", "", "k1"), view), "");
  EXPECT_EQ(panelName(view, "pB"), "Porota");
  EXPECT_EQ(panelName(view, "gone"), "Porota");
  EXPECT_EQ(panelOf(view, "gone"), nullptr);
  EXPECT_EQ(panelOf(view, "pB")->table, 2);
  EXPECT_EQ(panelTable(view, "pA"), "Porota A · Stůl 1");
  EXPECT_EQ(panelTable(view, "pB"), "Porota · Stůl 2");
  EXPECT_EQ(panelTable(view, "gone"), "");

  // The position counts within the panel's own category list: k2 is 2nd of pA's k1, k2, k3. An
  // unknown category or none gives "".
  EXPECT_EQ(categoryPosition(view, std::string("k2")), "Kategorie 2 z 3");
  EXPECT_EQ(categoryPosition(view, std::string("k4")), "Kategorie 1 z 1");
  EXPECT_EQ(categoryPosition(view, std::string("gone")), "");
  EXPECT_EQ(categoryPosition(view, std::nullopt), "");
}

// seatList joins full labels with ", ". seatCodes uses short codes and joins the last one with " a
// ".
TEST(ModeratorNaming, SeatsByLabelAndCode) {
  struct Case {
    std::vector<shared::Seat> seats;
    std::string list;
    std::string codes;
  };
  const std::vector<Case> cases = {
      {{}, "", ""},
      {{plus(2)}, "Plusový porotce 2", "PP2"},
      {{plus(2), tech(1)}, "Plusový porotce 2, Technický porotce 1", "PP2 a TP1"},
      {{plus(1), plus(2), tech(1)},
       "Plusový porotce 1, Plusový porotce 2, Technický porotce 1",
       "PP1, PP2 a TP1"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(seatList(c.seats), c.list);
    EXPECT_EQ(seatCodes(c.seats), c.codes);
  }
}

// The plural depends on the whole number, not its last digit: 1 takes "start", 2 to 4 take
// "starty", and 0, 5, 11, 22 and 101 take "startů".
TEST(ModeratorNaming, CountsStarts) {
  struct Case {
    std::int64_t n;
    std::string text;
  };
  const std::vector<Case> cases = {{0, "0 startů"},   {1, "1 start"},    {2, "2 starty"},
                                   {3, "3 starty"},   {4, "4 starty"},   {5, "5 startů"},
                                   {11, "11 startů"}, {22, "22 startů"}, {101, "101 startů"}};
  for (const auto& c : cases) EXPECT_EQ(startsCount(c.n), c.text);
}

// The preposition depends on the total's spoken form. For example, 2, 3, 21 and 150 take "ze",
// while 5, 8, 11, 50 and 58 take "z".
TEST(ModeratorNaming, OutOfFollowsHowTheNumberIsSpoken) {
  struct Case {
    std::int64_t part;
    std::int64_t all;
    std::string text;
  };
  const std::vector<Case> cases = {
      {2, 4, "2 ze 4"},     {3, 5, "3 z 5"},        {1, 1, "1 z 1"},    {7, 21, "7 ze 21"},
      {7, 150, "7 ze 150"}, {10, 11, "10 z 11"},    {5, 22, "5 ze 22"}, {5, 50, "5 z 50"},
      {0, 0, "0 z 0"},      {1, 2, "1 ze 2"},       {1, 3, "1 ze 3"},   {1, 6, "1 ze 6"},
      {1, 7, "1 ze 7"},     {1, 8, "1 z 8"},        {1, 9, "1 z 9"},    {1, 10, "1 z 10"},
      {1, 12, "1 ze 12"},   {1, 13, "1 ze 13"},     {1, 14, "1 ze 14"}, {1, 15, "1 z 15"},
      {1, 16, "1 ze 16"},   {1, 17, "1 ze 17"},     {1, 18, "1 z 18"},  {1, 19, "1 z 19"},
      {1, 20, "1 ze 20"},   {1, 35, "1 ze 35"},     {1, 47, "1 ze 47"}, {1, 58, "1 z 58"},
      {1, 63, "1 ze 63"},   {1, 79, "1 ze 79"},     {1, 80, "1 z 80"},  {1, 99, "1 z 99"},
      {1, 100, "1 ze 100"}, {1, 1000, "1 ze 1000"},
  };
  for (const auto& c : cases) EXPECT_EQ(outOf(c.part, c.all), c.text);
}

// Seconds are rounded half up to whole minutes, and hours are split off from 60 minutes on. 89 s ≈
// 1.48 min gives 1, 90 s gives 2, 3'570 s = 59.5 min gives 60, shown as "1 h 0 min", and 7'410 s =
// 123.5 min gives 124, shown as "2 h 4 min".
TEST(ModeratorNaming, DelayInWholeMinutesHalfUp) {
  struct Case {
    std::int64_t seconds;
    std::string text;
  };
  const std::vector<Case> cases = {
      {89, "1 min"},        {90, "2 min"},        {3'900, "1 h 5 min"}, {3'600, "1 h 0 min"},
      {0, "0 min"},         {29, "0 min"},        {30, "1 min"},        {3'569, "59 min"},
      {3'570, "1 h 0 min"}, {7'410, "2 h 4 min"},
  };
  for (const auto& c : cases) EXPECT_EQ(delayLabel(c.seconds), c.text) << c.seconds;
}

using velto::fakes::DeviceZone;

// The clock always shows Prague wall time as HH:MM. For example, 07:00Z in April (+02:00) is 09:00
// and 08:05Z in January (+01:00) is 09:05. Offsets are accepted with or without a colon, and so
// are fractional or missing seconds. A time without colons, a date alone, hour 25 or trailing text
// gives "".
TEST(ModeratorNaming, ClockIsPraguesWhateverTheDevicesZone) {
  struct Case {
    std::string iso;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"2026-04-26T07:00:00Z", "09:00"},
      {"2026-01-10T08:05:00Z", "09:05"},
      {"2026-04-26T09:00:00+02:00", "09:00"},
      {"2026-04-26T08:00:00+01:00", "09:00"},
      {"2026-04-26T03:00:00-04:00", "09:00"},
      {"2026-04-26T07:00:00.123Z", "09:00"},
      {"2026-04-26T07:00Z", "09:00"},
      {"2026-04-26T0900+0200", ""},
      {"2026-04-26T09:00:00+0200", "09:00"},
      {"2026-04-26T22:30:00Z", "00:30"},
      // The spring change: 02:00 becomes 03:00 in Prague.
      {"2026-03-29T00:30:00Z", "01:30"},
      {"2026-03-29T01:30:00Z", "03:30"},
      // A time without an offset is Prague's wall time already.
      {"2026-04-26T14:33:00", "14:33"},
      {"", ""},
      {"not a time", ""},
      {"2026-04-26", ""},
      {"2026-04-26T25:00:00Z", ""},
      {"2026-04-26T09:00:00Zjunk", ""},
  };
  for (const char* zone : {"Europe/Prague", "UTC", "America/New_York", "Asia/Tokyo"}) {
    // Each DeviceZone stays in force for its whole inner loop and is undone when it ends.
    DeviceZone device(zone);
    for (const auto& c : cases) EXPECT_EQ(clock(c.iso), c.text) << c.iso << " on " << zone;
  }
}

// Day and month are not zero-padded, the hour is unpadded, and the seconds are dropped: 13*3600 +
// 30*60 + 59 s shows as 13:30.
TEST(ModeratorNaming, NextDayLine) {
  EXPECT_EQ(nextDayLine({"d2", "2026-04-26", 9 * 3600}),
            "Další soutěžní den (26. 4. od 9:00) zahájí pořadatel.");
  EXPECT_EQ(nextDayLine({"d3", "2026-11-05", 13 * 3600 + 30 * 60 + 59}),
            "Další soutěžní den (5. 11. od 13:30) zahájí pořadatel.");
  EXPECT_EQ(nextDayLine({"d4", "2026-12-31", 0}),
            "Další soutěžní den (31. 12. od 0:00) zahájí pořadatel.");
}

// With nothing on the floor, the next start's category is named. Once a start is on the floor, its
// category wins; if that category has no name, the result is nullopt even though the next start's
// category has one.
TEST(ModeratorNaming, FloorContext) {
  auto view = namedView();
  EXPECT_EQ(floorContext(view), std::nullopt);
  view.next = {step("e14", "pA", "k2", false)};
  EXPECT_EQ(floorContext(view), "Junioři");
  view.last = {called("e13", "pA", "k1", {})};
  EXPECT_EQ(floorContext(view), "Děti sólo");
  view.last = {called("e13", "pA", "unnamed", {})};
  EXPECT_EQ(floorContext(view), std::nullopt);
}

// ------------------------------------------------------------- commands ---

TEST(ModeratorCommands, WhatEachButtonSends) {
  // callCommand lists entries in lane order. Calling out of turn adds "jump": true, and switching
  // names only the panel.
  const std::vector<shared::FlowStep> lanes = {inLane(step("e13", "pA", "k1", true), 1),
                                               inLane(step("e14", "pB", "k4", true), 2)};
  EXPECT_EQ(callCommand(lanes), (CommandDraft{"entry.call", {{"entries", {"e13", "e14"}}}}));
  EXPECT_EQ(callAgainCommand("e13"), (CommandDraft{"entry.call", {{"entries", {"e13"}}}}));
  EXPECT_EQ(callOutOfTurnCommand("e7"),
            (CommandDraft{"entry.call", {{"entries", {"e7"}}, {"jump", true}}}));
  EXPECT_EQ(switchCommand("pA"), (CommandDraft{"category.switch", {{"panel", "pA"}}}));
}

// The reason has surrounding whitespace trimmed, including no-break and em spaces, while inner
// spaces are kept. It is then cut to 191 characters counted as UTF-8 characters, not bytes.
TEST(ModeratorCommands, SetAsideReasonIsTrimmedAndCut) {
  struct Case {
    const char* name;
    std::string typed;
    std::string sent;
  };
  const std::string long200 = std::string(200, 'x');
  std::string czech;
  for (int i = 0; i < 100; ++i) czech += "žá";  // 200 characters, 400 bytes
  // 95 pairs plus one "ž" make the first 191 of the 200 characters.
  std::string czech191;
  for (int i = 0; i < 95; ++i) czech191 += "žá";
  czech191 += "ž";
  const std::vector<Case> cases = {
      {"nothing typed", "", ""},
      {"spaces only", "    ", ""},
      {"white space of every kind", "\t\u00a0\u2003\n", ""},
      {"trimmed at both ends", "  zranění  ", "zranění"},
      {"inner spaces stay", " chybí  hudba ", "chybí  hudba"},
      {"at most 191 characters", long200, std::string(191, 'x')},
      {"characters, not bytes", czech, czech191},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(setAsideCommand("e7", c.typed),
              (CommandDraft{"entry.set_aside", {{"entry", "e7"}, {"reason", c.sent}}}))
        << c.name;
  }
}

// ------------------------------------------------------------ the queue ---

// A parallel group: lane 1 of panel A, lane 2 of panel B (and lane 3 of C).
FlowView lanesView(std::vector<bool> ready) {
  // Entry i is e(13+i) on panel i, in lane i+1. A start that is not ready waits with
  // "panel_waiting", missing plus seat 2.
  FlowView view;
  view.panels = {panel("pA", "Porota A", 1, {"k1"}, "k1", 2, 1),
                 panel("pB", "Porota B", 2, {"k2"}, "k2", 2, 1),
                 panel("pC", "Porota C", 3, {"k3"}, "k3", 2, 1)};
  view.categories = {{"k1", "Sólo"}, {"k2", "Dua"}, {"k3", "Skupiny"}};
  const std::vector<std::string> panels = {"pA", "pB", "pC"};
  const std::vector<std::string> categories = {"k1", "k2", "k3"};
  for (std::size_t i = 0; i < ready.size(); ++i) {
    const std::string entry = "e" + std::to_string(13 + i);
    view.entries[entry] = named(static_cast<std::int64_t>(13 + i), "Start " + std::to_string(i));
    view.next.push_back(
        inLane(step(entry, panels[i], categories[i], ready[i],
                    ready[i] ? std::nullopt : std::optional<std::string>("panel_waiting"),
                    ready[i] ? std::vector<shared::Seat>{} : std::vector{plus(2)}),
               static_cast<std::int64_t>(i + 1)));
  }
  return view;
}

// A parallel group is called whole. With one lane not ready nothing is ready, and the reason names
// that lane.
TEST(ModeratorQueue, TwoLanesGoTogetherOnceBothAreReady) {
  auto view = lanesView({true, false});
  EXPECT_TRUE(readySteps(view).empty());
  EXPECT_EQ(callBlockedReason(view), "Start čeká na porotu dráhy 2.");
  EXPECT_EQ(callSentence(view), std::nullopt);
  EXPECT_FALSE(compactLanes(static_cast<std::int64_t>(view.next.size())));

  // With both lanes ready, the strip follows lane 1, the first next step.
  view = lanesView({true, true});
  const auto going = readySteps(view);
  ASSERT_EQ(going.size(), 2u);
  EXPECT_EQ(callBlockedReason(view), std::nullopt);
  EXPECT_EQ(callCommand(going), (CommandDraft{"entry.call", {{"entries", {"e13", "e14"}}}}));
  EXPECT_EQ(callLabel(going, view), "Zavolat č. 13 a 14");
  EXPECT_EQ(callSentence(view),
            "Na plochu půjde č. 13 Start 0 (dráha 1) a č. 14 Start 1 (dráha 2).");
  EXPECT_EQ(stripLane(view), 1);
}

// Several waiting lanes take the plural form. Three lanes switch to the compact layout, while two
// did not.
TEST(ModeratorQueue, ThreeLanesNameEveryWaitingLane) {
  auto view = lanesView({false, true, false});
  EXPECT_TRUE(readySteps(view).empty());
  EXPECT_EQ(callBlockedReason(view), "Start čeká na poroty drah 1 a 3.");
  EXPECT_TRUE(compactLanes(static_cast<std::int64_t>(view.next.size())));
  // A step still being judged is Info, and a ready one is Ok.
  EXPECT_EQ(stepTone(view.next[0]), Tone::Info);
  EXPECT_EQ(stepTone(view.next[1]), Tone::Ok);

  // On the floor the strip follows the first lane called.
  view.last = {called("e20", "pB", "k2", {}), called("e21", "pA", "k1", {})};
  // The strip follows the lane of the first start on the floor. If that start has no lane, there
  // is no strip lane, with no fallback to later starts.
  view.last[0].lane = 2;
  view.last[1].lane = 1;
  EXPECT_EQ(stripLane(view), 2);
  view.last[0].lane.reset();
  EXPECT_EQ(stripLane(view), std::nullopt) << "that start has no lane";
}

// A single waiting start gets the general sentence even though it has lane 1, and so do waiting
// steps without lanes. With nothing next there is no reason.
TEST(ModeratorQueue, ANotReadyStartWithoutLaneReadsTheGeneralReason) {
  auto view = lanesView({false});
  EXPECT_EQ(callBlockedReason(view), "Porota ještě není připravená na další start.");
  view.next[0].lane.reset();
  view.next.push_back(step("e99", "pB", "k2", false, "panel_waiting"));
  EXPECT_EQ(callBlockedReason(view), "Porota ještě není připravená na další start.");
  EXPECT_EQ(stripLane(view), std::nullopt);
  EXPECT_EQ(callBlockedReason(FlowView{}), std::nullopt) << "nothing next";
}

// Panel A judges k1; start č. 7 of k1 was set aside; the next start (k2)
// waits on k1's confirmation.
FlowView asideView() {
  // e7 is set aside on pA in k1. e30 is set aside on pB. The next start, e8, opens k2 on pA but
  // waits for k1 to be confirmed by three seats.
  FlowView view;
  view.panels = {panel("pA", "Porota A", 1, {"k1", "k2"}, "k1", 2, 1, 0),
                 panel("pB", "Porota B", 2, {"k9"}, "k9", 1, 0, 2)};
  view.panels[0].category_waiting_on = {plus(1), plus(2), tech(1)};
  view.categories = {{"k1", "Sólo"}, {"k2", "Dua"}, {"k9", "Jiná"}};
  view.entries = {{"e7", named(7, "Odložená")},
                  {"e8", named(8, "Další")},
                  {"e30", named(30, "Cizí")},
                  {"e9", named(9, "Druhá odložená")}};
  view.set_aside = {asideStep(step("e7", "pA", "k1", true)),
                    asideStep(step("e30", "pB", "k9", true))};
  view.next = {opening(
      step("e8", "pA", "k2", false, "category_not_confirmed", {plus(1), plus(2), tech(1)}))};
  return view;
}

// Only set-aside starts on the next step's panel, and in a different category, hold the queue.
// They block the call and are named in both the blocked reason and the step reason.
TEST(ModeratorQueue, ASetAsideStartHoldsTheQueue) {
  const auto view = asideView();
  EXPECT_EQ(holdingAside(view), (std::set<std::string>{"e7"})) << "e30 is another panel's";
  EXPECT_TRUE(asideHoldsQueue(view));
  EXPECT_EQ(callBlockedReason(view),
            "Nejdřív zavolejte odložené starty č. 7, nebo je přeškrtněte.");
  EXPECT_EQ(stepReason(view.next[0], view),
            "Kategorii Sólo nejde potvrdit, dokud jsou v ní odložené starty č. 7. Zavolejte je, "
            "nebo je přeškrtněte.");
  EXPECT_EQ(stepTone(view.next[0]), Tone::Warn);
  // "Zavolat teď" of the set-aside start is a jump.
  EXPECT_EQ(callOutOfTurnCommand(view.set_aside[0].entry),
            (CommandDraft{"entry.call", {{"entries", {"e7"}}, {"jump", true}}}));

  // Two holding starts are named in the order of set_aside.
  auto two = view;
  // The names follow set_aside order, not start numbers: e9 was inserted first, so "č. 9, č. 7".
  two.set_aside.insert(two.set_aside.begin(), asideStep(step("e9", "pA", "k1", true)));
  EXPECT_EQ(callBlockedReason(two),
            "Nejdřív zavolejte odložené starty č. 9, č. 7, nebo je přeškrtněte.");
}

// A set-aside start on another panel, or in the waiting start's own category, holds nothing. The
// reason then lists the missing seats instead.
TEST(ModeratorQueue, ASetAsideStartOfAnotherPanelNeverHolds) {
  auto view = asideView();
  view.set_aside = {asideStep(step("e30", "pB", "k9", true))};
  EXPECT_TRUE(holdingAside(view).empty());
  EXPECT_FALSE(asideHoldsQueue(view));
  EXPECT_EQ(stepReason(view.next[0], view),
            "Porota A ještě nepotvrdila kategorii Sólo. Chybí Plusový porotce 1, Plusový porotce "
            "2, Technický porotce 1.");
  // A set-aside start in the same category as the waiting start holds nothing.
  view.set_aside = {asideStep(step("e9", "pA", "k2", true))};
  EXPECT_TRUE(holdingAside(view).empty());
}

// Adding a ready start on another panel leaves e7 holding, and the group still cannot be called
// because it goes whole. With only that ready start next, the queue is not held.
TEST(ModeratorQueue, AHoldingStartWithSomethingReadyDoesNotHoldTheQueue) {
  auto view = asideView();
  view.next.push_back(step("e31", "pB", "k9", true));
  EXPECT_FALSE(holdingAside(view).empty());
  EXPECT_TRUE(readySteps(view).empty()) << "the group goes whole";
  view.next = {step("e31", "pB", "k9", true)};
  EXPECT_FALSE(asideHoldsQueue(view));
}

// pA is currently judging e8 (č. 8). pU has no name and no open category, and its categories have
// no names.
TEST(ModeratorQueue, WhyAStartWaits) {
  auto base = asideView();
  base.set_aside.clear();
  base.panels[0].current = flowEntry("e8", "pA", "k1");
  base.panels.push_back(panel("pU", "", 3, {"u1", "u2"}, std::nullopt, 1, 0));

  struct Case {
    const char* name;
    shared::FlowStep step;
    std::vector<shared::FlowStep> aside;
    std::string reason;
    Tone tone;
  };
  // Each reason has its own tone: no panel is Err, a skipped or unconfirmed category is Warn, and
  // judging or no reason at all is Info. A skipped category's sentence lists the set-aside starts
  // to clear first. Judging names the panel's current start, or "předchozí start" when there is
  // none.
  const std::vector<Case> cases = {
      {"no panel",
       step("e1", "", "k1", false, "no_panel"),
       {},
       "Blok nemá porotu, další start nejde zavolat. Porotu přidělí organizátor na stránce Poroty.",
       Tone::Err},
      {"a skipped category, named",
       step("e1", "pA", "k2", false, "category_skipped"),
       {},
       "Porota A má na řadě ještě kategorii Dua.",
       Tone::Warn},
      {"a skipped category with its set-aside starts",
       step("e1", "pA", "k3", false, "category_skipped"),
       {asideStep(step("e7", "pA", "k2", true)), asideStep(step("e9", "pA", "k2", true))},
       "Porota A má na řadě ještě kategorii Dua. Nejdřív zavolejte nebo přeškrtněte odložené "
       "starty č. 7, č. 9.",
       Tone::Warn},
      {"a skipped category when none is open: the panel's first, unnamed",
       step("e1", "pU", "u2", false, "category_skipped"),
       {},
       "Porota má na řadě ještě jinou kategorii.",
       Tone::Warn},
      {"not confirmed",
       step("e1", "pA", "k2", false, "category_not_confirmed", {tech(1)}),
       {},
       "Porota A ještě nepotvrdila kategorii Sólo. Chybí Technický porotce 1.",
       Tone::Warn},
      {"the panel still judges",
       step("e1", "pA", "k1", false, "panel_waiting", {plus(2)}),
       {},
       "Porota A ještě hodnotí č. 8. Chybí Plusový porotce 2.",
       Tone::Info},
      {"no reason given reads as judging",
       step("e1", "pU", "u1", false, std::nullopt, {plus(1)}),
       {},
       "Porota ještě hodnotí předchozí start. Chybí Plusový porotce 1.",
       Tone::Info},
  };
  for (const auto& c : cases) {
    auto view = base;
    view.set_aside = c.aside;
    EXPECT_EQ(stepReason(c.step, view), c.reason) << c.name;
    EXPECT_EQ(stepTone(c.step), c.tone) << c.name;
  }
  EXPECT_EQ(stepTone(step("e1", "pA", "k1", true)), Tone::Ok);
}

// The queue's blocked reason for a start without a panel is the short sentence, without the hint
// about who assigns panels.
TEST(ModeratorQueue, NoPanelStopsTheQueue) {
  FlowView view;
  view.next = {step("e1", "", "k1", false, "no_panel")};
  EXPECT_EQ(callBlockedReason(view), "Blok nemá porotu, další start nejde zavolat.");
}

// switchStep returns the single next step when it opens a category. switchReason then picks its
// sentence from the open category, the starts remaining in it and the panel's current start.
TEST(ModeratorQueue, SwitchingToANewCategory) {
  auto base = asideView();
  base.set_aside.clear();
  base.panels[0].category_waiting_on = {plus(2), tech(1)};

  struct Case {
    const char* name;
    shared::FlowStep step;
    std::optional<std::string> open;
    std::int64_t remaining;
    bool withCurrent;
    std::string reason;
  };
  // Ready with a named open category adds its confirmation; with none or an unnamed one, only the
  // second sentence remains. With 0 remaining, unconfirmed and judging use seat codes. With starts
  // remaining, the ordinary step reason with full labels is used. Other reasons fall back to the
  // step reason.
  const std::vector<Case> cases = {
      {"ready", opening(step("e8", "pA", "k2", true)), "k1", 0, false,
       "Kategorii potvrdila celá Porota A. Nová kategorie se nejdřív ukáže přes celý panel."},
      {"ready, nothing open", opening(step("e8", "pA", "k2", true)), std::nullopt, 0, false,
       "Nová kategorie se nejdřív ukáže přes celý panel."},
      {"ready, the open one unnamed", opening(step("e8", "pA", "k2", true)), "kx", 0, false,
       "Nová kategorie se nejdřív ukáže přes celý panel."},
      {"waiting for the confirmation",
       opening(step("e8", "pA", "k2", false, "category_not_confirmed", {plus(2), tech(1)})), "k1",
       0, false, "Až Porota A potvrdí kategorii Sólo. Chybí PP2 a TP1."},
      {"starts left to judge in the open category",
       opening(step("e8", "pA", "k2", false, "category_not_confirmed", {plus(2)})), "k1", 2, false,
       "Porota A ještě nepotvrdila kategorii Sólo. Chybí Plusový porotce 2."},
      {"the panel still judges", opening(step("e8", "pA", "k2", false, "panel_waiting", {plus(1)})),
       "k1", 0, true, "Až Porota A dohodnotí č. 7. Čeká se na PP1."},
      {"the panel still judges, no current",
       opening(step("e8", "pA", "k2", false, "panel_waiting", {plus(1), plus(2)})), "k1", 0, false,
       "Až Porota A dohodnotí předchozí start. Čeká se na PP1 a PP2."},
      {"anything else", opening(step("e8", "", "k2", false, "no_panel")), "k1", 0, false,
       "Blok nemá porotu, další start nejde zavolat. Porotu přidělí organizátor na stránce "
       "Poroty."},
  };
  for (const auto& c : cases) {
    auto view = base;
    view.panels[0].open_category = c.open;
    view.panels[0].remaining = c.remaining;
    if (c.withCurrent) view.panels[0].current = flowEntry("e7", "pA", "k1");
    view.next = {c.step};
    ASSERT_NE(switchStep(view), nullptr) << c.name;
    EXPECT_EQ(switchReason(*switchStep(view), view), c.reason) << c.name;
  }

  // A group of two never switches, even when its first step opens a category, and a step that
  // opens nothing never switches.
  auto two = base;
  two.next = {opening(step("e8", "pA", "k2", true)), step("e9", "pB", "k9", true)};
  EXPECT_EQ(switchStep(two), nullptr) << "a parallel group never switches";
  two.next = {step("e8", "pA", "k2", true)};
  EXPECT_EQ(switchStep(two), nullptr) << "it does not open a category";
}

// Typed text is trimmed and leading zeros are allowed. 0, empty, blank, negative or non-digit
// input parses as 0 and finds nothing. 99 parses but matches no entry. The third field is true for
// a start on the floor or currently judged by a panel.
TEST(ModeratorQueue, FindsAStartByItsNumber) {
  auto view = namedView();
  view.entries["e24"] = named(24, "Na ploše");
  view.entries["e25"] = named(25, "Porota ho hodnotí");
  view.last = {called("e24", "pA", "k1", {})};
  view.panels[1].current = flowEntry("e25", "pB", "k4");
  struct Case {
    std::string typed;
    StartByNumber found;
  };
  const std::vector<Case> cases = {
      {"0", {0, std::nullopt, false}},   {"", {0, std::nullopt, false}},
      {"   ", {0, std::nullopt, false}}, {"13", {13, "e13", false}},
      {" 24 ", {24, "e24", true}},       {"25", {25, "e25", true}},
      {"99", {99, std::nullopt, false}}, {"abc", {0, std::nullopt, false}},
      {"-13", {0, std::nullopt, false}}, {"013", {13, "e13", false}},
  };
  for (const auto& c : cases) EXPECT_EQ(startByNumber(view, c.typed), c.found) << c.typed;
}

// An unpaired place counts only as without a device, never also as not connected. Any problem sets
// the flag. Pairing that place again adds it to the not-connected count: 1 + 2 = 3.
TEST(ModeratorQueue, SummarisesThePlaces) {
  FlowView view;
  EXPECT_EQ(placesSummary(view), (PlacesSummary{"", false}));
  view.panels = {panel("pA", "A", 1, {"k1"}, "k1", 2, 1), panel("pB", "B", 2, {"k2"}, "k2", 1, 0)};
  EXPECT_EQ(placesSummary(view), (PlacesSummary{"vše připojeno", false}));
  view.panels[0].places[0].paired = false;
  view.panels[0].places[0].online = false;
  EXPECT_EQ(placesSummary(view), (PlacesSummary{"1 bez zařízení", true}));
  view.panels[0].places[1].online = false;
  view.panels[1].places[0].online = false;
  EXPECT_EQ(placesSummary(view), (PlacesSummary{"1 bez zařízení · 2 nepřipojeno", true}));
  view.panels[0].places[0].paired = true;
  EXPECT_EQ(placesSummary(view), (PlacesSummary{"3 nepřipojeno", true}));
}

// --------------------------------------------------------- the category ---

// Panel A judges k1 (č. 21 to 26); č. 21 and 22 done (22 DNF), č. 23 set
// aside, č. 24 on the floor, č. 25 next, č. 26 later; k2 starts at č. 41.
FlowView stripView() {
  // k1 lineup e21 to e26: e21 and e22 called (e22 DNF), e23 set aside, e24 called and on the floor
  // missing two seats, e25 next waiting on the same seats, e26 later.
  FlowView view;
  view.panels = {panel("pA", "Porota A", 1, {"k1", "k2"}, "k1", 2, 2, 2)};
  view.categories = {{"k1", "Sólo"}, {"k2", "Dua"}};
  for (int n = 21; n <= 26; ++n) view.entries["e" + std::to_string(n)] = named(n, "T");
  // These UTC times show as 10:10 and 10:25 in Prague in April.
  view.entries["e26"].planned_at = "2026-04-26T08:10:00Z";
  view.entries["e26"].expected_at = "2026-04-26T08:25:00Z";
  std::vector<shared::FlowEntry> k1;
  for (int n = 21; n <= 26; ++n) k1.push_back(flowEntry("e" + std::to_string(n), "pA", "k1"));
  k1[0].called_at_ms = 1;
  k1[1].called_at_ms = 2;
  k1[1].dnf = true;
  k1[2].set_aside = true;
  k1[3].called_at_ms = 3;
  view.lineup = std::map<std::string, std::vector<shared::FlowEntry>>{
      {"k1", k1}, {"k2", {flowEntry("e41", "pA", "k2")}}};
  view.last = {called("e24", "pA", "k1", {plus(1), tech(2)})};
  view.next = {step("e25", "pA", "k1", false, "panel_waiting", {plus(1), tech(2)})};
  view.set_aside = {asideStep(step("e23", "pA", "k1", false))};
  return view;
}

// Called starts off the floor are Done or Dnf. The start on the floor shows judged/total seats.
// The start after it is Next, and later ones show their expected time.
TEST(ModeratorCategory, TheStripStartByStart) {
  const auto view = stripView();
  EXPECT_EQ(currentCategory(view), "k1");
  const auto strip = stripOf(view);
  ASSERT_TRUE(strip.has_value());
  const std::vector<StripItem> expected = {
      {"e21", "21", StripState::Done, "✓", "č. 21, proběhlo"},
      {"e22", "22", StripState::Dnf, "DNF", "č. 22, nedokončeno"},
      {"e23", "23", StripState::Aside, "odl.", "č. 23, odloženo"},
      {"e24", "24", StripState::Floor, "2/4", "č. 24, na ploše, 2/4"},
      {"e25", "25", StripState::Next, "řada", "č. 25, na řadě"},
      {"e26", "26", StripState::Later, "10:25", "č. 26, později, 10:25"},
  };
  EXPECT_EQ(*strip, expected);
}

// A later start's note prefers expected_at, then planned_at, and is empty without either. An entry
// missing from the view shows "?".
TEST(ModeratorCategory, StripNotesOfLaterAndUnnamedStarts) {
  auto view = stripView();
  view.entries["e26"].expected_at.reset();
  EXPECT_EQ(stripOf(view)->back().note, "10:10") << "planned when not expected";
  view.entries["e26"].planned_at.reset();
  EXPECT_EQ(stripOf(view)->back(),
            (StripItem{"e26", "26", StripState::Later, "", "č. 26, později"}));
  view.entries.erase("e26");
  EXPECT_EQ(stripOf(view)->back(), (StripItem{"e26", "?", StripState::Later, "", "č. ?, později"}));
  // A DNF start on the floor shows DNF instead of its judged count.
  view.last[0].dnf = true;
  EXPECT_EQ(stripOf(view)->at(3),
            (StripItem{"e24", "24", StripState::Floor, "DNF", "č. 24, na ploše, DNF"}));
}

// Without a lineup there is no strip, the lineup is empty, and no start counts as first or last.
// Facts then fall back on the opening start alone: count 1, with a single number as the range.
TEST(ModeratorCategory, AnOlderServerWithoutLineupHasNoStrip) {
  auto view = stripView();
  view.lineup.reset();
  EXPECT_EQ(stripOf(view), std::nullopt);
  EXPECT_TRUE(lineupOf(view, std::string("k1")).empty());
  EXPECT_FALSE(isFirstOfCategory(view.next[0], view));
  EXPECT_FALSE(isLastOfCategory(view.next[0], view));
  // The call sentence still reads, without "první start kategorie".
  view.next = {opening(step("e41", "pA", "k2", true))};
  view.entries["e41"] = named(41, "Nová");
  EXPECT_EQ(callSentence(view), "Na plochu půjde č. 41 Nová.");
  // And the facts of a new category fall back on the opening start alone.
  const auto facts = newCategoryFacts(view.next[0], view);
  EXPECT_EQ(facts.count, 1);
  EXPECT_EQ(facts.range, "č. 41");
  // No category at all: no strip either.
  EXPECT_EQ(stripOf(FlowView{}), std::nullopt);
}

// When the floor is empty, none remain, and the next start opens a different category than the
// open one, a New item is appended as the boundary.
TEST(ModeratorCategory, TheBoundaryOfTheNextCategory) {
  auto view = stripView();
  view.entries["e41"] = named(41, "Nová");
  view.last.clear();
  view.panels[0].remaining = 0;
  view.next = {opening(step("e41", "pA", "k2", true))};
  // The floor is empty and the open category is still k1: its strip ends in
  // the boundary.
  auto strip = stripOf(view);
  ASSERT_TRUE(strip);
  EXPECT_EQ(strip->back(),
            (StripItem{"e41", "41", StripState::New, "nová", "č. 41, první start nové kategorie"}));
  EXPECT_EQ(callSentence(view), "Na plochu půjde č. 41 Nová, první start kategorie.");

  // A start restored from an earlier category, called while another is open,
  // differs in category but opens nothing: no boundary.
  view.next = {step("e41", "pA", "k2", true)};
  strip = stripOf(view);
  ASSERT_TRUE(strip);
  EXPECT_NE(strip->back().state, StripState::New);

  // A next start that opens the strip's own category (a category restored)
  // has no boundary either.
  view.next = {opening(step("e26", "pA", "k1", true))};
  strip = stripOf(view);
  ASSERT_TRUE(strip);
  EXPECT_EQ(strip->size(), 6u);
  EXPECT_EQ(strip->back().state, StripState::Next);
}

// The category of the start on the floor comes first. When the floor is empty, the panel's open
// category is used, then the next start's category, and with neither there is no current category.
TEST(ModeratorCategory, TheCurrentCategory) {
  auto view = stripView();
  EXPECT_EQ(currentCategory(view), "k1");
  view.last.clear();
  view.panels[0].open_category = "k2";  // after a switch the floor is empty
  EXPECT_EQ(currentCategory(view), "k2");
  view.panels[0].open_category.reset();
  EXPECT_EQ(currentCategory(view), "k1") << "the next start's own";
  view.next.clear();
  EXPECT_EQ(currentCategory(view), std::nullopt);
}

// k1 is not first because some of its lineup has been called. e26 ends k1's lineup, so it is last.
// A lineup of one has a first but no last.
TEST(ModeratorCategory, FirstAndLastOfACategory) {
  auto view = stripView();
  const auto first = flowEntry("e21", "pA", "k1");
  const auto last = flowEntry("e26", "pA", "k1");
  EXPECT_FALSE(isFirstOfCategory(first, view)) << "a start of the lineup has been called";
  EXPECT_TRUE(isLastOfCategory(last, view));
  EXPECT_FALSE(isLastOfCategory(first, view));
  const auto only = flowEntry("e41", "pA", "k2");
  EXPECT_TRUE(isFirstOfCategory(only, view));
  EXPECT_FALSE(isLastOfCategory(only, view)) << "a lineup of one has no last";
}

// The total is the panel's plus and tech judges (2 + 2 = 4), and judged is the total minus the
// missing seats. For an unknown panel the total is the missing count. With a total of 1 and 2
// missing, the result clamps at 0.
TEST(ModeratorCategory, JudgedSeatsOfAStartOnTheFloor) {
  const auto view = stripView();
  EXPECT_EQ(judgedOf(view.last[0], view), (Judged{2, 4}));
  EXPECT_EQ(judgedOf(called("x", "gone", "k1", {plus(1), plus(2)}), view), (Judged{0, 2}));
  auto small = view;
  small.panels[0].plus_judges = 1;
  small.panels[0].tech_judges = 0;
  EXPECT_EQ(judgedOf(small.last[0], small), (Judged{0, 1})) << "never below 0";
}

// Empty floor: nothing. DNF: Mute. While judging, the done count is shown only for a single start,
// and a DNF start's missing seats are ignored. Once all are judged with none remaining in the
// panel's open category, the confirmation appears: all confirmed in the main line, otherwise as a
// Warn second line (4 − 1 = 3).
TEST(ModeratorCategory, TheHeadOfTheFloor) {
  const auto one = [](std::vector<shared::FlowCalled> floor, std::int64_t remaining,
                      std::vector<shared::Seat> unconfirmed, std::string open = "k1") {
    auto view = stripView();
    view.last = std::move(floor);
    view.panels[0].remaining = remaining;
    view.panels[0].open_category = open;
    view.panels[0].category_waiting_on = std::move(unconfirmed);
    return floorSummary(view);
  };
  using S = FloorSummary;
  EXPECT_EQ(one({}, 0, {}), std::nullopt);
  EXPECT_EQ(one({called("e24", "pA", "k1", {plus(1)}, true)}, 0, {}),
            (S{Tone::Mute, "Nedokončeno (DNF)", std::nullopt, std::nullopt}));
  EXPECT_EQ(one({called("e24", "pA", "k1", {plus(1), tech(2)})}, 2, {}),
            (S{Tone::Info, "Hodnotí se · 2 ze 4 hotovo", std::nullopt, std::nullopt}));
  EXPECT_EQ(one({called("e24", "pA", "k1", {plus(1)}), called("e25", "pA", "k1", {})}, 2, {}),
            (S{Tone::Info, "Hodnotí se", std::nullopt, std::nullopt}));
  EXPECT_EQ(one({called("e24", "pA", "k1", {plus(1)}, true), called("e25", "pA", "k1", {})}, 2, {}),
            (S{Tone::Ok, "Ohodnoceno", std::nullopt, std::nullopt}))
      << "a DNF start's missing seats wait on nothing";
  EXPECT_EQ(one({called("e26", "pA", "k1", {})}, 0, {}),
            (S{Tone::Ok, "Ohodnoceno · kategorii potvrdili všichni", std::nullopt, std::nullopt}));
  EXPECT_EQ(one({called("e26", "pA", "k1", {})}, 0, {plus(2)}),
            (S{Tone::Ok, "Ohodnoceno", Tone::Warn, "Kategorii potvrdili 3 ze 4"}));
  EXPECT_EQ(one({called("e26", "pA", "k1", {})}, 0, {plus(1), plus(2), tech(1), tech(2)}),
            (S{Tone::Ok, "Ohodnoceno", Tone::Warn, "Kategorii potvrdili 0 ze 4"}));
  EXPECT_EQ(one({called("e24", "pA", "k1", {})}, 2, {plus(2)}),
            (S{Tone::Ok, "Ohodnoceno", std::nullopt, std::nullopt}))
      << "starts left to call: no confirmation yet";
  EXPECT_EQ(one({called("e26", "pA", "k1", {})}, 0, {plus(2)}, "k2"),
            (S{Tone::Ok, "Ohodnoceno", std::nullopt, std::nullopt}))
      << "the panel has another category open";
}

// place() here takes a seat, a paired flag and an online flag. Squares keep the panel's place
// order.
TEST(ModeratorCategory, SeatSquares) {
  auto base = stripView();
  base.panels[0].places = {place(plus(1), true, true), place(plus(2), true, false),
                           place(tech(1), false, false), place(tech(2), true, true)};
  struct Case {
    const char* name;
    std::optional<shared::FlowCalled> floor;
    std::int64_t remaining;
    std::vector<shared::Seat> panelWaiting;
    std::vector<shared::Seat> unconfirmed;
    std::vector<std::pair<SeatState, std::string>> squares;
  };
  // With no floor start or a DNF one, seats are Free with their device word. While judging, the
  // floor start's missing seats are Wait and the rest are Done. Confirmation words appear only
  // once the panel waits on nothing and none remain.
  const std::vector<Case> cases = {
      {"no start on the floor",
       std::nullopt,
       2,
       {},
       {},
       {{SeatState::Free, "Připraveno"},
        {SeatState::Free, "Nepřipojeno"},
        {SeatState::Free, "Bez zařízení"},
        {SeatState::Free, "Připraveno"}}},
      {"a DNF start",
       called("e24", "pA", "k1", {plus(1)}, true),
       2,
       {plus(1)},
       {},
       {{SeatState::Free, "Připraveno"},
        {SeatState::Free, "Nepřipojeno"},
        {SeatState::Free, "Bez zařízení"},
        {SeatState::Free, "Připraveno"}}},
      {"judging",
       called("e24", "pA", "k1", {plus(1), tech(2)}),
       2,
       {plus(1), tech(2)},
       {},
       {{SeatState::Wait, "Hodnotí"},
        {SeatState::Done, "Odesláno"},
        {SeatState::Done, "Odesláno"},
        {SeatState::Wait, "Hodnotí"}}},
      {"confirming the category",
       called("e26", "pA", "k1", {}),
       0,
       {},
       {plus(2), tech(1)},
       {{SeatState::Done, "Potvrdil"},
        {SeatState::Unconf, "Nepotvrdil"},
        {SeatState::Unconf, "Nepotvrdil"},
        {SeatState::Done, "Potvrdil"}}},
      {"the last start judged, an earlier one still missing a seat",
       called("e26", "pA", "k1", {}),
       0,
       {plus(1)},
       {plus(2)},
       {{SeatState::Done, "Odesláno"},
        {SeatState::Done, "Odesláno"},
        {SeatState::Done, "Odesláno"},
        {SeatState::Done, "Odesláno"}}},
  };
  for (const auto& c : cases) {
    auto view = base;
    view.panels[0].remaining = c.remaining;
    view.panels[0].waiting_on = c.panelWaiting;
    view.panels[0].category_waiting_on = c.unconfirmed;
    const auto squares = seatSquares(view, "pA", c.floor ? &*c.floor : nullptr);
    ASSERT_EQ(squares.size(), c.squares.size()) << c.name;
    for (std::size_t i = 0; i < squares.size(); ++i) {
      EXPECT_EQ(squares[i].state, c.squares[i].first) << c.name << " " << i;
      EXPECT_EQ(squares[i].word, c.squares[i].second) << c.name << " " << i;
    }
  }
  // A square holds the seat code, the full label, the state, the word, and a device word of
  // "online", "offline" or "none". An unknown panel yields no squares.
  const auto squares = seatSquares(base, "pA", nullptr);
  EXPECT_EQ(squares[1],
            (SeatSquare{"PP2", "Plusový porotce 2", SeatState::Free, "Nepřipojeno", "offline"}));
  EXPECT_EQ(squares[2].device, "none");
  EXPECT_EQ(squares[3].code, "TP2");
  EXPECT_EQ(squares[0].device, "online");
  EXPECT_TRUE(seatSquares(base, "gone", nullptr).empty());
}

// Panel A at table 3 opens k2 (č. 41 to 46) after k1.
FlowView newCategoryView() {
  // e41 is planned at 08:00Z and expected at 08:12Z, and e46 is planned at 08:30Z. 720 s of delay
  // is 12 min.
  FlowView view;
  view.panels = {panel("pA", "Porota A", 3, {"k1", "k2", "k3"}, "k1", 2, 1, 0)};
  view.categories = {{"k1", "Sólo"}, {"k2", "Dua mini"}};
  std::vector<shared::FlowEntry> k2;
  for (int n = 41; n <= 46; ++n) {
    const std::string id = "e" + std::to_string(n);
    view.entries[id] = named(n, "Start " + std::to_string(n), "TJ Sokol");
    k2.push_back(flowEntry(id, "pA", "k2"));
  }
  view.entries["e41"].title = "Labutě";
  view.entries["e41"].planned_at = "2026-04-26T08:00:00Z";
  view.entries["e41"].expected_at = "2026-04-26T08:12:00Z";
  view.entries["e46"].planned_at = "2026-04-26T08:30:00Z";
  view.delay_seconds = 720;
  view.lineup = std::map<std::string, std::vector<shared::FlowEntry>>{{"k2", k2}};
  view.next = {opening(step("e41", "pA", "k2", true))};
  return view;
}

// k2 is the 2nd of pA's three categories. The range spans the first and last numbers with an en
// dash. The time row shows the planned span, the expected start and the delay. Entries without
// check-in problems count as checked in.
TEST(ModeratorCategory, FactsOfANewCategory) {
  const auto view = newCategoryView();
  const NewCategoryFacts expected{
      "Dua mini",
      "Nová kategorie · 2. z 3",
      6,
      "č. 41\u201346",
      {{"Porota", "Porota A · Stůl 3 · všechna 3 místa připojena"},
       {"První", "č. 41 Labutě · TJ Sokol"},
       {"Čas", "plán 10:00\u201310:30 · předpoklad 10:12 (skluz 12 min)"},
       {"Prezence", "6 ze 6 startů odbaveno"}}};
  EXPECT_EQ(newCategoryFacts(view.next[0], view), expected);
}

TEST(ModeratorCategory, FactsOfANewCategoryRowByRow) {
  const auto rowOf = [](const NewCategoryFacts& facts, const std::string& label) {
    for (const auto& [l, value] : facts.rows) {
      if (l == label) return std::optional<std::string>(value);
    }
    return std::optional<std::string>();
  };
  struct Case {
    const char* name;
    std::function<void(FlowView&)> change;
    std::string label;
    std::optional<std::string> value;
  };
  // The panel row's wording follows the place count. Only paired and online places count as
  // connected, and the row disappears without a panel. The team is omitted when it equals the
  // title. A delay under 60 s is not shown. Without the first start's plan the time row
  // disappears. Check-in lists at most three starts, then "…".
  const std::vector<Case> cases = {
      {"one place", [](FlowView& v) { v.panels[0].places.resize(1); }, "Porota",
       "Porota A · Stůl 3 · místo připojeno"},
      {"five places",
       [](FlowView& v) {
         v.panels[0].places.push_back(place(tech(2), true, true));
         v.panels[0].places.push_back(place(tech(3), true, true));
       },
       "Porota", "Porota A · Stůl 3 · všech 5 míst připojeno"},
      {"some not connected",
       [](FlowView& v) {
         v.panels[0].places[0].online = false;
         v.panels[0].places[1].paired = false;
         v.panels[0].places[1].online = false;
       },
       "Porota", "Porota A · Stůl 3 · připojeno 1 z 3 míst"},
      {"no places", [](FlowView& v) { v.panels[0].places.clear(); }, "Porota", "Porota A · Stůl 3"},
      {"no panel", [](FlowView& v) { v.panels.clear(); }, "Porota", std::nullopt},
      {"team equal to the title", [](FlowView& v) { v.entries["e41"].team = "Labutě"; }, "První",
       "č. 41 Labutě"},
      {"the first start unnamed", [](FlowView& v) { v.entries.erase("e41"); }, "První",
       std::nullopt},
      {"a small delay is not told", [](FlowView& v) { v.delay_seconds = 59; }, "Čas",
       "plán 10:00\u201310:30 · předpoklad 10:12"},
      {"on time", [](FlowView& v) { v.entries["e41"].expected_at.reset(); }, "Čas",
       "plán 10:00\u201310:30"},
      {"the last start without a plan", [](FlowView& v) { v.entries["e46"].planned_at.reset(); },
       "Čas", "plán 10:00 · předpoklad 10:12 (skluz 12 min)"},
      {"the first start without a plan", [](FlowView& v) { v.entries["e41"].planned_at.reset(); },
       "Čas", std::nullopt},
      {"check-in signals",
       [](FlowView& v) {
         v.entries["e42"].checkin = "problem";
         v.entries["e44"].checkin = "pending";
       },
       "Prezence", "4 ze 6 startů odbaveno · č. 42 k řešení, č. 44 neodbaveno"},
      {"more than three signals",
       [](FlowView& v) {
         for (const char* id : {"e41", "e42", "e43", "e45"}) v.entries[id].checkin = "pending";
       },
       "Prezence",
       "2 ze 6 startů odbaveno · č. 41 neodbaveno, č. 42 neodbaveno, č. 43 neodbaveno …"},
      {"a start the view does not name", [](FlowView& v) { v.entries.erase("e43"); }, "Prezence",
       std::nullopt},
  };
  for (const auto& c : cases) {
    auto view = newCategoryView();
    c.change(view);
    EXPECT_EQ(rowOf(newCategoryFacts(view.next[0], view), c.label), c.value) << c.name;
  }

  // When the category has no name and is not in the panel's list, both name and position fall
  // back. Without entries the range is empty, but the count still comes from the lineup.
  auto view = newCategoryView();
  view.categories.erase("k2");
  view.panels[0].categories = {"k1"};
  auto facts = newCategoryFacts(view.next[0], view);
  EXPECT_EQ(facts.name, "Nová kategorie");
  EXPECT_EQ(facts.position, "Nová kategorie");
  view.entries.clear();
  facts = newCategoryFacts(view.next[0], view);
  EXPECT_EQ(facts.range, "");
  EXPECT_EQ(facts.count, 6);
  EXPECT_EQ(facts.rows.size(), 1u) << "only the panel";
}

// ------------------------------------------------------ the view choice ---

class TempDir {
 public:
  // g_dir_make_tmp creates a uniquely named directory. The returned string is copied into path_
  // and then freed with g_free.
  TempDir() {
    char* dir = g_dir_make_tmp("velto-prefs-XXXXXX", nullptr);
    path_ = dir;
    g_free(dir);
  }
  // Removes the directory and everything written under it.
  ~TempDir() { std::filesystem::remove_all(path_); }
  // Only builds the path; nothing is created on disk.
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// A choice set through one store is read back by a store opened on the same path. The nested
// config directories are created with owner-only permissions.
TEST(ModeratorViewModeTest, RemembersTheChoiceOnTheDevice) {
  TempDir dir;
  const std::string path = dir.file("config/velto-hall/preferences.ini");
  {
    platform::KeyFilePreferences store(path);
    ViewModeChoice choice(store);
    EXPECT_EQ(choice.mode(), ModeratorViewMode::Floor) << "nothing stored";
    choice.set(ModeratorViewMode::Category);
    EXPECT_EQ(choice.mode(), ModeratorViewMode::Category);
  }
  platform::KeyFilePreferences again(path);
  EXPECT_EQ(readViewMode(again), ModeratorViewMode::Category);
  EXPECT_EQ(again.get(VIEW_MODE_KEY), "category");
  EXPECT_EQ(std::filesystem::status(dir.file("config/velto-hall")).permissions() &
                std::filesystem::perms::all,
            std::filesystem::perms::owner_all);

  ViewModeChoice choice(again);
  choice.set(ModeratorViewMode::Floor);
  EXPECT_EQ(readViewMode(again), ModeratorViewMode::Floor);
  EXPECT_EQ(again.get(VIEW_MODE_KEY), "floor");
}

// Only the exact lowercase "category" reads as Category. Any other value, including the empty
// string and "Category", reads as Floor.
TEST(ModeratorViewModeTest, AnythingButCategoryReadsAsFloor) {
  TempDir dir;
  platform::KeyFilePreferences store(dir.file("preferences.ini"));
  for (const char* stored : {"focus", "", "Category", "floor"}) {
    ASSERT_TRUE(store.set(VIEW_MODE_KEY, stored));
    EXPECT_EQ(readViewMode(store), ModeratorViewMode::Floor) << stored;
  }
  ASSERT_TRUE(store.set(VIEW_MODE_KEY, "category"));
  EXPECT_EQ(readViewMode(store), ModeratorViewMode::Category);

  // A damaged file reads as nothing stored, and the next choice replaces it.
  std::ofstream(dir.file("preferences.ini")) << "\x01[[[ not a key file";
  EXPECT_EQ(readViewMode(store), ModeratorViewMode::Floor);
  ViewModeChoice choice(store);
  choice.set(ModeratorViewMode::Category);
  EXPECT_EQ(readViewMode(store), ModeratorViewMode::Category);
}

// With a directory where the file should be, writing returns false. The choice still holds in
// memory, but a fresh choice reads Floor.
TEST(ModeratorViewModeTest, AFailedWriteIsIgnoredAndTheChoiceHolds) {
  TempDir dir;
  // The store's place is taken by a directory: nothing can be read or written.
  const std::string path = dir.file("taken");
  std::filesystem::create_directory(path);
  platform::KeyFilePreferences store(path);
  ViewModeChoice choice(store);
  EXPECT_EQ(choice.mode(), ModeratorViewMode::Floor);
  choice.set(ModeratorViewMode::Category);
  EXPECT_EQ(choice.mode(), ModeratorViewMode::Category);
  EXPECT_FALSE(store.set(VIEW_MODE_KEY, "category"));
  EXPECT_EQ(ViewModeChoice(store).mode(), ModeratorViewMode::Floor) << "reopened: not stored";
}

// Setting the view mode leaves other keys unchanged. A value with "=" and ";" reads back
// unchanged, and a missing key reads as nullopt.
TEST(ModeratorViewModeTest, KeepsOtherPreferences) {
  TempDir dir;
  platform::KeyFilePreferences store(dir.file("preferences.ini"));
  ASSERT_TRUE(store.set("other", "value with = and ; signs"));
  ASSERT_TRUE(store.set(VIEW_MODE_KEY, "category"));
  EXPECT_EQ(store.get("other"), "value with = and ; signs");
  EXPECT_EQ(store.get("missing"), std::nullopt);
}

}  // namespace
