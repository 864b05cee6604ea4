#pragma once
// The server inside the game: `zelmora` and `zelmora-sim --online` start one
// when no server is configured, on 127.0.0.1, and connect to it through the
// network adapters exactly as to a remote server.
//
//   zelmora::server::EmbeddedServerOptions options;
//   options.title_id = settings.backendTitleId;      // the game's own ids
//   options.app_id = settings.roomServiceAppId;
//   zelmora::server::EmbeddedServer server(options); // throws on failure
//   const std::string address = server.Address();    // "ws://127.0.0.1:PORT"
//   // ... build NetBackendClient / NetRoomClient with `address` ...
//   server.Stop();                                   // or let it go out of scope
//
// The database and the signing key file live in the data folder, so accounts
// and coins outlast the process.

#include <cstdint>
#include <memory>
#include <string>

#include "services/service_log.h"

namespace zelmora::server {

class Server;

struct EmbeddedServerOptions {
  // 0 takes any free port.
  uint16_t port = 0;
  // Empty: $XDG_DATA_HOME/zelmora, else $HOME/.local/share/zelmora.
  std::string data_dir;
  // Keeps nothing on disk (tests, throw-away runs).
  bool in_memory = false;
  // Empty keeps the server's defaults, which are the game's defaults.
  std::string title_id;
  std::string app_id;
};

class EmbeddedServer {
 public:
  // The folder the embedded server keeps its files in by default.
  static std::string DefaultDataDir();

  // Starts serving at once. Throws std::runtime_error (with the reason) when
  // the data folder, the database or the port cannot be used.
  explicit EmbeddedServer(EmbeddedServerOptions options = {},
                          services::LogSink log = services::MakeStderrLogSink("embedded-server"));
  ~EmbeddedServer();

  uint16_t port() const { return port_; }
  // "ws://127.0.0.1:PORT", the form `--server` takes.
  std::string Address() const;
  // The database file, empty in memory.
  const std::string& database() const { return database_; }
  // Stops and waits for the server's threads; idempotent.
  void Stop();

 private:
  std::unique_ptr<Server> server_;
  uint16_t port_ = 0;
  std::string database_;
};

}  // namespace zelmora::server
