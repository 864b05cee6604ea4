#pragma once
// Accepts TCP connections and starts an HTTP session for each, on the
// network threads' io_contexts in turn (one thread each, so a connection's
// handlers never run concurrently). Beyond the connection limit a new
// connection is closed at once.

#include "services/net/boost_asio.h"

#include <cstdint>
#include <string>
#include <vector>

#include "server/http_session.h"
#include "server/rate_limiter.h"
#include "server/shared_state.h"

namespace zelmora::server {

class Listener {
 public:
  // Accepts on the first of `contexts`; they must outlive the listener.
  Listener(std::vector<boost::asio::io_context*> contexts, SharedState& state,
           BackendExecutors backend);

  // Binds and listens. Throws boost::system::system_error when the address
  // cannot be used. Port 0 picks a free port.
  void Bind(const std::string& host, uint16_t port);
  uint16_t port() const { return port_; }
  void Start();
  // Stops accepting; connections already open are not touched. Thread-safe.
  void Stop();

 private:
  boost::asio::awaitable<void> AcceptLoop();

  std::vector<boost::asio::io_context*> contexts_;
  size_t next_context_ = 0;
  SharedState& state_;
  BackendExecutors backend_;
  boost::asio::ip::tcp::acceptor acceptor_;
  uint16_t port_ = 0;
  // Refusals logged: a few a second at most (all are counted).
  TokenBucket refusal_log_{RateLimit{1, 5}};
};

}  // namespace zelmora::server
