// The attention signal on the virtual clock.

#include "ui/attention.hpp"

#include <gtest/gtest.h>
#include <gtkmm/label.h>
#include <gtkmm/settings.h>

#include <set>
#include <string>

#include "fakes/virtual_executor.hpp"
#include "kit_fixture.hpp"
#include "ui/layout.hpp"

using namespace velto::ui;
using velto::fakes::VirtualExecutor;

namespace {

TEST(AttentionLook, EachShapeRunsItsCourse) {
  using Overlay = AttentionLook::Overlay;
  struct Case {
    const char* what;
    AttentionShape shape;
    bool reduced;
    int64_t ms;
    Overlay overlay;
    double opacity, ringScale, elementScale;
  };
  const Case cases[] = {
      {"glow starts whole", AttentionShape::Glow, false, 0, Overlay::Ring, 1, 1, 1},
      {"glow ends grown and gone", AttentionShape::Glow, false, 560, Overlay::Ring, 0, 1.08, 1},
      {"pop starts small", AttentionShape::Pop, false, 0, Overlay::None, 0, 1, 0.94},
      {"pop peaks at 60 %", AttentionShape::Pop, false, 252, Overlay::None, 0, 1, 1.035},
      {"pop settles", AttentionShape::Pop, false, 420, Overlay::None, 0, 1, 1},
      {"flash starts opaque", AttentionShape::Flash, false, 0, Overlay::Wash, 1, 1, 1},
      {"flash ends clear", AttentionShape::Flash, false, 600, Overlay::Wash, 0, 1, 1},
      {"reduced glow is a still ring", AttentionShape::Glow, true, 1500, Overlay::Ring, 1, 1, 1},
      {"reduced pop is the still ring", AttentionShape::Pop, true, 1500, Overlay::Ring, 1, 1, 1},
      {"reduced flash is a still wash", AttentionShape::Flash, true, 1500, Overlay::Wash, 1, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AttentionLook look = attentionLookAt(c.shape, c.reduced, c.ms);
    EXPECT_EQ(look.overlay, c.overlay);
    // A pop has no overlay, so its opacity is left unchecked.
    if (c.overlay != Overlay::None) EXPECT_NEAR(look.overlayOpacity, c.opacity, 1e-6);
    EXPECT_NEAR(look.ringScale, c.ringScale, 1e-6);
    EXPECT_NEAR(look.elementScale, c.elementScale, 1e-6);
  }
  // The glow fades all along its way.
  EXPECT_GT(attentionLookAt(AttentionShape::Glow, false, 100).overlayOpacity,
            attentionLookAt(AttentionShape::Glow, false, 300).overlayOpacity);
}

class AttentionTest : public velto::testing::KitWindow {
 protected:
  // The label is shown in the kit window before each test, because a hidden element plays nothing.
  void SetUp() override { show(element_); }

  Gtk::Label element_{"Na ploše"};
  VirtualExecutor clock_;
};

// The first setTrigger only records the value, and repeating it plays nothing. In the loop B
// plays, the second B does not, and A plays, so two plays are counted; advancing MAX_MS after each
// value ends any play so the next start counts afresh.
TEST_F(AttentionTest, ATriggerPlaysOnEveryChangeButNotAtFirst) {
  Attention attention(element_, AttentionKind::Live, AttentionShape::Glow, clock_);
  attention.setTrigger(std::string("A"));
  EXPECT_FALSE(attention.playing());
  attention.setTrigger(std::string("A"));
  EXPECT_FALSE(attention.playing());

  int plays = 0;
  for (const char* value : {"B", "B", "A"}) {
    const bool wasPlaying = attention.playing();
    attention.setTrigger(std::string(value));
    if (attention.playing() && !wasPlaying) ++plays;
    clock_.advance(Attention::MAX_MS);
  }
  EXPECT_EQ(plays, 2);

  // A new kind or shape alone plays nothing.
  attention.setKind(AttentionKind::Err);
  // Changing kind or shape alone starts nothing.
  attention.setShape(AttentionShape::Flash);
  EXPECT_FALSE(attention.playing());
}

TEST_F(AttentionTest, PlayingAgainRestartsFromTheBeginning) {
  Attention attention(element_, AttentionKind::Ok, AttentionShape::Glow, clock_);
  attention.play();
  clock_.advance(300);
  ASSERT_TRUE(attention.playing());
  // A replay at 300 ms puts opacity back to 1 and restarts the 560 ms course: it is still playing
  // 559 ms after the restart, stops one millisecond later and leaves no pending timers.
  attention.play();
  EXPECT_NEAR(attention.look()->overlayOpacity, 1, 1e-9);
  clock_.advance(559);
  EXPECT_TRUE(attention.playing());
  clock_.advance(1);
  EXPECT_FALSE(attention.playing());
  EXPECT_EQ(clock_.pending(), 0u);
}

TEST_F(AttentionTest, OnceItHasRunItsCourseTheElementDrawsNoMoreFrames) {
  Attention attention(element_, AttentionKind::Warn, AttentionShape::Glow, clock_);
  attention.play();
  // framesWithin counts frames the window draws in the given number of milliseconds.
  EXPECT_GT(velto::testing::framesWithin(window_, 200), 0) << "a glow draws frames";
  clock_.advance(560);
  ASSERT_FALSE(attention.playing());
  velto::testing::framesWithin(window_, 100);  // the frame without the ring
  // After the one repaint without the ring, a finished glow must not keep requesting frames.
  EXPECT_EQ(velto::testing::framesWithin(window_, 300), 0) << "frames go on after the glow";
}

TEST_F(AttentionTest, AnImpulseThatNeverEndsIsTakenOffAtTheCap) {
  Attention attention(element_, AttentionKind::Warn, AttentionShape::Glow, clock_);
  attention.play();
  element_.hide();  // its animation will never report an end
  // With the element hidden, only the MAX_MS cap ends the play: it is still on one millisecond
  // before the cap and off at the cap.
  clock_.advance(Attention::MAX_MS - 1);
  EXPECT_TRUE(attention.playing());
  clock_.advance(1);
  EXPECT_FALSE(attention.playing());
}

TEST_F(AttentionTest, NothingPlaysOnAnElementThatIsNotOnScreen) {
  Attention attention(element_, AttentionKind::Info, AttentionShape::Flash, clock_);
  element_.hide();
  attention.play();
  EXPECT_FALSE(attention.playing());
  // No timer is left behind when the element is not on screen.
  EXPECT_EQ(clock_.pending(), 0u);
}

TEST_F(AttentionTest, GoingAwayClearsTheTimers) {
  {
    Attention attention(element_, AttentionKind::Live, AttentionShape::Pop, clock_);
    attention.play();
    EXPECT_GT(clock_.pending(), 0u);
  }
  // Destroying a playing Attention cancels every timer it scheduled on the executor.
  EXPECT_EQ(clock_.pending(), 0u);
}

TEST_F(AttentionTest, UnderReducedMotionTheStillFormLastsTwoSeconds) {
  WindowMedia media(window_, box_);
  auto settings = Gtk::Settings::get_default();
  // Turning off GTK animations is what WindowMedia reports as reduced motion; the setting is
  // global, so it is turned on again at the end for later tests.
  settings->property_gtk_enable_animations() = false;
  ASSERT_TRUE(velto::testing::pumpUntil([&] { return media.facts().reducedMotion; }));
  Attention attention(element_, AttentionKind::Live, AttentionShape::Pop, clock_);
  attention.play();
  // Under reduced motion a pop becomes a ring with the element at full size, and the still form
  // lasts exactly 2000 ms.
  EXPECT_EQ(attention.look()->overlay, AttentionLook::Overlay::Ring);
  EXPECT_EQ(attention.look()->elementScale, 1);
  clock_.advance(1999);
  EXPECT_TRUE(attention.playing());
  clock_.advance(1);
  EXPECT_FALSE(attention.playing());
  settings->property_gtk_enable_animations() = true;
}

TEST_F(AttentionTest, UnderReducedMotionTheStillFormIsDrawnOnceNotAtEveryFrame) {
  WindowMedia media(window_, box_);
  auto settings = Gtk::Settings::get_default();
  settings->property_gtk_enable_animations() = false;
  ASSERT_TRUE(velto::testing::pumpUntil([&] { return media.facts().reducedMotion; }));
  Attention attention(element_, AttentionKind::Live, AttentionShape::Glow, clock_);
  attention.play();
  // The still ring costs one redraw when it appears and one when it goes, with no frames drawn in
  // between.
  EXPECT_GT(velto::testing::framesWithin(window_, 100), 0) << "the ring is drawn";
  EXPECT_EQ(velto::testing::framesWithin(window_, 300), 0) << "a still ring drawn again";
  clock_.advance(2000);
  EXPECT_FALSE(attention.playing());
  EXPECT_GT(velto::testing::framesWithin(window_, 100), 0) << "the ring is taken off";
  settings->property_gtk_enable_animations() = true;
}

TEST_F(AttentionTest, TheRingIsDrawnOutsideTheElement) {
  const int before = element_.get_clip().get_width();
  Attention attention(element_, AttentionKind::Live, AttentionShape::Glow, clock_);
  ASSERT_TRUE(velto::testing::pumpUntil([&] { return element_.get_clip().get_width() > before; }));
  const Gtk::Allocation box = element_.get_allocation();
  const Gtk::Allocation clip = element_.get_clip();
  // Room for the ring 4 px out, 3 px wide, grown by 8 %.
  EXPECT_LE(clip.get_x(), box.get_x() - 7);
  EXPECT_GE(clip.get_x() + clip.get_width(), box.get_x() + box.get_width() + 7);
}

}  // namespace
