#pragma once

#include <string>

#include "disk.hpp"

namespace velto::rehearsal {

// One hall device without a screen, as its own process: the real store in
// `storePath` (on the rehearsal's disk), paired by `code` the first time,
// waiting for its role as the wait screen does, then one LiveClient for that
// role. It takes its orders on standard input, one a line:
//   submit TYPE DATA   the screen's command, DATA as JSON, through submit
//   disk fail | disk ok   its store unwritable, or writable again
//   quit               stops the client and leaves
// and reports on standard output:
//   paired DEVICE, then ready DEVICE N ID… (the N commands its outbox held
//   at start); submitted ID | unstored REASON | nothing (it no longer
//   sends); confirmed ID (the log showed it) | refused ID CODE; revoked (its
//   role went elsewhere: the outbox was wiped); bye.
struct DeviceOptions {
  std::string storePath;
  std::string server;
  std::string code;  // used only while the store holds no identity
  DiskMode disk = DiskMode::Plain;
  bool weakSync = false;
};

int runDevice(const DeviceOptions& options);

}  // namespace velto::rehearsal
