/*
 * Tests the kit's Button in a shown window: heights per size, the loading state and its fixed
 * width, the disabled state with a reason line, the names, roles and states given to
 * accessibility, block width, icon size and colour, and the layout and drawing work the button
 * causes. Each test builds buttons, shows them through KitWindow and reads allocations or
 * accessibility data from control(), the inner GTK button. The Button itself is the column around
 * it that also carries the hidden status line and the reason line. The last two tests count
 * layouts and measure clip rectangles.
 */
#include "ui/button.hpp"

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "kit_fixture.hpp"

using namespace velto::ui;
using velto::testing::accessibleDescription;
using velto::testing::accessibleName;
using velto::testing::accessibleRole;
using velto::testing::accessibleState;
using velto::testing::pressKey;
using velto::testing::relationTargets;

namespace {

class ButtonTest : public velto::testing::KitWindow {};

TEST_F(ButtonTest, EverySizeKeepsItsMinimumHeightAndTouchWidth) {
  struct Case {
    ButtonSize size;
    int height;
  };
  // Heights per size: Sm 48, Md 56, Lg 76, Hero 92 px, each at least 48 px wide; buttons[i]
  // matches cases[i] by index.
  const Case cases[] = {
      {ButtonSize::Sm, 48}, {ButtonSize::Md, 56}, {ButtonSize::Lg, 76}, {ButtonSize::Hero, 92}};
  Button buttons[] = {Button("A", ButtonVariant::Secondary, ButtonSize::Sm),
                      Button("A", ButtonVariant::Secondary, ButtonSize::Md),
                      Button("A", ButtonVariant::Primary, ButtonSize::Lg),
                      Button("A", ButtonVariant::Primary, ButtonSize::Hero)};
  // An icon with no visible text; its accessible label gives it a name.
  Button close;
  close.setIcon(Glyph::X);
  close.setAccessibleLabel("Zavřít");
  show(buttons[0], buttons[1], buttons[2], buttons[3], close);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].height);
    EXPECT_EQ(buttons[i].control().get_allocated_height(), cases[i].height);
    EXPECT_GE(buttons[i].control().get_allocated_width(), 48);
  }
  // Icon-only: no padding, 56 px square.
  EXPECT_EQ(close.control().get_allocated_width(), 56);
  EXPECT_EQ(close.control().get_allocated_height(), 56);
}

// For each pair the idle width must already equal that of a plain button with the longer of the
// two texts, compared by byte length. The button therefore reserves room for both labels, and
// switching to working changes nothing. Both buttons leave box_ at the end of each pass so the
// next pass measures fresh ones.
TEST_F(ButtonTest, WorkingNeverChangesTheWidthWhicheverLabelIsWider) {
  struct Case {
    const char* label;
    const char* working;
  };
  for (const Case& c :
       {Case{"Uložit", "Ukládá se na server"}, Case{"Odeslat hodnocení", "Pracuje"}}) {
    SCOPED_TRACE(c.label);
    Button button(c.label);
    button.setIcon(Glyph::Check);
    button.setLoadingLabel(c.working);
    // The same button as it looks with only the wider text.
    Button wider(std::string(c.label).size() > std::string(c.working).size() ? c.label : c.working);
    wider.setIcon(Glyph::Check);
    show(button, wider);
    const int idle = button.control().get_allocated_width();
    button.setLoading(true);
    velto::testing::drain();
    EXPECT_EQ(button.control().get_allocated_width(), idle);
    button.setLoading(false);
    velto::testing::drain();
    EXPECT_EQ(button.control().get_allocated_width(), idle);
    EXPECT_EQ(idle, wider.control().get_allocated_width());
    box_.remove(button);
    box_.remove(wider);
  }
}

TEST_F(ButtonTest, APressWhileWorkingDoesNothingAndKeepsTheFocus) {
  Button button("Uložit");
  Button other("Jiné");
  int presses = 0;
  button.signalPress().connect([&] { ++presses; });
  show(button, other);
  button.control().grab_focus();

  pressKey(window_, GDK_KEY_space);
  EXPECT_EQ(presses, 1);

  // While working, space, Return and a direct clicked() all produce no press, yet the control
  // keeps the focus and stays sensitive: the press is ignored, not the control disabled.
  button.setLoading(true);
  pressKey(window_, GDK_KEY_space);
  pressKey(window_, GDK_KEY_Return);
  button.control().clicked();
  EXPECT_EQ(presses, 1);
  EXPECT_TRUE(button.control().is_focus());
  EXPECT_TRUE(button.control().get_sensitive());

  button.setLoading(false);
  button.control().clicked();
  EXPECT_EQ(presses, 2);
}

TEST_F(ButtonTest, WorkingIsToldOnAStatusLineThatIsAlwaysThere) {
  Button button("Odeslat");
  show(button);
  const auto& status = button.statusLine();
  // statusLine() returns a const reference; the const_cast gives the non-const widget that the
  // accessibility helpers are called with.
  auto& line = const_cast<a11y::VisuallyHidden&>(status);
  EXPECT_EQ(accessibleRole(line), ATK_ROLE_STATUSBAR);
  EXPECT_EQ(velto::testing::accessibleAttribute(line, "live"), "polite");
  // The line exists and is empty while idle, so a screen reader is already tracking it when the
  // working text appears.
  EXPECT_EQ(status.get_text(), "");
  // It takes no room: the column is as tall as the button.
  EXPECT_EQ(button.get_allocated_height(), button.control().get_allocated_height());

  button.setLoading(true);
  EXPECT_EQ(status.get_text(), "Pracuje se");
  EXPECT_EQ(accessibleName(button.control()), "Pracuje se");
  button.setLoading(false);
  EXPECT_EQ(status.get_text(), "");
  EXPECT_EQ(accessibleName(button.control()), "Odeslat");
}

TEST_F(ButtonTest, DisabledTakesNoPressAndNoFocusAndItsReasonDescribesIt) {
  Button button("Potvrdit start", ButtonVariant::Primary);
  int presses = 0;
  button.signalPress().connect([&] { ++presses; });
  button.setDisabled(true);
  button.setReason("Nejdřív zavolejte další start.");
  show(button);

  button.control().grab_focus();
  EXPECT_FALSE(button.control().is_focus());
  // click may report that it delivered the event; the check fails only if it did and a press also
  // came of it.
  EXPECT_FALSE(velto::testing::click(button.control(), 10, 10) && presses > 0);
  EXPECT_EQ(presses, 0);

  EXPECT_EQ(accessibleDescription(button.control()), "Nejdřív zavolejte další start.");
  // The description relation must point to exactly one target, the reason line's accessible
  // object.
  auto described = relationTargets(button.control(), ATK_RELATION_DESCRIBED_BY);
  ASSERT_EQ(described.size(), 1u);
  EXPECT_EQ(described[0], const_cast<Gtk::Label&>(button.reasonLine()).get_accessible()->gobj());
  // The reason sits 4 px under the button.
  EXPECT_EQ(
      button.reasonLine().get_allocation().get_y() -
          (button.control().get_allocation().get_y() + button.control().get_allocated_height()),
      4);

  // An empty reason removes the relation and hides the line.
  button.setReason("");
  EXPECT_TRUE(relationTargets(button.control(), ATK_RELATION_DESCRIBED_BY).empty());
  EXPECT_FALSE(button.reasonLine().get_visible());
}

TEST_F(ButtonTest, NamesAsAScreenReaderHearsThem) {
  struct Case {
    const char* what;
    const char* label;
    const char* accessibleLabel;
    const char* name;
  };
  const Case cases[] = {
      {"label", "Potvrdit", "", "Potvrdit"},
      {"icon-only with a label", "", "Zavřít", "Zavřít"},
      {"icon-only without one", "", "", ""},
  };
  // An icon-only button without an accessible label gets an empty name; the role is push button in
  // all three cases.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Button button(c.label);
    button.setIcon(Glyph::X);
    if (*c.accessibleLabel) button.setAccessibleLabel(c.accessibleLabel);
    EXPECT_EQ(accessibleName(button.control()), c.name);
    EXPECT_EQ(accessibleRole(button.control()), ATK_ROLE_PUSH_BUTTON);
  }
}

TEST_F(ButtonTest, AToggleReportsWhetherItIsPressed) {
  Button button("Přítomen");
  // setPressed turns the button into a toggle; std::nullopt turns it back into a plain push button
  // with no pressed state.
  button.setPressed(false);
  EXPECT_EQ(accessibleRole(button.control()), ATK_ROLE_TOGGLE_BUTTON);
  EXPECT_FALSE(accessibleState(button.control(), ATK_STATE_PRESSED));
  button.setPressed(true);
  EXPECT_TRUE(accessibleState(button.control(), ATK_STATE_PRESSED));
  EXPECT_TRUE(button.control().get_style_context()->has_class(css::PRESSED));
  button.setPressed(std::nullopt);
  EXPECT_EQ(accessibleRole(button.control()), ATK_ROLE_PUSH_BUTTON);
  EXPECT_FALSE(accessibleState(button.control(), ATK_STATE_PRESSED));
}

TEST_F(ButtonTest, ABlockButtonFillsItsContainerAndAnotherKeepsToItsContent) {
  Button block("Celá šířka", ButtonVariant::Primary);
  block.setBlock(true);
  Button plain("Krátké");
  box_.set_halign(Gtk::ALIGN_FILL);
  show(block, plain);
  // With box_ set to fill, the block button takes the box's whole width while the plain one stays
  // under half.
  EXPECT_EQ(block.control().get_allocated_width(), box_.get_allocated_width());
  EXPECT_LT(plain.control().get_allocated_width(), box_.get_allocated_width() / 2);
}

TEST_F(ButtonTest, TheIconFollowsTheLabelsSizeAndInk) {
  Button button("Uložit", ButtonVariant::Primary);
  button.setIcon(Glyph::Check);
  show(button);
  // 1.25 em of 1.0625 root units at 17 px.
  Icon* icon = nullptr;
  // The icon lies two container levels below the GTK button's child; the first Icon met is taken.
  for (Gtk::Widget* w :
       dynamic_cast<Gtk::Container&>(*button.control().get_child()).get_children()) {
    for (Gtk::Widget* part : dynamic_cast<Gtk::Container&>(*w).get_children()) {
      if (auto* found = dynamic_cast<Icon*>(part); found && !icon) icon = found;
    }
  }
  ASSERT_NE(icon, nullptr);
  // 1.0625 × 17 × 1.25 = 22.578…, so lround gives a 23 px side.
  EXPECT_EQ(icon->side(), static_cast<int>(std::lround(1.0625 * 17 * 1.25)));
  Gdk::RGBA ink = icon->get_style_context()->get_color(icon->get_style_context()->get_state());
  // get_red_u is 16-bit; shifting right by 8 gives the 8-bit channel compared with the token's
  // red.
  EXPECT_EQ(ink.get_red_u() >> 8, color::ON_BLUE.r);
}

// Screens set every button's look again at each change of the device's state
// (a keepalive every five seconds); the same look must not lay the window out
// again, or the frame that shows a real change waits behind that work.
TEST_F(ButtonTest, TheSameLookSetAgainLaysNothingOut) {
  Button call("Zavolat č. 12", ButtonVariant::Primary, ButtonSize::Hero);
  call.setIcon(Glyph::Megaphone);
  call.setLoadingLabel("Volá se");
  call.setReason("Čeká se na porotu.");
  show(call);
  int layouts = 0;
  window_.signal_check_resize().connect([&] { ++layouts; });

  // Every setter is called again with the value it already holds; one frame must pass with no
  // check-resize, and then a real label change must cause one.
  call.setLabel("Zavolat č. 12");
  call.setVariant(ButtonVariant::Primary);
  call.setSize(ButtonSize::Hero);
  call.setIcon(Glyph::Megaphone);
  call.setLoading(false);
  call.setLoadingLabel("Volá se");
  call.setReason("Čeká se na porotu.");
  EXPECT_TRUE(velto::testing::oneFrame(window_));
  EXPECT_EQ(layouts, 0);

  call.setLabel("Zavolat č. 13");
  EXPECT_TRUE(velto::testing::pumpUntil([&] { return layouts > 0; }));
}

}  // namespace

namespace {

// How far a widget's drawing area reaches past its allocation on any side.
int reachPast(Gtk::Widget& widget) {
  // Largest overhang of the clip over the allocation on any of the four sides. Example: allocation
  // x 300, width 200 and clip x 294, width 212 give 6 on the left and 6 on the right, so 6.
  const Gtk::Allocation a = widget.get_allocation();
  const Gtk::Allocation c = widget.get_clip();
  return std::max({a.get_x() - c.get_x(), a.get_y() - c.get_y(),
                   c.get_x() + c.get_width() - a.get_x() - a.get_width(),
                   c.get_y() + c.get_height() - a.get_y() - a.get_height()});
}

// A button's drawing area is what GTK repaints when anything in it changes:
// it holds the focus ring and no more, wherever the button stands, idle or
// working, also after a new label.
TEST_F(ButtonTest, ItsDrawingAreaStaysAroundItWhereverItStands) {
  Button button("Zavolat č. 15", ButtonVariant::Primary, ButtonSize::Hero);
  button.set_margin_start(300);
  button.set_margin_top(200);
  show(button);
  // Focus ring width plus its offset, plus one pixel of slack.
  const int ring = velto::ui::focus::WIDTH + velto::ui::focus::OFFSET + 1;
  const auto expectAround = [&](const char* when) {
    SCOPED_TRACE(when);
    velto::testing::drain();
    // The margins set above keep the button well away from the window's origin, so the clip is
    // measured where it stands.
    ASSERT_GT(button.get_allocation().get_x(), 250);
    for (Gtk::Widget* w :
         {static_cast<Gtk::Widget*>(&button), static_cast<Gtk::Widget*>(&button.control())}) {
      // Both the outer Button and its GTK control are checked; the GObject type name shows which
      // one reached too far.
      EXPECT_LE(reachPast(*w), ring) << G_OBJECT_TYPE_NAME(w->gobj());
    }
  };
  expectAround("idle");
  button.setLabel("Zavolat č. 16 znovu");
  expectAround("after a new label");
  button.setLoading(true);
  expectAround("working");
}

}  // namespace
