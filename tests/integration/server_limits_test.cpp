// The competition server stand-in against hostile requests over real HTTP:
// each is answered with a clear 4xx and the server goes on serving; a stream
// whose device hung up is let go at once; its log is private to its owner.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "fakes/dev_server.hpp"

namespace {

using nlohmann::json;
using velto::fakes::DevServer;
using velto::fakes::Headers;
using velto::fakes::HttpAnswer;
using velto::fakes::httpRequest;

// For example, nested(3) gives "[[[0]]]": the body is 2 × levels + 1 bytes long.
std::string nested(int levels, const std::string& inner = "0") {
  return std::string(static_cast<std::size_t>(levels), '[') + inner +
         std::string(static_cast<std::size_t>(levels), ']');
}

// Every envelope built here shares this one command_id. Only the data and the type vary.
std::string envelope(const std::string& data, const std::string& type = "device.pairing_create") {
  return R"({"command_id":"8a4c2f0e-6a51-4f6e-9d3b-2b7f0c1d9e11","type":")" + type +
         R"(","data":)" + data + "}";
}

// What httpRequest cannot send: a request written byte for byte. Gives the
// answer's status, or 0 when the server dropped the line without one.
int rawStatus(int port, const std::string& head, const std::string& body = {}) {
  // Ten-second send and receive timeouts keep a silent server from hanging the test.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  timeval limit{10, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int status = 0;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    const std::string request = head + body;
    std::size_t sent = 0;
    while (sent < request.size()) {
      // MSG_NOSIGNAL turns a peer that has closed into an error return instead of a SIGPIPE that
      // would end the test process. A failed send stops the loop, and the code still reads
      // whatever answer arrived.
      const ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) break;
      sent += static_cast<std::size_t>(n);
    }
    char answer[64] = {};
    // Only the first read is used, at most 63 bytes, and it is NUL-terminated because the buffer
    // is zeroed. In "HTTP/1.1 413 …" the code starts at offset 9, so atoi gives 413. Fewer than 13
    // bytes read leaves status at 0.
    if (::recv(fd, answer, sizeof answer - 1, 0) > 12) status = std::atoi(answer + 9);
  }
  ::close(fd);
  return status;
}

int portOf(const std::string& baseUrl) {
  return std::stoi(baseUrl.substr(baseUrl.rfind(':') + 1));
}

// Splits the body into 64 KiB chunks. Each chunk is its size in hex, CRLF, the data and CRLF
// again, and a zero-size chunk ends the body. A full piece is written as "10000".
std::string chunked(const std::string& body) {
  std::string out;
  const std::size_t piece = 64 * 1024;
  char size[32];
  for (std::size_t at = 0; at < body.size(); at += piece) {
    const std::size_t n = std::min(piece, body.size() - at);
    std::snprintf(size, sizeof size, "%zx\r\n", n);
    out += size + body.substr(at, n) + "\r\n";
  }
  return out + "0\r\n\r\n";
}

class ServerLimits : public ::testing::Test {
 protected:
  // Each test pairs one IT device, whose headers every helper request carries.
  ServerLimits() : server_(velto::fakes::devServerDefaults()) {
    device_ = server_.pairDevice({{"function", "it"}});
  }

  HttpAnswer command(const std::string& body, Headers extra = {}) {
    Headers headers = device_.headers();
    headers.emplace_back("Content-Type", "application/json");
    // Extra headers come after the device's headers and Content-Type.
    headers.insert(headers.end(), extra.begin(), extra.end());
    return httpRequest("POST", server_.liveBase() + "/commands", headers, body);
  }

  // The server still answers a device as before.
  void expectServing(const std::string& after) {
    // A snapshot read is the liveness probe: a 200 here means the server survived.
    const HttpAnswer snapshot =
        httpRequest("GET", server_.liveBase() + "/snapshot", device_.headers());
    EXPECT_EQ(snapshot.status, 200) << "after " << after << ": " << snapshot.error;
  }

  DevServer server_;
  DevServer::Device device_;
};

TEST_F(ServerLimits, EveryHostileBodyIsAnsweredWithAClear4xxAndTheServerKeepsServing) {
  struct Case {
    const char* name;
    std::string path;  // under the competition, or "pair"
    std::string body;
    Headers headers;
    int status;
    // A null code means only the status and the presence of a message are checked.
    const char* code;
  };
  const std::string tenMegabytes = R"({"code":")" + std::string(10 << 20, 'A') + R"("})";
  // The 80 000-level body is about 160 KB and is expected to be refused for its size (413). The
  // 100-level bodies are small enough to be parsed and are refused for depth (400).
  const std::vector<Case> cases = {
      {"a command's data 80 000 levels deep",
       "commands",
       envelope(nested(80'000)),
       {},
       413,
       "body_too_large"},
      {"a command's data 100 levels deep",
       "commands",
       envelope(nested(100)),
       {},
       400,
       "bad_request"},
      {"a command 65 levels deep as a whole", "commands", nested(65), {}, 400, "bad_request"},
      {"a pairing 100 levels deep",
       "pair",
       R"({"code":)" + nested(100) + "}",
       {},
       400,
       "bad_request"},
      {"a 10 MB command",
       "commands",
       envelope(json(std::string(10 << 20, 'a')).dump()),
       {},
       413,
       "body_too_large"},
      {"a 10 MB pairing", "pair", tenMegabytes, {}, 413, "body_too_large"},
      {"a command that is an array", "commands", "[1,2]", {}, 400, "bad_request"},
      {"a command that is no JSON", "commands", "{\"command_id\":", {}, 400, "bad_request"},
      {"a command_id that is a number",
       "commands",
       R"({"command_id":5,"type":"device.pairing_create","data":{}})",
       {},
       400,
       "bad_request"},
      {"a type that is a list",
       "commands",
       R"({"command_id":"8a4c2f0e-6a51-4f6e-9d3b-2b7f0c1d9e12","type":["x"],"data":{}})",
       {},
       400,
       "bad_request"},
      {"a code_hash that is a number",
       "commands",
       R"({"command_id":"8a4c2f0e-6a51-4f6e-9d3b-2b7f0c1d9e13","type":"device.pairing_create",)"
       R"("data":{"code_hash":7}})",
       {},
       422,
       nullptr},
      {"a pairing whose code is a list",
       "pair",
       R"({"code":[1],"protocol":3})",
       {},
       400,
       "bad_request"},
      {"a header of 20 KiB",
       "commands",
       envelope("{}"),
       {{"X-Filler", std::string(20 << 10, 'x')}},
       431,
       "headers_too_large"},
      {"500 headers", "commands", envelope("{}"),
       [] {
         // 500 short headers, each about 38 bytes with its name. They must fail on their number or
         // total size, since no single one is large.
         Headers many;
         for (int i = 0; i < 500; ++i)
           many.emplace_back("X-H" + std::to_string(i), "12345678901234567890123456789");
         return many;
       }(),
       431, "headers_too_large"},
  };
  // A liveness check after each case pins any crash to the case that caused it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HttpAnswer answer;
    if (c.path == "pair") {
      Headers headers = c.headers;
      headers.emplace_back("Content-Type", "application/json");
      answer = httpRequest("POST", server_.baseUrl() + "/api/live/pair", headers, c.body);
    } else {
      answer = command(c.body, c.headers);
    }
    EXPECT_EQ(answer.status, c.status) << answer.error << answer.body.substr(0, 200);
    // ASSERT before calling value(), because nlohmann's value() throws on anything but an object.
    ASSERT_TRUE(answer.json().is_object()) << answer.body.substr(0, 200);
    if (c.code) EXPECT_EQ(answer.json().value("code", ""), c.code);
    EXPECT_FALSE(answer.json().value("message", "").empty()) << "a Czech sentence for people";
    expectServing(c.name);
  }
}

TEST_F(ServerLimits, BodiesWithoutALengthAndHeadersPastLibsoupsOwnLimit) {
  // Chunked bodies and headers past the library's limit cannot be sent through httpRequest, so
  // these requests are written by hand.
  const int port = portOf(server_.baseUrl());
  std::string head = "POST /api/live/" + server_.competitionId() +
                     "/commands HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n";
  // Adds the device's own headers, so authentication passes and any refusal comes from the body or
  // the headers.
  for (const auto& [name, value] : device_.headers()) head += name + ": " + value + "\r\n";

  EXPECT_EQ(rawStatus(port, head + "Transfer-Encoding: chunked\r\n\r\n",
                      chunked(envelope(json(std::string(10 << 20, 'a')).dump()))),
            413)
      << "a 10 MB body sent in chunks";
  expectServing("a chunked 10 MB body");
  EXPECT_EQ(
      rawStatus(port, head + "Transfer-Encoding: chunked\r\n\r\n", chunked(envelope(nested(100)))),
      400)
      << "a deep body sent in chunks";
  expectServing("a chunked deep body");
  // Above 64 KiB of headers libsoup drops the line before anything of ours
  // sees the request: no answer, and the server goes on.
  EXPECT_EQ(rawStatus(port, head + "X-Filler: " + std::string(100 << 10, 'x') + "\r\n\r\n"), 0);
  expectServing("100 KiB of headers");
}

TEST_F(ServerLimits, ARefusedCommandKeepsItsDataInTheLogOnlyWhileSmall) {
  // A JSON string of 20 KiB of 'a' dumps to 20 480 + 2 quote bytes. That is the data_bytes
  // expected below.
  const std::string large = json(std::string(20 << 10, 'a')).dump();
  EXPECT_EQ(command(R"({"command_id":"8a4c2f0e-6a51-4f6e-9d3b-2b7f0c1d9e21","type":"no.such",)"
                    R"("data":{"note":"small"}})")
                .status,
            422);
  EXPECT_EQ(command(R"({"command_id":"8a4c2f0e-6a51-4f6e-9d3b-2b7f0c1d9e22","type":"no.such",)"
                    R"("data":)" +
                    large + "}")
                .status,
            422);
  const HttpAnswer page = httpRequest(
      "GET", server_.liveBase() + "/events?limit=50&type=command.refused", device_.headers());
  ASSERT_EQ(page.status, 200) << page.body;
  const json events = page.json().at("events");
  ASSERT_EQ(events.size(), 2u);
  json small;
  json big;
  // The two refused commands are told apart by command_id. The one that does not match is the
  // large one.
  for (const auto& e : events) {
    const json& c = e.at("data").at("command");
    (c.at("command_id") == "8a4c2f0e-6a51-4f6e-9d3b-2b7f0c1d9e21" ? small : big) = c;
  }
  EXPECT_EQ(small.at("data"), (json{{"note", "small"}}));
  EXPECT_FALSE(big.contains("data"));
  EXPECT_EQ(big.at("data_bytes"), large.size());
  EXPECT_EQ(big.at("type"), "no.such");
  // The large data is replaced by its byte count, so the whole page stays below 8 000 bytes.
  EXPECT_LT(page.body.size(), 8'000u);
}

// A stream's device that hangs up is let go at once, not at the next
// keepalive (a minute away here), nor never when the stream is silenced.
TEST(ServerStreams, AStreamWhoseDeviceHungUpIsLetGoAtOnce) {
  for (const std::string mode : {"open", "stale", "silenced"}) {
    SCOPED_TRACE(mode);
    DevServer server(velto::fakes::devServerDefaults(60'000));
    const auto device = server.pairDevice({{"function", "it"}});
    {
      velto::fakes::EventStream stream(server.liveBase() + "/stream", device.headers());
      ASSERT_EQ(stream.status(), 200);
      ASSERT_TRUE(stream.next()) << "the opening keepalive";
      ASSERT_EQ(server.state().at("streams"), 1);
      if (mode == "stale") server.setStale(true);
      if (mode == "silenced") server.silenceStreams();
    }
    // Polls every 20 ms for up to 5 s, far less than the keepalive interval, so only a prompt
    // release passes.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (server.state().at("streams") != 0 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(server.state().at("streams"), 0);
  }
}

TEST(ServerFiles, TheLogAndTheFleetAreReadableByTheirOwnerOnly) {
  DevServer server(velto::fakes::devServerDefaults());
  server.pairDevice();  // something written, so the WAL is there
  // The database, its WAL and shared-memory files, and the fleet database must each be mode 0600.
  // Masking with 0777 keeps only the permission bits.
  for (const std::string& path :
       {server.databasePath(), server.databasePath() + "-wal", server.databasePath() + "-shm",
        server.dataDir() + "/fleet.sqlite"}) {
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0) << path;
    EXPECT_EQ(info.st_mode & 0777, 0600u) << path;
  }
}

}  // namespace
