// The technical judge's centre, summary and seconds dialog on one start's
// form, in a real window: tiles by button and key, the quick card, the
// seconds typed, the summary's chip, total, reason and buttons as the form
// and the stored sheet change, and a locked category.

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

#include "judging_fixture.hpp"
#include "screens/screen_style.hpp"
#include "screens/tech/deductions.hpp"
#include "screens/tech/parts.hpp"

namespace velto::testing {
namespace {

using screens::DeductionsForm;
using shared::DeductionItem;
using shared::SeatEntry;
using shared::SeatTech;
using shared::SeatView;

// A one-start seat view with the same four items as the screen test and a single named start, e24.
SeatView techView() {
  SeatView v;
  v.station = {1, "tech", 1};
  v.category = "c1";
  v.seated = true;
  v.items = {{"A", "Pád", "Pád na zem", 2, "occurrence", false},
             {"B", "Ztráta náčiní", "", 10, "occurrence", false},
             {"Q", "Krok mimo", "", 5, "occurrence", true},
             {"C", "Překročení času", "", 4, "second", false}};
  v.names["e24"] = {24, "Labutě", "TJ Sokol Brno"};
  return v;
}

// A called, current e24, with a stored sheet when one is given.
SeatEntry calledStart(std::optional<SeatTech> tech = std::nullopt) {
  SeatEntry e;
  e.entry = "e24";
  e.called_at_ms = 1000;
  e.current = true;
  e.tech = std::move(tech);
  return e;
}

class TechPartsTest : public JudgingFixture {
 protected:
  // Puts the centre and a 286 px summary side by side, styles them with the tech CSS, then draws
  // the first state through refresh().
  void build(int width = 1280, int height = 800) {
    open(width, height, [this] {
      auto box = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
      deductions_ = std::make_unique<screens::tech::Deductions>(
          view_, screens::tech::DeductionsActions{[this](const std::string& item, std::int64_t n) {
                                                    form_.add(item, n);
                                                    refresh();
                                                  },
                                                  [this](const DeductionItem& item) {
                                                    // A seconds card opens the dialog on its item with
                                                    // the form's current count. deductions_ is set by
                                                    // the time any card can be pressed.
                                                    dialog_.open(item, form_.count(item.id),
                                                                 *deductions_);
                                                  },
                                                  [this] { ++takenBack_; }});
      summary_ = std::make_unique<screens::tech::TechSummary>([this] { ++confirms_; },
                                                              [this] { ++dnfs_; });
      box->pack_start(*deductions_, true, true);
      box->pack_start(*summary_, false, false);
      summary_->set_size_request(286, -1);
      style_ = std::make_unique<screens::ScreenStyle>(*box, screens::tech::techCss);
      return box;
    });
    refresh();
  }

  // Redraws both parts from one state. The form follows entry_ first, so the state is computed
  // from the current entry, with a default client state and an empty optional. Passing sending
  // marks a confirm as under way.
  void refresh(bool sending = false) {
    form_.follow(entry_);
    screens::tech::StartShown shown{&view_, &entry_, &form_, {}};
    shown.state = screens::deductionsState(view_, entry_, form_, live::ClientState{}, std::nullopt);
    deductions_->refresh(shown);
    summary_->refresh(shown, sending);
    settle();
  }

  void key(unsigned keyval) {
    pressKey(window_, keyval);
    settle();
  }

  SeatView view_ = techView();
  SeatEntry entry_ = calledStart();
  // Built from entry_, which must be declared before it. A test that replaces entry_ with a stored
  // sheet rebuilds form_ too.
  DeductionsForm form_{entry_};
  // Saving the dialog sets the count outright, while tiles and steps add to it.
  screens::tech::SecondsDialog dialog_{harness_.ex,
                                       [this](const DeductionItem& item, std::int64_t n) {
                                         form_.set(item.id, n);
                                         refresh();
                                       }};
  std::unique_ptr<screens::tech::Deductions> deductions_;
  std::unique_ptr<screens::tech::TechSummary> summary_;
  std::unique_ptr<screens::ScreenStyle> style_;
  int confirms_ = 0;
  int dnfs_ = 0;
  int takenBack_ = 0;
};

TEST_F(TechPartsTest, ItemsGoToTilesTheQuickCardAndSecondsCards) {
  build();
  // Only A and B become tiles: Q goes to the quick card and C, counted in seconds, to a seconds
  // card.
  ASSERT_EQ(deductions_->tiles().size(), 2u);
  EXPECT_EQ(accessibleName(*deductions_->tiles()[0]), "Pád");
  EXPECT_EQ(deductions_->tiles()[0]->get_tooltip_text(), "Pád na zem");
  // A tile's words stand in from its edges, also beside the rule of its
  // neighbour.
  for (auto& tile : deductions_->tiles()) {
    // The child's inset must equal S_4 on both the left and the right.
    const auto inner = tile->get_child()->get_allocation();
    EXPECT_EQ(inner.get_x(), ui::space::S_4);
    EXPECT_EQ(tile->get_allocated_width() - inner.get_x() - inner.get_width(), ui::space::S_4);
  }
  ASSERT_NE(deductions_->quick(), nullptr);
  EXPECT_EQ(deductions_->quick()->item().id, "Q");
  ASSERT_EQ(deductions_->secondsCards().size(), 1u);
  EXPECT_EQ(deductions_->secondsCards()[0]->shown().content(), "0 s");
  EXPECT_EQ(accessibleName(deductions_->secondsCards()[0]->edit().control()),
            "Překročení času: upravit");
  // A fresh called start: nothing counted, nothing stored, may be confirmed.
  EXPECT_EQ(summary_->total().content(), "0");
  EXPECT_FALSE(summary_->chip().get_visible());
  EXPECT_TRUE(summary_->confirmButton().control().get_sensitive());
  EXPECT_FALSE(summary_->reason().get_visible());
  EXPECT_EQ(accessibleName(*summary_), "Souhrn startu");
}

TEST_F(TechPartsTest, TilesCountByButtonsAndKeys) {
  build();
  auto& tile = *deductions_->tiles()[0];
  EXPECT_FALSE(tile.minus().control().get_sensitive());
  EXPECT_FALSE(tile.minus().control().get_can_focus());  // not a Tab stop
  press(tile.plus());
  EXPECT_EQ(form_.count("A"), 1);
  // count() hands out a const label, while accessibleName needs a mutable one.
  EXPECT_EQ(accessibleName(const_cast<Gtk::Label&>(tile.count())), "Počet: 1");
  EXPECT_TRUE(tile.get_style_context()->has_class(screens::tech::css::TILE_ON));
  EXPECT_TRUE(tile.minus().control().get_sensitive());
  tile.grab_focus();
  // plus and space add one; minus, BackSpace and U+2212 take one away. Traced: 1 → 3 → 0.
  key(GDK_KEY_plus);
  key(GDK_KEY_space);
  EXPECT_EQ(form_.count("A"), 3);
  key(GDK_KEY_minus);
  key(GDK_KEY_BackSpace);
  key(gdk_unicode_to_keyval(0x2212));
  EXPECT_EQ(form_.count("A"), 0);
  key(GDK_KEY_minus);  // never below 0
  EXPECT_EQ(form_.count("A"), 0);
  // A letter key leaves the count alone, and with A at 0 the tile loses TILE_ON.
  key(GDK_KEY_a);
  EXPECT_EQ(form_.count("A"), 0);
  EXPECT_FALSE(tile.get_style_context()->has_class(screens::tech::css::TILE_ON));
}

TEST_F(TechPartsTest, TheQuickCardAddsItsSteps) {
  build();
  auto& quick = *deductions_->quick();
  // Five steps, the last adding 10. Steps 3 and 4 give 5 + 10 = 15.
  ASSERT_EQ(quick.steps().size(), 5u);
  EXPECT_EQ(accessibleName(quick.steps()[4]->control()), "Krok mimo: přidat 10");
  press(*quick.steps()[3]);
  press(*quick.steps()[4]);
  EXPECT_EQ(form_.count("Q"), 15);
  // 9995 + 10 would make 10005, but the count is held at 10000.
  form_.set("Q", 9995);
  refresh();
  press(*quick.steps()[4]);
  EXPECT_EQ(form_.count("Q"), 10000);
}

TEST_F(TechPartsTest, SecondsAreTypedOnTheKeypadOrKeyboardAndSaved) {
  build();
  press(deductions_->secondsCards()[0]->edit());
  ASSERT_TRUE(dialog_.shown());
  EXPECT_EQ(dialog_.dialog().title().get_text(), "Překročení času");
  EXPECT_EQ(accessibleName(dialog_.field()), "Překročení času (sekundy)");
  EXPECT_EQ(dialog_.field().get_text(), "0");
  dialog_.field().grab_focus();
  settle();
  // Fresh: the first digit replaces.
  key(GDK_KEY_1);
  key(GDK_KEY_2);
  // 12 s at 4 per second is 48, shown as −0,48 b.
  EXPECT_EQ(dialog_.field().get_text(), "12");
  EXPECT_EQ(dialog_.points().get_text(), "s · \u22120,48 b");
  key(GDK_KEY_comma);  // the comma does nothing
  dialog_.keypad().key("3")->clicked();
  dialog_.keypad().key("4")->clicked();
  settle();
  EXPECT_EQ(dialog_.field().get_text(), "1234");
  dialog_.keypad().key("5")->clicked();  // a fifth digit does nothing
  settle();
  EXPECT_EQ(dialog_.field().get_text(), "1234");
  key(GDK_KEY_BackSpace);
  EXPECT_EQ(dialog_.field().get_text(), "123");
  // Return saves 123. At 4 per second that is 492, so the card reads −4,92 b.
  key(GDK_KEY_Return);
  EXPECT_FALSE(dialog_.shown());
  EXPECT_EQ(form_.count("C"), 123);
  EXPECT_EQ(deductions_->secondsCards()[0]->shown().content(), "123 s · \u22124,92 b");

  // Cancelling changes nothing.
  press(deductions_->secondsCards()[0]->edit());
  dialog_.field().grab_focus();
  settle();
  // Types a 9, then cancels. The count stays at 123.
  key(GDK_KEY_9);
  press(dialog_.dialog().cancelButton());
  EXPECT_FALSE(dialog_.shown());
  EXPECT_EQ(form_.count("C"), 123);
}

TEST_F(TechPartsTest, TheSummaryFollowsTheFormAndTheStoredSheet) {
  // Stored sheet A×1 and C 3 s, total 14 (2 + 3×4). form_ is rebuilt because it was made from the
  // earlier entry_.
  entry_ = calledStart(SeatTech{{{"A", 1}, {"C", 3}}, 14, true, "v1"});
  form_ = DeductionsForm(entry_);
  build();
  EXPECT_EQ(summary_->total().content(), "\u22120,14");
  EXPECT_EQ(summary_->breakdownTexts(),
            (std::vector<std::string>{"Pád × 1 | \u22120,02", "Překročení času 3 s | \u22120,12"}));
  EXPECT_EQ(summary_->chip().word(), "Potvrzeno");
  EXPECT_FALSE(summary_->confirmButton().control().get_sensitive());
  EXPECT_EQ(summary_->reason().content(),
            "Start je potvrzený; po změně srážek ho potvrdíte znovu.");
  // tiles[1] is B. Counting it moves the form away from the sheet, so the chip reads changed and
  // confirm is enabled again.
  press(deductions_->tiles()[1]->plus());
  EXPECT_EQ(summary_->chip().word(), "Změněno, nepotvrzeno");
  EXPECT_TRUE(summary_->confirmButton().control().get_sensitive());
  EXPECT_FALSE(summary_->reason().get_visible());
  press(summary_->confirmButton());
  EXPECT_EQ(confirms_, 1);
  // Sending: loading, and DNF held.
  refresh(true);
  EXPECT_TRUE(summary_->confirmButton().loading());
  EXPECT_FALSE(summary_->dnfButton().control().get_sensitive());
  // Counting back to the stored sheet: nothing to confirm again.
  press(deductions_->tiles()[1]->minus());
  EXPECT_EQ(summary_->chip().word(), "Potvrzeno");
  EXPECT_FALSE(summary_->confirmButton().control().get_sensitive());
}

TEST_F(TechPartsTest, AStartNotCalledAndADnfStart) {
  // Neither called nor current, so the centre shows the idle state and both buttons are held.
  entry_.called_at_ms = std::nullopt;
  entry_.current = false;
  build();
  EXPECT_TRUE(deductions_->idleState().get_visible());
  EXPECT_EQ(deductions_->idleState().titleLabel().get_text(), "Start ještě není na ploše");
  EXPECT_FALSE(summary_->dnfButton().control().get_sensitive());
  EXPECT_FALSE(summary_->confirmButton().control().get_sensitive());
  EXPECT_EQ(summary_->reason().content(), "Start ještě není na ploše.");

  // A called DNF start shows the DNF panel instead. DNF stays available, and take-back reaches the
  // counter.
  entry_ = calledStart();
  entry_.dnf = true;
  refresh();
  EXPECT_FALSE(deductions_->idleState().get_visible());
  EXPECT_TRUE(deductions_->dnfPanel().get_visible());
  EXPECT_EQ(summary_->reason().content(), "Nedokončený start se nepotvrzuje.");
  EXPECT_TRUE(summary_->dnfButton().control().get_sensitive());
  press(deductions_->takeBackButton());
  EXPECT_EQ(takenBack_, 1);
}

TEST_F(TechPartsTest, ALockedCategoryTakesNothing) {
  // A locked category takes nothing: tiles can't take focus, and every step and the seconds edit
  // are insensitive.
  view_.confirmed = true;
  build();
  auto& tile = *deductions_->tiles()[0];
  EXPECT_FALSE(tile.get_can_focus());
  EXPECT_FALSE(tile.plus().control().get_sensitive());
  EXPECT_TRUE(tile.get_style_context()->has_class(screens::tech::css::TILE_LOCKED));
  for (auto& step : deductions_->quick()->steps()) {
    EXPECT_FALSE(step->control().get_sensitive());
  }
  EXPECT_FALSE(deductions_->secondsCards()[0]->edit().control().get_sensitive());
  EXPECT_EQ(summary_->reason().content(), "Kategorie je za toto místo potvrzená.");
  EXPECT_FALSE(summary_->dnfButton().control().get_sensitive());
}

TEST_F(TechPartsTest, UprightTheSummaryLiesAcrossWithDnfFirst) {
  build(800, 1280);
  summary_->setPortrait(true, false);
  settle();
  ASSERT_TRUE(pumpUntil([&] { return summary_->confirmButton().get_allocated_width() > 100; }));
  EXPECT_FALSE(summary_->breakdown().get_visible());
  const int dnf = summary_->dnfButton().get_allocated_width();
  const int confirm = summary_->confirmButton().get_allocated_width();
  // Confirm is about twice as wide as DNF, within 16 px.
  EXPECT_NEAR(confirm, 2 * dnf, 16);
  // DNF first.
  EXPECT_LT(summary_->dnfButton().get_allocation().get_x(),
            summary_->confirmButton().get_allocation().get_x());
}

}  // namespace
}  // namespace velto::testing
