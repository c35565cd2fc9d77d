/*
 * Tests the deductions form and the display rules of the tech judging screen. DeductionsForm
 * starts from a SeatEntry's stored sheet, is edited with add and set, and produces entry.confirm
 * and entry.dnf command drafts. The free functions turn items, counts and flags into texts, icons,
 * tones and button states. Amounts are whole hundredths of a point, written with a comma and a
 * minus sign, so 14 shows as −0,14. Two tests run a real LiveClient over in-memory fakes to see
 * how a failed store write marks the form. The last test checks what deductionsState reports from
 * the view, entry, form and outbox together.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fakes/memory_kv.hpp"
#include "fakes/scripted_http.hpp"
#include "fakes/virtual_executor.hpp"
#include "live/client.hpp"
#include "live/store.hpp"
#include "screens/tech/tech_logic.hpp"

using namespace velto;
using namespace velto::screens;
using nlohmann::json;
using shared::DeductionItem;
using shared::SeatEntry;
using shared::SeatTech;
using shared::SeatView;
using shared::Tone;

namespace {

// Uses the id for both of the first two fields. cp is the rate in hundredths per occurrence or per
// second, depending on unit.
DeductionItem item(const std::string& id, std::int64_t cp, const std::string& unit = "occurrence",
                   bool quick = false) {
  return {id, id, "", cp, unit, quick};
}

// The worked example: A and B by occurrence, C per second.
SeatView techView() {
  // Tech station position 1 with rates A 2, B 10 and C 4 per second. Entry e1 has number 24, which
  // the DNF dialog title shows.
  SeatView view;
  view.station = {1, "tech", 1};
  view.items = {item("A", 2), item("B", 10), item("C", 4, "second")};
  view.names["e1"] = {24, "Labutě", "TJ"};
  return view;
}

// A called start of entry e1 (called_at_ms 1000). tech, when given, is the stored sheet: counts,
// total, a confirmed flag and a version.
SeatEntry start(std::optional<SeatTech> tech = std::nullopt) {
  SeatEntry e;
  e.entry = "e1";
  e.called_at_ms = 1000;
  e.tech = std::move(tech);
  return e;
}

TEST(TechForm, KeysAndStoredCounts) {
  // The key is the entry id and the sheet version, or a dash when no sheet is stored, so a new
  // version yields a new key.
  EXPECT_EQ(deductionsKey(start()), "e1:-");
  // The stored total of 32 matches the counts: A 2 × 2 + C 7 × 4 = 4 + 28.
  const auto stored = start(SeatTech{{{"A", 2}, {"C", 7}}, 32, true, "v3"});
  EXPECT_EQ(deductionsKey(stored), "e1:v3");
  EXPECT_EQ(storedCounts(stored), (std::map<std::string, std::int64_t>{{"A", 2}, {"C", 7}}));
  EXPECT_TRUE(storedCounts(start()).empty());
}

TEST(TechForm, TheWorkedExample) {
  const auto view = techView();
  DeductionsForm form(start());
  // One A at 2 plus three seconds of C at 4 gives 2 + 12 = 14 hundredths.
  form.add("A", 1);
  form.set("C", 3);
  EXPECT_EQ(form.total(view.items), 14);
  EXPECT_EQ(minusPoints(form.total(view.items)), "\u22120,14");
  // B has no count and is absent; each line gives the item, its count or seconds, and its amount.
  EXPECT_EQ(
      breakdown(view.items, form.counts()),
      (std::vector<BreakdownLine>{{"A", "A × 1", "\u22120,02"}, {"C", "C 3 s", "\u22120,12"}}));
  // With no stored sheet, any count makes the form changed, so the draft carries every counted
  // item with its count.
  EXPECT_EQ(form.confirmCommand(view, start(), json::object()),
            (CommandDraft{
                "entry.confirm",
                {{"entry", "e1"},
                 {"deductions", {{{"item", "A"}, {"count", 1}}, {{"item", "C"}, {"count", 3}}}}}}));
}

TEST(TechForm, ConfirmCarriesDeductionsOnlyWhenChanged) {
  const auto view = techView();
  // The acting fields are merged into the command data next to entry, as the second draft below
  // shows.
  const json acting = {{"seat", {{"kind", "tech"}, {"position", 1}}}, {"note", "tablet vybitý"}};

  // Nothing counted and nothing stored: confirms zero deductions as they stand.
  DeductionsForm fresh(start());
  EXPECT_FALSE(fresh.changed(view.items));
  // An unchanged form sends only the entry, and an empty acting object adds nothing.
  EXPECT_EQ(fresh.confirmCommand(view, start(), json::object()).data, (json{{"entry", "e1"}}));

  // A changed form whose counts are all 0 sends an empty list.
  const auto stored = start(SeatTech{{{"B", 1}}, 10, true, "v1"});
  DeductionsForm cleared(stored);
  // Taking B from 1 to 0 differs from the stored sheet. The change is therefore sent as an
  // explicit empty list instead of being left out.
  cleared.add("B", -1);
  EXPECT_TRUE(cleared.changed(view.items));
  EXPECT_EQ(cleared.confirmCommand(view, stored, acting).data,
            (json{{"entry", "e1"},
                  {"seat", {{"kind", "tech"}, {"position", 1}}},
                  {"note", "tablet vybitý"},
                  {"deductions", json::array()}}));

  // Counting one and taking it back again is no change.
  DeductionsForm back(stored);
  // A net of zero against the stored counts compares as unchanged, so the draft leaves deductions
  // out.
  back.add("A", 1);
  back.add("A", -1);
  EXPECT_FALSE(back.changed(view.items));
  EXPECT_EQ(back.confirmCommand(view, stored, acting).data.count("deductions"), 0u);
}

TEST(TechForm, CountsStayWithinBounds) {
  struct Case {
    const char* name;
    std::int64_t from;
    std::int64_t add;
    std::int64_t result;
  };
  // Counts clamp between 0 and MAX_COUNT, which the first case shows to be 10 000. Adding
  // INT64_MAX or INT64_MIN must clamp rather than overflow. 3 plus the last quick step gives 13,
  // so that step is 10.
  const std::vector<Case> cases = {
      {"+10 on 9995", 9995, 10, 10'000},
      {"below zero", 1, -5, 0},
      {"quick steps add", 3, QUICK_STEPS.back(), 13},
      {"a huge step", 0, INT64_MAX, MAX_COUNT},
      {"a huge negative step", 5, INT64_MIN, 0},
  };
  for (const auto& c : cases) {
    DeductionsForm form(start());
    form.set("A", c.from);
    form.add("A", c.add);
    EXPECT_EQ(form.count("A"), c.result) << c.name;
  }
  DeductionsForm form(start());
  // set() clamps just as add() does, and an item never touched counts 0.
  form.set("A", 20'000);
  EXPECT_EQ(form.count("A"), MAX_COUNT);
  form.set("A", -3);
  EXPECT_EQ(form.count("A"), 0);
  EXPECT_EQ(form.count("never"), 0);
}

TEST(TechForm, ANewSheetVersionRebuildsTheForm) {
  const auto v1 = start(SeatTech{{{"A", 2}}, 4, false, "v1"});
  DeductionsForm form(v1);
  form.add("B", 3);
  // The same version keeps local edits and returns false. A new version replaces every count with
  // the stored ones and returns true.
  EXPECT_FALSE(form.follow(v1));
  EXPECT_EQ(form.count("B"), 3);

  const auto v2 = start(SeatTech{{{"A", 5}}, 10, true, "v2"});
  EXPECT_TRUE(form.follow(v2));
  EXPECT_EQ(form.key(), "e1:v2");
  EXPECT_EQ(form.count("A"), 5);
  EXPECT_EQ(form.count("B"), 0) << "what was counted since is dropped";
  // Straight after the rebuild, the form equals the v2 sheet and so counts as unchanged.
  EXPECT_FALSE(form.changed(techView().items));
}

TEST(TechForm, DnfCommands) {
  const json acting = {{"seat", {{"kind", "tech"}, {"position", 2}}}};
  // The static draft needs no form: the entry, the dnf flag to set or clear, and the merged acting
  // fields.
  EXPECT_EQ(DeductionsForm::dnfCommand(start(), true, acting),
            (CommandDraft{
                "entry.dnf",
                {{"entry", "e1"}, {"dnf", true}, {"seat", {{"kind", "tech"}, {"position", 2}}}}}));
  EXPECT_EQ(DeductionsForm::dnfCommand(start(), false, json::object()).data,
            (json{{"entry", "e1"}, {"dnf", false}}));
}

// A real client with a store in memory; nothing is sent, only stored.
struct ClientOnMemory {
  // Builds a LiveClient whose store is the in-memory kv and runs load() to completion on the
  // virtual executor, so each test starts from a loaded client.
  ClientOnMemory() {
    live::ClientOptions options;
    options.server = "http://localhost:8080";
    options.competitionId = "c1";
    options.token = "t";
    options.store = &kv;
    options.keyPrefix = "dev1";
    client = std::make_unique<live::LiveClient>(options, ex, http);
    fakes::drive(ex, client->load());
  }
  // Declared before http and kv because both are initialized with it. Members are constructed in
  // declaration order, so moving ex below them would hand them an unconstructed executor.
  fakes::VirtualExecutor ex;
  fakes::ScriptedHttp http{ex};
  fakes::MemoryKV kv{ex};
  // Created in the constructor body, because options must point at kv, which is already built by
  // then.
  std::unique_ptr<live::LiveClient> client;
};

TEST(TechForm, AConfirmThatCannotBeStoredSetsFailedUntilTheNextCommand) {
  ClientOnMemory h;
  const auto view = techView();
  DeductionsForm form(start());
  form.add("A", 2);

  // The next store write fails. The confirm swallows the error into failed() and nothing reaches
  // the outbox.
  h.kv.failNext(1, fakes::MemoryKV::Ops::Writes);
  fakes::drive(h.ex, form.confirm(*h.client, view, start(), json::object()));
  EXPECT_TRUE(form.failed());
  EXPECT_TRUE(h.client->state().outbox.empty());

  // A later confirm that is stored clears failed() and leaves exactly one entry.confirm.
  fakes::drive(h.ex, form.confirm(*h.client, view, start(), json::object()));
  EXPECT_FALSE(form.failed());
  ASSERT_EQ(h.client->state().outbox.size(), 1u);
  EXPECT_EQ(h.client->state().outbox[0].type, "entry.confirm");
  EXPECT_EQ(h.client->state().outbox[0].data,
            (json{{"entry", "e1"}, {"deductions", {{{"item", "A"}, {"count", 2}}}}}));
}

TEST(TechForm, ADnfFailureGoesToTheDialogWhenMarkingAndToFailedWhenTakingBack) {
  ClientOnMemory h;
  DeductionsForm form(start());

  // When marking DNF, the StoreError escapes to the caller so the dialog can show it, and failed()
  // stays false.
  h.kv.failNext(1, fakes::MemoryKV::Ops::Writes);
  EXPECT_THROW(fakes::drive(h.ex, form.dnf(*h.client, start(), true, json::object())),
               live::StoreError);
  EXPECT_FALSE(form.failed()) << "the dialog shows this failure";

  // Taking DNF back swallows the same failure into failed() instead.
  h.kv.failNext(1, fakes::MemoryKV::Ops::Writes);
  fakes::drive(h.ex, form.dnf(*h.client, start(), false, json::object()));
  EXPECT_TRUE(form.failed());

  // A successful mark clears failed(). The outbox holds only this command, because both failed
  // writes added nothing.
  fakes::drive(h.ex, form.dnf(*h.client, start(), true, json::object()));
  EXPECT_FALSE(form.failed());
  ASSERT_EQ(h.client->state().outbox.size(), 1u);
  EXPECT_EQ(h.client->state().outbox[0].data, (json{{"entry", "e1"}, {"dnf", true}}));
}

TEST(TechRules, TheDnfDialog) {
  const auto view = techView();
  // The title takes the entry's number 24 from the view's names, joined by a non-breaking space.
  EXPECT_EQ(dnfDialogWords(view, start()),
            (DnfDialogWords{"Nedokončeno (DNF): č.\u00a024", "Nedokončeno (DNF)",
                            "Start se nebude hodnotit a nezíská pořadí. Vrátit to můžete "
                            "tlačítkem \u201eVzít DNF zpět\u201c."}));
  auto unnamed = start();
  unnamed.entry = "nobody";
  // An entry missing from the names shows a question mark in place of the number.
  EXPECT_EQ(dnfDialogWords(view, unnamed).title, "Nedokončeno (DNF): č.\u00a0?");

  auto dnf = start();
  dnf.dnf = true;
  // On a start already marked DNF the press takes it back; otherwise it opens the dialog.
  EXPECT_EQ(dnfPress(dnf), DnfPress::TakeBack);
  EXPECT_EQ(dnfPress(start()), DnfPress::OpenDialog);
}

TEST(TechRules, EntryStates) {
  struct Case {
    const char* name;
    SeatEntry entry;
    EntryState state;
  };
  // DNF wins even over a confirmed sheet. A confirmed sheet shows its total, so 805 becomes −8,05
  // b. A called start waits for confirmation. A start not called, or with a call time of 0, is
  // locked, and set_aside changes only its word.
  auto dnf = start(SeatTech{{}, 40, true, "v"});
  dnf.dnf = true;
  auto uncalled = start();
  uncalled.called_at_ms.reset();
  auto calledZero = start();
  calledZero.called_at_ms = 0;
  auto aside = uncalled;
  aside.set_aside = true;
  const std::vector<Case> cases = {
      {"DNF wins", dnf, {Tone::Mute, "flag", "Nedokončeno (DNF)"}},
      {"confirmed with deductions",
       start(SeatTech{{}, 805, true, "v"}),
       {Tone::Ok, "circle-check", "\u22128,05 b"}},
      {"confirmed without", start(SeatTech{{}, 0, true, "v"}), {Tone::Ok, "circle-check", "0 b"}},
      {"called, sheet not confirmed",
       start(SeatTech{{}, 10, false, "v"}),
       {Tone::Warn, "hourglass", "Čeká na potvrzení"}},
      {"called", start(), {Tone::Warn, "hourglass", "Čeká na potvrzení"}},
      {"not yet", uncalled, {Tone::Mute, "lock", "Ještě neproběhl"}},
      {"a call time of 0 is no call", calledZero, {Tone::Mute, "lock", "Ještě neproběhl"}},
      {"set aside", aside, {Tone::Mute, "lock", "Odloženo"}},
  };
  for (const auto& c : cases) EXPECT_EQ(entryState(c.entry), c.state) << c.name;
}

TEST(TechRules, SplitsItemsIntoCardsAndTiles) {
  const std::vector<DeductionItem> items = {
      item("t1", 10), item("s1", 5, "second", true),      item("q1", 20, "occurrence", true),
      item("t2", 10), item("q2", 20, "occurrence", true), item("s2", 5, "second")};
  // Per-second items go to their own list even when marked quick, as s1 is. The first quick
  // occurrence item becomes the quick card, and all the others stay tiles in their original order.
  const auto split = splitItems(items);
  auto ids = [](const std::vector<DeductionItem>& list) {
    std::vector<std::string> out;
    for (const auto& i : list) out.push_back(i.id);
    return out;
  };
  EXPECT_EQ(ids(split.perSecond), (std::vector<std::string>{"s1", "s2"}));
  ASSERT_TRUE(split.quick.has_value());
  EXPECT_EQ(split.quick->id, "q1");
  EXPECT_EQ(ids(split.tiles), (std::vector<std::string>{"t1", "t2", "q2"}));
  // With no quick occurrence item, quick is empty.
  EXPECT_FALSE(splitItems({item("t1", 10)}).quick.has_value());
}

TEST(TechRules, WhyConfirmWaits) {
  struct Case {
    bool called, dnf, locked, confirmed, changed, sending;
    std::optional<std::string> reason;
  };
  // Fields are called, dnf, locked, confirmed, changed and sending. The first reason that applies
  // wins: not called, then DNF, then locked, then confirmed and unchanged. A change, a send in
  // progress, or an unconfirmed sheet leaves no reason.
  const std::vector<Case> cases = {
      {false, true, true, true, false, false, "Start ještě není na ploše."},
      {true, true, true, true, false, false, "Nedokončený start se nepotvrzuje."},
      {true, false, true, true, false, false, "Kategorie je za toto místo potvrzená."},
      {true, false, false, true, false, false,
       "Start je potvrzený; po změně srážek ho potvrdíte znovu."},
      {true, false, false, true, true, false, std::nullopt},
      {true, false, false, true, false, true, std::nullopt},
      {true, false, false, false, false, false, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(confirmReason(c.called, c.dnf, c.locked, c.confirmed, c.changed, c.sending),
              c.reason);
  }
}

TEST(TechRules, SummaryState) {
  // The result is None unless the first two arguments are true; the third then chooses Changed
  // over Confirmed.
  EXPECT_EQ(sumState(false, true, false), SumState::None);
  EXPECT_EQ(sumState(true, false, true), SumState::None);
  EXPECT_EQ(sumState(true, true, true), SumState::Changed);
  EXPECT_EQ(sumState(true, true, false), SumState::Confirmed);
}

TEST(TechRules, KeysOnATile) {
  struct Case {
    std::string key;
    bool onTile;
    TileKeyAction action;
  };
  // Plus, hyphen, the Unicode minus and Backspace act as shown. A space adds only when focus is on
  // a tile, and every other key, the empty one included, does nothing.
  const std::vector<Case> cases = {
      {"+", false, TileKeyAction::Add},        {" ", true, TileKeyAction::Add},
      {" ", false, TileKeyAction::None},       {"-", false, TileKeyAction::Remove},
      {"\u2212", true, TileKeyAction::Remove}, {"Backspace", false, TileKeyAction::Remove},
      {"=", true, TileKeyAction::None},        {"Enter", true, TileKeyAction::None},
      {"", true, TileKeyAction::None},
  };
  for (const auto& c : cases) EXPECT_EQ(tileKeyAction(c.key, c.onTile), c.action) << c.key;
}

TEST(TechRules, SecondsTypedOnTheKeypad) {
  struct Case {
    std::string text;
    std::string key;
    std::optional<std::string> result;
  };
  // Digits append up to four, and a fifth is refused with nullopt. A comma leaves the text as it
  // is. Backspace drops the last digit and leaves empty text empty.
  const std::vector<Case> cases = {
      {"", "4", "4"},        {"12", "3", "123"},
      {"123", "4", "1234"},  {"1234", "5", std::nullopt},
      {"12", ",", "12"},     {"12", "backspace", "1"},
      {"", "backspace", ""}, {"1234", "backspace", "123"},
  };
  for (const auto& c : cases) EXPECT_EQ(secondsTyped(c.text, c.key), c.result) << c.text << c.key;
  // secondsOf reads empty text as 0 and ignores leading zeros.
  EXPECT_EQ(secondsOf(""), 0);
  EXPECT_EQ(secondsOf("0042"), 42);
  EXPECT_EQ(secondsOf("9999"), 9999);
}

TEST(TechRules, CountsOfDeductionsInCzech) {
  // 1 takes the singular and 2 to 4 a second form. 5 and up, including 11 and 22, take the third,
  // so 22 does not follow its last digit.
  const std::vector<std::pair<std::int64_t, std::string>> cases = {
      {0, "Bez srážek"}, {1, "1 srážka"},   {2, "2 srážky"},   {4, "4 srážky"},
      {5, "5 srážek"},   {11, "11 srážek"}, {22, "22 srážek"},
  };
  for (const auto& [n, words] : cases) EXPECT_EQ(srazky(n), words) << n;
}

TEST(TechRules, RatesAndSeconds) {
  const DeductionItem perSecond = item("C", 4, "second");
  const DeductionItem quick = item("Q", 50, "occurrence", true);
  // The flag adds the per-occurrence suffix. A per-second item gets its own suffix even with the
  // flag false.
  EXPECT_EQ(rateText(item("A", 2), false), "\u22120,02 b");
  EXPECT_EQ(rateText(quick, true), "\u22120,5 b za výskyt");
  EXPECT_EQ(rateText(perSecond, false), "\u22120,04 b za sekundu");
  EXPECT_EQ(secondsShown(perSecond, 0), "0 s");
  // 3 s at 4 gives 12, shown as −0,12 b, while 0 s shows no amount at all.
  EXPECT_EQ(secondsShown(perSecond, 3), "3 s · \u22120,12 b");
  // 25 s at 4 gives 100 hundredths, shown as −1 with the trailing zeros dropped. Zero still keeps
  // its minus sign here, unlike minusPoints(0).
  EXPECT_EQ(secondsPoints(perSecond, 25), "s · \u22121 b");
  EXPECT_EQ(secondsPoints(perSecond, 0), "s · \u22120 b");
}

TEST(TechRules, ThePhoneBand) {
  const auto view = techView();
  SeatEntry idle = start();
  idle.called_at_ms = std::nullopt;
  DeductionsForm idleForm(idle);
  // The band line follows the entry state: not yet run, set aside, or DNF. The figure is an en
  // dash whenever there is nothing to count.
  EXPECT_EQ(phoneBandLine(idle, idleForm, view.items), "Ještě neproběhl");
  EXPECT_EQ(phoneBandFigure(idle, 0), "\u2013");
  idle.set_aside = true;
  EXPECT_EQ(phoneBandLine(idle, idleForm, view.items), "Odloženo");

  SeatEntry dnf = start();
  dnf.dnf = true;
  EXPECT_EQ(phoneBandLine(dnf, DeductionsForm(dnf), view.items), "Nedokončeno (DNF)");
  EXPECT_EQ(phoneBandFigure(dnf, 12), "\u2013");

  // A fresh called start, then three counted items confirmed.
  SeatEntry fresh = start();
  DeductionsForm form(fresh);
  EXPECT_EQ(phoneBandLine(fresh, form, view.items), "Bez srážek · nepotvrzeno");
  EXPECT_EQ(phoneBandFigure(fresh, 0), "0");
  // The stored total of 34 is 1 × 2 + 2 × 10 + 3 × 4.
  const auto stored = start(SeatTech{{{"A", 1}, {"B", 2}, {"C", 3}}, 34, true, "v2"});
  DeductionsForm confirmed(stored);
  EXPECT_EQ(phoneBandLine(stored, confirmed, view.items), "3 srážky · potvrzeno");
  EXPECT_EQ(phoneBandFigure(stored, 34), "\u22120,34");
  // Any local edit turns the band from confirmed to unconfirmed, while the word keeps saying 3
  // srážky.
  confirmed.add("A", 1);
  EXPECT_EQ(phoneBandLine(stored, confirmed, view.items), "3 srážky · nepotvrzeno");
}

TEST(TechRules, MinusPoints) {
  // Zero has no sign, and trailing decimal zeros are dropped, so 1000 reads −10.
  EXPECT_EQ(minusPoints(0), "0");
  EXPECT_EQ(minusPoints(14), "\u22120,14");
  EXPECT_EQ(minusPoints(1000), "\u221210");
}

}  // namespace

namespace {

// Builds an outbox entry whose id is derived from its type and whose data is given. The remaining
// fields are 0 or empty.
live::Pending pending(const std::string& type, json data) {
  return {"id-" + type, type, std::move(data), 0, std::nullopt, std::nullopt};
}

TEST(TechForm, WhatTheScreenReadsOfTheForm) {
  const auto view = techView();
  const shared::Station tech1{1, "tech", 1};
  const shared::Station tech2{1, "tech", 2};
  const json seat1 = {{"kind", "tech"}, {"position", 1}};
  const auto confirmedSheet = start(SeatTech{{{"A", 1}}, 2, true, "v1"});
  const auto openSheet = start(SeatTech{{{"A", 1}}, 2, false, "v1"});
  auto lockedView = view;
  lockedView.confirmed = true;

  struct Case {
    const char* name;
    const SeatView* view;
    SeatEntry entry;
    std::vector<live::Pending> outbox;
    std::optional<shared::Station> acting;
    std::int64_t addA;
    DeductionsState expected;
  };
  // Expected values follow DeductionsState's field order; only the second, called, is read by name
  // below. The sixth is the form total, 4 where A is raised from 1 to 2 at 2 each. The first is
  // set only for the locked view without an acting station. The third is set when a matching
  // command is in the outbox, which then clears the last. A pending confirm matches on the same
  // entry and, when acting, the same seat; a pending DNF for the entry matches whatever its seat.
  const std::vector<Case> cases = {
      {"nothing counted, nothing stored: may confirm",
       &view,
       start(),
       {},
       std::nullopt,
       0,
       {false, true, false, false, false, 0, true}},
      {"confirmed and unchanged: nothing to confirm",
       &view,
       confirmedSheet,
       {},
       std::nullopt,
       0,
       {false, true, false, false, false, 2, false}},
      {"confirmed and changed",
       &view,
       confirmedSheet,
       {},
       std::nullopt,
       1,
       {false, true, false, false, true, 4, true}},
      {"stored, not confirmed",
       &view,
       openSheet,
       {},
       std::nullopt,
       0,
       {false, true, false, false, false, 2, true}},
      {"the category is confirmed for the place",
       &lockedView,
       openSheet,
       {},
       std::nullopt,
       0,
       {true, true, false, false, false, 2, false}},
      {"the head judge acting is never locked",
       &lockedView,
       openSheet,
       {},
       tech1,
       0,
       {false, true, false, false, false, 2, true}},
      {"own confirm on its way",
       &view,
       openSheet,
       {pending("entry.confirm", {{"entry", "e1"}})},
       std::nullopt,
       0,
       {false, true, true, false, false, 2, false}},
      {"a confirm for another start does not hold",
       &view,
       openSheet,
       {pending("entry.confirm", {{"entry", "e2"}})},
       std::nullopt,
       0,
       {false, true, false, false, false, 2, true}},
      {"the head judge's confirm for another place does not hold",
       &view,
       openSheet,
       {pending("entry.confirm", {{"entry", "e1"}, {"seat", {{"kind", "tech"}, {"position", 2}}}})},
       tech1,
       0,
       {false, true, false, false, false, 2, true}},
      {"a DNF sent for another place holds this one too",
       &view,
       openSheet,
       {pending("entry.dnf", {{"entry", "e1"}, {"dnf", true}, {"seat", seat1}})},
       tech2,
       0,
       {false, true, true, false, false, 2, false}},
      {"a DNF sent by the head judge holds the device's own buttons",
       &view,
       openSheet,
       {pending("entry.dnf", {{"entry", "e1"}, {"dnf", true}, {"seat", seat1}})},
       std::nullopt,
       0,
       {false, true, true, false, false, 2, false}},
  };
  for (const auto& c : cases) {
    DeductionsForm form(c.entry);
    form.add("A", c.addA);
    live::ClientState state;
    state.outbox = c.outbox;
    EXPECT_EQ(deductionsState(*c.view, c.entry, form, state, c.acting), c.expected) << c.name;
  }

  auto uncalled = start();
  uncalled.called_at_ms.reset();
  // An uncalled start with a default client state reports called as false.
  EXPECT_FALSE(deductionsState(view, uncalled, DeductionsForm(uncalled), {}, std::nullopt).called);
}

}  // namespace
