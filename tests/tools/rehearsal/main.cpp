// The whole-hall rehearsal: the demo competition played by a hall of
// headless devices, each a process with its own store, while the server and
// the devices meet every fault a hall meets; then the verdict against the
// same days played in calm. See tests/tools/rehearsal/README.md.
#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "device.hpp"
#include "hall.hpp"

using namespace velto::rehearsal;

namespace {

const char kUsage[] =
    "usage: velto-rehearsal [--seed N] [--rounds N] [--days 1|2] [--faults N] [--power-cut]\n"
    "                       [--weak-sync] [--work DIR] [--server BIN] [--competition FILE]\n"
    "       velto-rehearsal --demo DIR [--port N] [--pace MS]\n";

// Returns this program's own path, so the rehearsal can start it again as each device. readlink
// does not add a terminating NUL, so the string is built from the returned length. On failure it
// falls back to the bare program name.
std::string self() {
  char path[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return "velto-rehearsal";
  return std::string(path, static_cast<std::size_t>(n));
}

// Parses the arguments of a device child, starting after argv[1] ("device"). A flag whose value is
// missing falls through to the unknown-argument branch and exits with 2.
int device(int argc, char** argv) {
  DeviceOptions options;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool more = i + 1 < argc;
    if (arg == "--store" && more) {
      options.storePath = argv[++i];
    } else if (arg == "--server" && more) {
      options.server = argv[++i];
    } else if (arg == "--code" && more) {
      options.code = argv[++i];
    } else if (arg == "--disk" && more) {
      // Only the exact value "power-cut" selects power-cut mode; any other value gives plain
      // writes.
      options.disk = std::string(argv[++i]) == "power-cut" ? DiskMode::PowerCut : DiskMode::Plain;
    } else if (arg == "--weak-sync") {
      options.weakSync = true;
    } else {
      std::fprintf(stderr, "velto-rehearsal device: unknown argument %s\n", arg.c_str());
      return 2;
    }
  }
  // Both a store and a server are required; code and disk keep their defaults when absent.
  if (options.storePath.empty() || options.server.empty()) {
    std::fprintf(stderr, "velto-rehearsal device: --store and --server are needed\n");
    return 2;
  }
  return runDevice(options);
}

}  // namespace

int main(int argc, char** argv) {
  // The device dispatch comes before any rehearsal setup, so a child never parses rehearsal flags.
  if (argc > 1 && std::string(argv[1]) == "device") return device(argc, argv);
  // A device that died with orders on their way must not take the rehearsal
  // with it.
  std::signal(SIGPIPE, SIG_IGN);
  RehearsalOptions options;
  options.self = self();
  // These defaults apply unless --server or --competition replaces them.
  options.server = DEVSERVER_BIN;
  options.seed = HALL_SOURCE_DIR "/server/seeds/demo.json";
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool more = i + 1 < argc;
    if (arg == "--seed" && more) {
      // A non-numeric value parses to 0 here rather than failing. The same holds for atoi below.
      options.seedValue = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
    } else if (arg == "--rounds" && more) {
      options.rounds = std::atoi(argv[++i]);
    } else if (arg == "--days" && more) {
      options.days = std::atoi(argv[++i]);
    } else if (arg == "--faults" && more) {
      options.faultsPerKind = std::atoi(argv[++i]);
    } else if (arg == "--power-cut") {
      options.powerCut = true;
    } else if (arg == "--weak-sync") {
      options.weakSync = true;
    } else if (arg == "--work" && more) {
      options.work = argv[++i];
    } else if (arg == "--server" && more) {
      options.server = argv[++i];
    } else if (arg == "--competition" && more) {
      options.seed = argv[++i];
    } else if (arg == "--demo" && more) {
      options.demo = argv[++i];
    } else if (arg == "--port" && more) {
      options.port = std::atoi(argv[++i]);
    } else if (arg == "--pace" && more) {
      options.paceMs = std::atoi(argv[++i]);
    } else {
      std::fputs(kUsage, stderr);
      return 2;
    }
  }
  // This catches zeros from atoi: "--rounds x" gives 0 and is rejected. "--faults 0" is allowed.
  // Port and pace are not checked.
  if (options.rounds < 1 || options.days < 1 || options.days > 2 || options.faultsPerKind < 0) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  try {
    // A non-empty --demo switches the whole run to the demo; the other rehearsal options are still
    // accepted but not validated further.
    return options.demo.empty() ? runRehearsal(options) : runDemo(options);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "velto-rehearsal: %s\n", e.what());
    return 1;
  }
}
