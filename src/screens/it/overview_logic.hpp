#pragma once

// IT's "Přehled": the whole competition at a glance, from the views the other
// screens read anyway (the flow, the check-in, the results, the IT view and
// the loaded part of the log). It decides nothing the server owns: the
// sentences about the flow are the moderator's, a place's state is the map of
// places', the check-in groups are the desk's and the device and chain rules
// are IT's. What it adds is what to count, the tone of each count and the
// order in which problems are listed.

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "live/client.hpp"
#include "live/live_read.hpp"
#include "platform/executor.hpp"
#include "screens/head/head_judge_logic.hpp"
#include "screens/it/it_logic.hpp"
#include "screens/moderator/moderator_logic.hpp"
#include "shared/live/protocol.hpp"
#include "shared/tone.hpp"

namespace velto::screens::it {

// The tone of a zone's worst problem: Warn or Err, or none.
using Alarm = std::optional<shared::Tone>;

// One live read as it stands: the last view that arrived and the last read's
// failure.
template <class T>
struct Read {
  std::shared_ptr<const T> view;
  std::exception_ptr error;
};

// The reads the overview and the IT screen's tab counts need besides the IT
// view and the log.
struct OverviewReads {
  Read<shared::FlowView> flow;
  Read<shared::CheckInView> checkin;
  Read<shared::ResultsView> results;
};

// Three independent live reads of "flow", "checkin" (the server's default
// day) and "results", each read again whenever the position moves and every
// REFRESH_MS. One failing leaves the others and their last views standing.
class OverviewReading {
 public:
  OverviewReading(platform::Executor& executor, live::LiveReader& reader, std::string position);

  OverviewReads reads() const;

  void setReader(live::LiveReader& reader);
  void setPosition(const std::string& position);

  // Told after any of the three changed.
  [[nodiscard]] live::Subscription subscribe(std::function<void()> callback);

 private:
  live::LiveRead<shared::FlowView> flow_;
  live::LiveRead<shared::CheckInView> checkin_;
  live::LiveRead<shared::ResultsView> results_;
  live::Listeners listeners_;
  std::vector<live::Subscription> subscriptions_;
};

// ---------------------------------------------------------------- the floor ---

struct OverviewSeat {
  std::string code;   // "PP2"
  std::string label;  // "Plusový porotce 2"
  SeatState state = SeatState::Free;
  friend bool operator==(const OverviewSeat&, const OverviewSeat&) = default;
};

// A start on the floor or next.
struct OverviewStart {
  std::string entry;
  std::string number;  // "č. {n}", "" when the view does not name the start
  std::optional<std::int64_t> bib;
  std::string title;  // "Start" when unnamed
  std::string team;   // "" when none or the same as the title
  Said state;
  std::optional<Said> checkin;                     // next starts only
  std::optional<std::vector<OverviewSeat>> seats;  // on the floor only, none for a DNF
  bool opensCategory = false;                      // next only
  friend bool operator==(const OverviewStart&, const OverviewStart&) = default;
};

struct FloorOverview {
  std::vector<OverviewStart> onFloor;
  std::vector<OverviewStart> next;
  std::optional<std::string> delay;  // "Skluz {delayLabel}"
  std::int64_t aside = 0;
  bool done = false;
  std::optional<std::string> dayEnded;  // the sentence about the next day
  std::optional<std::string> nextDay;   // the id of the day that waits to be started
  Alarm tone;
  friend bool operator==(const FloorOverview&, const FloorOverview&) = default;
};

// Only the next starts raise the zone's tone; the floor's own never do.
FloorOverview floorOverview(const shared::FlowView& view);

// The phone's one-line band: "Na ploše č. 12 · na řadě č. 13 a 14".
std::string floorLine(const shared::FlowView& view);

// A start on the floor that some seat still judges: the seats' codes stand
// in for the state's sentence, which is spoken instead.
bool waitsOnSeats(const OverviewStart& start);

// A start set aside, as the floor's panel lists it.
struct AsideStart {
  std::string entry;
  std::optional<std::int64_t> bib;  // the muted badge, when the view names the start
  std::string title;                // "Start" when unnamed
  std::string reason;               // "Odloženo: {reason}" or "Odloženo"
  friend bool operator==(const AsideStart&, const AsideStart&) = default;
};
// In the order of the view's `set_aside`.
std::vector<AsideStart> asideStarts(const shared::FlowView& view);

// The compact zone's line about starts set aside: "Odložené: 2" and the first
// of them, "č. 14 Jiskry · Chybí kostým"; none while nothing is set aside.
struct AsideLine {
  std::string count;
  std::string first;
  friend bool operator==(const AsideLine&, const AsideLine&) = default;
};
std::optional<AsideLine> asideLine(const shared::FlowView& view);

// --------------------------------------------------------------- the panels ---

struct PanelsCounts {
  std::int64_t none = 0;         // places with no device paired
  std::int64_t offline = 0;      // paired, not online
  std::int64_t unconfirmed = 0;  // places whose work is "unconfirmed"
  friend bool operator==(const PanelsCounts&, const PanelsCounts&) = default;
};
PanelsCounts panelsCounts(const shared::FlowView& view);

// The "Poroty" zone's tone.
Alarm panelsSummary(const shared::FlowView& view);

// -------------------------------------------------------------- the prezence ---

struct CheckInOverview {
  std::int64_t teams = 0;
  std::int64_t teamsArrived = 0;  // somebody present; absences alone are no arrival
  std::int64_t people = 0;
  std::int64_t present = 0;
  std::int64_t noShow = 0;
  std::int64_t problems = 0;
  std::int64_t handedOff = 0;
  Alarm tone;
  friend bool operator==(const CheckInOverview&, const CheckInOverview&) = default;
};
CheckInOverview checkInOverview(const shared::CheckInView& view);

// "K řešení: {n}" (err) or "Nic k řešení" (ok); always shown.
Said checkInFact(const CheckInOverview& overview);
// "Týmy: 4 z 6 · nedostavili se 3".
std::string checkInLine(const CheckInOverview& overview);

// --------------------------------------------------------------- the results ---

struct ResultsOverview {
  std::int64_t categories = 0;
  std::int64_t awaiting = 0;
  std::int64_t approved = 0;
  std::int64_t preliminary = 0;
  std::int64_t changed = 0;  // awaiting approval and changed since the last one
  Alarm tone;
  friend bool operator==(const ResultsOverview&, const ResultsOverview&) = default;
};
ResultsOverview resultsOverview(const shared::ResultsView& view);

std::vector<Said> resultsFacts(const ResultsOverview& overview);

// ----------------------------------------------------- the devices and the log ---

struct DevicesOverview {
  std::int64_t active = 0;
  std::int64_t online = 0;
  std::vector<std::string> offline;  // by role alone, in devicesInOrder
  std::vector<shared::ItDevice> offlineDevices;
  Alarm tone;
  friend bool operator==(const DevicesOverview&, const DevicesOverview&) = default;
};
// `self` is never offline: the device reading is connected by definition.
DevicesOverview devicesOverview(const std::vector<shared::ItDevice>& devices,
                                const std::optional<std::string>& self);

// A state with the icon that stands beside its word.
struct Fact {
  std::string word;
  shared::Tone tone = shared::Tone::Ok;
  std::string_view icon;  // a Lucide glyph name
  friend bool operator==(const Fact&, const Fact&) = default;
};
// "Nepřipojeno: {n}" or "Vše připojeno".
Fact devicesFact(const DevicesOverview& overview);

struct FirstFew {
  std::vector<std::string> names;
  std::int64_t more = 0;  // how many are left unnamed
  friend bool operator==(const FirstFew&, const FirstFew&) = default;
};
// Every name while at most shown + 1 ("+1" would take the line the one name
// needs); else the first `shown` and how many more.
FirstFew firstFew(const std::vector<std::string>& names, std::int64_t shown);

// "Nic nenačteno", "Řetěz přerušen" or "Řetěz v pořádku", in the chain's tone.
Said chainSaid(const ChainCounts& chain);

// ---------------------------------------------------------- what needs IT ---

enum class AttentionKind { Device, Place, Results, Checkin, Log, Floor };
enum class AttentionTarget { Ops, Log, Checkin, Results, Panels, Floor };

// "device", "place", "results", "checkin", "log", "floor".
std::string_view attentionKindText(AttentionKind kind);
// "ops", "log", "checkin", "results", "panels", "floor".
std::string_view attentionTargetText(AttentionTarget target);

struct Attention {
  std::string key;  // unique in the list
  shared::Tone tone = shared::Tone::Warn;
  std::optional<std::string> code;  // a place's code
  AttentionKind kind = AttentionKind::Device;
  std::string title;
  std::string detail;
  AttentionTarget target = AttentionTarget::Ops;
  friend bool operator==(const Attention&, const Attention&) = default;
};

// The phone's list of what needs IT, from whichever views are present: every
// err item in the order collected, then every warn item, since what stops the
// competition comes before what only waits.
std::vector<Attention> attentionList(const shared::FlowView* flow, const shared::ItView* it,
                                     const shared::CheckInView* checkin,
                                     const shared::ResultsView* results, const ChainCounts& chain,
                                     const std::optional<std::string>& self);

}  // namespace velto::screens::it
