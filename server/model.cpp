/*
 * Builds the competition model from the seed's JSON and keeps it up to date from the event log.
 * The constructor reads days, rule sets, categories, panels, teams with their people, parallel
 * groups and entries, puts the entries in running order and indexes them by id and by row.
 * `decide` sends a command to the flow, seat, check-in or results decider and only reads state.
 * `apply` is the only step here that changes the log-derived state. The readings below answer what
 * the deciders and views ask: whether a start was called, judged by a seat, or whether a panel's
 * category can be confirmed.
 */
#include "model.hpp"

#include <algorithm>

#include "model_util.hpp"

namespace velto::server {

namespace {

using nlohmann::json;

// These three sets choose the decider; the only other type `handles` accepts is
// "category.results_approve".
const std::set<std::string> kFlowCommands = {"entry.call", "entry.set_aside", "category.switch",
                                             "panel.set_advancer", "day.start"};
const std::set<std::string> kSeatCommands = {"score.submit", "entry.confirm", "entry.dnf",
                                             "category.confirm"};
const std::set<std::string> kCheckInCommands = {"checkin.mark", "checkin.starts_without",
                                                "checkin.handoff", "startlist.scratch",
                                                "startlist.unscratch"};

// A missing or non-string member gives the fallback, so an odd field in an event reads as empty
// instead of throwing.
std::string textOr(const json& object, const char* name, const std::string& fallback = {}) {
  auto it = object.find(name);
  return it != object.end() && it->is_string() ? it->get<std::string>() : fallback;
}

// Only a JSON integer counts: a float such as 3.0 or a numeric string gives the fallback.
std::int64_t intOr(const json& object, const char* name, std::int64_t fallback = 0) {
  auto it = object.find(name);
  return it != object.end() && it->is_number_integer() ? it->get<std::int64_t>() : fallback;
}

// A station object without "seat_kind" reads as an empty kind, and one without "seat_position"
// reads as position 0.
std::optional<shared::Seat> seatIn(const json& data) {
  auto it = data.find("station");
  if (it == data.end() || !it->is_object()) return std::nullopt;
  return shared::Seat{textOr(*it, "seat_kind"), intOr(*it, "seat_position")};
}

}  // namespace

// Required fields are read with `at` and `get`, so a seed without one, or with the wrong type,
// throws a nlohmann json exception; optional fields go through textOr and intOr.
Model::Model(const Seed& seed) : tables_(seed.tables) {
  const json& root = seed.model;
  for (const auto& d : root.at("days")) {
    days_.push_back({d.at("id").get<std::string>(), d.at("date").get<std::string>(),
                     textOr(d, "label"), intOr(d, "start_seconds")});
  }
  for (const auto& rs : root.at("rule_sets")) {
    RuleSetInfo info;
    for (const auto& a : rs.at("areas")) {
      info.areas.push_back({a.at("id").get<std::string>(), a.at("name").get<std::string>(),
                            textOr(a, "description"), intOr(a, "max_points_cp"),
                            intOr(a, "step_cp")});
    }
    for (const auto& i : rs.at("items")) {
      info.items.push_back({i.at("id").get<std::string>(), i.at("name").get<std::string>(),
                            textOr(i, "description"), intOr(i, "points_cp"),
                            i.at("unit").get<std::string>(), i.value("quick_count", false)});
    }
    // A rule set id given twice keeps the later one.
    ruleSets_[rs.at("id").get<std::string>()] = std::move(info);
  }
  for (const auto& c : root.at("categories")) {
    CategoryInfo info;
    info.id = c.at("id").get<std::string>();
    info.name = c.at("name").get<std::string>();
    info.ruleSet = c.at("rule_set").get<std::string>();
    info.formula = c.at("formula").get<std::string>();
    if (auto parts = c.find("parts"); parts != c.end() && parts->is_array()) {
      for (const auto& p : *parts) {
        if (p.is_string()) info.parts.push_back(p.get<std::string>());
      }
    }
    // Absent "unit_cp" means 1, while absent judge counts mean no seats of that kind.
    info.unitCp = intOr(c, "unit_cp", 1);
    info.plusJudges = intOr(c, "plus_judges");
    info.techJudges = intOr(c, "tech_judges");
    // categories_ is ordered by id, so the seed's own order of categories is kept here.
    categoryOrder_.push_back(info.id);
    categories_[info.id] = std::move(info);
  }
  for (const auto& p : root.at("panels")) {
    PanelInfo info;
    info.id = p.at("id").get<std::string>();
    info.name = p.at("name").get<std::string>();
    info.table = intOr(p, "table");
    info.categories = p.at("categories").get<std::vector<std::string>>();
    info.toleranceCp = intOr(p, "tolerance_cp", 0);
    panels_.push_back(std::move(info));
  }
  for (const auto& t : root.at("teams")) {
    TeamInfo team{t.at("id").get<std::string>(), t.at("name").get<std::string>(), {}};
    for (const auto& p : t.at("people")) {
      PersonInfo person{p.at("membership").get<std::string>(),
                        p.at("first_name").get<std::string>(), p.at("last_name").get<std::string>(),
                        team.id};
      team.people.push_back(person.membership);
      // people_ is keyed by membership: a person listed under two teams keeps the later team.
      people_[person.membership] = std::move(person);
    }
    teams_.push_back(std::move(team));
  }
  if (auto groups = root.find("parallel_groups"); groups != root.end()) {
    for (const auto& g : *groups) {
      // A group's lanes are sorted ascending; a lane object without an integer "lane" adds 0.
      auto& lanes = groupLanes_[g.at("id").get<std::string>()];
      for (const auto& l : g.at("lanes")) lanes.push_back(intOr(l, "lane"));
      std::sort(lanes.begin(), lanes.end());
    }
  }
  // dayIndex's operator[] in the sort gives an entry whose day is not among the seed days index 0,
  // so it sorts with the first day.
  std::map<std::string, std::size_t> dayIndex;
  for (std::size_t i = 0; i < days_.size(); ++i) dayIndex[days_[i].id] = i;
  for (const auto& e : root.at("entries")) {
    EntryInfo info;
    info.id = e.at("id").get<std::string>();
    info.row = e.at("row").get<std::string>();
    info.number = intOr(e, "number");
    info.title = e.at("title").get<std::string>();
    info.team = e.at("team").get<std::string>();
    info.category = e.at("category").get<std::string>();
    info.day = e.at("day").get<std::string>();
    info.panel = textOr(e, "panel");
    info.plannedAt = textOr(e, "planned_at");
    info.members = e.at("members").get<std::vector<std::string>>();
    info.minCount = intOr(e, "min_count");
    // `contains` only checks that the key is there: a "lane" that is not an integer still sets a
    // lane, of 0.
    if (e.contains("lane")) info.lane = intOr(e, "lane");
    if (e.contains("group")) info.group = textOr(e, "group");
    entries_.push_back(std::move(info));
  }
  // The running order: day by day, and within a day as the seed lists them.
  std::stable_sort(entries_.begin(), entries_.end(), [&](const EntryInfo& a, const EntryInfo& b) {
    return dayIndex[a.day] < dayIndex[b.day];
  });
  // The indexes are built after sorting so they point at running-order positions; a row given
  // twice maps to the later entry.
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    entries_[i].order = i;
    entryIndex_[entries_[i].id] = i;
    byRow_[entries_[i].row] = entries_[i].id;
  }
  if (auto c = root.find("competition"); c != root.end()) {
    const std::string advancer = textOr(*c, "advancer");
    // Any other advancer value leaves the default "moderator".
    if (advancer == "moderator" || advancer == "head_judge") advancer_ = advancer;
  }
  // A running competition is under way on its first day; later days wait
  // for the organizer's "day.start".
  if (!days_.empty()) startedDays_.push_back(days_.front().id);
}

bool Model::handles(const std::string& type) {
  return kFlowCommands.count(type) || kSeatCommands.count(type) || kCheckInCommands.count(type) ||
         type == "category.results_approve";
}

std::vector<Draft> Model::decide(const Actor& actor, const std::string& type, const json& data,
                                 std::int64_t nowMs) const {
  cmd::object(data);
  if (kFlowCommands.count(type)) return decideFlow(actor, type, data, nowMs);
  if (kSeatCommands.count(type)) return decideSeat(actor, type, data, nowMs);
  if (kCheckInCommands.count(type)) return decideCheckIn(actor, type, data, nowMs);
  // Every type not in the three sets goes to decideResults, so the caller is expected to pass only
  // types `handles` accepts.
  return decideResults(actor, data);
}

void Model::apply(const std::string& type, const json& data) {
  if (!data.is_object()) return;
  const std::string entry = textOr(data, "entry");
  if (type == "entry.called") {
    if (!entryIndex_.count(entry)) return;
    EntryState& s = entryStates_[entry];
    // callOrder_ records an entry once, at its first call; later calls only update the time.
    // Example: A, B, then A again gives callOrder_ A, B with A's newer time.
    const bool first = !s.calledAtMs;
    s.calledAtMs = intOr(data, "called_at_ms");
    s.setAside = false;
    if (first) callOrder_.push_back(entry);
    // A repeated call ("again") updates the time and clears set-aside but leaves the panel's
    // current start and the floor untouched.
    if (data.value("again", false)) return;
    // The panel comes from the seed entry, not from the event; an entry without a panel is tracked
    // under the empty panel id.
    panelStates_[entries_[entryIndex_.at(entry)].panel].current = entry;
    // A "together" list replaces the whole floor, so starts of an earlier call leave it.
    if (auto together = data.find("together"); together != data.end() && together->is_array()) {
      last_ = together->get<std::vector<std::string>>();
    } else {
      last_ = {entry};
    }
  } else if (type == "entry.set_aside") {
    // Unlike entry.called, no seed check: operator[] creates a state for any id.
    EntryState& s = entryStates_[entry];
    s.setAside = true;
    s.setAsideReason = textOr(data, "reason");
  } else if (type == "panel.category_opened") {
    const std::string p = textOr(data, "panel");
    const std::string c = textOr(data, "category");
    PanelState& ps = panelStates_[p];
    ps.open = c;
    ps.opened.insert(c);
    // `open` is the panel's category now, while `opened` keeps every category it ever opened,
    // which canConfirm relies on.
    ps.current.reset();
    // The floor empties of the panel's starts: the new category begins.
    std::erase_if(last_, [&](const std::string& id) {
      auto it = entryIndex_.find(id);
      // Ids the seed does not know are dropped from the floor too.
      return it == entryIndex_.end() || entries_[it->second].panel == p;
    });
  } else if (type == "day.started") {
    const std::string day = textOr(data, "day");
    // Starting a day twice is ignored, so startedDays_ stays in the order days first started.
    if (!dayStarted(day)) startedDays_.push_back(day);
  } else if (type == "panel.advancer_set") {
    // An event without "advancer" keeps the current one.
    advancer_ = textOr(data, "advancer", advancer_);
  } else if (type == "score.submitted" || type == "score.revised") {
    auto seat = seatIn(data);
    if (!seat) return;
    // Plus scores are keyed by entry and position only; a revision overwrites the earlier score
    // whole.
    Score& score = scores_[entry][seat->position];
    score.areas = data.value("areas", std::map<std::string, std::int64_t>{});
    score.totalCp = intOr(data, "total_cp");
    score.atMs = intOr(data, "submitted_at_ms");
  } else if (type == "deduction.recorded") {
    auto seat = seatIn(data);
    if (!seat) return;
    // Recording deductions replaces the list, withdraws any confirmation and bumps the version, so
    // a confirmation always refers to the latest sheet.
    Sheet& sheet = sheets_[entry][seat->position];
    sheet.deductions.clear();
    for (const auto& d : data.value("deductions", json::array())) {
      sheet.deductions.push_back({textOr(d, "item"), intOr(d, "count")});
    }
    sheet.totalCp = intOr(data, "total_cp");
    sheet.confirmed = false;
    ++sheet.version;
  } else if (type == "entry.seat_confirmed") {
    auto seat = seatIn(data);
    if (!seat) return;
    Sheet& sheet = sheets_[entry][seat->position];
    sheet.confirmed = true;
    ++sheet.version;
  } else if (type == "entry.dnf") {
    // The event carries the flag, so a later "dnf": false takes a start back out of
    // did-not-finish.
    entryStates_[entry].dnf = data.value("dnf", false);
  } else if (type == "category.seat_confirmed") {
    auto seat = seatIn(data);
    if (!seat) return;
    // A set, so confirming the same seat twice leaves one key.
    confirmations_.insert(cmd::seatKey(textOr(data, "panel"), textOr(data, "category"), *seat));
  } else if (type == "category.results_approved") {
    // A later approval of the same category replaces the earlier hash and version.
    approvals_[textOr(data, "category")] = {textOr(data, "hash"), intOr(data, "version")};
  } else if (type == "checkin.marked") {
    // Marks are per day; a later mark of the same person overwrites the earlier, and non-string
    // memberships are skipped.
    auto& marks = marks_[textOr(data, "day")];
    for (const auto& m : data.value("memberships", json::array())) {
      if (m.is_string())
        marks[m.get<std::string>()] = {textOr(data, "status"), intOr(data, "at_ms")};
    }
  } else if (type == "checkin.starts_without") {
    // Without "missing" the set is empty but still present, which checkInOf reads as a recorded
    // decision.
    entryStates_[entry].startsWithout = data.value("missing", std::set<std::string>{});
  } else if (type == "checkin.handed_off") {
    EntryState& s = entryStates_[entry];
    s.handoffAtMs = intOr(data, "at_ms");
    s.handoffNote = textOr(data, "note");
  } else if (type == "entry.scratched") {
    EntryState& s = entryStates_[entry];
    s.scratched = true;
    // The count present at scratching is what checkInOf later compares against to spot a late
    // arrival.
    s.presentAtScratch = intOr(data, "present");
  } else if (type == "entry.unscratched") {
    // Unscratching keeps presentAtScratch; it only matters while scratched.
    entryStates_[entry].scratched = false;
  }
}

// ---------------------------------------------------------------------------
// Seed readings

const EntryInfo* Model::entry(const std::string& id) const {
  auto it = entryIndex_.find(id);
  return it == entryIndex_.end() ? nullptr : &entries_[it->second];
}

const PanelInfo* Model::panel(const std::string& id) const {
  // A linear search over the seed's panels; nullptr when unknown.
  for (const auto& p : panels_) {
    if (p.id == id) return &p;
  }
  return nullptr;
}

const CategoryInfo& Model::category(const std::string& id) const {
  // std::map::at throws std::out_of_range for an unknown category, and ruleSetOf below likewise
  // for an unknown rule set.
  return categories_.at(id);
}

const RuleSetInfo& Model::ruleSetOf(const std::string& c) const {
  return ruleSets_.at(category(c).ruleSet);
}

std::string Model::teamName(const std::string& team) const {
  // An unknown team gives an empty name.
  for (const auto& t : teams_) {
    if (t.id == team) return t.name;
  }
  return {};
}

std::int64_t Model::seatsNeeded(const std::string& c, const std::string& kind) const {
  auto it = categories_.find(c);
  if (it == categories_.end()) return 0;
  // An unknown category or a kind other than "plus" or "tech" needs 0 seats.
  return kind == "plus" ? it->second.plusJudges : kind == "tech" ? it->second.techJudges : 0;
}

std::vector<shared::Seat> Model::seatsOf(const std::string& c) const {
  std::vector<shared::Seat> seats;
  // Plus seats first, then tech, numbered from 1. Example: 3 plus and 2 tech judges give plus 1–3,
  // tech 1–2.
  for (std::int64_t i = 1; i <= seatsNeeded(c, "plus"); ++i) seats.push_back({"plus", i});
  for (std::int64_t i = 1; i <= seatsNeeded(c, "tech"); ++i) seats.push_back({"tech", i});
  return seats;
}

std::vector<const EntryInfo*> Model::entriesOf(const std::string& p, const std::string& c) const {
  std::vector<const EntryInfo*> found;
  for (const auto& e : entries_) {
    // Scratched starts drop out; the rest keep running order.
    if (e.panel == p && e.category == c && !state(e.id).scratched) found.push_back(&e);
  }
  return found;
}

bool Model::hasDay(const std::string& id) const {
  return std::any_of(days_.begin(), days_.end(), [&](const DayInfo& d) { return d.id == id; });
}

bool Model::dayStarted(const std::string& day) const {
  return std::find(startedDays_.begin(), startedDays_.end(), day) != startedDays_.end();
}

std::optional<std::string> Model::nextDay() const {
  for (const auto& d : days_) {
    // The first seed day not yet started; nullopt once all have started.
    if (!dayStarted(d.id)) return d.id;
  }
  return std::nullopt;
}

std::string Model::currentDay() const {
  // The day started last is the one under way; before any start, the first seed day, or empty when
  // the seed has no days.
  if (!startedDays_.empty()) return startedDays_.back();
  return days_.empty() ? std::string() : days_.front().id;
}

// ---------------------------------------------------------------------------
// Starts, seats and confirmations

const Model::EntryState& Model::state(const std::string& entry) const {
  // A static default lets unknown entries read as never called without inserting into the map,
  // which a const method could not do.
  static const EntryState kNone;
  auto it = entryStates_.find(entry);
  return it == entryStates_.end() ? kNone : it->second;
}

const Model::PanelState& Model::panelState(const std::string& p) const {
  static const PanelState kNone;
  auto it = panelStates_.find(p);
  return it == panelStates_.end() ? kNone : it->second;
}

bool Model::called(const std::string& entry) const {
  return state(entry).calledAtMs.has_value();
}

bool Model::onFloor(const std::string& entry) const {
  // On the floor means part of the last call, or the current start of any panel.
  if (std::find(last_.begin(), last_.end(), entry) != last_.end()) return true;
  for (const auto& [id, ps] : panelStates_) {
    if (ps.current == entry) return true;
  }
  return false;
}

bool Model::judgedBy(const EntryInfo& e, const shared::Seat& seat) const {
  // A start that did not finish needs nothing more from anybody.
  if (state(e.id).dnf) return true;
  // A plus seat has judged once any score exists; every other kind needs a confirmed sheet.
  if (seat.kind == "plus") {
    auto it = scores_.find(e.id);
    return it != scores_.end() && it->second.count(seat.position);
  }
  auto it = sheets_.find(e.id);
  if (it == sheets_.end()) return false;
  auto sheet = it->second.find(seat.position);
  return sheet != it->second.end() && sheet->second.confirmed;
}

std::vector<shared::Seat> Model::missingSeats(const EntryInfo& e) const {
  std::vector<shared::Seat> missing;
  for (const auto& seat : seatsOf(e.category)) {
    if (!judgedBy(e, seat)) missing.push_back(seat);
  }
  return missing;
}

bool Model::confirmedBy(const std::string& p, const std::string& c,
                        const shared::Seat& seat) const {
  return confirmations_.count(cmd::seatKey(p, c, seat)) > 0;
}

std::vector<shared::Seat> Model::unconfirmedSeats(const std::string& p,
                                                  const std::string& c) const {
  std::vector<shared::Seat> missing;
  for (const auto& seat : seatsOf(c)) {
    if (!confirmedBy(p, c, seat)) missing.push_back(seat);
  }
  return missing;
}

// True when any panel has any of the category's seats confirmed, which blocks unscratching.
bool Model::confirmedByAnySeat(const std::string& c) const {
  for (const auto& p : panels_) {
    for (const auto& seat : seatsOf(c)) {
      if (confirmedBy(p.id, c, seat)) return true;
    }
  }
  return false;
}

std::vector<std::int64_t> Model::leftToJudge(const std::string& p, const std::string& c,
                                             const shared::Seat& seat) const {
  std::vector<std::int64_t> numbers;
  for (const EntryInfo* e : entriesOf(p, c)) {
    // Returns start numbers: a start counts as left while it was never called or this seat has not
    // judged it.
    if (!called(e->id) || !judgedBy(*e, seat)) numbers.push_back(e->number);
  }
  return numbers;
}

bool Model::canConfirm(const std::string& p, const std::string& c, const shared::Seat& seat) const {
  // Example: with 2 tech judges, tech position 3 fails here; an unknown kind needs 0 seats, so
  // every position fails.
  if (seat.position < 1 || seat.position > seatsNeeded(c, seat.kind)) return false;
  // A seat confirms once per panel and category, and only after the panel opened that category.
  if (confirmedBy(p, c, seat) || !panelState(p).opened.count(c)) return false;
  // Every start of the category has been on the floor (none set aside) and
  // this place has judged each.
  return leftToJudge(p, c, seat).empty();
}

std::vector<shared::SnapshotPerformance> Model::performances() const {
  std::vector<shared::SnapshotPerformance> list;
  // In first-call order; called_at_ms is the latest call's time, and dnf is set only when true.
  for (const auto& id : callOrder_) {
    const EntryState& s = state(id);
    shared::SnapshotPerformance p;
    p.entry = id;
    p.called_at_ms = s.calledAtMs.value_or(0);
    if (s.dnf) p.dnf = true;
    list.push_back(std::move(p));
  }
  return list;
}

}  // namespace velto::server
