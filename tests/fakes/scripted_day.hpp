#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "fakes/day_planner.hpp"
#include "fakes/dev_server.hpp"
#include "shared/live/protocol.hpp"

namespace velto::fakes {

// Plays the day's plan (DayPlanner) straight through the live endpoints, as
// the hall's devices would: the check-in marks and resolves, the moderator
// calls, switches and sets aside, every place scores, counts and confirms,
// the head judge approves. Each step reads the views afresh, so the server may
// restart between steps. Marks and deductions follow from start numbers and
// seats, so the same day gives the same results on every run.
class ScriptedDay {
 public:
  // Pairs a device with a role ({"function": …} or {"station": …}).
  using Pair = std::function<DevServer::Device(const nlohmann::json& role)>;

  ScriptedDay(std::string liveBase, Pair pair);

  // After a restart the server answers on another port.
  void setLiveBase(std::string liveBase);

  // One action of some device; false once the day under way is over: every
  // start called, judged, its category confirmed and its results approved.
  // Throws std::runtime_error on any refusal.
  bool step(const DayPlan& plan);
  // Steps until the day is over; throws when it never ends.
  void runDay(const DayPlan& plan, int maxSteps = 3000);
  // IT starts the next day.
  void startNextDay();

  shared::FlowView flow();
  shared::ResultsView results();
  int steps() const { return steps_; }

 private:
  DevServer::Device& device(const nlohmann::json& role);
  nlohmann::json read(const nlohmann::json& role, const std::string& path);
  void send(const DayAction& action);

  std::string liveBase_;
  Pair pair_;
  std::unique_ptr<HttpSession> http_;
  std::map<std::string, DevServer::Device> devices_;  // by role
  DayPlanner planner_;
  int steps_ = 0;
};

}  // namespace velto::fakes
