// The overflow watch on a real scrolling region.

#include "ui/overflow.hpp"

#include <gtest/gtest.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/box.h>

#include <algorithm>

#include "kit_fixture.hpp"

using namespace velto::ui;
using velto::testing::drain;

namespace {

// Each test gets a 200 by 300 region holding one box, and changes the box's requested height to
// change how much content there is.
class OverflowTest : public velto::testing::KitWindow {
 protected:
  void SetUp() override {
    // No horizontal scrolling; vertically the region scrolls without a scrollbar of its own, so
    // the viewport stays the full 300 px tall.
    region_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_EXTERNAL);
    region_.set_size_request(200, 300);
    content_.set_size_request(200, 10);
    region_.add(content_);
  }

  void setContentHeight(int height) {
    content_.set_size_request(200, height);
    ASSERT_TRUE(velto::testing::pumpUntil(
        [&] { return region_.get_vadjustment()->get_upper() == std::max(height, 300); }));
    drain();
  }

  void scrollTo(double value) {
    region_.get_vadjustment()->set_value(value);
    drain();
  }

  Gtk::ScrolledWindow region_;
  Gtk::Box content_;
};

TEST_F(OverflowTest, OnePxMoreIsNoOverflowTwoIs) {
  OverflowWatch watch(region_);
  EXPECT_FALSE(watch.overflows());
  EXPECT_FALSE(watch.moreBelow());
  show(region_);
  struct Case {
    int content;
    bool overflows;
  };
  // 301 px is 1 px past the page and still counts as fitting; 302 is the first height that
  // overflows, and 290 checks that the watch falls back.
  for (const Case& c :
       {Case{300, false}, Case{301, false}, Case{302, true}, Case{600, true}, Case{290, false}}) {
    SCOPED_TRACE(c.content);
    setContentHeight(c.content);
    EXPECT_EQ(watch.overflows(), c.overflows);
    EXPECT_EQ(watch.moreBelow(), c.overflows);  // at the top, all of it lies below
  }
}

TEST_F(OverflowTest, MoreBelowEndsWithin1PxOfTheEnd) {
  OverflowWatch watch(region_);
  show(region_);
  setContentHeight(600);
  struct Case {
    double scrolled;
    bool moreBelow;
  };
  for (const Case& c :
       {Case{0, true}, Case{298, true}, Case{299, false}, Case{300, false}, Case{100, true}}) {
    SCOPED_TRACE(c.scrolled);
    scrollTo(c.scrolled);
    EXPECT_TRUE(watch.overflows());
    EXPECT_EQ(watch.moreBelow(), c.moreBelow);
  }
}

TEST_F(OverflowTest, ItTellsOnlyWhenAValueChanged) {
  OverflowWatch watch(region_);
  int told = 0;
  watch.signalChanged().connect([&] { ++told; });
  show(region_);
  setContentHeight(600);
  // Growing to 600 flips overflows and moreBelow together, yet the watch tells only once.
  EXPECT_EQ(told, 1);
  scrollTo(10);
  scrollTo(20);
  EXPECT_EQ(told, 1);
  // Only moreBelow turns false here.
  scrollTo(300);
  EXPECT_EQ(told, 2);
  // Shrinking to 100 clears overflows alone, since moreBelow is already false.
  setContentHeight(100);
  EXPECT_EQ(told, 3);
}

TEST_F(OverflowTest, TheEndFadesOnlyWhileMoreLiesBelow) {
  OverflowWatch watch(region_);
  EndFade fade(region_, watch, color::SHEET);
  show(region_);
  EXPECT_FALSE(fade.fading());
  setContentHeight(600);
  EXPECT_TRUE(fade.fading());
  scrollTo(300);
  EXPECT_FALSE(fade.fading());
}

}  // namespace
