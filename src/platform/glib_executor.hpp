/*
 * Declares the GLib-backed executor. timers_ maps each pending timer's id to its attached source,
 * and nextId_ starts at 1, so the 0 that SleepAwaiter treats as no timer is never handed out.
 */
#pragma once

#include <glib.h>

#include <map>

#include "platform/executor.hpp"

namespace velto::platform {

// The production executor: a GLib main context (the default one unless given).
class GlibExecutor final : public Executor {
 public:
  explicit GlibExecutor(GMainContext* context = nullptr);
  ~GlibExecutor() override;
  GlibExecutor(const GlibExecutor&) = delete;
  GlibExecutor& operator=(const GlibExecutor&) = delete;

  void post(std::function<void()> fn) override;
  TimerId startTimer(int64_t delayMs, std::function<void()> fn) override;
  void cancelTimer(TimerId id) override;
  int64_t nowMs() const override;
  int64_t monotonicMs() const override;

  GMainContext* context() const { return context_; }

 private:
  struct Timer;
  static gboolean fire(gpointer data);

  GMainContext* context_;
  TimerId nextId_ = 1;
  // Holds one reference to each source until it fires or is cancelled.
  std::map<TimerId, GSource*> timers_;
};

}  // namespace velto::platform
