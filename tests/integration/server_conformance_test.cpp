// The competition server stand-in, over real HTTP against the real binary:
// every guarantee the hall app relies on, and every fault the control
// interface promises.

#include <glib.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "fakes/dev_server.hpp"
#include "shared/live/protocol.hpp"

using namespace velto::fakes;
using namespace velto::shared;
using nlohmann::json;
using ::testing::HasSubstr;

namespace {

// A short keepalive beat keeps stream tests quick. Waits on streams are expressed as multiples of
// it.
constexpr std::int64_t kKeepaliveMs = 100;
// The pairing code lifetime that the expiry test steps the server's clock through.
constexpr int kTenMinutesMs = 600'000;

// Role bodies passed to `pairDevice` and `assign`.
const json kIt = {{"function", "it"}};
const json kModerator = {{"function", "moderator"}};

// Shallow merge where keys in `b` win. For example, `merged({"device":"d"}, station(1,"plus",1))`
// gives `{"device":"d","station":{...}}`, the shape of an assignment to a place.
json merged(json a, const json& b) {
  a.update(b);
  return a;
}

// A role body naming one seat at one judging table.
json station(int table, const std::string& kind, int position) {
  return {{"station", {{"table", table}, {"seat_kind", kind}, {"seat_position", position}}}};
}

// Each test gets a fresh server and its own data, so the state one test leaves behind cannot reach
// another.
class ServerTest : public ::testing::Test {
 protected:
  DevServer server_{devServerDefaults(kKeepaliveMs)};

  // Paths are relative to the competition's live base, for example `snapshot` or `events?limit=2`.
  HttpAnswer get(const std::string& path, const Headers& headers) {
    return httpRequest("GET", server_.liveBase() + "/" + path, headers);
  }

  // Pairing sits on the base URL rather than the live base, and carries no auth header: the device
  // has no token yet.
  HttpAnswer pair(const std::string& code, int protocol = PROTOCOL_VERSION) {
    return httpRequest(
        "POST", server_.baseUrl() + "/api/live/pair", {},
        json{{"code", code}, {"protocol", protocol}, {"app_version", "0.3.0"}}.dump());
  }

  // An empty token sends no Authorization header at all, which is the no-token case. Tests pass
  // their own query to leave out or change the protocol.
  HttpAnswer me(const std::string& token,
                const std::string& query = "?protocol=3&app_version=0.3.0") {
    Headers headers;
    if (!token.empty()) headers.emplace_back("Authorization", "Bearer " + token);
    return httpRequest("GET", server_.baseUrl() + "/api/live/me" + query, headers);
  }

  // `base` lets a test address another competition's live endpoints with the same headers.
  HttpAnswer command(const Headers& headers, const std::string& id, const std::string& type,
                     const json& data, const std::string& base = {}) {
    return httpRequest("POST", (base.empty() ? server_.liveBase() : base) + "/commands", headers,
                       json{{"command_id", id}, {"type", type}, {"data", data}}.dump());
  }

  // Each call gets a fresh command id, so two calls are never taken as duplicates of each other.
  HttpAnswer command(const DevServer::Device& device, const std::string& type, const json& data) {
    return command(device.headers(), newCommandId(), type, data);
  }

  // The whole log, oldest first, read page by page through the events view.
  std::vector<json> allEvents(const DevServer::Device& it, int pageSize = 7) {
    // Pages arrive newest first and are collected in that order, then reversed once at the end.
    std::vector<json> newestFirst;
    std::int64_t before = 0;
    // The first request has no `before` and gets the newest page. Each answer's `before` names the
    // next older page, and 0 ends the loop.
    do {
      std::string query = "events?limit=" + std::to_string(pageSize);
      if (before) query += "&before=" + std::to_string(before);
      const HttpAnswer page = get(query, it.headers());
      EXPECT_EQ(page.status, 200) << page.body;
      const json body = page.json();
      for (const auto& e : body.at("events")) newestFirst.push_back(e);
      before = body.at("before");
    } while (before != 0);
    return std::vector<json>(newestFirst.rbegin(), newestFirst.rend());
  }

  // The newest event in the log. `at(0)` throws when the log is empty.
  json lastEvent(const DevServer::Device& it) {
    const HttpAnswer page = get("events?limit=1", it.headers());
    return page.json().at("events").at(0);
  }

  // The head comes from the control interface's state, not from a live view, so reading it needs
  // no device and writes nothing.
  std::string head() { return server_.state().at("head"); }
};

// ---------------------------------------------------------------------------
// Start-up

struct Exit {
  int status = -1;  // exit status; -1 when it had to be killed
  std::string err;
};

// Runs the binary to its end; one that is still running after the limit is
// killed and reported as -1.
Exit runServer(std::vector<std::string> args) {
  // The binary goes in as argv[0] ahead of the test's arguments.
  args.insert(args.begin(), DEVSERVER_BIN);
  std::vector<gchar*> argv;
  // The argv pointers point into `args`, which outlives the spawn because it is this function's
  // own parameter.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  GPid pid = 0;
  int err = -1;
  GError* error = nullptr;
  // Not reaping the child lets waitpid below collect its exit status. Stdout is discarded, and
  // stderr comes back on the `err` pipe.
  if (!g_spawn_async_with_pipes(
          nullptr, argv.data(), nullptr,
          static_cast<GSpawnFlags>(G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_STDOUT_TO_DEV_NULL), nullptr,
          nullptr, &pid, nullptr, nullptr, &err, &error)) {
    ADD_FAILURE() << error->message;
    g_clear_error(&error);
    // A spawn failure returns the default Exit, whose status is -1.
    return {};
  }
  Exit exit;
  char buffer[512];
  // The binary gets five seconds to exit before it is killed.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  for (;;) {
    // Stderr is read before checking for exit, so a child writing a long message cannot block on a
    // full pipe. After data arrives the loop reads again at once.
    pollfd p{err, POLLIN, 0};
    if (poll(&p, 1, 50) > 0) {
      const ssize_t got = read(err, buffer, sizeof buffer);
      if (got > 0) exit.err.append(buffer, static_cast<std::size_t>(got));
      if (got > 0) continue;
    }
    int status = 0;
    // WNOHANG checks without blocking. A child ended by a signal reports -1, the same as a killed
    // one.
    if (waitpid(pid, &status, WNOHANG) == pid) {
      exit.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      break;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      // The kill is followed by a blocking wait so no zombie is left behind. The status stays -1.
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      break;
    }
  }
  close(err);
  return exit;
}

class ServerStartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fresh directory per test, which holds the seeds and the data directory the cases point at.
    gchar* dir = g_dir_make_tmp("velto-start-XXXXXX", nullptr);
    dir_ = dir;
    g_free(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string write(const std::string& name, const std::string& text) {
    const std::string path = dir_ + "/" + name;
    std::ofstream(path) << text;
    return path;
  }

  // The demo seed with one change.
  std::string seedWith(const std::function<void(json&)>& change) {
    // Starts from the demo seed the default server uses, so each case differs from a working seed
    // in exactly one way.
    std::ifstream in(devServerDefaults().seed);
    json seed = json::parse(in);
    change(seed);
    // Every changed seed is written to the same `seed.json`. Since `args` is called just before
    // each run, each case sees its own change.
    return write("seed.json", seed.dump());
  }

  std::string dir_;
};

TEST_F(ServerStartTest, RefusesToStartWithAClearReason) {
  const std::string demo = devServerDefaults().seed;
  const std::string data = dir_ + "/data";
  struct Case {
    const char* name;
    std::function<std::vector<std::string>()> args;
    // The expected exit code: the cases here use 1 for input the server cannot use and 2 for a
    // wrong command line.
    int status;
    const char* says;
  };
  const std::vector<Case> cases = {
      {"no such seed",
       [&] {
         return std::vector<std::string>{"--data", data, "--seed", dir_ + "/none.json"};
       },
       1, "cannot be read"},
      {"seed not JSON",
       [&] {
         return std::vector<std::string>{"--data", data, "--seed", write("bad.json", "{ nope")};
       },
       1, "not JSON"},
      {"seed without a competition id",
       [&] {
         return std::vector<std::string>{"--data", data, "--seed",
                                         seedWith([](json& s) { s["competition"].erase("id"); })};
       },
       1, "seed.competition.id: is missing"},
      {"entry of an unknown team",
       [&] {
         return std::vector<std::string>{"--data", data, "--seed", seedWith([](json& s) {
                                           // Points the fourth entry at a team the seed does not
                                           // define. The message must name the field path and the
                                           // unknown id.
                                           s["entries"][3]["team"] = "t-nikdo";
                                         })};
       },
       1, "seed.entries[3].team: no team \"t-nikdo\""},
      {"two quick-count items",
       [&] {
         return std::vector<std::string>{"--data", data, "--seed", seedWith([](json& s) {
                                           // Marks every item counted in occurrences as a quick
                                           // count. The refusal shows that more than one is not
                                           // allowed.
                                           for (auto& item : s["rule_sets"][0]["items"]) {
                                             if (item["unit"] == "occurrence")
                                               item["quick_count"] = true;
                                           }
                                         })};
       },
       1, "at most one item"},
      {"data directory is a file",
       [&] {
         return std::vector<std::string>{"--data", write("file", "x"), "--seed", demo};
       },
       1, "data directory"},
      {"no data directory",
       [&] {
         return std::vector<std::string>{"--seed", demo};
       },
       2, "--data DIR is required"},
      {"unknown flag",
       [&] {
         return std::vector<std::string>{"--data", data, "--seed", demo, "--fast"};
       },
       2, "unknown argument"},
      {"port out of range",
       [&] { return std::vector<std::string>{"--data", data, "--seed", demo, "--port", "70000"}; },
       2, "--port takes a number"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Exit exit = runServer(c.args());
    EXPECT_EQ(exit.status, c.status);
    EXPECT_THAT(exit.err, HasSubstr(c.says));
  }
}

TEST_F(ServerStartTest, RefusesABusyPort) {
  DevServer running(devServerDefaults(kKeepaliveMs));
  // The port is whatever follows the last colon of the running server's base URL.
  const std::string port = running.baseUrl().substr(running.baseUrl().rfind(':') + 1);
  const Exit exit =
      runServer({"--data", dir_ + "/data", "--seed", devServerDefaults().seed, "--port", port});
  EXPECT_EQ(exit.status, 1);
  // The refusal names the loopback address and port of the live endpoints.
  EXPECT_THAT(exit.err, HasSubstr("cannot listen for the live endpoints on 127.0.0.1:" + port));
}

TEST_F(ServerTest, ARestartKeepsTheLogTheDevicesAndTheEpoch) {
  const auto it = server_.pairDevice(kIt);
  ASSERT_EQ(command(it, "device.pairing_create", {{"code_hash", sha256Hex("ABCDEFGH")}}).status,
            200);
  // The epoch is raised before the restart, so the test can show that the restart keeps it.
  server_.handover();
  const std::string before = head();

  server_.restart();

  // The restart keeps the head and the epoch: nothing is lost and nothing is added.
  EXPECT_EQ(head(), before);
  EXPECT_EQ(server_.state().at("epoch"), 2);
  const HttpAnswer again =
      command(it, "device.pairing_create", {{"code_hash", sha256Hex("ABCDEFGJ")}});
  ASSERT_EQ(again.status, 200) << again.body;
  // Event ids read `epoch:seq`. The first command after the restart is logged under epoch 2 with
  // the next seq.
  EXPECT_EQ(again.json().at("id"), "2:" + std::to_string(parseRef(before)->seq + 1));
  const auto events = allEvents(it);
  // Every link still checks across the restart.
  for (const auto& e : events) EXPECT_TRUE(e.at("chain_ok")) << e.dump();
}

// ---------------------------------------------------------------------------
// Pairing and identity

TEST_F(ServerTest, PairingAcceptsAFreshCodeInWireFormOnce) {
  // `wire` is the form a device sends and `code` is the form shown on screen. The cases below use
  // both.
  const auto code = server_.issueCode();
  const auto other = server_.issueCode();
  struct Case {
    const char* name;
    std::string code;
    int protocol;
    int status;
    std::string refusal;
  };
  std::string lower = other.wire;
  for (char& c : lower) c = static_cast<char>(g_ascii_tolower(c));
  // The cases run in order: "used twice" relies on "valid" having just used `code`. `other` stays
  // unused by every case until the last line of the test.
  const std::vector<Case> cases = {
      {"valid", code.wire, 3, 200, ""},
      {"used twice", code.wire, 3, 410, "code_used"},
      {"shown form", other.code, 3, 400, "invalid_code"},
      {"lower case", lower, 3, 400, "invalid_code"},
      {"seven characters", other.wire.substr(0, 7), 3, 400, "invalid_code"},
      {"nine characters", other.wire + "0", 3, 400, "invalid_code"},
      {"a letter outside the alphabet", "ABCDEFGU", 3, 400, "invalid_code"},
      {"never issued", "0000AAAA", 3, 404, "unknown_code"},
      {"another protocol", other.wire, 2, 409, "protocol_mismatch"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const HttpAnswer answer = pair(c.code, c.protocol);
    EXPECT_EQ(answer.status, c.status) << answer.body;
    if (c.refusal.empty()) {
      // Each successful pairing creates one device, and device names count up with it.
      const auto result = parseBody<PairResult>(answer.body);
      EXPECT_EQ(result.kind, "competition");
      EXPECT_EQ(result.name, "Zařízení 1");
      EXPECT_EQ(result.competition_id, server_.competitionId());
      EXPECT_EQ(result.protocol, PROTOCOL_VERSION);
      EXPECT_GE(result.token.size(), 32u);
    } else {
      EXPECT_EQ(answer.json().value("code", ""), c.refusal);
      EXPECT_FALSE(answer.json().value("message", "").empty());
    }
  }
  // The refused attempts used nothing up.
  EXPECT_EQ(parseBody<PairResult>(pair(other.wire).body).name, "Zařízení 2");
}

TEST_F(ServerTest, ACodeExpiresTenMinutesAfterItWasIssued) {
  // The server's clock runs on while the test talks to it: a second of margin.
  const auto early = server_.issueCode();
  // Stepping one second short of ten minutes. Example: issued at 0, expiring at 600 000 ms, and
  // the clock moved to 599 000 ms, so the code still pairs.
  server_.advanceClock(kTenMinutesMs - 1000);
  EXPECT_EQ(pair(early.wire).status, 200);

  const auto late = server_.issueCode();
  // `late` is issued after the clock moved, so it expires at least 599 000 ms after `early`.
  EXPECT_GE(late.expiresAtMs - early.expiresAtMs, kTenMinutesMs - 1000);
  // Moving the clock ten minutes past `late`'s issue, plus the real time the test takes, puts it
  // past the expiry. The refusal must be `code_expired`, not `unknown_code`.
  server_.advanceClock(kTenMinutesMs);
  const HttpAnswer answer = pair(late.wire);
  EXPECT_EQ(answer.status, 410);
  EXPECT_EQ(answer.json().at("code"), "code_expired");
}

TEST_F(ServerTest, ITIssuesCodesByTheirHashAndTheServerKeepsNoCodeOrToken) {
  const auto it = server_.pairDevice(kIt);
  const std::string wire = "7K3M9QX2";
  // IT sends only the hash of the code. The plain code reaches the server only when a device pairs
  // with it.
  const HttpAnswer issued = command(it, "device.pairing_create", {{"code_hash", sha256Hex(wire)}});
  ASSERT_EQ(issued.status, 200) << issued.body;
  EXPECT_EQ(lastEvent(it).at("type"), "device.pairing_created");
  const auto view = parseBody<ItView>(get("it", it.headers()).body);
  ASSERT_EQ(view.pairings.size(), 1u);
  // The open pairing shown to IT is the one named in the created event's data.
  EXPECT_EQ(view.pairings[0].id, lastEvent(it).at("data").at("pairing"));

  const HttpAnswer paired = pair(wire);
  ASSERT_EQ(paired.status, 200) << paired.body;
  const std::string token = paired.json().at("token");
  // A device paired by a plain code starts with no roles.
  EXPECT_TRUE(parseBody<Me>(me(token).body).roles.empty());
  EXPECT_TRUE(parseBody<ItView>(get("it", it.headers()).body).pairings.empty());

  // Neither the code nor a token appears anywhere in the stored state, and
  // each device is found by its token's hash.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(server_.databasePath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr),
            SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "SELECT token_hash FROM devices WHERE id = ?1", -1, &st, nullptr);
  const std::string id = paired.json().at("id");
  sqlite3_bind_text(st, 1, id.c_str(), -1, SQLITE_TRANSIENT);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  // The server stores the SHA-256 hex of the token, which is enough to find the device from a
  // presented token.
  EXPECT_EQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), sha256Hex(token));
  sqlite3_finalize(st);
  sqlite3_close(db);
  std::string everything;
  // Reads the raw bytes of every file in the data directory except control.json, and searches them
  // for the plain code and both plain tokens.
  for (const auto& file : std::filesystem::directory_iterator(server_.dataDir())) {
    if (file.path().filename() == "control.json") continue;
    std::ifstream in(file.path(), std::ios::binary);
    everything += std::string(std::istreambuf_iterator<char>(in), {});
  }
  EXPECT_EQ(everything.find(wire), std::string::npos);
  EXPECT_EQ(everything.find(token), std::string::npos);
  EXPECT_EQ(everything.find(it.token), std::string::npos);
}

TEST_F(ServerTest, MeAnswersTheRolesOrWhyNot) {
  // One device holds a place, one has no role, and one is revoked, which together cover each
  // answer `me` can give.
  const auto placed = server_.pairDevice(station(1, "plus", 2));
  const auto waiting = server_.pairDevice();
  const auto revoked = server_.pairDevice(kModerator);
  server_.revoke(revoked.id);
  struct Case {
    const char* name;
    std::string token;
    std::string query;
    int status;
    std::string refusal;
  };
  const std::string q = "?protocol=3&app_version=0.3.0";
  // A missing or unknown token is 401. A revoked device is 403. A wrong or missing protocol is
  // 409, even with a valid token.
  const std::vector<Case> cases = {
      {"no token", "", q, 401, "bad_token"},
      {"unknown token", "nikdo", q, 401, "bad_token"},
      {"revoked", revoked.token, q, 403, "device_revoked"},
      {"another protocol", placed.token, "?protocol=2&app_version=0.3.0", 409, "protocol_mismatch"},
      {"no protocol", placed.token, "?app_version=0.3.0", 409, "protocol_mismatch"},
      {"with a place", placed.token, q, 200, ""},
      {"without a role", waiting.token, q, 200, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const HttpAnswer answer = me(c.token, c.query);
    EXPECT_EQ(answer.status, c.status) << answer.body;
    if (!c.refusal.empty()) EXPECT_EQ(answer.json().value("code", ""), c.refusal);
  }
  const Me withPlace = parseBody<Me>(me(placed.token).body);
  EXPECT_EQ(withPlace.kind, "competition");
  EXPECT_EQ(withPlace.id, placed.id);
  ASSERT_TRUE(withPlace.competition);
  EXPECT_EQ(withPlace.competition->id, server_.competitionId());
  EXPECT_EQ(withPlace.competition->status, "running");
  ASSERT_EQ(withPlace.roles.size(), 1u);
  const Role& role = withPlace.roles[0];
  EXPECT_EQ(role.device_id, placed.id);
  EXPECT_EQ(role.assignment_id, placed.assignment);
  EXPECT_EQ(role.competition_status, "running");
  EXPECT_EQ(role.station, (Station{1, "plus", 2}));
  // A role at a station carries no function. Its label is the device's name.
  EXPECT_FALSE(role.function);
  EXPECT_EQ(role.label, withPlace.name);
  EXPECT_TRUE(parseBody<Me>(me(waiting.token).body).roles.empty());
}

// ---------------------------------------------------------------------------
// Commands

TEST_F(ServerTest, RequestsOfDevicesThatMayNotActAreRefusedByCode) {
  const auto it = server_.pairDevice(kIt);
  const auto revoked = server_.pairDevice(kIt);
  server_.revoke(revoked.id);
  // `moved` keeps the headers of its IT role while the server has given it a moderator role. The
  // stale assignment is refused as `role_changed`.
  const auto moved = server_.pairDevice(kIt);
  server_.assign(moved.id, kModerator);
  const auto waiting = server_.pairDevice();
  // The live base of a competition this server does not run.
  const std::string other = server_.baseUrl() + "/api/live/jina-soutez";
  struct Case {
    const char* name;
    Headers headers;
    std::string base;
    int status;
    const char* code;
  };
  // The "no assignment header" case sends a valid token without the assignment that `headers()`
  // adds, and is refused like a changed role.
  const std::vector<Case> cases = {
      {"no token", {}, "", 401, "bad_token"},
      {"unknown token", {{"Authorization", "Bearer nikdo"}}, "", 401, "bad_token"},
      {"revoked device", revoked.headers(), "", 403, "device_revoked"},
      {"another competition", it.headers(), other, 403, "not_your_competition"},
      {"no assignment header", {{"Authorization", "Bearer " + it.token}}, "", 403, "role_changed"},
      {"a role since taken away", moved.headers(), "", 403, "role_changed"},
      {"a device without a role", waiting.headers(), "", 403, "role_changed"},
  };
  const std::string before = head();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case is checked against all four endpoints, including the stream, which is refused
    // before it opens.
    for (const std::string endpoint : {"commands", "snapshot", "it", "stream"}) {
      SCOPED_TRACE(endpoint);
      const std::string base = c.base.empty() ? server_.liveBase() : c.base;
      const HttpAnswer answer = endpoint == "commands"
                                    ? command(c.headers, newCommandId(), "device.pairing_create",
                                              {{"code_hash", sha256Hex("ABCDEFGH")}}, base)
                                    : httpRequest("GET", base + "/" + endpoint, c.headers);
      EXPECT_EQ(answer.status, c.status) << answer.body;
      EXPECT_EQ(answer.json().value("code", ""), c.code);
      // Every refusal here maps to the Revoked verdict, so the client stops instead of retrying.
      EXPECT_EQ(verdictOf(parseRefusal(answer.body)), Verdict::Revoked);
    }
  }
  // Not judged, so nothing was written.
  EXPECT_EQ(head(), before);
}

TEST_F(ServerTest, AMalformedEnvelopeIsRefusedWithoutJudging) {
  const auto it = server_.pairDevice(kIt);
  const std::string before = head();
  // Covers, in order: not JSON, not an object, no command id, an id of the wrong form, and no
  // type.
  for (const std::string body :
       {"nope", "[]", R"({"type":"device.revoke","data":{}})",
        R"({"command_id":"123","type":"device.revoke","data":{}})",
        R"({"command_id":"6f1c2a4e-1b2c-4d5e-8f90-123456789abc","data":{}})"}) {
    SCOPED_TRACE(body);
    const HttpAnswer answer =
        httpRequest("POST", server_.liveBase() + "/commands", it.headers(), body);
    EXPECT_EQ(answer.status, 400);
    EXPECT_EQ(answer.json().value("code", ""), "bad_request");
  }
  EXPECT_EQ(head(), before);
}

// A command that reaches judgement leaves a trace in the log either way. When refused, that trace
// is exactly one `command.refused` event.
TEST_F(ServerTest, EveryJudgedCommandLeavesItsEventsOrOneRefusal) {
  const auto it = server_.pairDevice(kIt);
  const auto moderator = server_.pairDevice(kModerator);
  const auto waiting = server_.pairDevice();
  const auto gone = server_.pairDevice();
  server_.revoke(gone.id);
  struct Case {
    const char* name;
    const DevServer::Device* by;
    std::string type;
    json data;
    const char* refusal;  // nullptr: accepted
  };
  // The order matters. "unassign without a role" runs while `waiting` has none, "assign" gives it
  // check-in, and the last "unassign" then takes that away.
  const std::vector<Case> cases = {
      {"unknown type", &it, "score.guess", json::object(), "unknown_command"},
      {"a type this server does not model", &it, "startlist.reorder_entries", json::object(),
       "not_supported"},
      {"a score from IT",
       &it,
       "score.submit",
       {{"entry", "e-001"}, {"areas", json::object()}},
       "not_allowed"},
      {"device command from a moderator",
       &moderator,
       "device.revoke",
       {{"device", waiting.id}},
       "not_allowed"},
      {"hash of the wrong form", &it, "device.pairing_create", {{"code_hash", "ABC"}}, "bad_data"},
      {"data not an object", &it, "device.assign", "dev-1", "bad_data"},
      {"unknown device",
       &it,
       "device.assign",
       {{"device", "dev-99"}, {"function", "checkin"}},
       "unknown_device"},
      {"revoked device", &it, "device.revoke", {{"device", gone.id}}, "target_revoked"},
      {"no such place", &it, "device.assign",
       merged(json{{"device", waiting.id}}, station(2, "tech", 2)), "unknown_place"},
      {"debug from the hall",
       &it,
       "device.assign",
       {{"device", waiting.id}, {"function", "debug"}},
       "bad_role"},
      {"station and function", &it, "device.assign",
       merged(json{{"device", waiting.id}, {"function", "checkin"}}, station(1, "plus", 1)),
       "bad_data"},
      {"unknown fleet tablet",
       &it,
       "device.assign",
       {{"fleet_device", "t7"}, {"function", "checkin"}},
       "unknown_device"},
      {"unassign without a role", &it, "device.unassign", {{"device", waiting.id}}, "no_role"},
      {"pairing code",
       &it,
       "device.pairing_create",
       {{"code_hash", sha256Hex("QQQQ1111")}},
       nullptr},
      {"assign", &it, "device.assign", {{"device", waiting.id}, {"function", "checkin"}}, nullptr},
      {"unassign", &it, "device.unassign", {{"device", waiting.id}}, nullptr},
  };
  // After each command, the newest event must belong to it, whether it was accepted or refused.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string id = newCommandId();
    const std::int64_t seqBefore = parseRef(head())->seq;
    const HttpAnswer answer = command(c.by->headers(), id, c.type, c.data);
    // An accepted command may write several events. The newest one is the last of them, and
    // `result.id` names that event.
    const json event = lastEvent(it);
    EXPECT_EQ(event.at("command_id"), id);
    EXPECT_EQ(event.at("command_type"), c.type);
    EXPECT_EQ(event.at("actor").at("device"), c.by->id);
    if (c.refusal) {
      EXPECT_EQ(answer.status, 422) << answer.body;
      EXPECT_EQ(answer.json().value("code", ""), c.refusal);
      // A refusal is Final: resending the same command cannot change the outcome.
      EXPECT_EQ(verdictOf(parseRefusal(answer.body)), Verdict::Final);
      EXPECT_EQ(event.at("type"), EVENT_COMMAND_REFUSED);
      // A refusal adds exactly one event: the seq moves by one.
      EXPECT_EQ(event.at("seq"), seqBefore + 1);
      const auto refused = event.at("data").get<CommandRefusedData>();
      EXPECT_EQ(refused.code, c.refusal);
      EXPECT_EQ(refused.message, answer.json().at("message"));
      EXPECT_EQ(refused.command->at("command_id"), id);
    } else {
      ASSERT_EQ(answer.status, 200) << answer.body;
      const auto result = parseBody<CommandResult>(answer.body);
      EXPECT_FALSE(result.duplicate);
      // No handover happened, so everything stays in epoch 1.
      EXPECT_EQ(result.epoch, 1);
      EXPECT_EQ(result.id, event.at("id"));
      EXPECT_EQ(result.events.back(), result.id);
      EXPECT_NE(event.at("type"), EVENT_COMMAND_REFUSED);
    }
  }
  // A competition that does not run takes no device commands.
  server_.setStatus("finished");
  const HttpAnswer closed =
      command(it, "device.pairing_create", {{"code_hash", sha256Hex("QQQQ2222")}});
  EXPECT_EQ(closed.json().value("code", ""), "not_running");
}

TEST_F(ServerTest, AssigningAHeldPlaceFreesItsHolderAndRevokingCutsADeviceOff) {
  const auto it = server_.pairDevice(kIt);
  const auto first = server_.pairDevice(station(1, "tech", 1));
  const auto second = server_.pairDevice();
  // A stream opened under `first`'s assignment, which must end when the place is taken away.
  EventStream firstStream(server_.liveBase() + "/stream", first.headers());
  ASSERT_EQ(firstStream.status(), 200);

  const HttpAnswer assigned =
      command(it, "device.assign", merged(json{{"device", second.id}}, station(1, "tech", 1)));
  ASSERT_EQ(assigned.status, 200) << assigned.body;
  const auto result = parseBody<CommandResult>(assigned.body);
  // Two events for one command: the holder's unassignment, then the new assignment, in that order
  // in the log.
  ASSERT_EQ(result.events.size(), 2u);
  const auto events = allEvents(it);
  ASSERT_GE(events.size(), 2u);
  EXPECT_EQ(events[events.size() - 2].at("type"), "device.unassigned");
  EXPECT_EQ(events[events.size() - 2].at("data").at("device"), first.id);
  EXPECT_EQ(events.back().at("type"), "device.assigned");
  EXPECT_TRUE(parseBody<Me>(me(first.token).body).roles.empty());
  const Me now = parseBody<Me>(me(second.token).body);
  ASSERT_EQ(now.roles.size(), 1u);
  EXPECT_EQ(now.roles[0].station, (Station{1, "tech", 1}));
  // The old holder's stream closes; its next request learns why.
  EXPECT_TRUE(firstStream.ended());
  EXPECT_EQ(get("snapshot", first.headers()).json().value("code", ""), "role_changed");

  // `second` was paired without a role. It needs the new assignment id from `me` in its headers to
  // open a stream under the new role.
  DevServer::Device placed = second;
  placed.assignment = now.roles[0].assignment_id;
  EventStream stream(server_.liveBase() + "/stream", placed.headers());
  ASSERT_EQ(stream.status(), 200);
  ASSERT_EQ(command(it, "device.revoke", {{"device", second.id}}).status, 200);
  // Keepalives may come first, so the stream is read until a `revoked` message arrives.
  const std::optional<velto::live::SseMessage> m =
      stream.nextWhere([](const velto::live::SseMessage& e) { return e.event == "revoked"; });
  ASSERT_TRUE(m) << "no revoked message";
  EXPECT_TRUE(stream.ended());
  EXPECT_EQ(me(second.token).json().value("code", ""), "device_revoked");
  const auto view = parseBody<ItView>(get("it", it.headers()).body);
  for (const auto& d : view.devices) {
    if (d.id == second.id) EXPECT_TRUE(d.revoked_at_ms);
  }
}

TEST_F(ServerTest, ACodeCarryingAPlaceTakesItFromItsHolder) {
  // Both devices are paired with a code carrying the same place. Pairing the second takes the
  // place from the first.
  const auto holder = server_.pairDevice(station(2, "plus", 1));
  const auto taker = server_.pairDevice(station(2, "plus", 1));
  EXPECT_TRUE(parseBody<Me>(me(holder.token).body).roles.empty());
  ASSERT_EQ(parseBody<Me>(me(taker.token).body).roles.size(), 1u);
  const auto it = server_.pairDevice(kIt);
  const auto view = parseBody<ItView>(get("it", it.headers()).body);
  int holding = 0;
  // Exactly one device holds the place afterwards.
  for (const auto& d : view.devices) holding += d.station == Station{2, "plus", 1} ? 1 : 0;
  EXPECT_EQ(holding, 1);
}

TEST_F(ServerTest, TenConcurrentSendsOfOneCommandLeaveOneOutcome) {
  const auto it = server_.pairDevice(kIt);
  // The same race is run twice: once for a command that is accepted, and once for one refused for
  // bad data.
  for (const bool refused : {false, true}) {
    SCOPED_TRACE(refused ? "refused" : "accepted");
    const std::string id = newCommandId();
    const json data = refused ? json{{"code_hash", "x"}} : json{{"code_hash", sha256Hex(id)}};
    // The vector is sized before the threads start, so each thread's reference to its slot stays
    // valid.
    std::vector<HttpAnswer> answers(10);
    std::vector<std::thread> senders;
    for (auto& answer : answers) {
      senders.emplace_back(
          [&] { answer = command(it.headers(), id, "device.pairing_create", data); });
    }
    for (auto& t : senders) t.join();

    int first = 0;
    for (const auto& answer : answers) {
      EXPECT_EQ(answer.status, refused ? 422 : 200) << answer.body;
      // Exactly one answer is the original. The other nine are marked as duplicates of it, with
      // the same event id or refusal code.
      if (!answer.json().value("duplicate", false)) ++first;
      if (!refused) EXPECT_EQ(answer.json().at("id"), answers[0].json().at("id"));
      EXPECT_EQ(answer.json().value("code", ""), answers[0].json().value("code", ""));
    }
    EXPECT_EQ(first, 1);
    int outcomes = 0;
    // A page of 200 covers the whole log, and it must hold exactly one event with this command id.
    for (const auto& e : allEvents(it, 200)) outcomes += e.at("command_id") == id ? 1 : 0;
    EXPECT_EQ(outcomes, 1);
  }
}

TEST_F(ServerTest, ACommandIdBelongsToTheDeviceThatFirstSentIt) {
  const auto it = server_.pairDevice(kIt);
  const auto other = server_.pairDevice(kIt);
  const std::string id = newCommandId();
  ASSERT_EQ(
      command(it.headers(), id, "device.pairing_create", {{"code_hash", sha256Hex(id)}}).status,
      200);
  const HttpAnswer answer =
      command(other.headers(), id, "device.pairing_create", {{"code_hash", sha256Hex(id)}});
  // The second device is refused even though its command is identical. The id stays with the
  // device that sent it first.
  EXPECT_EQ(answer.status, 409);
  EXPECT_EQ(answer.json().value("code", ""), "command_id_taken");
}

// ---------------------------------------------------------------------------
// Snapshot, stream and the log

// Epoch 1: two devices paired and a code; epoch 2: a refusal and a code;
// epoch 3: an assignment. The ids of the whole log, oldest first.
std::vector<std::string> buildThreeEpochLog(DevServer& server, const DevServer::Device& it) {
  // Pairing the moderator adds its events to epoch 1. Its id is the target of the assignment in
  // epoch 3.
  const auto moderator = server.pairDevice(kModerator);
  // Answers are ignored. The log afterwards is what the callers check.
  auto send = [&](const std::string& type, const json& data) {
    httpRequest("POST", server.liveBase() + "/commands", it.headers(),
                json{{"command_id", newCommandId()}, {"type", type}, {"data", data}}.dump());
  };
  send("device.pairing_create", {{"code_hash", sha256Hex("EPOCH001")}});
  server.handover();
  // Sent by IT with empty data, so it is refused and adds a refusal event to epoch 2.
  send("score.submit", json::object());
  send("device.pairing_create", {{"code_hash", sha256Hex("EPOCH002")}});
  server.handover();
  send("device.assign", {{"device", moderator.id}, {"function", "checkin"}});
  std::vector<std::string> ids;
  // A single page of 200 holds this whole log. Inserting each event at the front turns
  // newest-first into oldest-first.
  const HttpAnswer page = httpRequest("GET", server.liveBase() + "/events?limit=200", it.headers());
  const json body = page.json();
  for (const auto& e : body.at("events")) ids.insert(ids.begin(), e.at("id"));
  return ids;
}

TEST_F(ServerTest, TheStreamResumesFromEveryPointOfAThreeEpochLog) {
  const auto it = server_.pairDevice(kIt);
  const auto ids = buildThreeEpochLog(server_, it);
  ASSERT_GE(ids.size(), 8u);
  std::set<std::int64_t> epochs;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    const Ref ref = *parseRef(ids[i]);
    // Seqs continue across handovers: the epoch changes, but the seq never restarts.
    EXPECT_EQ(ref.seq, static_cast<std::int64_t>(i + 1)) << "seq grows by one across epochs";
    epochs.insert(ref.epoch);
  }
  EXPECT_EQ(epochs, (std::set<std::int64_t>{1, 2, 3}));

  // `0:0` resumes from before the first event. Every real event id is a further resume point.
  std::vector<std::string> points = {"0:0"};
  points.insert(points.end(), ids.begin(), ids.end());
  for (std::size_t from = 0; from < points.size(); ++from) {
    SCOPED_TRACE("Last-Event-ID " + points[from]);
    Headers headers = it.headers();
    headers.emplace_back("Last-Event-ID", points[from]);
    EventStream stream(server_.liveBase() + "/stream", headers);
    ASSERT_EQ(stream.status(), 200) << stream.refusal();
    // Each stream opens with a keepalive that carries the current epoch, 3, and echoes the resume
    // point.
    auto first = stream.next();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->event, "keepalive");
    const auto keepalive = parseBody<Keepalive>(first->data);
    EXPECT_EQ(keepalive.epoch, 3);
    EXPECT_EQ(keepalive.id, points[from]);
    // Resuming from `points[from]` replays `ids[from]` onward. For example, from `0:0` (from = 0)
    // the whole log is replayed, and from `ids[2]` (from = 3) `ids[3]` onward.
    for (std::size_t k = from; k < ids.size(); ++k) {
      auto m = stream.next();
      ASSERT_TRUE(m);
      // Log events carry no SSE event name. Only control messages such as keepalive and revoked
      // have one.
      ASSERT_EQ(m->event, "") << m->data;
      EXPECT_EQ(parseBody<LiveEvent>(m->data).id, ids[k]);
    }
    // Then nothing but keepalives, which name the last event sent.
    auto after = stream.next();
    ASSERT_TRUE(after);
    EXPECT_EQ(after->event, "keepalive");
    // Once caught up, keepalives name the last event sent, which the client can use as its next
    // resume point.
    EXPECT_EQ(parseBody<Keepalive>(after->data).id, ids.back());
  }
}

TEST_F(ServerTest, AResumePointTheLogDoesNotHoldIs409) {
  const auto it = server_.pairDevice(kIt);
  const auto ids = buildThreeEpochLog(server_, it);
  const Ref last = *parseRef(ids.back());
  const Ref firstOfEpoch1 = *parseRef(ids.front());
  // The refused points are: an existing seq under the wrong epoch (2 or 3 for epoch 1's first
  // event, 1 for the last event), a seq not yet written, an epoch not yet reached, and three
  // malformed ids.
  for (const std::string& point :
       {formatRef({2, firstOfEpoch1.seq}), formatRef({3, firstOfEpoch1.seq}),
        formatRef({1, last.seq}), formatRef({last.epoch, last.seq + 1}), std::string("4:0"),
        std::string("3:x"), std::string("1:1:1"), std::string("1:-1")}) {
    SCOPED_TRACE(point);
    Headers headers = it.headers();
    headers.emplace_back("Last-Event-ID", point);
    EventStream stream(server_.liveBase() + "/stream", headers);
    EXPECT_EQ(stream.status(), 409);
    const auto refusal = parseRefusal(stream.refusal());
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->code, "resume_not_in_log");
    // An unknown resume point maps to Resync: the client must reload rather than retry the same
    // point.
    EXPECT_EQ(verdictOf(refusal), Verdict::Resync);
  }
}

TEST_F(ServerTest, TheStreamOpensWithAKeepaliveAndFollowsTheLog) {
  const auto it = server_.pairDevice(kIt);
  const std::string start = head();
  Headers headers = it.headers();
  headers.emplace_back("Last-Event-ID", start);
  EventStream stream(server_.liveBase() + "/stream", headers);
  ASSERT_EQ(stream.status(), 200);
  auto first = stream.next();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->event, "keepalive");
  // Resuming at the head gives a keepalive in epoch 1 that names that head.
  EXPECT_EQ(parseBody<Keepalive>(first->data), (Keepalive{1, start}));
  // Keepalives repeat on the beat while nothing happens.
  for (int i = 0; i < 3; ++i) {
    // Each wait allows ten beats, which leaves room for a slow scheduler while still proving that
    // keepalives repeat.
    auto m = stream.next(static_cast<int>(kKeepaliveMs) * 10);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->event, "keepalive");
  }
  const HttpAnswer sent =
      command(it, "device.pairing_create", {{"code_hash", sha256Hex("LIVE0001")}});
  const std::string id = sent.json().at("id");
  const std::optional<velto::live::SseMessage> m =
      stream.nextWhere([](const velto::live::SseMessage& e) { return e.event != "keepalive"; });
  ASSERT_TRUE(m) << "no event besides keepalives";
  const auto event = parseBody<LiveEvent>(m->data);
  EXPECT_EQ(event.id, id);
  // The SSE id equals the event's id, so a reconnect's Last-Event-ID resumes right after this
  // event.
  EXPECT_EQ(m->id, id);
  // 64 characters is the length of a SHA-256 hex digest.
  EXPECT_EQ(event.prev_hash.size(), 64u);
  EXPECT_EQ(event.type, "device.pairing_created");
}

TEST_F(ServerTest, TheSnapshotNamesTheHeadAndTheEpoch) {
  const auto it = server_.pairDevice(kIt);
  auto snapshot = parseBody<Snapshot>(get("snapshot", it.headers()).body);
  EXPECT_EQ(snapshot.id, head());
  EXPECT_EQ(snapshot.epoch, 1);
  EXPECT_EQ(snapshot.status, "running");
  EXPECT_FALSE(snapshot.lease_holder.empty());
  // Right after a handover the epoch is ahead of the newest event's.
  server_.handover();
  snapshot = parseBody<Snapshot>(get("snapshot", it.headers()).body);
  EXPECT_EQ(snapshot.epoch, 2);
  // No event has been written since the handover, so the head still carries epoch 1 while the
  // snapshot reports epoch 2.
  EXPECT_EQ(parseRef(snapshot.id)->epoch, 1);
}

// The recipe server/README.md documents, written out on its own.
std::string chainHash(const json& event) {
  // Copies exactly these ten fields into a fresh object. nlohmann::json objects keep their keys
  // sorted, so the dump, and therefore the hash, does not depend on the order of this list.
  json fields = json::object();
  for (const char* key : {"id", "epoch", "seq", "type", "command_id", "command_type", "actor",
                          "data", "at", "prev_hash"}) {
    fields[key] = event.at(key);
  }
  return sha256Hex(fields.dump());
}

TEST_F(ServerTest, TheHashChainIsIntactAndBreaksWhereTheLogWasChanged) {
  const auto it = server_.pairDevice(kIt);
  buildThreeEpochLog(server_, it);
  // Pages of three make the chain cross page boundaries.
  const auto events = allEvents(it, 3);
  ASSERT_GE(events.size(), 8u);
  std::string prev(64, '0');
  for (const auto& e : events) {
    EXPECT_TRUE(e.at("chain_ok")) << e.dump();
    EXPECT_EQ(e.at("prev_hash"), prev) << e.dump();
    // Each event's prev_hash must equal the hash recomputed from the event before it.
    prev = chainHash(e);
  }

  // Change one stored event after the fact: the link after it breaks, and
  // only that one.
  const std::int64_t changed = 4;
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(server_.databasePath().c_str(), &db), SQLITE_OK);
  sqlite3_busy_timeout(db, 5000);
  // The row is changed behind the server's back. The busy timeout lets this write wait while the
  // server holds the database.
  ASSERT_EQ(sqlite3_exec(db, "UPDATE events SET data = '{\"forged\":true}' WHERE seq = 4", nullptr,
                         nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  for (const auto& e : allEvents(it, 3)) {
    // Only seq 5 breaks. Event 4 still links correctly to event 3, and event 6 still links to
    // event 5, whose content was not changed.
    EXPECT_EQ(e.at("chain_ok"), e.at("seq") != changed + 1) << e.dump();
  }
}

TEST_F(ServerTest, TheEventsViewPagesAndFilters) {
  const auto it = server_.pairDevice(kIt);
  const auto moderator = server_.pairDevice(kModerator);
  for (int i = 0; i < 3; ++i) {
    command(it, "device.pairing_create", {{"code_hash", sha256Hex("PAGE" + std::to_string(i))}});
  }
  // The expected moderator events below show this call ends up refused.
  command(moderator, "entry.call", {{"entries", {"e-001"}}});
  const auto all = allEvents(it, 200);

  // Pages of two, newest first, each naming the next older one.
  const auto page = parseBody<ItEventsPage>(get("events?limit=2", it.headers()).body);
  ASSERT_EQ(page.events.size(), 2u);
  // Pages run newest first, so the first event of the first page is the last event of the log.
  EXPECT_EQ(page.events[0].id, all.back().at("id"));
  // `before` is the seq of the page's last event. The next request asks for events below it, so
  // the next page starts one lower.
  EXPECT_EQ(page.before, page.events[1].seq);
  const auto older = parseBody<ItEventsPage>(
      get("events?limit=2&before=" + std::to_string(page.before), it.headers()).body);
  EXPECT_EQ(older.events[0].seq, page.before - 1);
  // `before=2` leaves only seq 1, and `before` 0 marks the end of the log.
  const auto oldest = parseBody<ItEventsPage>(get("events?limit=2&before=2", it.headers()).body);
  ASSERT_EQ(oldest.events.size(), 1u);
  EXPECT_EQ(oldest.before, 0);

  const auto created = parseBody<ItEventsPage>(
      get("events?limit=50&type=device.pairing_created", it.headers()).body);
  // The first three devices paired each used a code, and IT issued three more, which makes five
  // created pairings.
  EXPECT_EQ(created.events.size(), 5u);  // two codes for the devices, three by IT
  for (const auto& e : created.events) EXPECT_EQ(e.type, "device.pairing_created");

  // A device's events: those it caused and those about it.
  const auto byModerator =
      parseBody<ItEventsPage>(get("events?limit=50&device=" + moderator.id, it.headers()).body);
  std::vector<std::string> types;
  for (const auto& e : byModerator.events) types.push_back(e.type);
  // A device filter returns events it caused and events about it, newest first: its refused call,
  // its assignment, then its pairing.
  EXPECT_EQ(types,
            (std::vector<std::string>{"command.refused", "device.assigned", "device.paired"}));

  // Limits outside 1 to 200, a limit that is not a number, and a negative `before` are refused as
  // queries before any reading.
  for (const std::string bad :
       {"events?limit=0", "events?limit=201", "events?limit=x", "events?before=-1"}) {
    SCOPED_TRACE(bad);
    const HttpAnswer answer = get(bad, it.headers());
    EXPECT_EQ(answer.status, 400);
    EXPECT_EQ(answer.json().value("code", ""), "bad_query");
  }
}

TEST_F(ServerTest, ViewsAnswerTheirReadersOrSayWhyNot) {
  const auto it = server_.pairDevice(kIt);
  const auto moderator = server_.pairDevice(kModerator);
  const auto debug = server_.pairDevice({{"function", "debug"}});
  // An open stream is what makes a device count as online. IT opens none here, and the view
  // reports it offline.
  EventStream online(server_.liveBase() + "/stream", moderator.headers());
  struct Case {
    const DevServer::Device* by;
    std::string view;
    int status;
    const char* code;
  };
  // IT and debug may read the IT view. A moderator may not. The seat view is only for a device at
  // a place. An unknown view is 404.
  const std::vector<Case> cases = {
      {&it, "it", 200, ""},
      {&it, "events", 200, ""},
      {&debug, "it", 200, ""},
      {&moderator, "it", 403, "not_allowed"},
      {&moderator, "events", 403, "not_allowed"},
      {&it, "flow", 200, ""},
      {&it, "seat", 403, "not_a_place"},
      {&it, "results", 200, ""},
      {&it, "checkin", 200, ""},
      {&moderator, "results", 403, "not_allowed"},
      {&it, "nothing", 404, "not_found"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.view);
    const HttpAnswer answer = get(c.view, c.by->headers());
    EXPECT_EQ(answer.status, c.status) << answer.body;
    EXPECT_EQ(answer.json().value("code", ""), c.code);
  }

  const auto view = parseBody<ItView>(get("it", it.headers()).body);
  EXPECT_EQ(view.state.status, "running");
  EXPECT_EQ(view.state.epoch, 1);
  EXPECT_EQ(view.state.head, head());
  EXPECT_EQ(view.state.protocol, PROTOCOL_VERSION);
  EXPECT_EQ(view.tables, (std::vector<JudgingTable>{{1, 4, 2}, {2, 3, 1}, {3, 3, 1}}));
  // Three devices: IT, the moderator and the debug device.
  ASSERT_EQ(view.devices.size(), 3u);
  std::map<std::string, ItDevice> byId;
  for (const auto& d : view.devices) byId[d.id] = d;
  EXPECT_TRUE(byId[moderator.id].online);
  EXPECT_FALSE(byId[it.id].online);
  EXPECT_EQ(byId[moderator.id].function, "moderator");
  EXPECT_EQ(byId[it.id].app_version, "0.3.0");
  // Last seen is recorded from the device's requests, even without an open stream.
  EXPECT_TRUE(byId[it.id].last_seen_ms);
  EXPECT_TRUE(view.fleet.empty());
}

TEST_F(ServerTest, ADebugDeviceActsAsWhomItNames) {
  const auto debug = server_.pairDevice({{"function", "debug"}});
  const auto waiting = server_.pairDevice();
  Headers asIt = debug.headers();
  // `X-Act-As: it` lets the debug device send commands as IT.
  asIt.emplace_back("X-Act-As", "it");
  ASSERT_EQ(command(asIt, newCommandId(), "device.assign",
                    merged(json{{"device", waiting.id}}, station(2, "plus", 3)))
                .status,
            200);
  json actor = json::parse(get("events?limit=1", asIt).body).at("events")[0].at("actor");
  // The actor keeps the debug device's own id, with the function it acted as and a debug flag, so
  // acting as another role stays visible in the log.
  EXPECT_EQ(actor,
            (json{{"kind", "device"}, {"device", debug.id}, {"function", "it"}, {"debug", true}}));

  Headers asPlace = debug.headers();
  // The `station:table:kind:position` form acts as a place, which may not unassign devices.
  asPlace.emplace_back("X-Act-As", "station:2:plus:3");
  EXPECT_EQ(command(asPlace, newCommandId(), "device.unassign", {{"device", waiting.id}})
                .json()
                .value("code", ""),
            "not_allowed");
  // The refusal is the newest event, and its actor records the place that was acted as.
  actor = json::parse(get("events?limit=1", asIt).body).at("events")[0].at("actor");
  EXPECT_EQ(actor.at("station"), (json{{"table", 2}, {"seat_kind", "plus"}, {"seat_position", 3}}));
}

// ---------------------------------------------------------------------------
// Faults

TEST_F(ServerTest, AHandoverRaisesTheEpochAndClosesStreams) {
  const auto it = server_.pairDevice(kIt);
  EventStream stream(server_.liveBase() + "/stream", it.headers());
  ASSERT_EQ(stream.status(), 200);
  const Ref before = *parseRef(head());

  // `handover()` returns the new epoch and closes every open stream.
  EXPECT_EQ(server_.handover(), 2);

  EXPECT_TRUE(stream.ended());
  const HttpAnswer answer =
      command(it, "device.pairing_create", {{"code_hash", sha256Hex("HAND0001")}});
  const auto result = parseBody<CommandResult>(answer.body);
  EXPECT_EQ(result.epoch, 2);
  // The first command after the handover is logged under epoch 2 with the next seq after the old
  // head.
  EXPECT_EQ(*parseRef(result.id), (Ref{2, before.seq + 1}));
  EventStream again(server_.liveBase() + "/stream", it.headers());
  EXPECT_EQ(parseBody<Keepalive>(again.next()->data).epoch, 2);
}

TEST_F(ServerTest, AStaleInstanceAnswersUnderTheEpochBeforeAndWritesNothing) {
  const auto it = server_.pairDevice(kIt);
  server_.handover();
  server_.setStale(true);
  const std::string before = head();

  EventStream stream(server_.liveBase() + "/stream", it.headers());
  ASSERT_EQ(stream.status(), 200);
  // A stale instance keeps serving reads under the epoch before the handover, here 1.
  EXPECT_EQ(parseBody<Keepalive>(stream.next()->data).epoch, 1);
  EXPECT_EQ(parseBody<Keepalive>(stream.next()->data).epoch, 1);
  EXPECT_EQ(parseBody<Snapshot>(get("snapshot", it.headers()).body).epoch, 1);
  const std::string id = newCommandId();
  const HttpAnswer refused =
      command(it.headers(), id, "device.pairing_create", {{"code_hash", sha256Hex("STALE001")}});
  EXPECT_EQ(refused.status, 409);
  EXPECT_EQ(refused.json().value("code", ""), "stale_epoch");
  // A stale refusal maps to Stale: the client keeps the command and waits for the current
  // instance.
  EXPECT_EQ(verdictOf(parseRefusal(refused.body)), Verdict::Stale);
  EXPECT_EQ(head(), before);

  // The same command id is accepted afterwards and is not a duplicate, because the stale refusal
  // wrote nothing.
  server_.setStale(false);
  const HttpAnswer accepted =
      command(it.headers(), id, "device.pairing_create", {{"code_hash", sha256Hex("STALE001")}});
  EXPECT_EQ(parseBody<CommandResult>(accepted.body).epoch, 2);
  EXPECT_FALSE(parseBody<CommandResult>(accepted.body).duplicate);
}

TEST_F(ServerTest, DroppedStreamsCloseAndSilencedOnesStayOpenSayingNothing) {
  const auto it = server_.pairDevice(kIt);
  {
    EventStream a(server_.liveBase() + "/stream", it.headers());
    EventStream b(server_.liveBase() + "/stream", it.headers());
    ASSERT_EQ(a.status(), 200);
    ASSERT_EQ(b.status(), 200);
    ASSERT_TRUE(a.next());
    // `dropStreams()` returns how many streams it closed.
    EXPECT_EQ(server_.dropStreams(), 2);
    EXPECT_TRUE(a.ended());
    EXPECT_TRUE(b.ended());
  }

  EventStream silent(server_.liveBase() + "/stream", it.headers());
  ASSERT_TRUE(silent.next());
  // Silencing keeps the stream open but stops everything on it, keepalives included.
  EXPECT_EQ(server_.silenceStreams(), 1);
  command(it, "device.pairing_create", {{"code_hash", sha256Hex("SILENT01")}});
  // Drain what was on its way before the silence; then nothing comes.
  while (silent.next(static_cast<int>(kKeepaliveMs) * 3)) {
  }
  EXPECT_FALSE(silent.next(static_cast<int>(kKeepaliveMs) * 5));
  // A wait of 0 checks without blocking that the connection is still open. The server counts it as
  // its one stream, since `a` and `b` have closed.
  EXPECT_FALSE(silent.ended(0));
  EXPECT_EQ(server_.state().at("streams"), 1);

  // A new stream is not silenced.
  EventStream fresh(server_.liveBase() + "/stream", it.headers());
  auto m = fresh.next();
  ASSERT_TRUE(m);
  EXPECT_EQ(m->event, "keepalive");
}

TEST_F(ServerTest, FailuresAnswerTheNextRequestsOfTheirKindOnly) {
  const auto it = server_.pairDevice(kIt);
  struct Case {
    const char* kind;
    // Prepares one request that is then made three times.
    std::function<std::function<HttpAnswer()>()> prepare;
  };
  // Each case builds one request and then sends it three times. The id or code is fixed when the
  // request is prepared, so all three sends are the same request.
  const std::vector<Case> cases = {
      {"commands",
       [&] {
         const std::string id = newCommandId();
         // The id is captured by value, so the third send repeats the same command. A `duplicate`
         // flag on its answer would mean a failed send had been judged.
         return std::function<HttpAnswer()>([this, &it, id] {
           return command(it.headers(), id, "device.pairing_create",
                          {{"code_hash", sha256Hex(id)}});
         });
       }},
      {"snapshot",
       [&] { return std::function<HttpAnswer()>([&] { return get("snapshot", it.headers()); }); }},
      {"views",
       [&] { return std::function<HttpAnswer()>([&] { return get("it", it.headers()); }); }},
      {"me", [&] { return std::function<HttpAnswer()>([&] { return me(it.token); }); }},
      {"pair",
       [&] {
         // One code for all three sends. The third one pairing shows that the failed ones used
         // nothing up.
         const std::string code = server_.issueCode().wire;
         return std::function<HttpAnswer()>([this, code] { return pair(code); });
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    const auto request = c.prepare();
    const std::string before = head();
    // Fails the next two requests of this kind with the given status, code and message.
    server_.failNext(c.kind, 2, 503, "busy", "Zkouška.");
    for (int i = 0; i < 2; ++i) {
      const HttpAnswer failed = request();
      EXPECT_EQ(failed.status, 503);
      EXPECT_EQ(failed.json(), (json{{"code", "busy"}, {"message", "Zkouška."}}));
    }
    // Other kinds go on as ever; nothing of a failed request was applied.
    EXPECT_EQ(
        std::string(c.kind) == "me" ? get("snapshot", it.headers()).status : me(it.token).status,
        200);
    EXPECT_EQ(head(), before);
    // The third goes through: a failed pairing used no code up, a failed
    // command was never judged.
    const HttpAnswer third = request();
    EXPECT_EQ(third.status, 200) << third.body;
    EXPECT_FALSE(third.json().value("duplicate", false));
  }

  // A failed stream opening maps to Retry. The next opening works.
  server_.failNext("stream", 1, 500);
  EventStream failed(server_.liveBase() + "/stream", it.headers());
  EXPECT_EQ(failed.status(), 500);
  EXPECT_EQ(verdictOf(parseRefusal(failed.refusal())), Verdict::Retry);
  EventStream works(server_.liveBase() + "/stream", it.headers());
  EXPECT_EQ(works.status(), 200);
}

TEST_F(ServerTest, DelayedAnswersTakeAtLeastTheDelay) {
  const auto it = server_.pairDevice(kIt);
  server_.delay("snapshot", 300);
  const auto started = std::chrono::steady_clock::now();
  const HttpAnswer slow = get("snapshot", it.headers());
  const auto took = std::chrono::steady_clock::now() - started;
  EXPECT_EQ(slow.status, 200);
  EXPECT_GE(took, std::chrono::milliseconds(300));

  server_.delay("snapshot", 0);
  const auto again = std::chrono::steady_clock::now();
  get("snapshot", it.headers());
  // Setting the delay to 0 removes it. A second request under 300 ms shows the delay no longer
  // applies.
  EXPECT_LT(std::chrono::steady_clock::now() - again, std::chrono::milliseconds(300));
}

TEST_F(ServerTest, ALostAnswerLeavesTheCommandAppliedAndTheResendADuplicate) {
  const auto it = server_.pairDevice(kIt);
  // Runs once answering at once and once after a delay, so a lost answer is checked both ways.
  for (const std::int64_t delayMs : {0, 200}) {
    SCOPED_TRACE(delayMs ? "after a delay" : "at once");
    server_.delay("commands", delayMs);
    server_.loseAnswers(1);
    const std::string id = newCommandId();
    const json data = {{"code_hash", sha256Hex(id)}};
    const HttpAnswer lost = command(it.headers(), id, "device.pairing_create", data);
    // Status 0 means no HTTP answer arrived. The server still applied the command, as the newest
    // event shows.
    EXPECT_EQ(lost.status, 0) << lost.body;
    const json applied = lastEvent(it);
    EXPECT_EQ(applied.at("command_id"), id);

    const HttpAnswer resent = command(it.headers(), id, "device.pairing_create", data);
    ASSERT_EQ(resent.status, 200) << resent.body;
    const auto result = parseBody<CommandResult>(resent.body);
    // The resend is marked as a duplicate and names the first send's event. No new event is added.
    EXPECT_TRUE(result.duplicate);
    EXPECT_EQ(result.id, applied.at("id"));
    EXPECT_EQ(lastEvent(it).at("id"), applied.at("id"));
  }
}

TEST_F(ServerTest, TheControlInterfaceWantsItsSecret) {
  // No secret header at all, and a wrong one. Both are refused, and the handover does not happen.
  const std::vector<Headers> wrong = {{}, {{"X-Velto-Control", "hádám"}}};
  for (const auto& headers : wrong) {
    const HttpAnswer answer =
        httpRequest("POST", server_.controlUrl() + "/control/handover", headers, "{}");
    EXPECT_EQ(answer.status, 403);
  }
  EXPECT_EQ(server_.state().at("epoch"), 1);
}

}  // namespace
