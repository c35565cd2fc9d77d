/*
 * Validates a competition seed section by section: competition, days, tables, rule sets,
 * categories, panels, teams, parallel groups and entries, with each later section checked against
 * ids gathered from earlier ones. Every failure throws SeedError with a dotted path such as
 * seed.entries[3].team. The competition's id, name, status and the tables are copied out, and the
 * whole validated document is kept as seed.model. loadSeed reads a file and puts its path in front
 * of any message.
 */
#include "seed.hpp"

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace velto::server {

namespace {

using nlohmann::json;

// Walks the file with a path for every message, so an organizer editing a
// seed by hand learns where it went wrong.
class Checker {
 public:
  [[noreturn]] static void fail(const std::string& path, const std::string& what) {
    throw SeedError(path + ": " + what);
  }

  // A non-object is reported at the parent's path, a missing field at the field's own path.
  static const json& field(const json& object, const std::string& path, const char* name) {
    if (!object.is_object()) fail(path, "must be an object");
    auto it = object.find(name);
    if (it == object.end()) fail(path + "." + name, "is missing");
    return *it;
  }

  // allowEmpty serves descriptions; every other text must hold at least one character.
  static std::string text(const json& object, const std::string& path, const char* name,
                          bool allowEmpty = false) {
    const json& value = field(object, path, name);
    if (!value.is_string()) fail(path + "." + name, "must be a text");
    std::string s = value.get<std::string>();
    if (!allowEmpty && s.empty()) fail(path + "." + name, "must not be empty");
    return s;
  }

  static std::int64_t integer(const json& object, const std::string& path, const char* name,
                              std::int64_t min, std::int64_t max) {
    const json& value = field(object, path, name);
    // Floats such as 2.0 fail here; both bounds are inclusive.
    if (!value.is_number_integer()) fail(path + "." + name, "must be an integer");
    const auto n = value.get<std::int64_t>();
    if (n < min || n > max) {
      fail(path + "." + name,
           "must be between " + std::to_string(min) + " and " + std::to_string(max));
    }
    return n;
  }

  static const json& list(const json& object, const std::string& path, const char* name,
                          bool allowEmpty = false) {
    const json& value = field(object, path, name);
    if (!value.is_array()) fail(path + "." + name, "must be a list");
    if (!allowEmpty && value.empty()) fail(path + "." + name, "must not be empty");
    return value;
  }

  // "seed", "tables" and 0 give "seed.tables[0]".
  static std::string at(const std::string& path, const char* name, std::size_t i) {
    return path + "." + name + "[" + std::to_string(i) + "]";
  }
};

// Upper bound for the centipoint values: max_points_cp, step_cp, points_cp and unit_cp.
constexpr std::int64_t kMax = 1'000'000'000;

// The set keeps every id it accepts, so it later serves checkKnown for references.
void checkUnique(std::set<std::string>& seen, const std::string& id, const std::string& path) {
  if (!seen.insert(id).second) Checker::fail(path, "\"" + id + "\" is used twice");
}

void checkKnown(const std::set<std::string>& known, const std::string& id, const std::string& path,
                const char* what) {
  if (!known.count(id)) Checker::fail(path, std::string("no ") + what + " \"" + id + "\"");
}

}  // namespace

// The first table with the station's number decides, and parseSeed keeps numbers unique. A seat
// kind other than plus or tech has zero seats, so position 1 at a table with 2 tech judges passes
// for "tech" and fails for any other kind.
bool Seed::hasStation(const shared::Station& station) const {
  for (const auto& t : tables) {
    if (t.table != station.table) continue;
    const std::int64_t seats = station.seat_kind == "plus"   ? t.plus_judges
                               : station.seat_kind == "tech" ? t.tech_judges
                                                             : 0;
    return station.seat_position >= 1 && station.seat_position <= seats;
  }
  return false;
}

Seed parseSeed(const json& root) {
  using C = Checker;
  const std::string r = "seed";
  if (!root.is_object()) C::fail(r, "must be a JSON object");
  // Pins format to 1; any other integer, or a missing field, fails.
  if (C::integer(root, r, "format", 1, 1) != 1) C::fail(r + ".format", "must be 1");

  Seed seed;
  const json& competition = C::field(root, r, "competition");
  const std::string cp = r + ".competition";
  seed.competitionId = C::text(competition, cp, "id");
  // The id names the database file and a path segment.
  static const std::regex kId("[A-Za-z0-9][A-Za-z0-9._-]{0,99}");
  // The first character must be a letter or digit, so "." or "-x" are refused; 1 to 100 characters
  // fit.
  if (!std::regex_match(seed.competitionId, kId)) {
    C::fail(cp + ".id", "must be letters, digits, '.', '_' or '-', at most 100");
  }
  seed.name = C::text(competition, cp, "name");
  seed.status = C::text(competition, cp, "status");

  std::set<std::string> days;
  static const std::regex kDate("\\d{4}-\\d{2}-\\d{2}");
  const json& dayList = C::list(root, r, "days");
  for (std::size_t i = 0; i < dayList.size(); ++i) {
    const std::string p = C::at(r, "days", i);
    checkUnique(days, C::text(dayList[i], p, "id"), p + ".id");
    // The pattern checks the layout: four digits, dash, two digits, dash, two digits.
    if (!std::regex_match(C::text(dayList[i], p, "date"), kDate)) {
      C::fail(p + ".date", "must be a date such as 2025-05-17");
    }
    // 86 399 is the last second of a day.
    C::integer(dayList[i], p, "start_seconds", 0, 86'399);
  }

  // Keyed by table number so panels below can look up its seat counts.
  std::map<std::int64_t, shared::JudgingTable> tables;
  const json& tableList = C::list(root, r, "tables");
  for (std::size_t i = 0; i < tableList.size(); ++i) {
    const std::string p = C::at(r, "tables", i);
    shared::JudgingTable t;
    t.table = C::integer(tableList[i], p, "table", 1, 999);
    t.plus_judges = C::integer(tableList[i], p, "plus_judges", 0, 20);
    t.tech_judges = C::integer(tableList[i], p, "tech_judges", 0, 20);
    if (!tables.emplace(t.table, t).second) C::fail(p + ".table", "is used twice");
    seed.tables.push_back(t);
  }

  std::set<std::string> ruleSets;
  const json& ruleSetList = C::list(root, r, "rule_sets");
  for (std::size_t i = 0; i < ruleSetList.size(); ++i) {
    const std::string p = C::at(r, "rule_sets", i);
    const json& rs = ruleSetList[i];
    checkUnique(ruleSets, C::text(rs, p, "id"), p + ".id");
    std::set<std::string> areas;
    const json& areaList = C::list(rs, p, "areas");
    for (std::size_t a = 0; a < areaList.size(); ++a) {
      const std::string ap = C::at(p, "areas", a);
      checkUnique(areas, C::text(areaList[a], ap, "id"), ap + ".id");
      C::text(areaList[a], ap, "name");
      C::text(areaList[a], ap, "description", true);
      const auto max = C::integer(areaList[a], ap, "max_points_cp", 1, kMax);
      const auto step = C::integer(areaList[a], ap, "step_cp", 1, kMax);
      // A maximum must be a whole number of steps: max 1000 with step 250 passes, with step 300
      // leaves 100 and fails.
      if (max % step != 0) C::fail(ap, "max_points_cp must be a whole number of steps");
    }
    std::set<std::string> items;
    int quick = 0;
    const json& itemList = C::list(rs, p, "items");
    for (std::size_t k = 0; k < itemList.size(); ++k) {
      const std::string ip = C::at(p, "items", k);
      const json& item = itemList[k];
      checkUnique(items, C::text(item, ip, "id"), ip + ".id");
      C::text(item, ip, "name");
      C::text(item, ip, "description", true);
      C::integer(item, ip, "points_cp", 0, kMax);
      const std::string unit = C::text(item, ip, "unit");
      if (unit != "occurrence" && unit != "second") {
        C::fail(ip + ".unit", "must be \"occurrence\" or \"second\"");
      }
      const json& q = C::field(item, ip, "quick_count");
      if (!q.is_boolean()) C::fail(ip + ".quick_count", "must be true or false");
      // At most one quick-count item per rule set, and only one counted in occurrences.
      if (q.get<bool>()) {
        if (unit != "occurrence") C::fail(ip + ".quick_count", "only an occurrence item");
        if (++quick > 1) C::fail(ip + ".quick_count", "at most one item of a rule set");
      }
    }
  }

  // Maps each category to the plus and tech seats it needs, for the table check of panels below.
  std::map<std::string, std::pair<std::int64_t, std::int64_t>> categories;  // seats needed
  const json& categoryList = C::list(root, r, "categories");
  for (std::size_t i = 0; i < categoryList.size(); ++i) {
    const std::string p = C::at(r, "categories", i);
    const json& c = categoryList[i];
    const std::string id = C::text(c, p, "id");
    C::text(c, p, "name");
    checkKnown(ruleSets, C::text(c, p, "rule_set"), p + ".rule_set", "rule set");
    const std::string formula = C::text(c, p, "formula");
    if (formula != "average" && formula != "sum") {
      C::fail(p + ".formula", "must be \"average\" or \"sum\"");
    }
    C::integer(c, p, "unit_cp", 1, kMax);
    const auto plus = C::integer(c, p, "plus_judges", 0, 20);
    const auto tech = C::integer(c, p, "tech_judges", 0, 20);
    // A repeated category id is found only after the rest of that category has passed.
    if (!categories.emplace(id, std::pair{plus, tech}).second) C::fail(p + ".id", "is used twice");
  }

  std::map<std::string, std::set<std::string>> panels;  // panel -> its categories
  const json& panelList = C::list(root, r, "panels");
  for (std::size_t i = 0; i < panelList.size(); ++i) {
    const std::string p = C::at(r, "panels", i);
    const json& panel = panelList[i];
    const std::string id = C::text(panel, p, "id");
    C::text(panel, p, "name");
    const auto table = C::integer(panel, p, "table", 1, 999);
    auto t = tables.find(table);
    if (t == tables.end()) C::fail(p + ".table", "no table " + std::to_string(table));
    std::set<std::string> own;
    const json& cats = C::list(panel, p, "categories");
    for (std::size_t k = 0; k < cats.size(); ++k) {
      const std::string cp2 = C::at(p, "categories", k);
      if (!cats[k].is_string()) C::fail(cp2, "must be a category id");
      const std::string cat = cats[k].get<std::string>();
      auto c = categories.find(cat);
      if (c == categories.end()) C::fail(cp2, "no category \"" + cat + "\"");
      // A category needing 3 plus judges cannot go to a panel whose table has 2.
      if (c->second.first > t->second.plus_judges || c->second.second > t->second.tech_judges) {
        C::fail(cp2,
                "\"" + cat + "\" needs more seats than table " + std::to_string(table) + " has");
      }
      // A panel may not list the same category twice.
      checkUnique(own, cat, cp2);
    }
    if (!panels.emplace(id, std::move(own)).second) C::fail(p + ".id", "is used twice");
  }

  std::map<std::string, std::string> memberTeam;  // membership -> team
  std::set<std::string> teams;
  const json& teamList = C::list(root, r, "teams");
  for (std::size_t i = 0; i < teamList.size(); ++i) {
    const std::string p = C::at(r, "teams", i);
    const std::string id = C::text(teamList[i], p, "id");
    checkUnique(teams, id, p + ".id");
    C::text(teamList[i], p, "name");
    const json& people = C::list(teamList[i], p, "people");
    for (std::size_t k = 0; k < people.size(); ++k) {
      const std::string pp = C::at(p, "people", k);
      const std::string m = C::text(people[k], pp, "membership");
      // A membership id is unique across all teams, so it names one team for the entry check
      // below.
      if (!memberTeam.emplace(m, id).second) C::fail(pp + ".membership", "\"" + m + "\" twice");
      C::text(people[k], pp, "first_name");
      C::text(people[k], pp, "last_name");
    }
  }

  std::map<std::string, std::map<std::int64_t, std::string>> groups;  // group -> lane -> panel
  std::map<std::string, std::string> groupDay;
  const json& groupList = C::list(root, r, "parallel_groups", true);
  for (std::size_t i = 0; i < groupList.size(); ++i) {
    const std::string p = C::at(r, "parallel_groups", i);
    const std::string id = C::text(groupList[i], p, "id");
    // Group ids are checked against the map itself; within a group each lane number names one
    // panel.
    if (groups.count(id)) C::fail(p + ".id", "\"" + id + "\" is used twice");
    const std::string day = C::text(groupList[i], p, "day");
    checkKnown(days, day, p + ".day", "day");
    groupDay[id] = day;
    auto& lanes = groups[id];
    const json& laneList = C::list(groupList[i], p, "lanes");
    for (std::size_t k = 0; k < laneList.size(); ++k) {
      const std::string lp = C::at(p, "lanes", k);
      const auto lane = C::integer(laneList[k], lp, "lane", 1, 99);
      const std::string panel = C::text(laneList[k], lp, "panel");
      if (!panels.count(panel)) C::fail(lp + ".panel", "no panel \"" + panel + "\"");
      if (!lanes.emplace(lane, panel).second) C::fail(lp + ".lane", "is used twice");
    }
  }

  // An entry's id, row and number are each unique across all entries.
  std::set<std::string> entries, rows;
  std::set<std::int64_t> numbers;
  const json& entryList = C::list(root, r, "entries");
  for (std::size_t i = 0; i < entryList.size(); ++i) {
    const std::string p = C::at(r, "entries", i);
    const json& e = entryList[i];
    checkUnique(entries, C::text(e, p, "id"), p + ".id");
    checkUnique(rows, C::text(e, p, "row"), p + ".row");
    const auto number = C::integer(e, p, "number", 1, 99'999);
    if (!numbers.insert(number).second) C::fail(p + ".number", "is used twice");
    C::text(e, p, "title");
    const std::string team = C::text(e, p, "team");
    checkKnown(teams, team, p + ".team", "team");
    const std::string category = C::text(e, p, "category");
    if (!categories.count(category)) C::fail(p + ".category", "no category \"" + category + "\"");
    const std::string day = C::text(e, p, "day");
    checkKnown(days, day, p + ".day", "day");
    // A block the organizer has not given a panel yet has none: the queue
    // stops at it.
    const std::string panel = e.contains("panel") ? C::text(e, p, "panel") : std::string();
    // An absent panel means none, but a present one must be a non-empty text, so "panel": ""
    // fails.
    if (!panel.empty()) {
      auto pn = panels.find(panel);
      if (pn == panels.end()) C::fail(p + ".panel", "no panel \"" + panel + "\"");
      if (!pn->second.count(category)) {
        C::fail(p + ".panel", "panel \"" + panel + "\" does not judge \"" + category + "\"");
      }
    }
    C::text(e, p, "planned_at");
    const json& members = C::list(e, p, "members");
    std::set<std::string> own;
    for (std::size_t k = 0; k < members.size(); ++k) {
      const std::string mp = C::at(p, "members", k);
      // Members must be texts naming memberships of the entry's own team, each listed once.
      if (!members[k].is_string()) C::fail(mp, "must be a membership id");
      const std::string m = members[k].get<std::string>();
      auto t = memberTeam.find(m);
      if (t == memberTeam.end()) C::fail(mp, "no membership \"" + m + "\"");
      if (t->second != team) C::fail(mp, "\"" + m + "\" is not of team \"" + team + "\"");
      checkUnique(own, m, mp);
    }
    // min_count lies between 0 and the number of members listed.
    C::integer(e, p, "min_count", 0, static_cast<std::int64_t>(members.size()));
    const bool hasLane = e.contains("lane"), hasGroup = e.contains("group");
    // An entry in a parallel group names both its group and its lane, or neither.
    if (hasLane != hasGroup) C::fail(p, "lane and group go together");
    if (hasGroup) {
      const std::string group = C::text(e, p, "group");
      auto g = groups.find(group);
      if (g == groups.end()) C::fail(p + ".group", "no parallel group \"" + group + "\"");
      // groupDay was filled with the group above, so it holds that group's day.
      if (groupDay[group] != day) C::fail(p + ".group", "is on another day");
      const auto lane = C::integer(e, p, "lane", 1, 99);
      auto l = g->second.find(lane);
      if (l == g->second.end()) C::fail(p + ".lane", "the group has no such lane");
      // A lane always names a panel, so a grouped entry without a panel fails here.
      if (l->second != panel) C::fail(p + ".panel", "differs from the lane's panel");
    }
  }

  // The model keeps the whole validated document, not only the fields copied above.
  seed.model = root;
  return seed;
}

// Reads the file as bytes; an unreadable file, invalid JSON and each rule failure all become
// SeedError led by the path, e.g. "a.json: seed.days[0].id: is missing".
Seed loadSeed(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw SeedError(path + ": cannot be read");
  std::stringstream text;
  text << in.rdbuf();
  json root;
  try {
    root = json::parse(text.str());
  } catch (const json::parse_error& e) {
    throw SeedError(path + ": not JSON (" + e.what() + ")");
  }
  try {
    return parseSeed(root);
  } catch (const SeedError& e) {
    throw SeedError(path + ": " + e.what());
  }
}

}  // namespace velto::server
