// The plus judge's sheet: what is typed per start and area, what is wrong
// with it, whether it may be sent, and what it sends, against stored scores
// that come and go as the server's seat view says.
#include "judge/plus_sheet.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "live/client_fixture.hpp"
#include "live/store.hpp"

using namespace velto;
using judge::PlusSheet;
using judge::Row;
using nlohmann::json;
using shared::ScoringArea;
using shared::SeatEntry;
using shared::SeatScore;
using shared::SeatView;

namespace {

// A fixed call time in milliseconds: every entry is called at AT and every score defaults to it,
// so a score arriving at AT + 1 or AT + 5 is newer than what a row started from.
constexpr std::int64_t AT = 1'780'000'100'000;

// Three areas: tenths up to 10, halves up to 10, hundredths up to 5.
SeatView plusView() {
  // The station is kind "plus", position 2. Area values are in hundredths of a point: the fourth
  // field is the maximum and the fifth the step, so 1000 is 10 points and 50 is 0,5.
  SeatView view;
  view.station = {1, "plus", 2};
  view.panel = "p1";
  view.category = "c1";
  view.category_name = "Děti sólo";
  view.seated = true;
  view.areas = {{"tech", "Technika", "", 1000, 10},
                {"art", "Dojem", "", 1000, 50},
                {"chor", "Choreografie", "", 500, 1}};
  // Entries e1 to e3 get start numbers 21 to 23, and each is called at AT with no score.
  for (int i = 1; i <= 3; ++i) {
    SeatEntry e;
    e.entry = "e" + std::to_string(i);
    e.called_at_ms = AT;
    view.entries.push_back(e);
    view.names[e.entry] = {20 + i, "Start " + std::to_string(i), "TJ"};
  }
  return view;
}

// The total is worked out here as the sum of the three areas, so it matches them only because of
// this helper. A score that leaves out an area has to be built by hand.
SeatScore score(std::int64_t tech, std::int64_t art, std::int64_t chor, std::int64_t at = AT) {
  return {{{"tech", tech}, {"art", art}, {"chor", chor}}, tech + art + chor, at};
}

// The view is taken by value, so the caller's copy stays apart from the snapshot the sheet holds.
// A test can change its local view and hand it over again through setView.
std::shared_ptr<const SeatView> share(SeatView view) {
  return std::make_shared<const SeatView>(std::move(view));
}

// Each type call replaces that area's whole text for the entry. It does not append to it.
void typeRow(PlusSheet& sheet, const std::string& entry, const std::string& tech,
             const std::string& art, const std::string& chor) {
  sheet.type(entry, "tech", tech);
  sheet.type(entry, "art", art);
  sheet.type(entry, "chor", chor);
}

// Stored hundredths come back with the fewest decimals: 850 gives "8,5", 1000 gives "10" and 5
// gives "0,05". The row's `from` is the score's time. An entry with no score starts with empty
// texts and from 0.
TEST(PlusSheetRow, StartsFromTheStoredScoreInTheJudgesOwnFigures) {
  SeatView view = plusView();
  view.entries[0].score = score(850, 1000, 5);
  const Row row = judge::startOf(view, view.entries[0]);
  EXPECT_EQ(row.typed.at("tech"), "8,5");
  EXPECT_EQ(row.typed.at("art"), "10");
  EXPECT_EQ(row.typed.at("chor"), "0,05");
  EXPECT_EQ(row.from, AT);
  EXPECT_FALSE(row.sent);

  const Row empty = judge::startOf(view, view.entries[1]);
  EXPECT_EQ(empty.typed.at("tech"), "");
  EXPECT_EQ(empty.from, 0);
}

// Each typed text against each area: its maximum and step, just past them,
// comma and point, unfinished and wrong texts.
TEST(PlusSheetRow, ProblemsPerArea) {
  // `problem` is the text for this area, or nullopt when it fits. `value` is what the area adds to
  // the total: a figure out of range still counts (for "85" that is 8500), while text that does
  // not parse counts 0.
  struct Case {
    std::string area;
    std::string typed;
    std::optional<std::string> problem;
    std::optional<std::int64_t> value;  // as it counts in the total
  };
  // Unfinished texts such as "8," have no value and show no problem. Three decimals, a leading
  // comma, a second separator and a sign all get the not-a-number text. "0,85" reads as 85
  // hundredths, which is no multiple of the 10 step.
  const std::vector<Case> cases = {
      {"tech", "8,5", std::nullopt, 850},
      {"tech", "8.5", std::nullopt, 850},
      {"tech", " 8,5 ", std::nullopt, 850},
      {"tech", "10", std::nullopt, 1000},
      {"tech", "10,1", "Nejvýš 10 b.", 1010},
      {"tech", "85", "Nejvýš 10 b.", 8500},
      {"tech", "0,85", "Po 0,1 b.", 85},
      {"tech", "8,25", "Po 0,1 b.", 825},
      {"tech", "0,1", std::nullopt, 10},
      {"tech", "0", std::nullopt, 0},
      {"tech", "8,", std::nullopt, std::nullopt},
      {"tech", "8.", std::nullopt, std::nullopt},
      {"tech", "", std::nullopt, std::nullopt},
      {"tech", "8,255", "Zadejte číslo.", std::nullopt},
      {"tech", ",5", "Zadejte číslo.", std::nullopt},
      {"tech", "8,5,1", "Zadejte číslo.", std::nullopt},
      {"tech", "-1", "Zadejte číslo.", std::nullopt},
      {"art", "9,5", std::nullopt, 950},
      {"art", "9,6", "Po 0,5 b.", 960},
      {"art", "10", std::nullopt, 1000},
      {"art", "10,5", "Nejvýš 10 b.", 1050},
      {"chor", "5", std::nullopt, 500},
      {"chor", "5,01", "Nejvýš 5 b.", 501},
      {"chor", "4,99", std::nullopt, 499},
      {"chor", "0,01", std::nullopt, 1},
  };
  // problems() returns one slot per area in the view's order. The area's index in this list picks
  // the slot to check.
  const std::vector<std::string> order = {"tech", "art", "chor"};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.area + " '" + c.typed + "'");
    // A fresh sheet for each case means only one area is typed. The other two stay empty, which is
    // why the row is never complete.
    PlusSheet sheet(share(plusView()), std::nullopt);
    sheet.type("e1", c.area, c.typed);
    const auto problems = sheet.problems("e1");
    // Untyped areas still take a slot, holding nullopt.
    ASSERT_EQ(problems.size(), 3u);
    const auto index = std::find(order.begin(), order.end(), c.area) - order.begin();
    EXPECT_EQ(problems[index], c.problem);
    // The total adds values even when a problem is shown: "10,1" on tech puts 1010 into it.
    EXPECT_EQ(sheet.total("e1"), c.value.value_or(0));
    EXPECT_FALSE(sheet.complete("e1"));
  }
}

TEST(PlusSheetRow, CompleteOnlyWithEveryAreaFilledAndFitting) {
  struct Case {
    std::string tech, art, chor;
    bool complete;
  };
  // Zeros are values, so "0", "0", "0" is complete. "4," is unfinished, "9,3" is off the 0,5 step
  // and "11" is past 10. With no stored score and no confirmed view, ready matches complete in
  // every case.
  const std::vector<Case> cases = {
      {"8,5", "9", "4,25", true}, {"8.5", "9.5", "4.25", true}, {"8,5", "9", "", false},
      {"8,5", "9", "4,", false},  {"8,5", "9,3", "4", false},   {"11", "9", "4", false},
      {"10", "10", "5", true},    {"0", "0", "0", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tech + " " + c.art + " " + c.chor);
    PlusSheet sheet(share(plusView()), std::nullopt);
    typeRow(sheet, "e1", c.tech, c.art, c.chor);
    EXPECT_EQ(sheet.complete("e1"), c.complete);
    EXPECT_EQ(sheet.ready("e1"), c.complete);
  }
}

// "4,29" is read as exactly 429 hundredths. The command carries only the entry and the per-area
// hundredths: no seat or note, because the sheet is not acting.
TEST(PlusSheetRow, CommaTotalIsExactHundredths) {
  PlusSheet sheet(share(plusView()), std::nullopt);
  typeRow(sheet, "e1", "8,5", "9,5", "4,29");
  EXPECT_EQ(sheet.total("e1"), 850 + 950 + 429);
  const auto data = sheet.command("e1");
  ASSERT_TRUE(data);
  EXPECT_EQ(*data,
            (json{{"entry", "e1"}, {"areas", {{"tech", 850}, {"art", 950}, {"chor", 429}}}}));
}

// With no areas there is nothing to fill, so the row is never complete and command() returns
// nothing.
TEST(PlusSheetRow, NoAreasNeverComplete) {
  SeatView view = plusView();
  view.areas.clear();
  PlusSheet sheet(share(view), std::nullopt);
  EXPECT_FALSE(sheet.complete("e1"));
  EXPECT_FALSE(sheet.ready("e1"));
  EXPECT_FALSE(sheet.command("e1"));
}

// The row starts as the stored 850/900/425, so it is complete but unchanged. Ready needs both
// complete and changed against the stored score.
TEST(PlusSheetRow, AStoredScoreEqualToTheTypedOneIsAtRest) {
  SeatView view = plusView();
  view.entries[0].score = score(850, 900, 425);
  PlusSheet sheet(share(view), std::nullopt);
  EXPECT_FALSE(sheet.changed("e1"));
  EXPECT_TRUE(sheet.complete("e1"));
  EXPECT_FALSE(sheet.ready("e1"));
  // The same value written otherwise is still the same value.
  sheet.type("e1", "tech", "8.50");
  EXPECT_FALSE(sheet.changed("e1"));
  sheet.type("e1", "tech", "9");
  EXPECT_TRUE(sheet.changed("e1"));
  EXPECT_TRUE(sheet.ready("e1"));
}

// The stored score has no "chor", so the row already differs from it. It becomes ready once the
// empty area is typed.
TEST(PlusSheetRow, AnAreaMissingFromTheScoreCountsAsChanged) {
  SeatView view = plusView();
  view.entries[0].score = SeatScore{{{"tech", 850}, {"art", 900}}, 1750, AT};
  PlusSheet sheet(share(view), std::nullopt);
  EXPECT_TRUE(sheet.changed("e1"));
  EXPECT_FALSE(sheet.complete("e1"));  // the missing area starts empty
  sheet.type("e1", "chor", "4");
  EXPECT_TRUE(sheet.ready("e1"));
}

// A confirmed view locks the judge's own sheet, so a complete, changed row is still not ready.
// Acting unlocks it and adds the seat's kind and position to the command (but not its first
// field), plus the note with its outer spaces trimmed.
TEST(PlusSheetRow, LockedWhenConfirmedUnlessActing) {
  SeatView view = plusView();
  view.confirmed = true;
  PlusSheet own(share(view), std::nullopt);
  typeRow(own, "e1", "8", "9", "4");
  EXPECT_TRUE(own.locked());
  EXPECT_FALSE(own.ready("e1"));

  judge::Acting acting;
  acting.station = {1, "plus", 2};
  acting.note = "  opraveno po dohodě  ";
  PlusSheet head(share(view), acting);
  typeRow(head, "e1", "8", "9", "4");
  EXPECT_FALSE(head.locked());
  EXPECT_TRUE(head.ready("e1"));
  EXPECT_EQ(*head.command("e1"), (json{{"entry", "e1"},
                                       {"areas", {{"tech", 800}, {"art", 900}, {"chor", 400}}},
                                       {"seat", {{"kind", "plus"}, {"position", 2}}},
                                       {"note", "opraveno po dohodě"}}));
}

// A newer score arriving: typing after a submit survives only as a
// correction of exactly what was sent.
TEST(PlusSheetRow, ANewerScoreKeepsACorrectionOfExactlyWhatWasSent) {
  // After a submit the row is marked sent, and then a score timed AT + 1 lands. Text typed after
  // the submit survives only if the landed score equals what was sent. A different score, such as
  // tech 700, replaces the text. In every case `from` moves to AT + 1 and sent is cleared.
  struct Case {
    const char* name;
    bool typedAfterSubmit;
    SeatScore landed;
    std::string expectTech;
    bool expectChanged;
  };
  const std::vector<Case> cases = {
      {"own score lands, 9 typed on", true, score(850, 900, 400, AT + 1), "9", true},
      {"own score lands, nothing typed on", false, score(850, 900, 400, AT + 1), "8,5", false},
      {"the head judge's score lands", true, score(700, 900, 400, AT + 1), "7", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    velto::testing::ClientHarness h;
    h.start();
    SeatView view = plusView();
    PlusSheet sheet(share(view), std::nullopt);
    typeRow(sheet, "e1", "8,5", "9", "4");
    fakes::drive(h.ex, sheet.submit(*h.client, "e1"));
    EXPECT_TRUE(sheet.row("e1").sent);
    if (c.typedAfterSubmit) sheet.type("e1", "tech", "9");
    // The local view is changed after the sheet took its copy, so setView receives a new snapshot
    // with the newer score.
    view.entries[0].score = c.landed;
    sheet.setView(share(view));
    const Row row = sheet.row("e1");
    EXPECT_EQ(row.typed.at("tech"), c.expectTech);
    EXPECT_EQ(row.from, AT + 1);
    EXPECT_FALSE(row.sent);
    EXPECT_EQ(sheet.changed("e1"), c.expectChanged);
  }
}

// Nothing was sent from this sheet, so the newer score at AT + 5 replaces the half-typed "8," with
// its own "6". The row then matches the score and counts as unchanged.
TEST(PlusSheetRow, AnotherDevicesScoreReplacesHalfTypedText) {
  SeatView view = plusView();
  PlusSheet sheet(share(view), std::nullopt);
  sheet.type("e1", "tech", "8,");
  view.entries[0].score = score(600, 700, 300, AT + 5);
  sheet.setView(share(view));
  EXPECT_EQ(sheet.row("e1").typed.at("tech"), "6");
  EXPECT_FALSE(sheet.changed("e1"));
}

// The same score has the time the row started from, so nothing is newer and the typed "9" stays.
// The total uses 900, not the stored 850.
TEST(PlusSheetRow, TypingOverAStoredScoreIsACorrectionUntilAnotherComes) {
  SeatView view = plusView();
  view.entries[0].score = score(850, 900, 400);
  PlusSheet sheet(share(view), std::nullopt);
  sheet.type("e1", "tech", "9");
  // The same score read again keeps what is typed.
  sheet.setView(share(view));
  EXPECT_EQ(sheet.row("e1").typed.at("tech"), "9");
  EXPECT_EQ(sheet.total("e1"), 900 + 900 + 400);
}

// Ranks use the server's totals: e1 and e2 both have 1800, so they share first place. e3 has 2500
// but is DNF, so it is left out. The typed 10 would give e1 1950.
TEST(PlusSheetRow, OwnRanksFollowTheServersTotalsWithoutDnf) {
  SeatView view = plusView();
  view.entries[0].score = score(800, 900, 100);
  view.entries[1].score = score(900, 800, 100);
  view.entries[2].score = score(1000, 1000, 500);
  view.entries[2].dnf = true;
  PlusSheet sheet(share(view), std::nullopt);
  // What is typed does not move the judge's own order.
  sheet.type("e1", "tech", "10");
  const auto ranks = sheet.ranks();
  EXPECT_EQ(ranks.at("e1"), 1);
  EXPECT_EQ(ranks.at("e2"), 1);
  EXPECT_FALSE(ranks.contains("e3"));
}

// Submit queues one "score.submit" whose data matches command(). Only after setState sees that
// outbox does the row count as sending and stop being ready.
TEST(PlusSheetSubmit, SendsOnceAndHoldsTheRowWhileInTheOutbox) {
  velto::testing::ClientHarness h;
  h.start();
  PlusSheet sheet(share(plusView()), std::nullopt);
  typeRow(sheet, "e1", "8,5", "9,5", "4,25");
  fakes::drive(h.ex, sheet.submit(*h.client, "e1"));
  auto state = h.client->state();
  ASSERT_EQ(state.outbox.size(), 1u);
  EXPECT_EQ(state.outbox[0].type, "score.submit");
  EXPECT_EQ(state.outbox[0].data,
            (json{{"entry", "e1"}, {"areas", {{"tech", 850}, {"art", 950}, {"chor", 425}}}}));
  sheet.setState(state);
  EXPECT_TRUE(sheet.sending("e1"));
  EXPECT_FALSE(sheet.ready("e1"));
  // A second press while held sends nothing.
  fakes::drive(h.ex, sheet.submit(*h.client, "e1"));
  EXPECT_EQ(h.client->state().outbox.size(), 1u);
  EXPECT_FALSE(sheet.sending("e2"));
}

// "85" is past the 10-point maximum, so the row is not ready. Submit queues nothing and the row is
// not marked sent.
TEST(PlusSheetSubmit, ARowThatIsNotReadySendsNothing) {
  velto::testing::ClientHarness h;
  h.start();
  PlusSheet sheet(share(plusView()), std::nullopt);
  typeRow(sheet, "e1", "85", "9", "4");
  fakes::drive(h.ex, sheet.submit(*h.client, "e1"));
  EXPECT_TRUE(h.client->state().outbox.empty());
  EXPECT_FALSE(sheet.row("e1").sent);
}

// failNext makes the next store write fail. The row is still marked sent, but the outbox stays
// empty and failed() names e1. The row remains ready, and the next submit queues it and clears
// failed().
TEST(PlusSheetSubmit, AStoringFailureMarksTheStartUntilTheNextSubmit) {
  velto::testing::ClientHarness h;
  h.start();
  PlusSheet sheet(share(plusView()), std::nullopt);
  typeRow(sheet, "e1", "8,5", "9", "4");
  h.kv.failNext(1, fakes::MemoryKV::Ops::Writes);
  fakes::drive(h.ex, sheet.submit(*h.client, "e1"));
  EXPECT_EQ(sheet.failed(), "e1");
  EXPECT_TRUE(sheet.row("e1").sent);
  EXPECT_TRUE(h.client->state().outbox.empty());
  EXPECT_TRUE(sheet.ready("e1"));
  fakes::drive(h.ex, sheet.submit(*h.client, "e1"));
  EXPECT_FALSE(sheet.failed());
  EXPECT_EQ(h.client->state().outbox.size(), 1u);
}

// The queued message carries the acted-for seat. Only a sheet acting for that same station treats
// e1 as sending: the judge's own sheet and one acting for position 3 do not.
TEST(PlusSheetSubmit, ActingHoldsOnlyTheActedForPlace) {
  velto::testing::ClientHarness h;
  h.start();
  judge::Acting acting;
  acting.station = {1, "plus", 2};
  PlusSheet sheet(share(plusView()), acting);
  typeRow(sheet, "e1", "8,5", "9", "4");
  fakes::drive(h.ex, sheet.submit(*h.client, "e1"));
  sheet.setState(h.client->state());
  EXPECT_TRUE(sheet.sending("e1"));
  PlusSheet own(share(plusView()), std::nullopt);
  own.setState(h.client->state());
  EXPECT_FALSE(own.sending("e1"));
  judge::Acting other;
  other.station = {1, "plus", 3};
  PlusSheet third(share(plusView()), other);
  third.setState(h.client->state());
  EXPECT_FALSE(third.sending("e1"));
}

}  // namespace
