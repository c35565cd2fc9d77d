/*
 * Checks the shared label tables and the lookups built on them. Lookups match whole keys only and
 * return unknown keys unchanged. Seats and stations are named from their kind word and numbers. A
 * device's role prefers its station over its function, and fleet picker labels append the roles a
 * device holds elsewhere. Device state is derived from revocation and online status, and every
 * state has its word.
 */
#include "shared/live/labels.hpp"

#include <gtest/gtest.h>

#include <set>

using namespace velto::shared;

namespace {

// Each table is put into a set of keys. A duplicate key would make the set smaller than the table.
TEST(Labels, TablesHoldOneRowPerKey) {
  const auto unique = [](std::span<const LabelRow> table) {
    std::set<std::string_view> keys;
    for (const auto& row : table) keys.insert(row.key);
    return keys.size() == table.size();
  };
  EXPECT_TRUE(unique(DEVICE_FUNCTION_LABELS));
  EXPECT_TRUE(unique(STATION_KIND_LABELS));
  EXPECT_TRUE(unique(DEVICE_STATE_LABELS));
  EXPECT_TRUE(unique(EVENT_LABELS));
  EXPECT_TRUE(unique(COMMAND_LABELS));
}

// Event and command types are looked up in separate tables, so a type found in one table comes
// back unchanged from the other.
TEST(Labels, EventAndCommandTypesReadTheirWordsAndUnknownTypesComeBackUnchanged) {
  struct Case {
    std::string type;
    std::string event;
    std::string command;
  };
  // Matching is exact and case-sensitive: prefixes, longer texts, changed case and the empty
  // string all come back as given.
  const std::vector<Case> cases = {
      {"entry.called", "Start zavolán", "entry.called"},
      {"entry.call", "entry.call", "Zavolat start"},
      {"category.seat_confirmed", "Kategorie potvrzena", "category.seat_confirmed"},
      {"category.confirm", "category.confirm", "Potvrdit kategorii"},
      // One type that is both, with one word for both.
      {"entry.dnf", "Nedokončeno (DNF)", "Nedokončeno (DNF)"},
      // A newer server's types.
      {"entry.teleported", "entry.teleported", "entry.teleported"},
      // Only whole keys match, never a prefix or a longer text.
      {"entry", "entry", "entry"},
      {"entry.called.twice", "entry.called.twice", "entry.called.twice"},
      {"Entry.Called", "Entry.Called", "Entry.Called"},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    EXPECT_EQ(eventLabel(c.type), c.event);
    EXPECT_EQ(commandLabel(c.type), c.command);
  }
}

// A seat reads as kind word plus seat number. A station adds "Stůl <table> · " in front of it.
TEST(Labels, SeatsAndPlacesAreNamedWithTheirKindsWord) {
  EXPECT_EQ(seatLabel(Seat{"plus", 2}), "Plusový porotce 2");
  EXPECT_EQ(seatLabel(Seat{"tech", 1}), "Technický porotce 1");
  EXPECT_EQ(stationLabel(Station{1, "plus", 2}), "Stůl 1 · Plusový porotce 2");
  EXPECT_EQ(stationLabel(Station{12, "tech", 3}), "Stůl 12 · Technický porotce 3");
}

// When both a station and a function are set, the station wins. An unknown function comes back
// raw, and with neither the role is empty.
TEST(Labels, DeviceRoleNamesThePlaceFirstThenTheFunction) {
  struct Case {
    const char* name;
    std::optional<Station> station;
    std::optional<std::string> function;
    std::string role;
  };
  const std::vector<Case> cases = {
      {"both: the place wins", Station{2, "tech", 1}, "moderator", "Stůl 2 · Technický porotce 1"},
      {"a place", Station{1, "plus", 3}, std::nullopt, "Stůl 1 · Plusový porotce 3"},
      {"moderator", std::nullopt, "moderator", "Moderátor"},
      {"head judge", std::nullopt, "head_judge", "Předseda poroty"},
      {"check-in", std::nullopt, "checkin", "Prezence"},
      {"IT", std::nullopt, "it", "IT"},
      {"debug", std::nullopt, "debug", "Ladicí zařízení"},
      {"a newer server's function", std::nullopt, "announcer", "announcer"},
      {"neither", std::nullopt, std::nullopt, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The two overloads, separate optionals and a Role record, must give the same text.
    EXPECT_EQ(deviceRole(c.station, c.function), c.role);
    Role role;
    role.station = c.station;
    role.function = c.function;
    EXPECT_EQ(deviceRole(role), c.role) << "the same from a record";
  }
}

// fleetPickLabel appends "(teď: …)" listing each other role as competition · role, comma-separated
// in list order. A missing or empty list adds nothing.
TEST(Labels, AFleetTabletIsListedWithItsRolesElsewhere) {
  Role checkin;
  checkin.competition_name = "Jarní pohár";
  checkin.function = "checkin";
  Role judge;
  judge.competition_name = "Zimní pohár";
  judge.station = Station{1, "plus", 2};
  struct Case {
    const char* name;
    std::optional<std::vector<Role>> elsewhere;
    std::string label;
  };
  const std::vector<Case> cases = {
      {"no list", std::nullopt, "Tablet 7"},
      {"an empty list", std::vector<Role>{}, "Tablet 7"},
      {"one role", std::vector<Role>{checkin}, "Tablet 7 (teď: Jarní pohár · Prezence)"},
      {"two roles in order", std::vector<Role>{checkin, judge},
       "Tablet 7 (teď: Jarní pohár · Prezence, Zimní pohár · Stůl 1 · Plusový porotce 2)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(fleetPickLabel(FleetName{"f7", "Tablet 7", c.elsewhere}), c.label);
  }
}

// Only a non-zero revokedAtMs makes a device revoked, whatever its online flag. Zero is treated
// like no value.
TEST(Labels, RevocationWinsOverBeingOnline) {
  struct Case {
    std::optional<std::int64_t> revokedAtMs;
    bool online;
    std::string_view state;
  };
  const std::vector<Case> cases = {
      {std::nullopt, true, "online"},
      {std::nullopt, false, "offline"},
      {0, true, "online"},
      {0, false, "offline"},
      {1'780'000'000'000, true, "revoked"},
      {1'780'000'000'000, false, "revoked"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(deviceState(c.revokedAtMs, c.online), c.state);
    // Every derived state must have an entry in DEVICE_STATE_LABELS.
    EXPECT_TRUE(findLabel(DEVICE_STATE_LABELS, c.state)) << "every state has its word";
  }
  EXPECT_EQ(*findLabel(DEVICE_STATE_LABELS, "revoked"), "Odvoláno");
}

}  // namespace
