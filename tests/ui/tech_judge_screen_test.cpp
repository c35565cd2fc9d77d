// The technical judge's screen in a real window, reading scripted seat views
// through a live client on the virtual clock: counting and confirming a start
// in one command, the start a judge looks at, DNF through its dialog and
// back at once, the head judge acting for the place, the phone's counters,
// and the layouts turning.

#include "screens/tech/tech_judge_screen.hpp"

#include <gtest/gtest.h>

#include "judging_fixture.hpp"
#include "ui/confirm.hpp"

namespace velto::testing {
namespace {

using shared::SeatEntry;
using shared::SeatTech;
using shared::SeatView;
using TechJudgeScreen = screens::tech::TechJudgeScreen;

// Base call time in milliseconds; the other call times in this file are offsets from it.
constexpr std::int64_t AT = 1'780'000'100'000;

// Builds the seat view the fixture serves: one tech station with four deduction items, and four
// starts e21 to e24, each named by its bib number (21 plus its index), a title and a club.
SeatView techView() {
  SeatView v;
  v.station = {1, "tech", 1};
  v.panel = "p1";
  v.category = "c1";
  v.panel_name = "Porota A";
  v.category_name = "Mini sólo";
  v.seated = true;
  // The unit ("occurrence" or "second") and the last flag decide where an item goes: the flagged Q
  // becomes the quick card, the "second" item C becomes a seconds card, and only A and B become
  // tiles.
  v.items = {{"A", "Pád", "Pád na zem", 2, "occurrence", false},
             {"B", "Ztráta náčiní", "", 10, "occurrence", false},
             {"Q", "Krok mimo", "", 5, "occurrence", true},
             {"C", "Překročení času", "", 4, "second", false}};
  const std::vector<std::string> titles = {"Labutě", "Hvězdička", "Bouře", "Jaro"};
  for (std::size_t i = 0; i < titles.size(); ++i) {
    SeatEntry e;
    e.entry = "e" + std::to_string(21 + i);
    e.panel = "p1";
    e.category = "c1";
    v.entries.push_back(e);
    v.names[e.entry] = {static_cast<std::int64_t>(21 + i), titles[i], "TJ Sokol Hodonín"};
  }
  // 21 confirmed with 3 counted items, 22 on the floor, 23 DNF, 24 not called.
  v.entries[0].called_at_ms = AT;
  // Stored sheet for e21: A×1, B×1 and C 3 s, total 24 (2 + 10 + 3×4), confirmed as "v1". The rail
  // shows it as −0,24 b.
  v.entries[0].tech = SeatTech{{{"A", 1}, {"B", 1}, {"C", 3}}, 24, true, "v1"};
  v.entries[1].called_at_ms = AT + 60'000;
  // e22 is the only current start, which is why the screen opens on it.
  v.entries[1].current = true;
  v.entries[2].called_at_ms = AT + 30'000;
  v.entries[2].dnf = true;
  return v;
}

// Every "seat" request is answered from view_, so whatever a test changes in view_ is what the
// screen reads next.
class TechJudgeScreenTest : public JudgingFixture {
 protected:
  TechJudgeScreenTest() {
    serveView("seat", [this] { return viewJson(view_); });
  }

  // With acting set, the screen works for another seat, as the head-judge tests need. Left empty,
  // it is the seat's own judge.
  void openAt(int width, int height, std::optional<judge::Acting> acting = std::nullopt) {
    open(width, height, [this, acting] {
      return std::make_unique<TechJudgeScreen>(harness_.ex, *harness_.client, acting);
    });
  }

  // The cast holds because openAt always builds a TechJudgeScreen.
  TechJudgeScreen& screen() { return static_cast<TechJudgeScreen&>(*screen_); }
  // There is no null check: deductions() is null in the empty state, so only tests with a category
  // call this.
  screens::tech::Deductions& centre() { return *screen().deductions(); }
  screens::tech::TechSummary& summary() { return screen().summary(); }

  // The server stored what the last "entry.confirm" said.
  void storeLastConfirm(const std::string& version) {
    const auto data = commands_.back().at("data");
    for (auto& e : view_.entries) {
      if (e.entry != data.at("entry")) continue;
      SeatTech sheet;
      sheet.confirmed = true;
      sheet.version = version;
      // A confirm sent without "deductions" leaves the stored sheet empty, as the zero confirm
      // does.
      for (const auto& d : data.value("deductions", nlohmann::json::array())) {
        sheet.deductions.push_back({d.at("item"), d.at("count")});
      }
      e.tech = sheet;
    }
    confirmLast();
    serverMoves();
  }

  SeatView view_ = techView();
};

TEST_F(TechJudgeScreenTest, CountsStayOnTheDeviceUntilOneConfirmSendsThem) {
  openAt(1280, 800);
  auto& s = screen();
  EXPECT_EQ(s.chosen(), "e22");  // the start on the floor
  EXPECT_EQ(report_.context(), "Porota A · Mini sólo");
  ASSERT_NE(s.deductions(), nullptr);
  // Two presses on tile A, +5 on Q's quick card and 7 s typed for C give the counts 2, 5 and 7.
  press(centre().tiles()[0]->plus());
  press(centre().tiles()[0]->plus());
  press(*centre().quick()->steps()[3]);  // +5
  s.secondsDialog();
  press(centre().secondsCards()[0]->edit());
  ASSERT_TRUE(s.secondsDialog().shown());
  s.secondsDialog().keypad().key("7")->clicked();
  press(s.secondsDialog().dialog().confirmButton());
  EXPECT_EQ(summary().total().content(), "\u22120,57");  // 2×2 + 5×5 + 7×4
  EXPECT_TRUE(commands_.empty());                        // nothing left the device yet

  // The single confirm carries only non-zero counts. B was never touched and is left out.
  press(summary().confirmButton());
  ASSERT_EQ(sent("entry.confirm").size(), 1u);
  EXPECT_EQ(sent("entry.confirm")[0].at("data"),
            (nlohmann::json{{"entry", "e22"},
                            {"deductions",
                             {{{"item", "A"}, {"count", 2}},
                              {{"item", "Q"}, {"count", 5}},
                              {{"item", "C"}, {"count", 7}}}}}));
  // Held while on its way: no second command.
  EXPECT_TRUE(summary().confirmButton().loading());
  // A second press while the first confirm is loading must not send again.
  press(summary().confirmButton());
  EXPECT_EQ(sent("entry.confirm").size(), 1u);
  storeLastConfirm("v1");
  // Once stored, the form equals the sheet, so the button goes insensitive and the chip reads
  // confirmed.
  EXPECT_FALSE(summary().confirmButton().loading());
  EXPECT_EQ(summary().chip().word(), "Potvrzeno");
  EXPECT_FALSE(summary().confirmButton().control().get_sensitive());
  EXPECT_EQ(summary().reason().content(),
            "Start je potvrzený; po změně srážek ho potvrdíte znovu.");
  EXPECT_EQ(summary().total().content(), "\u22120,57");
}

TEST_F(TechJudgeScreenTest, AnUnchangedUnconfirmedStartConfirmsZeroWithoutDeductions) {
  openAt(1280, 800);
  // With nothing counted, the command carries only the entry and no empty "deductions" list.
  press(summary().confirmButton());
  ASSERT_EQ(sent("entry.confirm").size(), 1u);
  EXPECT_EQ(sent("entry.confirm")[0].at("data"), (nlohmann::json{{"entry", "e22"}}));
}

TEST_F(TechJudgeScreenTest, TheRailChoosesAStartUntilTheNextCall) {
  openAt(1280, 800);
  auto& s = screen();
  auto& rows = s.rail().rows();
  // Rows keep the view's order. Each chip shows that start's state: stored total, current but
  // unconfirmed, DNF, not yet called.
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0]->chip.word(), "\u22120,24 b");
  EXPECT_EQ(rows[1]->chip.word(), "Čeká na potvrzení");
  EXPECT_EQ(rows[2]->chip.word(), "Nedokončeno (DNF)");
  EXPECT_EQ(rows[3]->chip.word(), "Ještě neproběhl");
  // Choosing e24, which was never called, shows the idle state and holds DNF back.
  rows[3]->button.clicked();
  settle();
  EXPECT_EQ(s.chosen(), "e24");
  EXPECT_TRUE(centre().idleState().get_visible());
  EXPECT_EQ(summary().reason().content(), "Start ještě není na ploše.");
  EXPECT_FALSE(summary().dnfButton().control().get_sensitive());
  // Counting on one start and choosing another drops what was counted.
  rows[1]->button.clicked();
  settle();
  // Counts B on e22, leaves for e21 and comes back. The count is gone.
  press(centre().tiles()[1]->plus());
  rows[0]->button.clicked();
  settle();
  rows[1]->button.clicked();
  settle();
  EXPECT_EQ(s.form()->count("B"), 0);
  // The moderator calls start 24: the judge follows.
  rows[0]->button.clicked();
  settle();
  // e22 stops being current, and e24 is called later than any other start.
  view_.entries[1].current = false;
  view_.entries[3].called_at_ms = AT + 120'000;
  view_.entries[3].current = true;
  serverMoves();
  EXPECT_EQ(s.chosen(), "e24");
}

TEST_F(TechJudgeScreenTest, DnfIsMarkedThroughItsDialogAndTakenBackAtOnce) {
  openAt(1280, 800);
  // DNF asks through a confirm dialog first. No command leaves until it is confirmed.
  press(summary().dnfButton());
  auto& dialog = ui::ConfirmProvider::of(screen().frame()).dialog();
  ASSERT_TRUE(dialog.shown());
  // A non-breaking space joins "č." to the bib number.
  EXPECT_EQ(dialog.title().get_text(), "Nedokončeno (DNF): č.\u00a022");
  EXPECT_TRUE(commands_.empty());
  press(dialog.confirmButton());
  EXPECT_FALSE(dialog.shown());
  ASSERT_EQ(sent("entry.dnf").size(), 1u);
  EXPECT_EQ(sent("entry.dnf")[0].at("data"), (nlohmann::json{{"entry", "e22"}, {"dnf", true}}));
  // Held for the start while on its way.
  EXPECT_FALSE(summary().dnfButton().control().get_sensitive());
  confirmLast();
  // Once the server marks e22 DNF, the centre shows the DNF panel. Its take-back sends dnf false
  // straight away, with no dialog.
  view_.entries[1].dnf = true;
  serverMoves();
  EXPECT_TRUE(centre().dnfPanel().get_visible());
  press(centre().takeBackButton());
  ASSERT_EQ(sent("entry.dnf").size(), 2u);
  EXPECT_EQ(sent("entry.dnf")[1].at("data"), (nlohmann::json{{"entry", "e22"}, {"dnf", false}}));
}

TEST_F(TechJudgeScreenTest, TheHeadJudgeActsForAConfirmedPlaceWithANote) {
  // A confirmed category locks the place for the seat's own judge: tiles are insensitive and the
  // reason says why.
  view_.confirmed = true;
  openAt(1280, 800);
  EXPECT_FALSE(centre().tiles()[0]->plus().control().get_sensitive());
  EXPECT_EQ(summary().reason().content(), "Kategorie je za toto místo potvrzená.");
  // The first screen is dropped before the acting one opens.
  screen_.reset();
  settle();

  judge::Acting acting;
  acting.station = {1, "tech", 1};
  // Leading and trailing spaces are trimmed before the note is sent.
  acting.note = "  Opraveno po videu ";
  openAt(1280, 800, acting);
  // The acting screen asks for the seat it acts for by table, kind and position.
  EXPECT_NE(lastQuery_["seat"].find("seat?table=1&kind=tech&position=1"), std::string::npos);
  ASSERT_NE(screen().frame().band(), nullptr);
  press(centre().tiles()[0]->plus());
  press(summary().confirmButton());
  ASSERT_EQ(sent("entry.confirm").size(), 1u);
  const auto data = sent("entry.confirm")[0].at("data");
  // The command names the seat by kind and position only. The table is not in it.
  EXPECT_EQ(data.at("seat"), (nlohmann::json{{"kind", "tech"}, {"position", 1}}));
  EXPECT_EQ(data.at("note"), "Opraveno po videu");
}

TEST_F(TechJudgeScreenTest, ThePhoneListsEveryItemAsALargeCounter) {
  openAt(390, 844);
  resize(390, 844);
  auto& s = screen();
  ASSERT_NE(s.phone(), nullptr);
  auto& phone = *s.phone();
  // With nothing counted the band shows a bare "0", without a minus.
  EXPECT_EQ(phone.band().figure().content(), "0");
  ASSERT_EQ(phone.rows().size(), 4u);
  EXPECT_EQ(accessibleName(phone.list()), "Srážky");
  // Row 2 is Q, the quick item. Its steps stay folded until its name button is pressed.
  auto& quick = *phone.rows()[2];
  ASSERT_TRUE(quick.nameButton);
  EXPECT_EQ(accessibleName(quick.nameButton->control()), "Krok mimo: rychlé zadání počtu");
  EXPECT_FALSE(quick.steps.get_visible());
  press(*quick.nameButton);
  EXPECT_TRUE(quick.steps.get_visible());
  // Step 4 adds 10 to Q (10×5 = 50) and A's plus adds 2, so the band reads −0,52. Pressing another
  // row moves editing to A and folds Q's steps.
  press(*quick.stepButtons[4]);
  press(phone.rows()[0]->plus);
  EXPECT_EQ(phone.editing(), "A");
  EXPECT_FALSE(quick.steps.get_visible());
  EXPECT_EQ(phone.band().figure().content(), "\u22120,52");
  ASSERT_TRUE(phone.rows()[3]->seconds);
  EXPECT_EQ(accessibleName(phone.rows()[3]->seconds->control()), "Překročení času: upravit");
  EXPECT_EQ(accessibleName(phone.dnfButton().control()), "Nedokončeno (DNF)");
  press(phone.confirmButton());
  ASSERT_EQ(sent("entry.confirm").size(), 1u);
  storeLastConfirm("v1");
  // Two counted items, confirmed.
  EXPECT_FALSE(phone.confirmButton().control().get_sensitive());
}

TEST_F(TechJudgeScreenTest, TheWindowTurnsBetweenTheLayouts) {
  openAt(1280, 800);
  auto& s = screen();
  EXPECT_EQ(s.phone(), nullptr);
  EXPECT_EQ(s.rail().get_orientation(), Gtk::ORIENTATION_VERTICAL);
  // One A is counted before turning, to check that the count survives every layout.
  press(centre().tiles()[0]->plus());
  // Upright, the rail becomes a horizontal strip and the breakdown hides.
  resize(800, 1280);
  EXPECT_EQ(s.rail().get_orientation(), Gtk::ORIENTATION_HORIZONTAL);
  EXPECT_FALSE(summary().breakdown().get_visible());
  resize(390, 844);
  ASSERT_NE(s.phone(), nullptr);
  // What was counted stays with the start.
  EXPECT_EQ(s.form()->count("A"), 1);
  // One A at 2 shows as −0,02.
  EXPECT_EQ(s.phone()->band().figure().content(), "\u22120,02");
  resize(1280, 800);
  EXPECT_EQ(s.phone(), nullptr);
  // Back in landscape, tile A still shows the count made before the turns.
  EXPECT_EQ(centre().tiles()[0]->count().get_text(), "1");
}

TEST_F(TechJudgeScreenTest, AViewWithoutACategoryShowsTheEmptyState) {
  // Without a category the frame shows its empty state and builds no deductions centre.
  view_.category = std::nullopt;
  openAt(1280, 800);
  EXPECT_EQ(screen().frame().shows(), screens::judging::FrameShows::Empty);
  EXPECT_EQ(screen().deductions(), nullptr);
}

}  // namespace
}  // namespace velto::testing
namespace velto::testing {
namespace {

// The acting frame lies over the whole screen; a click still reaches the
// note under it, and the note typed there goes with the command.
TEST_F(TechJudgeScreenTest, ANoteTypedWhileActingGoesWithTheCommand) {
  // Picks the same station the view serves and hands its acting to the screen.
  judge::ActFor actFor;
  actFor.pick("station:1:tech:1");
  openAt(1280, 800, actFor.acting());
  auto& note = screen().frame().band()->note();
  // A real click at (20, 10) in the note must get through the frame lying over it. Focus arriving
  // within 2000 ms proves it did.
  ASSERT_TRUE(click(note, 20, 10));
  EXPECT_TRUE(pumpUntil([&] { return note.has_focus(); }, 2000));
  note.set_text("Pád přehlédnut");
  settle();
  // Text typed in the band's note reaches actFor, and the confirm then carries it.
  EXPECT_EQ(actFor.note(), "Pád přehlédnut");
  press(summary().confirmButton());
  ASSERT_EQ(sent("entry.confirm").size(), 1u);
  EXPECT_EQ(sent("entry.confirm")[0].at("data").at("note"), "Pád přehlédnut");
}

}  // namespace
}  // namespace velto::testing
namespace velto::testing {
namespace {

// The acting band takes a phone's width: the note has a row of its own.
TEST_F(TechJudgeScreenTest, ActingOnAPhoneFitsItsWidth) {
  judge::ActFor actFor;
  actFor.pick("station:1:tech:1");
  auto acting = actFor.acting();
  acting->choosePlace = [] {};
  followRootUnit();
  openAt(1280, 800, acting);
  // Turned upright once, from outside: the landscape layout still standing
  // must not hold the window wider.
  window_.get_window()->resize(800, 1280);
  // Pumps until the allocation reaches 800. The failure message reports the width it got stuck at.
  EXPECT_TRUE(pumpUntil([&] {
    settle();
    return window_.get_allocated_width() == 800;
  })) << "the window stays "
      << window_.get_allocated_width() << " px wide";
  resize(390, 844);
  ASSERT_NE(screen().phone(), nullptr);
  int min = 0, natural = 0;
  // At phone size the screen's minimum width must fit within 390 px.
  screen().get_preferred_width(min, natural);
  EXPECT_LE(min, 390);
}

}  // namespace
}  // namespace velto::testing
namespace velto::testing {
namespace {

// Upright, the rail is a strip of bibs: only the chosen start draws its title
// and word, and a reader still hears every start's title and word.
TEST_F(TechJudgeScreenTest, TheStripKeepsEveryStartsWordsForAReader) {
  openAt(800, 1280);
  resize(800, 1280);
  ASSERT_EQ(screen().rail().get_orientation(), Gtk::ORIENTATION_HORIZONTAL);
  struct Case {
    std::string name;
    bool drawn;
  };
  // Each row's accessible name joins bib, title and chip word. Only e22, the chosen start, draws
  // its title and chip.
  const std::vector<Case> cases = {{"č. 21 Labutě, \u22120,24 b", false},
                                   {"č. 22 Hvězdička, Čeká na potvrzení", true},
                                   {"č. 23 Bouře, Nedokončeno (DNF)", false},
                                   {"č. 24 Jaro, Ještě neproběhl", false}};
  auto& rows = screen().rail().rows();
  ASSERT_EQ(rows.size(), cases.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i]->entry);
    EXPECT_EQ(accessibleName(rows[i]->button), cases[i].name);
    // Every row stays showing to assistive technology, even with its title and chip hidden.
    EXPECT_TRUE(accessibleState(rows[i]->button, ATK_STATE_SHOWING));
    EXPECT_EQ(rows[i]->title.get_visible(), cases[i].drawn);
    EXPECT_EQ(rows[i]->chip.get_visible(), cases[i].drawn);
  }
  // Another start chosen: its words come into sight, the name stays.
  rows[0]->button.clicked();
  settle();
  EXPECT_TRUE(rows[0]->title.get_visible());
  EXPECT_FALSE(rows[1]->title.get_visible());
  EXPECT_EQ(accessibleName(rows[1]->button), cases[1].name);
}

}  // namespace
}  // namespace velto::testing
