#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "fakes/dev_server.hpp"
#include "shared/live/protocol.hpp"

namespace velto::fakes {

// What a day brings beyond its running order.
struct DayPlan {
  std::set<std::string> noShow;    // memberships the check-in marks "no_show"
  std::set<std::string> setAside;  // starts the moderator sets aside when they are next
  std::set<std::string> dnf;       // starts the technical seat ends as DNF
};

// The demo competition's two days: Saturday has a soloist who does not come
// (struck off), a formation short of its minimum (handed off, then struck
// off), a miniformation missing one member (starts without her), both duos of
// a category set aside (its category is passed over until they are called)
// and a DNF; Sunday a team missing a member and a DNF in the three lanes.
DayPlan demoSaturday();
DayPlan demoSunday();

// Drives a competition day through the live endpoints as the hall's devices
// would: the check-in marks and resolves, the moderator calls, switches and
// sets aside, every place scores, counts and confirms, the head judge
// approves. Each step reads the views afresh, so the server may restart
// between steps. Marks and deductions follow from start numbers and seats,
// so the same day gives the same results on every run.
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
  DevServer::Device& place(std::int64_t table, const std::string& kind, std::int64_t position);
  nlohmann::json read(const DevServer::Device& by, const std::string& path);
  void send(const DevServer::Device& by, const std::string& type, const nlohmann::json& data);

  bool checkIn(const DayPlan& plan);
  // The seats' own work on called starts; true when something was sent.
  bool judge(const shared::FlowPanel& panel, const std::vector<shared::Seat>& seats,
             const DayPlan& plan);
  bool confirm(const shared::FlowPanel& panel, const std::vector<shared::Seat>& seats);
  bool unblock(const shared::FlowView& flow, const shared::FlowStep& step, const DayPlan& plan);
  bool approve();

  std::string liveBase_;
  Pair pair_;
  std::unique_ptr<HttpSession> http_;
  std::map<std::string, DevServer::Device> devices_;  // by role
  std::set<std::string> setAsideDone_;
  int steps_ = 0;
};

}  // namespace velto::fakes
