// The prezence desk on scripted check-in views: reading states, the tablet
// either way and the phone, marks and their holds, resolutions, the search,
// another day, and what assistive technology reads.
#include "screens/checkin/checkin_screen.hpp"

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include <memory>
#include <string>
#include <vector>

#include "checkin_views.hpp"
#include "fakes/virtual_executor.hpp"
#include "live/scripted_reader.hpp"
#include "screens/status_report.hpp"
#include "ui/overlay.hpp"
#include "ui/theme.hpp"
#include "ui/tokens.hpp"
#include "ui_support.hpp"

using namespace velto;
using namespace velto::screens::checkin;
using nlohmann::json;
using velto::testing::accessibleAttribute;
using velto::testing::accessibleDescription;
using velto::testing::accessibleName;
using velto::testing::accessibleRole;
using velto::testing::accessibleState;
using velto::testing::ciDayOne;
using velto::testing::ciDayTwo;
using velto::testing::drain;
using velto::testing::pressKey;
using velto::testing::pumpUntil;
using velto::testing::showAndWait;

namespace {

// One message handed to the screen's send callback, recorded in the order it was sent.
struct Sent {
  std::string type;
  json data;
};

class CheckInScreenTest : public ::testing::Test {
 protected:
  // Window → LayerHost → page → StatusReport, which fills the page; open later packs the screen
  // into the report.
  CheckInScreenTest() : page_(Gtk::ORIENTATION_VERTICAL) {
    window_.get_style_context()->add_class(ui::css::PAGE);
    page_.pack_start(report_, Gtk::PACK_EXPAND_WIDGET);
    host_.add(page_);
    window_.add(host_);
  }

  ~CheckInScreenTest() override {
    // The screen goes first, and pending GTK work runs while the window and report it is packed
    // into are still alive.
    screen_.reset();
    drain();
  }

  void open(int width = 1280, int height = 800) {
    // The send callback records each message in sent_; the screen gets the virtual clock, the
    // scripted reader and the shared client state. The default 1280×800 is the landscape tablet.
    screen_ = std::make_unique<CheckInScreen>(
        clock_, reader_,
        [this](std::string type, json data) {
          sent_.push_back({std::move(type), std::move(data)});
        },
        state_);
    report_.pack_start(*screen_, Gtk::PACK_EXPAND_WIDGET);
    window_.set_default_size(width, height);
    ASSERT_TRUE(showAndWait(window_));
    resize(width, height);
  }

  void resize(int width, int height) {
    window_.resize(width, height);
    // Waits until WindowMedia reports the new size, then one frame, so the screen has chosen its
    // surface before the test reads it.
    ASSERT_TRUE(pumpUntil(
        [&] { return media_.facts().width == width && media_.facts().height == height; }));
    nextFrame();
  }

  // Answers the latest read with `view`.
  void answer(const shared::CheckInView& view) {
    ASSERT_FALSE(reader_.calls.empty());
    // reader_.calls holds every read made so far; the newest is the one answered.
    reader_.answer(reader_.calls.size() - 1, json(view));
    nextFrame();
  }

  // What changed is laid out with the next frame.
  void nextFrame() {
    drain();
    // A redraw is queued and the test waits until the frame clock's counter moves past its earlier
    // value; draining before and after makes layout from that frame visible to the next assertion.
    GdkFrameClock* frames = gtk_widget_get_frame_clock(GTK_WIDGET(window_.gobj()));
    const gint64 before = gdk_frame_clock_get_frame_counter(frames);
    window_.queue_draw();
    ASSERT_TRUE(pumpUntil([&] { return gdk_frame_clock_get_frame_counter(frames) > before; }));
    drain();
  }

  void publish(std::vector<live::Pending> outbox) {
    // Stands in for the client queuing or acknowledging messages; an empty outbox means nothing is
    // pending and frees any held row or card.
    state_.outbox = std::move(outbox);
    screen_->setState(state_);
    drain();
  }

  static live::Pending pending(std::string type, json data) {
    // The static counter makes ids c1, c2, … unique across the whole test program, not only within
    // one test.
    static int n = 0;
    live::Pending p;
    p.id = "c" + std::to_string(++n);
    p.type = std::move(type);
    p.data = std::move(data);
    return p;
  }

  void chooseTablet(const std::string& team) {
    TeamButton* chip = screen_->strip().button(team);
    ASSERT_NE(chip, nullptr) << team;
    chip->clicked();
    nextFrame();
  }

  void choosePhone(const std::string& team) {
    TeamButton* row = screen_->phoneTeams().button(team);
    ASSERT_NE(row, nullptr) << team;
    row->clicked();
    nextFrame();
  }

  void type(ui::InputEntry& entry, const std::string& text) {
    // Focus comes first so the entry reacts as when a person types into it.
    entry.grab_focus();
    entry.set_text(text);
    drain();
  }

  // Types of the sent messages, in sending order.
  std::vector<std::string> sentTypes() const {
    std::vector<std::string> out;
    for (const auto& s : sent_) out.push_back(s.type);
    return out;
  }

  ui::Theme theme_{Gdk::Screen::get_default(), ui::ROOT_UNIT_LARGE};
  Gtk::Window window_;
  ui::LayerHost host_;
  Gtk::Box page_;
  screens::StatusReport report_;
  // Declared after the window and page it observes.
  ui::WindowMedia media_{window_, page_};
  fakes::VirtualExecutor clock_;
  // Reads are scheduled on clock_, which is declared before it.
  velto::testing::ScriptedReader reader_{clock_};
  live::ClientState state_;
  std::vector<Sent> sent_;
  // The last member, so the screen is destroyed before everything it uses.
  std::unique_ptr<CheckInScreen> screen_;
};

TEST_F(CheckInScreenTest, LoadsThenFailsThenRetriesAndAFailureLaterKeepsTheView) {
  open();
  EXPECT_EQ(screen_->surface(), Surface::Loading);
  EXPECT_EQ(report_.context(), std::optional<std::string>("Prezence"));
  ASSERT_EQ(reader_.paths(), std::vector<std::string>{"checkin"});

  // The first read fails with 503 before any view exists: the error surface shows, and no stale
  // notice, since there is nothing stale.
  reader_.fail(0, std::make_exception_ptr(live::ReadError(503, "", "HTTP 503")));
  drain();
  EXPECT_EQ(screen_->surface(), Surface::Error);
  EXPECT_FALSE(report_.staleRead());

  // "Zkusit znovu" reads again at once.
  ASSERT_NE(screen_->errorState().retryButton(), nullptr);
  screen_->errorState().retryButton()->control().clicked();
  // Running the executor lets the retry's read go out, making a second call.
  clock_.runUntilIdle();
  ASSERT_EQ(reader_.calls.size(), 2u);
  answer(ciDayOne());
  EXPECT_EQ(screen_->surface(), Surface::Tablet);
  EXPECT_EQ(report_.context(), std::optional<std::string>("Prezence · čt 5. 11."));

  // A later failure keeps the view and raises the frame's stale notice.
  clock_.advance(live::REFRESH_MS);
  // After REFRESH_MS a scheduled read goes out; failing it keeps the Tablet view and raises
  // staleRead, and the next good answer clears it.
  reader_.fail(reader_.calls.size() - 1, std::make_exception_ptr(live::ReadError(500, "", "x")));
  drain();
  EXPECT_EQ(screen_->surface(), Surface::Tablet);
  EXPECT_TRUE(report_.staleRead());
  clock_.advance(live::REFRESH_MS);
  answer(ciDayOne());
  EXPECT_FALSE(report_.staleRead());
}

TEST_F(CheckInScreenTest, ADayWithoutTeamsShowsOnlyItsEmptyState) {
  open();
  shared::CheckInView empty = ciDayOne();
  // With no teams the day shows only its empty state; even the day switch is not drawn.
  empty.teams.clear();
  answer(empty);
  EXPECT_EQ(screen_->surface(), Surface::EmptyDay);
  EXPECT_FALSE(screen_->tabletDays().get_is_drawable());
}

TEST_F(CheckInScreenTest, TabletStripGroupsChipsAndTheDaysProblemsWithNoTeam) {
  open();
  answer(ciDayOne());
  // "Zčásti", then "Ještě nepřijeli", then "Všichni odbaveni", each a named list.
  EXPECT_EQ(screen_->strip().shownTeams(), (std::vector<std::string>{"t1", "t2", "t3"}));
  ASSERT_EQ(screen_->strip().lists().size(), 3u);
  EXPECT_EQ(accessibleName(*screen_->strip().lists()[0]), "Zčásti");
  EXPECT_EQ(accessibleRole(*screen_->strip().lists()[0]), ATK_ROLE_LIST);
  EXPECT_EQ(accessibleName(screen_->stripRegion()), "Týmy");

  // The chip's accessible name joins team name, presence count, no-shows and open problems into
  // one sentence, while the visible labels keep only the count and a short state.
  TeamButton& chip = *screen_->strip().button("t1");
  EXPECT_EQ(accessibleName(chip),
            "Mažoretky Hvězdičky Kroměříž, 2 z 6 lidí přítomno, nedostavili se: 1, 2 k řešení");
  EXPECT_EQ(chip.countLabel().get_text(), "2 z 6");
  EXPECT_EQ(chip.stateLabel().get_text(), "2 k řešení");
  EXPECT_TRUE(chip.stateLabel().get_style_context()->has_class(style::ERR));
  EXPECT_EQ(screen_->strip().button("t2")->stateLabel().get_text(), "nepřijeli");
  EXPECT_EQ(screen_->strip().button("t3")->stateLabel().get_text(), "hotovo");
  // Chips keep the minimum touch size from measure.
  EXPECT_GE(chip.get_allocated_width(), measure::CHIP_MIN_WIDTH);
  EXPECT_GE(chip.get_allocated_height(), measure::CHIP_MIN_HEIGHT);

  // No team: the people column asks for one; the pane holds the day's problems.
  EXPECT_TRUE(screen_->pickTeam().get_is_drawable());
  EXPECT_EQ(accessibleName(screen_->paneRegion()), "K řešení za celý den");
  EXPECT_EQ(screen_->paneHeading().get_text(), "K řešení za celý den · 2");
  EXPECT_EQ(screen_->paneCards().shownEntries(), (std::vector<std::string>{"e2", "e1"}));
  // Cards of a list that mixes teams name the team first.
  EXPECT_EQ(screen_->paneCards().card("e2")->meta().get_text(),
            "Mažoretky\u00a0Hvězdičky\u00a0Kroměříž · Sólo · JUNIOR · A · "
            "chybí\u00a0Dominika\u00a0Kovářová");
  EXPECT_FALSE(screen_->paneDayButton().get_is_drawable());
}

TEST_F(CheckInScreenTest, TheStripScrollsTheChosenChipIntoSightByTheLeastMovement) {
  open();
  shared::CheckInView many = ciDayOne();
  // Sixteen more teams make the strip wider than its view, so the horizontal adjustment has room
  // to scroll.
  for (int i = 0; i < 16; ++i) {
    many.teams.push_back(
        velto::testing::ciTeam("x" + std::to_string(i), "Tým " + std::to_string(i), {}, 0));
  }
  answer(many);
  auto adjustment = screen_->stripRegion().get_hadjustment();
  ASSERT_GT(adjustment->get_upper(), adjustment->get_page_size());
  EXPECT_EQ(adjustment->get_value(), 0);
  TeamButton& last = *screen_->strip().button("x15");
  last.clicked();
  // Its right edge comes to the strip's right edge, no further.
  ASSERT_TRUE(pumpUntil([&] { return adjustment->get_value() > 0; }));
  int x = 0;
  int y = 0;
  ASSERT_TRUE(last.translate_coordinates(screen_->stripRegion(), 0, 0, x, y));
  EXPECT_EQ(x + last.get_allocated_width(), screen_->stripRegion().get_allocated_width());

  // A chip is in sight when its whole width lies between the strip region's left edge and its
  // visible width.
  auto inSight = [&](TeamButton& chip) {
    int cx = 0;
    int cy = 0;
    return chip.translate_coordinates(screen_->stripRegion(), 0, 0, cx, cy) && cx >= 0 &&
           cx + chip.get_allocated_width() <= screen_->stripRegion().get_allocated_width();
  };
  // The chosen team all checked in: its chip moves to the last group, out
  // at the strip's far end, and comes into sight.
  screen_->strip().button("t2")->clicked();
  nextFrame();
  ASSERT_TRUE(pumpUntil([&] { return inSight(*screen_->strip().button("t2")); }));
  EXPECT_FALSE(inSight(last));
  // Everyone in teams[1] becomes present and its count 3; t2 then sorts into the last group,
  // beside t3, and the strip scrolls it back into sight.
  shared::CheckInView done = many;
  for (auto& p : done.teams[1].people) p.status = "present";
  done.teams[1].present = 3;
  clock_.advance(live::REFRESH_MS);
  answer(done);
  const std::vector<std::string> shown = screen_->strip().shownTeams();
  ASSERT_GE(shown.size(), 2u);
  EXPECT_EQ(std::vector<std::string>(shown.end() - 2, shown.end()),
            (std::vector<std::string>{"t2", "t3"}));
  TeamButton& moved = *screen_->strip().button("t2");
  EXPECT_TRUE(pumpUntil([&] { return inSight(moved); }));
}

TEST_F(CheckInScreenTest, ChoosingATeamShowsItsPeopleSortedAndItsEntriesInGroups) {
  open();
  answer(ciDayOne());
  chooseTablet("t1");
  // The chosen chip is marked current, and accessibility sees the same through the current
  // attribute.
  EXPECT_TRUE(screen_->strip().button("t1")->current());
  EXPECT_EQ(accessibleAttribute(*screen_->strip().button("t1"), "current"), "true");
  EXPECT_EQ(screen_->teamName().get_text(), "Mažoretky Hvězdičky Kroměříž");
  EXPECT_EQ(screen_->teamSummary().get_text(), "2 z 6 lidí přítomno · nedostavili se: 1 · čeká 3");
  EXPECT_EQ(screen_->peopleHeading().get_text(), "Lidé · 2 z 6");
  // Czech order: Č after C and before K; Ž last.
  EXPECT_EQ(screen_->shownPeople(), (std::vector<std::string>{"m6", "m2", "m1", "m4", "m3", "m5"}));
  EXPECT_EQ(accessibleName(screen_->peopleRegion()), "Lidé týmu");

  // A waiting person shows the Čeká chip, and the present button keeps its minimum width.
  PersonRow& waiting = *screen_->personRow("m6");
  EXPECT_EQ(accessibleName(waiting), "Eva Čermáková");
  EXPECT_TRUE(waiting.chipShown());
  EXPECT_EQ(waiting.stateChip().word(), "Čeká");
  EXPECT_GE(waiting.present().get_allocated_width(), measure::MARK_MIN_WIDTH);

  PersonRow& present = *screen_->personRow("m1");
  EXPECT_FALSE(present.chipShown());
  // A person already present shows no chip and reports the present button as pressed.
  EXPECT_TRUE(accessibleState(present.present().control(), ATK_STATE_PRESSED));
  EXPECT_FALSE(accessibleState(present.noShow().control(), ATK_STATE_PRESSED));

  // Absent with a problem still open: the err line, pointing right.
  PersonRow& absent = *screen_->personRow("m2");
  EXPECT_TRUE(absent.absence().get_is_drawable());
  EXPECT_EQ(absent.absenceText().get_text(), "Chybí. Týká se 2 přihlášek, viz vpravo.");
  EXPECT_TRUE(absent.absenceOpen());

  EXPECT_EQ(accessibleName(screen_->paneRegion()), "Přihlášky: Mažoretky Hvězdičky Kroměříž");
  EXPECT_EQ(screen_->paneCards().shownEntries(), (std::vector<std::string>{"e2", "e1", "e3"}));
  ASSERT_EQ(screen_->paneCards().lists().size(), 2u);
  EXPECT_EQ(accessibleName(*screen_->paneCards().lists()[0]), "K řešení");
  EXPECT_EQ(screen_->paneCards().headings()[0]->get_text(), "K řešení · 2");
  EXPECT_TRUE(screen_->paneCards().headings()[0]->get_style_context()->has_class(style::ERR));
  EXPECT_EQ(screen_->paneCards().headings()[1]->get_text(), "Čeká na příchod · 1");
  // Once a team is chosen, the pane's day button offers the whole day's problems, with their count
  // in its name.
  EXPECT_TRUE(screen_->paneDayButton().get_is_drawable());
  EXPECT_EQ(accessibleName(screen_->paneDayButton().control()), "K řešení za celý den (2)");

  // A team a later view no longer holds falls back to no team.
  shared::CheckInView without = ciDayOne();
  without.teams.erase(without.teams.begin());
  clock_.advance(live::REFRESH_MS);
  answer(without);
  // A later view without the chosen team resets the choice to no team instead of keeping a stale
  // one.
  EXPECT_EQ(screen_->choices().team, std::nullopt);
  EXPECT_TRUE(screen_->pickTeam().get_is_drawable());
}

TEST_F(CheckInScreenTest, AMarkSendsOnlyAChangeAndHoldsOnlyItsOwnRow) {
  open();
  answer(ciDayOne());
  chooseTablet("t1");
  PersonRow& marie = *screen_->personRow("m4");  // present already
  // Pressing the state a person already has sends nothing; only a change sends checkin.mark with
  // the day, one membership and the new status.
  marie.present().control().clicked();
  EXPECT_TRUE(sent_.empty());
  marie.noShow().control().clicked();
  ASSERT_EQ(sent_.size(), 1u);
  EXPECT_EQ(sent_[0].type, "checkin.mark");
  EXPECT_EQ(sent_[0].data, json({{"day", "d1"}, {"memberships", {"m4"}}, {"status", "no_show"}}));

  // The pending mark holds m4's row only: both buttons insensitive and the chip saying Odesílá se;
  // an empty outbox frees it again.
  publish({pending("checkin.mark", sent_[0].data)});
  EXPECT_FALSE(marie.present().control().is_sensitive());
  EXPECT_FALSE(marie.noShow().control().is_sensitive());
  EXPECT_TRUE(marie.chipShown());
  EXPECT_EQ(marie.stateChip().word(), "Odesílá se");
  // Another person's row stays free.
  EXPECT_TRUE(screen_->personRow("m3")->present().control().is_sensitive());
  // A press on the held row sends nothing.
  marie.noShow().control().clicked();
  EXPECT_EQ(sent_.size(), 1u);

  publish({});
  EXPECT_TRUE(marie.noShow().control().is_sensitive());
}

TEST_F(CheckInScreenTest, EveryoneElsePresentSendsOneMarkForAllWaiting) {
  open();
  answer(ciDayOne());
  chooseTablet("t1");
  ui::Button& all = screen_->allPresent();
  EXPECT_EQ(accessibleName(all.control()), "Všichni ostatní přítomní (3)");
  all.control().clicked();
  ASSERT_EQ(sent_.size(), 1u);
  // One message carries every waiting membership of the team.
  EXPECT_EQ(sent_[0].data,
            json({{"day", "d1"}, {"memberships", {"m3", "m5", "m6"}}, {"status", "present"}}));
  // Held while a waiting person's mark is on its way.
  publish(
      {pending("checkin.mark", {{"day", "d1"}, {"memberships", {"m5"}}, {"status", "present"}})});
  EXPECT_FALSE(all.control().is_sensitive());
  publish({});

  // Nobody waiting: disabled, with its reason.
  chooseTablet("t3");
  EXPECT_EQ(accessibleName(all.control()), "Všichni ostatní přítomní (0)");
  EXPECT_FALSE(all.control().is_sensitive());
  EXPECT_EQ(all.reasonLine().get_text(), "Všichni jsou označení.");
}

TEST_F(CheckInScreenTest, ResolutionsSendAndHoldOnlyTheirOwnCard) {
  open();
  answer(ciDayOne());
  chooseTablet("t1");
  EntryCard& kolotoc = *screen_->paneCards().card("e1");
  EntryCard& motylek = *screen_->paneCards().card("e2");
  auto kb = kolotoc.buttons();
  ASSERT_EQ(kb.size(), 2u);
  // e1 offers StartsWithout then Handoff; the pair holds each action with its button.
  EXPECT_EQ(kb[0].first, EntryAction::StartsWithout);
  EXPECT_EQ(kb[1].first, EntryAction::Handoff);
  EXPECT_EQ(kolotoc.chip().word(), "Startovat může");

  kb[0].second->control().clicked();
  ASSERT_EQ(sent_.size(), 1u);
  EXPECT_EQ(sent_[0].type, "checkin.starts_without");
  EXPECT_EQ(sent_[0].data, json({{"day", "d1"}, {"entry", "e1"}}));

  // The pending message holds e1's card only: its pressed button shows working and its other one
  // is insensitive.
  publish({pending("checkin.starts_without", sent_[0].data)});
  EXPECT_TRUE(kb[0].second->loading());
  EXPECT_FALSE(kb[1].second->control().is_sensitive());
  // Another přihláška's buttons are usable.
  auto mb = motylek.buttons();
  ASSERT_EQ(mb.size(), 1u);
  EXPECT_EQ(mb[0].first, EntryAction::Scratch);
  EXPECT_TRUE(mb[0].second->control().is_sensitive());
  mb[0].second->control().clicked();
  ASSERT_EQ(sent_.size(), 2u);
  EXPECT_EQ(sent_[1].type, "startlist.scratch");
  // Scratching goes to the start list by row id, with the note Nedostavili se.
  EXPECT_EQ(sent_[1].data, json({{"row", "row-e2"}, {"note", "Nedostavili se"}}));
}

TEST_F(CheckInScreenTest, HandOffAsksForANoteAndSendsItTrimmed) {
  open();
  answer(ciDayOne());
  chooseTablet("t1");
  auto buttons = screen_->paneCards().card("e1")->buttons();
  buttons[1].second->control().clicked();
  ui::Dialog* dialog = screen_->handoffDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->shown());
  EXPECT_EQ(dialog->title().get_text(), "Předat organizátorovi: č. 12");
  EXPECT_EQ(screen_->handoffNote()->labelLine().get_text(), "Poznámka (nepovinná)");
  // The note field accepts at most 500 characters.
  EXPECT_EQ(screen_->handoffNote()->entry().get_max_length(), 500);
  screen_->handoffNote()->entry().set_text("   ");
  dialog->confirmButton().control().clicked();
  drain();
  ASSERT_EQ(sent_.size(), 1u);
  EXPECT_EQ(sent_[0].type, "checkin.handoff");
  // A note of spaces only is sent trimmed to an empty string, and confirming closes the dialog.
  EXPECT_EQ(sent_[0].data, json({{"day", "d1"}, {"entry", "e1"}, {"note", ""}}));
  EXPECT_FALSE(dialog->shown());

  // A fresh dialog at the next opening: the note starts empty; cancel sends nothing.
  buttons[1].second->control().clicked();
  // A new dialog is built at each opening, so the earlier text does not come back.
  EXPECT_EQ(screen_->handoffNote()->entry().get_text(), "");
  screen_->handoffNote()->entry().set_text("vymění Evu");
  screen_->handoffDialog()->cancelButton().control().clicked();
  drain();
  EXPECT_EQ(sent_.size(), 1u);
}

TEST_F(CheckInScreenTest, AReturnIsConfirmedAndRefusedInAdvanceOnceTheCategoryIsConfirmed) {
  open();
  answer(ciDayOne());
  chooseTablet("t3");
  EntryCard& klarka = *screen_->paneCards().card("e6");
  auto buttons = klarka.buttons();
  ASSERT_EQ(buttons.size(), 1u);
  EXPECT_EQ(buttons[0].first, EntryAction::Unscratch);
  // With the category confirmed, the return button is disabled, and the refusal text is both shown
  // on the card and given as the button's description.
  EXPECT_FALSE(buttons[0].second->control().is_sensitive());
  const std::string refusal = "Kategorii už porota potvrdila, start se do ní vrátit nemůže.";
  EXPECT_TRUE(klarka.refusal().get_is_drawable());
  EXPECT_EQ(klarka.refusal().get_text(), refusal);
  EXPECT_EQ(accessibleDescription(buttons[0].second->control()), refusal);
  EXPECT_EQ(accessibleName(klarka.title()), "č. 9 Klárka, přeškrtnuto");
  EXPECT_EQ(screen_->paneCards().headings().back()->get_text(), "Přeškrtnuto · 1");

  // Not confirmed: the return asks first.
  shared::CheckInView open = ciDayOne();
  // Clearing category_confirmed makes the return possible again.
  open.entries["e6"].category_confirmed.reset();
  clock_.advance(live::REFRESH_MS);
  answer(open);
  // The button pointers read before this answer are used again, so the test relies on the card
  // keeping its buttons across a refresh.
  EXPECT_TRUE(buttons[0].second->control().is_sensitive());
  EXPECT_FALSE(klarka.refusal().get_is_drawable());
  buttons[0].second->control().clicked();
  ASSERT_TRUE(screen_->unscratchDialog().shown());
  EXPECT_EQ(screen_->unscratchDialog().title().get_text(), "Vrátit č. 9 do soutěže?");
  screen_->unscratchDialog().cancelButton().control().clicked();
  // Cancelling the confirmation sends nothing; only confirming sends startlist.unscratch with the
  // row id.
  EXPECT_TRUE(sent_.empty());
  buttons[0].second->control().clicked();
  screen_->unscratchDialog().confirmButton().control().clicked();
  drain();
  ASSERT_EQ(sent_.size(), 1u);
  EXPECT_EQ(sent_[0].type, "startlist.unscratch");
  EXPECT_EQ(sent_[0].data, json({{"row", "row-e6"}}));
}

TEST_F(CheckInScreenTest, SearchFiltersTheStripAndKeepsTheChosenTeam) {
  open();
  answer(ciDayOne());
  chooseTablet("t1");
  // Without diacritics, lower case: a person's surname finds the team.
  type(screen_->tabletSearch(), "novotna");
  EXPECT_EQ(screen_->strip().shownTeams(), std::vector<std::string>{"t2"});
  // With no match, the no-match line replaces the strip, while the chosen team and its people
  // column stay.
  type(screen_->tabletSearch(), "zzz");
  EXPECT_TRUE(screen_->stripNoMatch().get_is_drawable());
  EXPECT_EQ(screen_->stripNoMatch().get_text(), "Žádný tým ani člověk neodpovídá hledání.");
  EXPECT_FALSE(screen_->strip().get_is_drawable());
  // The people column stays as it was.
  EXPECT_EQ(screen_->choices().team, std::optional<std::string>("t1"));
  EXPECT_EQ(screen_->teamName().get_text(), "Mažoretky Hvězdičky Kroměříž");
  EXPECT_EQ(accessibleName(screen_->tabletSearch()), "Hledat tým nebo jméno");
}

TEST_F(CheckInScreenTest, AnotherDayReadsItsPathAndStartsAfresh) {
  open();
  answer(ciDayOne());
  chooseTablet("t1");
  type(screen_->tabletSearch(), "hvezd");
  auto options = screen_->tabletDays().optionButtons();
  ASSERT_EQ(options.size(), 2u);
  EXPECT_EQ(accessibleName(screen_->tabletDays()), "Den");
  // Choosing the second day makes the next read use the path checkin?day=d2.
  options[1]->clicked();
  clock_.runUntilIdle();
  EXPECT_EQ(reader_.calls.back().path, "checkin?day=d2");
  // The shown view stays until the new day's arrives.
  EXPECT_EQ(screen_->choices().team, std::optional<std::string>("t1"));
  answer(ciDayTwo());
  // The new day's view clears the chosen team, the query and the search field, and the context
  // shows the new date.
  EXPECT_EQ(screen_->choices().team, std::nullopt);
  EXPECT_EQ(screen_->choices().query, "");
  EXPECT_EQ(screen_->tabletSearch().get_text(), "");
  EXPECT_EQ(report_.context(), std::optional<std::string>("Prezence · pá 6. 11."));
  EXPECT_EQ(screen_->strip().shownTeams(), std::vector<std::string>{"t4"});

  // One day only: no day switch anywhere.
  shared::CheckInView single = ciDayTwo();
  // With one day listed, the day switch is not drawn.
  single.days = {{"d2", "2026-11-06"}};
  clock_.advance(live::REFRESH_MS);
  answer(single);
  EXPECT_FALSE(screen_->tabletDays().get_is_drawable());
}

TEST_F(CheckInScreenTest, TurningMovesThePaneBelowPairsTheCardsAndPointsTheAbsenceDown) {
  open();
  answer(ciDayOne());
  chooseTablet("t1");
  EXPECT_FALSE(screen_->split().stacked());
  EXPECT_EQ(screen_->paneCards().columns(), 1);
  Gtk::Allocation pane = screen_->paneRegion().get_allocation();

  // Portrait 800×1280 stacks the pane under the people, lays the cards in two columns and makes
  // the absence line point down.
  resize(800, 1280);
  EXPECT_EQ(screen_->surface(), Surface::TabletPortrait);
  EXPECT_TRUE(screen_->split().stacked());
  EXPECT_EQ(screen_->paneCards().columns(), 2);
  EXPECT_EQ(screen_->personRow("m2")->absenceText().get_text(),
            "Chybí. Týká se 2 přihlášek, viz níže.");
  // The pane lies under the people and takes at most 44 % of the body.
  int px = 0;
  int py = 0;
  ASSERT_TRUE(screen_->paneRegion().translate_coordinates(screen_->split(), 0, 0, px, py));
  int qx = 0;
  int qy = 0;
  ASSERT_TRUE(screen_->peopleRegion().translate_coordinates(screen_->split(), 0, 0, qx, qy));
  // The pane's top must be at or below the bottom edge of the people region.
  EXPECT_GT(py, qy + screen_->peopleRegion().get_allocated_height() - 1);
  // The pane's height, from its top to the split's bottom, stays within PANE_SHARE of the split,
  // with one pixel allowed for rounding.
  EXPECT_LE(screen_->split().get_allocated_height() - py,
            static_cast<int>(screen_->split().get_allocated_height() * measure::PANE_SHARE) + 1);

  resize(390, 844);
  EXPECT_EQ(screen_->surface(), Surface::Phone);
  resize(1280, 800);
  EXPECT_EQ(screen_->surface(), Surface::Tablet);
  // Going through phone and back to landscape restores the pane to its earlier width.
  EXPECT_EQ(screen_->paneRegion().get_allocated_width(), pane.get_width());
  EXPECT_EQ(screen_->personRow("m2")->absenceText().get_text(),
            "Chybí. Týká se 2 přihlášek, viz vpravo.");
}

TEST_F(CheckInScreenTest, ArrowKeysStepThroughThePeoplesButtons) {
  open();
  answer(ciDayOne());
  chooseTablet("t1");
  // The people list takes the focus itself before any arrow key moves it onto a row's buttons.
  screen_->peopleRegion().grab_focus();
  ASSERT_EQ(window_.get_focus(), &screen_->peopleRegion());
  pressKey(window_, GDK_KEY_Down);
  EXPECT_EQ(window_.get_focus(), &screen_->personRow("m6")->present().control());
  pressKey(window_, GDK_KEY_Down);
  EXPECT_EQ(window_.get_focus(), &screen_->personRow("m6")->noShow().control());
  pressKey(window_, GDK_KEY_Up);
  EXPECT_EQ(window_.get_focus(), &screen_->personRow("m6")->present().control());
  // Before the first: the focus stays in the list.
  pressKey(window_, GDK_KEY_Up);
  EXPECT_EQ(window_.get_focus(), &screen_->personRow("m6")->present().control());
  // A held row's buttons are skipped.
  publish(
      {pending("checkin.mark", {{"day", "d1"}, {"memberships", {"m2"}}, {"status", "present"}})});
  pressKey(window_, GDK_KEY_Down);
  pressKey(window_, GDK_KEY_Down);
  EXPECT_EQ(window_.get_focus(), &screen_->personRow("m1")->present().control());
}

TEST_F(CheckInScreenTest, PhoneListsTeamsThenPeopleWhoMoveFromWaitingToDone) {
  // 390×844 is the phone surface: a summary to pick a team, a dock button for the day's problems
  // and a list of teams.
  open(390, 844);
  answer(ciDayOne());
  EXPECT_EQ(screen_->surface(), Surface::Phone);
  EXPECT_EQ(screen_->summaryTitle().get_text(), "Vyberte tým");
  EXPECT_EQ(screen_->summaryLine().get_text(), "3 týmy ve dni");
  EXPECT_EQ(accessibleName(screen_->summary()), "Vybrat tým");
  EXPECT_EQ(accessibleName(screen_->dockDayButton().control()), "K řešení za celý den (2)");
  EXPECT_EQ(screen_->phoneTeams().shownTeams(), (std::vector<std::string>{"t1", "t2", "t3"}));

  choosePhone("t1");
  EXPECT_EQ(accessibleName(screen_->summary()), "Tým: Mažoretky Hvězdičky Kroměříž. Změnit tým");
  const auto& groups = screen_->phoneGroupsShown();
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0].first, "Čeká");
  // On the phone, people are grouped by state; m6, m3 and m5 wait, in the screen's name order.
  EXPECT_EQ(groups[0].second, (std::vector<std::string>{"m6", "m3", "m5"}));
  EXPECT_EQ(screen_->phoneHeadings()[0]->get_text(), "Čeká · 3");
  EXPECT_EQ(accessibleName(screen_->phoneRow("m6")->row().face()),
            "Eva Čermáková, Čeká · č. 12, 27");
  EXPECT_EQ(accessibleName(screen_->teamProblems().control()), "K řešení (2)");
  EXPECT_EQ(accessibleName(screen_->searchTeam().control()), "Hledat a změnit tým");
  EXPECT_GE(screen_->phoneRow("m6")->row().get_allocated_height(), measure::PHONE_ROW_MIN_HEIGHT);

  // A swipe to the right marks present; the row moves once the view says so.
  ui::SwipeGesture& swipe = screen_->phoneRow("m6")->row().gesture();
  // A press at x 20 dragged to x 330, about 310 px to the right, counts as a swipe that marks
  // present.
  swipe.press(1, 20, 20);
  swipe.move(1, 200, 22);
  swipe.move(1, 330, 22);
  swipe.release(1, 330, 22);
  drain();
  ASSERT_EQ(sent_.size(), 1u);
  EXPECT_EQ(sent_[0].data, json({{"day", "d1"}, {"memberships", {"m6"}}, {"status", "present"}}));
  publish({pending("checkin.mark", sent_[0].data)});
  // While the mark is pending, the row's accessible name shows Odesílá se in place of the state.
  EXPECT_EQ(accessibleName(screen_->phoneRow("m6")->row().face()),
            "Eva Čermáková, Odesílá se · č. 12, 27");

  shared::CheckInView marked = ciDayOne();
  // Index 5 is m6 here, as the groups afterwards show; once the view says present, m6 moves from
  // the waiting group to the done group.
  marked.teams[0].people[5].status = "present";
  marked.teams[0].present = 3;
  publish({});
  clock_.advance(live::REFRESH_MS);
  answer(marked);
  EXPECT_EQ(screen_->phoneGroupsShown()[0].second, (std::vector<std::string>{"m3", "m5"}));
  EXPECT_EQ(screen_->phoneGroupsShown()[1].second,
            (std::vector<std::string>{"m6", "m2", "m1", "m4"}));

  // A swipe left on someone absent already sends nothing.
  ui::SwipeGesture& left = screen_->phoneRow("m2")->row().gesture();
  // m2 is already absent, so a left swipe is no change and sends nothing.
  left.press(1, 330, 20);
  left.move(1, 150, 22);
  left.move(1, 10, 22);
  left.release(1, 10, 22);
  drain();
  EXPECT_EQ(sent_.size(), 1u);
}

TEST_F(CheckInScreenTest, PhonePersonSheetMarksClosesAndFollowsItsPerson) {
  open(390, 844);
  answer(ciDayOne());
  choosePhone("t1");
  screen_->phoneRow("m3")->row().face().clicked();
  drain();
  ASSERT_TRUE(screen_->personSheet().shown());
  EXPECT_EQ(screen_->personSheetFor(), std::optional<std::string>("m3"));
  // A choice in the person sheet sends the mark and closes the sheet at once.
  screen_->sheetNoShow().control().clicked();
  drain();
  EXPECT_FALSE(screen_->personSheet().shown());
  ASSERT_EQ(sent_.size(), 1u);
  EXPECT_EQ(sent_[0].data, json({{"day", "d1"}, {"memberships", {"m3"}}, {"status", "no_show"}}));

  // A long press opens it too; its person leaving the team closes it.
  ui::SwipeGesture& press = screen_->phoneRow("m5")->row().gesture();
  press.press(1, 40, 20);
  // Holding the press for LONG_PRESS_MS on the virtual clock, then releasing, is a long press.
  clock_.advance(ui::LONG_PRESS_MS);
  press.release(1, 40, 20);
  drain();
  ASSERT_TRUE(screen_->personSheet().shown());
  EXPECT_TRUE(accessibleState(screen_->sheetPresent().control(), ATK_STATE_ENABLED));
  shared::CheckInView gone = ciDayOne();
  // pop_back and then erase at index 4 drop two people, m5 among them, so the open sheet for m5
  // closes.
  gone.teams[0].people.pop_back();
  gone.teams[0].people.erase(gone.teams[0].people.begin() + 4);
  clock_.advance(live::REFRESH_MS);
  answer(gone);
  EXPECT_FALSE(screen_->personSheet().shown());
}

TEST_F(CheckInScreenTest, PhoneSheetsForTheTeamAndTheDay) {
  open(390, 844);
  answer(ciDayOne());
  screen_->dockDayButton().control().clicked();
  drain();
  ASSERT_TRUE(screen_->daySheet().shown());
  EXPECT_EQ(screen_->daySheetCards().shownEntries(), (std::vector<std::string>{"e2", "e1"}));
  EXPECT_EQ(accessibleName(*screen_->daySheetCards().lists()[0]), "K řešení za celý den");
  screen_->daySheet().closeButton().control().clicked();
  drain();

  screen_->summary().clicked();
  drain();
  ASSERT_TRUE(screen_->teamSheet().shown());
  // Choosing a team in the team sheet closes the sheet and sets the choice.
  screen_->sheetTeams().button("t2")->clicked();
  drain();
  EXPECT_FALSE(screen_->teamSheet().shown());
  EXPECT_EQ(screen_->choices().team, std::optional<std::string>("t2"));

  screen_->teamProblems().control().clicked();
  drain();
  ASSERT_TRUE(screen_->teamProblemsSheet().shown());
  // The team problems sheet lists only the chosen team's entries, here e4 for t2.
  EXPECT_EQ(screen_->teamProblemsCards().shownEntries(), std::vector<std::string>{"e4"});
}

TEST_F(CheckInScreenTest, NothingToResolveAndATeamWithoutEntriesSaySo) {
  open();
  shared::CheckInView calm = ciDayTwo();
  shared::CheckInTeam bare = velto::testing::ciTeam("t5", "Bez přihlášek", {}, 0);
  calm.teams.push_back(bare);
  answer(calm);
  EXPECT_TRUE(screen_->paneNothing().get_is_drawable());
  // A day with nothing to resolve shows the empty state in the pane and hides the pane heading.
  EXPECT_EQ(screen_->paneNothing().titleLabel().get_text(), "Není co řešit");
  EXPECT_FALSE(screen_->paneHeading().get_is_drawable());
  // A team with nobody on the list has not come yet.
  EXPECT_EQ(screen_->strip().button("t5")->stateLabel().get_text(), "nepřijeli");
  chooseTablet("t5");
  // A team without entries shows its own note, and the day button still names a count of 0.
  EXPECT_TRUE(screen_->paneNoEntries().get_is_drawable());
  EXPECT_EQ(screen_->paneNoEntries().get_text(), "Tým ten den nemá přihlášky.");
  EXPECT_EQ(accessibleName(screen_->paneDayButton().control()), "K řešení za celý den (0)");

  // On the phone, the day button in the team sheet opens the day sheet with the phone's empty
  // state; the team sheet closes on the way.
  resize(390, 844);
  screen_->summary().clicked();
  nextFrame();
  screen_->sheetDayButton().control().clicked();
  nextFrame();
  ASSERT_TRUE(screen_->daySheet().shown());
  EXPECT_TRUE(screen_->daySheetEmptyPhone().get_is_drawable());
  EXPECT_FALSE(screen_->daySheetEmpty().get_is_drawable());
  EXPECT_FALSE(screen_->teamSheet().shown());
}

}  // namespace
