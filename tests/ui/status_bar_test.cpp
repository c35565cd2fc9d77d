/*
 * Tests the StatusBar widget and the pieces drawn around it (ConnectionLight, SendState, Banner,
 * ErrorState, Empty and ErrorBoundary) by mapping them in a real window and checking visibility,
 * allocations, accessible names and roles. The fixture packs the bar across the top of a vertical
 * page in a page-styled window, under a theme at the large root unit, and gives the bar a virtual
 * clock for its timed effects. A test sets content, calls showAt to map the window at an exact
 * width, then uses settle after each change to wait for the relayout before reading geometry.
 */
#include "ui/status_bar.hpp"

#include <gtest/gtest.h>
#include <gtkmm/settings.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "fakes/virtual_executor.hpp"
#include "kit_fixture.hpp"
#include "ui/banner.hpp"
#include "ui/error_boundary.hpp"
#include "ui/layout.hpp"
#include "ui/state_style.hpp"
#include "ui/state_words.hpp"
#include "ui/states.hpp"
#include "ui/strings.hpp"

using namespace velto::ui;
using velto::testing::accessibleName;
using velto::testing::accessibleRole;
using velto::testing::drain;
using velto::testing::pumpUntil;
using velto::testing::showAndWait;

namespace {

// A window of a given width with the bar across its top, as the frame has it.
class StatusBarTest : public ::testing::Test {
 protected:
  // The page box has no spacing, and PACK_SHRINK keeps the bar at its natural height. Who, context
  // and light are set here, so every test starts from a who text, a context with markup and a
  // connected light.
  StatusBarTest() : page_(Gtk::ORIENTATION_VERTICAL, 0) {
    window_.get_style_context()->add_class(css::PAGE);
    window_.add(page_);
    page_.pack_start(bar_, Gtk::PACK_SHRINK);
    bar_.setWho("Stůl 1 · Plusový porotce 2");
    bar_.setContext("Soutěž <b>MČR</b>");
    bar_.setLight(LightState::Connected);
  }

  // Height is fixed at 300. The wait ends only when the bar itself is allocated exactly the asked
  // width, and the drain lets the follow-up layout finish before a test reads positions.
  void showAt(int width) {
    window_.set_default_size(width, 300);
    window_.show_all();
    ASSERT_TRUE(showAndWait(window_));
    ASSERT_TRUE(pumpUntil([&] { return bar_.get_allocated_width() == width; }));
    drain();
  }

  // The bar lays itself out again on the next frame after a change.
  template <typename F>
  void settle(F done) {
    // Fails the test if the predicate never holds; the drain then flushes the work queued by that
    // same frame.
    ASSERT_TRUE(pumpUntil(done));
    drain();
  }

  // A warning built around one fixed message. The id is what the glow compares between notices,
  // and more is the count of waiting notices shown as "+N". Both the count button and the message
  // click reach onOpen, which counts into opened_.
  StatusNotice notice(const std::string& id, int more = 0) {
    StatusNotice n;
    n.tone = Tone::Warn;
    n.message = "Server odmítl příkaz.";
    n.id = id;
    n.more = more;
    n.onOpen = [this] { ++opened_; };
    return n;
  }

  // Tests that vary the root unit call setRootUnit on this theme. As the first member, it is built
  // before the window and destroyed after it.
  Theme theme_{Gdk::Screen::get_default(), ROOT_UNIT_LARGE};
  // Advancing this clock runs the bar's timed work, such as the glow, at once instead of in real
  // time.
  velto::fakes::VirtualExecutor clock_;
  Gtk::Window window_;
  Gtk::Box page_;
  // Declared after clock_, so the executor exists before the bar is constructed with it.
  StatusBar bar_{clock_};
  int opened_ = 0;
};

// Sending count 2 at a 1000 px width. Without a notice everything shows in full; a notice folds
// who, narrows send and hides the light's word, while each part keeps its full words as its
// accessible name.
TEST_F(StatusBarTest, At1000ANoticeFoldsWhoSendAndLightToIconsStillRead) {
  bar_.setSend(2, 0);
  showAt(1000);
  // Without a notice, everything in full.
  EXPECT_TRUE(bar_.whoLabel().get_visible());
  EXPECT_FALSE(bar_.whoIcon().get_visible());
  EXPECT_FALSE(bar_.send().narrow());
  EXPECT_TRUE(bar_.light().word().get_visible());
  EXPECT_TRUE(bar_.context().get_child_visible());

  bar_.setNotice(notice("a"));
  // Folding is applied on the next frame, so the test waits on the folding flag rather than
  // checking at once.
  settle([&] { return bar_.folding().whoFolded; });
  EXPECT_TRUE(bar_.folding().whoFolded);
  EXPECT_FALSE(bar_.whoLabel().get_visible());
  EXPECT_TRUE(bar_.whoIcon().get_visible());
  // Even folded to an icon, who stays wide enough to touch.
  EXPECT_GE(bar_.whoWidget().get_allocated_width(), size::TOUCH_MIN);
  EXPECT_EQ(accessibleName(bar_.whoWidget()), "Stůl 1 · Plusový porotce 2");
  EXPECT_TRUE(bar_.send().narrow());
  EXPECT_EQ(bar_.send().visibleText().get_text(), "2");
  EXPECT_EQ(accessibleName(bar_.send()), "Odesílá se · 2");
  EXPECT_FALSE(bar_.light().word().get_visible());
  EXPECT_EQ(accessibleName(bar_.light()), "Připojeno");
  // The notice sits between `who` and the end group, never over them.
  const Gtk::Allocation n = bar_.noticeBox().get_allocation();
  // The notice fills only the gap between who's right edge and the send state's left edge.
  EXPECT_GE(n.get_x(),
            bar_.whoWidget().get_allocation().get_x() + bar_.whoWidget().get_allocated_width());
  EXPECT_LE(n.get_x() + n.get_width(), bar_.send().get_allocation().get_x());
  // The light ends 16 px in from the bar's right edge.
  EXPECT_EQ(bar_.light().get_allocation().get_x() + bar_.light().get_allocated_width(), 1000 - 16);

  bar_.setNotice(std::nullopt);
  settle([&] { return !bar_.folding().whoFolded; });
  EXPECT_TRUE(bar_.whoLabel().get_visible());
  EXPECT_FALSE(bar_.send().narrow());
}

// With no counts set, the send state is idle and hidden at 560, along with context and separator.
// Who is then followed directly by the light, 12 px apart, which is the gap barFolding gives for
// 560 plain.
TEST_F(StatusBarTest, At560WithoutNoticeWhoTakesTheRoomAndAnIdleSendStateIsNotDrawn) {
  showAt(560);
  EXPECT_FALSE(bar_.send().get_child_visible());
  EXPECT_FALSE(bar_.context().get_child_visible());
  EXPECT_FALSE(bar_.separator().get_child_visible());
  const int whoEnd =
      bar_.whoWidget().get_allocation().get_x() + bar_.whoWidget().get_allocated_width();
  EXPECT_EQ(whoEnd + 12, bar_.light().get_allocation().get_x());

  // Once something is sending, the send state is drawn again, narrow.
  bar_.setSend(1, 0);
  settle([&] { return bar_.send().get_child_visible(); });
  EXPECT_TRUE(bar_.send().get_child_visible());
  EXPECT_TRUE(bar_.send().narrow());
}

// Saved 3 with a notice at 560 leaves only the light in the end group. The brand is gone, who
// starts at the 8 px left padding, and the notice icon is 18 px.
TEST_F(StatusBarTest, At560WithANoticeOnlyTheLightIsLeftOfTheEndGroup) {
  bar_.setSend(0, 3);
  bar_.setNotice(notice("a"));
  showAt(560);
  EXPECT_FALSE(bar_.brand().get_child_visible());
  EXPECT_FALSE(bar_.separator().get_child_visible());
  EXPECT_FALSE(bar_.send().get_child_visible());
  EXPECT_TRUE(bar_.light().get_child_visible());
  EXPECT_EQ(bar_.whoWidget().get_allocation().get_x(), 8);
  EXPECT_EQ(bar_.noticeBox().icon().side(), 18);
}

// The count button shows only when more is above zero. Since both it and the message call onOpen,
// two clicks make opened_ 2. The tone sets the role: a warning is read as a status bar, an error
// as an alert.
TEST_F(StatusBarTest, CountButtonOnlyWithWaitingNoticesAndItOpensThem) {
  bar_.setNotice(notice("a", 0));
  showAt(1280);
  EXPECT_FALSE(bar_.noticeBox().more().get_visible());
  bar_.setNotice(notice("a", 2));
  ASSERT_TRUE(bar_.noticeBox().more().get_visible());
  EXPECT_EQ(bar_.noticeBox().moreLabel().get_text(), "+2");
  EXPECT_EQ(accessibleName(bar_.noticeBox().more()), "Další upozornění: 2");
  bar_.noticeBox().more().clicked();
  bar_.noticeBox().message().clicked();
  EXPECT_EQ(opened_, 2);
  EXPECT_EQ(accessibleRole(bar_.noticeBox()), ATK_ROLE_STATUSBAR);
  StatusNotice err = notice("b");
  err.tone = Tone::Err;
  bar_.setNotice(err);
  EXPECT_EQ(accessibleRole(bar_.noticeBox()), ATK_ROLE_ALERT);
}

// A glow starts only when a different notice comes up after the first draw, and stops within
// Attention::MAX_MS. The same id with a new count is not new. Passing through no notice makes the
// same id new again. Without ids, a changed message alone does not count, but a changed tone does.
TEST_F(StatusBarTest, ANoticeGlowsOnceWhenItComesUpAndNotWhenItWasThereFirst) {
  bar_.setNotice(notice("first"));
  showAt(1280);
  EXPECT_FALSE(bar_.glow().playing());  // already there when first drawn

  bar_.setNotice(notice("second"));
  EXPECT_TRUE(bar_.glow().playing());
  // Moving the virtual clock by the full glow length must end the glow with no real waiting.
  clock_.advance(Attention::MAX_MS);
  EXPECT_FALSE(bar_.glow().playing());
  for (int i = 0; i < 5; ++i) {
    bar_.setNotice(notice("second", i));
    EXPECT_FALSE(bar_.glow().playing());
  }
  bar_.setNotice(std::nullopt);
  bar_.setNotice(notice("second"));
  EXPECT_TRUE(bar_.glow().playing());  // from none to a notice
  clock_.advance(Attention::MAX_MS);

  // Without ids the tone tells them apart.
  StatusNotice warn = notice("");
  bar_.setNotice(warn);
  clock_.advance(Attention::MAX_MS);
  warn.message = "Jiný text";
  bar_.setNotice(warn);
  EXPECT_FALSE(bar_.glow().playing());
  warn.tone = Tone::Err;
  bar_.setNotice(warn);
  EXPECT_TRUE(bar_.glow().playing());
}

// A debug device shows its who text as a tooltip and makes who focusable. Folded at 1000 with a
// notice, it shows neither the label nor the fold icon, still reads its words, and takes at most
// 44% of the bar, here 440 px.
TEST_F(StatusBarTest, DebugDeviceShowsTheBugAlwaysAndItsWordsAsTooltip) {
  bar_.setDebug(true);
  bar_.setWho("Ladění · jedná za: Stůl 2");
  bar_.setNotice(notice("a"));
  showAt(1000);
  EXPECT_EQ(bar_.whoWidget().get_tooltip_text(), "Ladění · jedná za: Stůl 2");
  EXPECT_TRUE(bar_.whoWidget().get_can_focus());
  // Folded with a notice, the frame keeps its bug and is still read in words.
  EXPECT_FALSE(bar_.whoLabel().get_visible());
  EXPECT_FALSE(bar_.whoIcon().get_visible());
  EXPECT_EQ(accessibleName(bar_.whoWidget()), "Ladění · jedná za: Stůl 2");
  EXPECT_LE(bar_.whoWidget().get_allocated_width(), static_cast<int>(1000 * 0.44));
}

// ---------------------------------------------------------------- lights ---

TEST_F(StatusBarTest, EachLightHasItsIconAndWordAndOnlyConnectingTurns) {
  // A standalone light packed under the bar, so its icon can be checked apart from the bar's own.
  ConnectionLight light;
  page_.pack_start(light, Gtk::PACK_SHRINK);
  showAt(800);
  std::set<Glyph> glyphs;
  for (const LightLabel& l : LIGHT_LABELS) {
    light.setState(l.state);
    EXPECT_EQ(light.word().get_text(), std::string(l.word));
    EXPECT_EQ(accessibleName(light), std::string(l.word));
    EXPECT_EQ(light.icon().turning(), l.state == LightState::Connecting) << l.key;
    glyphs.insert(light.icon().glyph());
  }
  // One glyph per entry proves that no two states share an icon.
  EXPECT_EQ(glyphs.size(), LIGHT_LABELS.size());

  // The connecting icon stands still under the reduced-motion preference.
  WindowMedia media(window_, page_);
  auto settings = Gtk::Settings::get_default();
  // The setting is global to the process, so the test turns animations back on before it ends.
  settings->property_gtk_enable_animations() = false;
  light.setState(LightState::Connecting);
  EXPECT_TRUE(pumpUntil([&] { return media.facts().reducedMotion; }));
  EXPECT_FALSE(light.icon().turning());
  // Standing still, it keeps no frame clock running.
  velto::testing::framesWithin(window_, 100);  // the upright frame
  EXPECT_EQ(velto::testing::framesWithin(window_, 300), 0) << "a still icon ticks on";
  settings->property_gtk_enable_animations() = true;
  EXPECT_TRUE(pumpUntil([&] { return !media.facts().reducedMotion; }));
  EXPECT_TRUE(light.icon().turning());
  EXPECT_GT(velto::testing::framesWithin(window_, 200), 0) << "it turns again";
  // Turning again is shown by the angle leaving 0.
  EXPECT_TRUE(pumpUntil([&] { return light.icon().angle() != 0; }));
}

// The send state keeps one width whatever it says, at either root unit, and
// never cuts what it shows, 8 px after its icon.
TEST_F(StatusBarTest, SendStateKeepsOneWidthInEveryStateAndShowsItsWordsWhole) {
  struct Counts {
    int sending, saved;
  };
  std::vector<std::unique_ptr<SendState>> states;
  // Counts cover idle, sending only, saved only, and both at once with large numbers, so the
  // widest and narrowest words are all measured.
  for (const Counts c : {Counts{0, 0}, Counts{7, 0}, Counts{0, 123}, Counts{999, 4}}) {
    states.push_back(std::make_unique<SendState>(c.sending, c.saved));
    // ALIGN_START lets each state take its natural width in the vertical page instead of the full
    // page width, so a difference in width would show.
    states.back()->set_halign(Gtk::ALIGN_START);
    page_.pack_start(*states.back(), Gtk::PACK_SHRINK);
  }
  showAt(800);
  // Laid out means every state is allocated exactly its natural width, which only holds once the
  // relayout for the new root unit or narrowness is done.
  const auto laidOut = [&] {
    for (const auto& s : states) {
      int minimum = 0;
      int natural = 0;
      s->get_preferred_width(minimum, natural);
      if (s->get_allocated_width() != natural) return false;
    }
    return true;
  };
  for (const int rootUnit : {ROOT_UNIT, ROOT_UNIT_LARGE}) {
    theme_.setRootUnit(rootUnit);
    for (const bool narrow : {false, true}) {
      SCOPED_TRACE(std::to_string(rootUnit) + (narrow ? " narrow" : " wide"));
      for (const auto& s : states) s->setNarrow(narrow);
      settle(laidOut);
      const int width = states.front()->get_allocated_width();
      const double em = emPx(*states.front());
      // The shared width is at least the em width for the mode, rounded. For example, an 18 px em
      // and a SEND_WIDTH_EM of 8 would require at least 144 px.
      EXPECT_GE(width, std::lround(em * (narrow ? SEND_NARROW_WIDTH_EM : SEND_WIDTH_EM)));
      for (const auto& s : states) {
        SCOPED_TRACE(s->words().text);
        EXPECT_EQ(s->get_allocated_width(), width);
        auto& text = const_cast<Gtk::Label&>(s->visibleText());
        if (!text.get_visible()) continue;
        int minimum = 0;
        int natural = 0;
        text.get_preferred_width(minimum, natural);
        // GTK counts margins in a preferred width but not in an allocation, so the margin is taken
        // off the natural width before comparing.
        EXPECT_GE(text.get_allocated_width(), natural - text.get_margin_start());
        EXPECT_FALSE(text.get_layout()->is_ellipsized());
        const Gtk::Allocation icon = s->icon().get_allocation();
        EXPECT_EQ(text.get_allocation().get_x() - (icon.get_x() + icon.get_width()), 8);
      }
    }
  }
}

// Nothing beside the light or the send state moves when either changes its
// word: both keep their boxes, at every width where both show.
TEST_F(StatusBarTest, NoPartMovesWhenTheLightOrTheSendStateChangesItsWord) {
  struct Counts {
    int sending, saved;
  };
  showAt(1280);
  GdkFrameClock* frames = gtk_widget_get_frame_clock(GTK_WIDGET(window_.gobj()));
  // queue_resize followed by a wait for the frame counter to move guarantees one full layout pass
  // after each change, even when nothing else asked for one.
  const auto nextFrame = [&] {
    const gint64 before = gdk_frame_clock_get_frame_counter(frames);
    bar_.queue_resize();
    ASSERT_TRUE(pumpUntil([&] { return gdk_frame_clock_get_frame_counter(frames) > before; }));
    drain();
  };
  std::vector<Gtk::Widget*> parts = {&bar_.whoWidget(),
                                     const_cast<Gtk::DrawingArea*>(&bar_.separator()),
                                     const_cast<Gtk::Label*>(&bar_.context()),
                                     &bar_.noticeBox(),
                                     &bar_.send(),
                                     &bar_.light()};
  // For each width, with and without a notice, every light state is combined with idle, sending,
  // saved and idle again. Each part's x and width must equal the first combination recorded at
  // that width. Combinations where send is hidden are skipped, and the baseline restarts per
  // width.
  for (const bool withNotice : {false, true}) {
    if (withNotice) bar_.setNotice(notice("refusal"));
    for (const int width : {1280, 1180, 1000, 900, 860, 800, 560, 390}) {
      window_.resize(width, 300);
      ASSERT_TRUE(pumpUntil([&] { return bar_.get_allocated_width() == width; }));
      std::optional<std::vector<std::pair<int, int>>> first;
      for (const LightLabel& light : LIGHT_LABELS) {
        for (const Counts c : {Counts{0, 0}, Counts{3, 0}, Counts{0, 12}, Counts{0, 0}}) {
          bar_.setLight(light.state);
          bar_.setSend(c.sending, c.saved);
          nextFrame();
          SCOPED_TRACE(std::to_string(width) + (withNotice ? " notice " : " ") +
                       std::string(light.word) + " " + bar_.send().words().text);
          if (!bar_.send().get_child_visible()) continue;  // only where both show
          std::vector<std::pair<int, int>> boxes;
          for (Gtk::Widget* part : parts) {
            const Gtk::Allocation a = part->get_allocation();
            boxes.emplace_back(a.get_x(), a.get_width());
          }
          if (!first) first = boxes;
          EXPECT_EQ(boxes, *first);
        }
      }
    }
  }
}

// ---------------------------------------------------- banners and states ---

TEST_F(StatusBarTest, FixedBannerKeepsItsHeightAndAnErrorBannerIsAnAlert) {
  // 600 characters of text must not grow the fixed banner past BANNER_FIXED_HEIGHT, while the
  // unfixed error banner is at least 56 px high. The tone picks both the role and the glyph.
  Banner fixed(Tone::Info, "Titulek", std::string(600, 'x'));
  fixed.setFixed(true);
  Banner err(Tone::Err, "Výsledky nelze načíst");
  page_.pack_start(fixed, Gtk::PACK_SHRINK);
  page_.pack_start(err, Gtk::PACK_SHRINK);
  showAt(400);
  EXPECT_EQ(fixed.get_allocated_height(), BANNER_FIXED_HEIGHT);
  EXPECT_GE(err.get_allocated_height(), 56);
  EXPECT_EQ(accessibleRole(err), ATK_ROLE_ALERT);
  EXPECT_EQ(accessibleRole(fixed), ATK_ROLE_STATUSBAR);
  EXPECT_EQ(err.icon().glyph(), Glyph::CircleX);
  EXPECT_EQ(fixed.icon().glyph(), Glyph::Info);
}

TEST_F(StatusBarTest, ErrorStateReadsTheSentenceAndOffersRetryOnlyWithAHandler) {
  // The status-form message falls back to the server-error title. No retry button exists until a
  // handler is set, and clicking it calls that handler exactly once.
  ErrorState state(std::make_exception_ptr(std::runtime_error("HTTP 500")));
  EXPECT_EQ(state.titleLabel().get_text(), S.serverError);
  EXPECT_EQ(state.retryButton(), nullptr);
  int retried = 0;
  state.setOnRetry([&] { ++retried; });
  ASSERT_NE(state.retryButton(), nullptr);
  state.retryButton()->control().clicked();
  EXPECT_EQ(retried, 1);
  EXPECT_EQ(accessibleRole(state), ATK_ROLE_ALERT);
}

// A long title and text wrap at 36 em of their own font, whatever the root
// unit, and use that width before they wrap.
TEST_F(StatusBarTest, StateTitleAndTextWrapAt36EmOfTheirOwnFont) {
  // Twelve repeated sentences, shown in a window of 1800 px, wider than 36 em, so the width limit
  // and not the window is what wraps them. settle accepts a width within 5% of 36 em before the
  // upper bound is checked. With an 18 px em, the limit is 648 px and the wait ends between about
  // 616 and 680 px.
  std::string words;
  for (int i = 0; i < 12; ++i) words += "Žádní přihlášení závodníci v této kategorii. ";
  Empty empty(words, words);
  ErrorState error(words);
  page_.pack_start(empty, Gtk::PACK_SHRINK);
  page_.pack_start(error, Gtk::PACK_SHRINK);
  showAt(1800);
  for (const int rootUnit : {ROOT_UNIT, ROOT_UNIT_LARGE}) {
    theme_.setRootUnit(rootUnit);
    for (const Gtk::Label* line : {&empty.titleLabel(), &empty.textLabel(), &error.titleLabel()}) {
      const double most = 36 * emPx(*line);
      SCOPED_TRACE(std::to_string(rootUnit) + " px, at most " + std::to_string(most));
      settle([&] { return std::abs(line->get_allocated_width() - most) < 0.05 * most; });
      EXPECT_LE(line->get_allocated_width(), std::lround(most));
      // Wrapped: more than one line high.
      EXPECT_GT(line->get_allocated_height(), 2 * emPx(*line));
    }
  }
}

// ----------------------------------------------------------- error boundary ---

// Content that throws while it draws, as long as it is told to.
class Brittle : public Gtk::DrawingArea {
 public:
  // broken_ refers to the test's flag, so the test can switch the failure off without reaching the
  // widget inside the boundary.
  explicit Brittle(bool& broken) : broken_(broken) { set_size_request(200, 100); }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>&) override {
    if (broken_) throw std::runtime_error("kreslení selhalo");
    return true;
  }

 private:
  bool& broken_;
};

// The first draw throws, and the boundary records one error, shows its crash state and drops the
// content while the bar stays mapped and working. Setting the same reset key changes nothing. A
// new key rebuilds the content, and since broken is now false, the next draw succeeds and the
// error count stays at 1.
TEST_F(StatusBarTest, AScreenThatFailsWhileDrawnKeepsTheBarAndComesBackOnTheNextPosition) {
  bool broken = true;
  int errors = 0;
  ErrorBoundary boundary([&] { return std::make_unique<Brittle>(broken); });
  boundary.setOnError([&](std::exception_ptr) { ++errors; });
  boundary.setResetKeys({"1:10"});
  page_.pack_start(boundary, Gtk::PACK_EXPAND_WIDGET);
  showAt(800);
  ASSERT_TRUE(pumpUntil([&] { return boundary.failed(); }));
  drain();
  EXPECT_EQ(errors, 1);
  ASSERT_NE(boundary.crashState(), nullptr);
  EXPECT_EQ(boundary.crashState()->titleLabel().get_text(), S.crashed);
  EXPECT_EQ(boundary.content(), nullptr);
  // The bar is untouched and keeps working.
  EXPECT_TRUE(bar_.get_mapped());
  bar_.setLight(LightState::Lost);
  EXPECT_EQ(accessibleName(bar_.light()), "Spojení přerušené");

  // The same position changes nothing; the next one retries, and it works now.
  broken = false;
  boundary.setResetKeys({"1:10"});
  EXPECT_TRUE(boundary.failed());
  boundary.setResetKeys({"1:11"});
  EXPECT_FALSE(boundary.failed());
  ASSERT_NE(boundary.content(), nullptr);
  EXPECT_EQ(boundary.crashState(), nullptr);
  drain();
  EXPECT_FALSE(boundary.failed());
  EXPECT_EQ(errors, 1);
}

// The factory throws on its first two builds. The first failure comes when the boundary is shown.
// A reload click with no onReload handler only rebuilds, which fails a second time. After
// setOnReload, a click calls the handler once and the third build succeeds.
TEST_F(StatusBarTest, ABoundaryThatFailsWhileBuiltReloadsByItsButton) {
  int builds = 0;
  int reloads = 0;
  int errors = 0;
  ErrorBoundary boundary(
      [&]() -> std::unique_ptr<Gtk::Widget> {
        if (++builds < 3) throw std::runtime_error("stavba selhala");
        return std::make_unique<Gtk::Label>("obrazovka");
      },
      [&](std::exception_ptr e) {
        ++errors;
        EXPECT_EQ(errorMessage(e), "stavba selhala");
      });
  page_.pack_start(boundary, Gtk::PACK_EXPAND_WIDGET);
  showAt(800);
  ASSERT_TRUE(boundary.failed());
  EXPECT_EQ(errors, 1);

  // Without onReload the button only tries again; it fails once more.
  boundary.reloadButton()->control().clicked();
  EXPECT_TRUE(boundary.failed());
  EXPECT_EQ(errors, 2);

  boundary.setOnReload([&] { ++reloads; });
  boundary.reloadButton()->control().clicked();
  drain();
  EXPECT_FALSE(boundary.failed());
  EXPECT_EQ(reloads, 1);
  EXPECT_EQ(builds, 3);
}

}  // namespace
