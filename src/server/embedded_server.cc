/*
 * Runs a whole Server inside the calling process, reachable only over loopback. The constructor
 * starts from the default configuration, lays the options over it, prepares the data folder unless
 * the run is in memory, and starts the server before it returns. The destructor goes through Stop,
 * so leaving the scope also ends the server.
 */
#include "server/embedded_server.h"

#include <fmt/format.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "server/server.h"

namespace zelmora::server {

std::string EmbeddedServer::DefaultDataDir() {
  // A variable that is set but empty counts as unset.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
    return (std::filesystem::path(xdg) / "zelmora").string();
  if (const char* home = std::getenv("HOME"); home && *home)
    return (std::filesystem::path(home) / ".local" / "share" / "zelmora").string();
  throw std::runtime_error("neither XDG_DATA_HOME nor HOME is set; no place for the game's data");
}

EmbeddedServer::EmbeddedServer(EmbeddedServerOptions options, services::LogSink log) {
  ServerConfig config = DefaultServerConfig();
  config.listen_host = "127.0.0.1";
  config.listen_port = options.port;
  // The game and the simulator are one player's processes: one thread is plenty.
  config.threads = 1;
  config.backend_threads = 2;
  // The game's social login is the local one, and only this player's
  // processes reach this loopback port.
  config.local_social = true;
  config.local_rewards = true;
  if (!options.title_id.empty()) config.backend.title_id = options.title_id;
  if (!options.app_id.empty()) {
    config.rooms.app_id = options.app_id;
    config.backend.room_service_app_ids = {options.app_id};
  }
  if (!options.in_memory) {
    const std::filesystem::path dir =
        options.data_dir.empty() ? DefaultDataDir() : options.data_dir;
    std::error_code ec;
    // A folder that already exists is no error; the error code form lets the exception below name
    // the folder.
    std::filesystem::create_directories(dir, ec);
    if (ec)
      throw std::runtime_error(
          fmt::format("cannot create the data folder \"{}\": {}", dir.string(), ec.message()));
    database_ = (dir / "server.db").string();
    config.db_path = database_;
    config.signing_key_file = (dir / "server.key").string();
  }
  server_ = std::make_unique<Server>(std::move(config), std::move(log));
  server_->Start();
  // Read after Start, because port 0 is replaced by a real one only then. The copy keeps Address
  // usable after Stop.
  port_ = server_->port();
}

EmbeddedServer::~EmbeddedServer() {
  Stop();
}

std::string EmbeddedServer::Address() const {
  return fmt::format("ws://127.0.0.1:{}", port_);
}

void EmbeddedServer::Stop() {
  // Null after the first Stop, which makes a second call, or the destructor's, do nothing.
  if (!server_) return;
  server_->Stop();
  server_->Wait();
  server_.reset();
}

}  // namespace zelmora::server
