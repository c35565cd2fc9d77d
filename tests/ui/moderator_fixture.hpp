#pragma once

// The moderator screen in a real window, over a real live client that talks
// to a scripted server on the virtual clock: the test sets the flow view the
// server answers with, and moves the server's log to make the screen read it.

#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "screen_fixture.hpp"
#include "screens/moderator/moderator_screen.hpp"
#include "unit/flow_fixture.hpp"

namespace velto::testing {

// Preferences in memory, with a write that can be made to fail.
class MemoryPreferences final : public platform::Preferences {
 public:
  std::optional<std::string> get(std::string_view key) const override {
    const auto it = values.find(std::string(key));
    if (it == values.end()) return std::nullopt;
    return it->second;
  }
  bool set(std::string_view key, std::string_view value) override {
    if (failing) return false;
    values[std::string(key)] = std::string(value);
    return true;
  }
  std::map<std::string, std::string> values;
  bool failing = false;
};

// A category "Junioři" of eight starts (č. 11 to 18) at "Porota A", table 1,
// with three plus seats and one technical seat.
inline shared::FlowView juniorsView() {
  shared::FlowView v;
  v.advancer = "moderator";
  v.categories = {{"c1", "Junioři"}, {"c2", "Senioři"}};
  auto p = panel("p1", "Porota A", 1, {"c1", "c2"}, "c1", 3, 1, 5);
  v.panels.push_back(p);
  std::vector<shared::FlowEntry> lineup;
  const std::vector<std::string> titles = {"Rytmus",  "Vlnky",  "Hvězdy", "Jiskry",
                                           "Plameny", "Komety", "Duha",   "Perly"};
  for (int i = 0; i < 8; ++i) {
    const std::string id = "e" + std::to_string(11 + i);
    auto name = named(11 + i, titles[i], i % 2 ? "TJ Sokol Brno" : titles[i]);
    name.planned_at = "2026-12-17T10:" + std::to_string(10 + 4 * i) + ":00+01:00";
    v.entries[id] = name;
    lineup.push_back(flowEntry(id, "p1", "c1"));
  }
  v.lineup = std::map<std::string, std::vector<shared::FlowEntry>>{{"c1", lineup}};
  return v;
}

// č. 11 done, č. 12 on the floor with two seats to go, č. 13 next and ready,
// č. 14 set aside.
inline shared::FlowView floorView() {
  shared::FlowView v = juniorsView();
  auto& lineup = (*v.lineup)["c1"];
  lineup[0].called_at_ms = 1'000;
  lineup[1].called_at_ms = 2'000;
  lineup[3].set_aside = true;
  v.last.push_back(called("e12", "p1", "c1", {plus(2), tech(1)}));
  v.last.back().called_at_ms = 1'781'680'000'000;
  v.next.push_back(step("e13", "p1", "c1", true));
  auto aside = asideStep(step("e14", "p1", "c1", true));
  aside.set_aside_reason = "Chybí kostým";
  v.set_aside.push_back(aside);
  v.panels[0].current = flowEntry("e12", "p1", "c1");
  v.panels[0].waiting_on = {plus(2), tech(1)};
  v.panels[0].places[1].online = false;
  return v;
}

// Two lanes on the floor and two next, the second lane opening "Senioři".
inline shared::FlowView lanesView() {
  shared::FlowView v = juniorsView();
  v.panels.push_back(panel("p2", "Porota B", 2, {"c2"}, std::nullopt, 3, 1, 0));
  auto& lineup = (*v.lineup)["c1"];
  for (int i = 0; i < 4; ++i) lineup[i].called_at_ms = 1'000 + i;
  v.last.push_back(called("e13", "p1", "c1", {plus(1)}));
  v.last.back().lane = 1;
  v.last.push_back(called("e14", "p1", "c1", {}));
  v.last.back().lane = 2;
  v.next.push_back(inLane(step("e15", "p1", "c1", false, "panel_waiting", {plus(1)}), 1));
  v.entries["e31"] = named(31, "Orion", "Gymnázium Orion");
  v.next.push_back(inLane(opening(step("e31", "p2", "c2", true)), 2));
  return v;
}

inline std::string flowJson(const shared::FlowView& view) {
  nlohmann::json j;
  to_json(j, view);
  return j.dump();
}

class ModeratorFixture : public ScreenFixture {
 protected:
  ModeratorFixture()
      : ScreenFixture(R"({"code":"not_next","message":"Tento start teď nejde zavolat."})") {
    harness_.http.on("GET", ClientHarness::path("flow"), [this](const platform::HttpRequest&) {
      ++reads_;
      if (noAnswer_) return Reply::noAnswer();
      if (failReads_) return Reply::json(503, "{}");
      return Reply::json(200, flowJson(view_));
    });
  }

  ~ModeratorFixture() override { screen_.reset(); }

  // Opens the screen at a size, the client running, the first view read.
  void open(int width, int height, std::string function = "moderator") {
    if (!harness_.client) harness_.start();
    screen_ =
        std::make_unique<screens::ModeratorScreen>(harness_.ex, *harness_.client, function, prefs_);
    show(width, height, *screen_);
  }

  // The view changes on the server; the screen reads it at the next move.
  void serve(shared::FlowView view) {
    view_ = std::move(view);
    serverMoves();
  }

  Gtk::Widget* focus() { return window_.get_focus(); }

  MemoryPreferences prefs_;
  shared::FlowView view_ = floorView();
  bool noAnswer_ = false;
  int reads_ = 0;
  std::unique_ptr<screens::ModeratorScreen> screen_;
};

}  // namespace velto::testing
