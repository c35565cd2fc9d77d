// A judge's place: scores, deductions, DNF, the category's confirmation,
// the head judge acting for a place, and the seat view.

#include <algorithm>
#include <cstdlib>

#include "judge/points.hpp"
#include "model.hpp"
#include "model_util.hpp"

namespace velto::server {

namespace {

using nlohmann::json;

// The limit counts characters, not bytes: cmd::optionalText measures it with g_utf8_strlen, so a
// note of 500 letters with diacritics passes although it takes more than 500 bytes.
constexpr std::size_t NOTE_MAX = 500;
// Upper bound of one deduction count in entry.confirm; the bad_data reason there spells out 10000,
// so the two change together.
constexpr std::int64_t MAX_COUNT = 10'000;

// A non-negative quotient rounded half up; a tie goes to the larger value.
std::int64_t roundedDiv(std::int64_t sum, std::int64_t n) {
  // Doubling both sides keeps the rounding in integers: sum 7 over n 2 gives (14 + 2) / 4 = 4 for
  // 3.5, and sum 4 over n 3 gives 11 / 6 = 1 for 1.33. n must be positive; panelAverage returns
  // before calling it when no plus seat is needed.
  return (2 * sum + n) / (2 * n);
}

// Renders the numbers left to judge for the cannot_confirm message: {3, 7, 12} becomes "3, 7, 12",
// and an empty list an empty text.
std::string joinNumbers(const std::vector<std::int64_t>& numbers) {
  std::string text;
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    if (i > 0) text += ", ";
    text += std::to_string(numbers[i]);
  }
  return text;
}

}  // namespace

// Finds the table that judges an entry through its panel; when the panel is not found the entry is
// refused as no_panel.
std::int64_t Model::tableOf(const EntryInfo& e) const {
  const PanelInfo* p = panel(e.panel);
  if (!p) throw Rejected("no_panel", "Blok nemá porotu, start se nehodnotí.");
  return p->table;
}

// With a non-null "seat" object the head judge acts for that place, and the seat and note are
// checked for shape before the actor's function, so malformed data is bad_data even from another
// function. Without it the actor's own station is used and must sit at the given table. The
// returned flag tells requireJudgeable and seatData whether the place was acted for.
Model::Place Model::placeOf(const Actor& actor, const json& data, std::int64_t table) const {
  auto seat = data.find("seat");
  if (seat != data.end() && !seat->is_null()) {
    if (!seat->is_object()) throw cmd::bad("seat must be an object");
    const std::string kind = cmd::text(*seat, "kind");
    if (kind != "plus" && kind != "tech") throw cmd::bad("seat.kind must be plus or tech");
    auto position = seat->find("position");
    if (position == seat->end()) throw cmd::bad("seat.position is missing");
    const std::int64_t at = cmd::integer(*position, "seat.position");
    // The value is dropped here: reading it only validates type and length before anything else,
    // and seatData reads it again to store it.
    cmd::optionalText(data, "note", NOTE_MAX);
    if (actor.function != "head_judge") {
      throw Rejected("not_allowed", "Za jiné místo může jednat jen předseda poroty.");
    }
    Place place{{table, kind, at}, true};
    // The seat must exist at this very table: kind plus at a table with 3 plus judges accepts
    // positions 1 to 3, while 0 or 4 give unknown_place.
    const bool known = std::any_of(tables_.begin(), tables_.end(), [&](const auto& t) {
      const std::int64_t seats = kind == "plus" ? t.plus_judges : t.tech_judges;
      return t.table == table && at >= 1 && at <= seats;
    });
    if (!known) throw Rejected("unknown_place", "Takové místo u stolu není.");
    return place;
  }
  if (!actor.station) {
    throw Rejected("not_allowed",
                   actor.function == "head_judge"
                       ? "Předseda poroty hodnotí jen při jednání za místo. Vyberte místo."
                       : "Hodnotit může jen místo u stolu.");
  }
  if (actor.station->table != table) {
    throw Rejected("not_your_table", "Tento start hodnotí porota u jiného stolu.");
  }
  return {*actor.station, false};
}

// Checks in this order: the place's kind, not scratched, already called, the position among those
// the category needs, and no confirmation of the category by this seat yet; the last is lifted
// when the head judge acts for the place.
void Model::requireJudgeable(const EntryInfo& e, const Place& place, const char* kind) const {
  if (place.station.seat_kind != kind) {
    throw Rejected("wrong_seat", std::string(kind) == "plus"
                                     ? "Hodnocení zadává plusový porotce."
                                     : "Srážky a nedokončení zadává technický porotce.");
  }
  const EntryState& s = state(e.id);
  if (s.scratched) throw Rejected("scratched", "Start je přeškrtnutý, nehodnotí se.");
  if (!s.calledAtMs) {
    throw Rejected("not_called", "Start ještě nebyl na ploše. Hodnotí se až po zavolání.");
  }
  const shared::Seat seat{place.station.seat_kind, place.station.seat_position};
  // A category may need fewer judges than the table seats: with 2 plus judges needed, plus seat 3
  // at a 3-seat table is not_seated.
  if (seat.position > seatsNeeded(e.category, seat.kind)) {
    throw Rejected("not_seated",
                   "V této kategorii toto místo nehodnotí: blok potřebuje méně porotců.");
  }
  if (confirmedBy(e.panel, e.category, seat) && !place.acting) {
    throw Rejected("place_confirmed",
                   "Kategorie je za toto místo potvrzená; změnit ji může jen předseda poroty.");
  }
}

// The part shared by every event drafted here: always the station, and for an acting head judge
// the raw seat object and the note, where an empty note leaves no key.
json Model::seatData(const json& data, const Place& place) const {
  json d = {{"station", place.station}};
  if (place.acting) {
    // Who acted for the place, and why, stays with what was entered.
    d["seat"] = data.at("seat");
    if (auto note = cmd::optionalText(data, "note", NOTE_MAX); note && !note->empty()) {
      d["note"] = *note;
    }
  }
  return d;
}

// Averages each area over plus seats 1 to n; there is no average while no plus seat is needed, the
// entry is DNF, or any of those seats lacks a score. Marks 700, 800 and 800 sum to 2300 and give
// (4600 + 3) / 6 = 767.
std::optional<std::map<std::string, std::int64_t>> Model::panelAverage(const EntryInfo& e) const {
  const std::int64_t n = seatsNeeded(e.category, "plus");
  auto it = scores_.find(e.id);
  if (n == 0 || state(e.id).dnf || it == scores_.end()) return std::nullopt;
  std::map<std::string, std::int64_t> sums;
  for (std::int64_t position = 1; position <= n; ++position) {
    auto score = it->second.find(position);
    if (score == it->second.end()) return std::nullopt;
    for (const auto& [area, cp] : score->second.areas) sums[area] += cp;
  }
  for (auto& [area, sum] : sums) sum = roundedDiv(sum, n);
  return sums;
}

// Turns a seat command into event drafts without changing state; each refusal is thrown, as
// bad_data for shapes or as a Rejected code for the rules.
std::vector<Draft> Model::decideSeat(const Actor& actor, const std::string& type, const json& data,
                                     std::int64_t nowMs) const {
  if (type == "category.confirm") {
    const std::string c = cmd::text(data, "category");
    const std::string p = cmd::text(data, "panel");
    const PanelInfo* info = panel(p);
    if (!info)
      throw Rejected("unknown_panel",
                     "Taková porota v soutěži není. Obnovte pohled a zkuste to znovu.");
    if (std::find(info->categories.begin(), info->categories.end(), c) == info->categories.end()) {
      throw Rejected("unknown_category",
                     "Porota takovou kategorii nehodnotí. Obnovte pohled a zkuste to znovu.");
    }
    const Place place = placeOf(actor, data, info->table);
    const shared::Seat seat{place.station.seat_kind, place.station.seat_position};
    if (seat.position > seatsNeeded(c, seat.kind)) {
      throw Rejected("not_seated",
                     "V této kategorii toto místo nehodnotí: blok potřebuje méně porotců.");
    }
    // Unlike requireJudgeable, this holds for the head judge too: a place cannot confirm a
    // category twice.
    if (confirmedBy(p, c, seat)) {
      throw Rejected("already_confirmed", "Toto místo už kategorii potvrdilo.");
    }
    if (!panelState(p).opened.count(c)) {
      throw Rejected("not_open", "Porota kategorii ještě neotevřela, potvrdit ji nejde.");
    }
    // Any number leftToJudge returns for this seat refuses the confirmation, with those numbers in
    // the message.
    const auto left = leftToJudge(p, c, seat);
    if (!left.empty()) {
      throw Rejected("cannot_confirm", "Kategorii zatím nejde potvrdit. Zbývá č. " +
                                           joinNumbers(left) +
                                           " (odložené starty musí nejdřív na plochu).");
    }
    json d = seatData(data, place);
    d["panel"] = p;
    d["category"] = c;
    return {{"category.seat_confirmed", std::move(d)}};
  }

  // Every type other than category.confirm, score.submit and entry.dnf reaches the entry.confirm
  // path below.
  const std::string id = cmd::text(data, "entry");
  if (type == "score.submit") {
    auto areas = data.find("areas");
    if (areas == data.end() || !areas->is_object()) throw cmd::bad("areas must be an object");
    // All marks must be integers before the entry is looked up, so malformed areas are bad_data
    // whatever the entry.
    for (const auto& [area, cp] : areas->items()) cmd::integer(cp, "areas." + area);
    const EntryInfo* e = entry(id);
    if (!e)
      throw Rejected("unknown_entry",
                     "Takový start v soutěži není. Obnovte pohled a zkuste to znovu.");
    const Place place = placeOf(actor, data, tableOf(*e));
    requireJudgeable(*e, place, "plus");
    if (state(id).dnf) {
      throw Rejected("entry_dnf",
                     "Start je nedokončený (DNF), nehodnotí se. Hodnotit ho půjde, až technický "
                     "porotce DNF vezme zpět.");
    }
    const auto& sheet = ruleSetOf(e->category).areas;
    std::map<std::string, std::int64_t> marks;
    std::int64_t total = 0;
    // Walks the rule set's areas, not the submitted ones, so a missing area is named. With max
    // 1000 and step 50, 1000 passes, 1050 is over the maximum, and 125 fails since 125 % 50 is 25.
    for (const auto& area : sheet) {
      auto mark = areas->find(area.id);
      if (mark == areas->end()) {
        throw Rejected("bad_score",
                       "Hodnocení musí mít známku v každé oblasti (chybí " + area.name + ").");
      }
      // The cmd::integer pass above already refused non-integers and unsigned values above
      // INT64_MAX, so this read sees only int64 values.
      const std::int64_t cp = mark->get<std::int64_t>();
      if (cp < 0 || cp > area.max_points_cp) {
        throw Rejected("bad_score",
                       area.name + ": nejvýš " + judge::formatPoints(area.max_points_cp) + " b.");
      }
      if (area.step_cp > 0 && cp % area.step_cp != 0) {
        throw Rejected("bad_score",
                       area.name + ": po " + judge::formatPoints(area.step_cp) + " b.");
      }
      marks[area.id] = cp;
      total += cp;
    }
    // Each sheet area was found, so a larger submitted object holds a key the sheet lacks; this is
    // checked only after the area rules.
    if (marks.size() != areas->size()) throw cmd::bad("areas names an area the sheet lacks");
    const auto stored = scores_.find(id);
    // A stored score at this seat position makes the event score.revised; otherwise it is
    // score.submitted.
    const bool revised =
        stored != scores_.end() && stored->second.count(place.station.seat_position);
    json d = seatData(data, place);
    d["entry"] = id;
    d["panel"] = e->panel;
    d["category"] = e->category;
    d["areas"] = marks;
    d["total_cp"] = total;
    d["submitted_at_ms"] = nowMs;
    return {{revised ? "score.revised" : "score.submitted", std::move(d)}};
  }

  // The event carries the sent value, true or false, without comparing it with the entry's current
  // DNF state.
  if (type == "entry.dnf") {
    auto dnf = data.find("dnf");
    if (dnf == data.end() || !dnf->is_boolean()) throw cmd::bad("dnf must be true or false");
    const EntryInfo* e = entry(id);
    if (!e)
      throw Rejected("unknown_entry",
                     "Takový start v soutěži není. Obnovte pohled a zkuste to znovu.");
    const Place place = placeOf(actor, data, tableOf(*e));
    requireJudgeable(*e, place, "tech");
    json d = seatData(data, place);
    d["entry"] = id;
    d["dnf"] = dnf->get<bool>();
    return {{"entry.dnf", std::move(d)}};
  }

  // "entry.confirm"
  std::optional<std::map<std::string, std::int64_t>> counts;
  // An absent or null list confirms what the seat's sheet already holds; a list, even an empty
  // one, records deductions first. Shapes are checked here, before the entry and seat rules.
  if (auto list = data.find("deductions"); list != data.end() && !list->is_null()) {
    if (!list->is_array()) throw cmd::bad("deductions must be a list");
    counts.emplace();
    for (const auto& d : *list) {
      if (!d.is_object()) throw cmd::bad("a deduction must be an object");
      const std::string item = cmd::text(d, "item");
      auto count = d.find("count");
      if (count == d.end()) throw cmd::bad("a deduction needs a count");
      const std::int64_t n = cmd::integer(*count, "count");
      if (n < 0 || n > MAX_COUNT) throw cmd::bad("a count lies between 0 and 10000");
      if (!counts->emplace(item, n).second) throw cmd::bad("an item is named twice");
    }
  }
  const EntryInfo* e = entry(id);
  if (!e)
    throw Rejected("unknown_entry",
                   "Takový start v soutěži není. Obnovte pohled a zkuste to znovu.");
  const Place place = placeOf(actor, data, tableOf(*e));
  requireJudgeable(*e, place, "tech");
  if (state(id).dnf) throw Rejected("entry_dnf", "Nedokončený start se nepotvrzuje.");
  std::vector<Draft> drafts;
  const json base = seatData(data, place);
  std::int64_t total = 0;
  if (counts) {
    json deductions = json::array();
    std::size_t known = 0;
    // A zero count still counts as known but stays out of the recorded list; item points_cp 50
    // with count 3 adds 150 to the total.
    for (const auto& item : ruleSetOf(e->category).items) {
      auto it = counts->find(item.id);
      if (it == counts->end()) continue;
      ++known;
      if (it->second == 0) continue;
      deductions.push_back({{"item", item.id}, {"count", it->second}});
      total += item.points_cp * it->second;
    }
    // Unknown items are found only here, after the entry and seat checks.
    if (known != counts->size()) throw cmd::bad("deductions name an item the table lacks");
    json d = base;
    d["entry"] = id;
    d["deductions"] = std::move(deductions);
    d["total_cp"] = total;
    drafts.push_back({"deduction.recorded", std::move(d)});
  } else if (auto sheets = sheets_.find(id); sheets != sheets_.end()) {
    if (auto sheet = sheets->second.find(place.station.seat_position);
        sheet != sheets->second.end()) {
      total = sheet->second.totalCp;
    }
  }
  // entry.seat_confirmed comes after any deduction.recorded and carries the same total.
  json d = base;
  d["entry"] = id;
  d["total_cp"] = total;
  drafts.push_back({"entry.seat_confirmed", std::move(d)});
  return drafts;
}

// ---------------------------------------------------------------------------
// The view

std::string Model::panelAtTable(std::int64_t table) const {
  // Panels may share a table on different days: the one of the day under
  // way, and of those the one that called last.
  std::vector<const PanelInfo*> candidates;
  const std::string today = currentDay();
  for (const auto& p : panels_) {
    if (p.table != table) continue;
    const bool judgesToday = std::any_of(entries_.begin(), entries_.end(), [&](const auto& e) {
      return e.panel == p.id && e.day == today;
    });
    if (judgesToday) candidates.push_back(&p);
  }
  // With no panel judging today, every panel at the table stays a candidate.
  if (candidates.empty()) {
    for (const auto& p : panels_) {
      if (p.table == table) candidates.push_back(&p);
    }
  }
  if (candidates.empty()) return {};
  // Newest call first: the first called entry whose panel is a candidate decides.
  for (auto it = callOrder_.rbegin(); it != callOrder_.rend(); ++it) {
    const std::string& p = entry(*it)->panel;
    for (const PanelInfo* c : candidates) {
      if (c->id == p) return p;
    }
  }
  // Failing that, a candidate with an open category wins, else the first in panels_ order.
  for (const PanelInfo* c : candidates) {
    if (panelState(c->id).open) return c->id;
  }
  return candidates.front()->id;
}

// With a wanted category the view takes the first panel at the station's table that judges it;
// otherwise the panel panelAtTable picks and its open category. It returns with only the station
// when no panel or category is found.
shared::SeatView Model::seatView(const shared::Station& station,
                                 const std::optional<std::string>& wanted) const {
  shared::SeatView v;
  v.station = station;
  std::string p;
  if (wanted) {
    for (const auto& info : panels_) {
      if (info.table == station.table && std::find(info.categories.begin(), info.categories.end(),
                                                   *wanted) != info.categories.end()) {
        p = info.id;
        break;
      }
    }
  } else {
    p = panelAtTable(station.table);
  }
  const PanelInfo* info = panel(p);
  if (!info) return v;
  v.panel = info->id;
  v.panel_name = info->name;
  const PanelState& ps = panelState(p);
  const auto c = wanted ? wanted : ps.open;
  if (!c) return v;
  v.category = *c;
  v.category_name = category(*c).name;
  const shared::Seat seat{station.seat_kind, station.seat_position};
  // An unseated seat still sees the entries, but no averages or far-off areas.
  v.seated = seat.position >= 1 && seat.position <= seatsNeeded(*c, seat.kind);
  v.confirmed = confirmedBy(p, *c, seat);
  v.can_confirm = canConfirm(p, *c, seat);
  const auto name = [&](const EntryInfo& e) {
    v.names[e.id] = shared::EntryName{e.number, e.title, teamName(e.team)};
  };
  const std::int64_t plusSeats = seatsNeeded(*c, "plus");
  for (const EntryInfo* e : entriesOf(p, *c)) {
    shared::SeatEntry se;
    static_cast<shared::FlowEntry&>(se) = flowEntry(*e);
    se.current = ps.current == e->id;
    // A plus seat sees its own score and a tech seat its own sheet, both keyed by this seat's
    // position.
    if (seat.kind == "plus") {
      if (auto s = scores_.find(e->id); s != scores_.end()) {
        if (auto mine = s->second.find(seat.position); mine != s->second.end()) {
          se.score = shared::SeatScore{mine->second.areas, mine->second.totalCp, mine->second.atMs};
        }
      }
    } else if (auto s = sheets_.find(e->id); s != sheets_.end()) {
      if (auto mine = s->second.find(seat.position); mine != s->second.end()) {
        se.tech = shared::SeatTech{mine->second.deductions, mine->second.totalCp,
                                   mine->second.confirmed, std::to_string(mine->second.version)};
      }
    }
    if (v.seated) {
      se.panel_avg = panelAverage(*e);
      if (se.panel_avg && se.score) {
        // Far off: this seat's mark differs from the panel's exact average by
        // more than the panel's tolerance.
        std::vector<std::string> off;
        std::map<std::string, std::int64_t> sums;
        for (std::int64_t position = 1; position <= plusSeats; ++position) {
          // A present panel_avg means each position 1 to plusSeats has a score, so these at()
          // lookups find their keys.
          for (const auto& [area, cp] : scores_.at(e->id).at(position).areas) sums[area] += cp;
        }
        for (const auto& area : ruleSetOf(*c).areas) {
          auto mine = se.score->areas.find(area.id);
          if (mine == se.score->areas.end()) continue;
          // Comparing mine × n with the exact sum avoids the rounded average: n 3, marks 600, 700
          // and 800, tolerance 50; mark 600 gives |1800 − 2100| = 300 > 150, so its area is off.
          const std::int64_t diff = mine->second * plusSeats - sums[area.id];
          if (std::abs(diff) > info->toleranceCp * plusSeats) off.push_back(area.id);
        }
        se.off_areas = std::move(off);
      }
    }
    name(*e);
    v.entries.push_back(std::move(se));
  }
  // Only the default view lists entries behind: called, unscratched entries of this panel in other
  // categories where the seat sits and has not judged.
  if (!wanted) {
    for (const auto& e : entries_) {
      if (e.panel != p || e.category == *c || !called(e.id) || state(e.id).scratched) continue;
      if (seat.position > seatsNeeded(e.category, seat.kind) || judgedBy(e, seat)) continue;
      v.behind.push_back(flowEntry(e));
      v.categories[e.category] = category(e.category).name;
      name(e);
    }
  }
  // A plus seat gets the areas to mark, a tech seat the deduction items.
  if (seat.kind == "plus") {
    v.areas = ruleSetOf(*c).areas;
  } else {
    v.items = ruleSetOf(*c).items;
  }
  return v;
}

}  // namespace velto::server
