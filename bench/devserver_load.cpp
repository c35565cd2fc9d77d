// Load on velto-devserver: 20 devices at once, each sending 500 commands one
// after another the way the live client does, resending whatever lost its
// answer and repeating some on purpose. Afterwards the log must hold every
// command exactly once, with no gap in seq and the hash chain intact. With
// `streams`, that many devices also follow the log on their event streams
// meanwhile, as a hall's devices do, and each must reach its end.
//
//   devserver_load [devices] [commands per device] [streams]

#include <glib.h>
#include <libsoup/soup.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "fakes/dev_server.hpp"
#include "shared/live/protocol.hpp"

using namespace velto;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

namespace {

struct DeviceRun {
  std::vector<double> latenciesMs;  // one per request
  std::vector<std::string> commandIds;
  int requests = 0;
  int lost = 0;
  int wrong = 0;  // answers that broke a promise
};

void runDevice(const std::string& base, const fakes::DevServer::Device& device, int commands,
               DeviceRun& run) {
  fakes::HttpSession session(30'000, true);
  for (int i = 0; i < commands; ++i) {
    const std::string id = shared::newCommandId();
    // One in four is refused (its domain comes later): a refusal must be
    // logged exactly once as well.
    const bool refused = i % 4 == 3;
    const json body = {
        {"command_id", id},
        {"type", refused ? "score.submit" : "device.pairing_create"},
        {"data", refused ? json::object() : json{{"code_hash", fakes::sha256Hex(id)}}}};
    const int sends = i % 5 == 0 ? 2 : 1;  // a resend after the answer, as after a restart
    std::string firstAnswer;
    for (int s = 0; s < sends; ++s) {
      fakes::HttpAnswer answer;
      do {
        const auto started = Clock::now();
        answer = session.request("POST", base + "/commands", device.headers(), body.dump());
        run.latenciesMs.push_back(
            std::chrono::duration<double, std::milli>(Clock::now() - started).count());
        ++run.requests;
        if (answer.status == 0) ++run.lost;
      } while (answer.status == 0);
      const json a = answer.json();
      if (answer.status != (refused ? 422 : 200)) ++run.wrong;
      if (s == 0) {
        firstAnswer = refused ? a.value("code", "") : a.value("id", "");
      } else if (!a.value("duplicate", false) ||
                 firstAnswer != (refused ? a.value("code", "") : a.value("id", ""))) {
        ++run.wrong;
      }
    }
    run.commandIds.push_back(id);
  }
}

double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const auto rank = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
  return values[std::min(rank, values.size() - 1)];
}

}  // namespace

int main(int argc, char** argv) {
  const int devices = argc > 1 ? std::atoi(argv[1]) : 20;
  const int commands = argc > 2 ? std::atoi(argv[2]) : 500;
  const int following = argc > 3 ? std::min(std::atoi(argv[3]), devices) : 0;

  fakes::DevServerOptions options;
  options.binary = DEVSERVER_BIN;
  options.seed = HALL_SOURCE_DIR "/server/seeds/demo.json";
  fakes::DevServer server(options);
  std::vector<fakes::DevServer::Device> paired;
  for (int d = 0; d < devices; ++d) paired.push_back(server.pairDevice({{"function", "it"}}));
  const std::int64_t seqBefore =
      shared::parseRef(server.state().at("head").get<std::string>())->seq;
  // Some answers go missing after their command was applied; the devices
  // find out only by resending.
  server.loseAnswers(devices * commands / 100);
  std::vector<std::unique_ptr<fakes::EventStream>> streams;
  for (int d = 0; d < following; ++d) {
    streams.push_back(std::make_unique<fakes::EventStream>(
        server.liveBase() + "/stream", paired[static_cast<std::size_t>(d)].headers()));
  }

  std::vector<DeviceRun> runs(static_cast<std::size_t>(devices));
  std::vector<std::thread> threads;
  const auto started = Clock::now();
  for (int d = 0; d < devices; ++d) {
    threads.emplace_back(runDevice, server.liveBase(),
                         std::cref(paired[static_cast<std::size_t>(d)]), commands,
                         std::ref(runs[static_cast<std::size_t>(d)]));
  }
  for (auto& t : threads) t.join();
  const double seconds = std::chrono::duration<double>(Clock::now() - started).count();

  std::vector<double> latencies;
  int requests = 0, lost = 0, wrong = 0;
  std::map<std::string, int> expected;
  for (const auto& run : runs) {
    latencies.insert(latencies.end(), run.latenciesMs.begin(), run.latenciesMs.end());
    requests += run.requests;
    lost += run.lost;
    wrong += run.wrong;
    for (const auto& id : run.commandIds) expected[id] = 0;
  }

  // The whole log, newest first, as IT reads it.
  std::vector<json> events;
  std::int64_t before = 0;
  do {
    std::string query = "/events?limit=200";
    if (before) query += "&before=" + std::to_string(before);
    const json page =
        fakes::httpRequest("GET", server.liveBase() + query, paired[0].headers()).json();
    for (const auto& e : page.at("events")) events.push_back(e);
    before = page.at("before");
  } while (before != 0);

  int unknown = 0, broken = 0, gaps = 0;
  std::int64_t expectSeq = static_cast<std::int64_t>(events.size());
  for (const auto& e : events) {
    if (e.at("seq") != expectSeq--) ++gaps;
    if (!e.at("chain_ok")) ++broken;
    if (e.at("seq") <= seqBefore) continue;
    auto it = expected.find(e.at("command_id"));
    if (it == expected.end()) {
      ++unknown;
    } else {
      ++it->second;
    }
  }
  int notOnce = 0;
  for (const auto& [id, count] : expected) notOnce += count == 1 ? 0 : 1;
  // Every stream reaches the newest event.
  int behind = 0;
  const std::string newest = events.empty() ? "" : events.front().at("id").get<std::string>();
  for (auto& stream : streams) {
    const auto last = stream->nextWhere(
        [&](const live::SseMessage& m) { return m.event.empty() && m.id == newest; }, 30'000);
    if (!last) ++behind;
  }

  const int total = devices * commands;
  std::printf("devices %d, commands %d, requests %d (answers lost %d), streams %d\n", devices,
              total, requests, lost, following);
  std::printf("%.0f commands/s, %.0f requests/s over %.2f s\n", total / seconds, requests / seconds,
              seconds);
  std::printf("request latency: p50 %.2f ms, p99 %.2f ms (goal at most 20), max %.2f ms\n",
              percentile(latencies, 0.5), percentile(latencies, 0.99), percentile(latencies, 1.0));
  std::printf(
      "log: %zu events; commands not logged exactly once %d, foreign %d, seq gaps %d, "
      "broken links %d, broken promises %d, streams behind %d\n",
      events.size(), notOnce, unknown, gaps, broken, wrong, behind);
  const bool ok = notOnce == 0 && unknown == 0 && gaps == 0 && broken == 0 && wrong == 0 &&
                  behind == 0 && events.size() == static_cast<std::size_t>(seqBefore + total);
  std::printf("%s\n", ok ? "OK" : "FAILED");
  return ok ? 0 : 1;
}
