#pragma once

#include <glib.h>

#include <cstdint>
#include <functional>
#include <string>

namespace velto::fakes {

// A private GLib main context for a test that talks to real servers: it waits
// for a condition with a deadline, never for a fixed time.
class MainLoop {
 public:
  MainLoop() : context_(g_main_context_new()) { g_main_context_push_thread_default(context_); }
  ~MainLoop() {
    g_main_context_pop_thread_default(context_);
    g_main_context_unref(context_);
  }
  MainLoop(const MainLoop&) = delete;
  MainLoop& operator=(const MainLoop&) = delete;

  GMainContext* context() const { return context_; }

  // Runs the loop until `done` holds or `limitMs` passed; whether it held.
  bool runUntil(const std::function<bool()>& done, int64_t limitMs = 10'000) {
    const int64_t end = g_get_monotonic_time() / 1000 + limitMs;
    // A tick, so that the deadline is looked at even when nothing happens.
    GSource* tick = g_timeout_source_new(20);
    g_source_set_callback(
        tick, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr, nullptr);
    g_source_attach(tick, context_);
    bool ok = done();
    while (!ok && g_get_monotonic_time() / 1000 < end) {
      g_main_context_iteration(context_, TRUE);
      ok = done();
    }
    g_source_destroy(tick);
    g_source_unref(tick);
    return ok;
  }

 private:
  GMainContext* context_;
};

// A fresh private directory under the system's temporary directory.
inline std::string tempDir(const char* pattern = "velto-test-XXXXXX") {
  gchar* dir = g_dir_make_tmp(pattern, nullptr);
  std::string out = dir;
  g_free(dir);
  return out;
}

}  // namespace velto::fakes
