/*
 * Each view's text lives in a slot that remembers the model version it was made for; moved() bumps
 * the version, so the first read afterwards remakes the text and every later read returns the same
 * string. Seat and check-in slots are created per key on first read.
 */
#include "view_cache.hpp"

namespace velto::server {

namespace {

template <class View>
std::string textOf(const View& view) {
  return nlohmann::json(view).dump();
}

}  // namespace

template <class Make>
const std::string& ViewCache::serve(Text& slot, Make make) {
  if (slot.version != version_) {
    slot.text = make();
    slot.version = version_;
  }
  return slot.text;
}

const std::string& ViewCache::flow(const std::vector<PlaceDevice>& places) {
  if (places != places_) {
    places_ = places;
    // Version 0 matches no state, so new places force the flow text to be remade even if the model
    // has not moved.
    flow_.version = 0;
  }
  return serve(flow_, [&] { return textOf(model_.flowView(places_)); });
}

const std::string& ViewCache::results() {
  return serve(results_, [&] { return textOf(model_.resultsView()); });
}

const std::string& ViewCache::seat(const shared::Station& station,
                                   const std::optional<std::string>& category) {
  Text& slot = seats_[{station.table, station.seat_kind, station.seat_position, category}];
  return serve(slot, [&] { return textOf(model_.seatView(station, category)); });
}

const std::string& ViewCache::checkIn(const std::string& day) {
  return serve(checkIns_[day], [&] { return textOf(model_.checkInView(day)); });
}

}  // namespace velto::server
