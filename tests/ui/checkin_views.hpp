/*
 * Builds check-in views as test data. `ciPerson`, `ciEntry` and `ciTeam` each fill one shared
 * struct, and the two day functions put them together into a `CheckInView`. People name their
 * entries by id strings, and the same ids key `v.entries`, so the two must match for a view to
 * hang together. `ciTeam` counts its present and no-show people from the people it is given, while
 * its problem count is passed in.
 */
#pragma once

// Check-in views as the server would answer them: a day with a team half
// checked in and its problems, a team nobody of which came yet, a team all
// checked in, and a second day.

#include <optional>
#include <string>
#include <vector>

#include "shared/live/protocol.hpp"

namespace velto::testing {

// A status of `std::nullopt` stands for a person nobody has marked yet; `entries` holds the ids of
// the entries the person belongs to.
inline shared::CheckInPerson ciPerson(std::string membership, std::string first, std::string last,
                                      std::optional<std::string> status,
                                      std::vector<std::string> entries) {
  shared::CheckInPerson p;
  p.membership = std::move(membership);
  p.first_name = std::move(first);
  p.last_name = std::move(last);
  p.status = std::move(status);
  p.entries = std::move(entries);
  return p;
}

inline shared::CheckInEntry ciEntry(std::string id, std::string team, std::int64_t number,
                                    std::string title, std::string category, std::string group,
                                    std::optional<std::string> problem = std::nullopt) {
  shared::CheckInEntry e;
  // `id` is copied rather than moved because the next line still reads it to build the row id.
  e.entry = id;
  // The row id is derived from the entry id, e.g. "e1" gives "row-e1".
  e.row = "row-" + id;
  e.team = std::move(team);
  e.number = number;
  e.title = std::move(title);
  e.category = std::move(category);
  e.group = std::move(group);
  e.problem = std::move(problem);
  return e;
}

inline shared::CheckInTeam ciTeam(std::string id, std::string name,
                                  std::vector<shared::CheckInPerson> people,
                                  std::int64_t problems) {
  shared::CheckInTeam t;
  t.team = std::move(id);
  t.name = std::move(name);
  // Counts are taken before `people` is moved below. Only "present" and "no_show" are counted, so
  // unmarked people fall in neither. For t1 this gives 2 present and 1 no-show, leaving 3 waiting.
  for (const auto& p : people) {
    if (p.status == "present") ++t.present;
    if (p.status == "no_show") ++t.no_show;
  }
  t.people = std::move(people);
  // `problems` is taken as given and is not checked against the entries marked "problem".
  t.problems = problems;
  return t;
}

// The first day: "Hvězdičky" half checked in (2 present, 1 absent, 3
// waiting) with two problems, "Sluníčka" not come yet, "Lentilky" all here.
inline shared::CheckInView ciDayOne() {
  shared::CheckInView v;
  // Each view lists both days; `day` picks the one shown.
  v.days = {{"d1", "2026-11-05"}, {"d2", "2026-11-06"}};
  v.day = "d1";
  v.teams = {
      ciTeam("t1", "Mažoretky Hvězdičky Kroměříž",
             {ciPerson("m1", "Štěpánka", "Marková", "present", {"e1"}),
              ciPerson("m2", "Dominika", "Kovářová", "no_show", {"e1", "e2"}),
              ciPerson("m3", "Daniela", "Vávrová", std::nullopt, {"e1", "e3"}),
              ciPerson("m4", "Marie", "Pokorná", "present", {"e1"}),
              ciPerson("m5", "Štěpánka", "Žáková", std::nullopt, {"e1"}),
              ciPerson("m6", "Eva", "Čermáková", std::nullopt, {"e1", "e3"})},
             2),
      ciTeam("t2", "TJ Sokol Přerov – Sluníčka",
             {ciPerson("m7", "Jana", "Novotná", std::nullopt, {"e4"}),
              ciPerson("m8", "Petra", "Svobodová", std::nullopt, {"e4"}),
              ciPerson("m9", "Lucie", "Dvořáková", std::nullopt, {"e4"})},
             0),
      ciTeam("t3", "DDM Šumperk – Lentilky",
             {ciPerson("m10", "Klára", "Veselá", "present", {"e5", "e6"}),
              ciPerson("m11", "Tereza", "Horáková", "present", {"e5"})},
             0),
  };
  auto e1 = ciEntry("e1", "t1", 12, "Kolotoč", "Formace · DĚTI · A", "problem", "missing");
  // The missing id and name both refer to person m2, the team's one no-show.
  e1.missing = {"m2"};
  e1.missing_names = {"Dominika Kovářová"};
  auto e2 = ciEntry("e2", "t1", 3, "Motýlek", "Sólo · JUNIOR · A", "problem", "nobody");
  e2.missing = {"m2"};
  e2.missing_names = {"Dominika Kovářová"};
  auto e3 = ciEntry("e3", "t1", 27, "Dvojice", "Duo · DĚTI · B", "waiting");
  auto e4 = ciEntry("e4", "t2", 5, "Sluníčka", "Formace · JUNIOR · A", "waiting");
  auto e5 = ciEntry("e5", "t3", 8, "Lentilky", "Miniformace · DĚTI · A", "ok");
  auto e6 = ciEntry("e6", "t3", 9, "Klárka", "Sólo · DĚTI · A", "ok");
  e6.scratched = true;
  e6.category_confirmed = true;
  // Each entry is copied into the map under its own id, so a repeated id would keep only the last
  // copy.
  for (auto* e : {&e1, &e2, &e3, &e4, &e5, &e6}) v.entries[e->entry] = *e;
  return v;
}

// The second day: one team, nobody marked, nothing to resolve.
inline shared::CheckInView ciDayTwo() {
  shared::CheckInView v;
  v.days = {{"d1", "2026-11-05"}, {"d2", "2026-11-06"}};
  v.day = "d2";
  v.teams = {ciTeam("t4", "Mažoretky Rosa Třebíč",
                    {ciPerson("m20", "Anna", "Kratochvílová", std::nullopt, {"e20"})}, 0)};
  // `e20` is the only entry, matching the one id in m20's entries.
  v.entries["e20"] = ciEntry("e20", "t4", 40, "Rosa", "Formace · SENIOR · A", "waiting");
  return v;
}

}  // namespace velto::testing
