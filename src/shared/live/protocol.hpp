#pragma once

// The wire records between a hall device and the competition server, and the
// few functions that read them the same way everywhere. No I/O beyond the
// random source of command ids, no domain logic.
//
// Reading rules, the same for every record:
// - a field that may be absent is std::optional and left out when written;
//   an explicit null reads as absent too, since it carries no other meaning;
// - a field that may be null is std::optional as well, but must be present
//   when read and is written as null when empty;
// - unknown fields are ignored; closed sets of words are checked, open ones
//   (statuses, functions, event types) are kept as they come;
// - anything of the wrong shape throws ProtocolError naming the field.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace velto::shared {

// A body that does not have the shape of its record. field() is the path to
// the offending value ("panels[0].current.entry"), empty for the body itself.
class ProtocolError : public std::runtime_error {
 public:
  ProtocolError(std::string field, std::string reason);

  const std::string& field() const { return field_; }
  const std::string& reason() const { return reason_; }

 private:
  std::string field_;
  std::string reason_;
};

inline constexpr int PROTOCOL_VERSION = 3;
inline constexpr std::string_view EVENT_COMMAND_REFUSED = "command.refused";

inline constexpr std::string_view AUTHORIZATION_HEADER = "Authorization";
inline constexpr std::string_view ASSIGNMENT_HEADER = "X-Live-Assignment";
inline constexpr std::string_view ACT_AS_HEADER = "X-Act-As";
inline constexpr std::string_view LAST_EVENT_ID_HEADER = "Last-Event-ID";
inline constexpr std::string_view CONTENT_TYPE_HEADER = "Content-Type";
inline constexpr std::string_view JSON_CONTENT_TYPE = "application/json";

// ---------------------------------------------------------------------------
// The log

// Refs are compared only for equality: the live client compares epochs and
// seqs separately, each for its own reason, never the pair as one order.
struct Ref {
  std::int64_t epoch = 0;
  std::int64_t seq = 0;
  friend bool operator==(const Ref&, const Ref&) = default;
};

struct LiveEvent {
  std::string id{};
  std::int64_t epoch = 0;
  std::int64_t seq = 0;
  std::string type{};
  std::string command_id{};
  std::string command_type{};
  // Kept as it came: who caused an event takes several shapes, and only the
  // IT screen's wording looks inside.
  nlohmann::json actor = nlohmann::json::object();
  nlohmann::json data{};
  std::string at{};
  std::string prev_hash{};
  friend bool operator==(const LiveEvent&, const LiveEvent&) = default;
};

struct CommandRefusedData {
  std::string code{};
  std::string message{};
  std::optional<std::string> reason{};
  std::optional<nlohmann::json> command{};
  friend bool operator==(const CommandRefusedData&, const CommandRefusedData&) = default;
};

struct Keepalive {
  std::int64_t epoch = 0;
  std::string id{};
  friend bool operator==(const Keepalive&, const Keepalive&) = default;
};

struct SnapshotPerformance {
  std::string entry{};
  std::int64_t called_at_ms = 0;
  std::optional<bool> dnf{};
  friend bool operator==(const SnapshotPerformance&, const SnapshotPerformance&) = default;
};

struct Snapshot {
  std::string id{};
  std::int64_t epoch = 0;
  std::string status{};
  std::string lease_holder{};
  std::vector<SnapshotPerformance> performances{};
  friend bool operator==(const Snapshot&, const Snapshot&) = default;
};

// ---------------------------------------------------------------------------
// Commands and refusals

struct CommandEnvelope {
  std::string command_id{};
  std::string type{};
  nlohmann::json data{};
  friend bool operator==(const CommandEnvelope&, const CommandEnvelope&) = default;
};

struct CommandResult {
  std::string id{};
  std::vector<std::string> events{};
  bool duplicate = false;
  std::int64_t epoch = 0;
  friend bool operator==(const CommandResult&, const CommandResult&) = default;
};

struct Refusal {
  std::optional<std::string> message{};
  std::optional<std::string> code{};
  friend bool operator==(const Refusal&, const Refusal&) = default;
};

enum class Verdict { Revoked, Stale, Resync, Final, Retry };

// ---------------------------------------------------------------------------
// Places, pairing and roles

struct Station {
  std::int64_t table = 0;
  std::string seat_kind{};  // "plus" or "tech"
  std::int64_t seat_position = 1;
  friend bool operator==(const Station&, const Station&) = default;
};

struct Seat {
  std::string kind{};  // "plus" or "tech"
  std::int64_t position = 1;
  friend bool operator==(const Seat&, const Seat&) = default;
};

struct PairRequest {
  std::string code{};
  std::int64_t protocol = PROTOCOL_VERSION;
  std::string app_version{};
  friend bool operator==(const PairRequest&, const PairRequest&) = default;
};

struct PairResult {
  std::string kind{};  // "competition" or "fleet"
  std::string token{};
  std::string id{};
  std::string name{};
  std::optional<std::string> competition_id{};
  std::int64_t protocol = 0;
  friend bool operator==(const PairResult&, const PairResult&) = default;
};

struct Role {
  std::string competition_id{};
  std::string competition_name{};
  std::string competition_status{};
  std::string device_id{};
  std::string assignment_id{};
  std::optional<Station> station{};  // may be absent or null; written absent
  std::optional<std::string> function{};
  std::string label{};
  friend bool operator==(const Role&, const Role&) = default;
};

struct MeCompetition {
  std::string id{};
  std::string name{};
  std::string status{};
  friend bool operator==(const MeCompetition&, const MeCompetition&) = default;
};

struct Me {
  std::string kind{};  // "competition" or "fleet"
  std::string id{};
  std::string name{};
  std::optional<MeCompetition> competition{};
  std::vector<Role> roles{};
  friend bool operator==(const Me&, const Me&) = default;
};

struct PairingQr {
  std::string velto = "pair";
  std::string url{};
  std::string code{};
  friend bool operator==(const PairingQr&, const PairingQr&) = default;
};

// ---------------------------------------------------------------------------
// The running order

struct FlowEntry {
  std::string entry{};
  std::string panel{};
  std::string category{};
  std::optional<std::int64_t> lane{};
  std::optional<std::int64_t> called_at_ms{};
  std::optional<bool> dnf{};
  std::optional<bool> set_aside{};
  std::optional<std::string> set_aside_reason{};
  friend bool operator==(const FlowEntry&, const FlowEntry&) = default;
};

struct FlowStep : FlowEntry {
  bool ready = false;
  // "panel_waiting", "category_not_confirmed", "category_skipped" or "no_panel"
  std::optional<std::string> blocked{};
  std::vector<Seat> waiting_on{};
  std::optional<bool> opens_category{};
  friend bool operator==(const FlowStep&, const FlowStep&) = default;
};

struct FlowCalled : FlowEntry {
  std::vector<Seat> waiting_on{};
  friend bool operator==(const FlowCalled&, const FlowCalled&) = default;
};

struct FlowPlace : Seat {
  bool paired = false;
  bool online = false;
  friend bool operator==(const FlowPlace&, const FlowPlace&) = default;
};

struct FlowPanel {
  std::string panel{};
  std::string name{};
  std::int64_t table = 0;
  std::vector<std::string> categories{};
  std::optional<std::string> open_category{};  // null when none is open
  std::optional<FlowEntry> current{};          // null when none is judged
  std::vector<Seat> waiting_on{};
  std::vector<Seat> category_waiting_on{};
  std::int64_t remaining = 0;
  std::int64_t plus_judges = 0;
  std::int64_t tech_judges = 0;
  std::int64_t most_plus_judges = 0;
  std::int64_t most_tech_judges = 0;
  std::vector<FlowPlace> places{};
  friend bool operator==(const FlowPanel&, const FlowPanel&) = default;
};

struct FlowNextDay {
  std::string id{};
  std::string date{};
  std::int64_t start_seconds = 0;
  friend bool operator==(const FlowNextDay&, const FlowNextDay&) = default;
};

struct EntryName {
  std::int64_t number = 0;
  std::string title{};
  std::string team{};
  friend bool operator==(const EntryName&, const EntryName&) = default;
};

struct FlowEntryName : EntryName {
  std::optional<std::string> planned_at{};
  std::optional<std::string> expected_at{};
  std::optional<std::string> checkin{};  // "pending" or "problem"
  friend bool operator==(const FlowEntryName&, const FlowEntryName&) = default;
};

struct FlowView {
  std::string advancer{};  // "moderator" or "head_judge"
  std::vector<FlowStep> next{};
  std::vector<FlowStep> set_aside{};
  std::vector<FlowCalled> last{};
  std::optional<bool> resumes{};
  bool done = false;
  std::optional<FlowNextDay> next_day{};
  std::optional<bool> day_ended{};
  std::vector<FlowPanel> panels{};
  std::optional<std::map<std::string, std::vector<FlowEntry>>> lineup{};
  std::map<std::string, std::string> categories{};
  std::map<std::string, FlowEntryName> entries{};
  std::optional<std::int64_t> delay_seconds{};
  friend bool operator==(const FlowView&, const FlowView&) = default;
};

// ---------------------------------------------------------------------------
// A judge's place

struct SeatScore {
  std::map<std::string, std::int64_t> areas{};
  std::int64_t total_cp = 0;
  std::int64_t submitted_at_ms = 0;
  friend bool operator==(const SeatScore&, const SeatScore&) = default;
};

struct TechDeduction {
  std::string item{};
  std::int64_t count = 0;
  friend bool operator==(const TechDeduction&, const TechDeduction&) = default;
};

struct SeatTech {
  std::vector<TechDeduction> deductions{};
  std::int64_t total_cp = 0;
  bool confirmed = false;
  std::string version{};
  friend bool operator==(const SeatTech&, const SeatTech&) = default;
};

struct SeatEntry : FlowEntry {
  bool current = false;
  std::optional<SeatScore> score{};
  std::optional<SeatTech> tech{};
  std::optional<std::map<std::string, std::int64_t>> panel_avg{};
  std::optional<std::vector<std::string>> off_areas{};
  friend bool operator==(const SeatEntry&, const SeatEntry&) = default;
};

struct ScoringArea {
  std::string id{};
  std::string name{};
  std::string description{};
  std::int64_t max_points_cp = 0;
  std::int64_t step_cp = 0;
  friend bool operator==(const ScoringArea&, const ScoringArea&) = default;
};

struct DeductionItem {
  std::string id{};
  std::string name{};
  std::string description{};
  std::int64_t points_cp = 0;
  std::string unit{};  // "occurrence" or "second"
  bool quick_count = false;
  friend bool operator==(const DeductionItem&, const DeductionItem&) = default;
};

struct SeatView {
  Station station{};
  std::optional<std::string> panel{};     // null when the place has none
  std::optional<std::string> category{};  // null when nothing is judged
  std::string panel_name{};
  std::string category_name{};
  bool seated = false;
  bool confirmed = false;
  bool can_confirm = false;
  std::vector<SeatEntry> entries{};
  std::vector<FlowEntry> behind{};
  std::map<std::string, std::string> categories{};
  std::vector<ScoringArea> areas{};
  std::vector<DeductionItem> items{};
  std::map<std::string, EntryName> names{};
  friend bool operator==(const SeatView&, const SeatView&) = default;
};

// ---------------------------------------------------------------------------
// Results

struct ResultRow {
  std::string entry{};
  std::string panel{};
  std::vector<std::optional<std::int64_t>> plus{};  // null: that seat has not scored
  std::optional<std::int64_t> deductions_cp{};      // null: not confirmed yet
  std::optional<std::int64_t> result_cp{};          // null: not judged by every seat
  std::optional<std::int64_t> rank{};
  std::optional<bool> dnf{};
  friend bool operator==(const ResultRow&, const ResultRow&) = default;
};

struct ResultsCategory {
  std::string category{};
  std::string name{};
  std::string formula{};  // "average" or "sum"
  std::int64_t unit_cp = 0;
  std::int64_t plus_judges = 0;
  std::int64_t tech_judges = 0;
  std::vector<ResultRow> rows{};
  std::string status{};  // ResultsStatus: "preliminary", "awaiting_approval", "approved"
  std::int64_t version = 0;
  bool changed = false;
  std::string hash{};
  friend bool operator==(const ResultsCategory&, const ResultsCategory&) = default;
};

struct ResultsView {
  std::vector<ResultsCategory> categories{};
  std::map<std::string, EntryName> entries{};
  std::map<std::string, std::string> panels{};
  friend bool operator==(const ResultsView&, const ResultsView&) = default;
};

// ---------------------------------------------------------------------------
// Check-in

struct CheckInPerson {
  std::string membership{};
  std::string first_name{};
  std::string last_name{};
  std::optional<std::string> status{};  // "present" or "no_show"
  std::optional<std::int64_t> at_ms{};
  std::vector<std::string> entries{};
  friend bool operator==(const CheckInPerson&, const CheckInPerson&) = default;
};

struct CheckInEntry {
  std::string entry{};
  std::string row{};
  std::string team{};
  std::int64_t number = 0;
  std::string title{};
  std::string category{};
  std::optional<bool> scratched{};
  std::vector<std::string> members{};
  std::vector<std::string> missing{};
  std::vector<std::string> missing_names{};
  std::int64_t pending = 0;
  std::int64_t min_count = 0;
  // CheckInProblem: "nobody", "below_minimum", "missing" or "late_arrival"
  std::optional<std::string> problem{};
  std::string group{};  // "problem", "handed_off", "waiting" or "ok"
  std::optional<bool> starts_without{};
  std::optional<std::int64_t> handoff_at_ms{};
  std::optional<std::string> handoff_note{};
  std::optional<bool> category_confirmed{};
  friend bool operator==(const CheckInEntry&, const CheckInEntry&) = default;
};

struct CheckInTeam {
  std::string team{};
  std::string name{};
  std::vector<CheckInPerson> people{};
  std::int64_t present = 0;
  std::int64_t no_show = 0;
  std::int64_t problems = 0;
  friend bool operator==(const CheckInTeam&, const CheckInTeam&) = default;
};

struct CheckInDay {
  std::string id{};
  std::string date{};
  friend bool operator==(const CheckInDay&, const CheckInDay&) = default;
};

struct CheckInView {
  std::vector<CheckInDay> days{};
  std::string day{};
  std::vector<CheckInTeam> teams{};
  std::map<std::string, CheckInEntry> entries{};
  friend bool operator==(const CheckInView&, const CheckInView&) = default;
};

// ---------------------------------------------------------------------------
// IT

struct JudgingTable {
  std::int64_t table = 0;
  std::int64_t plus_judges = 0;
  std::int64_t tech_judges = 0;
  friend bool operator==(const JudgingTable&, const JudgingTable&) = default;
};

struct ItDevice {
  std::string id{};
  std::optional<Station> station{};
  std::optional<std::string> function{};
  std::string label{};
  std::optional<std::string> fleet_device_id{};
  std::optional<std::string> assignment_id{};
  std::optional<std::string> app_version{};
  std::int64_t paired_at_ms = 0;
  std::optional<std::int64_t> revoked_at_ms{};
  bool online = false;
  std::optional<std::int64_t> last_seen_ms{};
  friend bool operator==(const ItDevice&, const ItDevice&) = default;
};

struct ItPairing {
  std::string id{};
  std::int64_t expires_at_ms = 0;
  friend bool operator==(const ItPairing&, const ItPairing&) = default;
};

struct FleetName {
  std::string id{};
  std::string name{};
  std::optional<std::vector<Role>> elsewhere{};
  friend bool operator==(const FleetName&, const FleetName&) = default;
};

struct ItState {
  std::string status{};
  std::string lease_holder{};
  std::int64_t epoch = 0;
  std::string head{};
  std::int64_t protocol = 0;
  std::int64_t server_time_ms = 0;
  friend bool operator==(const ItState&, const ItState&) = default;
};

struct ItView {
  ItState state{};
  std::vector<JudgingTable> tables{};
  std::vector<ItDevice> devices{};
  std::vector<ItPairing> pairings{};
  std::vector<FleetName> fleet{};
  friend bool operator==(const ItView&, const ItView&) = default;
};

struct ItEvent : LiveEvent {
  bool chain_ok = false;
  friend bool operator==(const ItEvent&, const ItEvent&) = default;
};

struct ItEventsPage {
  std::vector<ItEvent> events{};
  std::int64_t before = 0;  // 0: nothing older
  friend bool operator==(const ItEventsPage&, const ItEventsPage&) = default;
};

// ---------------------------------------------------------------------------
// JSON, one pair per record (found by argument-dependent lookup)

void to_json(nlohmann::json& j, const Ref& value);
void from_json(const nlohmann::json& j, Ref& value);
void to_json(nlohmann::json& j, const LiveEvent& value);
void from_json(const nlohmann::json& j, LiveEvent& value);
void to_json(nlohmann::json& j, const CommandRefusedData& value);
void from_json(const nlohmann::json& j, CommandRefusedData& value);
void to_json(nlohmann::json& j, const Keepalive& value);
void from_json(const nlohmann::json& j, Keepalive& value);
void to_json(nlohmann::json& j, const SnapshotPerformance& value);
void from_json(const nlohmann::json& j, SnapshotPerformance& value);
void to_json(nlohmann::json& j, const Snapshot& value);
void from_json(const nlohmann::json& j, Snapshot& value);
void to_json(nlohmann::json& j, const CommandEnvelope& value);
void from_json(const nlohmann::json& j, CommandEnvelope& value);
void to_json(nlohmann::json& j, const CommandResult& value);
void from_json(const nlohmann::json& j, CommandResult& value);
void to_json(nlohmann::json& j, const Refusal& value);
void from_json(const nlohmann::json& j, Refusal& value);
void to_json(nlohmann::json& j, const Station& value);
void from_json(const nlohmann::json& j, Station& value);
void to_json(nlohmann::json& j, const Seat& value);
void from_json(const nlohmann::json& j, Seat& value);
void to_json(nlohmann::json& j, const PairRequest& value);
void from_json(const nlohmann::json& j, PairRequest& value);
void to_json(nlohmann::json& j, const PairResult& value);
void from_json(const nlohmann::json& j, PairResult& value);
void to_json(nlohmann::json& j, const Role& value);
void from_json(const nlohmann::json& j, Role& value);
void to_json(nlohmann::json& j, const MeCompetition& value);
void from_json(const nlohmann::json& j, MeCompetition& value);
void to_json(nlohmann::json& j, const Me& value);
void from_json(const nlohmann::json& j, Me& value);
void to_json(nlohmann::json& j, const PairingQr& value);
void from_json(const nlohmann::json& j, PairingQr& value);
void to_json(nlohmann::json& j, const FlowEntry& value);
void from_json(const nlohmann::json& j, FlowEntry& value);
void to_json(nlohmann::json& j, const FlowStep& value);
void from_json(const nlohmann::json& j, FlowStep& value);
void to_json(nlohmann::json& j, const FlowCalled& value);
void from_json(const nlohmann::json& j, FlowCalled& value);
void to_json(nlohmann::json& j, const FlowPlace& value);
void from_json(const nlohmann::json& j, FlowPlace& value);
void to_json(nlohmann::json& j, const FlowPanel& value);
void from_json(const nlohmann::json& j, FlowPanel& value);
void to_json(nlohmann::json& j, const FlowNextDay& value);
void from_json(const nlohmann::json& j, FlowNextDay& value);
void to_json(nlohmann::json& j, const EntryName& value);
void from_json(const nlohmann::json& j, EntryName& value);
void to_json(nlohmann::json& j, const FlowEntryName& value);
void from_json(const nlohmann::json& j, FlowEntryName& value);
void to_json(nlohmann::json& j, const FlowView& value);
void from_json(const nlohmann::json& j, FlowView& value);
void to_json(nlohmann::json& j, const SeatScore& value);
void from_json(const nlohmann::json& j, SeatScore& value);
void to_json(nlohmann::json& j, const TechDeduction& value);
void from_json(const nlohmann::json& j, TechDeduction& value);
void to_json(nlohmann::json& j, const SeatTech& value);
void from_json(const nlohmann::json& j, SeatTech& value);
void to_json(nlohmann::json& j, const SeatEntry& value);
void from_json(const nlohmann::json& j, SeatEntry& value);
void to_json(nlohmann::json& j, const ScoringArea& value);
void from_json(const nlohmann::json& j, ScoringArea& value);
void to_json(nlohmann::json& j, const DeductionItem& value);
void from_json(const nlohmann::json& j, DeductionItem& value);
void to_json(nlohmann::json& j, const SeatView& value);
void from_json(const nlohmann::json& j, SeatView& value);
void to_json(nlohmann::json& j, const ResultRow& value);
void from_json(const nlohmann::json& j, ResultRow& value);
void to_json(nlohmann::json& j, const ResultsCategory& value);
void from_json(const nlohmann::json& j, ResultsCategory& value);
void to_json(nlohmann::json& j, const ResultsView& value);
void from_json(const nlohmann::json& j, ResultsView& value);
void to_json(nlohmann::json& j, const CheckInPerson& value);
void from_json(const nlohmann::json& j, CheckInPerson& value);
void to_json(nlohmann::json& j, const CheckInEntry& value);
void from_json(const nlohmann::json& j, CheckInEntry& value);
void to_json(nlohmann::json& j, const CheckInTeam& value);
void from_json(const nlohmann::json& j, CheckInTeam& value);
void to_json(nlohmann::json& j, const CheckInDay& value);
void from_json(const nlohmann::json& j, CheckInDay& value);
void to_json(nlohmann::json& j, const CheckInView& value);
void from_json(const nlohmann::json& j, CheckInView& value);
void to_json(nlohmann::json& j, const JudgingTable& value);
void from_json(const nlohmann::json& j, JudgingTable& value);
void to_json(nlohmann::json& j, const ItDevice& value);
void from_json(const nlohmann::json& j, ItDevice& value);
void to_json(nlohmann::json& j, const ItPairing& value);
void from_json(const nlohmann::json& j, ItPairing& value);
void to_json(nlohmann::json& j, const FleetName& value);
void from_json(const nlohmann::json& j, FleetName& value);
void to_json(nlohmann::json& j, const ItState& value);
void from_json(const nlohmann::json& j, ItState& value);
void to_json(nlohmann::json& j, const ItView& value);
void from_json(const nlohmann::json& j, ItView& value);
void to_json(nlohmann::json& j, const ItEvent& value);
void from_json(const nlohmann::json& j, ItEvent& value);
void to_json(nlohmann::json& j, const ItEventsPage& value);
void from_json(const nlohmann::json& j, ItEventsPage& value);

// No record nests anywhere near this deep. Deeper input is refused before it
// is parsed: copying, comparing or writing a value recurses once per level, so
// a deep enough one overflows the stack of whoever touches it.
inline constexpr int MAX_JSON_DEPTH = 64;

// Whether JSON text nests arrays and objects at most `maxDepth` levels deep.
// Text that is not JSON may pass; its parser refuses it before it reaches a
// level this scan did not count.
bool jsonDepthWithin(std::string_view text, int maxDepth = MAX_JSON_DEPTH);
// Throws ProtocolError when the text nests deeper than MAX_JSON_DEPTH.
void requireJsonDepth(std::string_view text);

// Parses JSON text; text that is not JSON, or nests deeper than
// MAX_JSON_DEPTH, throws ProtocolError.
nlohmann::json parseJsonText(std::string_view text);

// Reads a body as a record. Every failure, whatever raised it, is a
// ProtocolError, so callers handle one type.
template <class T>
T parseBody(std::string_view text) {
  const nlohmann::json body = parseJsonText(text);
  try {
    T value{};
    from_json(body, value);
    return value;
  } catch (const nlohmann::json::exception& e) {
    throw ProtocolError("", e.what());
  }
}
// An event is read straight from the text, without a document tree in
// between: a backlog after a reconnect brings thousands a second. It accepts
// and refuses exactly what from_json does.
template <>
LiveEvent parseBody<LiveEvent>(std::string_view text);

// The body of a refused answer: none when it is not JSON or not a refusal,
// which verdictOf reads as "retry".
std::optional<Refusal> parseRefusal(std::string_view body);

// ---------------------------------------------------------------------------
// Functions

// Exactly digits ":" digits; anything else, or a number beyond int64, is none.
std::optional<Ref> parseRef(std::string_view text);
std::string formatRef(const Ref& ref);

Verdict verdictOf(const Refusal* refusal);
Verdict verdictOf(const std::optional<Refusal>& refusal);
// "revoked", "stale", "resync", "final" or "retry".
std::string_view verdictText(Verdict verdict);

std::optional<PairingQr> parsePairingQr(std::string_view text);

// A fresh random (version 4) UUID in lower case from the platform's generator.
std::string newCommandId();
// The same text form made from 16 bytes of a cryptographic random source,
// for a platform without a UUID generator.
std::string commandIdFromBytes(const std::array<std::uint8_t, 16>& bytes);

// ---------------------------------------------------------------------------
// Endpoints. Every id and text in a path or a query is percent-encoded: ids
// are opaque, and one must never be able to add a parameter or a segment.

std::string pairUrl(std::string_view server);
std::string meUrl(std::string_view server, std::string_view appVersion);
// "{server}/api/live/{competition}": the base the paths below hang from.
std::string liveBase(std::string_view server, std::string_view competitionId);
std::string liveUrl(std::string_view base, std::string_view path);

std::string snapshotPath();
std::string streamPath();
std::string commandsPath();
std::string flowPath();
// The device's own place.
std::string seatPath();
// The place the head judge acts for; category only when judging an earlier one.
std::string seatPath(const Station& place, std::optional<std::string_view> category);
std::string resultsPath();
// Without a day: the server's current day.
std::string checkinPath(std::optional<std::string_view> day);
std::string itPath();

struct EventsQuery {
  std::int64_t limit = 50;
  std::string type{};       // empty: every type
  std::string device{};     // empty: every device
  std::int64_t before = 0;  // 0: the newest page
};
std::string eventsPath(const EventsQuery& query);

std::string bearerAuthorization(std::string_view token);

}  // namespace velto::shared
