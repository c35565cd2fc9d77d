// The wait screen's asking on the virtual clock: which role it takes by
// itself, how often it asks, and that it stops, and never calls back, when
// it should.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "fakes/device_records.hpp"
#include "fakes/scripted_http.hpp"
#include "fakes/virtual_executor.hpp"
#include "screens/wait_logic.hpp"

using namespace velto;
using namespace velto::screens;
using nlohmann::json;
using Reply = fakes::ScriptedHttp::Reply;
using Kind = live::MeAnswer::Kind;

using fakes::meReply;
using fakes::roleJson;

namespace {

// Wires a scripted me endpoint, a WaitAsking built on it and counters for what it calls back; it
// serves as a plain struct in table tests and as the fixture base.
struct Asker {
  // Every question's moment on the clock, and the answers in turn; the last
  // one is repeated.
  void answer(std::vector<Reply> replies) {
    replies_ = std::move(replies);
    http_.on("GET", "/api/live/me", [this](const platform::HttpRequest&) {
      asked_.push_back(ex_.monotonicMs());
      // asked_ already holds this question, so the n-th question gets reply n-1, and every
      // question past the last reply gets the last one again.
      const std::size_t i = std::min(asked_.size(), replies_.size()) - 1;
      return replies_[i];
    });
  }

  void start() {
    // The role and gone callbacks only record, so tests can read what was taken and how often the
    // device was gone.
    asking_ = std::make_unique<WaitAsking>(
        ex_, http_, identity_, [this](shared::Role r) { taken_.push_back(r); },
        [this] { ++gone_; });
    // Counts every notification; the subscription is kept in told_.
    told_ = asking_->subscribe([this] { ++notified_; });
    // Runs the first question and whatever it leads to before the test looks.
    ex_.runUntilIdle();
  }

  fakes::VirtualExecutor ex_;
  fakes::ScriptedHttp http_{ex_};
  live::Identity identity_{"fleet", "tok-7", "tab-7", "Tablet 7", std::nullopt, "https://is.cz"};
  std::vector<Reply> replies_;
  std::vector<std::int64_t> asked_;
  std::vector<shared::Role> taken_;
  int gone_ = 0;
  int notified_ = 0;
  std::unique_ptr<WaitAsking> asking_;
  live::Subscription told_;
};

// The fixture form of Asker, letting TEST_F bodies use its members directly.
class WaitAskingTest : public ::testing::Test, protected Asker {};

// One role is taken whatever its status; of two, the running one is taken.
TEST(WaitAsking, TakesTheRoleItCanTakeByItselfOnTheFirstAnswer) {
  struct Case {
    const char* name;
    json roles;
    std::string taken;  // competition id; empty: none taken
  };
  const std::vector<Case> cases = {
      {"one role, not running", json::array({roleJson("k1", "Soutěž k1", "draft", "it")}), "k1"},
      {"two, one running",
       json::array({roleJson("k1", "Soutěž k1", "draft", "it"),
                    roleJson("k2", "Soutěž k2", "running", "moderator")}),
       "k2"},
      {"one that is finished", json::array({roleJson("k1", "Soutěž k1", "finished", "it")}), "k1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Asker a;
    a.answer({meReply(c.roles)});
    a.start();
    ASSERT_EQ(a.taken_.size(), 1u);
    EXPECT_EQ(a.taken_[0].competition_id, c.taken);
    EXPECT_FALSE(a.asking_->asking());
    // Once a role is taken, asking stops: 30 s brings no second question and no second role.
    a.ex_.advance(30'000);
    EXPECT_EQ(a.asked_.size(), 1u) << "no question once a role is taken";
    EXPECT_EQ(a.taken_.size(), 1u);
  }
}

// Two draft roles leave no choice it can make alone, so it asks every 3 000 ms: at 0, 3 000, 6 000
// and 9 000. Each answer is notified, and both roles are offered as choices.
TEST_F(WaitAskingTest, TwoRolesNoneRunningTakesNothingAndAsksEveryThreeSeconds) {
  answer({meReply(json::array(
      {roleJson("k1", "Soutěž k1", "draft", "it"), roleJson("k2", "Soutěž k2", "draft", "it")}))});
  start();
  ex_.advance(9'000);
  EXPECT_EQ(asked_, (std::vector<std::int64_t>{0, 3'000, 6'000, 9'000}));
  EXPECT_TRUE(taken_.empty());
  EXPECT_TRUE(asking_->asking());
  ASSERT_TRUE(asking_->state().me);
  EXPECT_EQ(asking_->state().me->roles.size(), 2u);
  EXPECT_EQ(waitView(identity_, asking_->state()).choices.size(), 2u);
  EXPECT_EQ(notified_, 4) << "told after every answer";
}

TEST_F(WaitAskingTest, ARevokedDeviceIsGoneAtOnceAndAskedNoMore) {
  // A 401 with device_revoked ends the asking at the first answer and reports gone once.
  answer({Reply::json(401, R"({"code":"device_revoked","message":"Odvoláno."})")});
  start();
  EXPECT_EQ(gone_, 1);
  EXPECT_FALSE(asking_->asking());
  ex_.advance(30'000);
  EXPECT_EQ(asked_.size(), 1u);
  EXPECT_EQ(gone_, 1);
  EXPECT_TRUE(taken_.empty());
}

// Network errors at 0, 3 000 and 6 000 ms keep the Offline banner, and the answer at 9 000 ms
// takes the running role and clears it.
TEST_F(WaitAskingTest, WithTheNetworkDownItSaysSoAndAsksEveryThreeSecondsUntilAnAnswer) {
  answer({Reply::networkError(), Reply::networkError(), Reply::networkError(),
          meReply(json::array({roleJson("k1", "Soutěž k1", "running", "checkin")}))});
  start();
  EXPECT_EQ(asking_->state().lastKind, Kind::Offline);
  ASSERT_TRUE(waitBanner(asking_->state()));
  EXPECT_EQ(waitBanner(asking_->state())->title, "Server neodpovídá.");
  ex_.advance(6'000);
  EXPECT_EQ(asked_.size(), 3u);
  EXPECT_TRUE(taken_.empty());
  ex_.advance(3'000);
  EXPECT_EQ(asked_, (std::vector<std::int64_t>{0, 3'000, 6'000, 9'000}));
  ASSERT_EQ(taken_.size(), 1u);
  EXPECT_EQ(taken_[0].function, "checkin");
  EXPECT_EQ(waitBanner(asking_->state()), std::nullopt) << "the answer takes the banner away";
}

// The next question is timed from when the first gave up, not from when it was asked, so the
// second comes at the timeout plus one poll interval.
TEST_F(WaitAskingTest, AServerThatNeverAnswersIsAskedAgainThreeSecondsAfterGivingUp) {
  answer({Reply::noAnswer(), meReply(json::array())});
  start();
  ex_.advance(live::DEVICE_REQUEST_TIMEOUT_MS);
  EXPECT_EQ(asking_->state().lastKind, Kind::Offline);
  ex_.advance(WAIT_POLL_MS);
  EXPECT_EQ(asked_, (std::vector<std::int64_t>{0, live::DEVICE_REQUEST_TIMEOUT_MS + WAIT_POLL_MS}));
  EXPECT_EQ(asking_->state().lastKind, Kind::Ok);
  EXPECT_TRUE(asking_->asking()) << "no roles yet: it goes on asking";
}

// A protocol mismatch keeps the server's own message and still polls; the next good answer puts
// the kind back to Ok.
TEST_F(WaitAskingTest, AnOutdatedAppKeepsTheServersSentenceAndGoesOnAsking) {
  answer({Reply::json(409, R"({"code":"protocol_mismatch","message":"Server mluví verzí 4."})"),
          meReply(json::array())});
  start();
  EXPECT_EQ(asking_->state().lastKind, Kind::Outdated);
  EXPECT_EQ(asking_->state().outdatedMessage, "Server mluví verzí 4.");
  ex_.advance(WAIT_POLL_MS);
  EXPECT_EQ(asked_.size(), 2u);
  EXPECT_EQ(asking_->state().lastKind, Kind::Ok);
}

TEST_F(WaitAskingTest, AFinishedCompetitionIsOverTakesNothingAndIsAskedNoMore) {
  // The competition, not just its role, is finished here; a single finished role would otherwise
  // be taken.
  answer({meReply(json::array({roleJson("k1", "Soutěž k1", "finished", "it")}), "finished")});
  start();
  const WaitView view = waitView(identity_, asking_->state());
  EXPECT_TRUE(view.over);
  EXPECT_EQ(view.title, "Tablet 7 · Soutěž skončila");
  EXPECT_TRUE(taken_.empty()) << "no role comes from a competition that is over";
  EXPECT_FALSE(asking_->asking());
  ex_.advance(30'000);
  EXPECT_EQ(asked_.size(), 1u);
}

TEST_F(WaitAskingTest, DestroyedWhileAQuestionIsUnderWayItNeverCallsBack) {
  Reply late = Reply::json(401, R"({"code":"device_revoked"})");
  // The revocation would arrive at 1 000 ms, and the asking is destroyed at 500 ms, before it.
  late.delayMs = 1'000;
  answer({late});
  start();
  ex_.advance(500);
  ASSERT_EQ(asked_.size(), 1u);
  asking_.reset();
  ex_.advance(30'000);
  // Destroying the asking cancels the request under way, and nothing is called back later.
  EXPECT_TRUE(http_.cancelled(0));
  EXPECT_EQ(gone_, 0);
  EXPECT_EQ(notified_, 0);
  EXPECT_EQ(asked_.size(), 1u);
}

TEST_F(WaitAskingTest, DestroyedBetweenTheAnswerAndItsCallbackItNeverCallsBack) {
  answer({meReply(json::array({roleJson("k1", "Soutěž k1", "running", "it")}))});
  // The subscriber is told first and drops the asking, as a screen going away would.
  asking_ = std::make_unique<WaitAsking>(
      ex_, http_, identity_, [this](shared::Role r) { taken_.push_back(r); }, [this] { ++gone_; });
  // The subscriber runs before the role callback and drops the asking, so no role may be taken
  // afterwards.
  told_ = asking_->subscribe([this] { asking_.reset(); });
  ex_.runUntilIdle();
  EXPECT_EQ(asking_, nullptr);
  EXPECT_TRUE(taken_.empty());
}

}  // namespace
