/*
 * Joins the IT view, the event log and the overview reads behind one listener list: any of the
 * three changing notifies every subscriber, and a new position goes to all three.
 */
#include "screens/it/it_reads.hpp"

#include <utility>

namespace velto::screens::it {

ItReads::ItReads(platform::Executor& executor, live::LiveReader& reader, std::string position)
    : it_(executor, reader, "it", position),
      log_(executor, reader, position),
      overview_(executor, reader, position) {
  // Declared last, `subscriptions_` ends first on destruction, before the reads and listeners it
  // joins.
  subscriptions_.push_back(it_.subscribe([this] { listeners_.notify(); }));
  subscriptions_.push_back(log_.subscribe([this] { listeners_.notify(); }));
  subscriptions_.push_back(overview_.subscribe([this] { listeners_.notify(); }));
}

void ItReads::setPosition(const std::string& position) {
  it_.setPosition(position);
  log_.setPosition(position);
  overview_.setPosition(position);
}

void ItReads::setFilter(live::LogFilter filter) {
  log_.setFilter(std::move(filter));
}

live::Subscription ItReads::subscribe(std::function<void()> callback) {
  return listeners_.add(std::move(callback));
}

}  // namespace velto::screens::it
