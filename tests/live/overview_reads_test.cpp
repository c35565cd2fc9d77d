// The overview's three reads, each on its own: one failing leaves the others
// and their last views standing.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fakes/virtual_executor.hpp"
#include "live/scripted_reader.hpp"
#include "screens/it/overview_logic.hpp"

using namespace velto;
using namespace velto::testing;
using nlohmann::json;

namespace {

std::vector<std::string> sorted(std::vector<std::string> paths) {
  // Which read starts first is not a given, so paths are compared in sorted order.
  std::sort(paths.begin(), paths.end());
  return paths;
}

// Answers every read still waiting for `path`.
void answerAll(ScriptedReader& reader, const std::string& path, const json& body) {
  // Only calls still pending are answered, so answers from earlier rounds are never given twice.
  for (std::size_t i = 0; i < reader.calls.size(); ++i) {
    if (reader.calls[i].path == path && reader.calls[i].answer.pending()) reader.answer(i, body);
  }
}

void failAll(ScriptedReader& reader, const std::string& path) {
  for (std::size_t i = 0; i < reader.calls.size(); ++i) {
    if (reader.calls[i].path == path && reader.calls[i].answer.pending()) {
      // Fails each pending call with a 500 ReadError.
      reader.fail(i, std::make_exception_ptr(live::ReadError(500, "", "")));
    }
  }
}

TEST(OverviewReads, ThreeReadsEachStandingOnItsOwn) {
  fakes::VirtualExecutor ex;
  ScriptedReader reader(ex);
  screens::it::OverviewReading reading(ex, reader, "1:10");
  int told = 0;
  const auto subscription = reading.subscribe([&] { ++told; });
  // The three reads start on the executor's first turns.
  ex.runUntilIdle();
  EXPECT_EQ(sorted(reader.paths()), (std::vector<std::string>{"checkin", "flow", "results"}));

  shared::FlowView flow;
  flow.advancer = "moderator";
  flow.done = true;
  shared::ResultsView results;
  shared::ResultsCategory category;
  category.formula = "average";
  category.status = "preliminary";
  results.categories = {category, category};
  answerAll(reader, "flow", flow);
  failAll(reader, "checkin");
  answerAll(reader, "results", results);

  screens::it::OverviewReads reads = reading.reads();
  ASSERT_TRUE(reads.flow.view);
  EXPECT_TRUE(reads.flow.view->done);
  EXPECT_FALSE(reads.flow.error);
  EXPECT_FALSE(reads.checkin.view);
  EXPECT_TRUE(reads.checkin.error);
  ASSERT_TRUE(reads.results.view);
  EXPECT_EQ(reads.results.view->categories.size(), 2u);
  // One notification for each settled read, the failed checkin included.
  EXPECT_EQ(told, 3);

  // The position moves: all three read again; the flow now fails and keeps
  // its last view.
  reading.setPosition("1:11");
  // The three new reads start during setPosition itself, before the executor runs, bringing the
  // count from 3 to 6.
  EXPECT_EQ(reader.calls.size(), 6u);
  failAll(reader, "flow");
  answerAll(reader, "checkin", shared::CheckInView{});
  answerAll(reader, "results", results);
  reads = reading.reads();
  // Flow's new read failed, yet the view from the first round, with done set, is still reported,
  // now beside an error.
  ASSERT_TRUE(reads.flow.view);
  EXPECT_TRUE(reads.flow.view->done);
  EXPECT_TRUE(reads.flow.error);
  EXPECT_TRUE(reads.checkin.view);
  EXPECT_FALSE(reads.checkin.error);

  // And every five seconds without an event.
  ex.advance(live::REFRESH_MS);
  EXPECT_EQ(reader.calls.size(), 9u);
  reading.setPosition("1:11");
  EXPECT_EQ(reader.calls.size(), 9u) << "the same position reads nothing";
}

}  // namespace
