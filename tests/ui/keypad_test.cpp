/*
 * Checks how keys map onto the keypad, how each layout places its cells and which code box is
 * marked, first as pure functions and then in a real window on a virtual clock. Key names come
 * from two sources: a character with a physical key name, or a GDK key event. Both must give the
 * same pad key or none. The window tests check flash timing, that presses leave the focus in the
 * field, the code input's box geometry at laptop and phone sizes, and its accessible name,
 * description and invalid state.
 */
#include "ui/keypad.hpp"

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>

#include <optional>
#include <string>
#include <vector>

#include "fakes/virtual_executor.hpp"
#include "kit_fixture.hpp"
#include "ui/code_input.hpp"
#include "ui/keypad_keys.hpp"
#include "ui/layout.hpp"
#include "ui/state_style.hpp"
#include "ui/theme.hpp"

using namespace velto::ui;
using velto::testing::accessibleDescription;
using velto::testing::accessibleName;
using velto::testing::accessibleState;
using velto::testing::drain;
using velto::testing::pumpUntil;

namespace {

// Cases give a character, a physical key name and the expected pad key. The numeric block's
// physical name wins over the character, so "&" on Numpad7 is "7". With no physical name the
// character decides. Period, comma and the numpad decimal all give ",". A bare "Numpad" gives
// nothing.
TEST(KeypadKeys, PhysicalKeysMapToThePadInOrder) {
  struct Case {
    const char* character;
    const char* physical;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"7", "", "7"},
      {"0", "Digit0", "0"},
      {".", "Period", ","},
      {",", "Comma", ","},
      {"", "NumpadDecimal", ","},
      // The numeric block gives its digit whatever the numeric lock made of it.
      {"", "Numpad7", "7"},
      {"&", "Numpad7", "7"},
      {"", "Backspace", "backspace"},
      {"", "Enter", "action"},
      {"", "NumpadEnter", "action"},
      {"a", "KeyA", std::nullopt},
      {"", "Tab", std::nullopt},
      {"", "Numpad", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.character) + "|" + c.physical);
    EXPECT_EQ(keypadKeyFrom(c.character, c.physical), c.expected);
  }
}

// The events carry only the keyval. Numpad keyvals sent with the lock off (KP_Home, KP_Insert,
// KP_Delete, KP_Begin) map to the digit or comma printed on the key: 7, 0, "," and 5.
TEST(KeypadKeys, GdkEventsOfTheNumericBlockWithTheLockOnOrOff) {
  struct Case {
    guint keyval;
    std::optional<std::string> expected;
  };
  for (const Case& c :
       {Case{GDK_KEY_5, "5"}, Case{GDK_KEY_KP_5, "5"}, Case{GDK_KEY_KP_Begin, "5"},
        Case{GDK_KEY_KP_Home, "7"}, Case{GDK_KEY_KP_Insert, "0"}, Case{GDK_KEY_KP_Delete, ","},
        Case{GDK_KEY_KP_Decimal, ","}, Case{GDK_KEY_period, ","}, Case{GDK_KEY_comma, ","},
        Case{GDK_KEY_BackSpace, "backspace"}, Case{GDK_KEY_Return, "action"},
        Case{GDK_KEY_KP_Enter, "action"}, Case{GDK_KEY_a, std::nullopt},
        Case{GDK_KEY_Left, std::nullopt}}) {
    SCOPED_TRACE(gdk_keyval_name(c.keyval));
    GdkEventKey event{};
    event.type = GDK_KEY_PRESS;
    event.keyval = c.keyval;
    EXPECT_EQ(keypadKeyFromEvent(event), c.expected);
  }
}

// Each case gives the key order and the action cell's column, row and span. The action cell is
// always last.
TEST(KeypadLayouts, EachLayoutPlacesItsKeysAndTheWideKey) {
  struct Case {
    KeypadLayout layout;
    std::vector<std::string> order;
    KeypadCell wide;
  };
  const Case cases[] = {
      {KeypadLayout::Grid,
       {"7", "8", "9", "4", "5", "6", "1", "2", "3", ",", "0", "backspace", "action"},
       {"action", 0, 4, 3}},
      {KeypadLayout::Dock,
       {"1", "2", "3", "4", "5", "6", "7", "8", "9", "0", ",", "backspace", "action"},
       {"action", 2, 2, 3}},
      {KeypadLayout::Phone,
       {"1", "2", "3", "backspace", "4", "5", "6", ",", "7", "8", "9", "0", "action"},
       {"action", 0, 3, 4}},
  };
  for (const Case& c : cases) {
    const std::vector<KeypadCell> cells = keypadCells(c.layout, true);
    std::vector<std::string> order;
    for (const KeypadCell& cell : cells) order.push_back(cell.key);
    EXPECT_EQ(order, c.order);
    EXPECT_EQ(cells.back().column, c.wide.column);
    EXPECT_EQ(cells.back().row, c.wide.row);
    EXPECT_EQ(cells.back().span, c.wide.span);
    // Every row is full: no cell is left empty.
    int area = 0;
    for (const KeypadCell& cell : cells) area += cell.span;
    // The spans must fill whole rows. For the grid, twelve single cells plus the action's span of
    // 3 make 15 cells; the phone's span of 4 makes 16.
    EXPECT_EQ(area % keypadColumns(c.layout), 0);
    // Without the comma, exactly one cell fewer is returned.
    EXPECT_EQ(keypadCells(c.layout, false).size(), cells.size() - 1);
  }
}

// markedBox(text, caret, chars, 8) counts code characters before the caret, skipping the dash and
// spaces, and clamps the result to the drawn count and to the last of 8 boxes. "ABCD-EF" with
// caret 5 has four characters before it, so box 4. "ŽŠČŘ-Ď" with caret 6 gives 5 because it counts
// characters, not bytes. With no caret, the box after the last character is marked.
TEST(CodeInputMark, TheMarkedBoxFollowsTheCaretInCharactersOfCode) {
  struct Case {
    const char* name;
    const char* text;
    std::optional<int> caret;
    int chars;
    int expected;
  };
  const Case cases[] = {
      {"five typed, caret at the end", "ABCDE", 5, 5, 5},
      {"all eight typed: the last box", "ABCDEFGH", 8, 8, 7},
      {"a ninth never", "ABCD-EFGHJ", 10, 8, 7},
      {"after the dash counts four", "ABCD-EF", 5, 6, 4},
      {"in the middle", "ABCD-EF", 2, 6, 2},
      {"spaces count nothing", "AB CD", 5, 4, 4},
      {"never past what is drawn", "ABC???", 6, 3, 3},
      {"no caret yet: after the last", "ABC", std::nullopt, 3, 3},
      {"no caret, all typed", "ABCDEFGH", std::nullopt, 8, 7},
      {"empty", "", 0, 0, 0},
      {"characters, not bytes", "ŽŠČŘ-Ď", 6, 5, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(markedBox(c.text, c.caret, c.chars, 8), c.expected);
  }
}

// The keypad's flash timer runs on clock_, so tests advance time by hand.
class KeypadTest : public velto::testing::KitWindow {
 protected:
  Theme theme_{Gdk::Screen::get_default(), ROOT_UNIT_LARGE};
  velto::fakes::VirtualExecutor clock_;
};

TEST_F(KeypadTest, WithoutTheCommaItsCellStaysEmptyAndNoKeyMoves) {
  Keypad with(clock_);
  Keypad without(clock_);
  without.setComma(false);
  show(with, without);
  // The comma's cell stays as an empty placeholder, so "0" and backspace keep the x and width they
  // have on the pad with a comma.
  ASSERT_NE(without.commaCell(), nullptr);
  EXPECT_EQ(without.key(","), nullptr);
  const auto place = [](Gtk::Widget* w) {
    return std::pair{w->get_allocation().get_x(), w->get_allocated_width()};
  };
  EXPECT_EQ(place(without.commaCell()), place(with.key(",")));
  EXPECT_EQ(place(without.key("0")), place(with.key("0")));
  EXPECT_EQ(place(without.key("backspace")), place(with.key("backspace")));
  EXPECT_EQ(accessibleName(*with.key(",")), "Desetinná čárka");
  EXPECT_EQ(accessibleName(*with.key("backspace")), "Smazat");
  EXPECT_EQ(accessibleName(*with.key("action")), "Další");
  // Keys are at least a touch target high.
  EXPECT_GE(with.key("7")->get_allocated_height(), size::TOUCH);
}

TEST_F(KeypadTest, AFlashMovesAtOnceAndLastsItsOwn160Ms) {
  Keypad pad(clock_);
  show(pad);
  const auto lit = [&](const char* key) {
    return pad.key(key)->get_style_context()->has_class(css::KEY_LIT);
  };
  pad.flash("5");
  EXPECT_TRUE(lit("5"));
  // A new flash 100 ms in darkens "5" at once.
  clock_.advance(100);
  pad.flash("6");
  EXPECT_FALSE(lit("5"));
  EXPECT_TRUE(lit("6"));
  // "6" lasts its full KEYPAD_FLASH_MS from its own flash: lit one ms short of it, dark exactly at
  // it.
  clock_.advance(KEYPAD_FLASH_MS - 1);
  EXPECT_TRUE(lit("6"));
  clock_.advance(1);
  EXPECT_FALSE(lit("6"));
  EXPECT_EQ(pad.lit(), std::nullopt);
  pad.flash("action");
  EXPECT_TRUE(lit("action"));
}

TEST_F(KeypadTest, APressOnAKeyLeavesTheFocusInTheField) {
  Gtk::Entry field;
  Keypad pad(clock_);
  std::vector<std::string> keys;
  int actions = 0;
  pad.setOnKey([&](const std::string& k) { keys.push_back(k); });
  pad.setOnAction([&] { ++actions; });
  show(field, pad);
  field.grab_focus();
  ASSERT_TRUE(pumpUntil([&] { return field.is_focus(); }));
  Gtk::Button& seven = *pad.key("7");
  // Real clicks at each button's centre. The action key calls the action callback, not onKey, so
  // keys holds only "7".
  ASSERT_TRUE(velto::testing::click(seven, seven.get_allocated_width() / 2,
                                    seven.get_allocated_height() / 2));
  Gtk::Button& wide = *pad.key("action");
  ASSERT_TRUE(
      velto::testing::click(wide, wide.get_allocated_width() / 2, wide.get_allocated_height() / 2));
  EXPECT_EQ(keys, std::vector<std::string>{"7"});
  EXPECT_EQ(actions, 1);
  EXPECT_TRUE(field.is_focus());
  // Keys cannot take focus, which is why the entry keeps it.
  EXPECT_FALSE(seven.get_can_focus());

  // Disabled, no key takes a press.
  pad.setDisabled(true);
  // The click still lands, since click returns true, but a disabled pad does not call onKey.
  ASSERT_TRUE(velto::testing::click(seven, seven.get_allocated_width() / 2,
                                    seven.get_allocated_height() / 2));
  EXPECT_EQ(keys.size(), 1u);
  EXPECT_TRUE(field.is_focus());
}

TEST_F(KeypadTest, CodeInputMarksTheBoxUnderTheCaretOfItsRealField) {
  CodeInput code("Kód pro spárování");
  Gtk::Button elsewhere("Jinam");
  code.set_size_request(520, -1);
  show(code, elsewhere);
  elsewhere.grab_focus();
  EXPECT_EQ(code.marked(), std::nullopt);  // no focus, no mark
  code.entry().grab_focus();
  ASSERT_TRUE(pumpUntil([&] { return code.entry().is_focus(); }));
  EXPECT_EQ(code.marked(), 0);

  // The entry shows the dash while setChars gives the six code characters. Caret 5 lies just after
  // the dash, so four characters precede it: box 4.
  code.entry().set_text("ABCD-EF");
  code.setChars("ABCDEF");
  code.entry().set_position(5);
  drain();
  EXPECT_EQ(code.marked(), 4);
  // -1 puts the caret at the end, after all six characters: box 6.
  code.entry().set_position(-1);
  EXPECT_EQ(code.marked(), 6);

  // Boxes share the width up to 54 px, with a dash after the fourth.
  const std::vector<Gdk::Rectangle> boxes = code.boxRects();
  ASSERT_EQ(boxes.size(), 8u);
  EXPECT_LE(boxes[0].get_width(), 54);
  EXPECT_EQ(boxes[0].get_height(), 72);
  // Neighbouring boxes step by their width plus a 6 px gap. Across the dash the step is gap + 14
  // px dash + gap, e.g. 54 + 26 = 80 px with 54 px boxes.
  EXPECT_EQ(boxes[1].get_x() - boxes[0].get_x(), boxes[0].get_width() + 6);
  EXPECT_EQ(boxes[4].get_x() - boxes[3].get_x(), boxes[0].get_width() + 6 + 14 + 6);
}

// The parts stand 8 px apart, and the error's line 4 px under whatever is
// above it, the hint or the boxes.
TEST_F(KeypadTest, CodeInputPullsItsErrorLine4PxUp) {
  CodeInput code("Kód pro spárování");
  code.set_size_request(520, -1);
  code.setError("Kód má osm znaků.");
  show(code);
  const auto top = [&](const Gtk::Widget& part) {
    int x = 0;
    int y = 0;
    const_cast<Gtk::Widget&>(part).translate_coordinates(code, 0, 0, x, y);
    return y;
  };
  const auto bottom = [&](const Gtk::Widget& part) {
    return top(part) + part.get_allocated_height();
  };
  for (const char* hint : {"Najdete ho na tabuli.", ""}) {
    SCOPED_TRACE(hint);
    code.setHint(hint);
    // With an empty hint no hint label is mapped, and the error sits under the field itself.
    const bool hinted = hint[0] != '\0';
    const Gtk::Widget& above =
        hinted ? static_cast<const Gtk::Widget&>(code.hintLabel()) : code.field();
    // Laid out again: as high as it asks to be now.
    ASSERT_TRUE(pumpUntil([&] {
      int minimum = 0;
      int natural = 0;
      // The wait ends once the allocated height equals the natural height for the current width,
      // i.e. the layout has caught up with the hint change.
      code.get_preferred_height_for_width(code.get_allocated_width(), minimum, natural);
      return code.hintLabel().get_mapped() == hinted && code.get_allocated_height() == natural;
    }));
    drain();
    if (hinted) EXPECT_EQ(top(code.hintLabel()) - bottom(code.field()), 8);
    EXPECT_EQ(top(code.errorLine()) - bottom(above), 4);
  }
}

// On a phone the boxes are 52 px high and 4 px apart with an 8 px dash, and
// they follow the window as it turns into one and back.
TEST_F(KeypadTest, CodeInputBoxesFollowThePhoneQuery) {
  velto::ui::WindowMedia media(window_, window_);
  CodeInput code("Kód pro spárování");
  code.set_size_request(360, -1);
  show(code);
  struct Case {
    int width, height;
    int boxHeight, gap, dash;
  };
  // 844×390 is a landscape phone and still gets the 52 px boxes. The last case shows the boxes go
  // back to 72 px.
  for (const Case& c : {Case{800, 600, 72, 6, 14}, Case{390, 700, 52, 4, 8},
                        Case{844, 390, 52, 4, 8}, Case{800, 600, 72, 6, 14}}) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    window_.resize(c.width, c.height);
    // Room for the marked box's 3 px ring above and below.
    ASSERT_TRUE(pumpUntil([&] {
      return code.boxRects().front().get_height() == c.boxHeight &&
             code.field().get_allocated_height() == c.boxHeight + 6;
    }));
    // The phone query matches exactly in the 52 px cases.
    EXPECT_EQ(media.matches(PHONE_QUERY), c.boxHeight == 52);
    const std::vector<Gdk::Rectangle> boxes = code.boxRects();
    ASSERT_EQ(boxes.size(), 8u);
    const int w = boxes[0].get_width();
    EXPECT_EQ(boxes[1].get_x() - boxes[0].get_x(), w + c.gap);
    EXPECT_EQ(boxes[4].get_x() - boxes[3].get_x(), w + c.gap + c.dash + c.gap);
    EXPECT_EQ(boxes[7].get_height(), c.boxHeight);
  }
}

TEST_F(KeypadTest, CodeInputFieldIsInvalidAndDescribedOnlyWhileAnErrorStands) {
  struct Case {
    const char* hint;
    const char* error;
    const char* description;
    bool invalid;
  };
  // The cases run in order on one input, so each starts from the previous case's hint and error.
  // The description joins the hint and the error with a space.
  const Case cases[] = {
      {"", "", "", false},
      {"", "Kód má osm znaků.", "Kód má osm znaků.", true},
      {"Najdete ho na tabuli.", "Kód má osm znaků.", "Najdete ho na tabuli. Kód má osm znaků.",
       true},
      // The error taken back: only the hint is read again.
      {"Najdete ho na tabuli.", "", "Najdete ho na tabuli.", false},
      {"", "", "", false},
  };
  CodeInput code("Kód pro spárování");
  show(code);
  EXPECT_EQ(accessibleName(code.entry()), "Kód pro spárování");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.hint) + " | " + c.error);
    code.setHint(c.hint);
    code.setError(c.error);
    EXPECT_EQ(accessibleDescription(code.entry()), c.description);
    EXPECT_EQ(accessibleState(code.entry(), ATK_STATE_INVALID_ENTRY), c.invalid);
  }
}

}  // namespace
