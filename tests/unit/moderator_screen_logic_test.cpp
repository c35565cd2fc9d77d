/*
 * Checks the presentation logic behind the moderator's screen. From a FlowView and a
 * ModeratorInput it expects button looks, floor and next-zone chips, strip and list rows, sheet
 * and dialog words, and the layout choice. Every test starts from floor(), a one-panel scene, and
 * changes only the fields its case needs, so each expected text can be traced back to that scene.
 * input() builds the per-frame device state that moderatorActions reads alongside the view:
 * whether a request is in flight, which key started it, whether this device may advance, and which
 * entry is being previewed.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "fakes/device_zone.hpp"
#include "flow_fixture.hpp"
#include "screens/moderator/moderator_screen_logic.hpp"

using namespace velto;
using namespace velto::screens;
using namespace velto::testing;
using shared::FlowView;
using shared::Tone;

namespace {

// Panel A at table 1 judges "Junioři" (k1) then "Senioři" (k2) with two plus
// seats and one technical seat; č. 12 is on the floor, č. 13 next and ready,
// č. 14 set aside.
FlowView floor() {
  // Built fresh on each call, so every test mutates its own copy and no case leaks into another.
  FlowView v;
  // An advancer of "moderator" is what makes mayAdvanceFor("moderator", v) true; with any other
  // advancer every calling button hides.
  v.advancer = "moderator";
  v.categories = {{"k1", "Junioři"}, {"k2", "Senioři"}};
  v.panels = {panel("pA", "Porota A", 1, {"k1", "k2"}, "k1", 2, 1)};
  // Bibs 11 to 16 give six entries. The list test expects "6 startů" and six rows from exactly
  // this range, with "Klub" as the team shown beside each title.
  for (int n = 11; n <= 16; ++n) {
    v.entries["e" + std::to_string(n)] = named(n, "Start " + std::to_string(n), "Klub");
  }
  std::vector<shared::FlowEntry> lineup;
  // Every lineup entry sits in k1 under panel pA, so the strip holds one category of six starts;
  // k2 has no lineup until a test adds one.
  for (int n = 11; n <= 16; ++n) lineup.push_back(flowEntry("e" + std::to_string(n), "pA", "k1"));
  // Only č. 11 and č. 12 carry a call time. The list test expects č. 11 to read as done ("hotovo
  // 1") and č. 12, which is also in last, as on the floor.
  lineup[0].called_at_ms = 1;
  lineup[1].called_at_ms = 2;
  v.lineup = std::map<std::string, std::vector<shared::FlowEntry>>{{"k1", lineup}};
  // Plus seat 2 still owes a score: three seats with one waiting gives the "2 ze 3 hotovo" floor
  // chip and the Live floor dot.
  v.last = {called("e12", "pA", "k1", {plus(2)})};
  // The ready next step drives the primary label "Zavolat č. 13" and the announcement sentence.
  v.next = {step("e13", "pA", "k1", true)};
  // One set-aside start gives "Odložené (1)". Because the next step is ready, it does not hold the
  // queue, so the list button stays plain.
  v.set_aside = {asideStep(step("e14", "pA", "k1", true))};
  return v;
}

// Takes the called start by value and returns it with its lane set, so a test can place starts in
// lanes inside a braced list.
shared::FlowCalled calledIn(shared::FlowCalled c, std::int64_t lane) {
  c.lane = lane;
  return c;
}

// The defaults describe an idle device that may advance and is not previewing. mayAdvance and
// preview come last because most tests only override busy and pressed.
ModeratorInput input(bool busy = false, std::optional<std::string> pressed = std::nullopt,
                     bool mayAdvance = true, std::optional<std::string> preview = std::nullopt) {
  ModeratorInput in;
  in.mayAdvance = mayAdvance;
  in.busy = busy;
  // pressed is the key of the button that started the request in flight, in the form keyHolds
  // compares, such as "call", "other" or "again:e12".
  in.pressed = std::move(pressed);
  in.preview = std::move(preview);
  return in;
}

// ---------------------------------------------------------------- holds ---

TEST(ModeratorScreenHolds, AKeyHoldsOnlyWhileBusyAndWhenItWasPressed) {
  // Pairs busy and the pressed key with one button's key and whether that button should show as
  // working.
  struct Case {
    bool busy;
    std::optional<std::string> pressed;
    std::string key;
    bool holds;
  };
  // While busy with nothing pressed, only the plain call key holds and no entry-specific key does.
  // With a key pressed, only an exact match holds, so "again:e12" never holds "again:e13". When
  // idle, nothing holds.
  const std::vector<Case> cases = {
      {false, "call", "call", false},
      {true, "call", "call", true},
      {true, "call", "other", false},
      {true, std::nullopt, "call", true},  // a call read back from the outbox
      {true, std::nullopt, "again:e12", false},
      {true, "again:e12", "again:e12", true},
      {true, "again:e12", "again:e13", false},
  };
  for (const auto& c : cases) {
    // The streamed values name the failing case, which the loop alone would not.
    EXPECT_EQ(keyHolds(c.busy, c.pressed, c.key), c.holds)
        << c.busy << " " << c.pressed.value_or("-") << " " << c.key;
  }
}

TEST(ModeratorScreenActions, AReadyStartIsCalledFromThePrimaryHeroButton) {
  // With the default input the device is idle and may advance, so every button is shown and the
  // call button is the solid one.
  const auto a = moderatorActions(floor(), input());
  EXPECT_TRUE(a.call.shown);
  EXPECT_TRUE(a.call.primary);
  EXPECT_EQ(a.call.icon, "megaphone");
  EXPECT_EQ(a.call.label, "Zavolat č. 13");
  EXPECT_FALSE(a.call.disabled);
  // An enabled call button carries no reason text.
  EXPECT_EQ(a.call.reason, "");
  // The sentence joins the bib and the title of the next start. The new-category test shows it is
  // nullopt when the button switches category instead.
  EXPECT_EQ(a.sentence, std::optional<std::string>("Na plochu půjde č. 13 Start 13."));
  // With one start on the floor and no lanes, call-again targets that start directly, so entry is
  // set; with two lanes it turns into a chooser with no entry.
  EXPECT_EQ(a.again.label, "Zavolat znovu č. 12");
  EXPECT_EQ(a.again.entry, "e12");
  EXPECT_EQ(a.aside.label, "Odložit č. 13");
  EXPECT_EQ(a.other.label, "Zavolat jiný start");
  EXPECT_EQ(a.asideList.label, "Odložené (1)");
  EXPECT_EQ(a.asideList.icon, "pause-circle");
  EXPECT_FALSE(a.asideList.primary);
  // No place in floor() is marked offline or unpaired, so the panels button reports everything
  // connected; the panels test shows the counting wording.
  EXPECT_EQ(a.panels.label, "Poroty · vše připojeno");
  EXPECT_EQ(a.panels.icon, "users");
}

TEST(ModeratorScreenActions, WhileBusyOnlyThePressedButtonWorksAndTheRestWait) {
  // For each pressed key, which of the four buttons should show as working while a request is in
  // flight.
  struct Case {
    std::optional<std::string> pressed;
    bool call, again, aside, other;
  };
  // No press and a "now:eNN" press from the set-aside sheet both light the call button. Every
  // other key lights only its own button.
  const std::vector<Case> cases = {
      {"call", true, false, false, false},      {std::nullopt, true, false, false, false},
      {"now:e14", true, false, false, false},  // the set-aside sheet closed itself
      {"again:e12", false, true, false, false}, {"aside:e13", false, false, true, false},
      {"other", false, false, false, true},
  };
  for (const auto& c : cases) {
    // busy is true for every case, so exactly one button works and the rest must wait.
    const auto a = moderatorActions(floor(), input(true, c.pressed));
    const std::string why = c.pressed.value_or("nothing pressed");
    EXPECT_EQ(a.call.working, c.call) << why;
    EXPECT_EQ(a.again.working, c.again) << why;
    EXPECT_EQ(a.aside.working, c.aside) << why;
    EXPECT_EQ(a.other.working, c.other) << why;
    // Each button is disabled exactly when it is not working, so a second request cannot start
    // while one is pending.
    for (const ButtonLook* b : {&a.call, &a.again, &a.aside, &a.other}) {
      EXPECT_EQ(b->disabled, !b->working) << why << " " << b->label;
    }
    EXPECT_EQ(a.call.reason, "") << "a reason from before the call is stale";
  }
  // Each working button swaps in its own in-progress label.
  EXPECT_EQ(moderatorActions(floor(), input(true, "call")).call.workingLabel, "Volá se");
  EXPECT_EQ(moderatorActions(floor(), input(true, "again:e12")).again.workingLabel,
            "Volá se znovu");
  EXPECT_EQ(moderatorActions(floor(), input(true, "aside:e13")).aside.workingLabel, "Odkládá se");
}

TEST(ModeratorScreenActions, ADeviceThatDoesNotAdvanceGetsNoAction) {
  // mayAdvance false models a device that only watches the flow.
  const auto a = moderatorActions(floor(), input(false, std::nullopt, false));
  EXPECT_FALSE(a.call.shown);
  EXPECT_FALSE(a.again.shown);
  EXPECT_FALSE(a.aside.shown);
  EXPECT_FALSE(a.other.shown);
  // No category switches either. Only the read-only set-aside list and the panels button remain.
  EXPECT_TRUE(a.switches.empty());
  EXPECT_TRUE(a.asideList.shown);
  EXPECT_TRUE(a.panels.shown);
  FlowView v = floor();
  // mayAdvanceFor compares the device's function with the view's advancer; here an empty function
  // does not match.
  EXPECT_TRUE(mayAdvanceFor("moderator", v));
  v.advancer = "head_judge";
  EXPECT_FALSE(mayAdvanceFor("moderator", v));
  EXPECT_FALSE(mayAdvanceFor("", v));
}

TEST(ModeratorScreenActions, AStartSetAsideThatHoldsTheQueueTakesTheSolidButton) {
  // The next step belongs to k2 and waits on confirmation of k1, while č. 14 of k1 still sits
  // aside. The set-aside start is what holds the queue.
  FlowView v = floor();
  v.set_aside = {asideStep(step("e14", "pA", "k1", true))};
  // Not ready, with reason category_not_confirmed and plus seat 1 still owing a confirmation.
  v.next = {step("e21", "pA", "k2", false, "category_not_confirmed", {plus(1)})};
  const auto a = moderatorActions(v, input());
  EXPECT_FALSE(a.call.primary);
  EXPECT_TRUE(a.call.disabled);
  // The reason names the set-aside bibs that must be called or struck before the next category.
  EXPECT_EQ(a.call.reason, "Nejdřív zavolejte odložené starty č. 14, nebo je přeškrtněte.");
  // The set-aside list button takes over as primary, with a warning icon and a label saying it
  // holds the category.
  EXPECT_TRUE(a.asideList.primary);
  EXPECT_EQ(a.asideList.label, "Odložené (1) · drží kategorii");
  EXPECT_EQ(a.asideList.icon, "triangle-alert");
  EXPECT_FALSE(a.asideListWarn) << "a solid button needs no warn ink";
  // A device that may not advance gets the same warning only as ink on a plain button.
  const auto watching = moderatorActions(v, input(false, std::nullopt, false));
  EXPECT_FALSE(watching.asideList.primary);
  EXPECT_TRUE(watching.asideListWarn);
}

TEST(ModeratorScreenActions, ANewCategoryIsShownBeforeItsSwitch) {
  FlowView v = floor();
  // Clearing the set-aside start removes the block tested above and leaves only the confirmation.
  v.set_aside.clear();
  // Wrapped in opening, the step is expected to turn the call button into a category switch.
  v.next = {opening(step("e21", "pA", "k2", false, "category_not_confirmed", {plus(1)}))};
  // Panel A has nothing left in k1 and plus seat 1 has not confirmed it; the reason turns this
  // into "Chybí PP1".
  v.panels[0].remaining = 0;
  v.panels[0].category_waiting_on = {plus(1)};
  v.entries["e21"] = named(21, "Orion");
  auto a = moderatorActions(v, input());
  EXPECT_EQ(a.call.label, "Přejít na novou kategorii");
  EXPECT_EQ(a.call.icon, "lock");
  EXPECT_TRUE(a.call.disabled);
  EXPECT_EQ(a.call.reason, "Až Porota A potvrdí kategorii Junioři. Chybí PP1.");
  // No announcement sentence while the button switches category instead of calling a start.
  EXPECT_EQ(a.sentence, std::nullopt);

  // Once the step is ready, unblocked and no seat is waiting, the switch unlocks with an arrow
  // icon and says the category first shows across the whole panel.
  v.next[0].ready = true;
  v.next[0].blocked.reset();
  v.panels[0].category_waiting_on.clear();
  a = moderatorActions(v, input());
  EXPECT_EQ(a.call.icon, "arrow-right");
  EXPECT_FALSE(a.call.disabled);
  EXPECT_EQ(a.call.reason,
            "Kategorii potvrdila celá Porota A. Nová kategorie se nejdřív ukáže přes celý panel.");
  // Not previewing yet, because the input names no preview.
  EXPECT_FALSE(a.previewing);

  // The preview "e21" matches the ready opening step. The call button hides, "other" becomes a
  // back button, and a separate switchNow button appears.
  a = moderatorActions(v, input(false, std::nullopt, true, "e21"));
  EXPECT_TRUE(a.previewing);
  EXPECT_FALSE(a.call.shown);
  EXPECT_TRUE(a.otherIsBack);
  EXPECT_EQ(a.other.label, "Zpět na Na řadě");
  EXPECT_EQ(a.other.icon, "undo-2");
  EXPECT_FALSE(a.other.disabled);
  EXPECT_EQ(a.aside.label, "Odložit č. 21");
  // Setting aside stays disabled during the preview.
  EXPECT_TRUE(a.aside.disabled);
  EXPECT_TRUE(a.switchNow.shown);
  EXPECT_EQ(a.switchNow.label, "Přejít do kategorie");
  EXPECT_EQ(a.switchNowLine, "Porota A dostane kategorii na tablety; plocha se vyprázdní.");
  // switchNow follows the same busy rule as the other buttons: the "switch" key makes it working,
  // and any other pending key disables it.
  EXPECT_TRUE(moderatorActions(v, input(true, "switch", true, "e21")).switchNow.working);
  EXPECT_TRUE(moderatorActions(v, input(true, "call", true, "e21")).switchNow.disabled);

  // The preview ends by itself once the step is another start or not ready.
  EXPECT_FALSE(previewingFor(v, true, std::string("e99")));
  v.next[0].ready = false;
  EXPECT_FALSE(previewingFor(v, true, std::string("e21")));
}

TEST(ModeratorScreenActions, AStartWithoutAPanelCannotBeSetAside) {
  // An empty panel id with reason no_panel refuses both setting aside and calling, each with its
  // own reason naming the missing panel.
  FlowView v = floor();
  v.next = {step("e13", "", "k1", false, "no_panel")};
  const auto a = moderatorActions(v, input());
  EXPECT_TRUE(a.aside.disabled);
  EXPECT_EQ(a.aside.reason, "Blok nemá porotu; start nejde odložit.");
  EXPECT_EQ(a.call.reason, "Blok nemá porotu, další start nejde zavolat.");
}

TEST(ModeratorScreenActions, LanesCallAgainAndSetAsideThroughAChooserAndSwitchOnTheirOwn) {
  FlowView v = floor();
  // Two starts on the floor in lanes 1 and 2 make call-again ambiguous, so it becomes a chooser
  // with an empty entry.
  v.last = {calledIn(called("e12", "pA", "k1", {}), 1), calledIn(called("e15", "pA", "k1", {}), 2)};
  // Panel B at table 2 judges only k2 and has no open category.
  v.panels.push_back(panel("pB", "Porota B", 2, {"k2"}, std::nullopt, 1, 0));
  // The lane-2 step opens k2 for panel B while that panel still waits. This adds a locked
  // per-panel switch beside the main call for lane 1.
  v.next = {inLane(step("e13", "pA", "k1", true), 1),
            inLane(opening(step("e16", "pB", "k2", false, "panel_waiting")), 2)};
  const auto a = moderatorActions(v, input());
  EXPECT_EQ(a.again.label, "Zavolat znovu…");
  EXPECT_EQ(a.again.entry, "");
  EXPECT_EQ(a.aside.label, "Odložit…");
  // Only panel B needs a switch; lane 1's next step is an ordinary ready call.
  ASSERT_EQ(a.switches.size(), 1u);
  EXPECT_EQ(a.switches[0].panel, "pB");
  EXPECT_EQ(a.switches[0].button.label, "Přejít na novou kategorii · Dráha 2");
  EXPECT_EQ(a.switches[0].button.icon, "lock");
  EXPECT_TRUE(a.switches[0].button.disabled);
  // Chooser buttons still match pressed keys by entry, and a per-panel switch matches "switch:"
  // followed by the panel id.
  EXPECT_TRUE(moderatorActions(v, input(true, "again:e15")).again.working);
  EXPECT_TRUE(moderatorActions(v, input(true, "aside:e16")).aside.working);
  EXPECT_TRUE(moderatorActions(v, input(true, "switch:pB")).switches[0].button.working);
}

TEST(ModeratorScreenActions, ThePanelsButtonTellsOfPlacesWithoutADevice) {
  FlowView v = floor();
  // One place loses its connection and another its pairing. The label counts each kind separately,
  // and the icon and warn flag turn on.
  v.panels[0].places[0].online = false;
  v.panels[0].places[1].paired = false;
  const auto a = moderatorActions(v, input());
  EXPECT_EQ(a.panels.label, "Poroty · 1 bez zařízení · 1 nepřipojeno");
  EXPECT_EQ(a.panels.icon, "triangle-alert");
  EXPECT_TRUE(a.panelsWarn);
}

// ---------------------------------------------------------------- zones ---

TEST(ModeratorScreenZones, TheFloorSaysHowTheJudgingStands) {
  // In floor() č. 12 still waits on plus seat 2, so the dot is Live. With nobody waiting it is Ok,
  // and an empty floor is Empty with no chips.
  FlowView v = floor();
  EXPECT_EQ(floorDot(v), ZoneDot::Live);
  EXPECT_EQ(floorChips(v),
            (std::vector<ChipLook>{{Tone::Info, "hourglass", "Hodnotí se · 2 ze 3 hotovo"}}));
  v.last[0].waiting_on.clear();
  EXPECT_EQ(floorDot(v), ZoneDot::Ok);
  v.last.clear();
  EXPECT_EQ(floorDot(v), ZoneDot::Empty);
  EXPECT_TRUE(floorChips(v).empty());

  struct Case {
    shared::FlowCalled called;
    ChipLook look;
  };
  // A DNF start reads as not finished. An empty waiting list reads as judged, and a non-empty one
  // names every waiting seat in full, in the given order.
  const std::vector<Case> cases = {
      {called("e12", "pA", "k1", {}, true), {Tone::Mute, "circle-off", "Nedokončeno (DNF)"}},
      {called("e12", "pA", "k1", {}), {Tone::Ok, "circle-check", "Ohodnoceno"}},
      {called("e12", "pA", "k1", {plus(2), tech(1)}),
       {Tone::Info, "hourglass", "Čeká se na: Plusový porotce 2, Technický porotce 1"}},
  };
  for (const auto& c : cases) EXPECT_EQ(judgedLook(c.called), c.look) << c.look.words;
}

TEST(ModeratorScreenZones, TheCategoryWaitingOnConfirmationGetsASecondChip) {
  // The floor start is judged and panel A has zero starts remaining. Plus seat 1's missing
  // confirmation then adds a warning chip counting confirmed seats: 2 of the panel's 3.
  FlowView v = floor();
  v.last[0].waiting_on.clear();
  v.panels[0].remaining = 0;
  v.panels[0].category_waiting_on = {plus(1)};
  EXPECT_EQ(floorChips(v),
            (std::vector<ChipLook>{{Tone::Ok, "circle-check", "Ohodnoceno"},
                                   {Tone::Warn, "triangle-alert", "Kategorii potvrdili 2 ze 3"}}));
}

TEST(ModeratorScreenZones, TimesAreReadInPragueWhateverTheDeviceZone) {
  // The device is put in a zone other than the one the screen reads times in; the expected texts
  // hold only if that zone is ignored.
  fakes::DeviceZone zone("America/New_York");
  auto c = called("e12", "pA", "k1", {});
  c.called_at_ms = 1'781'680'000'000;  // 2026-06-17 07:06:40 UTC, summer time
  // Summer time is two hours ahead of UTC and the seconds are dropped, so 07:06:40 UTC shows as
  // 09:06.
  EXPECT_EQ(floorSince(c), "Na ploše od 09:06");
  EXPECT_EQ(clockMs(1'765'962'000'000), "10:00");  // 2025-12-17 09:00 UTC, winter
  // Without a call time the since line is empty rather than a placeholder.
  c.called_at_ms.reset();
  EXPECT_EQ(floorSince(c), "");
}

TEST(ModeratorScreenZones, StartsHaveTheirLinesAndTimeFacts) {
  FlowView v = floor();
  // timeFacts pairs the panel name with time text. An expected time is appended after the plan
  // with a middle dot.
  v.entries["e13"].planned_at = "2026-12-17T10:40:00+01:00";
  EXPECT_EQ(timeFacts(v.next[0], v), (TimeFacts{"Porota A", "Plán 10:40"}));
  v.entries["e13"].expected_at = "2026-12-17T10:52:00+01:00";
  EXPECT_EQ(timeFacts(v.next[0], v), (TimeFacts{"Porota A", "Plán 10:40 · předpoklad 10:52"}));
  // A start with neither a panel nor a planned time gets no facts at all.
  EXPECT_EQ(timeFacts(flowEntry("e15", "", "k1"), v), std::nullopt)
      << "neither a panel nor a planned time";
  EXPECT_EQ(startHeadLine(v.next[0], v), "Junioři · Porota A");
  // nextStartLine names a category only when it differs from the current one, and an opening step
  // gets no line here.
  EXPECT_EQ(nextStartLine(v.next[0], v), "") << "the current category is not repeated";
  EXPECT_EQ(nextStartLine(step("e15", "pA", "k2", true), v), "Senioři");
  EXPECT_EQ(nextStartLine(opening(step("e15", "pA", "k2", true)), v), "");
  EXPECT_EQ(floorStartLine(v.last[0], v), "Junioři");
  // laneLabel gives an empty string when there is no lane.
  EXPECT_EQ(laneLabel(3), "Dráha 3");
  EXPECT_EQ(laneLabel(std::nullopt), "");
}

TEST(ModeratorScreenZones, StateLinesAndCheckInSignals) {
  FlowView v = floor();
  // A ready step is an Ok chip and a step without a panel uses the circle-x icon. A panel still
  // judging names the panel and each missing seat in full.
  EXPECT_EQ(stepLook(v.next[0], v), (ChipLook{Tone::Ok, "circle-check", "Připraveno"}));
  EXPECT_EQ(stepLook(step("e13", "", "k1", false, "no_panel"), v).icon, "circle-x");
  EXPECT_EQ(stepLook(step("e13", "pA", "k1", false, "panel_waiting", {plus(2)}), v),
            (ChipLook{Tone::Info, "hourglass",
                      "Porota A ještě hodnotí předchozí start. "
                      "Chybí Plusový porotce 2."}));
  // An entry with no check-in value gets no chip; "pending" warns and "problem" is an error.
  EXPECT_EQ(checkInLook("e13", v), std::nullopt);
  v.entries["e13"].checkin = "pending";
  EXPECT_EQ(checkInLook("e13", v), (ChipLook{Tone::Warn, "user-round-x", "Neodbaveno"}));
  v.entries["e13"].checkin = "problem";
  EXPECT_EQ(checkInLook("e13", v), (ChipLook{Tone::Err, "shield-alert", "Prezence: k řešení"}));
}

TEST(ModeratorScreenZones, RightAfterASwitchTheFloorIsEmptyAndTheCategoryIsNamed) {
  // Models the moment right after a switch: nothing on the floor and the next step in panel A's
  // open category k1.
  FlowView v = floor();
  v.last.clear();
  v.next = {step("e13", "pA", "k1", true)};
  EXPECT_EQ(emptyFloorLine(v),
            std::optional<std::string>("Porota A má na tabletech otevřenou kategorii Junioři."));
  // categoryLine names the open category and gives a position out of the six lineup entries.
  EXPECT_EQ(categoryLine(v), (std::optional<CategoryBand>(CategoryBand{"Junioři", "start 1 z 6"})));
  EXPECT_EQ(floorPanel(v), std::optional<std::string>("pA"));
  // With a panel, the block title adds its table; without one, it falls back to a generic title.
  EXPECT_EQ(panelBlockTitle(v, floorPanel(v)), "Porota A · Stůl 1");
  EXPECT_EQ(panelBlockTitle(v, std::nullopt), "Poroty");
  // Once the panel's open category differs from the next step's category, the empty-floor line
  // drops.
  v.panels[0].open_category = "k2";
  EXPECT_EQ(emptyFloorLine(v), std::nullopt);
}

TEST(ModeratorScreenZones, ANewCategoryAnnouncesItselfInPetrol) {
  FlowView v = floor();
  // An opening step in k2 with a two-entry k2 lineup makes the teaser count the starts and name
  // the panel and table.
  v.next = {opening(step("e21", "pA", "k2", true))};
  (*v.lineup)["k2"] = {flowEntry("e21", "pA", "k2"), flowEntry("e22", "pA", "k2")};
  EXPECT_EQ(categoryTeaser(v),
            (std::optional<CategoryBand>(CategoryBand{"Senioři", "2 starty · Porota A · Stůl 1"})));
  // Without a name or lineup for k2, the teaser falls back to a generic word and drops the count,
  // and the regular band disappears.
  v.categories.erase("k2");
  v.lineup->erase("k2");
  EXPECT_EQ(categoryTeaser(v),
            (std::optional<CategoryBand>(CategoryBand{"Kategorie", "Porota A · Stůl 1"})));
  EXPECT_EQ(categoryLine(v), std::nullopt);
}

TEST(ModeratorScreenZones, NextSaysWhatIsLeftWhenNothingIsNext) {
  // Nothing is said while a start is next. With nothing next, set-aside starts remaining come
  // first, and a known next day adds when it starts and who opens it. With no set-aside left the
  // day is said to have ended, and done overrides everything.
  FlowView v = floor();
  EXPECT_EQ(nextMessage(v), std::nullopt);
  v.next.clear();
  EXPECT_EQ(nextMessage(v), std::optional<std::string>("Zbývají jen odložené starty."));
  v.day_ended = true;
  // The start of the next day is given in seconds after midnight; 9 * 3600 reads as 9:00.
  v.next_day = shared::FlowNextDay{"d2", "2026-04-26", 9 * 3600};
  EXPECT_EQ(nextMessage(v),
            std::optional<std::string>("Zbývají jen odložené starty. Další soutěžní den (26. 4. od "
                                       "9:00) zahájí pořadatel."));
  v.set_aside.clear();
  EXPECT_EQ(nextMessage(v),
            std::optional<std::string>("Den skončil. Další soutěžní den (26. 4. od 9:00) zahájí "
                                       "pořadatel."));
  v.done = true;
  EXPECT_EQ(nextMessage(v),
            std::optional<std::string>("Všechny starty už proběhly nebo jsou na ploše."));
}

TEST(ModeratorScreenZones, DelayAndResumingAfterAJump) {
  FlowView v = floor();
  EXPECT_EQ(delayChip(v), std::nullopt);
  // Below a minute there is no chip, and 90 seconds reads as "2 min", not 1.
  v.delay_seconds = 59;
  EXPECT_EQ(delayChip(v), std::nullopt);
  v.delay_seconds = 90;
  EXPECT_EQ(delayChip(v), std::optional<std::string>("Skluz 2 min"));
  EXPECT_EQ(resumesLine(v), std::nullopt);
  // Once resuming after a jump, the line names the next start č. 13.
  v.resumes = true;
  EXPECT_EQ(resumesLine(v), std::optional<std::string>("Vracíme se na start č. 13."));
}

// ------------------------------------------------------ strip and list ---

TEST(ModeratorScreenStrip, TheBarNamesThePositionAndTheFollowedLane) {
  // The bar gives the category's position among the view's two categories.
  FlowView v = floor();
  EXPECT_EQ(stripBarText(v), "Kategorie 1 z 2");
  // The lane-2 start is listed first in last, and the bar follows lane 2. Focus index 1 is č. 12,
  // the second lineup item.
  v.last = {calledIn(called("e12", "pA", "k1", {}), 2), calledIn(called("e15", "pA", "k1", {}), 1)};
  EXPECT_EQ(stripBarText(v), "Kategorie 1 z 2 · Dráha 2");
  const auto items = *stripOf(v);
  EXPECT_EQ(stripFocusIndex(items), std::optional<std::size_t>(1));
}

TEST(ModeratorScreenStrip, TheListSaysEachStartsState) {
  FlowView v = floor();
  // A title equal to the team name exercises the rule that hides a repeated team.
  v.entries["e16"] = named(16, "Perly", "Perly");
  // A planned time on a start with no state shows as that row's note.
  v.entries["e15"].planned_at = "2026-12-17T10:40:00+01:00";
  const auto items = *stripOf(v);
  // Six starts with one done (č. 11), in panel A.
  EXPECT_EQ(categoryListHead(v, items), (ListHead{"Junioři", "6 startů · hotovo 1 · Porota A"}));
  const auto rows = categoryListRows(v, items);
  ASSERT_EQ(rows.size(), 6u);
  // Row states follow the lineup order: done, on the floor with the seat count, next, set aside,
  // and then no state for č. 15 and č. 16.
  EXPECT_EQ(rows[0].state, (ChipLook{Tone::Ok, "circle-check", "Proběhlo"}));
  EXPECT_EQ(rows[1].state, (ChipLook{Tone::Info, "hourglass", "Na ploše · 2 ze 3"}));
  EXPECT_EQ(rows[2].state, (ChipLook{Tone::Info, "arrow-right", "Na řadě"}));
  EXPECT_EQ(rows[3].state, (ChipLook{Tone::Mute, "pause-circle", "Odloženo"}));
  EXPECT_EQ(rows[4].state, std::nullopt);
  EXPECT_EQ(rows[4].note, "10:40");
  EXPECT_EQ(rows[4].team, "Klub");
  EXPECT_EQ(rows[5].team, "") << "a team named as the title is not repeated";
  EXPECT_EQ(boundaryLine(v, items), std::nullopt);

  // A DNF on the floor replaces the seat count in that row.
  v.last[0].dnf = true;
  EXPECT_EQ(categoryListRows(v, *stripOf(v))[1].state,
            (ChipLook{Tone::Mute, "circle-off", "Na ploše · DNF"}));
}

TEST(ModeratorScreenStrip, TheListEndsWithTheNextCategory) {
  FlowView v = floor();
  (*v.lineup)["k1"][2].called_at_ms = 3;
  (*v.lineup)["k1"][3].called_at_ms = 4;
  (*v.lineup)["k1"][4].called_at_ms = 5;
  (*v.lineup)["k1"][5].called_at_ms = 6;
  // With every k1 start called and č. 16 on the floor, the next step opens k2. The list then ends
  // with a boundary line naming Senioři.
  v.last = {called("e16", "pA", "k1", {})};
  v.set_aside.clear();
  v.next = {opening(step("e21", "pA", "k2", true))};
  const auto items = *stripOf(v);
  EXPECT_EQ(boundaryLine(v, items), std::optional<std::string>("Pak nová kategorie: Senioři"));
  EXPECT_EQ(categoryListRows(v, items).size(), 6u) << "the boundary is no row of the list";
}

// ---------------------------------------------------- sheets, dialogs ---

TEST(ModeratorScreenSheets, StartsThatHoldTheQueueComeFirst) {
  FlowView v = floor();
  // e11 belongs to another panel and category; e14 sits in k1, the category the blocked next step
  // waits to leave.
  v.set_aside = {asideStep(step("e11", "pB", "k9", true)),
                 asideStep(step("e14", "pA", "k1", true))};
  // The reason's padding is trimmed in the reason line.
  v.set_aside[1].set_aside_reason = "  Chybí hudba ";
  v.next = {step("e21", "pA", "k2", false, "category_not_confirmed", {plus(1)})};
  // asideOrder puts e14 first although it is listed second, because it holds the queue.
  const auto order = asideOrder(v);
  ASSERT_EQ(order.size(), 2u);
  EXPECT_EQ(order[0].entry, "e14");
  EXPECT_EQ(order[1].entry, "e11");
  EXPECT_EQ(asideReasonLine(order[0]), "Odloženo: Chybí hudba");
  EXPECT_EQ(asideReasonLine(order[1]), "Odloženo");
  EXPECT_EQ(asideSheetTitle(v), "Odložené starty (2)");
}

TEST(ModeratorScreenSheets, DialogsNameTheStart) {
  const FlowView v = floor();
  EXPECT_EQ(againDialogWords("e12", v),
            (AgainDialog{"Zavolat znovu č. 12?",
                         "Start č. 12 Start 12 už je na ploše. Znovu ho zavolejte třeba tehdy, "
                         "když selže hudba. Změní se jen čas zavolání."}));
  EXPECT_EQ(asideDialogTitle("e13", v), "Odložit start č. 13");
}

TEST(ModeratorScreenSheets, AReasonIsCutTo191CharactersAsTyped) {
  // cutReason counts characters. 200 ASCII letters keep 191 bytes, while 200 copies of a two-byte
  // letter keep 191 characters, which is 382 bytes.
  EXPECT_EQ(cutReason(std::string(200, 'x')), std::string(191, 'x'));
  std::string czech;
  for (int i = 0; i < 200; ++i) czech += "č";
  const std::string cut = cutReason(czech);
  EXPECT_EQ(cut.size(), 191u * 2) << "characters, never bytes";
  // The hint counts characters against the same limit of 191.
  EXPECT_EQ(reasonHint(cut), "191 z 191 znaků");
  EXPECT_EQ(reasonHint(""), "0 z 191 znaků");
}

TEST(ModeratorScreenSheets, CallingAnotherStartFindsItByNumber) {
  const FlowView v = floor();
  // keepDigits drops non-digits and keeps at most four digits.
  EXPECT_EQ(keepDigits("12345"), "1234");
  EXPECT_EQ(keepDigits("a1 b2"), "12");
  struct Case {
    std::string digits;
    std::string error;
    std::string hint;
    std::string label;
    bool disabled;
  };
  // Empty input shows no error but stays disabled, and unknown bibs such as 0 and 99 show an
  // error. č. 12, already on the floor, is found yet refused, while č. 15, never called, is
  // enabled.
  const std::vector<Case> cases = {
      {"", "", "Zavolá start mimo pořadí.", "Zavolat", true},
      {"0", "Start s tímto číslem na listině není.", "Zavolá start mimo pořadí.", "Zavolat", true},
      {"99", "Start s tímto číslem na listině není.", "Zavolá start mimo pořadí.", "Zavolat", true},
      {"12", "Tento start už proběhl nebo je právě na ploše.", "Start 12 · Klub", "Zavolat č. 12",
       true},
      {"15", "", "Start 15 · Klub", "Zavolat č. 15", false},
  };
  for (const auto& c : cases) {
    const CallOther found = callOther(v, c.digits);
    EXPECT_EQ(found.error, c.error) << c.digits;
    EXPECT_EQ(found.hint, c.hint) << c.digits;
    EXPECT_EQ(found.label, c.label) << c.digits;
    EXPECT_EQ(found.disabled, c.disabled) << c.digits;
    // Every disabled case carries the same reason, and the enabled one carries none.
    EXPECT_EQ(found.reason, c.disabled ? "Napište číslo startu, který ještě nebyl na ploše." : "")
        << c.digits;
  }
}

TEST(ModeratorScreenSheets, ThePhoneSwitchNamesTheNextStart) {
  FlowView v = floor();
  // The phone switch appends the next bib when there is one.
  EXPECT_EQ(phoneNextLabel(v), "Na řadě · č. 13");
  v.next.clear();
  EXPECT_EQ(phoneNextLabel(v), "Na řadě");
}

// ------------------------------------------------------------- panels ---

TEST(ModeratorScreenPanels, APlaceWithoutADeviceSaysSoOnceInItsChip) {
  // With a known device the chip shows the place's work, using the glyph of its tone. With no
  // device the chip itself says so in error tone, and the device is not spoken a second time.
  OverviewPlace place;
  place.work = {"Hodnotí", Tone::Info, PlaceWorkKind::Judging};
  place.device = deviceSaid(PlaceDevice::Online);
  EXPECT_EQ(placeChip(place), (ChipLook{Tone::Info, "clock", "Hodnotí"}));
  EXPECT_TRUE(placeDeviceSpoken(place));
  place.device = deviceSaid(PlaceDevice::None);
  EXPECT_EQ(placeChip(place), (ChipLook{Tone::Err, "unplug", "Bez zařízení"}));
  EXPECT_FALSE(placeDeviceSpoken(place));
  struct Case {
    Tone tone;
    std::string icon;
  };
  // toneGlyph gives Info and Live the same clock icon.
  for (const Case& c : std::vector<Case>{{Tone::Ok, "circle-check"},
                                         {Tone::Warn, "triangle-alert"},
                                         {Tone::Err, "circle-x"},
                                         {Tone::Info, "clock"},
                                         {Tone::Mute, "minus"},
                                         {Tone::Live, "clock"}}) {
    EXPECT_EQ(toneGlyph(c.tone), c.icon);
  }
}

// ------------------------------------------------------------- layout ---

TEST(ModeratorScreenLayout, ChoosesTheLayoutByWindowAndMode) {
  FlowView v = floor();
  using L = ModeratorLayout;
  using M = ModeratorViewMode;
  struct Case {
    M mode;
    bool phone, portrait;
    L layout;
  };
  // On a phone both cases shown give Phone. Otherwise orientation picks landscape or portrait, and
  // Category mode adds the list.
  for (const Case& c : std::vector<Case>{{M::Floor, false, false, L::Landscape},
                                         {M::Category, false, false, L::LandscapeList},
                                         {M::Floor, false, true, L::Portrait},
                                         {M::Category, false, true, L::PortraitList},
                                         {M::Category, true, true, L::Phone},
                                         {M::Floor, true, false, L::Phone}}) {
    EXPECT_EQ(moderatorLayout(v, c.mode, c.phone, c.portrait), c.layout);
  }
  v.lineup.reset();
  EXPECT_EQ(moderatorLayout(v, M::Category, false, false), L::Landscape)
      << "no strip from an older server, so no list";
  // With no panels, NoPanel wins even on a phone.
  v.panels.clear();
  EXPECT_EQ(moderatorLayout(v, M::Floor, true, false), L::NoPanel);
}

}  // namespace
