// The plus judge's tablet and phone rules and the words of a judge's place,
// as tables of their cases.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "judge/acting.hpp"
#include "judge/progress.hpp"
#include "screens/judge/seat_logic.hpp"
#include "screens/plus/phone_logic.hpp"
#include "screens/plus/plus_logic.hpp"

using namespace velto;
using namespace velto::screens::plus;
using nlohmann::json;
using shared::ScoringArea;
using shared::SeatEntry;
using shared::SeatView;
using shared::Tone;
using velto::screens::judging::EntryState;

namespace {

// One fixed time in milliseconds, used as every call and send time below, so the expected words
// can be built with judge::clockTime(AT).
constexpr std::int64_t AT = 1'780'000'100'000;

// A seated plus judge at table 1, position 2, with two areas (max 1000 hundredths, steps 10 and
// 50) and four entries numbered 21 to 24: e1 and e4 called, e2 not called, e3 called and DNF.
SeatView view4() {
  SeatView view;
  view.station = {1, "plus", 2};
  view.panel = "p1";
  view.category = "c1";
  view.panel_name = "Porota A";
  view.category_name = "Děti sólo";
  view.seated = true;
  view.areas = {{"tech", "Technika", "", 1000, 10}, {"art", "Dojem", "", 1000, 50}};
  // Each pair is (called, DNF) for e1 to e4 in order.
  const std::vector<std::pair<bool, bool>> calledDnf = {
      {true, false}, {false, false}, {true, true}, {true, false}};
  for (std::size_t i = 0; i < calledDnf.size(); ++i) {
    SeatEntry e;
    e.entry = "e" + std::to_string(i + 1);
    if (calledDnf[i].first) e.called_at_ms = AT;
    if (calledDnf[i].second) e.dnf = true;
    view.entries.push_back(e);
    view.names[e.entry] = {static_cast<std::int64_t>(21 + i), "Start " + std::to_string(i + 1),
                           "TJ"};
  }
  return view;
}

TEST(PlusTabletRules, EditableEntriesAndRowKinds) {
  SeatView view = view4();
  // Only entries that were called and are not DNF can be edited, so e2 and e3 drop out.
  EXPECT_EQ(editableEntries(view), (std::vector<std::string>{"e1", "e4"}));
  EXPECT_EQ(rowKind(view.entries[0]), RowKind::Open);
  EXPECT_EQ(rowKind(view.entries[1]), RowKind::Idle);
  EXPECT_EQ(rowKind(view.entries[2]), RowKind::Dnf);
  view.entries[1].called_at_ms = 0;  // a zero time is no call
  EXPECT_EQ(rowKind(view.entries[1]), RowKind::Idle);
  EXPECT_EQ(idleWord(view.entries[1]), "Ještě neproběhl");
  view.entries[1].set_aside = true;
  EXPECT_EQ(idleWord(view.entries[1]), "Odloženo");
}

// Three areas: after area 2 comes the send column, before the send column comes the last area, and
// nothing comes before area 0.
TEST(PlusTabletRules, Columns) {
  EXPECT_EQ(nextCol(Col::areaCol(0), 3), Col::areaCol(1));
  EXPECT_EQ(nextCol(Col::areaCol(2), 3), Col::sendCol());
  EXPECT_EQ(prevCol(Col::sendCol(), 3), Col::areaCol(2));
  EXPECT_EQ(prevCol(Col::areaCol(2), 3), Col::areaCol(1));
  EXPECT_EQ(prevCol(Col::areaCol(0), 3), std::nullopt);
}

// Each case is the text so far and one keypad key; nullopt means the key is refused.
TEST(PlusTabletRules, TypedValue) {
  struct Case {
    std::string base, key;
    std::optional<std::string> out;
  };
  // A comma on an empty value gives "0,", a second comma returns the text unchanged, backspace on
  // empty stays empty, and after "10,251" another digit is refused.
  const std::vector<Case> cases = {
      {"", "8", "8"},
      {"8", ",", "8,"},
      {"8,", "5", "8,5"},
      {"", ",", "0,"},
      {"8,5", ",", "8,5"},
      {"8,5", "backspace", "8,"},
      {"", "backspace", ""},
      {"10,25", "1", "10,251"},
      {"10,251", "1", std::nullopt},
      {"123456", "backspace", "12345"},
      {"8", "x", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.base + " + " + c.key);
    EXPECT_EQ(typedValue(c.base, c.key), c.out);
  }
  // Only the first dot becomes a comma.
  EXPECT_EQ(commaText("8.5"), "8,5");
  EXPECT_EQ(commaText("8.5.1"), "8,5.1");
}

// Values are in hundredths, so max 1000 reads "do 10" and step 10 reads "0,1"; an entry missing
// from names falls back to "Start" in the label and to "?" for its number in the caption.
TEST(PlusTabletRules, LabelsAndCaption) {
  SeatView view = view4();
  EXPECT_EQ(cellLabel("Technika", view, "e1"), "Technika, č. 21 Start 1");
  EXPECT_EQ(cellLabel("Technika", view, "nobody"), "Technika, Start");
  EXPECT_EQ(sendLabel(true), "Odeslat opravu");
  EXPECT_EQ(sendLabel(false), "Odeslat");
  EXPECT_EQ(padCaption(std::nullopt, view), "Ťukněte na buňku oblasti");
  EXPECT_EQ(padCaption(PadPosition{"e4", Col::areaCol(1)}, view), "Píšete: č. 24 · Dojem");
  EXPECT_EQ(padCaption(PadPosition{"e4", Col::sendCol()}, view), "Píšete: č. 24 · Odeslat");
  EXPECT_EQ(padCaption(PadPosition{"x", Col::areaCol(0)}, view), "Píšete: č. ? · Technika");
  EXPECT_EQ(areaMaxText(view.areas[0]), "do 10");
  EXPECT_EQ(areaStepText(view.areas[0]), "· po 0,1");
  EXPECT_EQ(sheetName(view), "Hodnocení: Děti sólo");
}

// In rowSaid, the first of the first three flags that is true chooses Failed, Armed or Sent (Sent
// keeps the time); with all three false, the last flag gives Drafting or nothing.
TEST(PlusTabletRules, RowSaidAndItsState) {
  EXPECT_EQ(rowSaid(true, true, true, AT, true)->kind, RowSaidKind::Failed);
  EXPECT_EQ(rowSaid(false, true, true, AT, true)->kind, RowSaidKind::Armed);
  EXPECT_EQ(rowSaid(false, false, true, AT, true), (RowSaid{RowSaidKind::Sent, AT}));
  EXPECT_EQ(rowSaid(false, false, false, AT, true)->kind, RowSaidKind::Drafting);
  EXPECT_EQ(rowSaid(false, false, false, AT, false), std::nullopt);

  // The first flag gives the locked word even over a failure, the second the sending word; only
  // then does the RowSaid kind choose the words, and the last flag changes the Armed and Drafting
  // wording.
  EXPECT_EQ(rowStateWords(true, true, RowSaid{RowSaidKind::Failed}, true)->word, "Zamčeno");
  EXPECT_EQ(rowStateWords(false, true, RowSaid{RowSaidKind::Failed}, true)->word, "Odesílá se");
  EXPECT_EQ(*rowStateWords(false, false, RowSaid{RowSaidKind::Failed}, true),
            (RowStateWords{Tone::Err, "circle-alert", "Neuloženo", "Neuloženo"}));
  EXPECT_EQ(rowStateWords(false, false, RowSaid{RowSaidKind::Armed}, false)->word, "Enter odešle");
  const auto sent = *rowStateWords(false, false, RowSaid{RowSaidKind::Sent, AT}, true);
  EXPECT_EQ(sent.word, "Odesláno");
  EXPECT_EQ(sent.tooltip, "Odesláno " + judge::clockTime(AT));
  EXPECT_EQ(rowStateWords(false, false, RowSaid{RowSaidKind::Drafting}, true)->word,
            "Rozepsaná oprava");
  EXPECT_EQ(rowStateWords(false, false, RowSaid{RowSaidKind::Drafting}, false)->icon, "pencil");
  EXPECT_EQ(rowStateWords(false, false, std::nullopt, false), std::nullopt);
  // A row counts as typed when any area holds a non-empty value.
  EXPECT_TRUE(hasTyped(judge::Row{0, {{"tech", ""}, {"art", "8"}}, std::nullopt}));
  EXPECT_FALSE(hasTyped(judge::Row{0, {{"tech", ""}}, std::nullopt}));
  // Clean only when the first flag is true and the second false.
  EXPECT_TRUE(sentClean(true, false));
  EXPECT_FALSE(sentClean(true, true));
  EXPECT_FALSE(sentClean(false, false));
}

// With no panel average there is no text; 803 hundredths is shown with one decimal as "∅ 8,0", and
// only areas listed in off_areas are far off.
TEST(PlusTabletRules, AveragesAndFarOffAreas) {
  SeatEntry e;
  const ScoringArea tech{"tech", "Technika", "", 1000, 10};
  EXPECT_EQ(averageText(e, tech), std::nullopt);
  e.panel_avg = std::map<std::string, std::int64_t>{{"tech", 803}};
  e.off_areas = std::vector<std::string>{"tech"};
  EXPECT_EQ(averageText(e, tech), "∅ 8,0");
  EXPECT_TRUE(farOff(e, "tech"));
  EXPECT_FALSE(farOff(e, "art"));
}

// Each area gets two small and two large steps in hundredths: step 10 gives ±10 and ±100, step 100
// gives ±100 and ±500, step 30 gives ±30 and ±150, and step 0 is treated like step 10.
TEST(PlusPhoneRules, AreaStepsAndLabels) {
  struct Case {
    std::int64_t step;
    std::array<std::int64_t, 4> steps;
  };
  const std::vector<Case> cases = {
      {10, {-100, -10, 10, 100}}, {50, {-100, -50, 50, 100}},    {25, {-100, -25, 25, 100}},
      {1, {-100, -1, 1, 100}},    {100, {-500, -100, 100, 500}}, {30, {-150, -30, 30, 150}},
      {0, {-100, -10, 10, 100}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.step);
    EXPECT_EQ(areaSteps(ScoringArea{"a", "A", "", 1000, c.step}), c.steps);
  }
  // Labels are in whole points and use a true minus sign, so -10 hundredths reads "−0,1".
  EXPECT_EQ(stepLabel(-100), "−1");
  EXPECT_EQ(stepLabel(-10), "−0,1");
  EXPECT_EQ(stepLabel(10), "+0,1");
  EXPECT_EQ(stepLabel(100), "+1");
}

// Values stay within 0 to the area's max of 1000: "12" + 0,1 is clamped to "10", while a step from
// "10" up or from "0" down is refused, and canStep agrees with stepped in each case.
TEST(PlusPhoneRules, Stepped) {
  const ScoringArea area{"a", "A", "", 1000, 10};
  struct Case {
    std::string text;
    std::int64_t step;
    std::optional<std::string> out;
  };
  // Empty or unreadable text counts as zero, so "" + 10 gives "0,1" and "" - 10 gives "0"; a dot
  // is read like a comma, so "8.5" - 100 gives "7,5".
  const std::vector<Case> cases = {
      {"", -10, "0"},       {"", 10, "0,1"},    {"8,5", 10, "8,6"},        {"8,", 10, "8,1"},
      {"8,25", 10, "8,35"}, {"12", 10, "10"},   {"10", 100, std::nullopt}, {"0", -10, std::nullopt},
      {"9,5", 100, "10"},   {"abc", 10, "0,1"}, {"8.5", -100, "7,5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text + " " + std::to_string(c.step));
    EXPECT_EQ(stepped(c.text, c.step, area), c.out);
    EXPECT_EQ(canStep(c.text, c.step, area), c.out.has_value());
  }
}

// The phone opens at the first area with an empty value; "x" counts as filled, so both areas
// filled leads to review.
TEST(PlusPhoneRules, OpeningStepDefaultEntryAndNextLabel) {
  SeatView view = view4();
  EXPECT_EQ(openingStep(view, {}), PhoneStep::areaStep(0));
  EXPECT_EQ(openingStep(view, {{"tech", "8"}, {"art", ""}}), PhoneStep::areaStep(1));
  EXPECT_EQ(openingStep(view, {{"tech", "8"}, {"art", "x"}}), PhoneStep::reviewStep());
  // With no entry current, the expected default here is e4, the last called entry not marked DNF;
  // a current entry wins, with nothing called the first entry is chosen, and an empty view gives
  // none.
  EXPECT_EQ(defaultEntry(view), "e4");
  view.entries[0].current = true;
  EXPECT_EQ(defaultEntry(view), "e1");
  SeatView none = view4();
  for (auto& e : none.entries) e.called_at_ms.reset();
  EXPECT_EQ(defaultEntry(none), "e1");
  EXPECT_EQ(defaultEntry(SeatView{}), std::nullopt);
  // The button names the next area, and on the last area it offers the review.
  EXPECT_EQ(nextLabel(view, 0), "Další: Dojem");
  EXPECT_EQ(nextLabel(view, 1), "Zkontrolovat");
}

// The checks run in order of precedence: DNF first, then an uncalled entry (set aside or not),
// then sending, then, with no score, waiting or on the floor, and with a score, changed or sent
// with its time.
TEST(PlusPhoneRules, EntryStates) {
  SeatEntry e;
  e.called_at_ms = AT;
  e.dnf = true;
  EXPECT_EQ(plusEntryState(e, {}), (EntryState{Tone::Mute, "flag", "Nedokončeno (DNF)"}));
  SeatEntry idle;
  EXPECT_EQ(plusEntryState(idle, {}), (EntryState{Tone::Mute, "lock", "Ještě neproběhl"}));
  idle.set_aside = true;
  EXPECT_EQ(plusEntryState(idle, {}), (EntryState{Tone::Mute, "pause-circle", "Odloženo"}));
  SeatEntry open;
  open.called_at_ms = AT;
  EXPECT_EQ(plusEntryState(open, {true, true}), (EntryState{Tone::Info, "send", "Odesílá se"}));
  EXPECT_EQ(plusEntryState(open, {false, true}),
            (EntryState{Tone::Info, "hourglass", "Čeká na hodnocení"}));
  open.current = true;
  EXPECT_EQ(plusEntryState(open, {false, true}).word, "Na ploše");
  open.score = shared::SeatScore{{}, 0, AT};
  EXPECT_EQ(plusEntryState(open, {false, false}),
            (EntryState{Tone::Ok, "circle-check", "Odesláno " + judge::clockTime(AT)}));
  EXPECT_EQ(plusEntryState(open, {false, true}),
            (EntryState{Tone::Warn, "pencil", "Změněno, neodesláno"}));
}

// Each flag set below overrides those set before it: failed over locked, locked over clean, clean
// over missing, missing over scored.
TEST(PlusPhoneRules, ReviewWords) {
  SeatView view = view4();
  EXPECT_EQ(valueName("Technika", ""), "Technika: bez hodnoty");
  EXPECT_EQ(valueName("Technika", "8,5"), "Technika: 8,5");
  EXPECT_EQ(reviewSendLabel(view, "e1", false), "Odeslat č. 21");
  EXPECT_EQ(reviewSendLabel(view, "e1", true), "Odeslat opravu č. 21");
  ReviewFacts f;
  EXPECT_EQ(reviewLine(f), "Odešle se celé hodnocení startu.");
  f.scored = true;
  EXPECT_EQ(reviewLine(f), "Odešle se oprava hodnocení.");
  f.missing = {"Technika", "Dojem"};
  EXPECT_EQ(reviewLine(f), "Doplňte: Technika, Dojem.");
  f.clean = true;
  f.submittedAtMs = AT;
  EXPECT_EQ(reviewLine(f),
            "Odesláno " + judge::clockTime(AT) + "; po změně hodnoty odešlete opravu.");
  f.locked = true;
  EXPECT_EQ(reviewLine(f), "Kategorie je za toto místo potvrzená.");
  f.failed = true;
  EXPECT_EQ(reviewLine(f), "Neuloženo; zkuste to znovu.");
}

// ------------------------------------------------------- a judge's place ---

using namespace velto::screens::judging;

// Without acting the path is plain "seat" and the data is empty; the category is percent-encoded
// ("c 0" becomes "c%200"), and a note is trimmed and left out when blank.
TEST(Acting, SeatPathAndData) {
  EXPECT_EQ(judge::seatPath(nullptr), "seat");
  EXPECT_EQ(judge::actingData(nullptr), json::object());
  judge::Acting acting;
  acting.station = {1, "plus", 2};
  acting.note = "   ";
  EXPECT_EQ(judge::seatPath(&acting), "seat?table=1&kind=plus&position=2");
  EXPECT_EQ(judge::actingData(&acting), (json{{"seat", {{"kind", "plus"}, {"position", 2}}}}));
  acting.category = "c 0";
  acting.note = " porucha tabletu ";
  EXPECT_EQ(judge::seatPath(&acting), "seat?table=1&kind=plus&position=2&category=c%200");
  EXPECT_EQ(judge::actingData(&acting)["note"], "porucha tabletu");
}

// Each of the nine changes below fires the callback once (pick, setNote, openCategory, the
// repeated pick, the new pick, the acting openCategory, setNote, stop, the last pick), so changes
// reaches 9.
TEST(Acting, ActForKeepsANoteForOnePlace) {
  int changes = 0;
  judge::ActFor act([&] { ++changes; });
  EXPECT_FALSE(act.acting());
  // With nothing picked and no category the key is just the separator.
  EXPECT_EQ(act.key(), ":");
  act.pick("station:1:plus:1");
  act.setNote("proč");
  act.openCategory("c0");
  EXPECT_EQ(act.key(), "station:1:plus:1:c0");
  auto acting = act.acting();
  ASSERT_TRUE(acting);
  EXPECT_EQ(acting->station, (shared::Station{1, "plus", 1}));
  EXPECT_EQ(acting->note, "proč");
  act.pick("station:1:plus:1");  // the same place keeps both
  EXPECT_EQ(act.note(), "proč");
  EXPECT_EQ(act.category(), "c0");
  act.pick("station:1:plus:2");
  EXPECT_EQ(act.note(), "");
  EXPECT_FALSE(act.category());
  acting = act.acting();
  acting->openCategory(std::string("c9"));
  EXPECT_EQ(act.key(), "station:1:plus:2:c9");
  acting->setNote("x");
  EXPECT_EQ(act.note(), "x");
  acting->stop();
  EXPECT_FALSE(act.acting());
  // "moderator" names no station, so there is nothing to act for.
  act.pick("moderator");  // no place
  EXPECT_FALSE(act.acting());
  EXPECT_EQ(changes, 9);
}

// With no pick, the choice follows the entry on the floor or, with none there, the first entry; a
// pick lasts until the floor moves or the picked entry leaves the view.
TEST(SeatWords, ChosenFollowsTheFloor) {
  SeatView view = view4();
  Chosen chosen;
  EXPECT_EQ(chosen.entry(nullptr), std::nullopt);
  EXPECT_EQ(chosen.entry(&view), "e1");  // nobody on the floor: the first
  view.entries[0].current = true;
  chosen.choose(&view, "e4");
  EXPECT_EQ(chosen.entry(&view), "e4");
  // The moderator calls another start: the pick is dropped.
  view.entries[0].current = false;
  view.entries[1].current = true;
  EXPECT_EQ(chosen.entry(&view), "e2");
  chosen.choose(&view, "e4");
  EXPECT_EQ(chosen.entry(&view), "e4");
  // A picked start gone from the view gives the floor.
  view.entries.pop_back();
  EXPECT_EQ(chosen.entry(&view), "e2");
}

// confirmReason lists the numbers of unjudged entries that are not DNF, taken from names, so
// renumbering e2 to 24 shows "24"; with every entry scored but can_confirm false it gives the
// general sentence.
TEST(SeatWords, ConfirmReasonsAndCommand) {
  SeatView view = view4();
  // e1, e2, e4 unjudged (e3 is DNF).
  EXPECT_EQ(confirmReason(view, false), "Zbývá č. 21, 22, 24");
  for (auto& e : view.entries) e.score = shared::SeatScore{{}, 0, AT};
  view.entries[1].score.reset();
  view.names["e2"].number = 24;
  EXPECT_EQ(confirmReason(view, false), "Zbývá č. 24");
  view.entries[1].score = shared::SeatScore{{}, 0, AT};
  EXPECT_EQ(confirmReason(view, false), "Kategorii zatím nejde potvrdit.");
  view.can_confirm = true;
  EXPECT_EQ(confirmReason(view, false), std::nullopt);
  EXPECT_TRUE(canConfirm(view, false));
  EXPECT_FALSE(canConfirm(view, true));
  EXPECT_EQ(confirmReason(view, true), std::nullopt);

  EXPECT_EQ(confirmCommand(view, nullptr),
            (screens::CommandDraft{"category.confirm", {{"category", "c1"}, {"panel", "p1"}}}));
  judge::Acting acting;
  acting.station = {1, "plus", 3};
  EXPECT_EQ(confirmCommand(view, &acting).data["seat"], (json{{"kind", "plus"}, {"position", 3}}));

  // confirmSending looks for a queued category.confirm with the same data, so a seat missing
  // without acting, or at another position, no longer matches.
  std::vector<live::Pending> outbox{
      {"id1", "category.confirm", confirmCommand(view, &acting).data, 0, std::nullopt, {}}};
  EXPECT_TRUE(confirmSending(outbox, view, &acting));
  EXPECT_FALSE(confirmSending(outbox, view, nullptr));
  acting.station.seat_position = 1;
  EXPECT_FALSE(confirmSending(outbox, view, &acting));

  // The dialog text names the category, the table and the seat in words.
  EXPECT_EQ(confirmDialogWords(view),
            (ConfirmDialogWords{"Potvrdit kategorii?", "Potvrdit kategorii",
                                "Hodnocení kategorie Děti sólo za Stůl 1 · Plusový porotce 2 se "
                                "zamkne. Pak ho může změnit jen předseda poroty."}));
}

// The context joins the panel and category names with " · ", drops an empty panel name, and gives
// none without a category name; frameShows uses the error flag only when there is no view.
TEST(SeatWords, FrameAndBand) {
  SeatView view = view4();
  EXPECT_EQ(frameContext(&view), "Porota A · Děti sólo");
  view.panel_name.clear();
  EXPECT_EQ(frameContext(&view), "Děti sólo");
  view.category_name.clear();
  EXPECT_EQ(frameContext(&view), std::nullopt);
  EXPECT_EQ(frameShows(nullptr, true), FrameShows::Error);
  EXPECT_EQ(frameShows(nullptr, false), FrameShows::Loading);
  EXPECT_EQ(frameShows(&view, true), FrameShows::Content);
  view.category.reset();
  EXPECT_EQ(frameShows(&view, false), FrameShows::Empty);
  EXPECT_EQ(actingTitle({1, "plus", 2}, false), "Jednáte za Stůl 1 · Plusový porotce 2");
  EXPECT_EQ(actingTitle({1, "tech", 1}, true), "Stůl 1 · TP1");
  // Nothing is scored yet and one entry is DNF; the expected words are "1" of "4".
  EXPECT_EQ(progressWords(view4()), (ProgressWords{"1", "4"}));
  EXPECT_EQ(bandName(view, "e1"), "č. 21 Start 1. Starty kategorie");
  EXPECT_EQ(bandName(view, std::nullopt), "Starty kategorie");
  EXPECT_EQ(entryRowName(view, "e1", {shared::Tone::Ok, "check", "Odesláno"}),
            "č. 21 Start 1, Odesláno");
  EXPECT_EQ(entryRowName(view, "nobody", {shared::Tone::Mute, "", ""}), "Start");
  EXPECT_EQ(bandTitle(view, std::nullopt), "Vyberte start");
  EXPECT_EQ(bandTitle(view, "nobody"), "Start");
}

// The third argument is the word used in the acting confirmed banner, here "srážky".
TEST(SeatWords, Banners) {
  const auto kinds = [](const std::vector<SeatBanner>& banners) {
    std::vector<BannerKind> out;
    for (const auto& b : banners) out.push_back(b.kind);
    return out;
  };
  SeatView view = view4();
  EXPECT_TRUE(seatBanners(view, nullptr, "hodnocení").empty());
  view.confirmed = true;
  auto own = seatBanners(view, nullptr, "hodnocení");
  ASSERT_EQ(kinds(own), (std::vector{BannerKind::Confirmed}));
  EXPECT_EQ(own[0].title,
            "Kategorie je za toto místo potvrzená; změnit hodnocení může jen předseda poroty.");
  judge::Acting acting;
  acting.station = {1, "plus", 2};
  acting.category = "c0";
  view.behind = {shared::FlowEntry{"e9", "p1", "c0"}, shared::FlowEntry{"e8", "p1", "cX"}};
  view.names["e9"] = {9, "Labutě", "TJ"};
  view.categories["c0"] = "Junioři";
  auto acted = seatBanners(view, &acting, "srážky");
  // When acting for a place with an open category, the banners come in this order; a behind entry
  // missing from names or categories is shown as "Start" and "kategorie".
  ASSERT_EQ(kinds(acted), (std::vector{BannerKind::Earlier, BannerKind::ConfirmedActing,
                                       BannerKind::BehindActing}));
  EXPECT_EQ(acted[1].title,
            "Toto místo už kategorii potvrdilo. Jako předseda poroty můžete srážky ještě změnit.");
  EXPECT_EQ(acted[0].buttons, (std::vector<BannerButton>{{"Zpět na otevřenou kategorii", {}}}));
  EXPECT_EQ(acted[2].buttons, (std::vector<BannerButton>{{"Dohodnotit č. 9 Labutě (Junioři)", "c0"},
                                                         {"Dohodnotit Start (kategorie)", "cX"}}));
  auto behind = seatBanners(view, nullptr, "hodnocení");
  EXPECT_EQ(behind.back().title,
            "V předchozí kategorii ještě čeká na hodnocení č. 9 Labutě, Start. Dohodnotí to "
            "předseda poroty.");
  // Not seated, the expected banners are NotSeated then Behind, with no Confirmed banner even
  // though confirmed is still set.
  view.seated = false;
  EXPECT_EQ(kinds(seatBanners(view, nullptr, "hodnocení")),
            (std::vector{BannerKind::NotSeated, BannerKind::Behind}));
}

}  // namespace

namespace {

// Arguments are the area count, screen width and height, and root unit; five areas at width 1280
// get narrower columns than at 1400, and in portrait the eighth width is 0 and the last flag is
// true.
TEST(PlusTabletRules, SheetWidths) {
  using velto::screens::plus::SheetWidths;
  using velto::screens::plus::sheetWidths;
  // Laptop, 3 areas, root unit 17.
  EXPECT_EQ(sheetWidths(3, 1280, 800, 17),
            (SheetWidths{200, 104, 81, 52, 48, 106, 70, 256, false}));
  // Five areas on a landscape screen at most 1300 px wide.
  EXPECT_EQ(sheetWidths(5, 1280, 800, 17), (SheetWidths{180, 88, 81, 48, 48, 106, 70, 256, false}));
  EXPECT_EQ(sheetWidths(5, 1400, 900, 17).area, 104);
  // Any number on one at most 1100 px wide: a narrower keypad.
  EXPECT_EQ(sheetWidths(2, 1024, 700, 16), (SheetWidths{180, 88, 76, 52, 48, 100, 70, 236, false}));
  // Portrait.
  EXPECT_EQ(sheetWidths(3, 800, 1280, 16), (SheetWidths{164, 86, 68, 52, 44, 96, 64, 0, true}));
}

}  // namespace
