/*
 * Runs a private Xvfb and the app as child processes, and watches that display through X Damage.
 * startXvfb lets Xvfb pick a free display and reads its number from a pipe; startApp gives the app
 * the display and a separate home; stop ends and reaps either. DamageWatch must exist before the
 * app maps anything, because it creates Damage objects only on MapNotify events. It tracks the
 * largest mapped window as the main one, returns one Report per damage notify, and capture reads
 * that window's pixels.
 */
#include "x_watch.hpp"

#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <glib.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace velto::bench {

std::string tempDir(const char* pattern) {
  gchar* dir = g_dir_make_tmp(pattern, nullptr);
  std::string out = dir ? dir : "";
  g_free(dir);
  return out;
}

Xvfb startXvfb(const char* screen) {
  Xvfb x;
  int fds[2];
  if (pipe(fds) != 0) return x;
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    // Quiet about the displays other programs hold.
    if (!freopen("/dev/null", "w", stderr)) _exit(127);
    const std::string fd = std::to_string(fds[1]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen, "-nolisten", "tcp",
           static_cast<char*>(nullptr));
    _exit(127);
  }
  // The parent closes the write end, so the read sees end-of-file if Xvfb exits without writing.
  close(fds[1]);
  // Xvfb writes the number and a newline once it listens.
  std::string text;
  char c = 0;
  // Reads byte by byte until a newline: "1\n" gives display 1, while end-of-file before any byte
  // leaves the text empty and the display at -1.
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
  x.pid = pid;
  x.display = text.empty() ? -1 : std::atoi(text.c_str());
  return x;
}

void stop(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  // Waiting reaps the child, so no zombie is left.
  waitpid(pid, nullptr, 0);
}

pid_t startApp(const char* app, const std::string& display, const std::string& home) {
  const pid_t pid = fork();
  if (pid == 0) {
    // These environment changes apply only in the child; the parent's environment stays as it was.
    setenv("DISPLAY", display.c_str(), 1);
    for (const char* dir : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) {
      setenv(dir, home.c_str(), 1);
    }
    execl(app, app, static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

namespace {

// A window that went away while it was looked at is no reason to stop.
int ignoreErrors(Display*, XErrorEvent*) {
  return 0;
}

}  // namespace

DamageWatch::DamageWatch(const std::string& display) {
  XSetErrorHandler(ignoreErrors);
  dpy_ = XOpenDisplay(display.c_str());
  int damageError = 0;
  if (!dpy_ || !XDamageQueryExtension(dpy_, &damageEvent_, &damageError)) return;
  XSelectInput(dpy_, DefaultRootWindow(dpy_), SubstructureNotifyMask);
  // Syncing makes the root selection take effect before the caller starts the app.
  XSync(dpy_, False);
  ok_ = true;
}

DamageWatch::~DamageWatch() {
  if (dpy_) XCloseDisplay(dpy_);
}

std::optional<DamageWatch::Report> DamageWatch::next(Clock::time_point deadline) {
  if (!ok_) return std::nullopt;
  while (true) {
    if (!XPending(dpy_)) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return std::nullopt;
      pollfd fd{ConnectionNumber(dpy_), POLLIN, 0};
      // Polls in slices of at most 50 ms, so the deadline is checked again even when no events
      // arrive.
      poll(&fd, 1, static_cast<int>(std::min<long long>(left, 50)));
      continue;
    }
    XEvent event;
    XNextEvent(dpy_, &event);
    if (event.type == MapNotify) {
      const Window w = event.xmap.window;
      // With ReportNonEmpty, one notify is sent when the damage turns non-empty; the later
      // subtract empties it again.
      XDamageCreate(dpy_, w, XDamageReportNonEmpty);
      XWindowAttributes a;
      // A window replaces the main one only with a strictly larger area, so on a tie the first one
      // mapped stays.
      if (XGetWindowAttributes(dpy_, w, &a) && long{a.width} * a.height > mainArea_) {
        main_ = w;
        mainArea_ = long{a.width} * a.height;
      }
    } else if (event.type == damageEvent_ + XDamageNotify) {
      // The time is when the event is read here, not the server's timestamp.
      const auto at = Clock::now();
      const auto* damage = reinterpret_cast<const XDamageNotifyEvent*>(&event);
      XDamageSubtract(dpy_, damage->damage, None, None);
      return Report{damage->drawable, at};
    }
  }
}

Image DamageWatch::capture() {
  Image out;
  XWindowAttributes a;
  if (!main_ || !XGetWindowAttributes(dpy_, main_, &a)) return out;
  XImage* image = XGetImage(dpy_, main_, 0, 0, static_cast<unsigned>(a.width),
                            static_cast<unsigned>(a.height), AllPlanes, ZPixmap);
  if (!image) return out;
  out.width = image->width;
  out.height = image->height;
  out.stride = image->bytes_per_line;
  out.bitsPerPixel = image->bits_per_pixel;
  out.pixels.assign(image->data, image->data + static_cast<std::size_t>(image->bytes_per_line) *
                                                   static_cast<std::size_t>(image->height));
  XDestroyImage(image);
  return out;
}

}  // namespace velto::bench
