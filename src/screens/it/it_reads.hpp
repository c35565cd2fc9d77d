#pragma once

// Everything the IT screen and its read-only overview read, running while
// either is shown whatever section is open: the IT view, the event log with
// the screen's filter, and the three overview reads. Each fails on its own.

#include <memory>
#include <optional>
#include <string>

#include "live/client.hpp"
#include "live/live_read.hpp"
#include "live/use_log.hpp"
#include "platform/executor.hpp"
#include "screens/it/it_logic.hpp"
#include "screens/it/overview_logic.hpp"

namespace velto::screens::it {

class ItReads {
 public:
  ItReads(platform::Executor& executor, live::LiveReader& reader, std::string position);

  void setPosition(const std::string& position);
  void setFilter(live::LogFilter filter);

  Read<shared::ItView> it() const { return {it_.view(), it_.error()}; }
  OverviewReads overview() const { return overview_.reads(); }
  live::EventLog& log() { return log_; }
  const live::EventLog& log() const { return log_; }
  ChainCounts chain() const { return chainOf(log_.events()); }
  // The log's last read failed while events are loaded.
  bool logStale() const { return log_.error() && !log_.events().empty(); }
  bool itStale() const { return it_.view() && it_.error(); }

  // Told after any read changed.
  [[nodiscard]] live::Subscription subscribe(std::function<void()> callback);

 private:
  live::LiveRead<shared::ItView> it_;
  live::EventLog log_;
  OverviewReading overview_;
  live::Listeners listeners_;
  std::vector<live::Subscription> subscriptions_;
};

}  // namespace velto::screens::it
