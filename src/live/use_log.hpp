#pragma once

// The loader of the server's event log for IT: newest first, a page of
// LOG_PAGE_SIZE at a time, kept up to date as the log grows (the newest page
// is read again at every move of the device's position, never on a timer),
// older pages on request, filtered by event type and device. The chain's
// state is judged from what it has loaded, since the server sends a
// `chain_ok` per event and no total.
//
// Everything runs on the executor's thread. Subscribers are told on a later
// turn of the loop, never from inside a read, so a screen may drop the
// loader from its callback.

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "live/client.hpp"
#include "live/live_read.hpp"
#include "platform/cancel.hpp"
#include "platform/executor.hpp"
#include "platform/lifetime.hpp"
#include "platform/task.hpp"
#include "shared/live/protocol.hpp"

namespace velto::live {

inline constexpr std::int64_t LOG_PAGE_SIZE = 50;

// Held by the IT screen, so it survives switching sections.
struct LogFilter {
  std::string type;    // an event type, empty for all
  std::string device;  // a device id, empty for all
  friend bool operator==(const LogFilter&, const LogFilter&) = default;
};

// "{type}|{device}": the filter the loaded events were read for.
std::string filterKey(const LogFilter& filter);

// The path of a page: "events?limit=50", then type, device and before
// (only for an older page) when set, form-encoded in that order.
std::string logPagePath(const LogFilter& filter, std::int64_t before = 0);

struct Loaded {
  std::vector<shared::ItEvent> events;  // newest first
  std::int64_t before = 0;              // the next older page's "before"; 0 once all is loaded
  friend bool operator==(const Loaded&, const Loaded&) = default;
};

// A fresh newest page into what is loaded: a page that holds the whole log
// replaces it; a page that does not reach back to the newest loaded event
// (more came in than one page holds) replaces it and paging starts again
// from the page; otherwise the page, then the loaded events older than it.
// Overlap is judged by seq, never by counting on the next one: a filtered
// log's seqs are not consecutive.
Loaded mergeNewest(const Loaded& loaded, const shared::ItEventsPage& page);

// An older page after what is loaded, each event once (by id).
Loaded mergeOlder(const Loaded& loaded, const shared::ItEventsPage& page);

class EventLog {
 public:
  EventLog(platform::Executor& executor, LiveReader& reader, std::string position,
           LogFilter filter = {});
  ~EventLog();
  EventLog(const EventLog&) = delete;
  EventLog& operator=(const EventLog&) = delete;

  // A change of any of these reads the newest page again.
  void setReader(LiveReader& reader);
  void setPosition(std::string position);
  // Every answer for the previous filter becomes void.
  void setFilter(LogFilter filter);

  const std::vector<shared::ItEvent>& events() const { return loaded_.events; }
  std::int64_t before() const { return loaded_.before; }
  // The last failed read (ReadError, HttpError, ProtocolError), or null; the
  // next successful newest read clears it.
  std::exception_ptr error() const { return error_; }
  bool loadingOlder() const { return loadingOlder_; }
  const LogFilter& filter() const { return filter_; }

  // Reads the next older page; does nothing while one is loading, once
  // everything is loaded, or while what is shown was read for another filter.
  void older();

  // Told after every change of the events, the error or the loading mark.
  [[nodiscard]] Subscription subscribe(std::function<void()> callback);

 private:
  void readNewest();
  void cancelOlder();
  void notify();
  platform::Task<void> newest(platform::CancelToken token, LogFilter filter);
  platform::Task<void> olderPage(platform::CancelToken token, LogFilter filter, std::int64_t before,
                                 std::uint64_t paging);

  platform::Executor& executor_;
  LiveReader* reader_;
  std::string position_;
  LogFilter filter_;
  Loaded loaded_;
  std::optional<std::string> loadedKey_;  // none: nothing read yet
  // Moves whenever the newest page replaces what is loaded: an older page
  // asked for before then continues a paging that no longer exists.
  std::uint64_t paging_ = 0;
  std::exception_ptr error_;
  bool loadingOlder_ = false;
  std::optional<platform::CancelSource> newestRead_;
  std::optional<platform::CancelSource> olderRead_;
  Listeners listeners_;
  platform::Lifetime lifetime_;
  // Last, so that it goes first: no read frame outlives the members it uses.
  std::unique_ptr<platform::TaskScope> scope_;
};

}  // namespace velto::live
