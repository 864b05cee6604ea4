#pragma once
// One zelmora-server: the listener, the network threads, the backend threads,
// the room service's tick and a graceful stop. Used by the executable and,
// through EmbeddedServer, inside the game and the simulator.

#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "server/server_config.h"
#include "services/service_log.h"

namespace zelmora::server {

class SharedState;

// Lowers max_connections to what the descriptor limit (getrlimit) leaves
// for connections, with a logged warning, so the server refuses a
// connection it cannot serve instead of running out of descriptors.
void FitConnectionsToDescriptors(ServerConfig& config, const services::LogSink& log);

class Server {
 public:
  // Loads the signing key and opens the storage. Throws std::runtime_error
  // with a readable reason when either fails.
  Server(ServerConfig config, services::LogSink log);
  // Stops and waits.
  ~Server();

  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Binds the configured address and starts serving. Throws
  // std::runtime_error when the address cannot be used.
  void Start();
  // The bound port (the chosen one when the configuration said 0).
  uint16_t port() const;

  // Stops accepting, lets every session finish what it is writing, then
  // ends; connections still open after the drain timeout are cut. Returns at
  // once; thread-safe; idempotent.
  void Stop();
  // Blocks until the server has stopped.
  void Wait();
  // Stops the server on SIGINT or SIGTERM; drains it on SIGUSR1 (no new
  // rooms, stops once the last room has gone).
  void StopOnSignals();

  SharedState& state();

 private:
  void WaitForSignal();
  struct Runtime;

  ServerConfig config_;
  services::LogSink log_;
  std::unique_ptr<Runtime> runtime_;
  std::vector<std::thread> threads_;
};

}  // namespace zelmora::server
