/*
 * Implements Executor on a GLib main context. post wraps each function in an idle source that runs
 * once and frees its boxed copy through the destroy notify. Timers are timeout sources whose
 * references are kept in timers_ by id, so cancelTimer and the destructor can destroy them. fire
 * drops the entry before running the callback.
 */
#include "platform/glib_executor.hpp"

#include <memory>

namespace velto::platform {

struct GlibExecutor::Timer {
  GlibExecutor* owner;
  TimerId id;
  std::function<void()> fn;
};

// Takes its own reference on the context and releases it in the destructor.
GlibExecutor::GlibExecutor(GMainContext* context)
    : context_(g_main_context_ref(context ? context : g_main_context_default())) {}

// Destroying each remaining source frees its Timer through the destroy notify.
GlibExecutor::~GlibExecutor() {
  for (auto& [id, source] : timers_) {
    g_source_destroy(source);
    g_source_unref(source);
  }
  g_main_context_unref(context_);
}

void GlibExecutor::post(std::function<void()> fn) {
  GSource* source = g_idle_source_new();
  // Idle sources default to idle priority; default priority keeps posted work level with other
  // default events.
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  auto* boxed = new std::function<void()>(std::move(fn));
  g_source_set_callback(
      source,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      boxed, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
  g_source_attach(source, context_);
  // Posts are not tracked after attach and cannot be cancelled.
  g_source_unref(source);
}

gboolean GlibExecutor::fire(gpointer data) {
  auto* timer = static_cast<Timer*>(data);
  // Forget the timer before running it: the callback may start new timers or
  // destroy whatever owns this one.
  auto fn = std::move(timer->fn);
  if (auto it = timer->owner->timers_.find(timer->id); it != timer->owner->timers_.end()) {
    GSource* source = it->second;
    timer->owner->timers_.erase(it);
    g_source_destroy(source);
    g_source_unref(source);
  }
  fn();
  return G_SOURCE_REMOVE;
}

Executor::TimerId GlibExecutor::startTimer(int64_t delayMs, std::function<void()> fn) {
  const TimerId id = nextId_++;
  // A negative delay is clamped to 0.
  GSource* source = g_timeout_source_new(static_cast<guint>(delayMs < 0 ? 0 : delayMs));
  g_source_set_callback(source, &GlibExecutor::fire, new Timer{this, id, std::move(fn)},
                        [](gpointer data) { delete static_cast<Timer*>(data); });
  g_source_attach(source, context_);
  // timers_ holds the creation reference, which cancelTimer, fire or the destructor drops.
  timers_.emplace(id, source);
  return id;
}

void GlibExecutor::cancelTimer(TimerId id) {
  auto it = timers_.find(id);
  if (it == timers_.end()) return;
  g_source_destroy(it->second);
  g_source_unref(it->second);
  timers_.erase(it);
}

int64_t GlibExecutor::nowMs() const {
  // GLib's clocks count microseconds.
  return g_get_real_time() / 1000;
}

int64_t GlibExecutor::monotonicMs() const {
  return g_get_monotonic_time() / 1000;
}

}  // namespace velto::platform
