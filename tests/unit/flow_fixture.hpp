/*
 * Small builders for the shared flow protocol types, so the floor-logic tests spell out only the
 * fields a case depends on. Seats come from plus and tech, and entries from flowEntry. Steps and
 * called entries reuse flowEntry by assigning into their FlowEntry base. inLane, opening and
 * asideStep take a step by value and return a modified copy, so they can be nested around step().
 * panel fills a whole panel, including paired and online places, and named builds the display name
 * of a start.
 */
#pragma once

// Builders of flow views for the tests of the floor's logic: each names only
// what a case is about.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "shared/live/protocol.hpp"

namespace velto::testing {

inline shared::Seat plus(std::int64_t position) {
  return {"plus", position};
}
inline shared::Seat tech(std::int64_t position) {
  return {"tech", position};
}

inline shared::FlowEntry flowEntry(const std::string& entry, const std::string& panel,
                                   const std::string& category) {
  shared::FlowEntry e;
  e.entry = entry;
  e.panel = panel;
  e.category = category;
  return e;
}

inline shared::FlowStep step(const std::string& entry, const std::string& panel,
                             const std::string& category, bool ready,
                             std::optional<std::string> blocked = std::nullopt,
                             std::vector<shared::Seat> waiting = {}) {
  shared::FlowStep s;
  // Assigning through a base reference copies only the entry, panel and category fields and leaves
  // the step's own fields at their defaults, which the following lines then set.
  static_cast<shared::FlowEntry&>(s) = flowEntry(entry, panel, category);
  s.ready = ready;
  s.blocked = std::move(blocked);
  s.waiting_on = std::move(waiting);
  return s;
}

inline shared::FlowStep inLane(shared::FlowStep s, std::int64_t lane) {
  s.lane = lane;
  return s;
}

inline shared::FlowStep opening(shared::FlowStep s) {
  s.opens_category = true;
  return s;
}

inline shared::FlowStep asideStep(shared::FlowStep s) {
  s.set_aside = true;
  return s;
}

inline shared::FlowCalled called(const std::string& entry, const std::string& panel,
                                 const std::string& category, std::vector<shared::Seat> waiting,
                                 bool dnf = false) {
  shared::FlowCalled c;
  static_cast<shared::FlowEntry&>(c) = flowEntry(entry, panel, category);
  // A fixed call time keeps the built value the same on every run.
  c.called_at_ms = 1'000;
  c.waiting_on = std::move(waiting);
  if (dnf) c.dnf = true;
  return c;
}

inline shared::FlowPlace place(shared::Seat seat, bool paired, bool online) {
  shared::FlowPlace p;
  p.kind = seat.kind;
  p.position = seat.position;
  p.paired = paired;
  p.online = online;
  return p;
}

// A panel with its category open (or none), seats needed, and every place
// of that category paired and online.
inline shared::FlowPanel panel(const std::string& id, const std::string& name, std::int64_t table,
                               std::vector<std::string> categories, std::optional<std::string> open,
                               std::int64_t plusJudges, std::int64_t techJudges,
                               std::int64_t remaining = 3) {
  shared::FlowPanel p;
  p.panel = id;
  p.name = name;
  p.table = table;
  p.categories = std::move(categories);
  p.open_category = std::move(open);
  p.plus_judges = plusJudges;
  p.tech_judges = techJudges;
  // The most-demanding counts start equal to the current ones. A test can raise them afterwards to
  // model a category that will need more judges than the open one.
  p.most_plus_judges = plusJudges;
  p.most_tech_judges = techJudges;
  p.remaining = remaining;
  // Places are listed only when a category is open: plus seats 1..plusJudges first, then tech
  // seats 1..techJudges. For example, 2 plus and 1 tech gives PP1, PP2 and TP1 at indices 0, 1 and
  // 2, which the tests index directly.
  if (p.open_category) {
    for (std::int64_t i = 1; i <= plusJudges; ++i) p.places.push_back(place(plus(i), true, true));
    for (std::int64_t i = 1; i <= techJudges; ++i) p.places.push_back(place(tech(i), true, true));
  }
  return p;
}

inline shared::FlowEntryName named(std::int64_t number, const std::string& title,
                                   const std::string& team = "") {
  shared::FlowEntryName n;
  n.number = number;
  n.title = title;
  n.team = team;
  return n;
}

}  // namespace velto::testing
