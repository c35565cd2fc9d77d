#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "model.hpp"

namespace velto::server {

// The views of the model as the JSON text they are answered with, each made
// once for a state of the model and handed to every device that reads it
// until the model moves: after every event the moderator, the head judge, IT
// and each judge read their view again, and only the first read makes it.
// A view is a function of the model and the request alone (never of the
// clock), so text made for the model's state is that state's answer.
class ViewCache {
 public:
  // `model` is read, never changed, and outlives the cache.
  explicit ViewCache(const Model& model) : model_(model) {}

  // The model changed: every text made so far is out of date.
  void moved() { ++version_; }

  // `places`: those of the devices now, as the flow view's panels show them.
  const std::string& flow(const std::vector<PlaceDevice>& places);
  const std::string& results();
  const std::string& seat(const shared::Station& station,
                          const std::optional<std::string>& category);
  // `day` as the request names it: empty for the day under way.
  const std::string& checkIn(const std::string& day);

 private:
  struct Text {
    std::uint64_t version = 0;  // 0: made for no state
    std::string text;
  };
  template <class Make>
  const std::string& serve(Text& slot, Make make);

  const Model& model_;
  std::uint64_t version_ = 1;
  std::vector<PlaceDevice> places_;  // those of the flow text
  Text flow_;
  Text results_;
  // By table, seat kind, position and category: as many as the seed has.
  std::map<std::tuple<std::int64_t, std::string, std::int64_t, std::optional<std::string>>, Text>
      seats_;
  std::map<std::string, Text> checkIns_;  // by day: as many as the seed has
};

}  // namespace velto::server
