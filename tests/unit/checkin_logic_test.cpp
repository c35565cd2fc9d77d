// The prezence desk's rules: groups and orders, states in words, the
// resolutions offered, the five commands, the search and the list keys.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "live/client.hpp"
#include "screens/checkin/checkin_logic.hpp"

using namespace velto;
using namespace velto::screens;
using namespace velto::screens::checkin;
using nlohmann::json;
using shared::CheckInEntry;
using shared::CheckInPerson;
using shared::CheckInTeam;
using shared::CheckInView;
using shared::Tone;

namespace {

// Builds a person with only the fields the check-in rules read. A missing status and an empty one
// both read as waiting, as the status-word cases below show.
CheckInPerson person(const std::string& membership, const std::string& first,
                     const std::string& last, std::optional<std::string> status = std::nullopt,
                     std::vector<std::string> entries = {}) {
  CheckInPerson p;
  p.membership = membership;
  p.first_name = first;
  p.last_name = last;
  p.status = std::move(status);
  p.entries = std::move(entries);
  return p;
}

// A team of `size` people, the counts as the server gives them.
CheckInTeam team(const std::string& id, std::int64_t size, std::int64_t present,
                 std::int64_t noShow, std::int64_t problems = 0) {
  CheckInTeam t;
  t.team = id;
  t.name = "Tým " + id;
  // The first `present` people get "present", the next `noShow` get "no_show", and the rest stay
  // unmarked. For example, team("a", 6, 1, 1) gives a-m0 present, a-m1 no_show and a-m2 to a-m5
  // unmarked; the marker case depends on exactly this layout.
  for (std::int64_t i = 0; i < size; ++i) {
    std::optional<std::string> status;
    if (i < present) {
      status = "present";
    } else if (i < present + noShow) {
      status = "no_show";
    }
    t.people.push_back(person(id + "-m" + std::to_string(i), "Jméno", "Příjmení", status));
  }
  // The counts are copied from the arguments rather than tallied from the statuses above, so the
  // caller alone keeps the two in agreement.
  t.present = present;
  t.no_show = noShow;
  t.problems = problems;
  return t;
}

// Every entry belongs to team "t1" and has row "row-" plus its id unless a case reassigns them.
// `scratched` is only set when true, so an unscratched entry has the optional empty rather than
// false.
CheckInEntry entry(const std::string& id, std::int64_t number, const std::string& group,
                   std::optional<std::string> problem = std::nullopt, bool scratched = false) {
  CheckInEntry e;
  e.entry = id;
  e.row = "row-" + id;
  e.team = "t1";
  e.number = number;
  e.title = "Sestava " + id;
  e.category = "Sólo · DĚTI · A";
  e.group = group;
  e.problem = std::move(problem);
  if (scratched) e.scratched = true;
  return e;
}

// Projects entries to their ids so a failed comparison prints readable lists.
std::vector<std::string> ids(const std::vector<CheckInEntry>& entries) {
  std::vector<std::string> out;
  for (const auto& e : entries) out.push_back(e.entry);
  return out;
}

std::vector<std::string> teamIds(const std::vector<CheckInTeam>& teams) {
  std::vector<std::string> out;
  for (const auto& t : teams) out.push_back(t.team);
  return out;
}

// Uses "last first" order, the same order the people lists are expected in.
std::vector<std::string> names(const std::vector<CheckInPerson>& people) {
  std::vector<std::string> out;
  for (const auto& p : people) out.push_back(p.last_name + " " + p.first_name);
  return out;
}

// One record per call of the marker's send callback, so a case can count commands and inspect each
// payload.
struct Sent {
  std::string type;
  json data;
};

// ------------------------------------------------------------------ teams ---

TEST(CheckInTeams, GroupsAndChipWordsFollowTheCountsOfPeople) {
  struct Case {
    const char* name;
    CheckInTeam team;
    std::string group;
    std::string word;
    std::optional<Tone> tone;
  };
  // The group follows from how many people are marked, either present or absent, against the size.
  // Some but not all marked gives "Zčásti", none gives "Ještě nepřijeli", and all gives "Všichni
  // odbaveni"; an empty team counts as none. Team b (3, 0, 1) has one marked absent, so 3−0−1 = 2
  // wait, giving "čeká 2". Any problems replace the chip word with "N k řešení" and Tone::Err,
  // whatever the group.
  const std::vector<Case> cases = {
      {"some marked", team("a", 3, 1, 0), "Zčásti", "čeká 2", std::nullopt},
      {"some marked, one of them absent", team("b", 3, 0, 1), "Zčásti", "čeká 2", std::nullopt},
      {"nobody marked", team("c", 3, 0, 0), "Ještě nepřijeli", "nepřijeli", std::nullopt},
      {"no people at all", team("d", 0, 0, 0), "Ještě nepřijeli", "nepřijeli", std::nullopt},
      {"all marked, some absent", team("e", 3, 2, 1), "Všichni odbaveni", "hotovo", std::nullopt},
      {"all absent", team("f", 2, 0, 2), "Všichni odbaveni", "hotovo", std::nullopt},
      {"all marked with a problem", team("g", 3, 2, 1, 2), "Všichni odbaveni", "2 k řešení",
       Tone::Err},
      {"a problem while nobody came", team("h", 2, 0, 0, 1), "Ještě nepřijeli", "1 k řešení",
       Tone::Err},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Exactly one of the three groups holds the team, and it is the one named in the case.
    const auto groups = checkInGroups(std::vector{c.team});
    ASSERT_EQ(groups.size(), 3u);
    for (const auto& g : groups) {
      EXPECT_EQ(g.teams.size(), g.title == c.group ? 1u : 0u) << g.title;
    }
    // The word and the optional tone are compared together; no tone means nullopt, not some
    // neutral value.
    EXPECT_EQ(teamStateWord(c.team), (TeamStateWord{c.word, c.tone}));
  }
}

TEST(CheckInTeams, GroupsAreAlwaysThreeInOrderAndKeepTheViewsOrder) {
  CheckInView view;
  view.teams = {team("done1", 2, 2, 0), team("part1", 3, 1, 0), team("none1", 2, 0, 0),
                team("part2", 4, 0, 2), team("done2", 1, 0, 1)};
  // Groups come as partial, not arrived and finished, and each keeps the view's order. done2 (1,
  // 0, 1) is finished because its only person is marked absent.
  const auto groups = checkInGroups(view);
  ASSERT_EQ(groups.size(), 3u);
  EXPECT_EQ(groups[0].title, "Zčásti");
  EXPECT_EQ(teamIds(groups[0].teams), (std::vector<std::string>{"part1", "part2"}));
  EXPECT_EQ(groups[1].title, "Ještě nepřijeli");
  EXPECT_EQ(teamIds(groups[1].teams), (std::vector<std::string>{"none1"}));
  EXPECT_EQ(groups[2].title, "Všichni odbaveni");
  EXPECT_EQ(teamIds(groups[2].teams), (std::vector<std::string>{"done1", "done2"}));

  // Nothing keeps a team among the finished once its counts say otherwise.
  view.teams[0] = team("done1", 3, 2, 0);
  // With size 3 and 2 present, done1 becomes partial and comes first because it is first in the
  // view.
  EXPECT_EQ(teamIds(checkInGroups(view)[0].teams),
            (std::vector<std::string>{"done1", "part1", "part2"}));

  // Even no teams yield three empty groups, so indexes 0 to 2 are always valid.
  const auto empty = checkInGroups(std::vector<CheckInTeam>{});
  ASSERT_EQ(empty.size(), 3u);
  for (const auto& g : empty) EXPECT_TRUE(g.teams.empty());
}

TEST(CheckInTeams, HeadingsAndSpokenNames) {
  struct Case {
    CheckInTeam team;
    std::string progress;
    std::string noShow;
    std::string summary;
    std::string row;
    std::string detail;
  };
  // Team a has 11 people, 6 present and 1 absent, so 11−6−1 = 4 wait, giving "čeká 4". The absent
  // part appears only when no_show is above zero, and the waiting part only when someone waits.
  // Problems appear in the row label but never in the summary.
  const std::vector<Case> cases = {
      {team("a", 11, 6, 1), "6 z 11 lidí přítomno", "nedostavili se: 1",
       "6 z 11 lidí přítomno · nedostavili se: 1 · čeká 4",
       "Tým a, 6 z 11 lidí přítomno, nedostavili se: 1", "Lidé · 6 z 11"},
      {team("b", 3, 3, 0), "3 z 3 lidí přítomno", "", "3 z 3 lidí přítomno",
       "Tým b, 3 z 3 lidí přítomno", "Lidé · 3 z 3"},
      {team("c", 4, 0, 0, 2), "0 z 4 lidí přítomno", "", "0 z 4 lidí přítomno · čeká 4",
       "Tým c, 0 z 4 lidí přítomno, 2 k řešení", "Lidé · 0 z 4"},
      {team("d", 0, 0, 0), "0 z 0 lidí přítomno", "", "0 z 0 lidí přítomno",
       "Tým d, 0 z 0 lidí přítomno", "Lidé · 0 z 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.team.team);
    EXPECT_EQ(progressLabel(c.team), c.progress);
    EXPECT_EQ(noShowLabel(c.team), c.noShow);
    EXPECT_EQ(teamSummary(c.team), c.summary);
    EXPECT_EQ(teamRowLabel(c.team), c.row);
    EXPECT_EQ(detailTitles(c.team), c.detail);
  }
}

// ----------------------------------------------------------------- people ---

TEST(CheckInPeople, StatusWords) {
  struct Case {
    std::optional<std::string> status;
    std::string word;
  };
  // Any status other than "present" and "no_show" reads as waiting, including an unknown word such
  // as "later".
  const std::vector<Case> cases = {{std::nullopt, "Čeká"},
                                   {"", "Čeká"},
                                   {"present", "Přítomen"},
                                   {"no_show", "Nedostavil se"},
                                   {"later", "Čeká"}};
  for (const auto& c : cases) {
    EXPECT_EQ(personStatusLabel(person("m", "A", "B", c.status)), c.word)
        << c.status.value_or("(none)");
  }
}

TEST(CheckInPeople, SortedByCzechCollationOfNamesOnlyAndStable) {
  CheckInTeam t;
  t.people = {person("1", "Jan", "Hruška", "present"),
              person("2", "Eva", "Chalupa"),
              person("3", "Petr", "Cibulka", "no_show"),
              person("4", "Adam", "Čermák"),
              person("5", "Ota", "Dvořák"),
              person("6", "Bára", "novák"),
              person("7", "Anna", "Novák", "present"),
              person("8", "Karel", "Ábel"),
              person("9", "Karel", "Abel"),
              person("10", "Iva", "Šťastná"),
              person("11", "Jiří", "Svoboda")};
  // "ch" after "h", "č" after "c", "š" after "s"; "á" sorts as "a" and case is
  // ignored, so Ábel and Abel tie and keep the view's order; a mark never moves
  // a row.
  const std::vector<std::string> expected = {
      "Ábel Karel",  "Abel Karel", "Cibulka Petr", "Čermák Adam",  "Dvořák Ota", "Hruška Jan",
      "Chalupa Eva", "Novák Anna", "novák Bára",   "Svoboda Jiří", "Šťastná Iva"};
  // Sorting again after every status is cleared must give the same list, which shows that marks
  // play no part in the order.
  EXPECT_EQ(names(sortedPeople(t)), expected);
  for (auto& p : t.people) p.status.reset();
  EXPECT_EQ(names(sortedPeople(t)), expected);
}

TEST(CheckInPeople, WaitingAndThePhonesTwoGroups) {
  CheckInTeam t;
  t.people = {person("1", "Ema", "Veselá", "present"), person("2", "Jan", "Adámek"),
              person("3", "Iva", "Malá", "no_show"), person("4", "Ota", "Beneš", "")};
  // Only unmarked people are kept, meaning those with no status or an empty one, in name order.
  // Adámek comes before Beneš although the view lists Beneš last.
  EXPECT_EQ(names(waitingPeople(t)), (std::vector<std::string>{"Adámek Jan", "Beneš Ota"}));
  // The done group holds present and absent people together, each group sorted by name.
  const auto groups = phoneGroups(t);
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0].title, "Čeká");
  EXPECT_EQ(names(groups[0].people), (std::vector<std::string>{"Adámek Jan", "Beneš Ota"}));
  EXPECT_EQ(groups[1].title, "Hotovo");
  EXPECT_EQ(names(groups[1].people), (std::vector<std::string>{"Malá Iva", "Veselá Ema"}));
}

TEST(CheckInMarks, TheMarkerSendsOneCommandForEveryoneGiven) {
  CheckInView view;
  view.day = "d2";
  CheckInTeam t = team("a", 6, 1, 1);
  view.teams = {t};
  std::vector<Sent> sent;
  // The returned Mark takes the day from view.day and passes each command to the callback given
  // here.
  const Mark mark = marker(view, [&](std::string type, json data) {
    sent.push_back({std::move(type), std::move(data)});
  });

  // "Všichni ostatní přítomní" on a team with 4 unmarked people.
  mark(waitingPeople(t), "present");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].type, "checkin.mark");
  EXPECT_EQ(sent[0].data, (json{{"day", "d2"},
                                {"memberships", {"a-m2", "a-m3", "a-m4", "a-m5"}},
                                {"status", "present"}}));

  // a-m0 is already present, yet a command is still sent. The marker does not filter unchanged
  // marks; markDiffers is a separate check.
  mark({t.people[0]}, "no_show");
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1].data, (json{{"day", "d2"}, {"memberships", {"a-m0"}}, {"status", "no_show"}}));

  // An empty list produces no command at all.
  mark({}, "present");
  EXPECT_EQ(sent.size(), 2u) << "nobody to mark sends nothing";
}

TEST(CheckInMarks, OnlyAMarkThatDiffersIsSent) {
  struct Case {
    std::optional<std::string> status;
    std::string pressed;
    bool sends;
  };
  // A missing or empty status counts as unmarked, so either button sends; pressing the status
  // already held sends nothing.
  const std::vector<Case> cases = {{std::nullopt, "present", true}, {"", "no_show", true},
                                   {"present", "present", false},   {"present", "no_show", true},
                                   {"no_show", "no_show", false},   {"no_show", "present", true}};
  for (const auto& c : cases) {
    EXPECT_EQ(markDiffers(person("m", "A", "B", c.status), c.pressed), c.sends)
        << c.status.value_or("(none)") << " pressed " << c.pressed;
  }
}

// --------------------------------------------------------------- absences ---

TEST(CheckInAbsence, TheLineUnderAPersonMarkedAbsent) {
  // In every case the person is m1, marked absent; only the entry ids they belong to vary.
  const auto absent = [](std::vector<std::string> entries) {
    return person("m1", "Iva", "Malá", "no_show", std::move(entries));
  };
  // Scratched with m1 among the missing, so this strike-off counts as caused by this person.
  CheckInEntry struck = entry("struck", 4, "ok", std::nullopt, true);
  struck.missing = {"m1"};
  CheckInEntry without = entry("without", 5, "ok");
  without.starts_without = true;
  without.missing = {"m1"};
  // Scratched, but for membership m9, so it leaves m1 untouched.
  CheckInEntry struckForOthers = entry("others", 6, "ok", std::nullopt, true);
  struckForOthers.missing = {"m9"};
  const CheckInEntry problem = entry("problem", 7, "problem", "below_minimum");
  const CheckInEntry handed = entry("handed", 8, "handed_off", "missing");
  const CheckInEntry fine = entry("fine", 9, "ok");
  const CheckInEntry waiting = entry("waiting", 10, "waiting");

  CheckInView view;
  for (const auto& e : {struck, without, struckForOthers, problem, handed, fine, waiting}) {
    view.entries[e.entry] = e;
  }

  struct Case {
    const char* name;
    std::vector<std::string> entries;
    std::string where;
    std::vector<std::string> hits;
    std::vector<std::string> resolved;
    AbsenceNote note;
  };
  // Hits are the person's entries in group "problem" or "handed_off". Resolved entries are
  // scratched or start without them while listing the person among the missing; plain "ok" and
  // "waiting" entries count in neither. The note counts hits plus resolved, and its flag is true
  // only when a hit is still a problem, since a hand-off alone leaves it false. A repeated id
  // counts each time: "five" lists "problem" twice. Ids the view lacks are skipped.
  const std::vector<Case> cases = {
      {"nothing affected",
       {"fine", "waiting", "others"},
       "vpravo",
       {},
       {},
       {"Chybí. Na přihláškách to nic nemění.", false}},
      {"no přihlášky at all",
       {},
       "vpravo",
       {},
       {},
       {"Chybí. Na přihláškách to nic nemění.", false}},
      {"ids the view lacks are skipped",
       {"gone"},
       "níže",
       {},
       {},
       {"Chybí. Na přihláškách to nic nemění.", false}},
      {"struck off because of the absence",
       {"struck"},
       "vpravo",
       {},
       {"struck"},
       {"Chybí. Týká se jedné přihlášky, viz vpravo.", false}},
      {"starts without them, in portrait",
       {"without"},
       "níže",
       {},
       {"without"},
       {"Chybí. Týká se jedné přihlášky, viz níže.", false}},
      {"handed off counts but is not open",
       {"handed"},
       "vpravo",
       {"handed"},
       {},
       {"Chybí. Týká se jedné přihlášky, viz vpravo.", false}},
      {"a problem opens the line",
       {"problem", "struck", "fine"},
       "vpravo",
       {"problem"},
       {"struck"},
       {"Chybí. Týká se 2 přihlášek, viz vpravo.", true}},
      {"five",
       {"problem", "handed", "struck", "without", "problem"},
       "níže",
       {"problem", "handed", "problem"},
       {"struck", "without"},
       {"Chybí. Týká se 5 přihlášek, viz níže.", true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto p = absent(c.entries);
    EXPECT_EQ(ids(absenceHits(p, view)), c.hits);
    EXPECT_EQ(ids(absenceResolved(p, view)), c.resolved);
    EXPECT_EQ(absenceNote(p, view, c.where), c.note);
  }
}

TEST(CheckInAbsence, TouchesSentence) {
  // One takes the singular form; 2, 5 and 21 all take the "přihlášek" form.
  EXPECT_EQ(touchesSentence(1), "Týká se jedné přihlášky");
  EXPECT_EQ(touchesSentence(2), "Týká se 2 přihlášek");
  EXPECT_EQ(touchesSentence(5), "Týká se 5 přihlášek");
  EXPECT_EQ(touchesSentence(21), "Týká se 21 přihlášek");
}

// -------------------------------------------------------------- přihlášky ---

TEST(CheckInEntries, StatesActionsAndTheirPrecedence) {
  // Copies the entry, applies a change and returns the copy, so a case can set fields the entry
  // helper has no parameter for.
  const auto with = [](CheckInEntry e, auto change) {
    change(e);
    return e;
  };
  using A = EntryAction;
  struct Case {
    const char* name;
    CheckInEntry entry;
    std::string label;
    std::string icon;
    Tone tone;
    std::vector<A> actions;
  };
  // In group "problem" the kind of problem decides the label, tone and actions. "handed_off"
  // always shows the hand-off label, but its actions still follow the problem: below the minimum
  // still offers Scratch, and missing still offers StartsWithout. Handoff is never offered twice.
  // A scratched entry offers Unscratch even when its category is confirmed; unscratchRefusal
  // reports that case on its own.
  const std::vector<Case> cases = {
      {"nobody came",
       entry("a", 1, "problem", "nobody"),
       "Nikdo nepřišel",
       "triangle-alert",
       Tone::Err,
       {A::Scratch}},
      {"below the minimum",
       entry("a", 1, "problem", "below_minimum"),
       "Formace bez nich nemůže startovat",
       "triangle-alert",
       Tone::Err,
       {A::Scratch, A::Handoff}},
      {"some missing",
       entry("a", 1, "problem", "missing"),
       "Startovat může",
       "triangle-alert",
       Tone::Warn,
       {A::StartsWithout, A::Handoff}},
      {"a late arrival on a scratched one",
       entry("a", 1, "problem", "late_arrival", true),
       "Přeškrtnutá, ale někdo je tu",
       "triangle-alert",
       Tone::Warn,
       {A::Unscratch}},
      {"handed off below the minimum",
       entry("a", 1, "handed_off", "below_minimum"),
       "Předáno organizátorovi",
       "send",
       Tone::Info,
       {A::Scratch}},
      {"handed off with some missing",
       entry("a", 1, "handed_off", "missing"),
       "Předáno organizátorovi",
       "send",
       Tone::Info,
       {A::StartsWithout}},
      {"waiting for arrivals",
       entry("a", 1, "waiting"),
       "Čeká na příchod",
       "hourglass",
       Tone::Warn,
       {}},
      {"a settled strike-off",
       entry("a", 1, "ok", std::nullopt, true),
       "Přeškrtnuto",
       "ban",
       Tone::Mute,
       {A::Unscratch}},
      {"a strike-off whose category is confirmed",
       with(entry("a", 1, "ok", std::nullopt, true),
            [](CheckInEntry& e) { e.category_confirmed = true; }),
       "Přeškrtnuto",
       "ban",
       Tone::Mute,
       {A::Unscratch}},
      {"starts without them",
       with(entry("a", 1, "ok"), [](CheckInEntry& e) { e.starts_without = true; }),
       "Startuje bez nich",
       "user-round-check",
       Tone::Ok,
       {}},
      {"fine", entry("a", 1, "ok"), "V pořádku", "circle-check", Tone::Ok, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(entryStateLabel(c.entry), c.label);
    EXPECT_EQ(entryIcon(c.entry), c.icon);
    EXPECT_EQ(entryTone(c.entry), c.tone);
    EXPECT_EQ(entryActions(c.entry), c.actions);
  }
  // These words match the last part of each command type built further down.
  EXPECT_EQ(entryActionText(A::Scratch), "scratch");
  EXPECT_EQ(entryActionText(A::StartsWithout), "starts_without");
  EXPECT_EQ(entryActionText(A::Handoff), "handoff");
  EXPECT_EQ(entryActionText(A::Unscratch), "unscratch");
}

TEST(CheckInEntries, GroupsOfOneTeamByStartNumber) {
  const std::vector<CheckInEntry> entries = {
      entry("ok2", 20, "ok"),
      entry("struck", 3, "ok", std::nullopt, true),
      entry("late", 9, "problem", "late_arrival", true),
      entry("waiting", 4, "waiting"),
      entry("problem", 12, "problem", "missing"),
      entry("ok1", 2, "ok"),
      entry("handed", 7, "handed_off", "below_minimum"),
  };
  // Groups run problems, handed off, waiting, fine, struck, and each is sorted by start number. A
  // scratched entry goes to the struck group unless its group is "problem".
  const auto groups = entryGroups(entries);
  ASSERT_EQ(groups.size(), 5u);
  EXPECT_EQ(groups[0].title, "K řešení");
  EXPECT_EQ(ids(groups[0].entries), (std::vector<std::string>{"late", "problem"}))
      << "a scratched late arrival stays among the problems";
  EXPECT_EQ(groups[1].title, "Předáno organizátorovi");
  EXPECT_EQ(ids(groups[1].entries), (std::vector<std::string>{"handed"}));
  EXPECT_EQ(groups[2].title, "Čeká na příchod");
  EXPECT_EQ(groups[3].title, "V pořádku");
  EXPECT_EQ(ids(groups[3].entries), (std::vector<std::string>{"ok1", "ok2"}));
  EXPECT_EQ(groups[4].title, "Přeškrtnuto");
  EXPECT_EQ(ids(groups[4].entries), (std::vector<std::string>{"struck"}));
  // Only group "problem" counts, so the handed-off entry is left out: 2.
  EXPECT_EQ(problemCount(entries), 2);

  // Both entries have number 2, so the sort keeps b before a. Groups with no entries are dropped.
  const auto fineOnly = entryGroups({entry("b", 2, "ok"), entry("a", 2, "ok")});
  ASSERT_EQ(fineOnly.size(), 1u) << "empty groups are left out";
  EXPECT_EQ(ids(fineOnly[0].entries), (std::vector<std::string>{"b", "a"}))
      << "equal numbers keep their order";
  EXPECT_TRUE(entryGroups({}).empty());
}

TEST(CheckInEntries, TheDaysProblemsAndATeamsEntries) {
  CheckInView view;
  auto a = entry("a", 30, "problem", "nobody");
  auto b = entry("b", 10, "problem", "missing");
  b.team = "t2";
  auto c = entry("c", 10, "ok");
  auto d = entry("d", 10, "problem", "below_minimum");
  d.team = "t2";
  auto e = entry("e", 5, "handed_off", "missing");
  for (const auto& x : {a, b, c, d, e}) view.entries[x.entry] = x;
  // Day problems span all teams but keep only group "problem", by number. b and d tie at 10 and
  // come out as b then d.
  EXPECT_EQ(ids(dayProblems(view)), (std::vector<std::string>{"b", "d", "a"}));
  // A team's entries include every group, ordered by number: e (5), c (10), a (30).
  EXPECT_EQ(ids(teamEntries(view, "t1")), (std::vector<std::string>{"e", "c", "a"}));
  EXPECT_EQ(ids(teamEntries(view, "t2")), (std::vector<std::string>{"b", "d"}));
  EXPECT_TRUE(teamEntries(view, "t3").empty());
}

TEST(CheckInEntries, MetaPartsRefusalAndHandoffTime) {
  // The category is split at its dots and each piece is trimmed. Empty pieces are dropped, and the
  // team name is put first only when it is present and non-empty, so "" with " · Duo · " leaves
  // just "Duo".
  EXPECT_EQ(metaParts("MD Dance", "Sólo · DĚTI · A"),
            (std::vector<std::string>{"MD Dance", "Sólo", "DĚTI", "A"}));
  EXPECT_EQ(metaParts(std::nullopt, "Sólo · DĚTI · A"),
            (std::vector<std::string>{"Sólo", "DĚTI", "A"}));
  EXPECT_EQ(metaParts("", " · Duo · "), (std::vector<std::string>{"Duo"}));
  EXPECT_EQ(metaParts(std::nullopt, ""), (std::vector<std::string>{}));

  auto e = entry("a", 1, "ok", std::nullopt, true);
  // Unset and false both allow a return; only true yields the refusal text.
  EXPECT_EQ(unscratchRefusal(e), std::nullopt);
  e.category_confirmed = false;
  EXPECT_EQ(unscratchRefusal(e), std::nullopt);
  e.category_confirmed = true;
  EXPECT_EQ(unscratchRefusal(e), "Kategorii už porota potvrdila, start se do ní vrátit nemůže.");

  struct Time {
    std::optional<std::int64_t> ms;
    std::string shown;
  };
  // A missing time or zero shows nothing. Other times show as Prague local HH:MM, so different UTC
  // hours can give the same clock time, and the date can roll over.
  const std::vector<Time> times = {
      {std::nullopt, ""},           {0, ""}, {1'768'480'920'000, "13:42"},  // 12:42 UTC in January
      {1'784'115'720'000, "13:42"},  // 11:42 UTC in July, summer time
      {1'768'519'800'000, "00:30"},  // 23:30 UTC, past midnight in Prague
  };
  for (const auto& t : times) {
    e.handoff_at_ms = t.ms;
    EXPECT_EQ(handoffTime(e), t.shown) << t.ms.value_or(-1);
  }
}

// ------------------------------------------------------------------- days ---

TEST(CheckInDays, TheDayOfAViewAndItsLabel) {
  CheckInView view;
  // With no days listed, the result is an empty string.
  EXPECT_EQ(dayOf(view), "");
  view.days = {{"d1", "2026-11-05"}, {"d2", "2026-11-06"}};
  view.day = "d2";
  EXPECT_EQ(dayOf(view), "2026-11-06");
  view.day = "d9";
  EXPECT_EQ(dayOf(view), "2026-11-05") << "a day not listed falls back to the first";

  struct Case {
    std::string date;
    std::string label;
  };
  // Only a strict YYYY-MM-DD that is a real date is accepted, giving a weekday and day and month
  // without leading zeros. 2024-02-29 is a leap day and passes, while 2026-02-29, month 13, a
  // one-digit day, another format or an attached time all give "".
  const std::vector<Case> cases = {
      {"2026-11-05", "čt 5. 11."},
      {"2026-11-06", "pá 6. 11."},
      {"2026-04-26", "ne 26. 4."},
      {"2024-02-29", "čt 29. 2."},
      {"2000-01-01", "so 1. 1."},
      {"2026-03-29", "ne 29. 3."},
      {"2026-10-25", "ne 25. 10."},
      {"", ""},
      {"2026-02-29", ""},
      {"2026-13-01", ""},
      {"2026-11-5", ""},
      {"5. 11. 2026", ""},
      {"2026-11-05T10:00", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(dayLabel(c.date), c.label) << c.date;
}

// --------------------------------------------------------------- commands ---

TEST(CheckInCommands, TheDataOfEachCommand) {
  CheckInView view;
  view.day = "d1";
  auto e = entry("e7", 7, "problem", "missing");
  e.row = "r7";

  struct Case {
    const char* name;
    CommandDraft draft;
    CommandDraft expected;
  };
  const std::string longNote(600, 'x');
  std::string czechNote;
  // "ř" takes two bytes in UTF-8, so 510 letters make 1020 bytes.
  for (int i = 0; i < 510; ++i) czechNote += "ř";
  // The mark command carries the day and the memberships in the order given. Scratch and unscratch
  // carry only the row, and scratch adds the fixed note "Nedostavili se". Starts-without and
  // hand-off carry the day and entry id. A hand-off note is trimmed of surrounding whitespace,
  // newline included; a blank note becomes "" but is still sent.
  const std::vector<Case> cases = {
      {"mark",
       markCommand(view, {person("m1", "A", "B"), person("m2", "C", "D")}, "no_show"),
       {"checkin.mark", {{"day", "d1"}, {"memberships", {"m1", "m2"}}, {"status", "no_show"}}}},
      {"scratch",
       scratchCommand(e),
       {"startlist.scratch", {{"row", "r7"}, {"note", "Nedostavili se"}}}},
      {"starts without",
       startsWithoutCommand(view, e),
       {"checkin.starts_without", {{"day", "d1"}, {"entry", "e7"}}}},
      {"hand-off",
       handoffCommand(view, e, "  Vymění Novákovou\n"),
       {"checkin.handoff", {{"day", "d1"}, {"entry", "e7"}, {"note", "Vymění Novákovou"}}}},
      {"hand-off of spaces only",
       handoffCommand(view, e, "   \t "),
       {"checkin.handoff", {{"day", "d1"}, {"entry", "e7"}, {"note", ""}}}},
      {"hand-off cut to 500 characters",
       handoffCommand(view, e, longNote),
       {"checkin.handoff", {{"day", "d1"}, {"entry", "e7"}, {"note", std::string(500, 'x')}}}},
      {"unscratch", unscratchCommand(e), {"startlist.unscratch", {{"row", "r7"}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.draft.type, c.expected.type);
    EXPECT_EQ(c.draft.data, c.expected.data);
  }
  // Characters, not bytes: a Czech letter counts once.
  const std::string cut = handoffCommand(view, e, czechNote).data.at("note");
  // 500 letters of two bytes each: the first 1000 bytes.
  EXPECT_EQ(cut, czechNote.substr(0, 500 * std::string("ř").size()));
}

TEST(CheckInCommands, HoldsComeFromTheOutbox) {
  // The id is set equal to the type; only the type and data matter here.
  const auto pending = [](const std::string& type, json data) {
    live::Pending p;
    p.id = type;
    p.type = type;
    p.data = std::move(data);
    return p;
  };
  const std::vector<live::Pending> outbox = {
      pending("checkin.mark",
              {{"day", "d1"}, {"memberships", {"m1", "m2"}}, {"status", "present"}}),
      pending("startlist.scratch", {{"row", "r1"}, {"note", "Nedostavili se"}}),
      pending("checkin.handoff", {{"day", "d1"}, {"entry", "e2"}, {"note", ""}}),
  };
  // Held work is read from queued commands. Marking gathers the memberships of every checkin.mark.
  // resolving() returns the type of a queued command for an entry: a strike-off is matched by row,
  // a hand-off by entry id, and an entry with none gives nullopt.
  const Holds holds = checkInHolds(outbox);
  EXPECT_EQ(holds.marking, (std::set<std::string>{"m1", "m2"}));
  auto struck = entry("anything", 1, "problem", "nobody");
  struck.row = "r1";
  EXPECT_EQ(holds.resolving(struck), "startlist.scratch") << "a strike-off holds by its row";
  EXPECT_EQ(holds.resolving(entry("e2", 2, "problem", "missing")), "checkin.handoff");
  EXPECT_EQ(holds.resolving(entry("e3", 3, "problem", "missing")), std::nullopt);
}

// ----------------------------------------------------------------- search ---

TEST(CheckInSearch, Folding) {
  // Folding lowercases and strips diacritics, whether a mark is part of the letter or a separate
  // combining character.
  EXPECT_EQ(foldText("Šťastná"), "stastna");
  EXPECT_EQ(foldText("ŽLUŤOUČKÝ kůň"), "zlutoucky kun");
  EXPECT_EQ(foldText("Ångström"), "angstrom");
  EXPECT_EQ(foldText("e\u0301"), "e") << "an already decomposed mark goes too";
  EXPECT_EQ(foldText(""), "");
}

TEST(CheckInSearch, TeamsByTheirNameOrOnePersonsName) {
  CheckInTeam dance;
  dance.team = "md";
  dance.name = "MD Dance Praha";
  dance.people = {person("1", "Kateřina", "Šťastná"), person("2", "Jan", "Dvořák")};
  CheckInTeam sokol;
  sokol.team = "sokol";
  sokol.name = "TJ Sokol Brno";
  sokol.people = {person("3", "Petr", "Novák"), person("4", "Eliška", "Malá")};
  CheckInTeam empty;
  empty.team = "empty";
  empty.name = "Prázdný tým";
  const std::vector<CheckInTeam> teams = {dance, sokol, empty};

  struct Case {
    std::string query;
    std::vector<std::string> kept;
  };
  // After trimming, the query splits into words, and every folded word must occur within either
  // the team's name or one single person's name. "a" keeps all three, since "prazdny" contains it.
  // Words split between a person and the team, or between two people, match nothing, and a blank
  // query keeps every team.
  const std::vector<Case> cases = {
      {"", {"md", "sokol", "empty"}},
      {"   \t ", {"md", "sokol", "empty"}},
      {"stastna", {"md"}},  // without diacritics and in lower case
      {"KATEŘINA", {"md"}},
      {"kat sta", {"md"}},  // a given name and the start of the surname
      {"  eliska   mal ", {"sokol"}},
      {"petr sokol", {}},    // one word from a person, one from the team: nothing
      {"jan kateřina", {}},  // two people's names do not add up
      {"sokol brno", {"sokol"}},
      {"a", {"md", "sokol", "empty"}},
      {"prazdny", {"empty"}},
      {"praha", {"md"}},
      {"x", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(teamIds(filterTeams(teams, c.query)), c.kept) << "query: " << c.query;
  }
  // Groups are formed over what stays.
  const auto groups = checkInGroups(filterTeams(teams, "brno"));
  // Sokol has no counts set, so it lands in the second group, the not-arrived one.
  EXPECT_EQ(teamIds(groups[1].teams), (std::vector<std::string>{"sokol"}));
}

// -------------------------------------------------------------- list keys ---

TEST(CheckInKeys, ArrowsStepOverTheEnabledButtons) {
  struct Case {
    std::string key;
    std::size_t count;
    std::optional<std::size_t> focused;
    std::optional<std::size_t> target;
  };
  // Down and Right move forward, Up and Left move back. With nothing focused, only forward keys
  // enter the list, at 0. nullopt means the key is left alone; that covers an empty list and any
  // other key.
  const std::vector<Case> cases = {
      {"Down", 3, 0, 1},
      {"Right", 3, 1, 2},
      {"Up", 3, 2, 1},
      {"Left", 3, 1, 0},
      {"Down", 3, 2, std::nullopt},  // past the last: the key keeps its effect
      {"Up", 3, 0, std::nullopt},    // before the first
      {"Down", 3, std::nullopt, 0},  // from outside the list to the first
      {"Right", 3, std::nullopt, 0},
      {"Up", 3, std::nullopt, std::nullopt},
      {"Left", 3, std::nullopt, std::nullopt},
      {"Down", 0, std::nullopt, std::nullopt},
      {"Tab", 3, 0, std::nullopt},
      {"Home", 3, 2, std::nullopt},
      {"space", 3, 1, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(arrows(c.key, c.count, c.focused), c.target)
        << c.key << " from " << (c.focused ? std::to_string(*c.focused) : "none");
  }
}

}  // namespace
