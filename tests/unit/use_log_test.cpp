// The event log's pages: the request of a page and how a newest or an older
// page joins what is loaded.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "live/use_log.hpp"

using namespace velto;
using live::Loaded;
using live::LogFilter;
using shared::ItEvent;
using shared::ItEventsPage;

namespace {

// Every field but seq is fixed, so the compared lists differ only in their seqs.
ItEvent event(std::int64_t seq) {
  ItEvent e;
  e.epoch = 1;
  e.seq = seq;
  e.id = "1:" + std::to_string(seq);
  e.type = "entry.called";
  e.chain_ok = true;
  return e;
}

// Events from `newest` down to `oldest`, newest first.
std::vector<ItEvent> run(std::int64_t newest, std::int64_t oldest) {
  std::vector<ItEvent> out;
  for (std::int64_t s = newest; s >= oldest; --s) out.push_back(event(s));
  return out;
}

std::vector<ItEvent> seqs(const std::vector<std::int64_t>& list) {
  std::vector<ItEvent> out;
  for (const auto s : list) out.push_back(event(s));
  return out;
}

std::vector<ItEvent> operator+(std::vector<ItEvent> a, const std::vector<ItEvent>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(LogPages, TheRequestOfAPage) {
  // Every request asks for 50 events, before is left out when it is absent or 0, and an empty type
  // or device adds nothing.
  EXPECT_EQ(live::logPagePath({}), "events?limit=50");
  EXPECT_EQ(live::logPagePath({}, 71), "events?limit=50&before=71");
  EXPECT_EQ(live::logPagePath({"entry.called", ""}), "events?limit=50&type=entry.called");
  EXPECT_EQ(live::logPagePath({"", "d7"}, 0), "events?limit=50&device=d7");
  // The device id is percent-encoded, so its space, & and = stay inside its own value.
  EXPECT_EQ(live::logPagePath({"score.submitted", "d 7&x=1"}, 20),
            "events?limit=50&type=score.submitted&device=d%207%26x%3D1&before=20")
      << "an id can never add a parameter";
  // The key joins type and device with |, so an empty filter gives just the separator.
  EXPECT_EQ(live::filterKey({}), "|");
  EXPECT_EQ(live::filterKey({"entry.called", "d7"}), "entry.called|d7");
}

TEST(LogPages, ANewestPageJoinsWhatIsLoaded) {
  struct Case {
    const char* name;
    Loaded loaded;
    ItEventsPage page;
    Loaded merged;
  };
  // A newest page joins what is loaded only when its oldest seq is at or below the newest loaded
  // seq. Then the page's events come first, loaded events older than the page follow, and the
  // loaded number stays. Otherwise the page replaces everything, and it also does when its number
  // is 0. For example, a page ending at 121 above a loaded 120 replaces.
  const std::vector<Case> cases = {
      {"more came in, and the page overlaps",
       {run(120, 71), 71},
       {run(125, 76), 76},
       {run(125, 71), 71}},
      {"more came in than a page holds",
       {run(120, 71), 71},
       {run(200, 151), 151},
       {run(200, 151), 151}},
      {"the whole log fits in the page, older pages loaded",
       {run(120, 21), 21},
       {run(130, 101), 0},
       {run(130, 101), 0}},
      {"nothing loaded yet", {}, {run(100, 51), 51}, {run(100, 51), 51}},
      {"nothing loaded, the whole log in a page", {}, {run(3, 1), 0}, {run(3, 1), 0}},
      {"an empty log", {}, {{}, 0}, {{}, 0}},
      {"an empty page with more behind it", {run(120, 71), 71}, {{}, 60}, {{}, 60}},
      {"nothing new", {run(120, 71), 71}, {run(120, 71), 71}, {run(120, 71), 71}},
      // Filtered seqs are not consecutive: overlap is judged by the newest seq.
      {"a filtered log",
       {seqs({120, 110, 95}), 95},
       {seqs({130, 120, 110}), 110},
       {seqs({130, 120, 110, 95}), 95}},
      {"a page just above the newest loaded does not reach it",
       {run(120, 71), 71},
       {run(170, 121), 121},
       {run(170, 121), 121}},
      {"a shorter page that still overlaps",
       {run(120, 71), 71},
       {run(122, 119), 119},
       {run(122, 119) + run(118, 71), 71}},
  };
  for (const auto& c : cases) EXPECT_EQ(live::mergeNewest(c.loaded, c.page), c.merged) << c.name;
}

TEST(LogPages, AnOlderPageFollowsWhatIsLoadedEachEventOnce) {
  struct Case {
    const char* name;
    Loaded loaded;
    ItEventsPage page;
    Loaded merged;
  };
  // An older page is appended after what is loaded, skipping a seq already held such as 71. Its
  // number replaces the loaded one, so an empty page with 0 keeps the events and marks the start
  // of the log.
  const std::vector<Case> cases = {
      {"the next page", {run(120, 71), 71}, {run(70, 21), 21}, {run(120, 21), 21}},
      {"the last page", {run(120, 21), 21}, {run(20, 1), 0}, {run(120, 1), 0}},
      {"a page repeating a loaded event",
       {run(120, 71), 71},
       {run(71, 22), 22},
       {run(120, 22), 22}},
      {"an empty last page", {run(10, 1), 1}, {{}, 0}, {run(10, 1), 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(live::mergeOlder(c.loaded, c.page), c.merged) << c.name;
}

}  // namespace
