// A server event to the frame that shows it, as an outside observer sees it.
// The real hall app runs on a fresh Xvfb, paired with the server stand-in in
// a role, with animations off through the desktop's own setting (so nothing
// on screen moves by itself). The demo day is then played by the hall's other
// devices over HTTP, one command at a time; for each command the time is
// taken right before its request, and the frame is the first X Damage of the
// app's window after it whose pixels differ from the window before it (no
// hook in the program). Commands that change nothing the role shows are sent
// and not counted.
//
//   event_frame_bench [events] [function] [app]
//
// function: the role's function, "moderator" (default) or "head_judge" (whose
// screen opens on the running order); app: another build of the hall app to
// measure, for comparing two builds on the same machine.
#include <glib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "fakes/day_planner.hpp"
#include "fakes/dev_server.hpp"
#include "fakes/main_loop.hpp"
#include "live/device.hpp"
#include "live/store.hpp"
#include "platform/glib_executor.hpp"
#include "platform/soup_http.hpp"
#include "platform/task.hpp"
#include "x_watch.hpp"

using namespace velto;
using bench::Clock;
using nlohmann::json;

namespace {

double msBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

// Pairs the app's store in `home` with a code carrying `role`, through the
// app's own pairing request: the app then starts as that device, asks who it
// is and takes the role, as after a pairing on its screen.
void pairApp(fakes::DevServer& server, const json& role, const std::string& home) {
  const std::string dir = home + "/velto-hall";
  g_mkdir_with_parents(dir.c_str(), 0700);
  const auto code = server.issueCode(role);
  fakes::MainLoop loop;
  platform::GlibExecutor executor(loop.context());
  platform::SoupHttp http(executor);
  live::SqliteStore store(executor, dir + "/velto-hall.db");
  bool done = false;
  std::exception_ptr failure;
  {
    platform::TaskScope scope;
    scope.spawn([](live::KV& kv, platform::Executor& ex, platform::Http& h, std::string base,
                   std::string wire, bool& finished,
                   std::exception_ptr& error) -> platform::Task<void> {
      try {
        co_await live::pair(kv, ex, h, base, wire);
      } catch (...) {
        error = std::current_exception();
      }
      finished = true;
    }(store, executor, http, server.baseUrl(), code.wire, done, failure));
    if (!loop.runUntil([&] { return done; }, 10'000)) throw std::runtime_error("pairing hung");
  }
  if (failure) std::rethrow_exception(failure);
}

// The desktop's own switch for animations, read by GTK from the user's
// settings: the app stands still under it (its reduced motion).
void animationsOff(const std::string& home) {
  const std::string dir = home + "/gtk-3.0";
  g_mkdir_with_parents(dir.c_str(), 0700);
  std::ofstream(dir + "/settings.ini") << "[Settings]\ngtk-enable-animations=false\n";
}

// Reads the app's window drawing on a thread of its own, so that a drawing is
// timed as it is reported, also while the main thread waits for an answer.
class Observer {
 public:
  explicit Observer(const std::string& display) : watch_(display), thread_([this] { run(); }) {}
  ~Observer() {
    stopping_ = true;
    thread_.join();
  }

  bool ok() const { return watch_.ok(); }

  // When the main window last drew, and how often it has.
  Clock::time_point lastDrawn() {
    std::lock_guard lock(mutex_);
    return lastDrawn_;
  }
  int drawings() {
    std::lock_guard lock(mutex_);
    return drawings_;
  }

  // Waits until the main window has not drawn for `quietMs` (at most
  // `limitMs`); whether it came to rest.
  bool waitQuiet(int quietMs, int limitMs) {
    const auto end = Clock::now() + std::chrono::milliseconds(limitMs);
    while (Clock::now() < end) {
      if (msBetween(lastDrawn(), Clock::now()) >= quietMs && drawings() > 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

  // From now on, the first drawing whose pixels differ from the window as it
  // is now is the one looked for. The time it was armed.
  Clock::time_point arm() {
    auto before = std::make_shared<const std::vector<char>>(captureNow());
    std::lock_guard lock(mutex_);
    baseline_ = std::move(before);
    shown_.reset();
    armedAt_ = Clock::now();
    return armedAt_;
  }

  // The first drawing since arm() that changed the window, waiting at most
  // until `deadline`.
  std::optional<Clock::time_point> shown(Clock::time_point deadline) {
    while (Clock::now() < deadline) {
      {
        std::lock_guard lock(mutex_);
        if (shown_) {
          baseline_.reset();
          return shown_;
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::lock_guard lock(mutex_);
    baseline_.reset();
    return shown_;
  }

 private:
  // Both threads use the watch's connection (XInitThreads makes that safe).
  std::vector<char> captureNow() { return watch_.capture(); }

  void run() {
    while (!stopping_) {
      const auto report = watch_.next(Clock::now() + std::chrono::milliseconds(20));
      if (!report || report->window != watch_.mainWindow()) continue;
      std::shared_ptr<const std::vector<char>> baseline;
      {
        std::lock_guard lock(mutex_);
        lastDrawn_ = report->at;
        ++drawings_;
        if (!shown_ && report->at >= armedAt_) baseline = baseline_;
      }
      if (!baseline) continue;
      if (captureNow() == *baseline) continue;
      std::lock_guard lock(mutex_);
      if (baseline_ == baseline && !shown_) shown_ = report->at;
    }
  }

  bench::DamageWatch watch_;
  std::mutex mutex_;
  Clock::time_point lastDrawn_;
  int drawings_ = 0;
  std::shared_ptr<const std::vector<char>> baseline_;
  Clock::time_point armedAt_;
  std::optional<Clock::time_point> shown_;
  std::atomic<bool> stopping_ = false;
  std::thread thread_;
};

// The hall's other devices, sending the day's commands as their screens
// would, each paired on first use.
class Hall {
 public:
  explicit Hall(fakes::DevServer& server)
      : server_(server),
        planner_([this](const json& role, const std::string& path) { return read(role, path); }) {}

  fakes::DayPlanner& planner() { return planner_; }

  void send(const fakes::DayAction& action) {
    const fakes::HttpAnswer answer = http_.request(
        "POST", server_.liveBase() + "/commands", device(action.role).headers(),
        json{{"command_id", shared::newCommandId()}, {"type", action.type}, {"data", action.data}}
            .dump());
    if (answer.status != 200) {
      throw std::runtime_error(action.type + " answered " + std::to_string(answer.status) + " " +
                               answer.body + answer.error);
    }
    planner_.done(action);
  }

 private:
  fakes::DevServer::Device& device(const json& role) {
    const std::string key = role.dump();
    auto it = devices_.find(key);
    if (it == devices_.end()) it = devices_.emplace(key, server_.pairDevice(role)).first;
    return it->second;
  }

  json read(const json& role, const std::string& path) {
    const fakes::HttpAnswer answer =
        http_.request("GET", server_.liveBase() + "/" + path, device(role).headers());
    if (answer.status != 200) {
      throw std::runtime_error("GET " + path + " answered " + std::to_string(answer.status));
    }
    return json::parse(answer.body);
  }

  fakes::DevServer& server_;
  fakes::HttpSession http_{10'000, true};
  std::map<std::string, fakes::DevServer::Device> devices_;
  fakes::DayPlanner planner_;
};

struct Sample {
  double frameMs;   // request start to the frame that shows it
  double answerMs;  // request start to the server's answer (the event is written by then)
  std::string type;
};

double percentile(std::vector<double> v, int p) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, v.size() * static_cast<std::size_t>(p) / 100)];
}

// The app, its display and its home, ended and removed however the run ends.
struct Run {
  std::string home = bench::tempDir("velto-frame-XXXXXX");
  bench::Xvfb xvfb = bench::startXvfb();
  pid_t app = -1;

  Run() = default;
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;
  ~Run() {
    bench::stop(app);
    bench::stop(xvfb.pid);
    const std::string rm = "rm -rf '" + home + "'";
    if (std::system(rm.c_str()) != 0) std::fprintf(stderr, "cannot remove %s\n", home.c_str());
  }
};

int measure(int wanted, const std::string& function, const char* appBinary) {
  fakes::DevServer server(fakes::devServerDefaults());
  Run run;
  pairApp(server, {{"function", function}}, run.home);
  animationsOff(run.home);
  if (run.xvfb.pid < 0 || run.xvfb.display < 0) {
    std::fprintf(stderr, "no Xvfb\n");
    return 1;
  }
  Observer observer(run.xvfb.name());
  if (!observer.ok()) {
    std::fprintf(stderr, "no X display with the Damage extension\n");
    return 1;
  }
  run.app = bench::startApp(appBinary, run.xvfb.name(), run.home);
  // In its role, its first view read and drawn, nothing moving.
  std::this_thread::sleep_for(std::chrono::seconds(2));
  if (!observer.waitQuiet(1000, 20'000)) {
    std::fprintf(stderr, "the app never came to rest\n");
    return 1;
  }

  Hall hall(server);
  const std::vector<fakes::DayPlan> days = {fakes::demoSaturday(), fakes::demoSunday()};
  std::size_t day = 0;
  std::vector<Sample> samples;
  std::map<std::string, std::pair<int, int>> byType;  // shown, sent
  int restless = 0;
  while (static_cast<int>(samples.size()) < wanted) {
    std::optional<fakes::DayAction> action = hall.planner().next(days[day]);
    if (!action) {
      if (++day == days.size()) break;
      action = hall.planner().startNextDay();
    }
    if (!observer.waitQuiet(150, 3000)) ++restless;
    const auto start = observer.arm();
    hall.send(*action);
    const auto answered = Clock::now();
    const auto shown = observer.shown(start + std::chrono::milliseconds(1000));
    auto& count = byType[action->type];
    ++count.second;
    if (!shown) continue;
    ++count.first;
    samples.push_back({msBetween(start, *shown), msBetween(start, answered), action->type});
  }

  std::vector<double> frames, answers;
  std::map<std::string, std::vector<double>> framesByType;
  for (const Sample& s : samples) {
    frames.push_back(s.frameMs);
    answers.push_back(s.answerMs);
    framesByType[s.type].push_back(s.frameMs);
  }
  std::printf("commands sent by type (shown on the %s's screen / sent):", function.c_str());
  for (const auto& [type, count] : byType) {
    std::printf(" %s %d/%d", type.c_str(), count.first, count.second);
  }
  std::printf("\nto the frame by type (p50/p95 ms):");
  for (const auto& [type, ms] : framesByType) {
    std::printf(" %s %.0f/%.0f", type.c_str(), percentile(ms, 50), percentile(ms, 95));
  }
  std::printf("\nthe server's answer (event written) after p50 %.1f ms, p95 %.1f ms\n",
              percentile(answers, 50), percentile(answers, 95));
  if (restless > 0) std::printf("the window did not come to rest before %d commands\n", restless);
  const double p95 = percentile(frames, 95);
  std::printf(
      "server event to the frame that shows it (%s, %zu events): p50 %.1f ms, p95 %.1f ms, "
      "worst %.1f ms (goal p95 at most 33 ms, two frames)\n",
      function.c_str(), frames.size(), percentile(frames, 50), p95, percentile(frames, 100));
  return frames.empty() || p95 > 33 ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  const int events = argc > 1 ? std::atoi(argv[1]) : 200;
  const std::string function = argc > 2 ? argv[2] : "moderator";
  const char* app = argc > 3 ? argv[3] : APP_BIN;
  XInitThreads();
  try {
    return measure(events, function, app);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "event_frame_bench: %s\n", e.what());
    return 1;
  }
}
