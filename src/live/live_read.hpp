#pragma once

// Keeping a view fresh: a live read reads its path when made, again at every
// move of the device's log position, every REFRESH_MS (presence and last-seen
// times change without an event), and whenever its reader or path changes.
// A newer read cancels the one under way and drops its answer; a failed read
// keeps the last view, so the screen shows it and says it may be old.
//
// Everything here runs on the executor's thread. Subscribers are told on a
// later turn of the loop, never from inside a read, so a screen may drop the
// live read from its callback. A live read goes before its reader does.

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "live/client.hpp"
#include "platform/cancel.hpp"
#include "platform/executor.hpp"
#include "platform/lifetime.hpp"
#include "platform/task.hpp"
#include "shared/live/protocol.hpp"

namespace velto::live {

inline constexpr std::int64_t REFRESH_MS = 5'000;

// The callbacks of one object, told in subscription order; one may subscribe
// or unsubscribe others while being told.
class Listeners {
 public:
  [[nodiscard]] Subscription add(std::function<void()> callback);
  void notify();

 private:
  struct Listener {
    std::shared_ptr<bool> active;
    std::function<void()> callback;
  };
  std::vector<Listener> listeners_;
};

// The part of a live read that does not depend on the view's type: when to
// read, cancelling, the refresh timer, telling subscribers.
class LiveReadCore {
 public:
  // Decodes an accepted body; throws (a ProtocolError) when it is not the view.
  using Take = std::function<void(const std::optional<nlohmann::json>& body)>;

  LiveReadCore(platform::Executor& executor, LiveReader& reader, std::string path,
               std::string position, bool enabled, Take take);
  ~LiveReadCore();
  LiveReadCore(const LiveReadCore&) = delete;
  LiveReadCore& operator=(const LiveReadCore&) = delete;

  // A change of any input starts a read; setting the same value does nothing.
  void setReader(LiveReader& reader);
  // The last view stays until the new path's read arrives.
  void setPath(std::string path);
  void setPosition(std::string position);
  // Off: no timer and no read (the one under way is cancelled); the view and
  // the error stay as they were. On again: a read at once and the timer.
  void setEnabled(bool enabled);

  // The last read's failure (ReadError, HttpError, ProtocolError), or null.
  std::exception_ptr error() const { return error_; }

  // Called after every change of the view or the error.
  [[nodiscard]] Subscription subscribe(std::function<void()> callback);

 private:
  void start();
  void armRefresh();
  void notify();
  platform::Task<void> readOnce(platform::CancelToken token);

  platform::Executor& executor_;
  LiveReader* reader_;
  std::string path_;
  std::string position_;
  bool enabled_;
  Take take_;
  std::exception_ptr error_;
  platform::Executor::TimerId refresh_ = 0;
  std::optional<platform::CancelSource> current_;
  Listeners listeners_;
  platform::Lifetime lifetime_;
  // Last, so that it goes first: no read frame outlives the members it uses.
  std::unique_ptr<platform::TaskScope> scope_;
};

// A live read of one view type: `T` is read from the body with its
// from_json; a body that is not one is a failed read.
template <class T>
class LiveRead {
 public:
  LiveRead(platform::Executor& executor, LiveReader& reader, std::string path, std::string position,
           bool enabled = true)
      : core_(executor, reader, std::move(path), std::move(position), enabled,
              [this](const std::optional<nlohmann::json>& body) { view_ = decode(body); }) {}

  // None until the first read succeeds. A new read makes a new instance even
  // when its content is the same (holds compare instances).
  std::shared_ptr<const T> view() const { return view_; }
  std::exception_ptr error() const { return core_.error(); }

  void setReader(LiveReader& reader) { core_.setReader(reader); }
  void setPath(std::string path) { core_.setPath(std::move(path)); }
  void setPosition(std::string position) { core_.setPosition(std::move(position)); }
  void setEnabled(bool enabled) { core_.setEnabled(enabled); }
  [[nodiscard]] Subscription subscribe(std::function<void()> callback) {
    return core_.subscribe(std::move(callback));
  }

 private:
  static std::shared_ptr<const T> decode(const std::optional<nlohmann::json>& body) {
    if (!body) throw shared::ProtocolError("", "the answer is not JSON");
    try {
      T value{};
      from_json(*body, value);
      return std::make_shared<const T>(std::move(value));
    } catch (const nlohmann::json::exception& e) {
      throw shared::ProtocolError("", e.what());
    }
  }

  std::shared_ptr<const T> view_;  // before core_: its first read may land in it
  LiveReadCore core_;
};

// The moderator's read of the running order.
class FlowRead : public LiveRead<shared::FlowView> {
 public:
  FlowRead(platform::Executor& executor, LiveReader& reader, std::string position,
           bool enabled = true);
};

// The position a read that only feeds a count should read at, so that a
// burst of events costs one read, not one each. Live, it follows every move. Otherwise the shown
// position changes at most once per `ms`: the first change at once, and the last position always
// comes.
class ThrottledPosition {
 public:
  ThrottledPosition(platform::Executor& executor, std::string position, std::int64_t ms, bool live);
  ~ThrottledPosition();
  ThrottledPosition(const ThrottledPosition&) = delete;
  ThrottledPosition& operator=(const ThrottledPosition&) = delete;

  void setPosition(std::string position);
  void setLive(bool live);

  // The position to read at.
  const std::string& position() const { return shown_; }

  // Called whenever position() changes.
  [[nodiscard]] Subscription subscribe(std::function<void()> callback);

 private:
  void follow();
  void show();

  platform::Executor& executor_;
  std::string position_;  // the latest given
  std::string shown_;     // the one to read at
  std::int64_t ms_;
  bool live_;
  // Live moves count too, so leaving live keeps the pace from the last move.
  std::optional<std::int64_t> shownAtMs_;  // none: never changed, the first change is at once
  platform::Executor::TimerId timer_ = 0;
  Listeners listeners_;
};

}  // namespace velto::live
