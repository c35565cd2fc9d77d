// The hall app's cold start and memory, as an outside observer sees them:
// each run starts a fresh Xvfb (so every start is the first on its display)
// and times exec to the first frame the app draws into its window: the first
// X Damage of the window whose pixels are not one colour, since the very first
// damage is only the X server filling the window's background as it maps it
// (no hook in the program). The time it was mapped is printed too, and the
// last drawing before the window rests for half a second: a device in its
// role draws its loading state first and its role's screen after it. After a
// while it reads the app's RSS and PSS, with the largest parts of them, and
// whether any OpenGL driver was loaded. Each run does this for the pairing
// screen on an empty data directory and for a device already paired, in its
// role, against the server stand-in with the demo competition, where the
// moderator has called the first start.
//
//   startup_bench [runs] [seconds to settle, 30 by default]
#include <glib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "fakes/dev_server.hpp"
#include "fakes/main_loop.hpp"
#include "live/device.hpp"
#include "live/store.hpp"
#include "platform/glib_executor.hpp"
#include "platform/soup_http.hpp"
#include "platform/task.hpp"
#include "shared/live/protocol.hpp"
#include "x_watch.hpp"

using namespace velto;
using bench::Clock;
using nlohmann::json;

namespace {

struct Memory {
  double rssMiB = 0;
  double pssMiB = 0;
  int glLibraries = 0;
  std::vector<std::pair<double, std::string>> largest;  // RSS MiB by mapping
};

Memory memoryOf(pid_t pid) {
  Memory m;
  std::ifstream smaps("/proc/" + std::to_string(pid) + "/smaps");
  std::map<std::string, double> byName;
  std::string line, name;
  while (std::getline(smaps, line)) {
    if (!line.empty() && std::isxdigit(static_cast<unsigned char>(line[0])) &&
        line.find('-') < line.find(' ')) {
      std::istringstream fields(line);
      std::string range, perms, offset, dev, inode;
      fields >> range >> perms >> offset >> dev >> inode;
      std::getline(fields, name);
      name.erase(0, name.find_first_not_of(' '));
      if (name.empty()) name = "[anonymous]";
      if (name.find("swrast") != std::string::npos || name.find("LLVM") != std::string::npos ||
          name.find("libGLX_mesa") != std::string::npos) {
        ++m.glLibraries;
      }
      continue;
    }
    long kb = 0;
    if (std::sscanf(line.c_str(), "Rss: %ld kB", &kb) == 1) {
      m.rssMiB += kb / 1024.0;
      byName[name] += kb / 1024.0;
    } else if (std::sscanf(line.c_str(), "Pss: %ld kB", &kb) == 1) {
      m.pssMiB += kb / 1024.0;
    }
  }
  for (const auto& [n, mib] : byName) m.largest.emplace_back(mib, n);
  std::sort(m.largest.rbegin(), m.largest.rend());
  if (m.largest.size() > 5) m.largest.resize(5);
  return m;
}

// Pairs a device with a code carrying `role`, as the pairing screen does,
// takes the role as the app does, and leaves both in the store the app reads
// under `home`, so that the app starts straight into its role.
void pairInto(fakes::DevServer& server, const json& role, const std::string& home) {
  fakes::MainLoop loop;
  platform::GlibExecutor executor(loop.context());
  platform::SoupHttp http(executor);
  const std::string dir = home + "/velto-hall";
  g_mkdir_with_parents(dir.c_str(), 0700);
  live::SqliteStore store(executor, dir + "/velto-hall.db");
  const std::string code = server.issueCode(role).wire;
  bool done = false;
  std::string failure;
  platform::TaskScope scope;
  scope.onError([&](std::exception_ptr error) {
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      failure = e.what();
    }
    done = true;
  });
  scope.spawn([](live::KV& kv, platform::Executor& ex, platform::Http& h, std::string server,
                 std::string code, bool& finished) -> platform::Task<void> {
    const live::Identity identity = co_await live::pair(kv, ex, h, server, code);
    const live::MeAnswer answer = co_await live::fetchMe(ex, h, identity);
    if (!answer.me) throw std::runtime_error("the server did not say who the device is");
    const auto role = live::pickRole(answer.me->roles);
    if (!role) throw std::runtime_error("the device holds no single role");
    co_await live::savePairing(kv, live::pairingOf(identity, *role));
    finished = true;
  }(store, executor, http, server.baseUrl(), code, done));
  if (!loop.runUntil([&] { return done; }, 10'000) || !failure.empty()) {
    throw std::runtime_error("cannot pair a device as " + role.dump() + ": " + failure);
  }
}

// The moderator of the demo competition opens the first panel's category and
// calls its first start, so that the moderator's and the judges' screens show
// a start rather than an empty floor.
void callFirstStart(fakes::DevServer& server) {
  const auto moderator = server.pairDevice({{"function", "moderator"}});
  fakes::HttpSession session;
  for (const auto& [type, data] :
       {std::pair<const char*, json>{"category.switch", {{"panel", "p-a"}}},
        {"entry.call", {{"entries", {"e-001"}}}}}) {
    const json body = {{"command_id", shared::newCommandId()}, {"type", type}, {"data", data}};
    const auto answer =
        session.request("POST", server.liveBase() + "/commands", moderator.headers(), body.dump());
    if (answer.status != 200) {
      throw std::runtime_error(std::string(type) + " answered " + std::to_string(answer.status) +
                               " " + answer.body + answer.error);
    }
  }
}

struct Run {
  double mappedMs = -1;
  double firstFrameMs = -1;
  double settledMs = -1;  // the last drawing before the window rested
  Memory memory;
};

// How long the window draws nothing before it counts as at rest.
constexpr auto kRest = std::chrono::milliseconds(500);

// Whether every pixel of a picture has the colour of the first (the padding
// byte of a 32-bit pixel on a 24-bit screen aside).
bool oneColour(const bench::Image& image) {
  if (image.empty() || image.bitsPerPixel != 32) return image.empty();
  std::uint32_t first = 0;
  std::memcpy(&first, image.pixels.data(), 4);
  for (int y = 0; y < image.height; ++y) {
    const char* row = image.pixels.data() + static_cast<std::ptrdiff_t>(y) * image.stride;
    for (int x = 0; x < image.width; ++x) {
      std::uint32_t pixel = 0;
      std::memcpy(&pixel, row + static_cast<std::ptrdiff_t>(x) * 4, 4);
      if (((pixel ^ first) & 0xffffffu) != 0) return false;
    }
  }
  return true;
}

// `prepare` fills the app's fresh data directory before the app starts.
Run runOnce(const char* app, int settleSeconds,
            const std::function<void(const std::string&)>& prepare) {
  Run run;
  const bench::Xvfb xvfb = bench::startXvfb();
  if (xvfb.pid < 0 || xvfb.display < 0) return run;
  const std::string home = bench::tempDir("velto-start-XXXXXX");
  {
    // Closed before its display ends, which would take the process with it.
    bench::DamageWatch watch(xvfb.name());
    if (!watch.ok()) {
      std::fprintf(stderr, "no X display with the Damage extension\n");
    } else {
      if (prepare) prepare(home);
      const auto started = Clock::now();
      const pid_t pid = bench::startApp(app, xvfb.name(), home);
      const auto deadline = started + std::chrono::seconds(10);
      while (run.firstFrameMs < 0) {
        const auto report = watch.next(deadline);
        if (!report) break;
        if (report->window != watch.mainWindow()) continue;
        const double ms = std::chrono::duration<double, std::milli>(report->at - started).count();
        if (run.mappedMs < 0) run.mappedMs = ms;
        if (!oneColour(watch.capture())) run.firstFrameMs = ms;
      }
      // The screen in its role may follow the first frame (a loading state
      // comes first): the window at rest is the screen as a person meets it.
      const auto settleBy = started + std::chrono::seconds(5);
      double last = run.firstFrameMs;
      while (run.firstFrameMs >= 0) {
        const auto report = watch.next(std::min(settleBy, Clock::now() + kRest));
        if (!report) {
          if (Clock::now() < settleBy) run.settledMs = last;
          break;
        }
        if (report->window == watch.mainWindow()) {
          last = std::chrono::duration<double, std::milli>(report->at - started).count();
        }
      }
      sleep(static_cast<unsigned>(settleSeconds));
      run.memory = memoryOf(pid);
      bench::stop(pid);
    }
  }
  bench::stop(xvfb.pid);
  const std::string rm = "rm -rf '" + home + "'";
  if (std::system(rm.c_str()) != 0) std::fprintf(stderr, "cannot remove %s\n", home.c_str());
  return run;
}

struct Case {
  const char* name;
  json role;  // null: not paired, the pairing screen
  std::vector<double> mapped, frames, settled, rss, pss;
  Memory last;
};

std::string spread(std::vector<double> v, const char* format) {
  std::sort(v.begin(), v.end());
  char out[96];
  std::string f = std::string(format) + " (" + format + "–" + format + ")";
  std::snprintf(out, sizeof out, f.c_str(), v[v.size() / 2], v.front(), v.back());
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = std::max(1, argc > 1 ? std::atoi(argv[1]) : 5);
  const int settle = argc > 2 ? std::atoi(argv[2]) : 30;
  std::vector<Case> cases = {
      {"pairing screen", nullptr, {}, {}, {}, {}, {}, {}},
      {"moderator", {{"function", "moderator"}}, {}, {}, {}, {}, {}, {}},
      {"plus judge 1",
       {{"station", {{"table", 1}, {"seat_kind", "plus"}, {"seat_position", 1}}}},
       {},
       {},
       {},
       {},
       {},
       {}},
  };
  try {
    fakes::DevServer server(fakes::devServerDefaults());
    callFirstStart(server);
    int gl = 0;
    bool ok = true;
    for (int i = 0; i < runs; ++i) {
      for (Case& c : cases) {
        const Run run = runOnce(APP_BIN, settle, [&](const std::string& home) {
          if (!c.role.is_null()) pairInto(server, c.role, home);
        });
        std::printf(
            "run %d, %s: mapped %.0f ms, first frame %.0f ms, at rest after %.0f ms, RSS %.1f "
            "MiB, PSS %.1f MiB\n",
            i + 1, c.name, run.mappedMs, run.firstFrameMs, run.settledMs, run.memory.rssMiB,
            run.memory.pssMiB);
        std::fflush(stdout);
        c.mapped.push_back(run.mappedMs);
        c.frames.push_back(run.firstFrameMs);
        c.settled.push_back(run.settledMs);
        c.rss.push_back(run.memory.rssMiB);
        c.pss.push_back(run.memory.pssMiB);
        c.last = run.memory;
        gl = std::max(gl, run.memory.glLibraries);
        ok = ok && run.firstFrameMs >= 0 && run.firstFrameMs <= 300 && run.memory.rssMiB <= 60;
      }
    }
    std::string summary;
    for (const Case& c : cases) {
      std::printf("largest parts of the last run's RSS, %s:\n", c.name);
      for (const auto& [mib, name] : c.last.largest)
        std::printf("   %6.1f MiB %s\n", mib, name.c_str());
      summary += std::string(summary.empty() ? "" : "; ") + c.name + ": mapped " +
                 spread(c.mapped, "%.0f") + " ms, first frame " + spread(c.frames, "%.0f") +
                 " ms, last drawing before rest " + spread(c.settled, "%.0f") + " ms, RSS " +
                 spread(c.rss, "%.1f") + " MiB, PSS " + spread(c.pss, "%.1f") + " MiB";
    }
    std::printf(
        "cold start to first frame on a fresh display (goal at most 300 ms every run) and memory "
        "after %d s (goal at most 60 MiB RSS), median (range) of %d runs: %s; OpenGL libraries "
        "mapped: %d\n",
        settle, runs, summary.c_str(), gl);
    return ok && gl == 0 ? 0 : 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "startup_bench: %s\n", e.what());
    return 1;
  }
}
