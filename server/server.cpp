/*
 * Builds the running server from its Options: every seed is loaded and checked first, then a
 * private data directory is prepared, the fleet database and one log per competition are opened,
 * and each competition is wired to its stream hub and to the hall. Two libsoup servers are then
 * bound, one for the live endpoints on the given host and one for the control interface on
 * loopback, and the APIs are attached to them. The control file is written last, with both ports
 * and a fresh secret. Every failure along the way surfaces as a StartError.
 */
#include "server.hpp"

#include <fcntl.h>
#include <glib/gstdio.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "crypto.hpp"

namespace velto::server {

namespace {

// Reads back the port the server actually listens on, which is the one the kernel picked when port
// 0 was asked for; with no URIs it returns 0, and the URI list and its entries are freed here.
int portOf(SoupServer* server) {
  GSList* uris = soup_server_get_uris(server);
  const int port = uris ? g_uri_get_port(static_cast<GUri*>(uris->data)) : 0;
  g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
  return port;
}

// Builds the listening socket by hand rather than through libsoup so that the backlog and
// TCP_NODELAY can be set before listening; every failure throws a StartError that names the
// endpoint, host and port.
void listen(SoupServer* server, const std::string& host, int port, const char* what) {
  auto fail = [&](const std::string& reason) {
    throw StartError(std::string("cannot listen for ") + what + " on " + host + ":" +
                     std::to_string(port) + ": " + reason);
  };
  // Only a numeric address literal parses here, so a hostname such as "localhost" fails with "not
  // an IP address".
  GInetAddress* address = g_inet_address_new_from_string(host.c_str());
  if (!address) fail("not an IP address");
  GError* error = nullptr;
  GSocket* socket = g_socket_new(g_inet_address_get_family(address), G_SOCKET_TYPE_STREAM,
                                 G_SOCKET_PROTOCOL_TCP, &error);
  // The socket address is built even when the socket failed, so that the single unref below covers
  // every path.
  GSocketAddress* where = g_inet_socket_address_new(address, static_cast<guint16>(port));
  g_object_unref(address);
  bool ok = socket != nullptr;
  if (ok) {
    // GLib's default backlog of 10 drops the connections of a hall full of
    // devices starting at once, and each retries a second later.
    g_socket_set_listen_backlog(socket, 128);
    // Answers go out whole at once: without this an answer written in two
    // pieces waits for the client's delayed acknowledgement (Linux hands the
    // option on to every accepted connection).
    g_socket_set_option(socket, IPPROTO_TCP, TCP_NODELAY, 1, nullptr);
    // Bind, listen and hand-over run as a chain that stops at the first failure, leaving that
    // call's error in error; TRUE allows reuse of the address, so a restart can bind a port whose
    // old connections are still closing.
    ok = g_socket_bind(socket, where, TRUE, &error) && g_socket_listen(socket, &error) &&
         soup_server_listen_socket(server, socket, static_cast<SoupServerListenOptions>(0), &error);
  }
  g_object_unref(where);
  if (socket) g_object_unref(socket);
  if (!ok) {
    // Covers a failure that left no GError, so fail always gets a reason.
    const std::string reason = error ? error->message : "unknown error";
    g_clear_error(&error);
    fail(reason);
  }
}

// Creates the directory and any missing parents as 0700 (a directory that already exists keeps its
// mode), then requires it to be a directory that can be written and searched, because the logs,
// the fleet and the control file are all created inside it.
std::string dataDirOf(const std::string& dir) {
  if (g_mkdir_with_parents(dir.c_str(), 0700) != 0) {
    throw StartError("cannot create the data directory " + dir + ": " + std::strerror(errno));
  }
  if (!g_file_test(dir.c_str(), G_FILE_TEST_IS_DIR)) {
    throw StartError("the data directory " + dir + " is not a directory");
  }
  if (g_access(dir.c_str(), W_OK | X_OK) != 0) {
    throw StartError("the data directory " + dir + " is not writable");
  }
  return dir;
}

// The logs and the fleet hold token hashes: each file is made 0600 before
// SQLite opens it, and SQLite gives its -wal and -shm the same mode.
void createPrivately(const std::string& path) {
  // O_EXCL creates the file only when it is absent; EEXIST counts as success, so an existing log
  // keeps its contents and its mode untouched.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd >= 0) {
    ::close(fd);
  } else if (errno != EEXIST) {
    throw StartError("cannot create " + path + ": " + std::strerror(errno));
  }
}

}  // namespace

Server::Server(const Options& options) : options_(options) {
  std::vector<Seed> seeds;
  // All seeds are loaded and checked before the data directory is touched, so a bad seed stops the
  // start before any file is created.
  for (const auto& path : options.seedPaths) {
    try {
      seeds.push_back(loadSeed(path));
    } catch (const SeedError& e) {
      throw StartError(std::string("bad seed: ") + e.what());
    }
    // Each new seed is compared with the ones before it; the third seed, for example, is checked
    // against indexes 0 and 1. The id also names the log file, so two seeds with one id would
    // share one log.
    for (std::size_t i = 0; i + 1 < seeds.size(); ++i) {
      if (seeds[i].competitionId == seeds.back().competitionId) {
        throw StartError("two seeds hold competition \"" + seeds.back().competitionId + "\"");
      }
    }
  }
  const std::string dir = dataDirOf(options.dataDir);
  const std::string fleetPath = dir + "/fleet.sqlite";
  createPrivately(fleetPath);
  try {
    fleet_ = std::make_unique<Fleet>(fleetPath);
  } catch (const platform::SqliteError& e) {
    throw StartError("cannot open the fleet " + fleetPath + ": " + e.what());
  }
  std::vector<Hall::Entry> entries;
  for (auto& seed : seeds) {
    const std::string dbPath = dir + "/" + seed.competitionId + ".sqlite";
    createPrivately(dbPath);
    try {
      // The seed is moved into the Competition, which can still reject it with a SeedError; that
      // message is passed on as it stands.
      competitions_.push_back(
          std::make_unique<Competition>(std::move(seed), dbPath, options.instance));
    } catch (const platform::SqliteError& e) {
      throw StartError("cannot open the log " + dbPath + ": " + e.what());
    } catch (const SeedError& e) {
      throw StartError(e.what());
    }
    // The objects live behind unique_ptrs, so the raw pointers handed out here stay valid while
    // the vectors grow. Each competition reports to its own hub, and the hall sees each
    // competition paired with its hub.
    Competition& competition = *competitions_.back();
    competition.setFleet(fleet_.get());
    streams_.push_back(std::make_unique<StreamHub>(competition, options.keepaliveMs));
    competition.setListener(streams_.back().get());
    entries.push_back({&competition, streams_.back().get()});
  }
  hall_ = std::make_unique<Hall>(std::move(entries), fleet_.get());

  liveServer_ = soup_server_new("server-header", "velto-devserver ", nullptr);
  controlServer_ = soup_server_new("server-header", "velto-devserver ", nullptr);
  // With port 0 the kernel chooses a port, so the real one is read back right after listening.
  listen(liveServer_, options.host, options.port, "the live endpoints");
  livePort_ = portOf(liveServer_);
  // The control interface never leaves this machine, whatever --host says.
  listen(controlServer_, "127.0.0.1", options.controlPort, "the control interface");
  controlPort_ = portOf(controlServer_);

  // A new secret on every start means a control file left by an earlier run no longer
  // authenticates.
  const std::string secret = newToken();
  const std::string liveUrl = "http://" + options.host + ":" + std::to_string(livePort_);
  live_ = std::make_unique<LiveApi>(*hall_, faults_);
  live_->attach(liveServer_);
  control_ = std::make_unique<ControlApi>(*hall_, faults_, secret, liveUrl);
  control_->attach(controlServer_);
  // Written only after both servers listen and both APIs are attached, so a client that finds the
  // file can connect at once.
  writeControlFile(dir, secret);
}

Server::~Server() {
  // The servers go first: closing their connections finishes open streams,
  // which the hub must still be there to hear.
  if (controlServer_) {
    soup_server_disconnect(controlServer_);
    g_object_unref(controlServer_);
  }
  if (liveServer_) {
    soup_server_disconnect(liveServer_);
    g_object_unref(liveServer_);
  }
  // Members are destroyed in reverse order, which takes the hubs down before the competitions;
  // clearing the listener keeps a competition from calling a hub that is gone.
  for (auto& c : competitions_) c->setListener(nullptr);
}

std::string Server::listeningLine() const {
  return "listening " + options_.host + ":" + std::to_string(livePort_) +
         " control 127.0.0.1:" + std::to_string(controlPort_);
}

// The file is written to a temporary name and then renamed, so a reader sees either the previous
// file or the complete new one, never a partial write.
void Server::writeControlFile(const std::string& dataDir, const std::string& secret) const {
  const nlohmann::json file = {
      {"url", "http://127.0.0.1:" + std::to_string(controlPort_)},
      {"header", CONTROL_HEADER},
      {"secret", secret},
      {"live_url", "http://" + options_.host + ":" + std::to_string(livePort_)},
      {"pid", static_cast<std::int64_t>(getpid())},
  };
  const std::string text = file.dump(2) + "\n";
  const std::string path = dataDir + "/control.json";
  const std::string temp = path + ".tmp";
  // Made 0600 before a byte of the secret is in it, then moved into place.
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  // A short write counts as a failure, and fsync puts the content on disk before the rename makes
  // it visible. errno is captured before close, which could change it.
  if (fd < 0 || fchmod(fd, 0600) != 0 ||
      ::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()) ||
      fsync(fd) != 0) {
    const std::string reason = std::strerror(errno);
    if (fd >= 0) ::close(fd);
    throw StartError("cannot write " + temp + ": " + reason);
  }
  ::close(fd);
  // The rename replaces any existing control file in a single step.
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    throw StartError("cannot write " + path + ": " + std::strerror(errno));
  }
}

}  // namespace velto::server
