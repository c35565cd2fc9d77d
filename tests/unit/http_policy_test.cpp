#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "fakes/scripted_http.hpp"
#include "fakes/virtual_executor.hpp"
#include "platform/http.hpp"

using namespace velto::platform;
using velto::fakes::drive;
using velto::fakes::ScriptedHttp;
using velto::fakes::VirtualExecutor;

namespace {

using Why = ConnectionRefusal::Kind;

struct PolicyCase {
  std::string url;
  std::optional<Why> refused;  // nullopt: allowed
  std::string host = {};       // the host an allowed URL is sent to
};

const std::vector<PolicyCase> kPolicy = {
    // HTTPS to any host.
    {"https://hala.example.cz/api/live/pair", std::nullopt, "hala.example.cz"},
    {"https://hala.example.cz:8443/x?y=1#z", std::nullopt, "hala.example.cz"},
    {"HTTPS://Hala.Example.CZ/", std::nullopt, "Hala.Example.CZ"},
    {"https://192.168.1.20/", std::nullopt, "192.168.1.20"},
    {"https://[2001:db8::1]:8443/", std::nullopt, "2001:db8::1"},
    {"https://xn--exmple-qta.cz/", std::nullopt, "xn--exmple-qta.cz"},
    // Plain HTTP to this machine, any port.
    {"http://localhost/", std::nullopt, "localhost"},
    {"http://localhost", std::nullopt, "localhost"},
    {"http://localhost:8080/api/live/c1/stream?x=1", std::nullopt, "localhost"},
    {"http://127.0.0.1:1/", std::nullopt, "127.0.0.1"},
    {"HTTP://LOCALHOST:3000/", std::nullopt, "LOCALHOST"},
    // Plain HTTP anywhere else.
    {"http://127.0.0.2/", Why::PlainHttp},
    {"http://[::1]/", Why::PlainHttp},
    {"http://0.0.0.0:8080/", Why::PlainHttp},
    {"http://localhost.evil.example/", Why::PlainHttp},
    {"http://evil.example#@localhost/", Why::PlainHttp},
    {"http://evil.example?@localhost/", Why::PlainHttp},
    {"http://192.168.1.20:8080/", Why::PlainHttp},
    {"http://127.1/", Why::PlainHttp},
    {"http://2130706433/", Why::PlainHttp},
    {"http://0x7f.0.0.1/", Why::PlainHttp},
    {"http://localhost./", Why::PlainHttp},
    {"http://127.0.0.1./", Why::PlainHttp},
    // Other schemes.
    {"ftp://localhost/", Why::Scheme},
    {"file:///etc/passwd", Why::Scheme},
    {"data:text/plain,ahoj", Why::Scheme},
    {"ws://localhost/", Why::Scheme},
    {"wss://hala.example.cz/", Why::Scheme},
    {"javascript:alert(1)", Why::Scheme},
    {"localhost:8080", Why::Scheme},
    // Credentials never travel in a URL.
    {"http://localhost@evil.example/", Why::UserInfo},
    {"http://evil.example@localhost/", Why::UserInfo},
    {"http://localhost\\@evil.example/", Why::UserInfo},
    {"http://@localhost/", Why::UserInfo},
    {"https://user:secret@hala.example.cz/", Why::UserInfo},
    {"https://token@hala.example.cz/", Why::UserInfo},
    // Not a URL with a plain host.
    {"", Why::Malformed},
    {"localhost", Why::Malformed},
    {"//localhost/", Why::Malformed},
    {"http:///x", Why::Malformed},
    {"https://", Why::Malformed},
    {"http:localhost", Why::Malformed},
    {"http://%6cocalhost/", Why::Malformed},
    {"http://loc%61lhost/", Why::Malformed},
    {"https://%65xample.com/", Why::Malformed},
    {"http://localhost%2eevil.example/", Why::Malformed},
    {"https://[fe80::1%25eth0]/", Why::Malformed},
    {"https://exámple.cz/", Why::Malformed},
    {"http://[::1/", Why::Malformed},
    {"http://localhost:99999/", Why::Malformed},
    {" https://hala.example.cz/", Why::Malformed},
    {"https://hala.example.cz /", Why::Malformed},
    {"https://hala example.cz/", Why::Malformed},
    {"http://lo\tcalhost/", Why::Malformed},
    {"http://localhost/\r\nX-Injected: 1", Why::Malformed},
    {std::string("http://localhost\0.evil.example/", 31), Why::Malformed},
};

TEST(ConnectionPolicy, AllowsHttpsAnywhereAndPlainHttpOnlyToThisMachine) {
  for (const auto& c : kPolicy) {
    SCOPED_TRACE(c.url);
    const auto refusal = checkConnectionPolicy(c.url);
    if (refusal.has_value() != c.refused.has_value()) {
      ADD_FAILURE() << (refusal ? "refused: " + refusal->reason : "allowed");
      continue;
    }
    if (refusal) {
      EXPECT_EQ(refusal->kind, *c.refused);
      EXPECT_FALSE(refusal->reason.empty());
      continue;
    }
    const auto admitted = admitUrl(c.url);
    EXPECT_EQ(std::get<AllowedUrl>(admitted).host(), c.host);
  }
}

TEST(ConnectionPolicy, RefusalsSayWhyInCzech) {
  EXPECT_EQ(checkConnectionPolicy("http://192.168.1.20/")->reason,
            "Nešifrované spojení (http://) je dovoleno jen na localhost a 127.0.0.1.");
  EXPECT_EQ(checkConnectionPolicy("https://a:b@hala.example.cz/")->reason,
            "Adresa serveru nesmí obsahovat jméno ani heslo.");
}

// The policy sits in Http::send, in front of every implementation: the fake
// server must not even see a refused request.
TEST(ConnectionPolicy, ARefusedRequestNeverReachesTheServer) {
  struct Refused {
    HttpRequest request;
    std::string reason;
  };
  const std::vector<Refused> cases = {
      {{"GET", "http://hala.example.cz/api/live/me"},
       "Nešifrované spojení (http://) je dovoleno jen na localhost a 127.0.0.1."},
      {{"GET", "http://localhost@evil.example/"},
       "Adresa serveru nesmí obsahovat jméno ani heslo."},
      {{"GET", "https://hala.example.cz/", {{"Authorization", "Bearer x\r\nX-Evil: 1"}}, {}},
       "Požadavek nelze odeslat: obsahuje neplatnou hlavičku."},
      {{"GET", "https://hala.example.cz/", {{"Bad Name", "1"}}, {}},
       "Požadavek nelze odeslat: obsahuje neplatnou hlavičku."},
      {{"GET\r\n", "https://hala.example.cz/"},
       "Požadavek nelze odeslat: obsahuje neplatnou hlavičku."},
      {{"POST", "https://hala.example.cz/", {}, HttpBody{"text/plain\nX-Evil: 1", "{}"}},
       "Požadavek nelze odeslat: obsahuje neplatnou hlavičku."},
  };
  VirtualExecutor ex;
  ScriptedHttp http(ex);
  int handled = 0;
  http.onAny([&](const HttpRequest&) {
    ++handled;
    return ScriptedHttp::Reply::json(200, "{}");
  });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request.url);
    try {
      drive(ex, http.send(c.request));
      ADD_FAILURE() << "sent";
    } catch (const HttpError& e) {
      EXPECT_EQ(e.kind(), HttpError::Kind::Refused);
      EXPECT_EQ(e.reason(), c.reason);
    }
  }
  EXPECT_EQ(handled, 0);
  EXPECT_TRUE(http.requests().empty());

  drive(ex, http.send({"GET", "http://127.0.0.1:8080/api/live/me"}));
  EXPECT_EQ(handled, 1) << "an allowed request does reach it";
}

}  // namespace
