/*
 * Tests a StatusScreen frame wrapped around a fake screen or around a builder that throws. The
 * fixture builds FrameProps whose callbacks only count, opens the frame in a LayerHost inside a
 * themed window, and then pushes edited copies of the ClientState through publish before
 * inspecting the bar, sheets, blocker, boundary and revoked page. Call props, then open, then
 * publish, because open seeds state_ from the props. Timers run on the VirtualExecutor and fire
 * only on advance or runUntilIdle. Layout, drawing and input still go through the real GTK loop,
 * pumped by drain, pumpUntil and settle.
 */
#include "screens/status_screen.hpp"

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/window.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "fakes/device_records.hpp"
#include "fakes/virtual_executor.hpp"
#include "screens/status_report.hpp"
#include "ui/overlay.hpp"
#include "ui/sheet.hpp"
#include "ui/theme.hpp"
#include "ui/tokens.hpp"
#include "ui_support.hpp"

using namespace velto;
using namespace velto::screens;
using velto::testing::accessibleName;
using velto::testing::accessibleRole;
using velto::testing::accessibleState;
using velto::testing::click;
using velto::testing::drain;
using velto::testing::pressKey;
using velto::testing::pumpUntil;
using velto::testing::showAndWait;

namespace {

// A role's screen as the frame holds it: a field, a control that opens a
// dialog of the screen's own, and the two reports.
class FakeScreen : public Gtk::Box {
 public:
  // The dialog's close callback counts before it closes, and confirm only counts. This lets a test
  // tell a close forced by the frame (one close, no confirm) from a confirmation. The stale and
  // context reporters are bound to this box, and tests drive the bar's context through
  // context.set.
  FakeScreen()
      : Gtk::Box(Gtk::ORIENTATION_VERTICAL, ui::space::S_2),
        opener("Otevřít"),
        dialog([this] {
          ++closes;
          dialog.close();
        }),
        stale(*this),
        context(*this) {
    dialog.setTitle("Odeslat?");
    dialog.setOnConfirm([this] { ++confirms; });
    pack_start(entry, Gtk::PACK_SHRINK);
    pack_start(opener, Gtk::PACK_SHRINK);
    // The field and the opener must be shown and mapped for the pointer clicks and focus grabs
    // that the tests aim at them.
    show_all_children();
  }

  // The field that taps and key presses target; it stays empty while the frame is blocked.
  Gtk::Entry entry;
  // Passed to setOpen as the dialog's opener.
  Gtk::Button opener;
  ui::Dialog dialog;
  UseStatusNotice stale;
  UseStatusContext context;
  // Counters read by the blocking test: one close and zero confirms means the frame closed the
  // dialog unconfirmed.
  int closes = 0;
  int confirms = 0;
};

class StatusScreenTest : public ::testing::Test {
 protected:
  // 1280×800 with the page style gives the frame a full-size page, so sheets and the blocker have
  // room to lay out.
  StatusScreenTest() {
    window_.get_style_context()->add_class(ui::css::PAGE);
    window_.set_default_size(1280, 800);
    window_.add(host_);
  }

  // lastHeardAtMs is the virtual clock's current time, so the light starts Connected and ages from
  // the moment of opening. With canDismissUnstored false, onDismissUnstored stays empty, which is
  // the case where the frame offers no dismiss for a lost input.
  FrameProps props(live::Pairing pairing = fakes::plusSeatPairing("Tablet 3"),
                   bool canDismissUnstored = true) {
    FrameProps p;
    p.pairing = std::move(pairing);
    p.state.lastHeardAtMs = clock_.nowMs();
    p.onUnpair = [this] { ++unpairs_; };
    p.onDismissRefusal = [this] { ++refusalsDismissed_; };
    if (canDismissUnstored) p.onDismissUnstored = [this] { ++unstoredDismissed_; };
    return p;
  }

  // The frame around a fake screen, or around what `builder` makes.
  void open(FrameProps p, ui::ErrorBoundary::Builder builder = {}) {
    // The default builder keeps a raw pointer to the FakeScreen it hands over. The frame owns the
    // screen, so screen_ is valid only while frame_ lives.
    if (!builder) {
      builder = [this]() -> std::unique_ptr<Gtk::Widget> {
        auto screen = std::make_unique<FakeScreen>();
        screen_ = screen.get();
        return screen;
      };
    }
    // Kept so that publish edits the same state the frame was opened with rather than a default
    // one.
    state_ = p.state;
    frame_ = std::make_unique<StatusScreen>(clock_, std::move(p), std::move(builder));
    frame_->setOnReload([this] { ++reloads_; });
    host_.add(*frame_);
    ASSERT_TRUE(showAndWait(window_));
  }

  // Edits the fixture's copy, hands the whole state to setState, then drains so idle work the
  // frame queued has run before any check.
  void publish(const std::function<void(live::ClientState&)>& change) {
    change(state_);
    frame_->setState(state_);
    drain();
  }

  void settle(Gtk::Widget& box) {
    // Mapped and wider than one pixel means the widget has a real allocation, so sheets and
    // dialogs are laid out before their text or geometry is read.
    ASSERT_TRUE(pumpUntil([&] { return box.get_mapped() && box.get_allocated_width() > 1; }));
    drain();
  }

  // A change of what covers what reaches the pointer with the next frame.
  void nextFrame() {
    // Reads the window's frame counter, queues a draw, and pumps until the counter has moved past
    // it.
    GdkFrameClock* frames = gtk_widget_get_frame_clock(GTK_WIDGET(window_.gobj()));
    const gint64 before = gdk_frame_clock_get_frame_counter(frames);
    window_.queue_draw();
    ASSERT_TRUE(pumpUntil([&] { return gdk_frame_clock_get_frame_counter(frames) > before; }));
    drain();
  }

  Gtk::Widget* focus() { return window_.get_focus(); }
  std::string barMessage() { return frame_->bar().noticeBox().messageLabel().get_text(); }
  bool inBar(ui::Button& button) { return button.get_parent() == &frame_->bar().noticeBox(); }
  // Throws logic_error when no row has the kind, so a missing row fails the test instead of
  // returning a dangling reference.
  NoticeRow& row(NoticeKind kind) {
    for (auto& r : frame_->noticeRows()) {
      if (r->kind == kind) return *r;
    }
    throw std::logic_error("no row");
  }

  // Declared first, so the theme is applied before the window is built. The clock is declared
  // ahead of frame_, so the frame is destroyed while the clock still exists, which the last test
  // depends on when it reads pending().
  ui::Theme theme_{Gdk::Screen::get_default(), ui::ROOT_UNIT_LARGE};
  fakes::VirtualExecutor clock_;
  Gtk::Window window_;
  ui::LayerHost host_;
  std::unique_ptr<StatusScreen> frame_;
  FakeScreen* screen_ = nullptr;
  live::ClientState state_;
  int unpairs_ = 0;
  int refusalsDismissed_ = 0;
  int unstoredDismissed_ = 0;
  int reloads_ = 0;
};

// With storage failing and a refusal pending, storage leads the bar with a "+1" and cannot be
// dismissed. The sheet shows exactly those two rows. Dismissing only calls the callback: the
// refusal stays in the state until a publish clears it.
TEST_F(StatusScreenTest, StorageAndRefusalShowTheStorageNoticeWithOneMoreAndTheSheetListsBoth) {
  FrameProps p = props();
  p.state.storageFailing = true;
  p.state.lastRefusal =
      live::RefusedCommand{"c1", "score.submit", "closed", "Kategorie je uzavřená."};
  open(std::move(p));

  EXPECT_EQ(barMessage(), "Zařízení nemůže nic uložit. Zavolejte IT.");
  EXPECT_EQ(frame_->bar().noticeBox().icon().glyph(), ui::Glyph::Database);
  ASSERT_TRUE(frame_->bar().noticeBox().more().get_visible());
  EXPECT_EQ(frame_->bar().noticeBox().moreLabel().get_text(), "+1");
  EXPECT_FALSE(inBar(frame_->dismissButton()));  // storage is not dismissed

  frame_->bar().noticeBox().more().clicked();
  settle(frame_->noticesSheet().box());
  EXPECT_EQ(accessibleName(frame_->noticesSheet().box()), "Upozornění");
  for (auto& r : frame_->noticeRows()) {
    // The frame holds a row for every kind, and only kinds present in the state show their banner.
    const bool listed = r->kind == NoticeKind::Storage || r->kind == NoticeKind::Refusal;
    EXPECT_EQ(r->banner.get_visible(), listed) << noticeKindName(r->kind);
  }
  EXPECT_EQ(row(NoticeKind::Refusal).banner.titleLabel().get_text(),
            "Nepovedlo se. Kategorie je uzavřená.");
  EXPECT_FALSE(row(NoticeKind::Storage).dismiss.get_visible());
  ASSERT_TRUE(row(NoticeKind::Refusal).dismiss.get_visible());
  EXPECT_FALSE(frame_->noNotices().get_visible());
  // First dismissal, from the sheet's row: refusalsDismissed_ goes to 1 while the refusal still
  // stands.
  row(NoticeKind::Refusal).dismiss.control().clicked();
  EXPECT_EQ(refusalsDismissed_, 1);

  // With storage back the refusal leads, and its "Rozumím" sits in the bar.
  publish([](live::ClientState& s) { s.storageFailing = false; });
  EXPECT_EQ(barMessage(), "Nepovedlo se. Kategorie je uzavřená.");
  EXPECT_FALSE(frame_->bar().noticeBox().more().get_visible());
  ASSERT_TRUE(inBar(frame_->dismissButton()));
  frame_->dismissButton().control().clicked();
  // The bar's button reaches the same callback as the row's, so the count reaches 2.
  EXPECT_EQ(refusalsDismissed_, 2);

  publish([](live::ClientState& s) { s.lastRefusal.reset(); });
  EXPECT_FALSE(frame_->bar().hasNotice());
  EXPECT_TRUE(frame_->noNotices().get_visible());
}

// An open sheet over a resting screen costs nothing: no frame is drawn and
// nothing laid out again until something changes.
TEST_F(StatusScreenTest, WithTheNoticesSheetOpenTheScreenRestsOnceTheSlideHasPassed) {
  FrameProps p = props();
  p.state.storageFailing = true;
  p.state.lastRefusal =
      live::RefusedCommand{"c1", "score.submit", "closed", "Kategorie je uzavřená."};
  open(std::move(p));
  frame_->bar().noticeBox().more().clicked();
  settle(frame_->noticesSheet().box());
  // The slide is still running right after opening. Advancing the virtual clock by exactly
  // SHEET_SLIDE.ms ends it, which shows the slide runs on the executor and not on the real clock.
  ASSERT_TRUE(frame_->noticesSheet().sliding());
  clock_.advance(ui::SHEET_SLIDE.ms);
  EXPECT_FALSE(frame_->noticesSheet().sliding());
  // The theme's own scrollbar transitions run on the real clock, 300 ms.
  velto::testing::framesWithin(window_, 400);
  EXPECT_EQ(velto::testing::framesWithin(window_, 300), 0) << "the open sheet keeps drawing";
  EXPECT_TRUE(frame_->noticesSheet().shown());
}

TEST_F(StatusScreenTest, ALostInputIsDismissedOnlyWhenTheFrameCanDismissIt) {
  // Each pass resets frame_ first, so the previous frame leaves the host before a new one is
  // added. Only the pass that may dismiss clicks, hence exactly one unstored dismissal at the end
  // and none routed to the refusal callback.
  for (const bool can : {true, false}) {
    SCOPED_TRACE(can ? "with onDismissUnstored" : "without");
    frame_.reset();
    FrameProps p = props(fakes::plusSeatPairing("Tablet 3"), can);
    p.state.inputLost = true;
    open(std::move(p));
    EXPECT_EQ(barMessage(), "Poslední zadání se neuložilo a neodešle se. Zadejte ho znovu.");
    EXPECT_EQ(inBar(frame_->dismissButton()), can);
    EXPECT_EQ(row(NoticeKind::Lost).dismiss.get_visible(), can);
    if (can) frame_->dismissButton().control().clicked();
  }
  EXPECT_EQ(unstoredDismissed_, 1);
  EXPECT_EQ(refusalsDismissed_, 0);
}

TEST_F(StatusScreenTest, WhoReadsTheLabelAndTheContextTheSeatUntilTheScreenReportsItsOwn) {
  open(props(fakes::plusSeatPairing("Tablet 3")));
  ui::StatusBar& bar = frame_->bar();
  EXPECT_EQ(bar.whoLabel().get_text(), "Tablet 3");
  EXPECT_EQ(bar.context().get_text(), "Stůl 1 · Plusový porotce 2");
  EXPECT_EQ(accessibleName(frame_->surface()), "Stůl 1 · Plusový porotce 2");

  // A context reported by the screen replaces the seat text. Setting nullopt falls back to the
  // seat text again.
  screen_->context.set("Jarní pohár <Junioři>");
  drain();
  EXPECT_EQ(bar.context().get_text(), "Jarní pohár <Junioři>");  // text, never markup
  screen_->context.set(std::nullopt);
  drain();
  EXPECT_EQ(bar.context().get_text(), "Stůl 1 · Plusový porotce 2");

  // A part of the screen that reports and goes away takes its report with it.
  auto part = std::make_unique<Gtk::Box>();
  // This part's reporters take precedence while it is packed: its context replaces the screen's,
  // and its stale flag raises the notice. The reporters are destroyed before the box they were
  // bound to, and then both reports are gone.
  auto partContext = std::make_unique<UseStatusContext>(*part, "Porota A");
  auto partStale = std::make_unique<UseStatusNotice>(*part, true);
  screen_->pack_start(*part, Gtk::PACK_SHRINK);
  part->show();
  drain();
  EXPECT_EQ(bar.context().get_text(), "Porota A");
  EXPECT_EQ(barMessage(), "Zobrazený stav může být starý; zařízení ho načítá znovu.");
  partContext.reset();
  partStale.reset();
  part.reset();
  drain();
  EXPECT_EQ(bar.context().get_text(), "Stůl 1 · Plusový porotce 2");
  EXPECT_FALSE(bar.hasNotice());
}

TEST_F(StatusScreenTest, WhileBlockedTheScreensDialogClosesUnconfirmedAndTypingReachesNothing) {
  open(props());
  FakeScreen& screen = *screen_;
  // The dialog gives the focus back to the field it took it from, if it can.
  screen.entry.grab_focus();
  // The opener is handed over as the dialog's origin.
  screen.dialog.setOpen(true, screen.opener);
  settle(screen.dialog.box());
  ASSERT_TRUE(screen.dialog.shown());

  // Storage failing blocks the frame. The open dialog is closed through its close callback without
  // confirming, the surface turns insensitive, focus leaves it, and it drops out of the accessible
  // tree as a redundant, non-showing object.
  publish([](live::ClientState& s) { s.storageFailing = true; });
  EXPECT_FALSE(screen.dialog.shown());
  EXPECT_EQ(screen.closes, 1);
  EXPECT_EQ(screen.confirms, 0);
  EXPECT_TRUE(frame_->blocked());
  EXPECT_FALSE(frame_->surface().is_sensitive());
  EXPECT_TRUE(focus() == nullptr || !focus()->is_ancestor(frame_->surface()));
  EXPECT_EQ(accessibleRole(frame_->surface()), ATK_ROLE_REDUNDANT_OBJECT);
  EXPECT_FALSE(accessibleState(frame_->surface(), ATK_STATE_SHOWING));
  settle(frame_->blocker().card());
  EXPECT_EQ(frame_->blocker().title().get_text(), "Zadávání je zablokované");
  EXPECT_EQ(frame_->blocker().text().get_text(),
            "Co jste zadali, zůstává v zařízení. Zadávat půjde, až zařízení zase bude moct "
            "ukládat.");
  // The blocker covers the surface, not the bar.
  int x = 0;
  int y = 0;
  // The blocker's top-left, mapped into the frame, lands exactly at the bar's height, so the bar
  // above it stays reachable.
  ASSERT_TRUE(frame_->blocker().translate_coordinates(*frame_, 0, 0, x, y));
  EXPECT_EQ(y, frame_->bar().get_allocated_height());

  // A tap on the field and keys: nothing arrives.
  nextFrame();
  ASSERT_TRUE(click(screen.entry, 10, 10));
  pressKey(window_, GDK_KEY_a);
  pressKey(window_, GDK_KEY_b);
  EXPECT_EQ(screen.entry.get_text(), "");
  // Opened while blocked, the screen's dialog never shows.
  screen.dialog.setOpen(true, screen.opener);
  EXPECT_FALSE(screen.dialog.shown());

  // With the tap taken back the blocker says so.
  publish([](live::ClientState& s) { s.inputLost = true; });
  EXPECT_EQ(frame_->blocker().text().get_text(),
            "Poslední zadání se neuložilo a neodešle se; zadejte ho znovu, až zařízení zase bude "
            "moct ukládat. Co jste zadali předtím, zůstává v zařízení.");

  // Storage back: a tap and a key reach the field.
  publish([](live::ClientState& s) {
    s.storageFailing = false;
    s.inputLost = false;
  });
  EXPECT_FALSE(frame_->blocker().get_visible());
  EXPECT_EQ(accessibleRole(frame_->surface()), ATK_ROLE_LANDMARK);
  nextFrame();
  ASSERT_TRUE(click(screen.entry, 10, 10));
  pressKey(window_, GDK_KEY_a);
  EXPECT_EQ(screen.entry.get_text(), "a");
}

TEST_F(StatusScreenTest, AScreenThatFailsShowsTheBoundaryWhileTheBarWorksAndANewPositionRetries) {
  int builds = 0;
  open(props(), [&]() -> std::unique_ptr<Gtk::Widget> {
    // Only the first build throws. Each later build returns a plain label, so `builds` counts how
    // often the frame retried.
    if (++builds == 1) throw std::runtime_error("rozbitá obrazovka");
    return std::make_unique<Gtk::Label>("Obrazovka");
  });
  EXPECT_EQ(builds, 1);
  ASSERT_TRUE(frame_->boundary().failed());
  ASSERT_NE(frame_->boundary().crashState(), nullptr);

  // The bar goes on: a refusal reaches it and the light ages.
  publish([](live::ClientState& s) {
    // An empty reason still yields a full message, a generic server-refusal sentence.
    s.lastRefusal = live::RefusedCommand{"c1", "score.submit", "x", ""};
  });
  EXPECT_EQ(barMessage(), "Nepovedlo se. Server příkaz odmítl.");
  // Seven seconds of silence since opening, with nothing heard, turns the light Flaky even though
  // the screen area holds the boundary.
  clock_.advance(7'000);
  EXPECT_EQ(frame_->bar().light().state(), ui::LightState::Flaky);
  // The same position tries nothing again.
  EXPECT_EQ(builds, 1);

  // A new position triggers a second build, which clears the failure. The fresh lastHeardAtMs
  // brings the light back to Connected.
  publish([&](live::ClientState& s) {
    s.position = "1:5";
    s.lastHeardAtMs = clock_.nowMs();
  });
  EXPECT_EQ(builds, 2);
  EXPECT_FALSE(frame_->boundary().failed());
  EXPECT_EQ(frame_->bar().light().state(), ui::LightState::Connected);
}

TEST_F(StatusScreenTest, ReloadFromTheBoundaryRestartsFromStartUpOnceTheButtonIsDone) {
  open(props(), []() -> std::unique_ptr<Gtk::Widget> { throw std::runtime_error("pryč"); });
  ASSERT_NE(frame_->boundary().reloadButton(), nullptr);
  frame_->boundary().reloadButton()->control().clicked();
  // The click does not call onReload synchronously. The reload arrives only once the executor
  // runs, after the button's own handling is done.
  EXPECT_EQ(reloads_, 0);
  clock_.runUntilIdle();
  EXPECT_EQ(reloads_, 1);
}

TEST_F(StatusScreenTest, ARevokedDeviceGetsItsOwnPageAndRepairsByUnpairing) {
  open(props(fakes::plusSeatPairing("Tablet 3")));
  // whoWidget is a button in this setup, and clicking it opens the device sheet. Together with the
  // screen's dialog, this puts two layers open before the revocation.
  static_cast<Gtk::Button&>(frame_->bar().whoWidget()).clicked();
  settle(frame_->deviceSheet().box());
  screen_->dialog.setOpen(true, screen_->opener);

  // Revocation tears down every layer: the sheet, the screen's dialog and the global modal stack
  // are all closed or empty, and the bar is no longer mapped.
  publish([](live::ClientState& s) { s.connection = live::Connection::Revoked; });
  EXPECT_TRUE(frame_->revokedShown());
  EXPECT_FALSE(frame_->deviceSheet().shown());
  EXPECT_FALSE(screen_->dialog.shown());
  EXPECT_TRUE(ui::modalLayerStack().empty());
  RevokedPage& page = frame_->revokedPage();
  settle(page.repair());
  EXPECT_FALSE(frame_->bar().get_mapped());
  EXPECT_EQ(page.title().get_text(), "Toto zařízení bylo odvoláno");
  EXPECT_EQ(page.text().get_text(),
            "Zařízení už nic neodešle ani nepřijme. Co se nestihlo odeslat, je ztracené. "
            "Zavolejte IT.");
  // Built from the pairing's name plus the seat text that the bar showed earlier.
  EXPECT_EQ(page.was().get_text(), "Bylo: Tablet 3 · Stůl 1 · Plusový porotce 2");
  EXPECT_EQ(page.version().get_text(), "Verze aplikace " + std::string(live::APP_VERSION));
  EXPECT_FALSE(page.phone());

  ASSERT_TRUE(click(page.repair().control(), 10, 10));
  // The unpair callback is reached only after the executor runs, and exactly once.
  clock_.runUntilIdle();
  EXPECT_EQ(unpairs_, 1);
}

TEST_F(StatusScreenTest, TheDeviceSheetsUnpairingAsksInTheDangerToneAndUnpairsOnce) {
  FrameProps p = props(fakes::plusSeatPairing("Tablet 3"));
  p.state.epoch = 2;
  p.state.position = "2:17";
  // A single command waiting since the frame opened, with no ack, so the sheet counts it as one
  // unacknowledged entry.
  live::Pending waiting;
  waiting.id = "c1";
  waiting.waitingSinceMs = clock_.nowMs();
  p.state.outbox = {waiting};
  open(std::move(p));

  static_cast<Gtk::Button&>(frame_->bar().whoWidget()).clicked();
  settle(frame_->deviceSheet().box());
  EXPECT_EQ(accessibleName(frame_->deviceSheet().box()), "Zařízení");
  const auto& facts = frame_->factRows();
  // Eight fact rows; the test reads the name at [1], the position at [4], and counts at [5] and
  // [6].
  ASSERT_EQ(facts.size(), 8u);
  EXPECT_EQ(facts[1]->name.get_text(), "Název");
  EXPECT_EQ(facts[1]->value->get_text(), "Tablet 3");
  EXPECT_EQ(facts[4]->value->get_text(), "2:17");
  EXPECT_EQ(facts[5]->value->get_text(), "1");
  // The facts follow the state while the sheet is open.
  publish([](live::ClientState& s) {
    s.position = "2:18";
    live::Pending acknowledged = s.outbox[0];
    acknowledged.ack = shared::Ref{2, 18};
    s.outbox = {acknowledged};
  });
  EXPECT_EQ(facts[4]->value->get_text(), "2:18");
  EXPECT_EQ(facts[5]->value->get_text(), "0");
  EXPECT_EQ(facts[6]->value->get_text(), "1");

  frame_->unpairButton().control().clicked();
  ui::Dialog& dialog = frame_->unpairDialog();
  settle(dialog.box());
  EXPECT_EQ(dialog.title().get_text(), "Zrušit spárování?");
  // The confirm button carries the DANGER style class.
  EXPECT_TRUE(dialog.confirmButton().control().get_style_context()->has_class(ui::css::DANGER));
  // Confirming closes both the dialog and the device sheet at once, but unpairs_ is checked only
  // after the executor has been drained twice.
  dialog.confirmButton().control().clicked();
  EXPECT_FALSE(dialog.shown());
  EXPECT_FALSE(frame_->deviceSheet().shown());
  clock_.runUntilIdle();
  clock_.runUntilIdle();
  EXPECT_EQ(unpairs_, 1);
}

TEST_F(StatusScreenTest, TheLightAndTheConfirmationTimerAgeWithTheClock) {
  FrameProps p = props();
  live::Pending command;
  command.id = "c1";
  command.waitingSinceMs = clock_.nowMs();
  p.state.outbox = {command};
  open(std::move(p));
  ui::StatusBar& bar = frame_->bar();
  // Checks the bar's light and word, and cross-checks the word against connectionLight computed
  // from the fixture's own copy of the state at the same virtual time.
  const auto lightIs = [&](ui::LightState want, const char* word) {
    EXPECT_EQ(bar.light().state(), want);
    EXPECT_EQ(bar.light().word().get_text(), word);
    EXPECT_EQ(connectionLight(state_, clock_.nowMs()).word, word);
  };
  lightIs(ui::LightState::Connected, "Připojeno");
  EXPECT_FALSE(bar.hasNotice());

  // The frame looks at the clock once a second, from when it was opened.
  clock_.advance(2'999);
  EXPECT_FALSE(bar.hasNotice());
  clock_.advance(1);
  ASSERT_TRUE(bar.hasNotice());
  EXPECT_EQ(barMessage(),
            "Server neodpovídá. Co jste zadali, je uložené v zařízení a odešle se samo.");

  // The notice and the light age on separate steps. At 6 000 ms the light still reads Connected,
  // and it turns Flaky one second later.
  clock_.advance(3'000);  // 6 000 ms of silence
  lightIs(ui::LightState::Connected, "Připojeno");
  clock_.advance(1'000);
  lightIs(ui::LightState::Flaky, "Spojení kolísá");
  clock_.advance(3'000);  // 10 000 ms
  EXPECT_EQ(barMessage(), "Spojení se serverem je přerušené. Zavolejte IT.");
  // After the bar message has already reported a broken connection at 10 000 ms, the light stays
  // Flaky until 12 000 ms, when it turns Lost.
  clock_.advance(1'000);  // 11 000 ms
  lightIs(ui::LightState::Flaky, "Spojení kolísá");
  clock_.advance(1'000);
  lightIs(ui::LightState::Lost, "Spojení přerušené");

  // Stale overrides the silence-based light and the message.
  publish([&](live::ClientState& s) { s.connection = live::Connection::Stale; });
  lightIs(ui::LightState::Stale, "Zastaralý server");
  EXPECT_EQ(barMessage(), "Server je zastaralý. Zavolejte IT.");

  // The frame's clock stops with the frame.
  frame_.reset();
  EXPECT_EQ(clock_.pending(), 0u);
}

}  // namespace
