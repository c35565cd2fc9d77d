/*
 * Ranks a judge's own totals, highest first, with equal totals sharing a place.
 */
#include "judge/rank.hpp"

#include <algorithm>
#include <vector>

namespace velto::judge {

std::map<std::string, std::int64_t> ownRanks(const std::map<std::string, std::int64_t>& totals) {
  std::vector<std::pair<std::string, std::int64_t>> order(totals.begin(), totals.end());
  std::stable_sort(order.begin(), order.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
  std::map<std::string, std::int64_t> places;
  std::int64_t place = 0;
  for (std::size_t i = 0; i < order.size(); ++i) {
    // A new place, i+1, starts only when the total changes: 900, 850, 850, 700 give 1, 2, 2, 4.
    if (i == 0 || order[i].second != order[i - 1].second) place = static_cast<std::int64_t>(i) + 1;
    places[order[i].first] = place;
  }
  return places;
}

}  // namespace velto::judge
