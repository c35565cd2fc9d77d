// The moderator screen over a scripted server: calling, holds, refusals,
// setting aside, calling out of turn, the new category, the lanes, the
// layouts and every state before and beside a view.
#include <gdk/gdkkeysyms.h>
#include <gdkmm/pixbuf.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>

#include "moderator_fixture.hpp"
#include "screens/moderator/moderator_style.hpp"

using namespace velto;
using namespace velto::screens;
using namespace velto::testing;

namespace {

// Every test here runs on ModeratorFixture: a scripted server answers each flow read with view_,
// which starts as floorView(), on the virtual clock.
class ModeratorScreenTest : public ModeratorFixture {};

// Saves what the window shows when MODERATOR_SHOTS names a directory.
void shot(Gtk::Window& window, const std::string& name) {
  // With the variable unset, the function returns at once, so screenshots cost nothing in ordinary
  // runs. drain() first lets pending drawing finish, and then the whole allocation of the window
  // is captured from its GdkWindow and saved as PNG under the directory.
  const char* dir = std::getenv("MODERATOR_SHOTS");
  if (!dir) return;
  drain();
  auto gdkWindow = window.get_window();
  auto pixbuf = Gdk::Pixbuf::create(gdkWindow, 0, 0, window.get_allocated_width(),
                                    window.get_allocated_height());
  pixbuf->save(std::string(dir) + "/" + name + ".png", "png");
}

// A single screen follows each resize without reopening: landscape at 1280x800, portrait at
// 800x1280, phone at 390x844, then back. On the phone, the zone switch's second option shows the
// next zone. The height check holds the screen within the 800-pixel window.
TEST_F(ModeratorScreenTest, ShowsTheFloorAtEverySizeAndTurnsBetweenThem) {
  open(1280, 800);
  EXPECT_EQ(screen_->layout(), ModeratorLayout::Landscape);
  shot(window_, "floor-1280x800");
  resize(800, 1280);
  EXPECT_EQ(screen_->layout(), ModeratorLayout::Portrait);
  shot(window_, "floor-800x1280");
  resize(390, 844);
  EXPECT_EQ(screen_->layout(), ModeratorLayout::Phone);
  shot(window_, "floor-390x844");
  screen_->zoneSwitch().optionButtons()[1]->clicked();
  settle();
  shot(window_, "floor-390x844-next");
  resize(1280, 800);
  EXPECT_EQ(screen_->layout(), ModeratorLayout::Landscape);
  // The page never scrolls: the screen fits the window.
  EXPECT_LE(screen_->get_allocated_height(), 800);
}

// lanesView's second lane opens "Senioři", which gives it one switch button. Its top-left corner,
// taken in the next zone's coordinates, lies past a third of that zone's width and in its upper
// half, which means beside the first lane rather than below it.
TEST_F(ModeratorScreenTest, ShowsTwoLanesAtEverySize) {
  view_ = lanesView();
  open(1280, 800);
  shot(window_, "lanes-1280x800");
  // The second lane's column stands beside the first, not under it.
  ASSERT_EQ(screen_->laneSwitchButtons().size(), 1u);
  int x = 0;
  int y = 0;
  screen_->laneSwitchButtons()[0]->translate_coordinates(screen_->next(), 0, 0, x, y);
  EXPECT_GT(x, screen_->next().get_allocated_width() / 3);
  EXPECT_LT(y, screen_->next().get_allocated_height() / 2);
  resize(800, 1280);
  shot(window_, "lanes-800x1280");
  resize(390, 844);
  shot(window_, "lanes-390x844");
  EXPECT_EQ(screen_->layout(), ModeratorLayout::Phone);
}

}  // namespace

namespace {

using nlohmann::json;

// č. 12 goes off, č. 13 is on the floor, č. 15 next.
shared::FlowView afterCall() {
  // Index 2 of the lineup is e13, so č. 13 is marked called. It goes onto the floor waiting on
  // four seats, and č. 15 becomes next, blocked by a panel that is still waiting.
  shared::FlowView v = floorView();
  (*v.lineup)["c1"][2].called_at_ms = 3'000;
  v.last = {called("e13", "p1", "c1", {plus(1), plus(2), plus(3), tech(1)})};
  v.next = {step("e15", "p1", "c1", false, "panel_waiting", {plus(1)})};
  return v;
}

// The single next start opens "Senioři", its panel done with "Junioři".
shared::FlowView switchView() {
  // All eight juniors are called, č. 18 is the last, and the panel has no starts left. The only
  // next start, e21, opens c2 on the same panel p1.
  shared::FlowView v = juniorsView();
  auto& lineup = (*v.lineup)["c1"];
  for (auto& e : lineup) e.called_at_ms = 1'000;
  v.entries["e21"] = named(21, "Orion", "Gymnázium Orion");
  (*v.lineup)["c2"] = {flowEntry("e21", "p1", "c2")};
  v.last = {called("e18", "p1", "c1", {})};
  v.panels[0].remaining = 0;
  v.next = {opening(step("e21", "p1", "c2", true))};
  return v;
}

// The second click comes while the first is in flight, so exactly one entry.call goes out. Until a
// new view arrives, the screen stays busy, the call button shows loading, and "call again" is
// disabled. Confirming the event and serving afterCall releases all three. The label moves on to
// č. 15, and its reason text follows the blocked "panel_waiting" next step. calls() counts the one
// press.
TEST_F(ModeratorScreenTest, TheCallButtonCallsTheNextStartOnceAndHoldsUntilTheNewView) {
  open(1280, 800);
  auto& call = screen_->callButton();
  EXPECT_EQ(screen_->actions().call.label, "Zavolat č. 13");
  EXPECT_EQ(focus(), &call.control()) << "the first view gives the call button the focus";
  call.control().clicked();
  call.control().clicked();  // the second tap meets a working button
  settle();
  ASSERT_EQ(sent("entry.call").size(), 1u);
  EXPECT_EQ(sent("entry.call")[0].at("data"), (json{{"entries", {"e13"}}}));
  EXPECT_TRUE(call.loading());
  EXPECT_TRUE(screen_->busy());
  EXPECT_FALSE(screen_->againButton().control().get_sensitive());

  // Its event is in the log and the new view comes: the screen is free again.
  view_ = afterCall();
  confirmLast();
  serverMoves();
  EXPECT_FALSE(screen_->busy());
  EXPECT_FALSE(call.loading());
  EXPECT_EQ(screen_->actions().call.label, "Zavolat č. 15");
  EXPECT_EQ(call.reasonLine().get_text(), "Porota ještě není připravená na další start.");
  EXPECT_EQ(screen_->actions().call.reason, "Porota ještě není připravená na další start.");
  EXPECT_EQ(screen_->calls(), 1);
}

// Unlike the accepted call above, a refusal releases busy state straight away, without waiting for
// a new view.
TEST_F(ModeratorScreenTest, ARefusedCallFreesTheButtonsAtOnce) {
  open(1280, 800);
  refuseNext_ = true;
  press(screen_->callButton());
  ASSERT_EQ(sent("entry.call").size(), 1u);
  EXPECT_FALSE(screen_->busy());
  EXPECT_FALSE(screen_->callButton().loading());
  EXPECT_TRUE(screen_->callButton().control().get_sensitive());
}

// A call submitted through the client before the screen exists still marks the screen busy and
// puts the call button into loading when the screen opens. calls() stays 0 because the screen
// itself pressed nothing, and the other button shows no loading.
TEST_F(ModeratorScreenTest, ACallLeftInTheOutboxShowsOnTheCallButton) {
  harness_.start();
  fakes::drive(harness_.ex, harness_.client->submit("entry.call", json{{"entries", {"e13"}}}));
  open(1280, 800);
  EXPECT_TRUE(screen_->busy());
  EXPECT_TRUE(screen_->callButton().loading());
  EXPECT_EQ(screen_->calls(), 0);
  EXPECT_FALSE(screen_->otherButton().loading());
}

// When the view names another advancer than the screen's "moderator" function, all four action
// buttons are hidden. The read-only parts remain: the aside list, the panels button, and the strip
// with one square per start, eight in all.
TEST_F(ModeratorScreenTest, ADeviceThatDoesNotMoveTheCompetitionOnSeesNoAction) {
  view_.advancer = "head_judge";
  open(1280, 800);
  EXPECT_FALSE(screen_->callButton().get_visible());
  EXPECT_FALSE(screen_->againButton().get_visible());
  EXPECT_FALSE(screen_->asideButton().get_visible());
  EXPECT_FALSE(screen_->otherButton().get_visible());
  EXPECT_TRUE(screen_->asideListButton().get_visible());
  EXPECT_TRUE(screen_->panelsButton().get_visible());
  EXPECT_TRUE(screen_->strip().get_visible());
  EXPECT_EQ(screen_->strip().squares().size(), 8u);
}

// The reason field keeps only 191 of 200 typed characters. Enter in the field confirms, the
// surrounding spaces are trimmed before sending, and the dialog closes. Only the aside button
// shows loading; the call button is disabled but does not load.
TEST_F(ModeratorScreenTest, SettingAsideAsksForAReasonAndSendsItTrimmed) {
  open(1280, 800);
  press(screen_->asideButton());
  ASSERT_TRUE(screen_->asideDialog().shown());
  EXPECT_EQ(screen_->asideDialog().title().get_text(), "Odložit start č. 13");
  EXPECT_EQ(focus(), &screen_->reasonInput().entry());
  screen_->reasonInput().entry().set_text(std::string(200, 'x'));
  drain();
  EXPECT_EQ(screen_->reasonInput().entry().get_text().size(), 191u);
  screen_->reasonInput().entry().set_text("  Chybí hudba  ");
  drain();
  pressKey(window_, GDK_KEY_Return);  // Enter in the field confirms
  settle();
  EXPECT_FALSE(screen_->asideDialog().shown());
  ASSERT_EQ(sent("entry.set_aside").size(), 1u);
  EXPECT_EQ(sent("entry.set_aside")[0].at("data"),
            (json{{"entry", "e13"}, {"reason", "Chybí hudba"}}));
  EXPECT_TRUE(screen_->asideButton().loading());
  EXPECT_FALSE(screen_->callButton().loading());
  EXPECT_FALSE(screen_->callButton().control().get_sensitive());
}

// Confirming the dialog sends entry.call for č. 12 alone, without the jump key that an out-of-turn
// call carries.
TEST_F(ModeratorScreenTest, CallingAgainConfirmsAndSendsOnlyThatStart) {
  open(1280, 800);
  EXPECT_EQ(screen_->actions().again.label, "Zavolat znovu č. 12");
  press(screen_->againButton());
  ASSERT_TRUE(screen_->againDialog().shown());
  EXPECT_EQ(screen_->againDialog().title().get_text(), "Zavolat znovu č. 12?");
  press(screen_->againDialog().confirmButton());
  ASSERT_EQ(sent("entry.call").size(), 1u);
  EXPECT_EQ(sent("entry.call")[0].at("data"), (json{{"entries", {"e12"}}}));
  EXPECT_TRUE(screen_->againButton().loading());
}

// The field holds at most four digits, so "12345" becomes "1234", which is not on the list. "12"
// is on the floor, so calling is disabled. The keypad types "16", which is valid. Enter only moves
// the focus to the call button and sends nothing. Pressing that button sends e16 with jump set and
// closes the sheet, and the next server move clears the number for the next opening.
TEST_F(ModeratorScreenTest, CallingAnotherStartTakesItsNumberAndJumps) {
  open(1280, 800);
  press(screen_->otherButton());
  ASSERT_TRUE(screen_->otherSheet().shown());
  EXPECT_EQ(focus(), &screen_->numberInput().entry());
  auto& entry = screen_->numberInput().entry();
  entry.set_text("12345");
  drain();
  EXPECT_EQ(entry.get_text(), "1234");
  EXPECT_EQ(screen_->numberInput().error(), "Start s tímto číslem na listině není.");
  entry.set_text("12");
  drain();
  EXPECT_EQ(screen_->numberInput().error(), "Tento start už proběhl nebo je právě na ploše.");
  EXPECT_FALSE(screen_->otherCallButton().control().get_sensitive());
  entry.set_text("");
  screen_->keypad().key("1")->clicked();
  screen_->keypad().key("6")->clicked();
  drain();
  EXPECT_EQ(entry.get_text(), "16");
  EXPECT_EQ(screen_->numberInput().error(), "");
  pressKey(window_, GDK_KEY_Return);  // Enter moves to the call button
  drain();
  EXPECT_EQ(focus(), &screen_->otherCallButton().control());
  EXPECT_TRUE(sent("entry.call").empty());
  press(screen_->otherCallButton());
  EXPECT_FALSE(screen_->otherSheet().shown());
  ASSERT_EQ(sent("entry.call").size(), 1u);
  EXPECT_EQ(sent("entry.call")[0].at("data"), (json{{"entries", {"e16"}}, {"jump", true}}));
  EXPECT_TRUE(screen_->otherButton().loading());
  // The number is gone when the sheet opens again.
  serverMoves();
  EXPECT_EQ(entry.get_text(), "");
}

// The virtual clock is advanced by 1000 ms before the shot. Calling the set-aside č. 14 "now"
// sends a jump call for e14. The call button, not the sheet's button, carries the loading state,
// with the working label "Volá se".
TEST_F(ModeratorScreenTest, CallingASetAsideStartNowClosesTheSheetAndWorksTheCallButton) {
  open(1280, 800);
  press(screen_->asideListButton());
  ASSERT_TRUE(screen_->asideSheet().shown());
  ASSERT_EQ(screen_->asideNowButtons().size(), 1u);
  harness_.ex.advance(1000);
  shot(window_, "aside-sheet-1280x800");
  screen_->asideNowButtons()[0]->control().clicked();
  settle();
  EXPECT_FALSE(screen_->asideSheet().shown());
  ASSERT_EQ(sent("entry.call").size(), 1u);
  EXPECT_EQ(sent("entry.call")[0].at("data"), (json{{"entries", {"e14"}}, {"jump", true}}));
  EXPECT_TRUE(screen_->callButton().loading());
  EXPECT_EQ(screen_->actions().call.workingLabel, "Volá se");
}

// When the next start opens a category, the call button becomes the way to the new category.
// Pressing it sends nothing: it shows the preview, hides itself, turns the other button into "Zpět
// na Na řadě", and gives the focus to switch-now. The ternary yields "" for a hidden other button,
// so that check covers its visibility too. Going back also sends nothing. Only switch-now sends
// category.switch for panel p1.
TEST_F(ModeratorScreenTest, ANewCategoryShowsItsPanelBeforeTheSwitch) {
  view_ = switchView();
  open(1280, 800);
  EXPECT_EQ(screen_->actions().call.label, "Přejít na novou kategorii");
  EXPECT_EQ(screen_->actions().call.icon, "arrow-right");
  shot(window_, "teaser-1280x800");
  press(screen_->callButton());
  shot(window_, "preview-1280x800");
  EXPECT_TRUE(commands_.empty());
  EXPECT_TRUE(screen_->preview().get_mapped());
  EXPECT_FALSE(screen_->callButton().get_visible());
  EXPECT_EQ(screen_->otherButton().get_visible() ? screen_->actions().other.label : "",
            "Zpět na Na řadě");
  EXPECT_EQ(focus(), &screen_->switchNowButton().control());
  press(screen_->otherButton());
  EXPECT_TRUE(commands_.empty());
  EXPECT_FALSE(screen_->preview().get_mapped());
  EXPECT_TRUE(screen_->next().get_mapped());

  press(screen_->callButton());
  press(screen_->switchNowButton());
  ASSERT_EQ(sent("category.switch").size(), 1u);
  EXPECT_EQ(sent("category.switch")[0].at("data"), (json{{"panel", "p1"}}));
  EXPECT_TRUE(screen_->switchNowButton().loading());
}

// With two starts on the floor, "call again" names no start and has no entry, and it opens a
// chooser with one button per lane. The second button picks č. 14 from lane 2 and moves on to the
// confirm dialog, which is cancelled here. Only lane 2 opens a category, so there is one switch
// button, labelled for lane 2, and it sends panel p2.
TEST_F(ModeratorScreenTest, TwoLanesChooseTheStartToCallAgainAndSwitchTheirOwnCategory) {
  view_ = lanesView();
  open(1280, 800);
  EXPECT_EQ(screen_->actions().again.label, "Zavolat znovu…");
  press(screen_->againButton());
  ASSERT_TRUE(screen_->chooser().shown());
  const auto buttons = screen_->chooserButtons();
  ASSERT_EQ(buttons.size(), 2u);
  EXPECT_EQ(screen_->actions().again.entry, "");
  buttons[1]->control().clicked();
  settle();
  EXPECT_FALSE(screen_->chooser().shown());
  ASSERT_TRUE(screen_->againDialog().shown());
  EXPECT_EQ(screen_->againDialog().title().get_text(), "Zavolat znovu č. 14?");
  press(screen_->againDialog().cancelButton());

  const auto switches = screen_->laneSwitchButtons();
  ASSERT_EQ(switches.size(), 1u);
  EXPECT_EQ(screen_->actions().switches[0].button.label, "Přejít na novou kategorii · Dráha 2");
  press(*switches[0]);
  ASSERT_EQ(sent("category.switch").size(), 1u);
  EXPECT_EQ(sent("category.switch")[0].at("data"), (json{{"panel", "p2"}}));
}

// With the server silent, the screen stays on its loading page.
TEST_F(ModeratorScreenTest, LoadsBeforeTheFirstView) {
  noAnswer_ = true;
  open(1280, 800);
  EXPECT_EQ(screen_->page(), &screen_->loading());
}

// A failed first read shows the error page and reports no stale read, because no view is on
// screen. Once a read succeeds, the report carries the category name. A later failure keeps the
// last view and flags it stale, and the next good read clears the flag.
TEST_F(ModeratorScreenTest, TellsAFailedFirstReadThenAStaleReadBesideTheView) {
  failReads_ = true;
  open(1280, 800);
  EXPECT_EQ(screen_->page(), &screen_->errorState());
  EXPECT_FALSE(report_.staleRead()) << "no view is shown, so none is stale";
  failReads_ = false;
  serverMoves();
  EXPECT_NE(screen_->page(), &screen_->errorState());
  EXPECT_EQ(report_.context(), std::optional<std::string>("Junioři"));
  failReads_ = true;
  serverMoves();
  EXPECT_TRUE(report_.staleRead());
  EXPECT_EQ(screen_->actions().call.label, "Zavolat č. 13") << "the last view stays";
  failReads_ = false;
  serverMoves();
  EXPECT_FALSE(report_.staleRead());
}

// A view with no panels gets its own page instead of the zones.
TEST_F(ModeratorScreenTest, AViewWithoutPanelsSaysSo) {
  view_.panels.clear();
  open(1280, 800);
  EXPECT_EQ(screen_->page(), &screen_->noPanel());
}

// With every store write failing, pressing call sends nothing, yet the press is counted and the
// screen stays busy. After healing the store, the next server move releases it.
TEST_F(ModeratorScreenTest, ACallThatCannotBeStoredSendsNothingAndStaysHeldUntilTheNextView) {
  open(1280, 800);
  harness_.kv.failAlways(fakes::MemoryKV::Ops::Writes);
  press(screen_->callButton());
  EXPECT_TRUE(commands_.empty());
  EXPECT_EQ(screen_->calls(), 1);
  EXPECT_TRUE(screen_->busy());
  harness_.kv.heal();
  serverMoves();
  EXPECT_FALSE(screen_->busy());
}

// The toggle's second option switches to the whole-category list and stores "category" under
// VIEW_MODE_KEY. The list has one row per start, eight here, and the call sentence hides. Portrait
// has its own list layout, and a phone falls back to its single layout.
TEST_F(ModeratorScreenTest, TheViewSwitchShowsTheWholeCategoryAndIsRemembered) {
  open(1280, 800);
  screen_->viewToggle().optionButtons()[1]->clicked();
  settle();
  EXPECT_EQ(screen_->layout(), ModeratorLayout::LandscapeList);
  EXPECT_EQ(prefs_.values.at(std::string(VIEW_MODE_KEY)), "category");
  EXPECT_EQ(screen_->list().rows().size(), 8u);
  EXPECT_FALSE(screen_->callSentence().get_visible());
  shot(window_, "list-1280x800");
  resize(800, 1280);
  EXPECT_EQ(screen_->layout(), ModeratorLayout::PortraitList);
  shot(window_, "list-800x1280");
  resize(390, 844);
  EXPECT_EQ(screen_->layout(), ModeratorLayout::Phone) << "a phone never shows the list";
}

// A phone first shows the floor zone only, and the zone switch exchanges it for the next zone. The
// panels and aside buttons live in the more sheet, mapped once it opens.
TEST_F(ModeratorScreenTest, APhoneShowsOneZoneAndKeepsTheRestInFurtherActions) {
  open(390, 844);
  EXPECT_EQ(screen_->layout(), ModeratorLayout::Phone);
  EXPECT_TRUE(screen_->floor().get_mapped());
  EXPECT_FALSE(screen_->next().get_mapped());
  screen_->zoneSwitch().optionButtons()[1]->clicked();
  settle();
  EXPECT_TRUE(screen_->next().get_mapped());
  EXPECT_FALSE(screen_->floor().get_mapped());
  press(screen_->moreButton());
  ASSERT_TRUE(screen_->moreSheet().shown());
  EXPECT_TRUE(screen_->panelsButton().get_mapped());
  EXPECT_TRUE(screen_->asideButton().get_mapped());
  shot(window_, "more-390x844");
}

}  // namespace

namespace {

// A category of forty starts, the thirtieth on the floor.
shared::FlowView longView() {
  // Forty starts, l0 to l39, numbered 100 to 139. The first thirty are called, so l29 (index 29)
  // is on the floor and l30 is next.
  shared::FlowView v = juniorsView();
  auto& lineup = (*v.lineup)["c1"];
  lineup.clear();
  for (int i = 0; i < 40; ++i) {
    const std::string id = "l" + std::to_string(i);
    v.entries[id] = named(100 + i, "Start " + std::to_string(i));
    lineup.push_back(flowEntry(id, "p1", "c1"));
    if (i < 30) lineup.back().called_at_ms = 1'000 + i;
  }
  v.last = {called("l29", "p1", "c1", {plus(1)})};
  v.next = {step("l30", "p1", "c1", false, "panel_waiting", {plus(1)})};
  return v;
}

// Whether square `i` of the strip comes to stand a third of the way in,
// within the pump's deadline.
::testing::AssertionResult standsAThirdIn(moderator::Strip& strip, std::size_t i) {
  // Polls until the square's left edge, in the strip's coordinates, lies within one pixel of a
  // third of the strip's width; in a 900-wide strip that is 299 to 301. On timeout, the failure
  // reports the last x measured.
  Gtk::Widget& square = *strip.squares()[i];
  int x = 0;
  int y = 0;
  if (pumpUntil([&] {
        square.translate_coordinates(strip, 0, 0, x, y);
        return std::abs(x - strip.get_allocated_width() / 3) <= 1;
      })) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << "the square stands at " << x << " of " << strip.get_allocated_width();
}

// The strip first settles on index 29. After l20 is served as the start on the floor, it moves
// back to index 20.
TEST_F(ModeratorScreenTest, TheStripKeepsTheStartOnTheFloorAThirdOfTheWayIn) {
  view_ = longView();
  open(1280, 800);
  auto& strip = screen_->strip();
  ASSERT_EQ(strip.squares().size(), 40u);
  ASSERT_TRUE(standsAThirdIn(strip, 29));
  shot(window_, "strip-long-before-1280x800");

  // Another start on the floor (an earlier one called again out of turn)
  // moves it along.
  shared::FlowView v = longView();
  v.last = {called("l20", "p1", "c1", {plus(1)})};
  serve(v);
  ASSERT_TRUE(standsAThirdIn(strip, 20));
  shot(window_, "strip-long-after-1280x800");
}

// The floor glow stays off on first showing and on a re-read of the same view. A new start on the
// floor plays it, it ends after MAX_MS on the virtual clock, and reading the same view again does
// not restart it.
TEST_F(ModeratorScreenTest, ANewStartOnTheFloorGlowsOnceAndTheSameViewReadAgainPlaysNothing) {
  open(1280, 800);
  EXPECT_FALSE(screen_->floor().glow().playing()) << "not when the screen first shows";
  serverMoves();  // the same view read again
  EXPECT_FALSE(screen_->floor().glow().playing());
  serve(afterCall());
  EXPECT_TRUE(screen_->floor().glow().playing());
  harness_.ex.advance(ui::Attention::MAX_MS);
  drain();
  EXPECT_FALSE(screen_->floor().glow().playing());
  serverMoves();
  EXPECT_FALSE(screen_->floor().glow().playing());
}

// The words a widget shows: its labels set visible, under parents set
// visible up to it, in the tree's order (whether the root itself is in sight
// or not).
void wordsUnder(Gtk::Widget& widget, std::vector<std::string>& out) {
  // The root is always entered, while children count only when set visible, so any hidden ancestor
  // cuts off its subtree. Every label is collected, even one with empty text, in the containers'
  // child order.
  if (auto* label = dynamic_cast<Gtk::Label*>(&widget)) out.push_back(label->get_text());
  if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
    for (Gtk::Widget* child : container->get_children()) {
      if (child->get_visible()) wordsUnder(*child, out);
    }
  }
}

std::vector<std::string> wordsUnder(Gtk::Widget& widget) {
  std::vector<std::string> out;
  wordsUnder(widget, out);
  return out;
}

// The words a widget shows, one after another.
std::string visibleWords(Gtk::Widget& root) {
  std::string out;
  // Each word is followed by "|", so {"a", "b"} becomes "a|b|". Callers search this string for
  // substrings in order.
  for (const std::string& word : wordsUnder(root)) out += word + "|";
  return out;
}

// The colour a widget draws at (x, y) of its own.
ui::Rgba pixelAt(Gtk::Widget& widget, int x, int y) {
  // A text may still ask for its size again; GTK draws nothing unlaid.
  gtk_container_check_resize(GTK_CONTAINER(widget.get_toplevel()->gobj()));
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_RGB24, widget.get_allocated_width(),
                                             widget.get_allocated_height());
  auto cr = Cairo::Context::create(surface);
  gtk_widget_draw(widget.gobj(), cr->cobj());
  surface->flush();
  const unsigned char* p = surface->get_data() + y * surface->get_stride() + x * 4;
  return ui::Rgba{p[2], p[1], p[0]};
}

// The judges are done with č. 12, the last of its category at "Porota A",
// and one of them has still to confirm the category.
shared::FlowView confirmingView() {
  // č. 12's marks are all in and its panel has no starts left, but plus seat 3 still has to
  // confirm the category.
  shared::FlowView v = floorView();
  v.last[0].waiting_on.clear();
  v.panels[0].waiting_on.clear();
  v.panels[0].remaining = 0;
  v.panels[0].category_waiting_on = {plus(3)};
  return v;
}

// Nobody on the floor, č. 13 next.
shared::FlowView emptyFloorView() {
  // The floor is cleared in both the lane list and the panel; č. 13 remains next.
  shared::FlowView v = floorView();
  v.last.clear();
  v.panels[0].current.reset();
  v.panels[0].waiting_on.clear();
  return v;
}

// The lanes, the second one not opening a category.
shared::FlowView lanesWithoutOpeningView() {
  // Without the opening flag on lane 2's next start, lanesView produces no lane switch button.
  shared::FlowView v = lanesView();
  v.next[1].opens_category = false;
  return v;
}

// A change sets the zones' words and looks again in the widgets they have,
// also when starts and parts come and go; what they show afterwards is what a
// zone built for the new view shows, in the same order.
TEST_F(ModeratorScreenTest, AZoneKeepsItsWidgetsWhileItsShapeStays) {
  // floorBuilt and nextBuilt say whether the zone is expected to let any widget go during the
  // change. floorGone and nextGone list words that must be missing afterwards. laneSwitches gives
  // the expected count of lane switch buttons. `from` is the view the screen opens on, floorView
  // unless a case says otherwise.
  struct Case {
    const char* what;
    std::function<void(shared::FlowView&)> change;
    std::vector<std::string> floorWords;  // shown afterwards, in order
    std::vector<std::string> nextWords;
    bool floorBuilt = false;
    bool nextBuilt = false;
    ui::Rgba floorFace = {};                  // live while a start is judged, ok once all are
    std::vector<std::string> floorGone = {};  // out of sight afterwards
    std::vector<std::string> nextGone = {};
    std::size_t laneSwitches = 0;
    std::function<shared::FlowView()> from = floorView;
  };
  // Turns a view builder into a change that replaces the whole view.
  const auto to = [](shared::FlowView (*view)()) {
    return [view](shared::FlowView& v) { v = view(); };
  };
  const std::vector<Case> cases = {
      {"the next start waits for its panel",
       [](shared::FlowView& v) {
         v.next[0].ready = false;
         v.next[0].blocked = "panel_waiting";
       },
       {},
       {"Porota A ještě hodnotí"},
       false,
       false,
       ui::color::LIVE_TINT},
      {"a delay",
       [](shared::FlowView& v) { v.delay_seconds = 420; },
       {},
       {"Skluz"},
       false,
       false,
       ui::color::LIVE_TINT},
      {"the start on the floor is judged",
       [](shared::FlowView& v) {
         v.last[0].waiting_on.clear();
         v.panels[0].waiting_on.clear();
       },
       {"Ohodnoceno"},
       {},
       false,
       false,
       ui::tone::OK.tint},
      {"a start called",
       to(afterCall),
       {"Hvězdy"},
       {"Plameny"},
       false,
       false,
       ui::color::LIVE_TINT},
      {.what = "two lanes on the floor",
       .change = to(lanesView),
       .floorWords = {"DRÁHA 1", "Hvězdy", "DRÁHA 2", "Jiskry"},
       .nextWords = {"NOVÁ KATEGORIE", "Senioři", "Přejít na novou kategorii"},
       .floorFace = ui::color::LIVE_TINT,
       .floorGone = {"Na ploše od", "PP1"},
       .laneSwitches = 1},
      {.what = "one start again after two lanes",
       .change = to(floorView),
       .floorWords = {"Na ploše od", "Vlnky", "PP1"},
       .nextWords = {"Hvězdy"},
       .floorFace = ui::color::LIVE_TINT,
       .floorGone = {"DRÁHA 1", "Jiskry"},
       .nextGone = {"DRÁHA 1", "NOVÁ KATEGORIE", "Přejít na novou kategorii"},
       .from = lanesView},
      {.what = "a lane comes to open a new category",
       .change = to(lanesView),
       .floorWords = {"DRÁHA 1", "DRÁHA 2"},
       .nextWords = {"DRÁHA 2", "NOVÁ KATEGORIE", "Senioři", "Přejít na novou kategorii", "Orion"},
       .floorFace = ui::color::LIVE_TINT,
       .laneSwitches = 1,
       .from = lanesWithoutOpeningView},
      {.what = "a lane no longer opens a new category",
       .change = to(lanesWithoutOpeningView),
       .floorWords = {"DRÁHA 1", "DRÁHA 2"},
       .nextWords = {"DRÁHA 2", "Orion"},
       .floorFace = ui::color::LIVE_TINT,
       .nextGone = {"NOVÁ KATEGORIE", "Přejít na novou kategorii"},
       .from = lanesView},
      {.what = "the category waits for a confirmation",
       .change = to(confirmingView),
       .floorWords = {"Ohodnoceno", "Kategorii potvrdili", "Na ploše od"},
       .nextWords = {"Hvězdy"},
       .floorFace = ui::tone::OK.tint},
      {.what = "every judge confirmed the category",
       .change = [](shared::FlowView& v) { v.panels[0].category_waiting_on.clear(); },
       .floorWords = {"Ohodnoceno · kategorii potvrdili všichni", "Na ploše od"},
       .nextWords = {"Hvězdy"},
       .floorFace = ui::tone::OK.tint,
       .floorGone = {"Kategorii potvrdili"},
       .from = confirmingView},
      {.what = "the floor empties",
       .change = to(emptyFloorView),
       .floorWords = {"Na ploše nikdo není", "PP1"},
       .nextWords = {"KATEGORIE", "Junioři", "start 1 z 8", "Hvězdy"},
       .floorFace = ui::color::SHEET,
       .floorGone = {"Vlnky", "Hodnotí se", "Na ploše od"}},
      {.what = "a start on the empty floor",
       .change = to(floorView),
       .floorWords = {"Hodnotí se", "Na ploše od", "Vlnky"},
       .nextWords = {"Hvězdy"},
       .floorFace = ui::color::LIVE_TINT,
       .floorGone = {"Na ploše nikdo není"},
       .nextGone = {"start 1 z 8"},
       .from = emptyFloorView},
      {.what = "the next start opens a new category",
       .change = to(switchView),
       .floorWords = {"Perly"},
       .nextWords = {"DALŠÍ START OTEVÍRÁ NOVOU KATEGORII", "Senioři", "Orion"},
       .floorFace = ui::tone::OK.tint,
       .floorGone = {"Vlnky"},
       .nextGone = {"Hvězdy"}},
      {.what = "the new category is open",
       .change = to(floorView),
       .floorWords = {"Vlnky"},
       .nextWords = {"Hvězdy"},
       .floorFace = ui::color::LIVE_TINT,
       .nextGone = {"DALŠÍ START OTEVÍRÁ NOVOU KATEGORII", "Orion"},
       .from = switchView},
  };
  // Opens the screen on the case's first view, changes it and returns the
  // words each zone shows then.
  const auto change = [&](const Case& c, int width, int height) {
    // Every zone is watched from the moment it opens on the case's first view. serve() also stores
    // the changed view in view_, so a later open reads that view.
    view_ = c.from();
    open(width, height);
    const Departures floorGone(screen_->floor());
    const Departures nextGone(screen_->next());
    shared::FlowView changed = c.from();
    c.change(changed);
    serve(changed);
    EXPECT_EQ(*screen_->view(), changed);
    drain();
    EXPECT_EQ(floorGone.count() > 0, c.floorBuilt) << floorGone.count() << " widgets went";
    EXPECT_EQ(nextGone.count() > 0, c.nextBuilt) << nextGone.count() << " widgets went";
    // The floor's head chips stand in the middle of its line, also when set again.
    for (Gtk::Widget* w : widgetsUnder(*screen_->floor().get_children().front())) {
      if (dynamic_cast<ui::Chip*>(w)) EXPECT_EQ(w->get_valign(), Gtk::ALIGN_CENTER);
    }
    return std::pair{visibleWords(screen_->floor()), visibleWords(screen_->next())};
  };
  // A screen opened on the new view shows the same, in the same order.
  const auto expectAsBuilt = [&](const std::pair<std::string, std::string>& words, int width,
                                 int height) {
    screen_.reset();
    open(width, height);
    EXPECT_EQ(visibleWords(screen_->floor()), words.first);
    EXPECT_EQ(visibleWords(screen_->next()), words.second);
    screen_.reset();
  };
  // Each find starts where the previous word matched, so the listed words must appear in this
  // order.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto words = change(c, 1280, 800);
    const auto& [floor, next] = words;
    std::size_t at = 0;
    for (const std::string& word : c.floorWords) {
      at = floor.find(word, at);
      EXPECT_NE(at, std::string::npos) << word << " in " << floor;
    }
    at = 0;
    for (const std::string& word : c.nextWords) {
      at = next.find(word, at);
      EXPECT_NE(at, std::string::npos) << word << " in " << next;
    }
    // The pixel at (10, 10) shows the floor's face: the live tint while a start is judged, the OK
    // tint once all are judged, and the sheet colour when the floor is empty.
    EXPECT_EQ(pixelAt(screen_->floor(), 10, 10), c.floorFace);
    for (const std::string& word : c.floorGone) {
      EXPECT_EQ(floor.find(word), std::string::npos) << word << " in " << floor;
    }
    for (const std::string& word : c.nextGone) {
      EXPECT_EQ(next.find(word), std::string::npos) << word << " in " << next;
    }
    EXPECT_TRUE(screen_->floor().get_mapped());
    EXPECT_TRUE(screen_->next().get_mapped());
    EXPECT_TRUE(screen_->callButton().get_mapped());
    EXPECT_EQ(screen_->laneSwitchButtons().size(), c.laneSwitches);
    expectAsBuilt(words, 1280, 800);
  }
  // On a phone, whose lanes stand one under the other and whose switch
  // buttons live elsewhere.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + ", on a phone");
    // On a phone, the lanes stand one under the other and the switches sit in the more sheet. This
    // pass checks only that the changed screen matches a screen built fresh on the new view.
    expectAsBuilt(change(c, 390, 844), 390, 844);
  }
}

// A place's glyph carries its state's ink itself: a place that changes state
// in place shows the ink a place built in that state shows.
TEST_F(ModeratorScreenTest, APlacesGlyphTakesTheInkOfItsNewState) {
  // Collects the computed CSS colour of each mapped seat icon, scaling channels from 0..1 to
  // 0..255 with rounding, so 0.5 becomes 128.
  const auto glyphInks = [&] {
    std::vector<ui::Rgba> out;
    for (Gtk::Widget* w : widgetsUnder(screen_->floor())) {
      if (!w->get_mapped() || !w->get_style_context()->has_class(moderator::css::SEAT_ICON))
        continue;
      const Gdk::RGBA c = w->get_style_context()->get_color(w->get_style_context()->get_state());
      out.push_back(ui::Rgba{static_cast<std::uint8_t>(std::lround(c.get_red() * 255)),
                             static_cast<std::uint8_t>(std::lround(c.get_green() * 255)),
                             static_cast<std::uint8_t>(std::lround(c.get_blue() * 255))});
    }
    return out;
  };
  const auto judged = [] {
    shared::FlowView v = floorView();
    v.last[0].waiting_on.clear();
    v.panels[0].waiting_on.clear();
    return v;
  };
  struct Step {
    const char* what;
    std::function<shared::FlowView()> view;
    ui::Rgba shown;  // the ink of a place in the step's state
  };
  const std::vector<Step> steps = {
      {"judging", floorView, ui::color::BLUE},
      {"judged", judged, ui::tone::OK.ink},
      {"a category to confirm", confirmingView, ui::tone::WARN.ink},
      {"judging again", floorView, ui::color::BLUE},
  };
  view_ = floorView();
  open(1280, 800);
  // For each step, the view is first served in place; the step's ink must appear among the glyphs.
  // The screen is then reopened on that view, and the inks must match the in-place ones one for
  // one and in order.
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    serve(step.view());
    drain();
    const std::vector<ui::Rgba> inPlace = glyphInks();
    EXPECT_NE(std::find(inPlace.begin(), inPlace.end(), step.shown), inPlace.end());
    screen_.reset();
    view_ = step.view();
    open(1280, 800);
    EXPECT_EQ(glyphInks(), inPlace);
  }
}

// What the start before showed and the called one lacks is gone from sight.
TEST_F(ModeratorScreenTest, ACalledStartLeavesNothingOfTheStartBefore) {
  // č. 12 shows its team, "TJ Sokol Brno". In afterCall, č. 13's team is its own title, and with
  // its call time reset the "Na ploše od" line must go as well.
  open(1280, 800);
  const std::string before = visibleWords(screen_->floor());
  ASSERT_NE(before.find("Vlnky"), std::string::npos) << before;
  ASSERT_NE(before.find("TJ Sokol Brno"), std::string::npos) << "č. 12 has a team: " << before;
  shared::FlowView next = afterCall();
  next.last[0].called_at_ms.reset();
  serve(next);
  drain();
  const std::string after = visibleWords(screen_->floor());
  EXPECT_NE(after.find("Hvězdy"), std::string::npos) << after;
  EXPECT_EQ(after.find("Vlnky"), std::string::npos) << after;
  EXPECT_EQ(after.find("TJ Sokol Brno"), std::string::npos) << "č. 13 has no team: " << after;
  EXPECT_EQ(after.find("Na ploše od"), std::string::npos) << "no call time: " << after;
}

TEST_F(ModeratorScreenTest, ASplitRowLaysItsColumnsOutOnceAtTheWidthsOfItsRule) {
  // The rule gives the left column a quarter of the width left after the 1-pixel rule, and the
  // right column the rest. If the row is 801 wide, that leaves 800, split into 200 and 600. Each
  // column must be allocated exactly as often as the row is.
  SplitRow row([](int w) { return w / 4; });
  Gtk::Box left, rule, right;
  rule.set_size_request(1, -1);
  row.pack_start(left, true, true);
  row.pack_start(rule, false, false);
  row.pack_start(right, true, true);
  int rows = 0;
  std::map<Gtk::Widget*, int> columns;
  row.signal_size_allocate().connect([&](Gtk::Allocation&) { ++rows; });
  for (Gtk::Widget* w : std::initializer_list<Gtk::Widget*>{&left, &rule, &right}) {
    w->signal_size_allocate().connect([&columns, w](Gtk::Allocation&) { ++columns[w]; });
  }
  show(1201, 400, row);
  resize(801, 400);
  ASSERT_GT(rows, 0);
  for (const auto& [column, times] : columns) EXPECT_EQ(times, rows) << "laid out once per row";
  const int total = row.get_allocated_width() - 1;
  EXPECT_EQ(left.get_allocated_width(), total / 4);
  EXPECT_EQ(rule.get_allocated_width(), 1);
  EXPECT_EQ(right.get_allocated_width(), total - total / 4);
  moderator::detach(row);
}

// In afterCall the next start is blocked, so call is disabled and the glow is off. Clearing the
// floor's waiting list and readying č. 15 plays the glow, enables the button, and moves the focus
// onto it.
TEST_F(ModeratorScreenTest, TheCallButtonGlowsWhenTheNextStartBecomesReady) {
  view_ = afterCall();
  open(1280, 800);
  EXPECT_FALSE(screen_->callGlow().playing());
  EXPECT_TRUE(screen_->actions().call.disabled);
  shared::FlowView ready = afterCall();
  ready.last[0].waiting_on.clear();
  ready.next[0].ready = true;
  ready.next[0].blocked.reset();
  ready.next[0].waiting_on.clear();
  serve(ready);
  EXPECT_TRUE(screen_->callGlow().playing());
  EXPECT_FALSE(screen_->actions().call.disabled);
  EXPECT_EQ(focus(), &screen_->callButton().control())
      << "the call button takes the focus once it can call";
}

// The only next start opens no category, so no lane switch buttons appear. wholeText counts only
// mapped labels. Plameny, č. 15, is lane 3's start. Lane 2 holds č. 14, whose team is "TJ Sokol
// Brno", so that team's absence shows that compact lane rows drop teams.
TEST_F(ModeratorScreenTest, ThreeLanesOnTheFloorAreCompactRows) {
  shared::FlowView v = lanesView();
  v.last.push_back(called("e15", "p1", "c1", {}));
  v.last.back().lane = 3;
  v.next = {step("e16", "p1", "c1", true)};
  view_ = v;
  open(1280, 800);
  EXPECT_TRUE(screen_->laneSwitchButtons().empty());
  const auto wholeText = [](Gtk::Widget& root) {
    std::string out;
    std::function<void(Gtk::Widget&)> walk = [&](Gtk::Widget& w) {
      if (auto* label = dynamic_cast<Gtk::Label*>(&w); label && label->get_mapped()) {
        out += label->get_text() + "|";
      }
      if (auto* c = dynamic_cast<Gtk::Container*>(&w)) {
        for (auto* k : c->get_children()) walk(*k);
      }
    };
    walk(root);
    return out;
  };
  const std::string floorText = wholeText(screen_->floor());
  EXPECT_NE(floorText.find("Plameny"), std::string::npos)
      << "the third lane's start: " << floorText;
  EXPECT_EQ(floorText.find("TJ Sokol Brno"), std::string::npos)
      << "compact lane rows carry no team: " << floorText;
}

}  // namespace

namespace {

// On a phone, the lane switch exists but stays unmapped until the more sheet opens. Pressing it
// closes the sheet and sends the switch for panel p2.
TEST_F(ModeratorScreenTest, OnAPhoneTheLanesSwitchFromFurtherActions) {
  view_ = lanesView();
  open(390, 844);
  const auto switches = screen_->laneSwitchButtons();
  ASSERT_EQ(switches.size(), 1u);
  EXPECT_FALSE(switches[0]->get_mapped());
  press(screen_->moreButton());
  ASSERT_TRUE(screen_->moreSheet().shown());
  EXPECT_TRUE(switches[0]->get_mapped());
  EXPECT_EQ(screen_->actions().switches[0].button.label, "Přejít na novou kategorii · Dráha 2");
  press(*switches[0]);
  EXPECT_FALSE(screen_->moreSheet().shown());
  ASSERT_EQ(sent("category.switch").size(), 1u);
  EXPECT_EQ(sent("category.switch")[0].at("data"), (nlohmann::json{{"panel", "p2"}}));
}

}  // namespace

namespace {

// The strip shows `items`: in order, a bar before the first start of a new
// category, then one square per start with its state, number, short word
// (a check when done) and what a reader hears.
void expectStripShows(moderator::Strip& strip, const std::vector<StripItem>& items) {
  // Walks the visible children of the squares' row in step with the items, so any extra visible
  // widget fails the final check. An item of state New needs a boundary bar just before its
  // square. Each square carries exactly one state class, formed as STRIP_SQUARE, "-" and the
  // state's text. Its words are the number, plus the note unless the state is Done. A done square
  // shows exactly one visible icon, the check.
  ASSERT_EQ(strip.squares().size(), items.size());
  ASSERT_FALSE(items.empty());
  auto* row = dynamic_cast<Gtk::Box*>(strip.squares()[0]->get_parent());
  ASSERT_NE(row, nullptr);
  std::vector<Gtk::Widget*> shown;
  for (Gtk::Widget* w : row->get_children()) {
    if (w->get_visible()) shown.push_back(w);
  }
  const std::vector<StripState> states = {StripState::Done, StripState::Dnf,   StripState::Floor,
                                          StripState::Next, StripState::Aside, StripState::Later,
                                          StripState::New};
  std::size_t at = 0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const StripItem& item = items[i];
    SCOPED_TRACE("č. " + item.number);
    if (item.state == StripState::New) {
      ASSERT_LT(at, shown.size());
      EXPECT_TRUE(shown[at++]->get_style_context()->has_class(moderator::css::STRIP_BOUNDARY))
          << "no bar before the new category";
    }
    ASSERT_LT(at, shown.size());
    Gtk::Box& square = *strip.squares()[i];
    EXPECT_EQ(shown[at++], &square);
    for (StripState state : states) {
      EXPECT_EQ(square.get_style_context()->has_class(std::string(moderator::css::STRIP_SQUARE) +
                                                      "-" + std::string(stripStateText(state))),
                state == item.state)
          << stripStateText(state);
    }
    const bool done = item.state == StripState::Done;
    std::vector<std::string> words{item.number};
    if (!done) words.push_back(item.note);
    EXPECT_EQ(wordsUnder(square), words);
    int checks = 0;
    for (Gtk::Widget* w : widgetsUnder(square))
      checks += dynamic_cast<ui::Icon*>(w) && w->get_visible();
    EXPECT_EQ(checks, done ? 1 : 0);
    EXPECT_EQ(accessibleName(square), item.said);
  }
  EXPECT_EQ(at, shown.size()) << "more drawn than the starts";
}

// "Celá kategorie" shows `rows`: each row's plate, title, team and state or
// time, then the boundary's line when there is one.
void expectListShows(moderator::CategoryList& list, const std::vector<ListRow>& rows,
                     const std::optional<std::string>& boundary) {
  // A row's words are its title, then its team if it has one, then its state's words or, failing
  // those, its note. Only the floor row and the next row carry their marker classes. The row's bib
  // is read aloud as bibSpokenLabel gives it. After the rows, the body shows exactly one more
  // visible child when there is a boundary, and that child is last and holds the boundary's line.
  ASSERT_EQ(list.rows().size(), rows.size());
  ASSERT_FALSE(rows.empty());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const ListRow& r = rows[i];
    SCOPED_TRACE("č. " + r.number);
    Gtk::Box& row = *list.rows()[i];
    std::vector<std::string> words{r.title};
    if (!r.team.empty()) words.push_back(r.team);
    if (r.state) {
      words.push_back(r.state->words);
    } else if (!r.note.empty()) {
      words.push_back(r.note);
    }
    EXPECT_EQ(wordsUnder(row), words);
    EXPECT_EQ(row.get_style_context()->has_class(moderator::css::LIST_ROW_FLOOR),
              r.kind == StripState::Floor);
    EXPECT_EQ(row.get_style_context()->has_class(moderator::css::LIST_ROW_NEXT),
              r.kind == StripState::Next);
    ui::Bib* bib = nullptr;
    for (Gtk::Widget* w : widgetsUnder(row)) {
      if (!bib) bib = dynamic_cast<ui::Bib*>(w);
    }
    ASSERT_NE(bib, nullptr);
    EXPECT_EQ(accessibleName(*bib),
              ui::bibSpokenLabel(r.number, r.kind == StripState::Floor, false));
  }
  auto* body = dynamic_cast<Gtk::Box*>(list.rows()[0]->get_parent());
  ASSERT_NE(body, nullptr);
  std::vector<Gtk::Widget*> shown;
  for (Gtk::Widget* w : body->get_children()) {
    if (w->get_visible()) shown.push_back(w);
  }
  ASSERT_EQ(shown.size(), rows.size() + (boundary ? 1 : 0));
  if (boundary) EXPECT_EQ(wordsUnder(*shown.back()), std::vector<std::string>{*boundary});
}

// The judges give č. 12 one more mark.
shared::FlowView markedView() {
  // The floor's two waiting seats shrink to one, technical seat 1.
  shared::FlowView v = floorView();
  v.last[0].waiting_on = {tech(1)};
  v.panels[0].waiting_on = {tech(1)};
  return v;
}

// č. 11, done, is called again out of turn.
shared::FlowView againView() {
  // č. 11, already done, replaces č. 12 both on the floor and as the panel's current start.
  shared::FlowView v = floorView();
  v.last = {called("e11", "p1", "c1", {plus(1)})};
  v.panels[0].current = flowEntry("e11", "p1", "c1");
  return v;
}

TEST_F(ModeratorScreenTest, AChangedViewRepaintsTheStripAndTheListWhereTheyStand) {
  struct Case {
    const char* what;
    const char* shot;
    shared::FlowView view;
  };
  const std::vector<Case> cases = {
      {"a call moves the floor", "call", afterCall()},
      {"a mark on the floor", "mark", markedView()},
      {"a done start called again", "again", againView()},
  };
  // The strip-only pass runs first; only the list pass stores "category" before opening, so the
  // screen opens in list mode. Each of the three changes keeps the same square and row widgets,
  // with none let go, and they must then show what stripOf, categoryListRows and boundaryLine
  // derive from the new view.
  for (const bool listView : {false, true}) {
    for (const auto& [what, name, view] : cases) {
      SCOPED_TRACE(std::string(what) + (listView ? ", in the list" : ""));
      const std::string shotName = std::string(listView ? "list-" : "floor-") + name;
      if (listView) prefs_.values[std::string(VIEW_MODE_KEY)] = "category";
      view_ = floorView();
      open(1280, 800);
      auto& strip = screen_->strip();
      auto& list = screen_->list();
      const auto squares = strip.squares();
      const auto rows = list.rows();
      const Departures stripGoings(strip);
      const Departures listGoings(list);
      shot(window_, shotName + "-before-1280x800");
      serve(view);
      ASSERT_EQ(*screen_->view(), view);
      shot(window_, shotName + "-after-1280x800");
      const auto items = *stripOf(view);
      EXPECT_EQ(stripGoings.count(), 0) << "the strip let widgets go";
      EXPECT_EQ(strip.squares(), squares) << "squares made anew";
      expectStripShows(strip, items);
      if (listView) {
        EXPECT_EQ(listGoings.count(), 0) << "the list let widgets go";
        EXPECT_EQ(list.rows(), rows) << "rows made anew";
        expectListShows(list, categoryListRows(view, items), boundaryLine(view, items));
      }
      screen_.reset();
    }
  }
}

// These changes touch neither the strip nor the list, so the whole widget tree under each must be
// the same widgets in the same order, not merely the same count.
TEST_F(ModeratorScreenTest, AViewThatChangesNothingTheStripOrListShowsLeavesTheirWidgetsAlone) {
  const std::vector<std::pair<const char*, std::function<void(shared::FlowView&)>>> cases = {
      {"a delay", [](shared::FlowView& v) { v.delay_seconds = 420; }},
      {"a reason of a start set aside",
       [](shared::FlowView& v) { v.set_aside[0].set_aside_reason = "Zranění"; }},
      {"the next start waits for its panel",
       [](shared::FlowView& v) {
         v.next[0].ready = false;
         v.next[0].blocked = "panel_waiting";
       }},
  };
  prefs_.values[std::string(VIEW_MODE_KEY)] = "category";
  for (const auto& [what, change] : cases) {
    SCOPED_TRACE(what);
    view_ = floorView();
    open(1280, 800);
    ASSERT_EQ(screen_->layout(), ModeratorLayout::LandscapeList);
    auto& strip = screen_->strip();
    auto& list = screen_->list();
    const Departures stripGoings(strip);
    const Departures listGoings(list);
    shared::FlowView changed = floorView();
    change(changed);
    serve(changed);
    ASSERT_EQ(*screen_->view(), changed);
    EXPECT_EQ(stripGoings.count(), 0);
    EXPECT_EQ(widgetsUnder(strip), stripGoings.before()) << "the strip's widgets came or moved";
    EXPECT_EQ(listGoings.count(), 0);
    EXPECT_EQ(widgetsUnder(list), listGoings.before()) << "the list's widgets came or moved";
    screen_.reset();
  }
}

// Opening on switchView and pressing call shows the new-category panel. A delay leaves its widgets
// exactly as they were. An offline place then changes only words: the panel has three plus seats
// and one technical seat, four places, so one offline gives "připojeno 3 z 4 míst".
TEST_F(ModeratorScreenTest, TheNewCategoryPanelKeepsItsWidgetsAndShowsWhatChanged) {
  view_ = switchView();
  open(1280, 800);
  press(screen_->callButton());
  auto& panel = screen_->preview();
  ASSERT_TRUE(panel.get_mapped());
  const auto words = wordsUnder(panel);
  const Departures goings(panel);

  // Nothing the panel shows changes.
  shared::FlowView v = switchView();
  v.delay_seconds = 420;
  serve(v);
  ASSERT_EQ(*screen_->view(), v);
  EXPECT_EQ(goings.count(), 0);
  EXPECT_EQ(widgetsUnder(panel), goings.before()) << "the panel's widgets came or moved";

  // A judge's device goes offline: the panel's line says so, in place.
  v.panels[0].places[0].online = false;
  serve(v);
  ASSERT_TRUE(panel.get_mapped());
  EXPECT_EQ(goings.count(), 0);
  EXPECT_EQ(widgetsUnder(panel), goings.before());
  const auto now = wordsUnder(panel);
  EXPECT_NE(now, words);
  const std::string line = "Stůl 1 · připojeno 3 z 4 míst";
  EXPECT_TRUE(
      std::any_of(now.begin(), now.end(), [&](const std::string& w) { return w.ends_with(line); }))
      << "no line ends with " << line;
  EXPECT_TRUE(screen_->switchNowButton().get_mapped());
}

// The screen goes from eight starts to nine, then to a category boundary, then back. After each
// change, the strip and the list must show exactly what their helpers derive from the new view.
TEST_F(ModeratorScreenTest, AViewOfAnotherShapeDrawsTheStripAndListAnew) {
  // One more start; the end of the category with the next one's first start;
  // and back.
  shared::FlowView more = floorView();
  more.entries["e19"] = named(19, "Safír", "TJ Sokol Brno");
  (*more.lineup)["c1"].push_back(flowEntry("e19", "p1", "c1"));
  prefs_.values[std::string(VIEW_MODE_KEY)] = "category";
  view_ = floorView();
  open(1280, 800);
  for (const auto& [what, view] : std::vector<std::pair<const char*, shared::FlowView>>{
           {"one more start", more}, {"a boundary", switchView()}, {"back", floorView()}}) {
    SCOPED_TRACE(what);
    serve(view);
    ASSERT_EQ(*screen_->view(), view);
    const auto items = *stripOf(view);
    expectStripShows(screen_->strip(), items);
    expectListShows(screen_->list(), categoryListRows(view, items), boundaryLine(view, items));
  }
}

}  // namespace

namespace {

// The natural width of the strip's row of squares.
int rowWidth(moderator::Strip& strip) {
  // Measures the row that holds the squares, not the scrolled strip around it.
  int least = 0;
  int natural = 0;
  strip.squares().front()->get_parent()->get_preferred_width(least, natural);
  return natural;
}

// Forty squares are made once. Every later view shows a subset of them, and each square still
// shown is the one made at its index, with none let go. Returning to forty must again bring index
// 29 a third of the way in. Each view's natural row width must equal that of a screen opened fresh
// on the same view, so hidden squares add no width.
TEST_F(ModeratorScreenTest, AViewOfAnotherShapePaintsTheStripInTheSquaresItHas) {
  // Forty starts; the eight of another category; one with a boundary; forty again.
  const std::vector<std::pair<const char*, shared::FlowView>> views = {
      {"fewer starts", floorView()}, {"a boundary", switchView()}, {"forty again", longView()}};
  view_ = longView();
  open(1280, 800);
  auto& strip = screen_->strip();
  const auto made = strip.squares();
  ASSERT_EQ(made.size(), 40u);
  const Departures goings(strip);
  std::vector<int> widths;
  for (const auto& [what, view] : views) {
    SCOPED_TRACE(what);
    serve(view);
    ASSERT_EQ(*screen_->view(), view);
    const auto items = *stripOf(view);
    expectStripShows(strip, items);
    EXPECT_EQ(goings.count(), 0) << "the strip let widgets go";
    EXPECT_TRUE(std::equal(strip.squares().begin(), strip.squares().end(), made.begin()))
        << "squares made anew";
    widths.push_back(rowWidth(strip));
  }
  // Placed anew, the start on the floor comes a third of the way in again.
  ASSERT_TRUE(standsAThirdIn(strip, 29));

  // The squares it hides take no room: the row is as wide as one drawn anew.
  for (std::size_t i = 0; i < views.size(); ++i) {
    SCOPED_TRACE(views[i].first);
    screen_.reset();
    view_ = views[i].second;
    open(1280, 800);
    EXPECT_EQ(rowWidth(screen_->strip()), widths[i]);
  }
}

}  // namespace

namespace {

// Serving a view with nobody next hides the call button, and floorView brings it back. In both
// landscape and portrait, the dock row keeps its widgets and its place, and the floor keeps its
// parent.
TEST_F(ModeratorScreenTest, ACallButtonComingAndGoingLeavesTheFrameWhereItStands) {
  // The category's last start judged and nobody next: the call button goes,
  // and comes back with the next start. Only a phone's dock follows it.
  shared::FlowView done = floorView();
  done.next.clear();
  for (const auto& [width, height] : std::vector<std::pair<int, int>>{{1280, 800}, {800, 1280}}) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    view_ = floorView();
    open(width, height);
    ASSERT_TRUE(screen_->actions().call.shown);
    Gtk::Widget* dockRow = screen_->againButton().get_parent();
    Gtk::Widget* floorHolder = screen_->floor().get_parent();
    ASSERT_NE(dockRow, nullptr);
    const Departures goings(*dockRow);
    for (const shared::FlowView& view : {done, floorView()}) {
      serve(view);
      ASSERT_EQ(*screen_->view(), view);
      EXPECT_EQ(screen_->actions().call.shown, !view.next.empty());
      EXPECT_EQ(screen_->callButton().is_visible(), !view.next.empty());
      EXPECT_EQ(goings.count(), 0) << "the dock was built anew";
      EXPECT_EQ(screen_->againButton().get_parent(), dockRow);
      EXPECT_EQ(screen_->floor().get_parent(), floorHolder);
    }
    screen_.reset();
  }
}

}  // namespace
