#pragma once

// What the benchmarks that watch the hall app from outside share: a fresh
// Xvfb of their own, the app started on it with a home of its own, and the
// X Damage reports of the windows it maps (no hook in the program).

#include <X11/Xlib.h>
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace velto::bench {

using Clock = std::chrono::steady_clock;

// A fresh private directory under the system's temporary directory.
std::string tempDir(const char* pattern);

struct Xvfb {
  pid_t pid = -1;
  int display = -1;
  std::string name() const { return ":" + std::to_string(display); }
};

// Xvfb on the first free display (its number read from -displayfd); pid -1
// when it could not start.
Xvfb startXvfb(const char* screen = "1400x900x24");

// SIGTERM, then waits for the process.
void stop(pid_t pid);

// Starts `app` on `display` with `home` as its data, config and cache home.
pid_t startApp(const char* app, const std::string& display, const std::string& home);

// A window's pixels as the X server holds them (32 bits a pixel on Xvfb).
struct Image {
  int width = 0;
  int height = 0;
  int stride = 0;  // bytes a row
  int bitsPerPixel = 0;
  std::vector<char> pixels;

  bool operator==(const Image&) const = default;
  bool empty() const { return pixels.empty(); }
};

// One connection to a display that creates a Damage for each window mapped
// on it and reports the windows' drawing. One thread at a time.
class DamageWatch {
 public:
  struct Report {
    Window window = 0;
    Clock::time_point at;  // when the report was read, as the observer sees it
  };

  explicit DamageWatch(const std::string& display);
  ~DamageWatch();
  DamageWatch(const DamageWatch&) = delete;
  DamageWatch& operator=(const DamageWatch&) = delete;

  // Whether the display is open and has the Damage extension.
  bool ok() const { return ok_; }
  Display* display() const { return dpy_; }
  // The largest window mapped so far, 0 before any.
  Window mainWindow() const { return main_; }

  // The next drawing of a window, or none by `deadline`. Each report clears
  // the window's damage, so its next drawing is reported again.
  std::optional<Report> next(Clock::time_point deadline);

  // The main window's pixels now (empty when there is no window).
  Image capture();

 private:
  Display* dpy_ = nullptr;
  bool ok_ = false;
  int damageEvent_ = 0;
  Window main_ = 0;
  long mainArea_ = 0;
};

}  // namespace velto::bench
