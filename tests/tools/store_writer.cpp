// Writes to the real store until it is killed: a stream of increasing values
// over a few keys (every other one also under "twin-KEY", in the same write),
// several writes in flight at once, and after each completed write one line
// "key value" on stdout. The power-cut test kills it at random
// moments and checks that no acknowledged value was lost.
//
// usage: store_writer PATH FIRST
#include <glib.h>

#include <cstdint>
#include <cstdio>
#include <deque>
#include <exception>
#include <string>
#include <utility>

#include "live/store.hpp"
#include "platform/glib_executor.hpp"
#include "platform/task.hpp"

namespace {

using velto::live::SqliteStore;
using velto::platform::Task;

constexpr int64_t kKeys = 4;
constexpr std::size_t kInFlight = 6;

std::string keyOf(int64_t n) {
  return "k" + std::to_string(n % kKeys);
}

Task<void> writeForever(SqliteStore& store, int64_t first) {
  struct Write {
    int64_t n;
    Task<void> done;
  };
  std::deque<Write> inFlight;
  for (int64_t n = first;; ++n) {
    // Issued now; awaited only once the queue is deep enough. Every other
    // value goes with a twin in one write, which must land whole or not at all.
    const nlohmann::json value = {{"n", n}, {"note", "value " + std::to_string(n)}};
    if (n % 2 == 0) {
      inFlight.push_back({n, store.set(keyOf(n), value)});
    } else {
      using Change = velto::live::KV::Change;
      inFlight.push_back({n, store.write({{Change::Kind::Set, keyOf(n), value.dump()},
                                          {Change::Kind::Set, "twin-" + keyOf(n), value.dump()}})});
    }
    if (inFlight.size() < kInFlight) continue;
    Write oldest = std::move(inFlight.front());
    inFlight.pop_front();
    co_await std::move(oldest.done);
    std::printf("%s %lld\n", keyOf(oldest.n).c_str(), static_cast<long long>(oldest.n));
    std::fflush(stdout);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: store_writer PATH FIRST\n");
    return 2;
  }
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  int status = 0;
  {
    velto::platform::GlibExecutor executor;
    SqliteStore store(executor, argv[1]);
    velto::platform::TaskScope scope;
    scope.onError([&](std::exception_ptr error) {
      try {
        std::rethrow_exception(error);
      } catch (const std::exception& e) {
        std::fprintf(stderr, "store_writer: %s\n", e.what());
      }
      status = 1;
      g_main_loop_quit(loop);
    });
    scope.spawn(writeForever(store, std::stoll(argv[2])));
    g_main_loop_run(loop);
  }
  g_main_loop_unref(loop);
  return status;
}
