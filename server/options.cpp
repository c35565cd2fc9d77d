/*
 * Turns the command line into Options, one flag at a time: each takes its value from the next
 * argument or after "=", --seed may repeat, and ports, keepalive and instance names fall back to
 * the Options defaults. Any failure is a UsageError. --help skips the checks for required flags.
 */
#include "options.hpp"

#include <charconv>

namespace velto::server {

namespace {

// from_chars must consume the whole text and the value lie in min to max inclusive: "80x", "" and,
// for a port, "70000" all fail.
std::int64_t number(const std::string& flag, const std::string& text, std::int64_t min,
                    std::int64_t max) {
  std::int64_t value = 0;
  const auto* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end || value < min || value > max) {
    throw UsageError(flag + " takes a number from " + std::to_string(min) + " to " +
                     std::to_string(max) + ", not \"" + text + "\"");
  }
  return value;
}

}  // namespace

Options parseOptions(const std::vector<std::string>& args) {
  Options options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string flag = args[i];
    std::string value;
    bool inline_ = false;
    // Only a "--" flag is split at its first "=", so "--port=0" works while "-h=x" is an unknown
    // argument.
    if (auto eq = flag.find('='); flag.rfind("--", 0) == 0 && eq != std::string::npos) {
      value = flag.substr(eq + 1);
      flag = flag.substr(0, eq);
      inline_ = true;
    }
    if (flag == "-h" || flag == "--help") {
      options.help = true;
      continue;
    }
    // Takes the next argument by advancing i, so a value is never read again as a flag.
    auto take = [&]() -> std::string {
      if (inline_) return value;
      if (i + 1 >= args.size()) throw UsageError(flag + " needs a value");
      return args[++i];
    };
    if (flag == "--port") {
      options.port = static_cast<int>(number(flag, take(), 0, 65535));
    } else if (flag == "--control-port") {
      options.controlPort = static_cast<int>(number(flag, take(), 0, 65535));
    } else if (flag == "--host") {
      options.host = take();
    } else if (flag == "--data") {
      options.dataDir = take();
    } else if (flag == "--seed") {
      options.seedPaths.push_back(take());
    } else if (flag == "--keepalive-ms") {
      options.keepaliveMs = number(flag, take(), 10, 600'000);
    } else if (flag == "--instance") {
      options.instance = take();
    } else {
      // The message quotes the argument as typed, including any "=value".
      throw UsageError("unknown argument \"" + args[i] + "\"");
    }
  }
  // Help returns before the --data and --seed checks, so "--help" alone succeeds; an unknown flag
  // anywhere still throws.
  if (options.help) return options;
  if (options.dataDir.empty()) throw UsageError("--data DIR is required");
  if (options.seedPaths.empty()) throw UsageError("--seed FILE is required");
  return options;
}

// The defaults named here must match the initializers in Options.
std::string usage() {
  return "usage: velto-devserver --data DIR --seed FILE [--seed FILE ...] [options]\n"
         "\n"
         "  --data DIR           the log and state (SQLite) and control.json live here\n"
         "  --seed FILE          a competition to run (JSON, see server/README.md); given\n"
         "                       again, one more competition the fleet's tablets serve\n"
         "  --port N             live endpoints' port (default 8787; 0 picks a free one)\n"
         "  --host ADDR          address of the live endpoints (default 127.0.0.1)\n"
         "  --control-port N     control interface's port on 127.0.0.1 (default 0: free)\n"
         "  --keepalive-ms N     stream keepalive interval (default 5000)\n"
         "  --instance NAME      the lease holder this instance names (default \"hala\")\n"
         "\n"
         "On start it prints one line: listening HOST:PORT control 127.0.0.1:PORT\n";
}

}  // namespace velto::server
