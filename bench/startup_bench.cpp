// The hall app's cold start and memory, as an outside observer sees them:
// each run starts a fresh Xvfb (so every start is the first on its display),
// starts the app with an empty data directory, and times exec to the first
// damage of its window (X Damage, no hook in the program). After a while it
// reads the app's RSS and PSS, with the largest parts of them, and whether
// any OpenGL driver was loaded.
//
//   startup_bench [runs] [seconds to settle]
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <glib.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using Clock = std::chrono::steady_clock;

namespace {

std::string tempDir() {
  gchar* dir = g_dir_make_tmp("velto-start-XXXXXX", nullptr);
  std::string out = dir;
  g_free(dir);
  return out;
}

// Xvfb on the first free display; its number, read from -displayfd.
pid_t startXvfb(int& display) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    // Quiet about the displays other programs hold.
    freopen("/dev/null", "w", stderr);
    const std::string fd = std::to_string(fds[1]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1400x900x24", "-nolisten",
           "tcp", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  // Xvfb writes the number and a newline once it listens.
  std::string text;
  char c = 0;
  while (text.find('\n') == std::string::npos) {
    const ssize_t got = read(fds[0], &c, 1);
    if (got == 1) {
      text += c;
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else {
      break;
    }
  }
  close(fds[0]);
  display = text.empty() ? -1 : std::atoi(text.c_str());
  return pid;
}

void stop(pid_t pid) {
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
}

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

struct Run {
  double firstFrameMs = -1;
  Memory memory;
};

Run runOnce(const char* app, int settleSeconds) {
  Run run;
  int display = -1;
  const pid_t xvfb = startXvfb(display);
  if (xvfb < 0 || display < 0) return run;
  const std::string name = ":" + std::to_string(display);
  Display* dpy = XOpenDisplay(name.c_str());
  int damageEvent = 0, damageError = 0;
  if (!dpy || !XDamageQueryExtension(dpy, &damageEvent, &damageError)) {
    std::fprintf(stderr, "no X display with the Damage extension\n");
    stop(xvfb);
    return run;
  }
  XSelectInput(dpy, DefaultRootWindow(dpy), SubstructureNotifyMask);
  XSync(dpy, False);

  const std::string home = tempDir();
  const auto started = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    setenv("DISPLAY", name.c_str(), 1);
    for (const char* dir : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) {
      setenv(dir, home.c_str(), 1);
    }
    execl(app, app, static_cast<char*>(nullptr));
    _exit(127);
  }
  const auto deadline = started + std::chrono::seconds(10);
  while (run.firstFrameMs < 0 && Clock::now() < deadline) {
    if (!XPending(dpy)) {
      pollfd fd{ConnectionNumber(dpy), POLLIN, 0};
      poll(&fd, 1, 50);
      continue;
    }
    XEvent event;
    XNextEvent(dpy, &event);
    if (event.type == MapNotify) {
      XDamageCreate(dpy, event.xmap.window, XDamageReportNonEmpty);
    } else if (event.type == damageEvent + XDamageNotify) {
      run.firstFrameMs = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
    }
  }
  sleep(static_cast<unsigned>(settleSeconds));
  run.memory = memoryOf(pid);
  stop(pid);
  XCloseDisplay(dpy);
  stop(xvfb);
  const std::string rm = "rm -rf '" + home + "'";
  if (std::system(rm.c_str()) != 0) std::fprintf(stderr, "cannot remove %s\n", home.c_str());
  return run;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 10;
  const int settle = argc > 2 ? std::atoi(argv[2]) : 5;
  std::vector<double> frames, rss;
  Run last;
  int gl = 0;
  for (int i = 0; i < runs; ++i) {
    last = runOnce(APP_BIN, settle);
    std::printf("run %d: first frame %.0f ms, RSS %.1f MiB, PSS %.1f MiB\n", i + 1,
                last.firstFrameMs, last.memory.rssMiB, last.memory.pssMiB);
    frames.push_back(last.firstFrameMs);
    rss.push_back(last.memory.rssMiB);
    gl = std::max(gl, last.memory.glLibraries);
  }
  std::printf("largest parts of the last run's RSS:\n");
  for (const auto& [mib, name] : last.memory.largest)
    std::printf("   %6.1f MiB %s\n", mib, name.c_str());
  std::sort(frames.begin(), frames.end());
  std::sort(rss.begin(), rss.end());
  std::printf(
      "cold start to first frame, first start on each display: median %.0f ms, worst %.0f ms "
      "(goal at most 300 every run); RSS after %d s: median %.1f MiB, worst %.1f MiB (goal at "
      "most 60); OpenGL libraries mapped: %d\n",
      frames[frames.size() / 2], frames.back(), settle, rss[rss.size() / 2], rss.back(), gl);
  const bool ok = frames.front() >= 0 && frames.back() <= 300 && rss.back() <= 60 && gl == 0;
  return ok ? 0 : 1;
}
