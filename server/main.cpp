/*
 * Starts the development server: parses the command-line options, exits with 2 and the usage text
 * on a usage error or with 0 after printing help, then builds the Server, prints its listening
 * line and runs a GLib main loop until SIGINT or SIGTERM quits it. A StartError while building the
 * server exits with 1.
 */
#include <glib-unix.h>
#include <glib.h>

#include <csignal>
#include <iostream>
#include <vector>

#include "server.hpp"

namespace {

gboolean quit(gpointer loop) {
  g_main_loop_quit(static_cast<GMainLoop*>(loop));
  return G_SOURCE_REMOVE;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace velto::server;
  Options options;
  try {
    options = parseOptions(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const UsageError& e) {
    std::cerr << "velto-devserver: " << e.what() << "\n\n" << usage();
    return 2;
  }
  if (options.help) {
    std::cout << usage();
    return 0;
  }
  // A test that reads our stdout may stop reading; a write must then fail, not kill us.
  std::signal(SIGPIPE, SIG_IGN);

  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  int status = 0;
  try {
    // The server lives only inside this block, so it is destroyed once the loop stops and before
    // the loop is unreferenced.
    Server server(options);
    std::cout << server.listeningLine() << std::endl;
    g_unix_signal_add(SIGINT, quit, loop);
    g_unix_signal_add(SIGTERM, quit, loop);
    g_main_loop_run(loop);
  } catch (const StartError& e) {
    std::cerr << "velto-devserver: " << e.what() << "\n";
    status = 1;
  }
  g_main_loop_unref(loop);
  return status;
}
