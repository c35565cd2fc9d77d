#pragma once

// A judge's own order of the starts it scored. The results' ranks are the
// server's; this is only the judge's view of its own marks.

#include <cstdint>
#include <map>
#include <string>

namespace velto::judge {

// Competition ranking by total, highest first: equal centipoints share a
// place and the next place is skipped (1, 2, 2, 4).
std::map<std::string, std::int64_t> ownRanks(const std::map<std::string, std::int64_t>& totals);

}  // namespace velto::judge
