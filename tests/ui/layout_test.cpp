// The layout queries, as facts and followed live on a real window.

#include "ui/layout.hpp"

#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/settings.h>

#include <string>

#include "ui_support.hpp"

using namespace velto::ui;
using velto::testing::pumpUntil;

namespace {

// The table pins each boundary from both sides: 639 wide is a phone and 640 is not, 500 high is a
// phone and 501 is not. Phone landscape holds only for a phone wider than high, as at 1280x500 and
// 844x390. Portrait holds in every row where the height exceeds the width, phone or not, as at
// 800x1280.
TEST(MediaQueries, APhoneIsNarrowerThan640OrAtMost500High) {
  struct Case {
    int width, height;
    bool phone, landscape, portrait;
  };
  const Case cases[] = {
      {639, 800, true, false, true},    {640, 800, false, false, true},
      {1280, 500, true, true, false},   {1280, 501, false, false, false},
      {390, 844, true, false, true},    {844, 390, true, true, false},
      {1280, 800, false, false, false}, {800, 1280, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    // Only the size changes from case to case; the two trailing flags stay false.
    WindowFacts facts{c.width, c.height, false, false};
    EXPECT_EQ(PHONE_QUERY.matches(facts), c.phone);
    EXPECT_EQ(PHONE_LANDSCAPE_QUERY.matches(facts), c.landscape);
    EXPECT_EQ(PORTRAIT_QUERY.matches(facts), c.portrait);
  }
  // Besides matching, the query carries its media text, pinned here verbatim: the width and height
  // conditions joined by a comma, so either one alone makes a phone.
  EXPECT_EQ(PHONE_QUERY.text, "(max-width: 639px), (max-height: 500px)");
}

// A real mouse keeps the primary pointer fine even beside a touchpad. The server's XTEST pointer,
// although it reports as a mouse, does not count, so a tablet with it is still coarse. A
// touchscreen beside a touchpad is not coarse, and no devices at all is not coarse.
TEST(MediaQueries, TheFingerIsThePrimaryPointerOnlyWithoutAMouse) {
  struct Case {
    const char* what;
    std::vector<PointerDevice> devices;
    bool coarse;
  };
  const Case cases[] = {
      {"a laptop", {{GDK_SOURCE_MOUSE, "Logitech"}, {GDK_SOURCE_TOUCHPAD, "Synaptics"}}, false},
      {"a tablet", {{GDK_SOURCE_TOUCHSCREEN, "ELAN Touchscreen"}}, true},
      {"a tablet and the server's test pointer",
       {{GDK_SOURCE_TOUCHSCREEN, "ELAN"}, {GDK_SOURCE_MOUSE, "Virtual core XTEST pointer"}},
       true},
      {"a touch laptop",
       {{GDK_SOURCE_TOUCHSCREEN, "ELAN"}, {GDK_SOURCE_TOUCHPAD, "Synaptics"}},
       false},
      {"nothing at all", {}, false},
  };
  for (const Case& c : cases) {
    // The case's `what` names the device set when a case fails.
    EXPECT_EQ(primaryPointerIsCoarse(c.devices), c.coarse) << c.what;
  }
}

// On a touch tablet both numeric modes become None, and otherwise the requested mode passes
// through unchanged. Applying None sets the hint that inhibits the on-screen keyboard. Applying
// Decimal afterwards sets the number purpose and also clears that earlier hint, so the same entry
// can be switched back and forth.
TEST(MediaQueries, AJudgesFieldAsksForNoKeyboardOnATouchTablet) {
  for (InputMode kind : {InputMode::Decimal, InputMode::Numeric}) {
    EXPECT_EQ(judgeInputMode(true, kind), InputMode::None);
    EXPECT_EQ(judgeInputMode(false, kind), kind);
  }
  Gtk::Entry entry;
  applyInputMode(entry, InputMode::None);
  EXPECT_TRUE(entry.get_input_hints() & Gtk::INPUT_HINT_INHIBIT_OSK);
  applyInputMode(entry, InputMode::Decimal);
  EXPECT_EQ(entry.get_input_purpose(), Gtk::INPUT_PURPOSE_NUMBER);
  EXPECT_FALSE(entry.get_input_hints() & Gtk::INPUT_HINT_INHIBIT_OSK);
}

// A 1280x800 window whose page holds one label. WindowMedia follows window_ and page_; it is
// declared after them, so it is built after them and destroyed before them. SetUp waits until the
// media reports the 1280 width, so every test starts from known facts.
class WindowMediaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    page_.pack_start(label_, Gtk::PACK_SHRINK);
    window_.add(page_);
    window_.set_default_size(1280, 800);
    window_.show_all();
    ASSERT_TRUE(pumpUntil([&] { return media_.facts().width == 1280; }));
  }

  // Waits for both dimensions, so a test can read classes and matches straight after the call and
  // see the new size.
  void resize(int width, int height) {
    window_.resize(width, height);
    ASSERT_TRUE(pumpUntil(
        [&] { return media_.facts().width == width && media_.facts().height == height; }));
  }

  Gtk::Window window_;
  Gtk::Box page_{Gtk::ORIENTATION_VERTICAL};
  Gtk::Label label_{"Přihláška"};
  WindowMedia media_{window_, page_};
};

// The same boundaries as the pure query test, now followed live: the window's classes, a
// MediaWatch on a descendant label, and WindowMedia::of from that label. Narrow tabs hold up to
// 900 wide at 700 high and stop at 901. `told` expects exactly {true, false, true, false}: the
// phone watch flips at 639, 640, 1280x500 and 1280x501, and stays silent for 900 and 901, so the
// signal fires only on a change.
TEST_F(WindowMediaTest, FollowsTheWindowAndMarksItWithTheLayoutClasses) {
  MediaWatch phone(label_, PHONE_QUERY);
  std::vector<bool> told;
  phone.signalChanged().connect([&](bool now) { told.push_back(now); });
  struct Case {
    int width, height;
    bool phone, portrait, narrowTabs;
  };
  const Case cases[] = {{639, 800, true, true, true},    {640, 800, false, true, true},
                        {1280, 500, true, false, false}, {1280, 501, false, false, false},
                        {900, 700, false, false, true},  {901, 700, false, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    resize(c.width, c.height);
    auto style = window_.get_style_context();
    EXPECT_EQ(style->has_class(css::PHONE), c.phone);
    EXPECT_EQ(style->has_class(css::PORTRAIT), c.portrait);
    EXPECT_EQ(style->has_class(css::TABS_NARROW), c.narrowTabs);
    EXPECT_EQ(phone.matches(), c.phone);
    EXPECT_EQ(WindowMedia::of(label_), &media_);
  }
  EXPECT_EQ(told, (std::vector<bool>{true, false, true, false}));
}

// The larger unit needs both conditions. 1199x800 misses on width and 1280x759 misses on height,
// so both stay at 16; only 1200x760 gives 17.
TEST_F(WindowMediaTest, TheRootUnitGrowsAt1200By760) {
  struct Case {
    int width, height, rootUnit;
  };
  for (const Case& c : {Case{1199, 800, 16}, Case{1200, 760, 17}, Case{1280, 759, 16}}) {
    resize(c.width, c.height);
    EXPECT_EQ(media_.rootUnit(), c.rootUnit);
  }
}

// Drives the global GTK animation setting and waits for the facts to follow. The test ends with
// animations on again.
TEST_F(WindowMediaTest, ReducedMotionFollowsThePlatformsAnimationSetting) {
  auto settings = Gtk::Settings::get_default();
  settings->property_gtk_enable_animations() = false;
  ASSERT_TRUE(pumpUntil([&] { return media_.facts().reducedMotion; }));
  EXPECT_TRUE(window_.get_style_context()->has_class(css::REDUCED_MOTION));
  settings->property_gtk_enable_animations() = true;
  ASSERT_TRUE(pumpUntil([&] { return !media_.facts().reducedMotion; }));
  EXPECT_FALSE(window_.get_style_context()->has_class(css::REDUCED_MOTION));
}

// A widget with no followed window matches nothing, has no media, and keeps the requested input
// mode. Once packed into the page of a 700x900 (portrait) window, the same watch matches at once,
// without pumping. Removing the widget returns it to no match.
TEST_F(WindowMediaTest, AWidgetOutsideAFollowedWindowMatchesNothing) {
  Gtk::Label loose("Nikde");
  MediaWatch watch(loose, PORTRAIT_QUERY);
  EXPECT_FALSE(watch.matches());
  EXPECT_EQ(WindowMedia::of(loose), nullptr);
  EXPECT_EQ(judgeInputMode(loose, InputMode::Decimal), InputMode::Decimal);
  // Put into the window, it follows the window.
  resize(700, 900);
  page_.pack_start(loose, Gtk::PACK_SHRINK);
  EXPECT_TRUE(watch.matches());
  page_.remove(loose);
  EXPECT_FALSE(watch.matches());
}

}  // namespace
