// Segmented and Tabs: the keyboard rules, the Tab order and what is read.

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/label.h>
#include <gtkmm/scrollbar.h>
#include <gtkmm/scrolledwindow.h>

#include <string>
#include <vector>

#include "kit_fixture.hpp"
#include "ui/layout.hpp"
#include "ui/segmented.hpp"

using namespace velto::ui;
using velto::testing::accessibleName;
using velto::testing::accessibleRole;
using velto::testing::accessibleState;
using velto::testing::pressKey;

namespace {

// Fixture for the Segmented and Tabs tests, built on KitWindow, whose window_, box_ and show() the
// tests use; its static helpers read state off the option buttons a group hands out.
class GroupsTest : public velto::testing::KitWindow {
 protected:
  // Three options with values a, b and c, read as A, B and C; only the third carries a glyph, so
  // mixed icon and no-icon options are covered.
  static std::vector<SegmentedOption> abc() {
    return {{"a", "A", {}}, {"b", "B", {}}, {"c", "C", Glyph::List}};
  }

  // Gives the index of the option holding keyboard focus, or -1 when none does; -1 never equals an
  // expected index, so lost focus fails the check.
  static int focused(const std::vector<GroupOption*>& options) {
    for (std::size_t i = 0; i < options.size(); ++i) {
      if (options[i]->is_focus()) return static_cast<int>(i);
    }
    return -1;
  }

  // Counts the options that can take focus; the group's Tab rule expects exactly 1, the chosen
  // option, so Tab enters and leaves the group in a single stop.
  static int inTabOrder(const std::vector<GroupOption*>& options) {
    int count = 0;
    for (GroupOption* o : options) count += o->get_can_focus() ? 1 : 0;
    return count;
  }
};

TEST_F(GroupsTest, SegmentedArrowsChooseAndFocusWrappingAround) {
  Segmented group("Písmena", abc(), "c");
  std::vector<std::string> changes;
  group.signalChanged().connect([&](std::string v) { changes.push_back(v); });
  show(group);
  auto options = group.optionButtons();
  // Key presses go to the window and reach whatever has focus, so focus must start on the chosen
  // option, c.
  options[2]->grab_focus();

  struct Step {
    unsigned key;
    const char* value;
    int focus;
  };
  // Traced from c at index 2: Right wraps to a (0), Left wraps back to c (2), Down moves on to a
  // (0) and then b (1), Up moves back to a (0) and wraps to c (2). Down acts as Right and Up as
  // Left.
  const Step steps[] = {{GDK_KEY_Right, "a", 0}, {GDK_KEY_Left, "c", 2}, {GDK_KEY_Down, "a", 0},
                        {GDK_KEY_Down, "b", 1},  {GDK_KEY_Up, "a", 0},   {GDK_KEY_Up, "c", 2}};
  for (const Step& step : steps) {
    pressKey(window_, step.key);
    EXPECT_EQ(group.value(), step.value);
    EXPECT_EQ(focused(options), step.focus);
    EXPECT_EQ(inTabOrder(options), 1);
    EXPECT_TRUE(options[step.focus]->get_can_focus());
  }
  // Every step changes the value, so the signal fires once per key with the new value: six keys,
  // six entries in step order.
  EXPECT_EQ(changes, (std::vector<std::string>{"a", "c", "a", "b", "a", "c"}));
}

TEST_F(GroupsTest, SegmentedIsARadioGroupWhoseChosenOptionIsChecked) {
  Segmented group("Kdo posouvá", abc(), "b");
  show(group);
  // The group reads as a grouping named by its title, and its options as radio buttons of which
  // only the chosen "b", index 1, is checked; each option is also at least 48 px in both
  // directions.
  EXPECT_EQ(accessibleRole(group), ATK_ROLE_GROUPING);
  EXPECT_EQ(accessibleName(group), "Kdo posouvá");
  auto options = group.optionButtons();
  for (std::size_t i = 0; i < options.size(); ++i) {
    EXPECT_EQ(accessibleRole(*options[i]), ATK_ROLE_RADIO_BUTTON);
    EXPECT_EQ(accessibleState(*options[i], ATK_STATE_CHECKED), i == 1);
    EXPECT_GE(options[i]->get_allocated_height(), 48);
    EXPECT_GE(options[i]->get_allocated_width(), 48);
  }
  // An option's accessible name comes from its label, "C", not from its value "c".
  EXPECT_EQ(accessibleName(*options[2]), "C");
}

TEST_F(GroupsTest, SegmentedOptionsUnderNewWordsKeepTheirButtonsAndTheFocus) {
  Segmented group("Písmena", abc(), "b");
  show(group);
  const auto before = group.optionButtons();
  before[1]->grab_focus();
  group.setOptions({{"a", "A", {}}, {"b", "Bé", Glyph::Check}, {"c", "C", Glyph::List}});
  // Same values in the same order keep the very same button objects, compared as pointers, so
  // focus survives and only the label changes; ASSERT stops here because the next checks use these
  // pointers.
  ASSERT_EQ(group.optionButtons(), before);
  EXPECT_TRUE(before[1]->is_focus());
  EXPECT_EQ(accessibleName(*before[1]), "Bé");
  // Other options are other buttons.
  group.setOptions({{"a", "A", {}}, {"d", "D", {}}});
  // Values that differ (d instead of b and c) give a different set of buttons, two here.
  ASSERT_EQ(group.optionButtons().size(), 2u);
  EXPECT_EQ(accessibleName(*group.optionButtons()[1]), "D");
}

TEST_F(GroupsTest, SegmentedTapChoosesAndDisabledIsInert) {
  Segmented group("Písmena", abc(), "a");
  std::vector<std::string> changes;
  group.signalChanged().connect([&](std::string v) { changes.push_back(v); });
  show(group);
  auto options = group.optionButtons();
  // A real click at 10, 10 inside the second option; the helper returns true when the click was
  // delivered.
  ASSERT_TRUE(velto::testing::click(*options[1], 10, 10));
  EXPECT_EQ(group.value(), "b");

  group.setDisabled(true);
  // With the group disabled, clicked() emitted directly still changes neither the value nor the
  // signal list, which holds only the earlier "b".
  options[1]->clicked();
  options[2]->clicked();
  EXPECT_EQ(group.value(), "b");
  EXPECT_EQ(changes, std::vector<std::string>{"b"});
  for (GroupOption* o : options) EXPECT_FALSE(o->get_sensitive());
}

// With an empty value no option is chosen, yet the first one is the single Tab stop; this holds
// even before the group is shown.
TEST_F(GroupsTest, WithNothingChosenTheFirstOptionIsTheTabStop) {
  Segmented group("Písmena", abc(), "");
  auto options = group.optionButtons();
  EXPECT_TRUE(options[0]->get_can_focus());
  EXPECT_EQ(inTabOrder(options), 1);
}

class TabsTest : public GroupsTest {
 protected:
  // Five tabs with ids "1" to "5", so a step's id maps to its index as id minus 1.
  static std::vector<TabItem> five() {
    return {{"1", "Průběh", {}},
            {"2", "Prezence", {}},
            {"3", "Zařízení", {}},
            {"4", "Kódy", {}},
            {"5", "Záznam", {}}};
  }
};

TEST_F(TabsTest, KeysMoveTheSelectionAndTheFocus) {
  Tabs tabs("Části", five(), "1");
  Gtk::Label content("Obsah");
  tabs.setContent(content);
  show(tabs);
  auto buttons = tabs.tabButtons();
  buttons[0]->grab_focus();

  struct Step {
    unsigned key;
    const char* value;
  };
  // Traced from tab 1: End goes to 5, Home to 1, End to 5, Right from the last wraps to 1, Left
  // from the first wraps to 5, Left again gives 4.
  const Step steps[] = {{GDK_KEY_End, "5"},   {GDK_KEY_Home, "1"}, {GDK_KEY_End, "5"},
                        {GDK_KEY_Right, "1"}, {GDK_KEY_Left, "5"}, {GDK_KEY_Left, "4"}};
  for (const Step& step : steps) {
    pressKey(window_, step.key);
    EXPECT_EQ(tabs.value(), step.value);
    const int index = std::stoi(step.value) - 1;
    EXPECT_EQ(focused(buttons), index);
    EXPECT_EQ(inTabOrder(buttons), 1);
    // Tabs mark the current one as selected, where Segmented marks its option checked.
    EXPECT_TRUE(accessibleState(*buttons[index], ATK_STATE_SELECTED));
  }
}

TEST_F(TabsTest, ThePanelNamesItsTabAndTheTabItsPanel) {
  Tabs tabs("Části", five(), "2");
  Gtk::Label content("Obsah");
  tabs.setContent(content);
  show(tabs);
  auto buttons = tabs.tabButtons();
  // Value "2" selects index 1: the panel is labelled by that tab and named "Prezence", and the tab
  // names the panel as the one it controls; targets are compared as AtkObject pointers.
  EXPECT_EQ(accessibleRole(tabs.list()), ATK_ROLE_PAGE_TAB_LIST);
  EXPECT_EQ(accessibleName(tabs.list()), "Části");
  EXPECT_EQ(accessibleRole(*buttons[1]), ATK_ROLE_PAGE_TAB);
  auto labelledBy = velto::testing::relationTargets(tabs.panel(), ATK_RELATION_LABELLED_BY);
  ASSERT_EQ(labelledBy.size(), 1u);
  EXPECT_EQ(labelledBy[0], buttons[1]->get_accessible()->gobj());
  EXPECT_EQ(accessibleName(tabs.panel()), "Prezence");
  auto controls = velto::testing::relationTargets(*buttons[1], ATK_RELATION_CONTROLLER_FOR);
  ASSERT_EQ(controls.size(), 1u);
  EXPECT_EQ(controls[0], tabs.panel().get_accessible()->gobj());
  // The panel is a Tab stop of its own, so a long one can be scrolled.
  EXPECT_TRUE(tabs.panel().get_can_focus());

  // Changing the value moves the panel's single labelled-by target to the newly selected tab.
  tabs.setValue("4");
  labelledBy = velto::testing::relationTargets(tabs.panel(), ATK_RELATION_LABELLED_BY);
  ASSERT_EQ(labelledBy.size(), 1u);
  EXPECT_EQ(labelledBy[0], buttons[3]->get_accessible()->gobj());
}

TEST_F(TabsTest, AtTheBottomTheListIsDrawnLastButReadFirst) {
  std::vector<TabItem> items{{"a", "Průběh", Glyph::ListChecks}, {"b", "Zařízení", Glyph::Users}};
  Tabs tabs("Části", items, "a", TabsPlacement::Bottom);
  Gtk::Label content("Obsah");
  tabs.setContent(content);
  tabs.set_size_request(360, 300);
  show(tabs);
  // With Bottom placement the list is laid out below the panel (larger y) but is the first
  // accessible child, so it is read before the panel.
  EXPECT_GT(tabs.list().get_allocation().get_y(), tabs.panel().get_allocation().get_y());
  AtkObject* first = atk_object_ref_accessible_child(tabs.get_accessible()->gobj(), 0);
  EXPECT_EQ(first, tabs.list().get_accessible()->gobj());
  // atk_object_ref_accessible_child returns a new reference, released here.
  g_object_unref(first);
  auto buttons = tabs.tabButtons();
  for (GroupOption* b : buttons) {
    EXPECT_GE(b->get_allocated_height(), 60);
    // The 360 px width split into two equal cells gives 180 each.
    EXPECT_EQ(b->get_allocated_width(), 180);  // equal cells filling the width
  }
}

TEST_F(TabsTest, TopTabsAreAtLeast56PxAndTheirPanelBegins16PxBelow) {
  Tabs tabs("Části", five(), "1");
  Gtk::Label content("Obsah");
  tabs.setContent(content);
  show(tabs);
  for (GroupOption* b : tabs.tabButtons()) EXPECT_GE(b->get_allocated_height(), 56);
  // The list scrolls sideways inside the first child.
  const Gtk::Allocation list = tabs.get_children()[0]->get_allocation();
  // The list sits in a sideways scroller that is the first child, so its bottom edge is measured
  // there; for a row at y 0, 56 tall, the panel must start at 72.
  EXPECT_EQ(tabs.panel().get_allocation().get_y() - (list.get_y() + list.get_height()), 16);
}

// A row too wide for its place scrolls sideways and says so with a bar in
// sight under it; the selected tab, and the one the keys move to, are shown.
TEST_F(TabsTest, ARowTooWideShowsItsBarAndKeepsTheSelectedTabInSight) {
  Tabs tabs("Části", five(), "5");
  Gtk::Label content("Obsah");
  tabs.setContent(content);
  // Filling the box lets the tabs follow the window's width.
  box_.set_halign(Gtk::ALIGN_FILL);
  window_.set_default_size(1000, 300);
  show(tabs);
  auto* row = dynamic_cast<Gtk::ScrolledWindow*>(tabs.get_children()[0]);
  ASSERT_NE(row, nullptr);
  const auto barShown = [&] {
    // The bar counts as shown only when it is both a visible child and mapped.
    return row->get_hscrollbar()->get_child_visible() && row->get_hscrollbar()->get_mapped();
  };
  // Tab 5 starts selected; at 1000 px all five fit and the bar must go away, given a longer limit.
  ASSERT_TRUE(velto::testing::pumpUntil([&] { return tabs.get_allocated_width() == 1000; }));
  // Once laid out at that width, the row fits and shows no bar.
  EXPECT_TRUE(velto::testing::pumpUntil([&] { return !barShown(); }, 2000));

  window_.resize(200, 300);
  ASSERT_TRUE(velto::testing::pumpUntil([&] { return tabs.get_allocated_width() <= 200; }));
  velto::testing::drain();
  EXPECT_TRUE(barShown());
  const auto inSight = [&](int index) {
    auto adjustment = row->get_hadjustment();
    const Gtk::Allocation tab = tabs.tabButtons()[index]->get_allocation();
    // A tab is in sight when it lies wholly inside the visible part of the row; the half pixel
    // allows for the adjustment's fractional values against integer allocations.
    return tab.get_x() >= adjustment->get_value() - 0.5 &&
           tab.get_x() + tab.get_width() <=
               adjustment->get_value() + adjustment->get_page_size() + 0.5;
  };
  EXPECT_TRUE(velto::testing::pumpUntil([&] { return inSight(4); }));
  // At 200 px the row scrolls to the selected last tab, leaving the first out of sight; Home then
  // selects tab 1 and the scroll follows it.
  EXPECT_FALSE(inSight(0));
  tabs.tabButtons()[4]->grab_focus();
  pressKey(window_, GDK_KEY_Home);
  EXPECT_TRUE(velto::testing::pumpUntil([&] { return inSight(0); }));
  EXPECT_FALSE(inSight(4));
}

// A count and an alert change in place: the same tab, still focused, with
// its badge, its tone and its spoken name following the item.
TEST_F(TabsTest, ABadgeFollowsItsCountAndIsSaidOnlyInTheTabsName) {
  auto items = five();
  // No tone is set here, yet the badge carries the err class; the spoken text replaces the tab's
  // name while the badge is shown.
  items[1].badge = 3;
  items[1].spoken = "Prezence, k řešení 3";
  Tabs tabs("Části", items, "2");
  Gtk::Label content("Obsah");
  tabs.setContent(content);
  show(tabs);
  auto buttons = tabs.tabButtons();
  const Gtk::Label& badge = tabs.badgeOf(1);
  EXPECT_TRUE(badge.get_visible());
  EXPECT_TRUE(badge.get_mapped());
  EXPECT_EQ(badge.get_text(), "3");
  EXPECT_TRUE(badge.get_style_context()->has_class(toneClass(Tone::Err)));
  EXPECT_EQ(accessibleName(*buttons[1]), "Prezence, k řešení 3");
  // The badge's number is no child a screen reader reads on its own.
  EXPECT_EQ(atk_object_get_n_accessible_children(buttons[1]->get_accessible()->gobj()), 0);
  // Tabs without a count show no badge and keep their plain label as name.
  for (std::size_t i : {0u, 2u, 3u, 4u}) EXPECT_FALSE(tabs.badgeOf(i).get_visible());
  EXPECT_EQ(accessibleName(*buttons[0]), "Průběh");

  struct Step {
    std::int64_t count;
    Tone tone;
    const char* spoken;
    bool shown;
  };
  // A count of 12 in warn, then 0, which hides the badge, drops both tone classes and falls back
  // to the plain name, then 1 in err.
  const Step steps[] = {{12, Tone::Warn, "Prezence, ke schválení 12", true},
                        {0, Tone::Warn, "", false},
                        {1, Tone::Err, "Prezence, k řešení 1", true}};
  buttons[1]->grab_focus();
  for (const Step& step : steps) {
    items[1].badge = step.count;
    items[1].badgeTone = step.tone;
    items[1].spoken = step.spoken;
    tabs.setItems(items);
    velto::testing::drain();
    // With the ids unchanged setItems keeps the same buttons and the focus, and updates the badge
    // in place.
    EXPECT_EQ(tabs.tabButtons(), buttons);
    EXPECT_TRUE(buttons[1]->is_focus());
    EXPECT_EQ(tabs.badgeOf(1).get_visible(), step.shown) << step.count;
    if (step.shown) EXPECT_EQ(tabs.badgeOf(1).get_text(), std::to_string(step.count));
    const auto style = tabs.badgeOf(1).get_style_context();
    EXPECT_EQ(style->has_class(toneClass(Tone::Warn)), step.shown && step.tone == Tone::Warn);
    EXPECT_EQ(style->has_class(toneClass(Tone::Err)), step.shown && step.tone == Tone::Err);
    EXPECT_EQ(accessibleName(*buttons[1]), step.shown ? step.spoken : "Prezence");
  }
  // New ids make new tabs.
  items.pop_back();
  // Dropping the last id removes its tab, leaving four.
  tabs.setItems(items);
  EXPECT_EQ(tabs.tabButtons().size(), 4u);
}

TEST_F(TabsTest, AnAlertIsAnErrMarkWhoseWordsHideWhereTabsTightenButAreStillRead) {
  // WindowMedia watches the window; TABS_NARROW_QUERY does not match at 1000 px but does at 800
  // px.
  WindowMedia media(window_, box_);
  box_.set_halign(Gtk::ALIGN_FILL);
  window_.set_default_size(1000, 300);
  auto items = five();
  items[2].alert = true;
  items[2].alertWords = "řetěz přerušen";
  Tabs tabs("Části", items, "1");
  Gtk::Label content("Obsah");
  tabs.setContent(content);
  show(tabs);
  auto buttons = tabs.tabButtons();
  ASSERT_TRUE(velto::testing::pumpUntil([&] { return !media.matches(TABS_NARROW_QUERY); }));
  const Icon& mark = tabs.alertIconOf(2);
  const Gtk::Label& words = tabs.alertWordsOf(2);
  EXPECT_TRUE(mark.get_visible());
  EXPECT_EQ(mark.glyph(), Glyph::CircleX);
  EXPECT_TRUE(words.get_visible());
  EXPECT_EQ(words.get_text(), "řetěz přerušen");
  // Both in the err colour, whatever the tab's own ink.
  for (const Gtk::Widget* part :
       {static_cast<const Gtk::Widget*>(&mark), static_cast<const Gtk::Widget*>(&words)}) {
    const Gdk::RGBA ink = part->get_style_context()->get_color(Gtk::STATE_FLAG_NORMAL);
    // get_red() and the others run 0 to 1, so they are scaled to 0–255 to compare with tone::ERR;
    // a difference of 1 absorbs rounding.
    EXPECT_NEAR(ink.get_red() * 255, tone::ERR.ink.r, 1);
    EXPECT_NEAR(ink.get_green() * 255, tone::ERR.ink.g, 1);
    EXPECT_NEAR(ink.get_blue() * 255, tone::ERR.ink.b, 1);
  }
  // The name is the label, a comma and the alert's words.
  EXPECT_EQ(accessibleName(*buttons[2]), "Zařízení, řetěz přerušen");
  EXPECT_FALSE(tabs.alertIconOf(1).get_visible());

  window_.resize(800, 300);
  ASSERT_TRUE(velto::testing::pumpUntil([&] { return media.matches(TABS_NARROW_QUERY); }));
  velto::testing::drain();
  EXPECT_TRUE(mark.get_visible());
  // Narrow, the words are hidden but still read in the tab's name; the mark stays.
  EXPECT_FALSE(words.get_visible());
  EXPECT_EQ(accessibleName(*buttons[2]), "Zařízení, řetěz přerušen");

  items[2].alert = false;
  tabs.setItems(items);
  // Clearing the alert hides the mark and returns the name to the plain label.
  EXPECT_FALSE(mark.get_visible());
  EXPECT_EQ(accessibleName(*buttons[2]), "Zařízení");
}

// In a phone's bar the count sits on the icon's upper right corner and an
// alert turns the icon itself into the err mark, with no words.
TEST_F(TabsTest, InABottomBarTheBadgeSitsOnTheIconAndAnAlertTakesTheIconsPlace) {
  std::vector<TabItem> items{{"a", "Přehled", Glyph::Eye},
                             {"b", "Zařízení", Glyph::TabletSmartphone},
                             {"c", "Log", Glyph::ScrollText}};
  items[1].badge = 2;
  items[1].badgeTone = Tone::Warn;
  items[2].alert = true;
  items[2].alertWords = "řetěz přerušen";
  Tabs tabs("Části", items, "a", TabsPlacement::Bottom);
  Gtk::Label content("Obsah");
  tabs.setContent(content);
  tabs.set_size_request(390, 300);
  show(tabs);
  const Gtk::Label& badge = tabs.badgeOf(1);
  ASSERT_TRUE(badge.get_mapped());
  int bx = 0, by = 0, ix = 0, iy = 0;
  const Icon* icon = tabs.iconOf(1);
  ASSERT_NE(icon, nullptr);
  // translate_coordinates is not const, hence the casts; both positions are taken relative to the
  // tab button.
  const_cast<Gtk::Label&>(badge).translate_coordinates(*tabs.tabButtons()[1], 0, 0, bx, by);
  const_cast<Icon*>(icon)->translate_coordinates(*tabs.tabButtons()[1], 0, 0, ix, iy);
  const int iconRight = ix + icon->get_allocated_width();
  // Over the icon's corner: across its right edge, level with its top.
  EXPECT_LT(bx, iconRight);
  EXPECT_GT(bx + badge.get_allocated_width(), iconRight);
  EXPECT_LE(by, iy + 2);
  EXPECT_GT(by + badge.get_allocated_height(), iy);
  EXPECT_TRUE(badge.get_style_context()->has_class(toneClass(Tone::Warn)));

  const Icon* log = tabs.iconOf(2);
  ASSERT_NE(log, nullptr);
  // In the bottom bar the alert turns the tab's own icon into the err mark with the TAB_ALERT
  // class, and the separate mark and words stay hidden.
  EXPECT_EQ(log->glyph(), Glyph::CircleX);
  EXPECT_TRUE(log->get_style_context()->has_class(css::TAB_ALERT));
  EXPECT_FALSE(tabs.alertWordsOf(2).get_visible());
  EXPECT_FALSE(tabs.alertIconOf(2).get_visible());
  EXPECT_EQ(accessibleName(*tabs.tabButtons()[2]), "Log, řetěz přerušen");
  items[2].alert = false;
  tabs.setItems(items);
  // The same Icon object returns to its own glyph once the alert is cleared.
  EXPECT_EQ(log->glyph(), Glyph::ScrollText);
  EXPECT_FALSE(log->get_style_context()->has_class(css::TAB_ALERT));
}

}  // namespace
