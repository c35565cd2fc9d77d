#pragma once

#include <glib.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "fleet.hpp"
#include "log_writer.hpp"
#include "model.hpp"
#include "refusal.hpp"
#include "seed.hpp"
#include "shared/live/protocol.hpp"
#include "store.hpp"
#include "view_cache.hpp"

namespace velto::server {

inline constexpr std::int64_t PAIRING_CODE_TTL_MS = 600'000;

// A role to give: a place at a table or a function.
struct RoleChoice {
  std::optional<shared::Station> station;
  std::optional<std::string> function;
};

// Who sent a request on a live endpoint, as far as the log and permissions go.
struct Caller {
  DeviceRow device;
  nlohmann::json actor;                    // as events record it
  std::optional<std::string> function;     // whom it acts as: its own role, or a
  std::optional<shared::Station> station;  // debug device's X-Act-As
  bool debug = false;
};

struct CommandAnswer {
  int status = 200;
  nlohmann::json body;
};

// A code the organizer issued; the code itself is given out once and never stored.
struct IssuedCode {
  PairingRow pairing;
  std::string shown;  // "ABCD-EFGH"
  std::string wire;
  std::string event;  // "epoch:seq" of its "device.pairing_created"
};

// Told about every change, after it is durable.
class CompetitionListener {
 public:
  virtual ~CompetitionListener() = default;
  virtual void eventsWritten(const std::vector<shared::LiveEvent>& events) = 0;
  // The device's role or revocation changed; `before` is the row as it was.
  virtual void deviceChanged(const DeviceRow& before, const DeviceRow& now) = 0;
};

// One competition: its seed, its log and the devices that follow it. All
// state lives here and in the store; one main loop calls it, so every request
// is judged whole before the next one starts.
class Competition {
 public:
  Competition(Seed seed, const std::string& dbPath, std::string instance);
  // Writes what waits to be written; nobody is told any more.
  ~Competition();
  Competition(const Competition&) = delete;
  Competition& operator=(const Competition&) = delete;

  void setListener(CompetitionListener* listener) { listener_ = listener; }
  // The fleet whose tablets IT may give roles here; none without one.
  void setFleet(const Fleet* fleet) { fleet_ = fleet; }
  const Seed& seed() const { return seed_; }
  // The competition the log has made, for the views.
  const Model& model() const { return model_; }
  // The views' answers, made once for each state of the model. Read only
  // once the writes are flushed: the model runs ahead of the disk.
  ViewCache& views() { return views_; }
  const std::string& instance() const { return instance_; }

  // The server's clock; tests move it forward to expire codes without waiting.
  std::int64_t nowMs() const;
  void advanceClock(std::int64_t ms) { clockOffsetMs_ += ms; }

  // The epoch of the log; a stale instance answers under the one before it.
  std::int64_t epoch() const { return epoch_; }
  std::int64_t answeringEpoch() const;
  bool stale() const { return stale_; }
  void setStale(bool stale) { stale_ = stale; }
  std::int64_t handover();

  const std::string& status() const { return status_; }
  void setStatus(const std::string& status);

  shared::Ref head() const { return {headEpoch_, headSeq_}; }

  // Pairing and identity.
  shared::PairResult pair(const nlohmann::json& body);
  shared::Me me(std::string_view authorization, std::optional<std::string_view> protocol);
  Caller authorize(std::string_view authorization, std::string_view competitionId,
                   std::optional<std::string_view> assignment,
                   std::optional<std::string_view> actAs);

  // Whether the bearer token is a device's here (a tablet of the fleet has a
  // row once it got a role here).
  bool knowsToken(std::string_view authorization) const;
  // Whether a pairing code with this hash was issued here.
  bool holdsCode(const std::string& codeHash) const { return pairings_.count(codeHash) > 0; }
  // The role a tablet of the fleet holds here.
  std::optional<shared::Role> fleetRole(const std::string& tablet) const;

  // A device's command, judged once however often it comes. Its writes join
  // the open group (below): answer it from whenDurable.
  CommandAnswer command(const Caller& caller, std::string_view body);

  // Commands judged close together are written in one transaction and made
  // durable with one sync, so a hall of devices does not queue on one sync
  // each. A group is handed to the writer's thread once the loop has nothing
  // more to read, or as soon as the group before it is durable; the loop
  // judges the next group meanwhile. Memory moves on at once, so each command
  // is judged after the one before it; the listener hears the events only
  // when they are durable. A group that is lost takes the groups judged after
  // it along.
  bool writesPending() const { return groupOpen_ || groupWriting_; }
  // `done(true)` once everything judged so far is durable, `done(false)` when
  // it was lost; at once when nothing waits.
  void whenDurable(std::function<void(bool)> done);
  // Makes every group durable now, before anything reads the store or memory
  // for an answer; false when one was lost (memory is then read again from
  // the store, and every waiter told).
  bool flushWrites();

  // The organizer's actions; a Rejected says why one cannot be done.
  IssuedCode issuePairing(const RoleChoice& role, std::optional<std::string> label);
  std::vector<std::string> organizerAssign(const std::string& device, const RoleChoice& role,
                                           std::optional<std::string> label);
  std::vector<std::string> organizerUnassign(const std::string& device);
  std::vector<std::string> organizerRevoke(const std::string& device);

  // Reading.
  std::vector<DeviceRow> devices() const;
  std::vector<PairingRow> openPairings() const;
  std::optional<std::int64_t> lastSeen(const std::string& device) const;
  // Whether the log holds this resume point: 0 (nothing seen), or an event's
  // own epoch and seq.
  bool holds(const shared::Ref& ref);
  std::vector<shared::LiveEvent> eventsAfter(std::int64_t seq, std::int64_t limit);
  shared::ItEventsPage eventsPage(const EventFilter& filter);

  // Reads a role from a command's or the control interface's data.
  RoleChoice parseRole(const nlohmann::json& data, bool allowDebug) const;

 private:
  struct Cause {
    std::string commandId;
    std::string commandType;
    nlohmann::json actor;
    std::optional<std::string> actorDevice;
  };
  struct EventDraft {
    std::string type;
    nlohmann::json data;
    std::optional<std::string> subject;
  };
  struct Change {
    std::vector<EventDraft> events;
    std::vector<DeviceRow> devices;
    std::vector<PairingRow> pairings;
  };

  const DeviceRow& authenticate(std::string_view authorization) const;
  void touch(const std::string& device);
  shared::Role roleOf(const DeviceRow& device) const;

  Change judge(const Caller& caller, const std::string& type, const nlohmann::json& data);
  Change pairingCreate(const std::string& codeHash, const RoleChoice& role, PairingRow* out);
  Change assign(const std::string& device, const RoleChoice& role,
                const std::optional<std::string>& label);
  void freePlace(Change& change, const shared::Station& place, const std::string& taker) const;
  Change assignFleet(const std::string& tablet, const RoleChoice& role);
  Change unassign(const std::string& device);
  Change revoke(const std::string& device);
  const DeviceRow& target(const nlohmann::json& data) const;
  const DeviceRow& liveDevice(const std::string& id) const;
  void requireRunning(const char* message) const;

  // Moves memory on by the change and adds its writes, and the command's
  // first answer, to the open group; returns the ids of its events.
  // `grouped`: returns before the group is durable; otherwise every group is
  // made durable before this returns.
  std::vector<std::string> commit(const Cause& cause, Change change, StoredCommand* command,
                                  bool grouped = false);
  // The head, the devices, the codes, the commands and the model as the store
  // holds them.
  void loadFromStore();
  // The store, once the writer has left it alone.
  Store& idleStore();
  static gboolean onFlush(gpointer self);
  // Hands the open group to the writer.
  void startWriting();
  // Tells everyone the outcome of the group the writer had; false when lost.
  bool finishWriting(bool durable);
  void onWritten();
  std::vector<std::string> organizer(const std::string& commandType, Change change);

  std::string hashBefore(std::int64_t seq);

  Seed seed_;
  Model model_;
  ViewCache views_{model_};
  Store store_;
  std::string instance_;
  CompetitionListener* listener_ = nullptr;
  const Fleet* fleet_ = nullptr;
  std::int64_t clockOffsetMs_ = 0;
  std::int64_t epoch_ = 1;
  bool stale_ = false;
  std::string status_;
  std::int64_t headSeq_ = 0;
  std::int64_t headEpoch_ = 0;
  std::string headHash_;
  std::map<std::string, DeviceRow> devices_;      // by id
  std::map<std::string, std::string> byToken_;    // token hash -> device id
  std::map<std::string, PairingRow> pairings_;    // by code hash
  std::map<std::string, std::int64_t> lastSeen_;  // in memory only, as IT expects
  // Every command judged, by id: a repeat is answered without a look into the
  // store, and while its first copy is still on its way to the disk.
  std::unordered_map<std::string, StoredCommand> commands_;

  // A group of writes, who hears of them and who waits for them.
  struct Group {
    LogBatch batch;
    std::vector<std::pair<DeviceRow, DeviceRow>> changed;
    std::vector<std::function<void(bool)>> waiters;
  };
  // The open group takes what is judged; the writing one is the writer's.
  Group open_;
  bool groupOpen_ = false;
  guint flushSource_ = 0;
  Group writing_;
  bool groupWriting_ = false;
  LogWriter writer_;
};

}  // namespace velto::server
