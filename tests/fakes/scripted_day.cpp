/*
 * Plays a planned day over HTTP: DayPlanner picks each action from views it reads through read,
 * and send posts that action as a command under the device paired for its role. A non-200 answer
 * to a read or a send throws with its status and body. setLiveBase swaps the session so later
 * requests reach a restarted server.
 */
#include "fakes/scripted_day.hpp"

#include <stdexcept>

namespace velto::fakes {

using nlohmann::json;

ScriptedDay::ScriptedDay(std::string liveBase, Pair pair)
    : liveBase_(std::move(liveBase)),
      pair_(std::move(pair)),
      http_(std::make_unique<HttpSession>()),
      planner_([this](const json& role, const std::string& path) { return read(role, path); }) {}

void ScriptedDay::setLiveBase(std::string liveBase) {
  liveBase_ = std::move(liveBase);
  // A fresh session for the new port; devices already paired stay in devices_.
  http_ = std::make_unique<HttpSession>();
}

DevServer::Device& ScriptedDay::device(const json& role) {
  const std::string key = role.dump();
  auto it = devices_.find(key);
  // The role's dumped JSON is the key, so a role asked for again reuses its first pairing.
  if (it == devices_.end()) it = devices_.emplace(key, pair_(role)).first;
  return it->second;
}

json ScriptedDay::read(const json& role, const std::string& path) {
  const HttpAnswer answer = http_->request("GET", liveBase_ + "/" + path, device(role).headers());
  if (answer.status != 200) {
    throw std::runtime_error("GET " + path + " answered " + std::to_string(answer.status) + " " +
                             answer.body + answer.error);
  }
  return json::parse(answer.body);
}

void ScriptedDay::send(const DayAction& action) {
  const HttpAnswer answer = http_->request(
      "POST", liveBase_ + "/commands", device(action.role).headers(),
      json{{"command_id", shared::newCommandId()}, {"type", action.type}, {"data", action.data}}
          .dump());
  if (answer.status != 200) {
    throw std::runtime_error(action.type + " " + action.data.dump() + " answered " +
                             std::to_string(answer.status) + " " + answer.body + answer.error);
  }
  planner_.done(action);
}

shared::FlowView ScriptedDay::flow() {
  return planner_.flow();
}

shared::ResultsView ScriptedDay::results() {
  return planner_.results();
}

void ScriptedDay::startNextDay() {
  send(planner_.startNextDay());
}

void ScriptedDay::runDay(const DayPlan& plan, int maxSteps) {
  for (int i = 0; i < maxSteps; ++i) {
    // Returns once step finds no action; after maxSteps steps without that it throws.
    if (!step(plan)) return;
  }
  throw std::runtime_error("the day did not end within " + std::to_string(maxSteps) + " steps");
}

bool ScriptedDay::step(const DayPlan& plan) {
  // Counts every call, the last one that finds no action included.
  ++steps_;
  const auto action = planner_.next(plan);
  if (!action) return false;
  send(*action);
  return true;
}

}  // namespace velto::fakes
