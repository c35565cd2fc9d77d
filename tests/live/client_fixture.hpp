/*
 * Wires a LiveClient to a virtual clock, a scripted HTTP server and an in-memory key-value store,
 * so outbox tests can drive time and watch every request and write. The constructor installs
 * routes for the snapshot, stream and commands paths. Each route records the virtual time of the
 * call and reads the harness's public fields, so a test changes the server's behaviour by editing
 * those fields. make builds the client, start also loads it and spawns its run loop, and submit
 * drives one submit to completion. The helpers build snapshot, command-result and
 * server-sent-event bodies in the shapes the client parses.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "fakes/memory_kv.hpp"
#include "fakes/scripted_http.hpp"
#include "fakes/virtual_executor.hpp"
#include "live/client.hpp"

namespace velto::testing {

using nlohmann::json;
using Reply = fakes::ScriptedHttp::Reply;

// The first value of a request header, none when it was not sent.
inline std::optional<std::string> header(const platform::HttpRequest& r, const std::string& name) {
  // Names are compared exactly, case included, so a header sent as "authorization" would not match
  // "Authorization".
  for (const auto& h : r.headers)
    if (h.name == name) return h.value;
  return std::nullopt;
}

inline std::string keepaliveMsg(int64_t epoch, const std::string& id) {
  // A server-sent event named keepalive; the blank line ends the message, so the client handles it
  // as soon as it is pushed.
  return "event: keepalive\ndata: " + json{{"epoch", epoch}, {"id", id}}.dump() + "\n\n";
}

inline std::string eventMsg(int64_t epoch, int64_t seq, const std::string& commandId = "other",
                            const std::string& type = "entry.called", json data = json::object()) {
  // The id is built as "epoch:seq", so eventMsg(1, 2) carries id "1:2"; command_id is what lets
  // the client match the event to a waiting command.
  const json event = {{"id", std::to_string(epoch) + ":" + std::to_string(seq)},
                      {"epoch", epoch},
                      {"seq", seq},
                      {"type", type},
                      {"command_id", commandId},
                      {"command_type", "entry.call"},
                      {"actor", {{"kind", "device"}}},
                      {"data", data},
                      {"at", "2026-12-16T10:00:00Z"},
                      {"prev_hash", "x"}};
  // An unnamed data message, which the client reads as a log event rather than a keepalive.
  return "data: " + event.dump() + "\n\n";
}

inline Reply snapshotReply(const std::string& id, int64_t epoch) {
  return Reply::json(200, json{{"id", id},
                               {"epoch", epoch},
                               {"status", "running"},
                               {"lease_holder", "a"},
                               {"performances", json::array()}}
                              .dump());
}

inline Reply commandResult(const std::string& id, int64_t epoch) {
  // The result's id is the acknowledged position and its only event; tests that expect an ack
  // compare it with Ref{epoch, seq}.
  return Reply::json(
      200, json{{"id", id}, {"events", {id}}, {"duplicate", false}, {"epoch", epoch}}.dump());
}

// A client on the virtual clock with a scripted server and a memory store.
// By default the server is at epoch 1, its log empty, its stream open after a
// keepalive, and it accepts every command with the next seq.
struct ClientHarness {
  static constexpr const char* kBase = "/api/live/c1";

  ClientHarness() {
    // The calls below run against whatever snapshotId, serverEpoch and streamReply hold at request
    // time, not at construction.
    http.on("GET", path("snapshot"), [this](const platform::HttpRequest&) {
      times["snapshot"].push_back(ex.monotonicMs());
      return snapshotReply(snapshotId, serverEpoch);
    });
    http.on("GET", path("stream"), [this](const platform::HttpRequest&) {
      times["stream"].push_back(ex.monotonicMs());
      // A test sets streamReply to script the stream; otherwise the stream opens with one
      // keepalive at the current epoch and then stays open for pushes.
      return streamReply ? *streamReply
                         : Reply::eventStream({{keepaliveMsg(serverEpoch, snapshotId)}});
    });
    http.on("POST", path("commands"), [this](const platform::HttpRequest& request) {
      times["commands"].push_back(ex.monotonicMs());
      // The command_id is recorded before a reply is chosen, so every try, including retries,
      // appears in sentIds.
      sentIds.push_back(json::parse(request.body->text).at("command_id").get<std::string>());
      // Scripted replies are used first, one per request in order; once they run out, the default
      // acceptance below applies.
      if (!commandReplies.empty()) {
        Reply r = commandReplies.front();
        commandReplies.erase(commandReplies.begin());
        return r;
      }
      // Seqs continue after the snapshot's position: with snapshotId "1:0" the first default reply
      // is "1:1" and the next "1:2"; with "5:10" it starts at "5:11".
      nextSeq = std::max(nextSeq, shared::parseRef(snapshotId)->seq) + 1;
      return commandResult(std::to_string(serverEpoch) + ":" + std::to_string(nextSeq),
                           serverEpoch);
    });
  }

  ~ClientHarness() {
    // The spawned tasks run against the client, so they are ended before it is destroyed.
    scope.reset();
    client.reset();
  }

  static std::string path(const std::string& tail) { return std::string(kBase) + "/" + tail; }

  void make(live::ClientOptions extra = {}) {
    // These four are set on every call whatever the caller passed, so a test can only vary the
    // other options.
    extra.server = "http://localhost:8080/";
    extra.competitionId = "c1";
    extra.token = "secret";
    extra.store = &kv;
    // Defaults to "dev1", the prefix that storedOutbox and the tests' seeded keys assume.
    if (extra.keyPrefix.empty()) extra.keyPrefix = "dev1";
    client = std::make_unique<live::LiveClient>(extra, ex, http);
    subscription =
        client->subscribe([this](const live::ClientState& s) { published.push_back(s); });
  }

  void start(live::ClientOptions extra = {}) {
    make(std::move(extra));
    // load runs to completion before run is spawned; after runUntilIdle the snapshot and stream
    // requests are requests 0 and 1, and the first command is request 2.
    fakes::drive(ex, client->load());
    scope = std::make_unique<platform::TaskScope>();
    scope->spawn(client->run());
    ex.runUntilIdle();
  }

  std::optional<std::string> submit(const std::string& type = "score.submit",
                                    json data = {{"points", 850}}) {
    return fakes::drive(ex, client->submit(type, std::move(data)));
  }

  // The most recently opened stream, so pushes after a reconnect go to the live one.
  fakes::ScriptedHttp::Stream stream() { return http.streams().back(); }

  // The stored commands in key order, which is queue order.
  json storedOutbox() { return kv.valuesUnder("dev1:outbox/"); }

  live::ClientState state() const { return client->state(); }

  fakes::VirtualExecutor ex;
  fakes::ScriptedHttp http{ex};
  fakes::MemoryKV kv{ex};
  std::unique_ptr<live::LiveClient> client;
  live::Subscription subscription;
  std::unique_ptr<platform::TaskScope> scope;
  std::vector<live::ClientState> published;

  std::string snapshotId = "1:0";
  int64_t serverEpoch = 1;
  int64_t nextSeq = 0;
  std::optional<Reply> streamReply;
  std::vector<Reply> commandReplies;
  std::vector<std::string> sentIds;
  // Virtual milliseconds at which each route was called, keyed by "snapshot", "stream" and
  // "commands"; tests compare these with expected retry schedules.
  std::map<std::string, std::vector<int64_t>> times;
};

}  // namespace velto::testing
