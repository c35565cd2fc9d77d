// The running order: the queue of starts, what lets a start go, the
// moderator's commands and the flow view.

#include <glib.h>

#include <algorithm>

#include "model.hpp"
#include "model_util.hpp"

namespace velto::server {

namespace {

using nlohmann::json;

// Length limit for the optional set-aside reason, handed to cmd::optionalText; a missing reason
// becomes an empty string.
constexpr std::size_t REASON_MAX = 191;

// A time of the seed ("2025-05-17T09:00:00+02:00"), for its time of day and
// offset; null when it does not read.
struct Planned {
  // Owned reference, or null when the text is empty or GLib cannot parse it; with no default zone
  // passed, a text without its own offset also leaves it null.
  GDateTime* time = nullptr;
  // Empty text skips the parse, so an unplanned start costs nothing and reads as null.
  explicit Planned(const std::string& text)
      : time(text.empty() ? nullptr : g_date_time_new_from_iso8601(text.c_str(), nullptr)) {}
  // Releases the one reference taken by the constructor.
  ~Planned() {
    if (time) g_date_time_unref(time);
  }
  // Copying is removed because two copies would release the same GDateTime twice.
  Planned(const Planned&) = delete;
  Planned& operator=(const Planned&) = delete;
};

// Seconds from midnight of a server time, in the zone the planned time is
// written in. Days are compared by time of day only, so a competition seeded
// for one date runs the same on any other.
std::int64_t timeOfDay(std::int64_t ms, GDateTime* zoneOf) {
  // GLib gives the offset in microseconds; dividing by G_TIME_SPAN_SECOND makes seconds, so +02:00
  // gives 7200.
  const std::int64_t offset = g_date_time_get_utc_offset(zoneOf) / G_TIME_SPAN_SECOND;
  // Integer division drops the milliseconds before the offset moves the time into the planned
  // zone; 07:30:00 UTC with +02:00 gives 09:30 there.
  const std::int64_t seconds = ms / 1000 + offset;
  // The double modulo keeps the result in 0..86399 even when seconds is negative: -10 gives 86390.
  return ((seconds % 86'400) + 86'400) % 86'400;
}

// Wall-clock seconds of the planned time in its own zone, so 09:00:00 gives 32400 and compares
// with the other overload.
std::int64_t timeOfDay(GDateTime* t) {
  return g_date_time_get_hour(t) * 3600 + g_date_time_get_minute(t) * 60 +
         g_date_time_get_second(t);
}

// Any advancer other than "head_judge" gets the moderator message.
std::string refuseNotAdvancer(const std::string& advancer) {
  return advancer == "head_judge"
             ? "Soutěž teď posouvá předseda poroty. Posun soutěže se mění v nastavení předsedy "
               "poroty."
             : "Soutěž teď posouvá moderátor. Posun soutěže se mění v nastavení předsedy poroty.";
}

}  // namespace

// ---------------------------------------------------------------------------
// The queue

std::vector<const EntryInfo*> Model::queue() const {
  // The head is the first start in entries_ order on a started day that is not scratched, called
  // or set aside.
  const EntryInfo* head = nullptr;
  for (const auto& e : entries_) {
    const EntryState& s = state(e.id);
    if (!dayStarted(e.day) || s.scratched || s.calledAtMs || s.setAside) continue;
    head = &e;
    break;
  }
  // Nothing left to call gives an empty queue.
  if (!head) return {};
  // A start outside a group is called on its own.
  if (!head->group) return {head};
  // A parallel group goes lane by lane together: each lane's next start.
  std::vector<const EntryInfo*> lanes;
  // Lanes come in the order groupLanes_ lists them for the head's group.
  for (std::int64_t lane : groupLanes_.at(*head->group)) {
    for (const auto& e : entries_) {
      const EntryState& s = state(e.id);
      // Each lane contributes its first uncalled, unscratched, not set-aside start of the same
      // group; a lane with none left adds nothing, so the result can be shorter than the lane
      // count.
      if (e.group != head->group || e.lane != lane || s.scratched || s.calledAtMs || s.setAside) {
        continue;
      }
      lanes.push_back(&e);
      break;
    }
  }
  return lanes;
}

// Set-aside starts still waiting on started days, in entries_ order; once called or scratched they
// leave this list.
std::vector<const EntryInfo*> Model::asideStarts() const {
  std::vector<const EntryInfo*> aside;
  for (const auto& e : entries_) {
    const EntryState& s = state(e.id);
    if (dayStarted(e.day) && s.setAside && !s.calledAtMs && !s.scratched) aside.push_back(&e);
  }
  return aside;
}

// The checks run in order and the first one that fails sets blocked and returns; ready with
// opensCategory means calling this start moves the panel to its category.
StepState Model::stepOf(const EntryInfo& e) const {
  StepState step;
  const PanelInfo* p = panel(e.panel);
  // A start whose panel is unknown can never be ready.
  if (!p) {
    step.blocked = "no_panel";
    return step;
  }
  const PanelState& ps = panelState(p->id);
  // A panel judges one start at a time.
  if (ps.current && *ps.current != e.id) {
    // The panel's current start blocks others only while some of its seats have not scored it; an
    // unknown current entry skips this check.
    if (const EntryInfo* current = entry(*ps.current)) {
      auto missing = missingSeats(*current);
      if (!missing.empty()) {
        step.blocked = "panel_waiting";
        step.waitingOn = std::move(missing);
        return step;
      }
    }
  }
  // Its category is open, or was open once (a start restored later).
  if (ps.open == e.category || ps.opened.count(e.category)) {
    step.ready = true;
    return step;
  }
  // at gives a category's index in the panel's order, or order.size() for a category the panel
  // does not list.
  const auto& order = p->categories;
  const auto at = [&](const std::string& c) {
    return std::find(order.begin(), order.end(), c) - order.begin();
  };
  const std::ptrdiff_t mine = at(e.category);
  // With nothing open yet, open is -1, so every listed category counts as after it.
  const std::ptrdiff_t open = ps.open ? at(*ps.open) : -1;
  // With order [A, B, C] and B open, a start in A has mine 0 < open 1 and is ready without opening
  // anything.
  if (mine < open) {
    // A category the panel passed over without opening: its start is judged
    // as one behind, and opens nothing.
    step.ready = true;
    return step;
  }
  // Moving past the open category needs every seat to have confirmed it first.
  if (ps.open) {
    auto unconfirmed = unconfirmedSeats(p->id, *ps.open);
    if (!unconfirmed.empty()) {
      step.blocked = "category_not_confirmed";
      step.waitingOn = std::move(unconfirmed);
      return step;
    }
  }
  // Categories open one after another: one in between whose starts are all
  // set aside has to be called or struck off first.
  for (std::ptrdiff_t k = open + 1; k < mine; ++k) {
    for (const EntryInfo* other : entriesOf(p->id, order[static_cast<std::size_t>(k)])) {
      if (dayStarted(other->day) && !called(other->id)) {
        step.blocked = "category_skipped";
        return step;
      }
    }
  }
  // Every check passed for a later category, so the call has to open it.
  step.ready = true;
  step.opensCategory = true;
  return step;
}

// Maps stepOf's blocked code to the message shown to the user; the panel name falls back to a
// generic word when the panel is unknown.
std::string Model::notReadySentence(const EntryInfo& e, const StepState& step) const {
  const PanelInfo* p = panel(e.panel);
  const std::string name = p ? p->name : "Porota";
  const std::string& blocked = step.blocked.value_or("");
  if (blocked == "no_panel") return "Blok nemá porotu, start nejde zavolat.";
  if (blocked == "panel_waiting") {
    return name + " ještě hodnotí předchozí start. Počkejte, až ho ohodnotí všechna místa.";
  }
  if (blocked == "category_not_confirmed") {
    // p is set here because "category_not_confirmed" is only produced after stepOf found the
    // panel.
    const auto& open = panelState(p->id).open;
    return name + " ještě nepotvrdila kategorii " + (open ? category(*open).name : "") +
           ". Počkejte, až ji potvrdí všechna místa, nebo zavolejte její odložené starty.";
  }
  if (blocked == "category_skipped") {
    return name +
           " má na řadě ještě jinou kategorii. Nejdřív zavolejte nebo přeškrtněte její odložené "
           "starty.";
  }
  // Fallback for an absent or unrecognised blocked code.
  return "Start teď nejde zavolat.";
}

// ---------------------------------------------------------------------------
// Commands

std::vector<Draft> Model::decideFlow(const Actor& actor, const std::string& type, const json& data,
                                     std::int64_t nowMs) const {
  // decideFlow only checks and returns drafts (event type and data) without changing state;
  // malformed input throws cmd::bad before any permission check, refusals throw Rejected.
  if (type == "panel.set_advancer") {
    const std::string advancer = cmd::text(data, "advancer");
    if (advancer != "moderator" && advancer != "head_judge") {
      throw cmd::bad("advancer must be moderator or head_judge");
    }
    // Only the head judge or IT may choose who moves the competition on.
    if (actor.function != "head_judge" && actor.function != "it") {
      throw Rejected("not_allowed", "Posun soutěže nastavuje předseda poroty nebo IT.");
    }
    return {{"panel.advancer_set", {{"advancer", advancer}}}};
  }
  // Starting a day needs IT, a known day that is not started, that day being nextDay(), and no
  // uncalled unscratched start left on any started day.
  if (type == "day.start") {
    const std::string day = cmd::text(data, "day");
    if (actor.function != "it") {
      throw Rejected("not_allowed", "Další soutěžní den zahajuje IT v přehledu soutěže.");
    }
    if (!hasDay(day)) throw Rejected("unknown_day", "Takový soutěžní den v soutěži není.");
    if (dayStarted(day)) {
      throw Rejected("day_started", "Tento soutěžní den už byl zahájen.");
    }
    if (nextDay() != day) {
      throw Rejected("not_next_day",
                     "Na řadě je jiný soutěžní den. Obnovte přehled a zahajte den, který je na "
                     "řadě.");
    }
    // Set-aside starts count as not yet handled here, so they must be called or scratched before
    // the next day.
    for (const auto& e : entries_) {
      const EntryState& s = state(e.id);
      if (dayStarted(e.day) && !s.scratched && !s.calledAtMs) {
        throw Rejected("day_not_ended",
                       "Dnešní starty ještě nejsou všechny odbavené. Další den zahajte, až "
                       "proběhne poslední start (odložené starty zavolejte nebo přeškrtněte).");
      }
    }
    return {{"day.started", {{"day", day}}}};
  }

  // The rest moves the floor: only whoever moves the competition on.
  const auto checkAdvancer = [&] {
    // actor.function must equal advancer_ exactly, so any other function, IT included, is refused
    // here.
    if (actor.function != advancer_) throw Rejected("not_advancer", refuseNotAdvancer(advancer_));
  };

  // Only the panel's first start in the queue is examined; every branch inside the loop either
  // breaks or returns.
  if (type == "category.switch") {
    const std::string p = cmd::text(data, "panel");
    checkAdvancer();
    if (!panel(p))
      throw Rejected("unknown_panel",
                     "Taková porota v soutěži není. Obnovte pohled a zkuste to znovu.");
    for (const EntryInfo* e : queue()) {
      if (e->panel != p) continue;
      const PanelState& ps = panelState(p);
      // The head's category is already open or was opened before, so there is nothing new to open.
      if (ps.open == e->category || ps.opened.count(e->category)) break;
      const StepState step = stepOf(*e);
      if (!step.ready) throw Rejected("not_ready", notReadySentence(*e, step));
      // A ready start that opens nothing is a passed-over category, which also ends in
      // nothing_to_open.
      if (!step.opensCategory) break;
      return {{"panel.category_opened", {{"panel", p}, {"category", e->category}}}};
    }
    throw Rejected("nothing_to_open",
                   "Porota teď nemá na řadě novou kategorii. Obnovte pohled a zavolejte další "
                   "start.");
  }

  // The checks run in order: reason length, advancer, then the start's existence, state, day and
  // panel.
  if (type == "entry.set_aside") {
    const std::string id = cmd::text(data, "entry");
    const std::string reason = cmd::optionalText(data, "reason", REASON_MAX).value_or("");
    checkAdvancer();
    const EntryInfo* e = entry(id);
    if (!e)
      throw Rejected("unknown_entry",
                     "Takový start v soutěži není. Obnovte pohled a zkuste to znovu.");
    const EntryState& s = state(id);
    if (s.scratched) throw Rejected("scratched", "Start je přeškrtnutý, odložit ho nejde.");
    if (s.calledAtMs) throw Rejected("already_called", "Start už byl na ploše, odložit ho nejde.");
    if (s.setAside)
      throw Rejected("already_set_aside", "Start už je odložený; zavoláte ho ze seznamu Odložené.");
    if (!dayStarted(e->day)) {
      throw Rejected("day_not_started", "Soutěžní den tohoto startu ještě nebyl zahájen.");
    }
    if (!panel(e->panel)) throw Rejected("no_panel", "Blok nemá porotu; start nejde odložit.");
    return {{"entry.set_aside", {{"entry", id}, {"reason", reason}}}};
  }

  // "entry.call"
  auto list = data.find("entries");
  // A call names between 1 and 99 entry ids as a JSON array.
  if (list == data.end() || !list->is_array() || list->empty() || list->size() > 99) {
    throw cmd::bad("entries must be a list of entry ids");
  }
  std::vector<std::string> ids;
  for (const auto& id : *list) {
    if (!id.is_string()) throw cmd::bad("entries must be a list of entry ids");
    // Duplicate ids are refused rather than merged, so each named start is called at most once.
    if (std::find(ids.begin(), ids.end(), id.get<std::string>()) != ids.end()) {
      throw cmd::bad("an entry is named twice");
    }
    ids.push_back(id.get<std::string>());
  }
  // jump defaults to false; calling out of turn takes exactly one id.
  const bool jump = cmd::flag(data, "jump", false);
  if (jump && ids.size() != 1) throw cmd::bad("a jump calls one start");
  checkAdvancer();
  // Every named start must exist, be unscratched and be on a started day before any branch below.
  for (const auto& id : ids) {
    const EntryInfo* e = entry(id);
    if (!e)
      throw Rejected("unknown_entry",
                     "Takový start v soutěži není. Obnovte pohled a zkuste to znovu.");
    if (state(id).scratched) {
      throw Rejected("scratched", "Start je přeškrtnutý. Nejdřív ho prezence vrátí do soutěže.");
    }
    if (!dayStarted(e->day)) {
      throw Rejected("day_not_started", "Soutěžní den tohoto startu ještě nebyl zahájen.");
    }
  }
  // Called again (the music failed): only its call time changes.
  if (!jump && ids.size() == 1 && onFloor(ids[0])) {
    return {{"entry.called", {{"entry", ids[0]}, {"called_at_ms", nowMs}, {"again", true}}}};
  }
  std::vector<Draft> drafts;
  if (jump) {
    // Non-null because the loop above rejected unknown ids.
    const EntryInfo& e = *entry(ids[0]);
    // A jump refuses any start already called, even one on the floor; calling that one again goes
    // through the non-jump path.
    if (called(e.id)) {
      throw Rejected("already_called",
                     "Start už byl na ploše. Je-li na ploše teď, zavolejte ho znovu.");
    }
    const StepState step = stepOf(e);
    if (!step.ready) throw Rejected("not_ready", notReadySentence(e, step));
    // Calling a start out of turn opens its category when it is the next
    // one: set-aside starts of a category passed over come back this way.
    if (step.opensCategory) {
      // The category-opened draft comes before the call so the category is open when the call is
      // applied.
      drafts.push_back({"panel.category_opened", {{"panel", e.panel}, {"category", e.category}}});
    }
    drafts.push_back({"entry.called", {{"entry", e.id}, {"called_at_ms", nowMs}, {"jump", true}}});
    return drafts;
  }
  // A normal call must name exactly the queue's starts, in any order: queue [e7, e3] and request
  // [e3, e7] sort to the same list.
  const auto next = queue();
  std::vector<std::string> nextIds;
  for (const EntryInfo* e : next) nextIds.push_back(e->id);
  std::vector<std::string> sortedIds = ids, sortedNext = nextIds;
  std::sort(sortedIds.begin(), sortedIds.end());
  std::sort(sortedNext.begin(), sortedNext.end());
  if (next.empty() || sortedIds != sortedNext) {
    // A named start that was already called gets its own message before the generic not_next.
    for (const auto& id : ids) {
      if (called(id)) {
        throw Rejected("already_called",
                       "Start už byl na ploše. Obnovte pohled a zavolejte start, který je na "
                       "řadě.");
      }
    }
    throw Rejected("not_next",
                   "Na řadě je jiný start. Obnovte pohled a zavolejte start, který je na řadě "
                   "(jiný start zavoláte tlačítkem Zavolat jiný start).");
  }
  // Every start of the queue must be ready; one that would open a category is refused, because
  // opening takes a separate category.switch command.
  for (const EntryInfo* e : next) {
    const StepState step = stepOf(*e);
    if (!step.ready) throw Rejected("not_ready", notReadySentence(*e, step));
    if (step.opensCategory) {
      throw Rejected("category_not_open", panel(e->panel)->name + " ještě nepřešla do kategorie " +
                                              category(e->category).name +
                                              ". Nejdřív stiskněte Přejít na novou kategorii.");
    }
  }
  for (const auto& id : nextIds) {
    json d = {{"entry", id}, {"called_at_ms", nowMs}};
    // A group call lists all its ids on every draft under together.
    if (nextIds.size() > 1) d["together"] = nextIds;
    drafts.push_back({"entry.called", std::move(d)});
  }
  return drafts;
}

// ---------------------------------------------------------------------------
// The view

shared::FlowEntry Model::flowEntry(const EntryInfo& e) const {
  // Copies a start's static data and current state into the view shape.
  const EntryState& s = state(e.id);
  shared::FlowEntry f;
  f.entry = e.id;
  f.panel = e.panel;
  f.category = e.category;
  f.lane = e.lane;
  f.called_at_ms = s.calledAtMs;
  // dnf is set only when true and otherwise left at its default.
  if (s.dnf) f.dnf = true;
  // The set-aside flag and reason are shown only while the start waits uncalled.
  if (s.setAside && !s.calledAtMs) {
    f.set_aside = true;
    f.set_aside_reason = s.setAsideReason;
  }
  return f;
}

shared::FlowStep Model::flowStep(const EntryInfo& e) const {
  shared::FlowStep step;
  // Fills the FlowEntry base part of step through the reference, then the step fields follow.
  static_cast<shared::FlowEntry&>(step) = flowEntry(e);
  const StepState s = stepOf(e);
  step.ready = s.ready;
  step.blocked = s.blocked;
  step.waiting_on = s.waitingOn;
  if (s.opensCategory) step.opens_category = true;
  return step;
}

// Lateness of the latest call of the current day: callOrder_ is walked from its newest end and
// other days are skipped.
std::optional<std::int64_t> Model::delaySeconds() const {
  const std::string today = currentDay();
  for (auto it = callOrder_.rbegin(); it != callOrder_.rend(); ++it) {
    const EntryInfo* e = entry(*it);
    if (!e || e->day != today) continue;
    Planned planned(e->plannedAt);
    // An unreadable planned time on the latest call gives no delay instead of falling back to an
    // older call.
    if (!planned.time) return std::nullopt;
    // Planned 09:00:00+02:00 (32400) and called at 07:05:30 UTC (09:05:30 local, 32730) give 330
    // seconds; a call ahead of plan clamps to 0.
    const std::int64_t late =
        timeOfDay(*state(e->id).calledAtMs, planned.time) - timeOfDay(planned.time);
    return std::max<std::int64_t>(late, 0);
  }
  // No call yet today gives no delay.
  return std::nullopt;
}

shared::FlowView Model::flowView(const std::vector<PlaceDevice>& places) const {
  shared::FlowView v;
  v.advancer = advancer_;
  const auto next = queue();
  for (const EntryInfo* e : next) v.next.push_back(flowStep(*e));
  for (const EntryInfo* e : asideStarts()) v.set_aside.push_back(flowStep(*e));
  // Each recently called start carries the seats that have not scored it yet.
  for (const auto& id : last_) {
    const EntryInfo& e = *entry(id);
    shared::FlowCalled c;
    static_cast<shared::FlowEntry&>(c) = flowEntry(e);
    c.waiting_on = missingSeats(e);
    v.last.push_back(std::move(c));
  }
  // resumes is set when the queue head comes earlier in running order than the first of the last
  // called starts.
  if (!next.empty() && !last_.empty() && next.front()->order < entry(last_.front())->order) {
    v.resumes = true;
  }
  // allCalled looks at every day and startedCalled only at started days; scratched starts count as
  // handled in both.
  bool allCalled = true, startedCalled = true;
  for (const auto& e : entries_) {
    const EntryState& s = state(e.id);
    if (s.scratched || s.calledAtMs) continue;
    allCalled = false;
    if (dayStarted(e.day)) startedCalled = false;
  }
  v.done = allCalled;
  // next_day and day_ended are filled only while another day remains.
  if (auto day = nextDay()) {
    for (const auto& d : days_) {
      if (d.id == *day) v.next_day = shared::FlowNextDay{d.id, d.date, d.startSeconds};
    }
    if (startedCalled) v.day_ended = true;
  }

  // Open categories are added per panel below, then those of the last called and next starts.
  std::set<std::string> shown;  // categories of the lineup
  for (const auto& p : panels_) {
    const PanelState& ps = panelState(p.id);
    shared::FlowPanel fp;
    fp.panel = p.id;
    fp.name = p.name;
    fp.table = p.table;
    fp.categories = p.categories;
    fp.open_category = ps.open;
    if (ps.current) fp.current = flowEntry(*entry(*ps.current));
    // The set merges seats missing on several called starts into one entry each.
    std::set<std::pair<std::string, std::int64_t>> waiting;
    for (const auto& e : entries_) {
      if (e.panel != p.id || !called(e.id)) continue;
      for (const auto& seat : missingSeats(e)) waiting.insert({seat.kind, seat.position});
    }
    // Plus seats are listed before tech seats, each kind by ascending position from the set's
    // order.
    for (const char* kind : {"plus", "tech"}) {
      for (const auto& [k, position] : waiting) {
        if (k == kind) fp.waiting_on.push_back({k, position});
      }
    }
    if (ps.open) {
      shown.insert(*ps.open);
      fp.category_waiting_on = unconfirmedSeats(p.id, *ps.open);
      for (const EntryInfo* e : entriesOf(p.id, *ps.open)) {
        // remaining counts the open category's starts on this panel not yet called.
        if (!called(e->id)) ++fp.remaining;
      }
      fp.plus_judges = seatsNeeded(*ps.open, "plus");
      fp.tech_judges = seatsNeeded(*ps.open, "tech");
    }
    // The largest seat count over the panel's categories sizes the list of places.
    for (const auto& c : p.categories) {
      fp.most_plus_judges = std::max(fp.most_plus_judges, seatsNeeded(c, "plus"));
      fp.most_tech_judges = std::max(fp.most_tech_judges, seatsNeeded(c, "tech"));
    }
    // One place per seat position up to that largest count; it is paired when any device sits at
    // that table, kind and position, and online when any of those devices is online.
    for (const char* kind : {"plus", "tech"}) {
      const std::int64_t most =
          std::string(kind) == "plus" ? fp.most_plus_judges : fp.most_tech_judges;
      for (std::int64_t position = 1; position <= most; ++position) {
        shared::FlowPlace place;
        place.kind = kind;
        place.position = position;
        for (const auto& d : places) {
          if (d.station.table == p.table && d.station.seat_kind == kind &&
              d.station.seat_position == position) {
            place.paired = true;
            place.online = place.online || d.online;
          }
        }
        fp.places.push_back(std::move(place));
      }
    }
    v.panels.push_back(std::move(fp));
  }

  for (const auto& id : last_) shown.insert(entry(id)->category);
  for (const EntryInfo* e : next) shown.insert(e->category);
  std::map<std::string, std::vector<shared::FlowEntry>> lineup;
  // Creates an empty list for each shown category so it appears even without a start to list.
  for (const auto& c : shown) lineup[c];
  for (const auto& e : entries_) {
    // The lineup holds unscratched starts of started days in entries_ order.
    if (shown.count(e.category) && dayStarted(e.day) && !state(e.id).scratched) {
      lineup[e.category].push_back(flowEntry(e));
    }
  }
  v.lineup = std::move(lineup);
  for (const auto& [id, c] : categories_) v.categories[id] = c.name;

  const auto delay = delaySeconds();
  v.delay_seconds = delay;
  for (const auto& e : entries_) {
    shared::FlowEntryName name;
    name.number = e.number;
    name.title = e.title;
    name.team = teamName(e.team);
    if (!e.plannedAt.empty()) name.planned_at = e.plannedAt;
    const EntryState& s = state(e.id);
    // expected_at is given only when the delay reaches 60 seconds, and only for uncalled starts of
    // the current day with a readable planned time.
    if (delay && *delay >= 60 && !s.calledAtMs && e.day == currentDay()) {
      Planned planned(e.plannedAt);
      if (planned.time) {
        GDateTime* expected = g_date_time_add_seconds(planned.time, static_cast<gdouble>(*delay));
        // The planned time shifted by the delay, written as ISO 8601 with a colon offset; GLib's
        // string is freed after being copied into name.
        gchar* text = g_date_time_format(expected, "%Y-%m-%dT%H:%M:%S%:z");
        name.expected_at = text;
        g_free(text);
        g_date_time_unref(expected);
      }
    }
    if (dayStarted(e.day) && !s.scratched) {
      const CheckInState c = checkInOf(e);
      // A problem check-in group outranks pending check-ins.
      if (c.group == "problem") {
        name.checkin = "problem";
      } else if (c.pending > 0) {
        name.checkin = "pending";
      }
    }
    v.entries[e.id] = std::move(name);
  }
  return v;
}

}  // namespace velto::server
