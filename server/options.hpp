#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace velto::server {

// A command line that cannot run; what() is the sentence for stderr.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct Options {
  std::string host = "127.0.0.1";  // where devices reach the live endpoints
  int port = 8787;                 // 0: any free port
  int controlPort = 0;             // always on loopback; 0: any free port
  std::string dataDir;
  // The competitions to run; the first is the one the control interface acts
  // on unless a request names another.
  std::vector<std::string> seedPaths;
  std::int64_t keepaliveMs = 5000;
  std::string instance = "hala";  // the lease holder the snapshot and IT view name
  bool help = false;
};

Options parseOptions(const std::vector<std::string>& args);

std::string usage();

}  // namespace velto::server
