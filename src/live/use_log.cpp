/*
 * Loads the event log newest first, one page at a time, and keeps it current. The constructor,
 * setReader and setPosition call readNewest, which cancels the previous newest read and spawns
 * newest; that coroutine decodes the page and merges it through mergeNewestCase. older spawns
 * olderPage, which appends through mergeOlder, but only if the filter and paging_ still match
 * those it started with. Every read runs inside scope_, and listeners hear of changes through
 * notify on a later turn.
 */
#include "live/use_log.hpp"

#include <algorithm>
#include <set>
#include <utility>

namespace velto::live {

namespace {

using shared::ItEvent;
using shared::ItEventsPage;

// The result of mergeNewestCase; newest uses replaced to bump paging_, so any older page still
// loading is dropped.
struct Merged {
  Loaded loaded;
  bool replaced = false;  // paging starts again from the page
};

// Example: loaded seqs 10,9,8 and a page of 12,11,10,9 with before set give oldestPage 9 ≤
// newestLoaded 10, so the result is 12,11,10,9 then 8. A page of 70..21 would not reach 10 and
// replaces everything.
Merged mergeNewestCase(const Loaded& loaded, const ItEventsPage& page) {
  // The whole log fits in the page.
  if (page.before == 0) return {{page.events, 0}, true};
  std::int64_t newestLoaded = 0;
  for (const auto& event : loaded.events) newestLoaded = std::max(newestLoaded, event.seq);
  std::optional<std::int64_t> oldestPage;
  for (const auto& event : page.events) {
    oldestPage = oldestPage ? std::min(*oldestPage, event.seq) : event.seq;
  }
  // More came in than one page holds: the page does not reach what is loaded.
  if (!oldestPage || *oldestPage > newestLoaded) return {{page.events, page.before}, true};
  // The page comes first because the list is newest first, and the older tail keeps its own
  // before.
  Loaded out{page.events, loaded.before};
  for (const auto& event : loaded.events) {
    if (event.seq < *oldestPage) out.events.push_back(event);
  }
  return {std::move(out), false};
}

// A missing body and any JSON decoding error both become ProtocolError, which the callers store in
// error_.
ItEventsPage decodePage(const std::optional<nlohmann::json>& body) {
  if (!body) throw shared::ProtocolError("", "the answer is not JSON");
  try {
    ItEventsPage page;
    from_json(*body, page);
    return page;
  } catch (const nlohmann::json::exception& e) {
    throw shared::ProtocolError("", e.what());
  }
}

}  // namespace

// Compared with loadedKey_ to tell whether loaded_ was read for the current filter.
std::string filterKey(const LogFilter& filter) {
  return filter.type + "|" + filter.device;
}

// A before of 0 asks for the newest page.
std::string logPagePath(const LogFilter& filter, std::int64_t before) {
  return shared::eventsPath({LOG_PAGE_SIZE, filter.type, filter.device, before});
}

Loaded mergeNewest(const Loaded& loaded, const ItEventsPage& page) {
  return mergeNewestCase(loaded, page).loaded;
}

// Example: loaded ids a,b and a page of b,c give a,b,c. before comes from the page, so 0 there
// ends the paging.
Loaded mergeOlder(const Loaded& loaded, const ItEventsPage& page) {
  Loaded out{loaded.events, page.before};
  std::set<std::string> ids;
  for (const auto& event : loaded.events) ids.insert(event.id);
  for (const auto& event : page.events) {
    if (ids.insert(event.id).second) out.events.push_back(event);
  }
  return out;
}

// ---------------------------------------------------------------------------
// EventLog

EventLog::EventLog(platform::Executor& executor, LiveReader& reader, std::string position,
                   LogFilter filter)
    : executor_(executor),
      reader_(&reader),
      position_(std::move(position)),
      filter_(std::move(filter)),
      scope_(std::make_unique<platform::TaskScope>()) {
  // The first read starts at once; events stay empty until it answers.
  readNewest();
}

EventLog::~EventLog() {
  // Destroys pending read frames here, before any member destructor runs.
  scope_.reset();
}

void EventLog::setReader(LiveReader& reader) {
  if (reader_ == &reader) return;
  reader_ = &reader;
  readNewest();
}

// position_ is not part of the request path, so a change only asks for a fresh newest page.
void EventLog::setPosition(std::string position) {
  if (position_ == position) return;
  position_ = std::move(position);
  readNewest();
}

void EventLog::setFilter(LogFilter filter) {
  if (filter_ == filter) return;
  filter_ = std::move(filter);
  // cancelOlder clears loadingOlder_, so subscribers must be told that the mark has dropped.
  const bool wasLoading = loadingOlder_;
  cancelOlder();
  readNewest();
  if (wasLoading) notify();
}

void EventLog::older() {
  // The before of another filter's results must not be used to page this one.
  if (loadingOlder_ || loaded_.before == 0 || loadedKey_ != filterKey(filter_)) return;
  loadingOlder_ = true;
  olderRead_.emplace(scope_->token());
  // paging_ is passed by value so olderPage can see whether a newest page has replaced the list
  // since.
  scope_->spawn(olderPage(olderRead_->token(), filter_, loaded_.before, paging_));
  notify();
}

Subscription EventLog::subscribe(std::function<void()> callback) {
  return listeners_.add(std::move(callback));
}

void EventLog::readNewest() {
  // The answer of the read this one replaces is dropped: a newer one is on its way.
  if (newestRead_) newestRead_->cancel();
  newestRead_.emplace(scope_->token());
  scope_->spawn(newest(newestRead_->token(), filter_));
}

void EventLog::cancelOlder() {
  // Cancels the read in flight and clears the mark, so older() can start again.
  if (olderRead_) olderRead_->cancel();
  olderRead_.reset();
  loadingOlder_ = false;
}

platform::Task<void> EventLog::newest(platform::CancelToken token, LogFilter filter) {
  try {
    const auto body = co_await reader_->read(logPagePath(filter), token);
    // A cancel that lands after the read returned still drops the answer.
    if (token.cancelled()) co_return;
    const ItEventsPage page = decodePage(body);
    const std::string key = filterKey(filter);
    // A new filter starts afresh.
    Merged merged = mergeNewestCase(loadedKey_ == key ? loaded_ : Loaded{}, page);
    // A replacement or a new filter bumps paging_ and cancels older loading, so a late older page
    // cannot attach to the new list.
    if (merged.replaced || loadedKey_ != key) {
      ++paging_;
      cancelOlder();
    }
    loaded_ = std::move(merged.loaded);
    loadedKey_ = key;
    // A success clears the last error.
    error_ = nullptr;
  } catch (const platform::Cancelled&) {
    co_return;
  } catch (...) {
    if (token.cancelled()) co_return;
    // What is loaded stays.
    error_ = std::current_exception();
  }
  notify();
}

platform::Task<void> EventLog::olderPage(platform::CancelToken token, LogFilter filter,
                                         std::int64_t before, std::uint64_t paging) {
  // An answer for a filter no longer shown, or for a paging the newest page
  // has since replaced, is dropped.
  const auto current = [&] { return filter == filter_ && paging == paging_; };
  try {
    const auto body = co_await reader_->read(logPagePath(filter, before), token);
    if (token.cancelled()) co_return;
    // Errors thrown by decodePage are caught below.
    if (current()) loaded_ = mergeOlder(loaded_, decodePage(body));
  } catch (const platform::Cancelled&) {
    co_return;
  } catch (...) {
    if (token.cancelled()) co_return;
    if (current()) error_ = std::current_exception();
  }
  // Clears the mark and the source whenever the read ends without a cancel, even when the answer
  // was dropped as stale.
  loadingOlder_ = false;
  olderRead_.reset();
  notify();
}

void EventLog::notify() {
  // Posted through lifetime_ to the executor, so listeners never run inside a read.
  lifetime_.post(executor_, [this] { listeners_.notify(); });
}

}  // namespace velto::live
