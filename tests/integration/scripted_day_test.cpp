// The demo competition played from the first call to the last approval
// through the live endpoints, twice: once straight, once with the server
// restarted in the middle of each day. Both end the same.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "fakes/dev_server.hpp"
#include "fakes/scripted_day.hpp"
#include "shared/live/protocol.hpp"

using namespace velto::fakes;
using namespace velto::shared;
using nlohmann::json;

namespace {

// The competition's own events, in order: what each says, times and the
// devices' pairing aside.
std::vector<std::string> competitionLog(const std::string& database) {
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db, "SELECT type, data FROM events ORDER BY seq", -1, &stmt, nullptr);
  std::vector<std::string> log;
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    const std::string type = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    if (type.rfind("device.", 0) == 0) continue;
    json data = json::parse(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1)));
    for (const char* time : {"called_at_ms", "submitted_at_ms", "at_ms"}) data.erase(time);
    log.push_back(type + " " + data.dump());
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return log;
}

struct Hall {
  DevServer server{devServerDefaults()};
  ScriptedDay day{server.liveBase(), [this](const json& role) { return server.pairDevice(role); }};

  // Both days; with `restartAfter`, the server restarts after that many
  // steps of each day.
  void play(int restartAfter = 0) {
    const DayPlan plans[] = {demoSaturday(), demoSunday()};
    for (int d = 0; d < 2; ++d) {
      if (d == 1) day.startNextDay();
      if (restartAfter > 0) {
        for (int i = 0; i < restartAfter; ++i) ASSERT_TRUE(day.step(plans[d]));
        server.restart();
        day.setLiveBase(server.liveBase());
      }
      day.runDay(plans[d]);
      if (d == 0) {
        const auto flow = day.flow();
        EXPECT_EQ(flow.day_ended, true);
        ASSERT_TRUE(flow.next_day);
        EXPECT_EQ(flow.next_day->id, "d-nedele");
      }
    }
  }
};

TEST(ScriptedDay, PlaysTheDemoToTheLastApprovalAndARestartChangesNothing) {
  Hall straight;
  ASSERT_NO_THROW(straight.play());
  const auto flow = straight.day.flow();
  EXPECT_TRUE(flow.done);
  EXPECT_FALSE(flow.next_day);
  const auto results = straight.day.results();
  EXPECT_EQ(results.categories.size(), 10u);
  for (const auto& c : results.categories) {
    SCOPED_TRACE(c.category);
    EXPECT_EQ(c.status, "approved");
    EXPECT_EQ(c.version, 1);
    for (const auto& row : c.rows) EXPECT_TRUE(row.dnf.value_or(false) || row.rank);
  }
  // What the plan asked for happened.
  std::set<std::string> dnf;
  for (const auto& c : results.categories) {
    for (const auto& row : c.rows) {
      if (row.dnf.value_or(false)) dnf.insert(row.entry);
    }
  }
  EXPECT_EQ(dnf, (std::set<std::string>{"e-020", "e-065"}));
  EXPECT_FALSE(results.entries.count("e-005"));  // struck off: the soloist did not come
  EXPECT_FALSE(results.entries.count("e-009"));  // short of its minimum, handed off, struck off
  EXPECT_TRUE(results.entries.count("e-070"));   // set aside and called later

  std::map<std::string, int> types;
  for (const auto& line : competitionLog(straight.server.databasePath())) {
    ++types[line.substr(0, line.find(' '))];
  }
  EXPECT_EQ(types["entry.set_aside"], 2);
  EXPECT_EQ(types["day.started"], 1);
  EXPECT_GE(types["checkin.handed_off"], 1);
  EXPECT_GE(types["checkin.starts_without"], 2);
  EXPECT_EQ(types["entry.scratched"] + types["entry.called"], 71);  // every start once
  EXPECT_EQ(types["entry.dnf"], 2);
  EXPECT_EQ(types["command.refused"], 0);
  EXPECT_EQ(types["category.results_approved"], 10);

  Hall restarted;
  ASSERT_NO_THROW(restarted.play(120));
  EXPECT_EQ(restarted.day.results(), results);
  EXPECT_EQ(competitionLog(restarted.server.databasePath()),
            competitionLog(straight.server.databasePath()));
}

}  // namespace
