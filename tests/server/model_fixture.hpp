/*
 * Supplies one small seeded competition and a gtest fixture that judges commands against Model
 * directly. run calls decide and then applies each returned draft in order, recording it in log_.
 * refusal and refusalMessage call decide only, so the model never changes, and report what the
 * Rejected carried. The short helpers wrap run with the actor and JSON body each command type
 * takes, so a test reads as a sequence of moderator and seat actions. Every decide call uses now_
 * as the command time, so a test that needs a later time sets now_ first.
 */
#pragma once

// A small competition for the model's rules, judged without a socket: the
// same decide-then-apply the server does for every command.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "model.hpp"
#include "refusal.hpp"
#include "seed.hpp"

namespace velto::server::testing {

// Table 1 (3 plus, 1 tech) has panel A: category A (3 + 1, average), B (2
// plus, no tech, sum) and L, the parallel group's; table 2 (2 plus, 1 tech)
// has panel B: L. Day 2 has category Z of panel Z at table 1. Start n9 has
// no panel.
inline const char* kSmallSeed = R"({
  "format": 1,
  "competition": {"id": "small", "name": "Malá soutěž", "status": "running"},
  "days": [{"id": "d1", "date": "2025-05-17", "start_seconds": 32400, "label": "Sobota"},
           {"id": "d2", "date": "2025-05-18", "start_seconds": 32400, "label": "Neděle"}],
  "tables": [{"table": 1, "plus_judges": 3, "tech_judges": 1},
             {"table": 2, "plus_judges": 2, "tech_judges": 1}],
  "panels": [{"id": "pA", "name": "Porota A", "table": 1, "categories": ["cA", "cB", "cL"],
              "tolerance_cp": 100},
             {"id": "pB", "name": "Porota B", "table": 2, "categories": ["cL"], "tolerance_cp": 100},
             {"id": "pZ", "name": "Porota Z", "table": 1, "categories": ["cZ"], "tolerance_cp": 100}],
  "rule_sets": [{"id": "rs", "name": "Pravidla",
    "areas": [{"id": "tech", "name": "Technika", "description": "", "max_points_cp": 1000, "step_cp": 25},
              {"id": "dojem", "name": "Dojem", "description": "", "max_points_cp": 1000, "step_cp": 50}],
    "items": [{"id": "pad", "name": "Pád", "description": "", "points_cp": 50, "unit": "occurrence", "quick_count": true},
              {"id": "cas", "name": "Čas", "description": "", "points_cp": 5, "unit": "second", "quick_count": false}]}],
  "categories": [
    {"id": "cA", "name": "Sólo", "parts": ["Sólo", "Kadetky"], "rule_set": "rs", "formula": "average", "unit_cp": 10, "plus_judges": 3, "tech_judges": 1},
    {"id": "cB", "name": "Duo", "parts": ["Duo"], "rule_set": "rs", "formula": "sum", "unit_cp": 10, "plus_judges": 2, "tech_judges": 0},
    {"id": "cL", "name": "Dráhy", "rule_set": "rs", "formula": "average", "unit_cp": 10, "plus_judges": 2, "tech_judges": 1},
    {"id": "cZ", "name": "Neděle", "rule_set": "rs", "formula": "average", "unit_cp": 10, "plus_judges": 2, "tech_judges": 1},
    {"id": "cN", "name": "Bez poroty", "rule_set": "rs", "formula": "average", "unit_cp": 10, "plus_judges": 2, "tech_judges": 1}],
  "teams": [{"id": "t1", "name": "Tým Jedna", "people": [
              {"membership": "m1", "first_name": "Anna", "last_name": "Malá"},
              {"membership": "m2", "first_name": "Běla", "last_name": "Nová"},
              {"membership": "m3", "first_name": "Cecílie", "last_name": "Stará"},
              {"membership": "m4", "first_name": "Dana", "last_name": "Veselá"}]},
            {"id": "t2", "name": "Tým Dva", "people": [
              {"membership": "m5", "first_name": "Eva", "last_name": "Horká"},
              {"membership": "m6", "first_name": "Fany", "last_name": "Zimní"}]}],
  "parallel_groups": [{"id": "g", "day": "d1", "name": "Dráhy", "lanes": [{"lane": 1, "panel": "pA"}, {"lane": 2, "panel": "pB"}]}],
  "entries": [
    {"id": "a1", "row": "r-a1", "number": 1, "title": "Jedna", "team": "t1", "category": "cA", "day": "d1", "panel": "pA", "planned_at": "2025-05-17T09:00:00+02:00", "members": ["m1"], "min_count": 1},
    {"id": "a2", "row": "r-a2", "number": 2, "title": "Dva", "team": "t2", "category": "cA", "day": "d1", "panel": "pA", "planned_at": "2025-05-17T09:05:00+02:00", "members": ["m5"], "min_count": 1},
    {"id": "b1", "row": "r-b1", "number": 3, "title": "Tři", "team": "t1", "category": "cB", "day": "d1", "panel": "pA", "planned_at": "2025-05-17T09:10:00+02:00", "members": ["m2", "m3", "m4"], "min_count": 2},
    {"id": "b2", "row": "r-b2", "number": 4, "title": "Čtyři", "team": "t2", "category": "cB", "day": "d1", "panel": "pA", "planned_at": "2025-05-17T09:15:00+02:00", "members": ["m5", "m6"], "min_count": 2},
    {"id": "l1", "row": "r-l1", "number": 5, "title": "Pět", "team": "t1", "category": "cL", "day": "d1", "panel": "pA", "lane": 1, "group": "g", "planned_at": "2025-05-17T09:20:00+02:00", "members": ["m1"], "min_count": 1},
    {"id": "l2", "row": "r-l2", "number": 6, "title": "Šest", "team": "t2", "category": "cL", "day": "d1", "panel": "pB", "lane": 2, "group": "g", "planned_at": "2025-05-17T09:20:00+02:00", "members": ["m6"], "min_count": 1},
    {"id": "l3", "row": "r-l3", "number": 7, "title": "Sedm", "team": "t1", "category": "cL", "day": "d1", "panel": "pA", "lane": 1, "group": "g", "planned_at": "2025-05-17T09:25:00+02:00", "members": ["m2"], "min_count": 1},
    {"id": "n9", "row": "r-n9", "number": 9, "title": "Devět", "team": "t1", "category": "cN", "day": "d1", "planned_at": "2025-05-17T09:30:00+02:00", "members": ["m3"], "min_count": 1},
    {"id": "z1", "row": "r-z1", "number": 10, "title": "Deset", "team": "t1", "category": "cZ", "day": "d2", "panel": "pZ", "planned_at": "2025-05-18T09:00:00+02:00", "members": ["m1", "m4"], "min_count": 1},
    {"id": "z2", "row": "r-z2", "number": 11, "title": "Jedenáct", "team": "t2", "category": "cZ", "day": "d2", "panel": "pZ", "planned_at": "2025-05-18T09:05:00+02:00", "members": ["m5"], "min_count": 1},
    {"id": "z3", "row": "r-z3", "number": 12, "title": "Dvanáct", "team": "t2", "category": "cZ", "day": "d2", "panel": "pZ", "planned_at": "2025-05-18T09:10:00+02:00", "members": ["m6"], "min_count": 1},
    {"id": "z4", "row": "r-z4", "number": 13, "title": "Třináct", "team": "t1", "category": "cZ", "day": "d2", "panel": "pZ", "planned_at": "2025-05-18T09:15:00+02:00", "members": ["m2"], "min_count": 1}
  ]
})";

// Role actors: the first member names a role and the second, the station, is left empty.
inline const Actor kModerator{"moderator", std::nullopt};
inline const Actor kHeadJudge{"head_judge", std::nullopt};
inline const Actor kIt{"it", std::nullopt};
inline const Actor kDesk{"checkin", std::nullopt};

// Seat actor, the reverse of the role actors: no role, only a Station made of the table, the kind
// ("plus" or "tech" in the helpers below) and the seat's position within that kind.
inline Actor place(std::int64_t table, const std::string& kind, std::int64_t position) {
  return {std::nullopt, shared::Station{table, kind, position}};
}

class ModelTest : public ::testing::Test {
 public:
  // seed_ is declared before model_, so it is built first; model_ takes it in its constructor and
  // the order must stay.
  Seed seed_ = parseSeed(nlohmann::json::parse(kSmallSeed));
  Model model_{seed_};
  std::vector<Draft> log_;                // every event written, for replays
  std::int64_t now_ = 1'747'465'200'000;  // 2025-05-17 09:00 in Prague

  // The command's events, applied; fails the test on a refusal.
  std::vector<Draft> run(const Actor& actor, const std::string& type, const nlohmann::json& data) {
    // decide runs before any apply, so a refusal leaves both the model and log_ untouched.
    try {
      auto drafts = model_.decide(actor, type, data, now_);
      for (const auto& d : drafts) {
        // Each draft is applied and logged before the next, so log_ replays in the same order the
        // model saw.
        model_.apply(d.type, d.data);
        log_.push_back(d);
      }
      return drafts;
    } catch (const Rejected& r) {
      // A non-fatal failure lets the test go on; the empty result leaves callers that loop over
      // drafts with nothing to do.
      ADD_FAILURE() << type << " refused: " << r.code() << " " << r.message() << " " << r.reason();
      return {};
    }
  }

  // The refusal's code; "" when the command was taken (which changes nothing
  // here: the events are not applied).
  std::string refusal(const Actor& actor, const std::string& type, const nlohmann::json& data) {
    try {
      model_.decide(actor, type, data, now_);
      return "";
    } catch (const Rejected& r) {
      // A refusal without a message fails the test, but its code is still returned for the
      // caller's own check.
      EXPECT_FALSE(r.message().empty()) << r.code();
      return r.code();
    }
  }

  // Like refusal, but returns the message text and does not check it; "" also means the command
  // was taken.
  std::string refusalMessage(const Actor& actor, const std::string& type,
                             const nlohmann::json& data) {
    try {
      model_.decide(actor, type, data, now_);
      return "";
    } catch (const Rejected& r) {
      return r.message();
    }
  }

  // Opens the panel's category as the moderator by sending category.switch.
  void open(const std::string& panel) { run(kModerator, "category.switch", {{"panel", panel}}); }
  void call(const std::vector<std::string>& entries) {
    run(kModerator, "entry.call", {{"entries", entries}});
  }
  void jump(const std::string& entry) {
    // The same as call with a one-entry list, with jump set to true.
    run(kModerator, "entry.call", {{"entries", {entry}}, {"jump", true}});
  }
  // For example, score("a1", 1, 2, 500, 500) submits both seed areas, tech and dojem, as plus seat
  // 2 of table 1.
  void score(const std::string& entry, std::int64_t table, std::int64_t position, std::int64_t tech,
             std::int64_t dojem) {
    run(place(table, "plus", position), "score.submit",
        {{"entry", entry}, {"areas", {{"tech", tech}, {"dojem", dojem}}}});
  }
  void deductions(const std::string& entry, std::int64_t table, std::int64_t pad,
                  std::int64_t cas) {
    // Deductions always come from tech seat 1 of the table, with counts for the seed's two items,
    // pad and cas.
    run(place(table, "tech", 1), "entry.confirm",
        {{"entry", entry},
         {"deductions", {{{"item", "pad"}, {"count", pad}}, {{"item", "cas"}, {"count", cas}}}}});
  }
  // Every seat of category A's panel judges the start: 3 plus seats, 1 tech.
  void judgeA(const std::string& entry, std::int64_t mark = 500) {
    // The loop bound of 3 follows table 1's plus_judges in the seed, and the single tech seat
    // follows its tech_judges. Changing the seed's seat counts means changing this loop and
    // confirmA's.
    for (int p = 1; p <= 3; ++p) score(entry, 1, p, mark, mark);
    // Zero counts for both items, so only the three plus marks count toward the start.
    deductions(entry, 1, 0, 0);
  }
  void confirm(const std::string& panel, const std::string& category, std::int64_t table,
               const std::string& kind, std::int64_t position) {
    run(place(table, kind, position), "category.confirm",
        {{"panel", panel}, {"category", category}});
  }
  void confirmA() {
    // Each of table 1's three plus seats and its one tech seat confirm category cA of panel pA, in
    // that order.
    for (int p = 1; p <= 3; ++p) confirm("pA", "cA", 1, "plus", p);
    confirm("pA", "cA", 1, "tech", 1);
  }

  // Searches next first and then set_aside, so if an entry appears in both, the step from next
  // wins. The pointer points into v's vectors and stays valid only while v lives unchanged;
  // nullptr when the entry is in neither.
  const shared::FlowStep* step(const shared::FlowView& v, const std::string& entry) {
    for (const auto& s : v.next) {
      if (s.entry == entry) return &s;
    }
    for (const auto& s : v.set_aside) {
      if (s.entry == entry) return &s;
    }
    return nullptr;
  }
};

// One more competition inside a test, for tables of scenarios.
struct Scenario : ModelTest {
  // gtest's Test leaves TestBody pure virtual; an empty body lets a Scenario be made as a plain
  // object, each with its own seed, model, log and clock.
  void TestBody() override {}
};

}  // namespace velto::server::testing
