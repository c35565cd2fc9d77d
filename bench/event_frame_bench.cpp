// A server event to the frame that shows it, as an outside observer sees it.
// The real hall app runs on a fresh Xvfb, paired with the server stand-in in
// a role, with animations off through the desktop's own setting (so nothing
// on screen moves by itself). The demo day is then played by the hall's other
// devices over HTTP, one command at a time; for each command the time is
// taken right before its request, and the frame is the first X Damage of the
// app's window after it whose pixels differ from the window before it (no
// hook in the program). Commands that change nothing the role shows are sent
// and not counted. The goal is judged from the request, which also holds the
// server's judging and sync; the time from the server's answer (the event
// durable in its log) to the frame is printed beside it.
//
//   event_frame_bench [events] [function] [app]
//
// function: the role's function, "moderator" (default: the whole window,
// the calls on its screen) or "head_judge": its "Výsledky" tab is opened from
// outside as a person would (a click on the open tab, then the Right key, the
// moves seen in the window's pixels), and only the results under the tabs are
// looked at, so a command counts when its event changes the results (marks
// arriving, a category's state), not the status bar. app: another build of the
// hall app to measure, for comparing two builds on the same machine.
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
#include "ui/tokens.hpp"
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

// Whether two pictures of the window are the same from `row` down.
bool sameFrom(const bench::Image& a, const bench::Image& b, int row) {
  if (a.width != b.width || a.height != b.height || a.stride != b.stride) return false;
  const std::size_t from = std::min(a.pixels.size(), static_cast<std::size_t>(std::max(row, 0)) *
                                                         static_cast<std::size_t>(a.stride));
  return a.pixels.size() == b.pixels.size() &&
         std::equal(a.pixels.begin() + static_cast<std::ptrdiff_t>(from), a.pixels.end(),
                    b.pixels.begin() + static_cast<std::ptrdiff_t>(from));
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

  // The main window and its pixels now. Both threads use the watch's
  // connection (XInitThreads makes that safe).
  Window window() const { return watch_.mainWindow(); }
  bench::Image look() { return watch_.capture(); }

  // Only the window's rows from `row` down are looked at from now on: the
  // section under a role's tabs, without the status bar above it.
  void watchFrom(int row) {
    std::lock_guard lock(mutex_);
    fromRow_ = row;
  }

  // From now on, the first drawing whose pixels differ from the window as it
  // is now is the one looked for. The time it was armed.
  Clock::time_point arm() {
    auto before = std::make_shared<const bench::Image>(look());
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
  void run() {
    while (!stopping_) {
      const auto report = watch_.next(Clock::now() + std::chrono::milliseconds(20));
      if (!report || report->window != watch_.mainWindow()) continue;
      std::shared_ptr<const bench::Image> baseline;
      int fromRow = 0;
      {
        std::lock_guard lock(mutex_);
        lastDrawn_ = report->at;
        ++drawings_;
        if (!shown_ && report->at >= armedAt_) baseline = baseline_;
        fromRow = fromRow_;
      }
      if (!baseline || sameFrom(look(), *baseline, fromRow)) continue;
      std::lock_guard lock(mutex_);
      if (baseline_ == baseline && !shown_) shown_ = report->at;
    }
  }

  bench::DamageWatch watch_;
  std::mutex mutex_;
  Clock::time_point lastDrawn_;
  int drawings_ = 0;
  int fromRow_ = 0;
  std::shared_ptr<const bench::Image> baseline_;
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

// The selected tab's bar as the kit draws it under a tab on top: a strip of
// its blue exactly a bar tall. The topmost such strip in the window, found in
// its pixels, so that nothing depends on where the status bar ends or how wide
// the words of a tab are.
struct TabBar {
  int left = 0;
  int right = 0;  // one past the last pixel
  int top = 0;
};

bool isBlue(const bench::Image& image, int x, int y) {
  if (x < 0 || y < 0 || x >= image.width || y >= image.height) return false;
  const auto* pixel = reinterpret_cast<const unsigned char*>(image.pixels.data()) +
                      static_cast<std::size_t>(y) * static_cast<std::size_t>(image.stride) +
                      static_cast<std::size_t>(x) * 4;
  // 32 bits a pixel, blue in the lowest byte.
  return pixel[0] == ui::color::BLUE.b && pixel[1] == ui::color::BLUE.g &&
         pixel[2] == ui::color::BLUE.r;
}

std::optional<TabBar> findTabBar(const bench::Image& image) {
  if (image.bitsPerPixel != 32) return std::nullopt;
  constexpr int minWidth = 24;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width;) {
      if (!isBlue(image, x, y)) {
        ++x;
        continue;
      }
      const int left = x;
      while (x < image.width && isBlue(image, x, y)) ++x;
      if (x - left < minWidth) continue;
      const int mid = (left + x) / 2;
      bool bar = !isBlue(image, mid, y - 1) && !isBlue(image, mid, y + ui::kit::tabs::BAR);
      for (int row = y; bar && row < y + ui::kit::tabs::BAR; ++row) bar = isBlue(image, mid, row);
      if (bar) return TabBar{left, x, y};
    }
  }
  return std::nullopt;
}

// Runs xdotool on the bench's own display, for at most 10 s; whether it ran.
bool xdotool(const std::string& display, const std::string& args) {
  const std::string command =
      "DISPLAY=" + display + " timeout 10 xdotool " + args + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

// Waits at most `limitMs` for the selected tab's bar to stand in the same row
// right of `from`: the next tab opened.
std::optional<TabBar> barMovedRight(Observer& observer, const TabBar& from, int limitMs) {
  const auto end = Clock::now() + std::chrono::milliseconds(limitMs);
  while (Clock::now() < end) {
    const auto bar = findTabBar(observer.look());
    if (bar && bar->top == from.top && bar->left > from.left) return bar;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return std::nullopt;
}

// Opens the head judge's "Výsledky" as a person at the keyboard would: a
// click on the open tab ("Průběh soutěže", the first) gives it the focus, and
// Right twice moves over "Jednat za místo" to "Výsledky", the third. Each step
// is seen in the window: the selected tab's bar moves right. The first row
// of the window under the tabs, where the results are drawn.
int openHeadResults(Observer& observer, const std::string& display) {
  const auto first = findTabBar(observer.look());
  if (!first) throw std::runtime_error("the head judge's window shows no selected tab");
  const std::string window = std::to_string(observer.window());
  // Inside the tab, above its bar.
  const int x = (first->left + first->right) / 2;
  const int y = first->top - 2 * ui::kit::tabs::BAR;
  if (!xdotool(display, "windowfocus " + window) ||
      !xdotool(display, "mousemove --window " + window + " " + std::to_string(x) + " " +
                            std::to_string(y) + " click 1")) {
    throw std::runtime_error("xdotool could not click the head judge's first tab");
  }
  TabBar at = *first;
  for (const char* tab : {"\"Jednat za místo\"", "\"Výsledky\""}) {
    if (!xdotool(display, "key Right")) throw std::runtime_error("xdotool could not press Right");
    const auto next = barMovedRight(observer, at, 5000);
    if (!next) {
      throw std::runtime_error(std::string("the head judge's results could not be opened: ") + tab +
                               " was not selected within 5 s of the Right key");
    }
    at = *next;
  }
  return at.top + ui::kit::tabs::BAR;
}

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

  if (function == "head_judge") {
    observer.watchFrom(openHeadResults(observer, run.xvfb.name()));
    if (!observer.waitQuiet(1000, 20'000)) {
      std::fprintf(stderr, "the head judge's results never came to rest\n");
      return 1;
    }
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

  std::vector<double> frames, answers, afterAnswers;
  std::map<std::string, std::vector<double>> framesByType;
  for (const Sample& s : samples) {
    frames.push_back(s.frameMs);
    answers.push_back(s.answerMs);
    afterAnswers.push_back(s.frameMs - s.answerMs);
    framesByType[s.type].push_back(s.frameMs);
  }
  const bool head = function == "head_judge";
  std::printf("commands sent by type (shown %s / sent):",
              head ? "in the head judge's results" : ("on the " + function + "'s screen").c_str());
  for (const auto& [type, count] : byType) {
    std::printf(" %s %d/%d", type.c_str(), count.first, count.second);
  }
  std::printf("\nto the frame by type (p50/p95 ms):");
  for (const auto& [type, ms] : framesByType) {
    std::printf(" %s %.0f/%.0f", type.c_str(), percentile(ms, 50), percentile(ms, 95));
  }
  std::printf(
      "\nthe server's answer (event written) after p50 %.1f ms, p95 %.1f ms; from that answer "
      "to the frame p50 %.1f ms, p95 %.1f ms\n",
      percentile(answers, 50), percentile(answers, 95), percentile(afterAnswers, 50),
      percentile(afterAnswers, 95));
  if (restless > 0) std::printf("the window did not come to rest before %d commands\n", restless);
  const double p95 = percentile(frames, 95);
  std::printf(
      "server event to the frame that shows it (%s, %zu events): p50 %.1f ms, p95 %.1f ms, "
      "worst %.1f ms (goal p95 at most 33 ms, two frames)\n",
      head ? "head judge's results" : function.c_str(), frames.size(), percentile(frames, 50), p95,
      percentile(frames, 100));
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
