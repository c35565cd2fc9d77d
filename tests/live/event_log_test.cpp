// The event log's loader on the virtual clock against a scripted reader: the
// newest page kept up to date as the log grows, paging back, filters, failures
// and the chain's state judged from what is loaded.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "fakes/virtual_executor.hpp"
#include "live/scripted_reader.hpp"
#include "live/use_log.hpp"
#include "screens/it/it_logic.hpp"

using namespace velto;
using namespace velto::testing;
using live::EventLog;
using live::LogFilter;
using nlohmann::json;
using screens::it::ChainState;

namespace {

// A page of events from `newest` down to `oldest`; the seqs in `broken` fail
// their link.
json page(std::int64_t newest, std::int64_t oldest, std::int64_t before,
          const std::set<std::int64_t>& broken = {}, const std::string& type = "entry.called") {
  // Builds the JSON a reader would return, newest first, with each event's prev_hash naming seq -
  // 1. before is the cursor for the next older read, and 0 means nothing older.
  shared::ItEventsPage p;
  for (std::int64_t s = newest; s >= oldest; --s) {
    shared::ItEvent e;
    e.epoch = 1;
    e.seq = s;
    e.id = "1:" + std::to_string(s);
    e.type = type;
    e.command_id = "c" + std::to_string(s);
    e.command_type = "entry.call";
    e.actor = {{"kind", "device"}, {"function", "moderator"}};
    e.data = json::object();
    e.at = "2026-12-16T10:00:00Z";
    e.prev_hash = "h" + std::to_string(s - 1);
    e.chain_ok = !broken.contains(s);
    p.events.push_back(e);
  }
  p.before = before;
  return p;
}

std::vector<std::int64_t> seqsOf(const EventLog& log) {
  std::vector<std::int64_t> out;
  for (const auto& e : log.events()) out.push_back(e.seq);
  return out;
}

// A descending list from newest to oldest, the order in which events() holds them.
std::vector<std::int64_t> range(std::int64_t newest, std::int64_t oldest) {
  std::vector<std::int64_t> out;
  for (std::int64_t s = newest; s >= oldest; --s) out.push_back(s);
  return out;
}

// Counts the links across everything loaded and turns the counts into a ChainState.
ChainState chain(const EventLog& log) {
  return screens::it::chainState(screens::it::chainOf(log.events()));
}

// A read failure carrying the given HTTP status.
std::exception_ptr readError(int status) {
  return std::make_exception_ptr(live::ReadError(status, "", ""));
}

struct LogHarness {
  explicit LogHarness(LogFilter filter = {})
      : log(std::make_unique<EventLog>(ex, reader, "1:120", std::move(filter))) {
    subscription = log->subscribe([this] { ++told; });
    // Draining once lets that first read reach the scripted reader, so calls[0] exists when a test
    // answers it.
    ex.runUntilIdle();
  }

  fakes::VirtualExecutor ex;
  ScriptedReader reader{ex};
  // Held by pointer so a test can destroy the loader while reads are still under way.
  std::unique_ptr<EventLog> log;
  live::Subscription subscription;
  int told = 0;
};

TEST(EventLog, TheFirstPageThenNewEventsArriveWhileItIsShown) {
  LogHarness h;
  ASSERT_EQ(h.reader.paths(), (std::vector<std::string>{"events?limit=50"}));
  EXPECT_TRUE(h.log->events().empty());
  EXPECT_EQ(chain(*h.log), ChainState::None);

  // answer(i, ...) replies to the i-th recorded read and takes effect at once, so the checks
  // follow without draining the executor.
  h.reader.answer(0, page(120, 71, 71));
  EXPECT_EQ(seqsOf(*h.log), range(120, 71));
  EXPECT_EQ(h.log->before(), 71);
  EXPECT_FALSE(h.log->error());
  EXPECT_EQ(h.told, 1);
  EXPECT_EQ(chain(*h.log), ChainState::Ok);

  // The log grows by five while the first page is shown.
  h.log->setPosition("1:125");
  ASSERT_EQ(h.reader.calls.size(), 2u);
  EXPECT_EQ(h.reader.calls[1].path, "events?limit=50");
  // Page 125..76 overlaps the shown 120..71, so it is merged on top and before stays at 71.
  h.reader.answer(1, page(125, 76, 76));
  EXPECT_EQ(seqsOf(*h.log), range(125, 71)) << "the page, then what it does not reach";
  EXPECT_EQ(h.log->before(), 71);

  // More than a page comes in at once: paging starts again from the page.
  h.log->setPosition("1:200");
  // Page 200..151 does not reach the shown 120, so the shown events are replaced and before moves
  // to 151.
  h.reader.answer(2, page(200, 151, 151));
  EXPECT_EQ(seqsOf(*h.log), range(200, 151));
  EXPECT_EQ(h.log->before(), 151);

  // Not on a timer: only a move of the position reads again.
  h.ex.advance(60'000);
  EXPECT_EQ(h.reader.calls.size(), 3u);
  h.log->setPosition("1:200");
  EXPECT_EQ(h.reader.calls.size(), 3u) << "the same position reads nothing";
}

TEST(EventLog, PagingBackToTheEnd) {
  LogHarness h;
  h.reader.answer(0, page(120, 71, 71));

  h.log->older();
  ASSERT_EQ(h.reader.calls.size(), 2u);
  EXPECT_EQ(h.reader.calls[1].path, "events?limit=50&before=71");
  EXPECT_TRUE(h.log->loadingOlder());
  h.log->older();
  EXPECT_EQ(h.reader.calls.size(), 2u) << "one older page at a time";
  // The older page starts at 71, which is already shown. It is merged so that 71 appears once, and
  // before becomes 22.
  h.reader.answer(1, page(71, 22, 22));  // repeats event 71
  EXPECT_FALSE(h.log->loadingOlder());
  EXPECT_EQ(seqsOf(*h.log), range(120, 22)) << "each event once";
  EXPECT_EQ(h.log->before(), 22);

  h.log->older();
  EXPECT_EQ(h.reader.calls[2].path, "events?limit=50&before=22");
  // before 0 marks the end of the log, so no further older read is issued.
  h.reader.answer(2, page(21, 1, 0));
  EXPECT_EQ(seqsOf(*h.log), range(120, 1));
  EXPECT_EQ(h.log->before(), 0);

  h.log->older();
  EXPECT_EQ(h.reader.calls.size(), 3u) << "nothing older to load";
  EXPECT_FALSE(h.log->loadingOlder());

  // New events still join the top of the whole log.
  h.log->setPosition("1:123");
  // Page 123..74 overlaps, so the three new events join the top and the full older history stays.
  h.reader.answer(3, page(123, 74, 74));
  EXPECT_EQ(seqsOf(*h.log), range(123, 1));
  EXPECT_EQ(h.log->before(), 0);
}

TEST(EventLog, AFilterChangeRestartsThePages) {
  LogHarness h;
  h.reader.answer(0, page(120, 71, 71));

  // The filter's first field goes out as type and its second as device.
  h.log->setFilter({"score.submitted", ""});
  ASSERT_EQ(h.reader.calls.size(), 2u);
  EXPECT_EQ(h.reader.calls[1].path, "events?limit=50&type=score.submitted");
  EXPECT_EQ(h.log->filter(), (LogFilter{"score.submitted", ""}));
  // A filtered page of non-consecutive seqs, overlapping the seqs shown.
  shared::ItEventsPage filtered;
  // Each event is taken from a one-event page and retyped, giving filtered seqs with gaps.
  for (const std::int64_t s : {118, 110, 90}) {
    shared::ItEvent e = page(s, s, 0).get<shared::ItEventsPage>().events[0];
    e.type = "score.submitted";
    filtered.events.push_back(e);
  }
  filtered.before = 90;
  h.reader.answer(1, filtered);
  EXPECT_EQ(seqsOf(*h.log), (std::vector<std::int64_t>{118, 110, 90}))
      << "a new filter starts afresh";
  EXPECT_EQ(h.log->before(), 90);

  h.log->older();
  EXPECT_EQ(h.reader.calls[2].path, "events?limit=50&type=score.submitted&before=90");

  // Both parts of the filter go out, in order.
  h.log->setFilter({"score.submitted", "d7"});
  EXPECT_EQ(h.reader.calls.back().path, "events?limit=50&type=score.submitted&device=d7");
  EXPECT_TRUE(h.reader.calls[2].token.cancelled()) << "the older page is for a filter gone";
}

TEST(EventLog, SwitchingTheDeviceFilterWhileAnOlderPageLoads) {
  LogHarness h;
  h.reader.answer(0, page(120, 71, 71));
  h.log->older();
  ASSERT_TRUE(h.log->loadingOlder());

  // The filter change drops the older load at once, cancelling its token, and starts a newest read
  // for the new filter.
  h.log->setFilter({"", "d7"});
  EXPECT_FALSE(h.log->loadingOlder());
  EXPECT_TRUE(h.reader.calls[1].token.cancelled());
  ASSERT_EQ(h.reader.calls.size(), 3u);
  EXPECT_EQ(h.reader.calls[2].path, "events?limit=50&device=d7");

  // The old filter's older page answers anyway: dropped.
  h.reader.answer(1, page(70, 21, 21));
  EXPECT_EQ(seqsOf(*h.log), range(120, 71));
  // before 0 in the new filter's newest page means its whole log fits in that page.
  h.reader.answer(2, page(119, 100, 0));
  EXPECT_EQ(seqsOf(*h.log), range(119, 100)) << "only the new filter's newest page";
  EXPECT_EQ(h.log->before(), 0);
  EXPECT_FALSE(h.log->loadingOlder());
}

TEST(EventLog, ANewestPageThatRestartsPagingVoidsTheOlderPageOnItsWay) {
  struct Case {
    const char* name;
    json newest;
    std::vector<std::int64_t> afterNewest;
    bool olderStands;
    std::vector<std::int64_t> afterOlder;
  };
  // An overlapping newest page keeps the pending older read valid, so its 70..21 joins the bottom.
  // A page that replaces the shown events, or that reaches the start, cancels the older read.
  const std::vector<Case> cases = {
      {"an overlapping newest page", page(125, 76, 76), range(125, 71), true, range(125, 21)},
      {"more than a page came in", page(300, 251, 251), range(300, 251), false, range(300, 251)},
      {"the whole log now fits", page(50, 1, 0), range(50, 1), false, range(50, 1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LogHarness h;
    h.reader.answer(0, page(120, 71, 71));
    h.log->older();
    // Read 1 is the older page and read 2 the newest page for 1:999, and they are answered in
    // reverse order.
    h.log->setPosition("1:999");
    h.reader.answer(2, c.newest);
    EXPECT_EQ(seqsOf(*h.log), c.afterNewest);
    EXPECT_EQ(h.log->loadingOlder(), c.olderStands);
    EXPECT_EQ(h.reader.calls[1].token.cancelled(), !c.olderStands);
    h.reader.answer(1, page(70, 21, 21));
    EXPECT_EQ(seqsOf(*h.log), c.afterOlder);
    EXPECT_FALSE(h.log->loadingOlder());
  }
}

TEST(EventLog, ANewerReadCancelsTheOneUnderWay) {
  LogHarness h;
  h.log->setPosition("1:121");
  // Each move of the position cancels the read before it, including the first read made at
  // construction.
  h.log->setPosition("1:122");
  ASSERT_EQ(h.reader.calls.size(), 3u);
  EXPECT_TRUE(h.reader.calls[0].token.cancelled());
  EXPECT_TRUE(h.reader.calls[1].token.cancelled());
  EXPECT_FALSE(h.reader.calls[2].token.cancelled());
  h.reader.answer(0, page(120, 71, 71));
  h.reader.answer(1, page(121, 72, 72));
  EXPECT_TRUE(h.log->events().empty()) << "answers of cancelled reads are dropped";
  h.reader.answer(2, page(122, 73, 73));
  EXPECT_EQ(seqsOf(*h.log), range(122, 73));

  ScriptedReader other(h.ex);
  // Switching readers starts a fresh newest read on the new reader.
  h.log->setReader(other);
  ASSERT_EQ(other.calls.size(), 1u) << "a new reader reads the newest page";
  other.answer(0, page(122, 73, 73));
  EXPECT_EQ(seqsOf(*h.log), range(122, 73));
}

TEST(EventLog, FailuresKeepWhatIsLoaded) {
  LogHarness h;
  h.reader.fail(0, readError(503));
  EXPECT_TRUE(h.log->error());
  EXPECT_TRUE(h.log->events().empty());

  // After a failed first read, a move of the position retries the newest page.
  h.log->setPosition("1:121");
  h.reader.answer(1, page(121, 72, 72));
  EXPECT_FALSE(h.log->error()) << "a successful newest read clears the error";

  h.log->older();
  // A failed older read ends the loading and sets the error, but keeps the events and before.
  h.reader.fail(2, readError(500));
  EXPECT_TRUE(h.log->error());
  EXPECT_FALSE(h.log->loadingOlder());
  EXPECT_EQ(seqsOf(*h.log), range(121, 72));
  EXPECT_EQ(h.log->before(), 72);

  h.log->setPosition("1:122");
  // A string for events cannot be read as a page, so it counts as a failed read and nothing
  // changes.
  h.reader.answer(3, json{{"events", "nonsense"}});
  EXPECT_TRUE(h.log->error()) << "an answer that is no page is a failed read";
  EXPECT_EQ(seqsOf(*h.log), range(121, 72));

  h.log->setPosition("1:123");
  h.reader.answer(4, page(123, 74, 74));
  EXPECT_FALSE(h.log->error());
  // Page 123..74 overlaps the loaded 121..72, so the two are merged.
  EXPECT_EQ(seqsOf(*h.log), range(123, 72));

  // A new filter whose read fails keeps what is shown; paging back waits for
  // the new filter's own page.
  h.log->setFilter({"day.started", ""});
  h.reader.fail(5, readError(500));
  EXPECT_EQ(seqsOf(*h.log), range(123, 72));
  const auto calls = h.reader.calls.size();
  // The new filter's first page failed, so there is no cursor for it and older() issues nothing.
  h.log->older();
  EXPECT_EQ(h.reader.calls.size(), calls);
}

TEST(EventLog, ABrokenLinkAnywhereInWhatIsLoadedBreaksTheChain) {
  LogHarness h;
  h.reader.answer(0, page(120, 71, 71));
  EXPECT_EQ(chain(*h.log), ChainState::Ok);

  h.log->older();
  h.reader.answer(1, page(70, 21, 21, {33}));
  EXPECT_EQ(chain(*h.log), ChainState::Broken) << "a broken link deep in an older page";
  // 120 down to 21 is 100 loaded events, with seq 33 the one broken link.
  EXPECT_EQ(screens::it::chainOf(h.log->events()), (screens::it::ChainCounts{100, 1}));

  h.log->setPosition("1:125");
  // Five new events, two of them broken, make 105 loaded and 3 broken.
  h.reader.answer(2, page(125, 76, 76, {124, 125}));
  EXPECT_EQ(screens::it::chainOf(h.log->events()), (screens::it::ChainCounts{105, 3}));

  // Once a fresh page replaces everything, only what is loaded is judged.
  h.log->setPosition("1:400");
  h.reader.answer(3, page(400, 351, 351));
  EXPECT_EQ(chain(*h.log), ChainState::Ok);
}

TEST(EventLog, GoingAwayWithReadsUnderWay) {
  LogHarness h;
  h.reader.answer(0, page(120, 71, 71));
  h.log->older();
  h.log->setPosition("1:121");
  // Destroying the loader cancels both pending reads.
  h.log.reset();
  EXPECT_TRUE(h.reader.calls[1].token.cancelled());
  EXPECT_TRUE(h.reader.calls[2].token.cancelled());
  h.reader.answer(1, page(70, 21, 21));
  h.reader.answer(2, page(121, 72, 72));
  // Late replies and a clock advance after that must not notify, so told stays at the single
  // notification from the first page.
  h.ex.advance(10'000);
  EXPECT_EQ(h.told, 1) << "nobody is told after the loader went";
}

}  // namespace
