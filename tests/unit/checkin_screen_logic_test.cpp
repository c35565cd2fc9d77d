// The check-in screen's words and choices: the reading states, every label
// the screen shows, and what survives a new view.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "screens/checkin/checkin_screen_logic.hpp"

using namespace velto;
using namespace velto::screens::checkin;
using shared::CheckInEntry;
using shared::CheckInPerson;
using shared::CheckInTeam;
using shared::CheckInView;
using shared::Tone;

namespace {

// The membership is built from the first name alone.
CheckInPerson person(std::string first, std::string last, std::optional<std::string> status = {},
                     std::vector<std::string> entries = {}) {
  CheckInPerson p;
  p.membership = "m-" + first;
  p.first_name = std::move(first);
  p.last_name = std::move(last);
  p.status = std::move(status);
  p.entries = std::move(entries);
  return p;
}

// Entries default to group "ok" and have no team set.
CheckInEntry entry(std::string id, std::int64_t number, bool scratched = false) {
  CheckInEntry e;
  e.entry = std::move(id);
  e.row = "r-" + e.entry;
  e.number = number;
  e.title = "Sestava";
  e.category = "Sólo · DĚTI · A";
  e.group = "ok";
  if (scratched) e.scratched = true;
  return e;
}

// A view with two days, the first chosen, and one team with no people.
CheckInView twoDays() {
  CheckInView v;
  v.days = {{"d1", "2026-11-05"}, {"d2", "2026-11-06"}};
  v.day = "d1";
  CheckInTeam t;
  t.team = "t1";
  t.name = "MD Dance";
  v.teams = {t};
  return v;
}

}  // namespace

TEST(CheckInScreenReading, PathNamesTheChosenDayOnly) {
  // The path names a day only when one is chosen.
  EXPECT_EQ(readPath(""), "checkin");
  EXPECT_EQ(readPath("d2"), "checkin?day=d2");
}

TEST(CheckInScreenReading, ContextNamesTheViewsDay) {
  // With a view, the day label from dayOf is appended. With no days, that label is empty and the
  // bare word remains.
  EXPECT_EQ(statusContext(nullptr), "Prezence");
  CheckInView v = twoDays();
  EXPECT_EQ(statusContext(&v), "Prezence · čt 5. 11.");
  v.day = "d2";
  EXPECT_EQ(statusContext(&v), "Prezence · pá 6. 11.");
  v.days.clear();
  EXPECT_EQ(statusContext(&v), "Prezence");
}

TEST(CheckInScreenReading, SurfaceInOrder) {
  const CheckInView withTeams = twoDays();
  CheckInView noTeams = twoDays();
  noTeams.teams.clear();
  struct Case {
    const CheckInView* view;
    bool failed, phone, portrait;
    Surface want;
  };
  // Without a view, failure wins over loading. A view without teams is always EmptyDay. Otherwise
  // the phone layout wins over portrait, and a failure is ignored.
  const std::vector<Case> cases{
      {nullptr, true, false, false, Surface::Error},
      {nullptr, false, true, false, Surface::Loading},
      // A day without teams shows nothing else, on any layout.
      {&noTeams, false, true, false, Surface::EmptyDay},
      {&noTeams, true, false, true, Surface::EmptyDay},
      // A failed read beside a view keeps the view.
      {&withTeams, true, true, true, Surface::Phone},
      {&withTeams, false, false, false, Surface::Tablet},
      {&withTeams, false, false, true, Surface::TabletPortrait},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(surfaceFor(c.view, c.failed, c.phone, c.portrait), c.want);
  }
}

TEST(CheckInScreenChoices, AnotherDayStartsAfreshAndAGoneTeamIsNone) {
  const CheckInView v = twoDays();
  // True only when an earlier day is known and differs from the view's day.
  EXPECT_FALSE(startsAfresh(std::nullopt, v));
  EXPECT_FALSE(startsAfresh(std::string("d1"), v));
  EXPECT_TRUE(startsAfresh(std::string("d2"), v));

  // Returns a pointer into the view, or null when no team is chosen or its id is no longer there.
  EXPECT_EQ(chosenTeam(v, std::nullopt), nullptr);
  ASSERT_NE(chosenTeam(v, std::string("t1")), nullptr);
  EXPECT_EQ(chosenTeam(v, std::string("t1"))->name, "MD Dance");
  EXPECT_EQ(chosenTeam(v, std::string("gone")), nullptr);
}

TEST(CheckInScreenWords, CountsAndHeadings) {
  EXPECT_EQ(groupHeading("K řešení", 2), "K řešení · 2");
  EXPECT_EQ(allPresentLabel(4), "Všichni ostatní přítomní (4)");
  EXPECT_EQ(dayProblemsButton(3), "K řešení za celý den (3)");
  EXPECT_EQ(dayProblemsHeading(3), "K řešení za celý den · 3");
  EXPECT_EQ(teamProblemsButton(0), "K řešení (0)");
  EXPECT_EQ(teamProblemsTitle("MD Dance"), "K řešení · MD Dance");

  CheckInTeam t;
  t.name = "MD Dance";
  EXPECT_EQ(paneName(&t), "Přihlášky: MD Dance");
  EXPECT_EQ(paneName(nullptr), "K řešení za celý den");
  EXPECT_EQ(summaryName(&t), "Tým: MD Dance. Změnit tým");
  EXPECT_EQ(summaryName(nullptr), "Vybrat tým");

  // Any non-zero count gives a warning icon; zero gives the list icon with no tone.
  EXPECT_EQ(problemsIcon(2), (ProblemsIcon{"triangle-alert", Tone::Warn}));
  EXPECT_EQ(problemsIcon(0), (ProblemsIcon{"list-checks", std::nullopt}));
}

TEST(CheckInScreenWords, TeamCountTakesCzechPlurals) {
  // 1 takes "tým"; 2 to 4 take "týmy"; 0, 5 and 22 take "týmů".
  const std::vector<std::pair<std::size_t, std::string>> cases{
      {0, "0 týmů ve dni"}, {1, "1 tým ve dni"},  {2, "2 týmy ve dni"},
      {4, "4 týmy ve dni"}, {5, "5 týmů ve dni"}, {22, "22 týmů ve dni"},
  };
  for (const auto& [n, want] : cases) EXPECT_EQ(teamCount(n), want);
}

TEST(CheckInScreenWords, ChipCountAndBarShares) {
  CheckInTeam t;
  for (int i = 0; i < 4; ++i) t.people.push_back(person("A", "B"));
  t.present = 2;
  t.no_show = 1;
  // present over size; the shares are present/size = 2/4 = 0.5 and no_show/size = 1/4 = 0.25.
  EXPECT_EQ(chipCount(t), "2 z 4");
  EXPECT_EQ(progressShares(t), (Shares{0.5, 0.25}));
  // No people: an empty bar, never a division by nothing.
  CheckInTeam empty;
  EXPECT_EQ(chipCount(empty), "0 z 0");
  EXPECT_EQ(progressShares(empty), (Shares{0, 0}));
}

TEST(CheckInScreenWords, PeopleNamesNumbersAndPhoneStates) {
  CheckInView v = twoDays();
  v.entries["e1"] = entry("e1", 12);
  v.entries["e2"] = entry("e2", 3, true);
  const CheckInPerson waiting = person("Eliška", "Šťastná", std::nullopt, {"e1", "gone", "e2"});
  EXPECT_EQ(rowName(waiting), "Šťastná Eliška");
  EXPECT_EQ(fullName(waiting), "Eliška Šťastná");
  // Each entry id is looked up, the unknown "gone" is skipped, and the numbers are sorted: 3
  // before 12. The flag marks a scratched entry.
  EXPECT_EQ(personNumbers(waiting, v), (std::vector<Number>{{3, true}, {12, false}}));

  struct Case {
    CheckInPerson p;
    bool sending;
    PersonState state;
    std::string name;
  };
  // Only a waiting person's spoken name adds their numbers after " · č.". Sending replaces the
  // waiting state with the loader, and only the absent person has the last field true.
  const std::vector<Case> cases{
      {waiting, false, {"clock", "Čeká", std::nullopt, false}, "Eliška Šťastná, Čeká · č. 3, 12"},
      {waiting,
       true,
       {"loader-circle", "Odesílá se", std::nullopt, false},
       "Eliška Šťastná, Odesílá se · č. 3, 12"},
      {person("Jan", "Novák", "present"),
       false,
       {"check", "Přítomen", Tone::Ok, false},
       "Jan Novák, Přítomen"},
      {person("Jan", "Novák", "no_show"),
       false,
       {"user-round-x", "Nedostavil se", std::nullopt, true},
       "Jan Novák, Nedostavil se"},
      {person("Jan", "Novák", ""),
       false,
       {"clock", "Čeká", std::nullopt, false},
       "Jan Novák, Čeká"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(phonePersonState(c.p, c.sending), c.state) << c.name;
    EXPECT_EQ(phoneRowName(c.p, v, c.sending), c.name);
  }
}

TEST(CheckInScreenWords, CardLines) {
  CheckInEntry e = entry("e1", 12);
  e.title = "Kolotoč";
  EXPECT_EQ(entryTitle(e), "č. 12 Kolotoč");
  EXPECT_EQ(metaLine(e, std::nullopt), (std::vector<std::string>{"Sólo", "DĚTI", "A"}));
  e.missing_names = {"Jan Novák", "Eva Malá"};
  EXPECT_EQ(
      metaLine(e, std::string("MD Dance")),
      (std::vector<std::string>{"MD Dance", "Sólo", "DĚTI", "A", "chybí Jan Novák, Eva Malá"}));

  // A line breaks only between parts.
  EXPECT_EQ(metaText(metaLine(e, std::string("MD Dance"))),
            "MD\u00a0Dance · Sólo · DĚTI · A · chybí\u00a0Jan\u00a0Novák,\u00a0Eva\u00a0Malá");
  EXPECT_EQ(metaText({}), "");
  EXPECT_EQ(entrySpokenTitle(e), "č. 12 Kolotoč");
  e.scratched = true;
  EXPECT_EQ(entrySpokenTitle(e), "č. 12 Kolotoč, přeškrtnuto");
  e.scratched.reset();

  // Empty while no note is set, even once handed off.
  EXPECT_EQ(handoffNoteLine(e), "");
  EXPECT_EQ(entryChipWord(e), "V pořádku");
  e.group = "handed_off";
  e.problem = "missing";
  EXPECT_EQ(handoffNoteLine(e), "");
  e.handoff_note = "vymění Evu";
  EXPECT_EQ(handoffNoteLine(e), "Poznámka: vymění Evu");
  EXPECT_EQ(entryChipWord(e), "Předáno organizátorovi");
  // 12:42 UTC on 5 November is 13:42 in Prague.
  e.handoff_at_ms = 1'793'882'520'000;
  EXPECT_EQ(entryChipWord(e), "Předáno organizátorovi 13:42");

  EXPECT_EQ(unscratchTitle(e), "Vrátit č. 12 do soutěže?");
  EXPECT_EQ(unscratchText(e), "Kolotoč se vrátí na startovní listinu.");
  EXPECT_EQ(handoffTitle(e), "Předat organizátorovi: č. 12");
}

TEST(CheckInScreenWords, ActionButtonsAndTheCommandsTheyHold) {
  struct Case {
    EntryAction action;
    ActionFace face;
    std::string type;
  };
  // The face's last field is true only for Scratch. Each command type maps back to its action, and
  // a mark has none.
  const std::vector<Case> cases{
      {EntryAction::Scratch, {"Přeškrtnout", "ban", true}, "startlist.scratch"},
      {EntryAction::StartsWithout,
       {"Startuje bez nich", "user-round-check", false},
       "checkin.starts_without"},
      {EntryAction::Handoff, {"Předat organizátorovi", "send", false}, "checkin.handoff"},
      {EntryAction::Unscratch, {"Vrátit do soutěže", "undo-2", false}, "startlist.unscratch"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(actionFace(c.action), c.face) << c.type;
    EXPECT_EQ(actionOfCommand(c.type), c.action) << c.type;
  }
  EXPECT_EQ(actionOfCommand("checkin.mark"), std::nullopt);
}

TEST(CheckInScreenWords, FixedTextsAndWhere) {
  EXPECT_EQ(PICK_TEAM_TEXT,
            "Ťukněte na tým nahoře; jeho lidé se ukážou tady, jeho přihlášky v panelu "
            "„K\u00a0řešení“.");
  // Gives the two placement words that absence notes end with.
  EXPECT_EQ(absenceWhere(false), "vpravo");
  EXPECT_EQ(absenceWhere(true), "níže");
}
