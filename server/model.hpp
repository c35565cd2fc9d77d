#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "seed.hpp"
#include "shared/live/protocol.hpp"

namespace velto::server {

// Who a command comes from, as far as the competition's rules go: a function
// ("moderator", "head_judge", "checkin", "it") or a place at a table.
struct Actor {
  std::optional<std::string> function;
  std::optional<shared::Station> station;
};

// An event the model asks to write: its type and data. The data holds
// everything `apply` needs, so replaying the log rebuilds the model.
struct Draft {
  std::string type;
  nlohmann::json data;
};

// A place some device holds, and whether that device has a stream open.
struct PlaceDevice {
  shared::Station station;
  bool online = false;
  friend bool operator==(const PlaceDevice&, const PlaceDevice&) = default;
};

// What the seed says; none of it changes while the competition runs.
struct DayInfo {
  std::string id, date, label;
  std::int64_t startSeconds = 0;
};
struct PanelInfo {
  std::string id, name;
  std::int64_t table = 0;
  std::vector<std::string> categories;
  std::int64_t toleranceCp = 0;
};
struct CategoryInfo {
  std::string id, name, ruleSet, formula;
  std::vector<std::string> parts;
  std::int64_t unitCp = 1, plusJudges = 0, techJudges = 0;
};
struct RuleSetInfo {
  std::vector<shared::ScoringArea> areas;
  std::vector<shared::DeductionItem> items;
};
struct PersonInfo {
  std::string membership, firstName, lastName, team;
};
struct TeamInfo {
  std::string id, name;
  std::vector<std::string> people;  // memberships, in the seed's order
};
struct EntryInfo {
  std::string id, row, title, team, category, day, panel, plannedAt;
  std::int64_t number = 0, minCount = 0;
  std::vector<std::string> members;
  std::optional<std::int64_t> lane;
  std::optional<std::string> group;
  std::size_t order = 0;  // place in the running order
};

// Why a start may not go now; empty when it may.
struct StepState {
  bool ready = false;
  std::optional<std::string> blocked;
  std::vector<shared::Seat> waitingOn;
  bool opensCategory = false;
};

// How a přihláška stands at the check-in on its day.
struct CheckInState {
  std::vector<std::string> missing;
  std::int64_t present = 0, pending = 0;
  std::optional<std::string> problem;
  std::string group;
  bool startsWithout = false;
};

// The competition as the log has made it: the seed plus every event applied.
// `decide` judges a command against it without changing anything; the events
// it gives are written to the log and then applied. Views read it through the
// functions of flow, seat, results and check-in below.
class Model {
 public:
  explicit Model(const Seed& seed);

  // Whether the model judges this command type.
  static bool handles(const std::string& type);
  // The events of a command, or a Rejected saying why not. Changes nothing.
  std::vector<Draft> decide(const Actor& actor, const std::string& type, const nlohmann::json& data,
                            std::int64_t nowMs) const;
  // Takes one event of the log into the model; other events are left alone.
  void apply(const std::string& type, const nlohmann::json& data);

  // The views.
  shared::FlowView flowView(const std::vector<PlaceDevice>& places) const;
  // The seat view of a place; `category` set for an earlier category the head
  // judge finishes.
  shared::SeatView seatView(const shared::Station& station,
                            const std::optional<std::string>& category) const;
  shared::ResultsView resultsView() const;
  // `day` empty: the day under way.
  shared::CheckInView checkInView(const std::string& day) const;
  std::vector<shared::SnapshotPerformance> performances() const;

  const std::string& advancer() const { return advancer_; }
  const std::vector<std::string>& startedDays() const { return startedDays_; }
  const EntryInfo* entry(const std::string& id) const;
  bool hasDay(const std::string& id) const;
  bool hasCategory(const std::string& id) const { return categories_.count(id) > 0; }

 private:
  struct EntryState {
    std::optional<std::int64_t> calledAtMs;
    bool setAside = false;
    std::string setAsideReason;
    bool dnf = false;
    bool scratched = false;
    std::int64_t presentAtScratch = 0;
    std::optional<std::set<std::string>> startsWithout;  // the missing it starts without
    std::optional<std::int64_t> handoffAtMs;
    std::string handoffNote;
  };
  struct PanelState {
    std::optional<std::string> open;
    std::set<std::string> opened;
    std::optional<std::string> current;
  };
  struct Score {
    std::map<std::string, std::int64_t> areas;
    std::int64_t totalCp = 0;
    std::int64_t atMs = 0;
  };
  struct Sheet {
    std::vector<shared::TechDeduction> deductions;
    std::int64_t totalCp = 0;
    bool confirmed = false;
    std::int64_t version = 0;
  };
  struct Mark {
    std::string status;
    std::int64_t atMs = 0;
  };
  struct Approval {
    std::string hash;
    std::int64_t version = 0;
  };
  // A place the command acts for, and whether the head judge acts for it.
  struct Place {
    shared::Station station;
    bool acting = false;
  };

  // Seed readings.
  const PanelInfo* panel(const std::string& id) const;
  const CategoryInfo& category(const std::string& id) const;
  const RuleSetInfo& ruleSetOf(const std::string& category) const;
  std::string teamName(const std::string& team) const;
  std::int64_t seatsNeeded(const std::string& category, const std::string& kind) const;
  std::vector<shared::Seat> seatsOf(const std::string& category) const;
  std::vector<const EntryInfo*> entriesOf(const std::string& panel,
                                          const std::string& category) const;
  bool dayStarted(const std::string& day) const;
  std::optional<std::string> nextDay() const;
  std::string currentDay() const;

  // The state of starts and panels.
  const EntryState& state(const std::string& entry) const;
  const PanelState& panelState(const std::string& panel) const;
  bool called(const std::string& entry) const;
  bool onFloor(const std::string& entry) const;
  bool judgedBy(const EntryInfo& e, const shared::Seat& seat) const;
  std::vector<shared::Seat> missingSeats(const EntryInfo& e) const;
  bool confirmedBy(const std::string& panel, const std::string& category,
                   const shared::Seat& seat) const;
  std::vector<shared::Seat> unconfirmedSeats(const std::string& panel,
                                             const std::string& category) const;
  bool confirmedByAnySeat(const std::string& category) const;
  std::vector<std::int64_t> leftToJudge(const std::string& panel, const std::string& category,
                                        const shared::Seat& seat) const;
  bool canConfirm(const std::string& panel, const std::string& category,
                  const shared::Seat& seat) const;

  // The queue.
  std::vector<const EntryInfo*> queue() const;
  std::vector<const EntryInfo*> asideStarts() const;
  StepState stepOf(const EntryInfo& e) const;
  std::string notReadySentence(const EntryInfo& e, const StepState& step) const;
  std::optional<std::int64_t> delaySeconds() const;
  shared::FlowEntry flowEntry(const EntryInfo& e) const;
  shared::FlowStep flowStep(const EntryInfo& e) const;
  std::string panelAtTable(std::int64_t table) const;

  // Seat commands.
  std::int64_t tableOf(const EntryInfo& e) const;
  Place placeOf(const Actor& actor, const nlohmann::json& data, std::int64_t table) const;
  void requireJudgeable(const EntryInfo& e, const Place& place, const char* kind) const;
  nlohmann::json seatData(const nlohmann::json& data, const Place& place) const;
  std::optional<std::map<std::string, std::int64_t>> panelAverage(const EntryInfo& e) const;

  // Results.
  shared::ResultsCategory resultsOf(const std::string& category) const;

  // Check-in.
  CheckInState checkInOf(const EntryInfo& e) const;

  std::vector<Draft> decideFlow(const Actor& actor, const std::string& type,
                                const nlohmann::json& data, std::int64_t nowMs) const;
  std::vector<Draft> decideSeat(const Actor& actor, const std::string& type,
                                const nlohmann::json& data, std::int64_t nowMs) const;
  std::vector<Draft> decideResults(const Actor& actor, const nlohmann::json& data) const;
  std::vector<Draft> decideCheckIn(const Actor& actor, const std::string& type,
                                   const nlohmann::json& data, std::int64_t nowMs) const;

  // The seed.
  std::vector<DayInfo> days_;
  std::vector<PanelInfo> panels_;
  std::map<std::string, CategoryInfo> categories_;
  std::vector<std::string> categoryOrder_;
  std::map<std::string, RuleSetInfo> ruleSets_;
  std::vector<TeamInfo> teams_;
  std::map<std::string, PersonInfo> people_;
  std::vector<EntryInfo> entries_;  // in running order
  std::map<std::string, std::size_t> entryIndex_;
  std::map<std::string, std::string> byRow_;  // row -> entry
  std::map<std::string, std::vector<std::int64_t>> groupLanes_;
  std::vector<shared::JudgingTable> tables_;

  // What the log made of it.
  std::string advancer_ = "moderator";
  std::vector<std::string> startedDays_;
  std::map<std::string, EntryState> entryStates_;
  std::map<std::string, PanelState> panelStates_;
  std::vector<std::string> callOrder_;                           // entries by their first call
  std::vector<std::string> last_;                                // the last call's starts
  std::map<std::string, std::map<std::int64_t, Score>> scores_;  // entry -> plus position
  std::map<std::string, std::map<std::int64_t, Sheet>> sheets_;  // entry -> tech position
  std::set<std::string> confirmations_;                          // "panel|category|kind|position"
  std::map<std::string, Approval> approvals_;
  std::map<std::string, std::map<std::string, Mark>> marks_;  // day -> membership
};

}  // namespace velto::server
