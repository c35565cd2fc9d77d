// One hall device without a screen: a live client on a real store, sending to
// a real server. It prints "pid P" first, then submits commands numbered
// FIRST, FIRST+1, ... and prints "submitted N ID" once a submit has completed
// as stored, or "failed N" once it has completed as not taken; it goes on
// with the next number either way, as a person would type again. With COUNT 0
// it submits nothing and prints "drained" once its outbox is empty. The kill
// tests stop it with SIGKILL at random moments.
//
// usage: client_runner SERVER COMPETITION TOKEN ASSIGNMENT DEVICE STORE FIRST COUNT
#include <glib.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <string>

#include "live/client.hpp"
#include "live/store.hpp"
#include "platform/async.hpp"
#include "platform/glib_executor.hpp"
#include "platform/soup_http.hpp"

using namespace velto;

namespace {

std::string codeHash(long long n) {
  gchar* hex = g_compute_checksum_for_string(G_CHECKSUM_SHA256, std::to_string(n).c_str(), -1);
  std::string out = hex;
  g_free(hex);
  return out;
}

platform::Task<void> submitAll(platform::Executor& executor, live::LiveClient& client,
                               long long first, long long count, GMainLoop* loop) {
  while (true) {
    try {
      co_await client.load();
      break;
    } catch (const live::StoreError&) {
    }
    co_await platform::sleep(executor, 100);
  }
  platform::TaskScope running;
  running.spawn(client.run());
  for (long long n = first; n < first + count; ++n) {
    try {
      const auto id = co_await client.submit("device.pairing_create", {{"code_hash", codeHash(n)}});
      std::printf("submitted %lld %s\n", n, id.value_or("").c_str());
    } catch (const live::StoreError&) {
      std::printf("failed %lld\n", n);
    }
    std::fflush(stdout);
    // A judge types: the sender is often busy when the next command comes.
    co_await platform::sleep(executor, n % 3 == 0 ? 5 : 0);
  }
  if (count == 0) {
    while (!client.state().outbox.empty()) co_await platform::sleep(executor, 20);
    std::printf("drained\n");
    std::fflush(stdout);
    client.stop();
    g_main_loop_quit(loop);
  }
  // Otherwise keep sending until killed.
  co_await platform::sleep(executor, 3'600'000);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 9) {
    std::fprintf(stderr,
                 "usage: client_runner SERVER COMPETITION TOKEN ASSIGNMENT DEVICE STORE FIRST "
                 "COUNT\n");
    return 2;
  }
  std::printf("pid %d\n", static_cast<int>(getpid()));
  std::fflush(stdout);
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  int status = 0;
  {
    platform::GlibExecutor executor;
    platform::SoupHttp http(executor);
    live::SqliteStore store(executor, argv[6]);
    live::ClientOptions options;
    options.server = argv[1];
    options.competitionId = argv[2];
    options.token = argv[3];
    if (*argv[4]) options.assignment = argv[4];
    options.store = &store;
    options.keyPrefix = argv[5];
    options.backoffMs = {20, 200};
    options.silenceMs = 2'000;
    options.requestTimeoutMs = 2'000;
    live::LiveClient client(options, executor, http);
    platform::TaskScope scope;
    scope.onError([&](std::exception_ptr error) {
      try {
        std::rethrow_exception(error);
      } catch (const std::exception& e) {
        std::fprintf(stderr, "client_runner: %s\n", e.what());
      }
      status = 1;
      g_main_loop_quit(loop);
    });
    scope.spawn(submitAll(executor, client, std::stoll(argv[7]), std::stoll(argv[8]), loop));
    g_main_loop_run(loop);
  }
  g_main_loop_unref(loop);
  return status;
}
