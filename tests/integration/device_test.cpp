// Pairing and asking who the device is against the real competition server
// stand-in over loopback, with a real SQLite store: a device paired by the
// code IT shows, a device that lost its pairing, and one the server never knew.
#include <glib.h>
#include <glib/gstdio.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "fakes/dev_server.hpp"
#include "live/client.hpp"
#include "live/device.hpp"
#include "live/store.hpp"
#include "platform/glib_executor.hpp"
#include "platform/soup_http.hpp"
#include "shared/live/pairing.hpp"

#ifndef DEVSERVER_BIN
#error "integration tests need DEVSERVER_BIN"
#endif

using namespace velto;
using nlohmann::json;

namespace {

// A device of its own: a private main loop, a real HTTP client and a store
// file in a fresh directory.
class Device {
 public:
  // Members are built in declaration order: the context becomes the thread default before the
  // executor, HTTP client and store exist, and the directory exists before the store opens its
  // file in it.
  Device()
      : executor_(context_.context),
        http_(executor_),
        store_(executor_, dir_.path + "/velto-hall.db") {}

  // Runs a task on this device's loop until it ends; a failure is rethrown.
  template <class T>
  T run(platform::Task<T> task) {
    // Both live outside the scope because the spawned coroutine writes to them through references.
    std::optional<T> value;
    std::exception_ptr error;
    {
      platform::TaskScope scope;
      scope.onError([&](std::exception_ptr e) { error = e; });
      scope.spawn([](platform::Task<T> t, std::optional<T>& out) -> platform::Task<void> {
        out.emplace(co_await std::move(t));
      }(std::move(task), value));
      // g_get_monotonic_time counts microseconds, so dividing by 1000 gives a 15 000 ms deadline
      // in real time.
      const int64_t end = g_get_monotonic_time() / 1000 + 15'000;
      while (!value && !error && g_get_monotonic_time() / 1000 < end) {
        // Blocks until a source on this device's own context is ready, rather than spinning.
        g_main_context_iteration(context_.context, TRUE);
      }
    }
    if (error) std::rethrow_exception(error);
    if (!value) throw std::runtime_error("the task did not end within 15 s");
    return std::move(*value);
  }

  // A void task is wrapped in one that returns true, since the generic run needs a value to hold
  // in its optional.
  void run(platform::Task<void> task) {
    run([](platform::Task<void> t) -> platform::Task<bool> {
      co_await std::move(t);
      co_return true;
    }(std::move(task)));
  }

  live::Identity pair(const std::string& server, const std::string& code) {
    return run(live::pair(store_, executor_, http_, server, code));
  }
  live::MeAnswer fetchMe(const live::Identity& identity) {
    return run(live::fetchMe(executor_, http_, identity));
  }

  platform::GlibExecutor& executor() { return executor_; }
  platform::SoupHttp& http() { return http_; }
  live::SqliteStore& store() { return store_; }

 private:
  // Made first and gone last: everything below runs on this context.
  struct Context {
    // Made the thread default so that GLib async work started here attaches to this context. The
    // destructor pops it before dropping the reference, in reverse order.
    Context() : context(g_main_context_new()) { g_main_context_push_thread_default(context); }
    ~Context() {
      g_main_context_pop_thread_default(context);
      g_main_context_unref(context);
    }
    GMainContext* context;
  };
  // Removed once the store has closed its file.
  struct Dir {
    // g_dir_make_tmp fills in the XXXXXX part to make a unique directory; its string is copied and
    // then freed.
    Dir() {
      gchar* made = g_dir_make_tmp("velto-device-XXXXXX", nullptr);
      path = made;
      g_free(made);
    }
    ~Dir() {
      // SQLite's WAL and shared-memory side files go with the database, because g_rmdir removes
      // only an empty directory.
      for (const char* name : {"/velto-hall.db", "/velto-hall.db-wal", "/velto-hall.db-shm"}) {
        g_remove((path + name).c_str());
      }
      g_rmdir(path.c_str());
    }
    std::string path;
  };

  // Destruction runs in reverse order: the store closes before the directory is removed, and the
  // context outlives everything that uses it.
  Context context_;
  Dir dir_;
  platform::GlibExecutor executor_;
  platform::SoupHttp http_;
  live::SqliteStore store_;
};

// Returns the PairError that attempt throws. If attempt succeeds, the test fails and an empty
// error is returned so the caller can go on checking.
live::PairError pairErrorOf(const std::function<void()>& attempt) {
  try {
    attempt();
  } catch (const live::PairError& e) {
    return e;
  }
  ADD_FAILURE() << "paired";
  return live::PairError("", "");
}

TEST(DeviceWithServer, ACodeAsAPersonTypesItPairsTheDeviceAndIsUsedUp) {
  fakes::DevServer server(fakes::devServerDefaults());
  Device device;
  const auto issued = server.issueCode();
  // The normalized form of the code a person sees must equal the form sent on the wire.
  EXPECT_EQ(shared::normalizePairingCode(issued.code), issued.wire);
  const auto qr = shared::parsePairingQr(issued.qr);
  ASSERT_TRUE(qr);
  EXPECT_EQ(shared::pairingQrText(qr->url, issued.code), issued.qr)
      << "the hall builds the pairing QR exactly as the server does";

  std::string typed = issued.code;  // "ABCD-EFGH", typed in lower case
  for (char& c : typed) c = g_ascii_tolower(c);
  // The trailing slash is added on purpose: the identity's server must still equal baseUrl without
  // it.
  const live::Identity identity =
      device.pair(server.baseUrl() + "/", shared::normalizePairingCode(typed));
  EXPECT_EQ(identity.kind, "competition");
  EXPECT_FALSE(identity.token.empty());
  EXPECT_FALSE(identity.id.empty());
  EXPECT_FALSE(identity.name.empty());
  EXPECT_EQ(identity.competition_id, server.competitionId());
  EXPECT_EQ(identity.server, server.baseUrl());
  EXPECT_EQ(device.run(live::loadIdentity(device.store())), identity) << "stored durably";

  // The same code used a second time is refused with the server's code and its own message, not
  // the generic one.
  const auto again = pairErrorOf([&] { device.pair(server.baseUrl(), issued.wire); });
  EXPECT_EQ(again.code(), "code_used");
  EXPECT_STRNE(again.what(), "Spárování se nepovedlo.") << "the server's own sentence";
  const auto unknown = pairErrorOf([&] { device.pair(server.baseUrl(), "00000000"); });
  EXPECT_EQ(unknown.code(), "unknown_code");
}

TEST(DeviceWithServer, ANonexistentServerIsNoAnswer) {
  Device device;
  // Nothing answers at this address, so pairing fails with the no-answer message and nothing is
  // stored.
  const auto error = pairErrorOf([&] { device.pair("http://127.0.0.1:9", "7KQ2M9XD"); });
  EXPECT_STREQ(error.what(), "Server neodpovídá. Zkontrolujte adresu a síť.");
  EXPECT_EQ(device.run(live::loadIdentity(device.store())), std::nullopt);
}

TEST(DeviceWithServer, APairedDeviceLearnsItsRoleReadsAsItAndIsGoneOnceRevoked) {
  fakes::DevServer server(fakes::devServerDefaults());
  Device device;
  const auto issued = server.issueCode({{"function", "it"}});
  const live::Identity identity = device.pair(server.baseUrl(), issued.wire);

  const live::MeAnswer answer = device.fetchMe(identity);
  ASSERT_EQ(answer.kind, live::MeAnswer::Kind::Ok);
  ASSERT_TRUE(answer.me);
  EXPECT_EQ(answer.me->id, identity.id);
  const auto role = live::pickRole(answer.me->roles);
  ASSERT_TRUE(role);
  EXPECT_EQ(role->function, "it");

  // The role it took reads the server's views.
  const live::Pairing pairing = live::pairingOf(identity, *role);
  device.run(live::savePairing(device.store(), pairing));
  EXPECT_EQ(device.run(live::loadPairing(device.store())), pairing);
  live::ClientOptions options;
  options.server = pairing.server;
  options.competitionId = pairing.competition_id;
  options.token = pairing.token;
  options.assignment = pairing.assignment_id;
  options.store = &device.store();
  options.keyPrefix = pairing.device_id;
  live::LiveClient client(options, device.executor(), device.http());
  device.run(client.load());
  const auto it = device.run(client.read(shared::itPath(), {}));
  ASSERT_TRUE(it);
  EXPECT_EQ(it->at("state").at("protocol"), shared::PROTOCOL_VERSION);

  // Once revoked, asking who the device is returns Gone, a read throws device_revoked, and the
  // client's connection state becomes Revoked.
  server.revoke(identity.id);
  EXPECT_EQ(device.fetchMe(identity).kind, live::MeAnswer::Kind::Gone);
  try {
    device.run(client.read(shared::itPath(), {}));
    ADD_FAILURE() << "read after revocation";
  } catch (const live::ReadError& e) {
    EXPECT_EQ(e.code(), "device_revoked");
  }
  EXPECT_EQ(client.state().connection, live::Connection::Revoked);

  // Forgetting the pairing clears it but keeps the stored identity.
  device.run(live::forgetPairing(device.store(), pairing));
  EXPECT_EQ(device.run(live::loadPairing(device.store())), std::nullopt);
  EXPECT_EQ(device.run(live::loadIdentity(device.store())), identity) << "who it was stays";
}

TEST(DeviceWithServer, ADeviceTheServerNeverKnewIsGone) {
  fakes::DevServer server(fakes::devServerDefaults());
  Device device;
  // A token the server never issued, so asking who this is must come back as Gone.
  const live::Identity stranger{"competition", "not-a-token",          "dev-99",
                                "Zařízení 99", server.competitionId(), server.baseUrl()};
  EXPECT_EQ(device.fetchMe(stranger).kind, live::MeAnswer::Kind::Gone);
}

TEST(DeviceWithServer, AServerOfAnotherProtocolSaysTheAppIsOutdated) {
  fakes::DevServer server(fakes::devServerDefaults());
  Device device;
  const live::Identity identity = device.pair(server.baseUrl(), server.issueCode().wire);
  // Only the next me request is answered with 409 protocol_mismatch; it maps to Outdated and
  // carries the server's message.
  server.failNext("me", 1, 409, std::string("protocol_mismatch"),
                  std::string("Server mluví protokolem verze 4."));
  const live::MeAnswer outdated = device.fetchMe(identity);
  EXPECT_EQ(outdated.kind, live::MeAnswer::Kind::Outdated);
  EXPECT_EQ(outdated.message, "Server mluví protokolem verze 4.");

  const live::MeAnswer next = device.fetchMe(identity);
  EXPECT_EQ(next.kind, live::MeAnswer::Kind::Ok) << "the fault was used up";
  EXPECT_TRUE(next.me->roles.empty()) << "paired without a role";
}

TEST(DeviceWithServer, AServerThatFailsIsOfflineAndAskedAgain) {
  fakes::DevServer server(fakes::devServerDefaults());
  Device device;
  const live::Identity identity = device.pair(server.baseUrl(), server.issueCode().wire);
  // A 503 maps to Offline, and since the fault covers one request, the next ask succeeds.
  server.failNext("me", 1, 503);
  EXPECT_EQ(device.fetchMe(identity).kind, live::MeAnswer::Kind::Offline);
  EXPECT_EQ(device.fetchMe(identity).kind, live::MeAnswer::Kind::Ok);
}

}  // namespace
