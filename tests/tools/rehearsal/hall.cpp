/*
 * Checks the live client under faults. `runRehearsal` first plays the days calmly (`playCalm`) to
 * get the reference views and step count. Each `Round` then starts a fresh server, pairs one
 * `DeviceProcess` per role (`pairHall`), spreads faults over random steps (`scheduleFaults`) and
 * plays the plan (`playDays`). `perform` sends each action through its device's submit while
 * injecting the faults due at that step. `hear` keeps each `Device` record up to date from its
 * reports. `judge` reads the server's event database, walks the hash chain and compares views into
 * the shared `Tally`, and `printTable` gives the verdict.
 */
#include "hall.hpp"

#include <glib.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "fakes/day_planner.hpp"
#include "fakes/dev_server.hpp"
#include "fakes/scripted_day.hpp"

namespace velto::rehearsal {

namespace {

using Clock = std::chrono::steady_clock;
using nlohmann::json;
using namespace std::chrono_literals;

// What can go wrong in a hall, in the order the table lists them.
enum Fault {
  // Values index `Tally::faults` and give the order of the table's rows; `kFaultKinds` is their
  // count.
  Handover,
  StreamDrop,
  StreamSilence,
  LostAnswer,
  Unavailable,
  Delay,
  DeviceKill,
  StoreUnwritable,
  ServerRestart,
  kFaultKinds
};

// The kill fault is named after the disk mode, since with PowerCut a SIGKILL also loses unsynced
// writes.
const char* faultName(int kind, bool powerCut) {
  switch (kind) {
    case Handover:
      return "handover";
    case StreamDrop:
      return "stream dropped";
    case StreamSilence:
      return "stream silenced";
    case LostAnswer:
      return "answer lost";
    case Unavailable:
      return "503 answer";
    case Delay:
      return "slow answers";
    case DeviceKill:
      return powerCut ? "power cut" : "device killed";
    case StoreUnwritable:
      return "store unwritable";
    case ServerRestart:
      return "server restart";
  }
  return "?";
}

// Every failure here is an exception: inside a round, `play` catches it and still judges what the
// hall left.
[[noreturn]] void fail(const std::string& what) {
  throw std::runtime_error(what);
}

void pause(std::chrono::milliseconds ms) {
  std::this_thread::sleep_for(ms);
}

// A device process: orders on its standard input, reports on its output.
class DeviceProcess {
 public:
  // `command` is the device's fixed argument list; `start` can append more, such as a pairing
  // code.
  DeviceProcess(std::string role, std::vector<std::string> command)
      : role_(std::move(role)), command_(std::move(command)) {}
  // A running child is killed and reaped on destruction.
  ~DeviceProcess() { kill(); }
  DeviceProcess(const DeviceProcess&) = delete;
  DeviceProcess& operator=(const DeviceProcess&) = delete;

  const std::string& role() const { return role_; }

  // Does not reap automatically, so `waitpid` here gets the exit status. PR_SET_PDEATHSIG kills
  // the child if the rehearsal dies. Only stdin and stdout are piped; stderr is inherited. Output
  // of a previous run is dropped.
  void start(const std::vector<std::string>& extra = {}) {
    std::vector<std::string> args = command_;
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    GError* error = nullptr;
    const GSpawnChildSetupFunc dieWithParent = [](gpointer) { prctl(PR_SET_PDEATHSIG, SIGKILL); };
    if (!g_spawn_async_with_pipes(nullptr, argv.data(), nullptr, G_SPAWN_DO_NOT_REAP_CHILD,
                                  dieWithParent, nullptr, &pid_, &in_, &out_, nullptr, &error)) {
      const std::string reason = error->message;
      g_error_free(error);
      fail("cannot start the device " + role_ + ": " + reason);
    }
    buffer_.clear();
    lines_.clear();
    ended_ = false;
  }

  void order(const std::string& line) {
    const std::string text = line + "\n";
    // A device that just died reads nothing more; its restart says what it kept.
    [[maybe_unused]] const ssize_t written = ::write(in_, text.data(), text.size());
  }

  // SIGKILL: nothing is finished, nothing is flushed.
  void kill() {
    // `reap` waits for the process to end, so after `kill` the device's store is no longer open in
    // any process.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    reap();
  }

  // Waits for the process to leave by itself.
  bool awaitExit(Clock::time_point deadline) {
    while (Clock::now() < deadline) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        g_spawn_close_pid(pid_);
        pid_ = -1;
        closePipes();
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
      }
      pump(20);
    }
    return false;
  }

  // Reads what the process said within `ms`; false once it has ended.
  bool pump(int ms) {
    if (out_ < 0 || ended_) return false;
    pollfd fd{out_, POLLIN, 0};
    if (::poll(&fd, 1, ms) <= 0) return true;
    char chunk[4096];
    const ssize_t n = ::read(out_, chunk, sizeof chunk);
    if (n <= 0) {
      ended_ = true;
      return false;
    }
    buffer_.append(chunk, static_cast<std::size_t>(n));
    for (std::size_t at; (at = buffer_.find('\n')) != std::string::npos;) {
      lines_.push_back(buffer_.substr(0, at));
      buffer_.erase(0, at + 1);
    }
    return true;
  }

  // Lines come out oldest first.
  std::optional<std::string> nextLine() {
    if (lines_.empty()) return std::nullopt;
    std::string line = std::move(lines_.front());
    lines_.erase(lines_.begin());
    return line;
  }

  bool ended() const { return ended_; }

 private:
  // Blocks until the process has gone.
  void reap() {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    g_spawn_close_pid(pid_);
    pid_ = -1;
    closePipes();
  }
  // Marks the process as ended, so `pump` reads nothing more.
  void closePipes() {
    if (in_ >= 0) ::close(in_);
    if (out_ >= 0) ::close(out_);
    in_ = out_ = -1;
    ended_ = true;
  }

  std::string role_;
  std::vector<std::string> command_;
  GPid pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  std::string buffer_;
  std::vector<std::string> lines_;
  // True before the first start, so a device never started counts as ended.
  bool ended_ = true;
};

// What the rehearsal knows of one device.
struct Device {
  // The role exactly as the plan names it; its dump is also the key in `devices_`.
  json role;
  std::string storeDir;
  std::string id;  // its row in the competition, once paired
  std::unique_ptr<DeviceProcess> process;
  std::vector<std::string> submitted;  // completed submits, in order
  std::set<std::string> known;         // the same, as a set
  std::set<std::string> pending;       // completed and not yet shown by the log
  std::set<std::string> confirmed;
  int adopted = 0;  // stored by a submit whose completion a kill cut off
  bool ready = false;
  // Set by an `unstored` report and cleared by `perform` before each submit.
  bool unstored = false;
  // Also set by `nothing`, after which the device's submits report nothing.
  bool revoked = false;  // its role went elsewhere: it sends nothing more
  bool paired = false;
  // When `listen` is to send `disk ok`; cleared by `restart`, since a new process starts with a
  // writable disk.
  std::optional<Clock::time_point> diskOkAt;
};

// Summed over all rounds. The verdict needs zero lost, duplicated, out of order, refused and left
// in outboxes, an intact chain, equal views, and no aborted round.
struct Tally {
  int devices = 0;
  int starts = 0;
  int commands = 0;
  int faults[kFaultKinds] = {};
  int lost = 0;
  int duplicated = 0;
  int outOfOrder = 0;
  int refused = 0;
  std::size_t deepest = 0;  // the most commands one outbox held unconfirmed
  int unstored = 0;
  int adopted = 0;
  int outboxesLeft = 0;
  bool chainIntact = true;
  bool viewsEqual = true;
  std::vector<std::string> differences;
  std::vector<std::string> aborted;  // why a round could not play to its end
};

// What two runs of the same day may differ in: times, who is connected.
json normalized(json view) {
  if (view.is_object()) {
    json out = json::object();
    for (auto& [key, value] : view.items()) {
      const bool time = key == "at" || key == "expected_at" || key == "delay_seconds" ||
                        (key.size() > 3 && key.compare(key.size() - 3, 3, "_ms") == 0);
      if (time || key == "online" || key == "paired") continue;
      out[key] = normalized(value);
    }
    return out;
  }
  if (view.is_array()) {
    json out = json::array();
    for (auto& value : view) out.push_back(normalized(value));
    return out;
  }
  return view;
}

// Reads views as a debug device acting as each role: the plan's eyes, which
// send nothing.
class Observer {
 public:
  // Pairs one debug device; every read uses its headers plus X-Act-As for the role it reads as.
  explicit Observer(fakes::DevServer& server) : server_(server) {
    const auto device = server.pairDevice({{"function", "debug"}});
    headers_ = device.headers();
  }

  // Status 0 or 500 and above is retried for up to 30 s, with a new session and a 50 ms pause each
  // time. Any other non-200 status stops at once. Either way the last answer is thrown.
  json read(const json& role, const std::string& path) {
    fakes::Headers headers = headers_;
    headers.emplace_back("X-Act-As", actAs(role));
    const auto deadline = Clock::now() + 30s;
    std::string last;
    while (Clock::now() < deadline) {
      const auto answer = http_->request("GET", server_.liveBase() + "/" + path, headers);
      if (answer.status == 200) return json::parse(answer.body);
      last = std::to_string(answer.status) + " " + answer.body + answer.error;
      // A server restarting, or a read on a connection it closed.
      if (answer.status != 0 && answer.status < 500) break;
      // A fresh session drops any connection the server closed when it restarted.
      http_ = std::make_unique<fakes::HttpSession>();
      pause(50ms);
    }
    fail("GET " + path + " as " + role.dump() + " answered " + last);
  }

  // The views two runs of a day must agree on.
  json views() {
    const json it = {{"function", "it"}};
    json out;
    out["flow"] = normalized(read(it, "flow"));
    out["results"] = normalized(read(it, "results"));
    const json first = read(it, "checkin");
    for (const auto& day : first.at("days")) {
      const std::string id = day.at("id");
      out["checkin " + id] = normalized(read(it, "checkin?day=" + id));
    }
    return out;
  }

  // Every link of the hash chain, page by page, and no gap in seq.
  bool chainIntact(std::int64_t* events) {
    const json it = {{"function", "it"}};
    std::int64_t before = 0, expected = -1;
    *events = 0;
    do {
      const json page =
          read(it, "events?limit=200" + (before ? "&before=" + std::to_string(before) : ""));
      for (const auto& e : page.at("events")) {
        const std::int64_t seq = e.at("seq");
        if (!e.at("chain_ok").get<bool>()) return false;
        if (expected >= 0 && seq != expected) return false;
        expected = seq - 1;
        ++*events;
      }
      before = page.at("before");
    } while (before > 0);
    return expected == 0 || *events == 0;
  }

  // Example: table 2, seat_kind "plus", seat_position 1 gives "station:2:plus:1".
  static std::string actAs(const json& role) {
    if (role.contains("function")) return role.at("function");
    const json& s = role.at("station");
    return "station:" + std::to_string(s.at("table").get<int>()) + ":" +
           s.at("seat_kind").get<std::string>() + ":" +
           std::to_string(s.at("seat_position").get<int>());
  }

 private:
  fakes::DevServer& server_;
  fakes::Headers headers_;
  std::unique_ptr<fakes::HttpSession> http_ = std::make_unique<fakes::HttpSession>();
};

// Index 0 is the first day, 1 the second; both rounds and the demo take the plan by day number.
const std::vector<fakes::DayPlan>& dayPlans() {
  static const std::vector<fakes::DayPlan> plans = {fakes::demoSaturday(), fakes::demoSunday()};
  return plans;
}

// The same days played straight, without devices and without a fault.
struct Reference {
  json views;
  int steps = 0;
};

// No data directory is set and no faults are injected. Its step count bounds the rounds' fault
// schedule and the stuck check in `playDays`.
Reference playCalm(const RehearsalOptions& options) {
  fakes::DevServerOptions serverOptions;
  serverOptions.binary = options.server;
  serverOptions.seed = options.seed;
  fakes::DevServer server(serverOptions);
  fakes::ScriptedDay day(server.liveBase(),
                         [&](const json& role) { return server.pairDevice(role); });
  for (int d = 0; d < options.days; ++d) {
    if (d > 0) day.startNextDay();
    day.runDay(dayPlans()[d]);
  }
  Observer observer(server);
  Reference reference;
  reference.views = observer.views();
  reference.steps = day.steps();
  return reference;
}

// One round: a fresh hall plays the days with faults.
class Round {
 public:
  // A round's server keeps its data under the round's directory, with a 300 ms keepalive so
  // silenced streams are noticed quickly. The demo instead keeps its data in `options.demo`, on
  // the port the window expects.
  Round(const RehearsalOptions& options, const Reference& reference, std::mt19937& random,
        std::string dir, Tally& tally)
      : options_(options),
        reference_(reference),
        random_(random),
        dir_(std::move(dir)),
        tally_(tally) {
    fakes::DevServerOptions serverOptions;
    serverOptions.binary = options.server;
    serverOptions.seed = options.seed;
    serverOptions.dataDir = dir_ + "/server";
    serverOptions.keepaliveMs = 300;
    serverOptions.samePort = true;
    if (!options.demo.empty()) {
      // The window beside it runs with the hall's own timings.
      serverOptions.dataDir = options.demo;
      serverOptions.keepaliveMs = 5'000;
      serverOptions.port = options.port;
    }
    server_ = std::make_unique<fakes::DevServer>(serverOptions);
    observer_ = std::make_unique<Observer>(*server_);
  }

  // If playing throws, every device is killed and the round is still judged, with the reason in
  // `aborted`. Otherwise each device must quit and exit with status 0 within 20 s, or the throw
  // leaves the round unjudged.
  void play() {
    pairHall();
    scheduleFaults();
    try {
      playDays();
    } catch (const std::exception& e) {
      // The verdict is still read from what the hall left.
      tally_.aborted.push_back(e.what());
      for (auto& [key, device] : devices_) device.process->kill();
      judge();
      return;
    }
    for (auto& [key, device] : devices_) {
      device.process->order("quit");
      if (!device.process->awaitExit(Clock::now() + 20s)) {
        fail("the device " + key + " did not stop cleanly");
      }
    }
    judge();
  }

  // The demo's hall: the days played slowly, forever patient with a window
  // that holds one of the roles.
  [[noreturn]] void demo() {
    pairHall();
    std::printf("listening %s\n", server_->baseUrl().c_str());
    std::fflush(stdout);
    fakes::DayPlanner planner(
        [this](const json& role, const std::string& path) { return observer_->read(role, path); });
    const json it = {{"function", "it"}};
    bool over = false;
    while (true) {
      try {
        const json checkin = observer_->read(it, "checkin");
        std::size_t day = 0;
        const auto& days = checkin.at("days");
        while (day + 1 < days.size() && days[day].at("id") != checkin.at("day")) ++day;
        auto action = planner.next(dayPlans()[std::min<std::size_t>(day, 1)]);
        if (!action && planner.flow().next_day) action = planner.startNextDay();
        if (!action) {
          if (!over) std::printf("the demo competition is over\n");
          std::fflush(stdout);
          over = true;
          pause(2s);
          continue;
        }
        over = false;
        if (!perform(*action, planner)) {
          std::printf("waiting for %s: the window holds this role\n",
                      Observer::actAs(action->role).c_str());
          std::fflush(stdout);
          pause(2s);
          continue;
        }
        // Calls wait the full pace; every other action waits an eighth of it, e.g. 800 ms and 100
        // ms.
        pause(std::chrono::milliseconds(action->type == "entry.call" ? options_.paceMs
                                                                     : options_.paceMs / 8));
      } catch (const std::exception& e) {
        std::fprintf(stderr, "velto-rehearsal: %s\n", e.what());
        pause(2s);
      }
    }
  }

 private:
  // Every outbox is emptied before IT starts the next day, and starting it is tried up to 20
  // times. A day stops as stuck after 4 × reference steps + 200 actions, e.g. 2200 for 500 steps.
  void playDays() {
    fakes::DayPlanner planner(
        [this](const json& role, const std::string& path) { return observer_->read(role, path); });
    for (int d = 0; d < options_.days; ++d) {
      if (d > 0) {
        settleAll();
        // IT starts the next day from its overview.
        for (int tries = 1; !perform(planner.startNextDay(), planner); ++tries) {
          if (tries == 20) fail("the next day does not start");
        }
      }
      int stuck = 0;
      while (auto action = planner.next(dayPlans()[d])) {
        if (++stuck > 4 * reference_.steps + 200) fail("the day does not end");
        perform(*action, planner);
      }
    }
    settleAll();
  }

  // Every device of the hall, paired by code through the server's pairing and
  // given its role through the control interface, as IT would.
  void pairHall() {
    // Four function roles, plus one station role for each plus and tech judge seat of every table
    // in IT's view.
    std::vector<json> roles = {{{"function", "moderator"}},
                               {{"function", "head_judge"}},
                               {{"function", "checkin"}},
                               {{"function", "it"}}};
    const json it = observer_->read({{"function", "it"}}, "it");
    for (const auto& table : it.at("tables")) {
      for (const char* kind : {"plus", "tech"}) {
        const int count = table.at(std::string(kind) + "_judges");
        for (int p = 1; p <= count; ++p) {
          roles.push_back(fakes::DayPlanner::placeRole(table.at("table"), kind, p));
        }
      }
    }
    for (const auto& role : roles) {
      const std::string key = role.dump();
      Device& device = devices_[key];
      device.role = role;
      // `devices_.size()` already counts this device, so stores are numbered from device-1.
      device.storeDir = dir_ + "/device-" + std::to_string(devices_.size());
      std::vector<std::string> command = {options_.self, "device",
                                          "--store",     device.storeDir + "/velto-hall.db",
                                          "--server",    server_->baseUrl()};
      command.push_back("--disk");
      command.push_back(options_.powerCut ? "power-cut" : "plain");
      if (options_.weakSync) command.push_back("--weak-sync");
      device.process = std::make_unique<DeviceProcess>(Observer::actAs(role), command);
      // A demo's device paired in an earlier demo comes back to its role.
      const bool known = std::filesystem::exists(device.storeDir + "/velto-hall.db");
      // Only a device without a store gets a fresh code; a known store must pair from what it
      // kept.
      device.process->start(known ? std::vector<std::string>{}
                                  : std::vector<std::string>{"--code", server_->issueCode().wire});
      awaitState(
          device, [&] { return device.paired; }, "pairing");
      // A known device that reports ready within 2 s still holds its role and is not assigned
      // again.
      if (known) {
        const auto deadline = Clock::now() + 2s;
        while (!device.ready && Clock::now() < deadline && !device.process->ended()) listen(5);
      }
      if (!device.ready) {
        server_->assign(device.id, role);
        awaitState(
            device, [&] { return device.ready; }, "its role");
      }
    }
    tally_.devices += static_cast<int>(devices_.size());
  }

  // Each kind is placed `faultsPerKind` times at a random step from 1 to max(2, steps − 1), e.g.
  // 1–99 for 100 steps. Several faults can share a step.
  void scheduleFaults() {
    std::uniform_int_distribution<int> at(1, std::max(2, reference_.steps - 1));
    for (int kind = 0; kind < kFaultKinds; ++kind) {
      for (int n = 0; n < options_.faultsPerKind; ++n) schedule_[at(random_)].push_back(kind);
    }
  }

  // The failure lists every role key held, to show how the plan's role differs.
  Device& deviceOf(const json& role) {
    auto it = devices_.find(role.dump());
    if (it == devices_.end()) {
      std::string held;
      for (const auto& [key, d] : devices_) held += " " + key;
      fail("no device holds the role " + role.dump() + "; held:" + held);
    }
    return it->second;
  }

  // Handles the first word, then the id, of each device report.
  void hear(Device& device, const std::string& line) {
    std::istringstream words(line);
    std::string word, id;
    words >> word >> id;
    if (word == "paired") {
      device.paired = true;
      device.id = id;
    } else if (word == "ready") {
      // What the store kept: an id the rehearsal never heard of was stored by
      // a submit that a kill cut off before it could say so.
      std::size_t count = 0;
      words >> count;
      std::set<std::string> kept;
      for (std::string held; words >> held;) {
        kept.insert(held);
        if (!device.known.count(held)) {
          device.submitted.push_back(held);
          device.known.insert(held);
          ++device.adopted;
          ++tally_.adopted;
        }
      }
      // Those no longer held left before the kill; the log says whether they
      // got there.
      device.pending = kept;
      for (const auto& c : device.confirmed) device.pending.erase(c);
      device.ready = true;
      device.revoked = false;
    } else if (word == "submitted") {
      device.submitted.push_back(id);
      device.known.insert(id);
      if (!device.confirmed.count(id)) device.pending.insert(id);
      ++tally_.commands;
      tally_.deepest = std::max(tally_.deepest, device.pending.size());
    } else if (word == "confirmed" || word == "refused") {
      device.pending.erase(id);
      device.confirmed.insert(id);
      if (word == "refused") {
        std::string code;
        words >> code;
        std::fprintf(stderr, "velto-rehearsal: the server refused %s of %s: %s\n", id.c_str(),
                     device.process->role().c_str(), code.c_str());
      }
    } else if (word == "nothing" || word == "revoked") {
      device.revoked = true;
      device.pending.clear();
    } else if (word == "unstored") {
      device.unstored = true;
      ++tally_.unstored;
    }
  }

  // Lets every device speak and gives stores back their disk when due.
  void listen(int ms) {
    for (auto& [key, device] : devices_) {
      if (device.diskOkAt && Clock::now() >= *device.diskOkAt) {
        device.process->order("disk ok");
        device.diskOkAt.reset();
      }
      device.process->pump(0);
      while (auto line = device.process->nextLine()) hear(device, *line);
    }
    if (ms > 0) pause(std::chrono::milliseconds(ms));
  }

  // A device that ended by itself is started again, and the wait goes on. The deadline runs from
  // the first call and is not reset by restarts.
  template <class Done>
  void awaitState(Device& device, Done done, const std::string& what,
                  std::chrono::seconds limit = 60s) {
    const auto deadline = Clock::now() + limit;
    while (!done()) {
      if (Clock::now() > deadline) {
        fail("the device " + device.process->role() + " never reached " + what);
      }
      if (device.process->ended() && !done()) {
        std::fprintf(stderr, "velto-rehearsal: the device %s ended by itself; started again\n",
                     device.process->role().c_str());
        restart(device);
        continue;
      }
      listen(2);
    }
  }

  // Starts a device again on its own store, after a kill or a power cut.
  void restart(Device& device) {
    device.process->kill();
    device.ready = false;
    device.diskOkAt.reset();
    device.process->start();
    const auto deadline = Clock::now() + 60s;
    while (!device.ready) {
      if (device.process->ended() || Clock::now() > deadline) {
        fail("the device " + device.process->role() + " did not come back from its store after " +
             (options_.powerCut ? "a power cut" : "a restart"));
      }
      listen(2);
    }
  }

  // Waits until every command this device completed has been confirmed or refused.
  void settle(Device& device) {
    awaitState(
        device, [&] { return device.pending.empty(); }, "an empty outbox");
  }

  void settleAll() {
    for (auto& [key, device] : devices_) settle(device);
  }

  // Any device of the hall, not necessarily the one whose action comes next.
  void killSomebody() {
    auto it = devices_.begin();
    std::advance(it, std::uniform_int_distribution<std::size_t>(0, devices_.size() - 1)(random_));
    it->second.process->kill();
    restart(it->second);
  }

  // One command of the plan through its device's submit, with the faults
  // due at this point of the day. True once the log holds it.
  bool perform(const fakes::DayAction& action, fakes::DayPlanner& planner) {
    Device& device = deviceOf(action.role);
    std::vector<int> due;
    if (auto it = schedule_.find(step_); it != schedule_.end()) {
      due = std::move(it->second);
      schedule_.erase(it);
    }
    ++step_;
    const auto has = [&](int kind) { return std::count(due.begin(), due.end(), kind) > 0; };
    for (int kind : due) ++tally_.faults[kind];
    std::uniform_int_distribution<int> ms(0, 40);
    bool cutAfterStored = false, killAtRandom = false;
    if (has(Handover)) server_->handover();
    if (has(StreamDrop)) server_->dropStreams();
    if (has(StreamSilence)) server_->silenceStreams();
    if (has(LostAnswer)) server_->loseAnswers(1);
    if (has(Unavailable)) {
      // "commands" appears twice, so it is drawn about half the time; 1 to 3 answers fail, half of
      // them with "busy".
      const char* kinds[] = {"commands", "commands", "stream", "snapshot"};
      server_->failNext(kinds[ms(random_) % 4], 1 + ms(random_) % 3, 503,
                        ms(random_) % 2 ? std::optional<std::string>("busy") : std::nullopt);
    }
    if (has(Delay)) {
      // About two thirds of the draws slow the commands and the rest the stream, by 100–700 ms.
      server_->delay(ms(random_) % 3 ? "commands" : "stream", 100 + 15 * ms(random_));
    }
    if (has(StoreUnwritable)) {
      device.process->order("disk fail");
      // The disk comes back after 100–900 ms, sent by `listen`.
      device.diskOkAt = Clock::now() + std::chrono::milliseconds(100 + 20 * ms(random_));
    }
    if (has(DeviceKill)) {
      switch (ms(random_) % 3) {
        case 0:
          // Cut right after the submit completed, before the command could
          // leave: the first send is answered 503, so only the store has it.
          server_->failNext("commands", 1, 503);
          cutAfterStored = true;
          break;
        case 1:
          killAtRandom = true;
          break;
        default:
          killSomebody();
          break;
      }
    }

    // A submit has completed once `submitted` grows; it has also ended when the device reports
    // `unstored` or loses its role.
    const std::size_t before = device.submitted.size();
    device.unstored = false;
    device.process->order("submit " + action.type + " " + action.data.dump());
    // The kill comes 0–40 ms after the order, whether or not the submit has completed. A command
    // it stored turns up in the restarted device's `ready` report.
    if (killAtRandom) {
      pause(std::chrono::milliseconds(ms(random_)));
      restart(device);
    } else {
      const auto deadline = Clock::now() + 30s;
      while (device.submitted.size() == before && !device.unstored && !device.revoked) {
        if (Clock::now() > deadline)
          fail("the device " + device.process->role() + " hangs in submit");
        if (device.process->ended()) {
          restart(device);
          break;
        }
        listen(1);
      }
      // The device is cut off after its submit completed, while its first send is being answered
      // 503.
      if (cutAfterStored) restart(device);
    }
    if (has(ServerRestart)) {
      pause(std::chrono::milliseconds(ms(random_)));
      server_->restart();
    }
    while (device.diskOkAt) listen(5);
    if (device.revoked) {
      // In the demo the window took the role; in the rehearsal nobody may.
      if (options_.demo.empty()) fail("the device " + device.process->role() + " lost its role");
      return false;
    }
    // Leaves the wait once the id has been confirmed or refused, or appears in the server's log.
    if (device.submitted.size() > before) {
      const std::string id = device.submitted.back();
      // The plan goes on once the log holds the command, as a judge goes on
      // to the next start: the outbox may still hold it, and more behind it,
      // until the device's stream shows them.
      awaitState(
          device, [&] { return !device.pending.count(id) || inLog(id); }, "the log with " + id);
    }
    // Delays last only for this action.
    if (has(Delay)) {
      server_->delay("commands", 0);
      server_->delay("stream", 0);
    }
    if (device.submitted.size() == before) return false;  // not taken: the plan asks again
    const std::string& id = device.submitted.back();
    if (!inLog(id)) return false;  // lost: the verdict counts it
    planner.done(action);
    return true;
  }

  // Opens the server's database read-only on each call, with a 2 s busy timeout while the server
  // writes. A database that cannot be opened counts as not found.
  bool inLog(const std::string& id) {
    sqlite3* db = nullptr;
    bool found = false;
    if (sqlite3_open_v2(server_->databasePath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) ==
        SQLITE_OK) {
      sqlite3_busy_timeout(db, 2000);
      sqlite3_stmt* st = nullptr;
      sqlite3_prepare_v2(db, "SELECT 1 FROM events WHERE command_id = ?1", -1, &st, nullptr);
      sqlite3_bind_text(st, 1, id.c_str(), -1, SQLITE_TRANSIENT);
      found = sqlite3_step(st) == SQLITE_ROW;
      sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return found;
  }

  // Only the last type seen is kept for each command id.
  void judge() {
    // The log: every event's command, in seq order.
    std::map<std::string, std::vector<std::int64_t>> seqs;
    std::map<std::string, std::string> types;
    sqlite3* db = nullptr;
    sqlite3_open_v2(server_->databasePath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT seq, command_id, type FROM events ORDER BY seq", -1, &st,
                       nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) {
      const std::string id = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
      seqs[id].push_back(sqlite3_column_int64(st, 0));
      types[id] = reinterpret_cast<const char*>(sqlite3_column_text(st, 2));
    }
    sqlite3_finalize(st);
    sqlite3_close(db);

    for (auto& [key, device] : devices_) {
      std::int64_t last = -1;
      // In each device's completion order: a command missing from the log is lost, and a gap
      // inside its seq run counts as duplicated. A first seq lower than the previous command's
      // counts as out of order. Example: seqs 10, 11, 14 form a gap.
      for (const auto& id : device.submitted) {
        auto it = seqs.find(id);
        if (it == seqs.end()) {
          ++tally_.lost;
          continue;
        }
        // A command's events stand together; a second run of them would be
        // the command applied twice.
        const auto& at = it->second;
        for (std::size_t i = 1; i < at.size(); ++i) {
          if (at[i] != at[i - 1] + 1) {
            ++tally_.duplicated;
            break;
          }
        }
        if (types[id] == "command.refused") ++tally_.refused;
        if (at.front() < last) ++tally_.outOfOrder;
        last = at.front();
      }
      tally_.outboxesLeft += outboxLeft(device);
    }

    std::int64_t events = 0;
    if (!observer_->chainIntact(&events)) tally_.chainIntact = false;
    const json views = observer_->views();
    // Each differing view is written as a JSON patch from the reference to the round's view, in
    // the round's directory.
    for (auto& [name, view] : reference_.views.items()) {
      if (!views.contains(name) || views.at(name) != view) {
        tally_.viewsEqual = false;
        tally_.differences.push_back(name);
        const std::string path = dir_ + "/differs-" + name;
        std::FILE* out = std::fopen(path.c_str(), "w");
        if (out) {
          std::fputs(json::diff(view, views.value(name, json())).dump(1).c_str(), out);
          std::fclose(out);
        }
      }
    }
    // The count of performances in IT's snapshot.
    tally_.starts += static_cast<int>(
        observer_->read({{"function", "it"}}, "snapshot").at("performances").size());
  }

  // Commands a stopped device's store still holds.
  int outboxLeft(const Device& device) {
    sqlite3* db = nullptr;
    int left = 0;
    const std::string path = device.storeDir + "/velto-hall.db";
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
      // One key per command under "{id}:outbox/".
      sqlite3_stmt* st = nullptr;
      sqlite3_prepare_v2(db, "SELECT count(*) FROM kv WHERE substr(key, 1, length(?1)) = ?1", -1,
                         &st, nullptr);
      const std::string prefix = device.id + ":outbox/";
      sqlite3_bind_text(st, 1, prefix.c_str(), -1, SQLITE_TRANSIENT);
      if (sqlite3_step(st) == SQLITE_ROW) left = sqlite3_column_int(st, 0);
      sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return left;
  }

  const RehearsalOptions& options_;
  const Reference& reference_;
  std::mt19937& random_;
  std::string dir_;
  Tally& tally_;
  std::unique_ptr<fakes::DevServer> server_;
  std::unique_ptr<Observer> observer_;
  // Keyed by the role's JSON dump.
  std::map<std::string, Device> devices_;  // by role
  // Step number to the fault kinds due at it.
  std::map<int, std::vector<int>> schedule_;
  // Counts calls of `perform`, including repeated actions.
  int step_ = 0;
};

// Commands are the completed submits plus those adopted from stores. Names are padded to the
// longest one.
void printTable(const RehearsalOptions& options, const Tally& tally, bool pass) {
  std::vector<std::pair<std::string, std::string>> rows;
  const auto row = [&](std::string name, std::string value) {
    rows.emplace_back(std::move(name), std::move(value));
  };
  row("devices", std::to_string(tally.devices));
  row("starts", std::to_string(tally.starts));
  row("commands", std::to_string(tally.commands + tally.adopted));
  for (int kind = 0; kind < kFaultKinds; ++kind) {
    row(std::string("fault: ") + faultName(kind, options.powerCut),
        std::to_string(tally.faults[kind]));
  }
  row("most commands in one outbox", std::to_string(tally.deepest));
  row("lost", std::to_string(tally.lost));
  row("duplicated", std::to_string(tally.duplicated));
  row("out of order", std::to_string(tally.outOfOrder));
  row("refused", std::to_string(tally.refused));
  row("submits not stored, asked again", std::to_string(tally.unstored));
  row("stored, completion cut off", std::to_string(tally.adopted));
  row("left in outboxes", std::to_string(tally.outboxesLeft));
  row("hash chain intact", tally.chainIntact ? "yes" : "no");
  std::string equal = tally.viewsEqual ? "yes" : "no:";
  for (const auto& d : tally.differences) equal += " " + d;
  row("views equal", equal);
  row("rounds played to the end",
      std::to_string(options.rounds - static_cast<int>(tally.aborted.size())) + " of " +
          std::to_string(options.rounds));
  std::size_t width = 0;
  for (const auto& [name, value] : rows) width = std::max(width, name.size());
  std::printf("velto-rehearsal: seed %u, %d round(s) of %d day(s), %s%s\n", options.seedValue,
              options.rounds, options.days, options.powerCut ? "power cuts" : "device kills",
              options.weakSync ? ", stores at synchronous=NORMAL" : "");
  for (const auto& [name, value] : rows) {
    std::printf("  %-*s  %s\n", static_cast<int>(width), name.c_str(), value.c_str());
  }
  std::printf("  %-*s  %s\n", static_cast<int>(width), "verdict", pass ? "PASS" : "FAIL");
  for (const auto& reason : tally.aborted) std::printf("  round stopped: %s\n", reason.c_str());
  std::fflush(stdout);
}

}  // namespace

// One generator seeded from the options serves every round, so the same seed draws the same
// faults. Each round directory is wiped first. A temporary work directory is removed only on a
// pass; on a failure it is kept and its path printed.
int runRehearsal(const RehearsalOptions& options) {
  std::string work = options.work;
  bool ownsWork = false;
  if (work.empty()) {
    gchar* dir = g_dir_make_tmp("velto-rehearsal-XXXXXX", nullptr);
    if (!dir) fail("cannot make a temporary directory");
    work = dir;
    g_free(dir);
    ownsWork = true;
  }
  Tally tally;
  const Reference reference = playCalm(options);
  std::mt19937 random(options.seedValue);
  for (int r = 0; r < options.rounds; ++r) {
    const std::string dir = work + "/round-" + std::to_string(r + 1);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    Round(options, reference, random, dir, tally).play();
  }
  const bool pass = tally.lost == 0 && tally.duplicated == 0 && tally.outOfOrder == 0 &&
                    tally.refused == 0 && tally.outboxesLeft == 0 && tally.chainIntact &&
                    tally.viewsEqual && tally.aborted.empty();
  printTable(options, tally, pass);
  if (ownsWork && pass) std::filesystem::remove_all(work);
  if (!pass) std::printf("kept for a look: %s\n", work.c_str());
  return pass ? 0 : 1;
}

// The empty Reference has 0 steps and empty views. Once the hall is paired, `demo` keeps playing
// and does not return.
int runDemo(const RehearsalOptions& options) {
  std::filesystem::create_directories(options.demo + "/hall");
  const Reference none;
  std::mt19937 random(options.seedValue);
  Tally tally;
  Round(options, none, random, options.demo + "/hall", tally).demo();
}

}  // namespace velto::rehearsal
