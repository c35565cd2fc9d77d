/*
 * Implements live reads: LiveReadCore runs one read at a time in its TaskScope, restarted by its
 * repeating refresh timer and by any change of reader, path, position or enabled, hands each
 * accepted body to its Take, and tells Listeners on a later loop turn. ThrottledPosition decides
 * the position a read should use, deferring changes with a timer. Listeners keep a shared active
 * flag per subscription, so callbacks may subscribe or unsubscribe while being told.
 */
#include "live/live_read.hpp"

namespace velto::live {

using nlohmann::json;
using platform::CancelToken;
using platform::Task;

Subscription Listeners::add(std::function<void()> callback) {
  // The flag is shared with the returned Subscription; notify drops listeners whose flag has gone
  // false.
  auto active = std::make_shared<bool>(true);
  listeners_.push_back({active, std::move(callback)});
  return Subscription(active);
}

void Listeners::notify() {
  std::erase_if(listeners_, [](const Listener& l) { return !*l.active; });
  // Iterates a copy, so a callback that adds a listener cannot invalidate the loop; the new one is
  // told from the next notify, and one deactivated mid-loop is skipped by its flag.
  const auto listeners = listeners_;
  for (const auto& listener : listeners) {
    if (*listener.active) listener.callback();
  }
}

// ---------------------------------------------------------------------------
// LiveReadCore

LiveReadCore::LiveReadCore(platform::Executor& executor, LiveReader& reader, std::string path,
                           std::string position, bool enabled, Take take)
    : executor_(executor),
      reader_(&reader),
      path_(std::move(path)),
      position_(std::move(position)),
      enabled_(enabled),
      take_(std::move(take)),
      scope_(std::make_unique<platform::TaskScope>()) {
  // A disabled core arms no timer and starts no read; setEnabled(true) does both later.
  if (!enabled_) return;
  armRefresh();
  start();
}

LiveReadCore::~LiveReadCore() {
  // The timer goes first so its callback cannot start a read; resetting the scope then ends read
  // frames before the members they use.
  executor_.cancelTimer(refresh_);
  scope_.reset();
}

void LiveReadCore::setReader(LiveReader& reader) {
  if (reader_ == &reader) return;
  reader_ = &reader;
  if (enabled_) start();
}

void LiveReadCore::setPath(std::string path) {
  if (path_ == path) return;
  path_ = std::move(path);
  if (enabled_) start();
}

void LiveReadCore::setPosition(std::string position) {
  if (position_ == position) return;
  position_ = std::move(position);
  if (enabled_) start();
}

void LiveReadCore::setEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  if (enabled_) {
    armRefresh();
    start();
    return;
  }
  executor_.cancelTimer(refresh_);
  refresh_ = 0;
  // The cancelled read returns without notifying, so view and error stay as they were.
  if (current_) current_->cancel();
}

Subscription LiveReadCore::subscribe(std::function<void()> callback) {
  return listeners_.add(std::move(callback));
}

void LiveReadCore::armRefresh() {
  // Re-arms itself from its own callback, making a repeating tick every REFRESH_MS, each of which
  // starts a read.
  refresh_ = executor_.startTimer(REFRESH_MS, [this] {
    refresh_ = 0;
    armRefresh();
    start();
  });
}

void LiveReadCore::start() {
  // The answer of the read this one replaces is dropped: a newer one is on its way.
  if (current_) current_->cancel();
  // A fresh source per read; the replaced one was cancelled just before.
  current_.emplace();
  scope_->spawn(readOnce(current_->token()));
}

Task<void> LiveReadCore::readOnce(CancelToken token) {
  try {
    const std::optional<json> body = co_await reader_->read(path_, token);
    // A read replaced while in flight drops even a successful answer.
    if (token.cancelled()) co_return;
    // If take_ throws, the catch below keeps the last view and records the error; the error is
    // cleared only after a body was taken.
    take_(body);
    error_ = nullptr;
  } catch (const platform::Cancelled&) {
    co_return;
  } catch (...) {
    if (token.cancelled()) co_return;
    error_ = std::current_exception();
  }
  // Reached on success and on failure, never on cancellation.
  notify();
}

void LiveReadCore::notify() {
  // Posted through lifetime_ rather than called, so subscribers are never told from inside a read.
  lifetime_.post(executor_, [this] { listeners_.notify(); });
}

// ---------------------------------------------------------------------------
// FlowRead

FlowRead::FlowRead(platform::Executor& executor, LiveReader& reader, std::string position,
                   bool enabled)
    : LiveRead(executor, reader, shared::flowPath(), std::move(position), enabled) {}

// ---------------------------------------------------------------------------
// ThrottledPosition

ThrottledPosition::ThrottledPosition(platform::Executor& executor, std::string position,
                                     std::int64_t ms, bool live)
    : executor_(executor), position_(position), shown_(std::move(position)), ms_(ms), live_(live) {}

ThrottledPosition::~ThrottledPosition() {
  executor_.cancelTimer(timer_);
}

void ThrottledPosition::setPosition(std::string position) {
  if (position_ == position) return;
  const std::string before = shown_;
  position_ = std::move(position);
  follow();
  // Notifies only when the shown position moved at once; a deferred move notifies from the timer.
  if (shown_ != before) listeners_.notify();
}

void ThrottledPosition::setLive(bool live) {
  if (live_ == live) return;
  const std::string before = shown_;
  live_ = live;
  follow();
  if (shown_ != before) listeners_.notify();
}

Subscription ThrottledPosition::subscribe(std::function<void()> callback) {
  return listeners_.add(std::move(callback));
}

void ThrottledPosition::follow() {
  executor_.cancelTimer(timer_);
  timer_ = 0;
  // Returning to the shown position just drops the pending timer.
  if (position_ == shown_) return;
  if (live_) {
    show();
    return;
  }
  const std::int64_t now = executor_.monotonicMs();
  // A further change before the timer fires keeps the same due time: the
  // shown position moves at most once per ms_, and the last one always comes.
  const std::int64_t due = shownAtMs_ ? *shownAtMs_ + ms_ : now;
  if (due <= now) {
    show();
    return;
  }
  timer_ = executor_.startTimer(due - now, [this] {
    timer_ = 0;
    show();
    listeners_.notify();
  });
}

void ThrottledPosition::show() {
  // Records the time in live mode too, which keeps the pace after leaving live.
  shown_ = position_;
  shownAtMs_ = executor_.monotonicMs();
}

}  // namespace velto::live
