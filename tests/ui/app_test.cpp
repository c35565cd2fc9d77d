/*
 * Drives the app's top-level widget through start-up, pairing and revocation against the fake
 * storage, HTTP, executor and screen lock that ClientHarness provides. Each test seeds the
 * key-value store, builds an App, places it in a LayerHost inside a real window, and moves the
 * virtual clock with step, which lets GTK draw after each move. The assertions check which screen
 * the app holds (loading, pairing, paired or wait) and what changed on the fakes: held screen
 * locks, requested URLs and stored keys. The fixture's destructor takes the app out of the host
 * before freeing it.
 */
#include "app/app.hpp"

#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include <memory>
#include <string>

#include "fakes/device_records.hpp"
#include "fakes/screen_lock.hpp"
#include "live/client_fixture.hpp"
#include "ui/overlay.hpp"
#include "ui/theme.hpp"
#include "ui_support.hpp"

using namespace velto;
using velto::testing::ClientHarness;
using velto::testing::drain;
using velto::testing::pumpUntil;
using velto::testing::showAndWait;

namespace {

// The window's content against the scripted server and a memory store, on the
// virtual clock; GTK draws between the clock's steps.
class AppTest : public ::testing::Test, public ClientHarness {
 protected:
  // Builds the app and shows the window, waits until the window is on screen, then takes a
  // zero-length step so work queued during construction runs before the test looks. A failed
  // ASSERT here returns only from open, not from the calling test.
  void open() {
    app = std::make_unique<app::App>(kv, ex, http, screenLock);
    host.add(*app);
    window.set_default_size(1280, 800);
    window.add(host);
    window.show_all();
    ASSERT_TRUE(showAndWait(window));
    step();
  }

  // Runs what is due now, then lets GTK draw it.
  void step(int64_t ms = 0) {
    // The clock moves first so that timers falling due inside the step run before GTK handles what
    // they changed; with ms of zero only work that is already due runs.
    if (ms) ex.advance(ms);
    ex.runUntilIdle();
    drain();
  }

  // Substring search over every URL the fake client received, so a tail such as /checkin matches
  // wherever it appears in a URL.
  bool asked(const std::string& tail) const {
    for (const auto& r : http.requests())
      if (r.url.find(tail) != std::string::npos) return true;
    return false;
  }

  ~AppTest() override {
    // The app is taken out of the host before it is destroyed, so the host never holds a freed
    // child; the qualified call goes straight to Gtk::Container's remove.
    if (app) host.Gtk::Container::remove(*app);
    app.reset();
  }

  // Declared first, so the theme is built before the window and host and destroyed after them.
  ui::Theme theme{Gdk::Screen::get_default(), ui::ROOT_UNIT_LARGE};
  fakes::FakeScreenLock screenLock;
  Gtk::Window window;
  ui::LayerHost host;
  std::unique_ptr<app::App> app;
};

// Four failing reads keep the notice up through the 500 ms step and remove it after one more
// second, when a read succeeds; storage then holds nothing, so the pairing screen follows.
TEST_F(AppTest, StorageFailingAtStartShowsTheNoticeUntilAReadWorks) {
  kv.failNext(4);  // both reads of the first two start-up attempts
  open();
  ASSERT_NE(app->loading(), nullptr);
  EXPECT_TRUE(app->loading()->storageFailing());
  step(500);
  ASSERT_NE(app->loading(), nullptr);
  EXPECT_TRUE(app->loading()->storageFailing());
  step(1'000);
  EXPECT_EQ(app->loading(), nullptr);
  EXPECT_NE(app->pairingScreen(), nullptr);
}

// The start-up read is done long before a role's screen is built and laid
// out; the window's first frame shows the skeleton instead of waiting for it.
TEST_F(AppTest, AStoredRoleIsBuiltOnlyOnceTheSkeletonIsDrawn) {
  kv.seed("identity", fakes::testIdentity());
  kv.seed("pairing", fakes::testPairing("checkin"));
  app = std::make_unique<app::App>(kv, ex, http, screenLock);
  // Set before the app joins the host, so the loading skeleton is the first thing the window can
  // draw.
  app->drawLoadingFirst();
  host.add(*app);
  window.set_default_size(1280, 800);
  window.add(host);
  window.show_all();
  ASSERT_TRUE(window.get_mapped());
  bool skeletonDrawn = false;
  // The handler returns false, so the skeleton's own drawing still runs after this flag is set.
  app->loading()->signal_draw().connect([&](const Cairo::RefPtr<Cairo::Context>&) {
    skeletonDrawn = true;
    return false;
  });
  // Only the executor runs here and GTK does not iterate, so no frame has been drawn and the
  // role's screen must not exist yet.
  ex.runUntilIdle();
  EXPECT_NE(app->loading(), nullptr);
  EXPECT_EQ(app->paired(), nullptr) << "built before the window drew anything";
  // pumpUntil lets GTK iterate so the skeleton can draw; the executor runs inside each poll so
  // that the build waiting on that draw can proceed.
  ASSERT_TRUE(pumpUntil([&] {
    ex.runUntilIdle();
    return app->paired() != nullptr;
  }));
  EXPECT_TRUE(skeletonDrawn);
}

TEST_F(AppTest, AWindowHiddenBeforeItsFirstFrameStillGetsItsScreen) {
  kv.seed("identity", fakes::testIdentity());
  kv.seed("pairing", fakes::testPairing("checkin"));
  app = std::make_unique<app::App>(kv, ex, http, screenLock);
  app->drawLoadingFirst();
  host.add(*app);
  window.add(host);
  window.show_all();
  // The clock is never advanced in this test, so the screen that appears after hide does not come
  // from the half-second wait.
  ex.runUntilIdle();
  ASSERT_EQ(app->paired(), nullptr);
  window.hide();
  ex.runUntilIdle();
  EXPECT_NE(app->paired(), nullptr);
}

// Under another window (a lock screen, say) the skeleton may never draw; the
// role's screen, and its work, still come within half a second.
TEST_F(AppTest, AWindowThatDoesNotDrawGetsItsScreenWithinHalfASecond) {
  kv.seed("identity", fakes::testIdentity());
  kv.seed("pairing", fakes::testPairing("checkin"));
  app = std::make_unique<app::App>(kv, ex, http, screenLock);
  app->drawLoadingFirst();
  host.add(*app);
  window.add(host);
  window.show_all();
  ASSERT_TRUE(window.get_mapped());
  // GTK is not let draw: only the virtual clock moves.
  ex.runUntilIdle();
  // 400 ms is still short of the wait; the next 100 ms reaches 500 ms, and the screen is built
  // then.
  ex.advance(400);
  ex.runUntilIdle();
  EXPECT_EQ(app->paired(), nullptr) << "built before the wait was over";
  ex.advance(100);
  ex.runUntilIdle();
  EXPECT_NE(app->paired(), nullptr);
}

TEST_F(AppTest, AStoredRoleComesStraightUpInItsFrameAndLosingItLeadsToWaiting) {
  kv.seed("identity", fakes::testIdentity());
  kv.seed("pairing", fakes::testPairing("checkin"));
  open();
  step(100);
  ASSERT_NE(app->paired(), nullptr);
  EXPECT_FALSE(app->paired()->frame().revokedShown());
  EXPECT_TRUE(app->paired()->keepingAwake());
  // Exactly one lock is held while the paired frame keeps the device awake; stored identity and
  // pairing mean neither pair nor me is requested.
  EXPECT_EQ(screenLock.heldLocks.size(), 1u);
  EXPECT_FALSE(asked("/api/live/pair"));
  EXPECT_FALSE(asked("/api/live/me"));
  // The check-in role's own screen reads its view.
  EXPECT_TRUE(asked("/checkin"));

  // A server-sent event framed with a blank line to end it. With an identity stored, the app drops
  // only the pairing key, releases the lock and goes to the wait screen.
  stream().push("event: revoked\ndata: {}\n\n");
  step(100);
  EXPECT_EQ(app->paired(), nullptr);
  EXPECT_NE(app->waitScreen(), nullptr);
  EXPECT_TRUE(screenLock.heldLocks.empty());
  EXPECT_FALSE(kv.contents().contains("pairing"));
  EXPECT_TRUE(kv.contents().contains("identity"));
}

TEST_F(AppTest, WithoutAnIdentityTheRevokedPageStaysUntilAPersonPairsAgain) {
  kv.seed("pairing", fakes::testPairing("checkin"));
  open();
  step(100);
  stream().push("event: revoked\ndata: {}\n\n");
  step(100);
  // Without an identity the same event keeps the paired frame and shows its revoked page, and
  // keeping awake stops; a minute on the clock does not move it on.
  ASSERT_NE(app->paired(), nullptr);
  EXPECT_TRUE(app->paired()->frame().revokedShown());
  EXPECT_FALSE(app->paired()->keepingAwake());
  step(60'000);
  ASSERT_NE(app->paired(), nullptr);

  // Only the page's repair button leads on, to the pairing screen, with the pairing key still
  // gone.
  app->paired()->frame().revokedPage().repair().control().clicked();
  step(100);
  EXPECT_EQ(app->paired(), nullptr);
  EXPECT_NE(app->pairingScreen(), nullptr);
  EXPECT_FALSE(kv.contents().contains("pairing"));
}

TEST_F(AppTest, UnpairingFromTheDeviceSheetForgetsTheDeviceAndPairsAgain) {
  kv.seed("identity", fakes::testIdentity());
  kv.seed("pairing", fakes::testPairing("checkin"));
  open();
  step(100);
  ASSERT_NE(app->paired(), nullptr);
  auto& frame = app->paired()->frame();
  // The bar's who widget is a Gtk::Button here, so the static_cast gives access to clicked.
  static_cast<Gtk::Button&>(frame.bar().whoWidget()).clicked();
  ASSERT_TRUE(pumpUntil([&] { return frame.deviceSheet().shown(); }));
  frame.unpairButton().control().clicked();
  ASSERT_TRUE(pumpUntil([&] { return frame.unpairDialog().shown(); }));
  frame.unpairDialog().confirmButton().control().clicked();
  step(100);
  EXPECT_EQ(app->paired(), nullptr);
  ASSERT_NE(app->pairingScreen(), nullptr);
  EXPECT_TRUE(screenLock.heldLocks.empty());
  for (const char* key : {"identity", "pairing"}) EXPECT_FALSE(kv.contents().contains(key)) << key;
  // valuesUnder returns what is stored under the dev1: prefix; an empty array means the keys
  // scoped to this pairing were deleted as well as the two top-level ones.
  EXPECT_EQ(kv.valuesUnder("dev1:"), nlohmann::json::array()) << "the pairing's keys are gone";
}

TEST_F(AppTest, ARoleWithoutAScreenRunsInTheFrameWithAnEmptySurface) {
  kv.seed("identity", fakes::testIdentity());
  // An empty role string: the frame still runs, its boundary does not fail, and its content is a
  // container with no children.
  kv.seed("pairing", fakes::testPairing(""));
  open();
  step(100);
  ASSERT_NE(app->paired(), nullptr);
  auto& frame = app->paired()->frame();
  EXPECT_FALSE(frame.boundary().failed());
  ASSERT_NE(frame.boundary().content(), nullptr);
  auto* surface = dynamic_cast<Gtk::Container*>(frame.boundary().content());
  ASSERT_NE(surface, nullptr);
  EXPECT_TRUE(surface->get_children().empty());
}

}  // namespace
