/*
 * Checks the pure helpers behind the debug screen: the title saying whom the device acts as, the
 * two picker lists it can act from, and how an acting value splits back into a function or a
 * station place. Each test feeds literal values and compares them with the exact Czech text or
 * option the helpers return.
 */
#include <gtest/gtest.h>

#include "screens/debug/debug_logic.hpp"

using namespace velto;
using namespace velto::screens::debug;

namespace {

// When the first member of ActingAs is false, the title stays plain whatever the value. When it is
// true, a missing or empty value gives the read-only suffix, and a known function or station text
// gets its Czech label.
TEST(DebugWho, SaysWhomTheDeviceActsAs) {
  struct Case {
    ActingAs acting;
    std::string who;
  };
  const std::vector<Case> cases{
      {{false, std::nullopt}, "Debug"},
      {{false, "checkin"}, "Debug"},
      {{true, std::nullopt}, "Debug · jen čte"},
      {{true, ""}, "Debug · jen čte"},
      {{true, "moderator"}, "Debug · jedná jako Moderátor"},
      {{true, "checkin"}, "Debug · jedná jako Prezence"},
      {{true, "station:1:plus:2"}, "Debug · jedná jako Stůl 1 · Plusový porotce 2"},
      {{true, "station:3:tech:1"}, "Debug · jedná jako Stůl 3 · Technický porotce 1"},
      // A text the labels do not know is shown as it is.
      {{true, "station:1:chief:1"}, "Debug · jedná jako station:1:chief:1"},
  };
  for (const auto& c : cases) {
    // The streamed value names the failing case, because the loop gives no index of its own.
    EXPECT_EQ(debugWho(c.acting), c.who) << c.acting.value.value_or("(none)");
  }
}

TEST(DebugPickerOptions, FunctionsInOrderAndPlacesByActAs) {
  const auto functions = functionOptions();
  ASSERT_EQ(functions.size(), 4u);
  EXPECT_EQ(functions[0], (PickerOption{"moderator", "Moderátor"}));
  EXPECT_EQ(functions[1], (PickerOption{"head_judge", "Předseda poroty"}));
  EXPECT_EQ(functions[2], (PickerOption{"checkin", "Prezence"}));
  EXPECT_EQ(functions[3], (PickerOption{"it", "IT"}));

  // Each station is given as table, seat kind and position. It becomes a value of the form
  // station:table:kind:position with a matching label, and an empty list gives no options.
  const auto places = placeOptions({{1, "plus", 2}, {1, "tech", 1}});
  ASSERT_EQ(places.size(), 2u);
  EXPECT_EQ(places[0], (PickerOption{"station:1:plus:2", "Stůl 1 · Plusový porotce 2"}));
  EXPECT_EQ(places[1].value, "station:1:tech:1");
  EXPECT_TRUE(placeOptions({}).empty());
}

TEST(DebugActedRole, APlaceHasNoFunctionAndAFunctionNoStation) {
  // A station text yields an empty function and a station parsed into table and seat kind. A
  // function text is kept whole and yields no station.
  const auto place = actedRole("station:2:tech:1");
  EXPECT_EQ(place.function, std::string());
  ASSERT_TRUE(place.station);
  EXPECT_EQ(place.station->table, 2);
  EXPECT_EQ(place.station->seat_kind, "tech");
  const auto function = actedRole("head_judge");
  EXPECT_EQ(function.function, "head_judge");
  EXPECT_FALSE(function.station);
}

}  // namespace
