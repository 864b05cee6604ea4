#pragma once
// One network thread for a device's network clients: an Asio io_context run
// by a thread of its own. The clients only do I/O there; every result goes
// back to the device's main thread through its post function.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace boost::asio {
class io_context;
}

namespace zelmora::services::net {

// Runs a task on the device's main thread during its next frame, after the
// tasks posted before it (the engine's AppContext::Post, a DeviceLink's
// Post). Called from the network thread.
using MainThreadPost = std::function<void(std::function<void()>)>;

class NetworkThread {
 public:
  NetworkThread();
  // Stops the io_context and joins the thread; whatever is under way is
  // abandoned (its main-thread tasks are never posted).
  ~NetworkThread();

  NetworkThread(const NetworkThread&) = delete;
  NetworkThread& operator=(const NetworkThread&) = delete;

  boost::asio::io_context& io() { return *io_; }

 private:
  std::unique_ptr<boost::asio::io_context> io_;
  std::thread thread_;
};

// Where a server is: "ws://HOST:PORT", "http://HOST:PORT" or "HOST:PORT".
struct ServerAddress {
  std::string host;
  std::string port;
};

// Nothing when `text` names no host and port.
std::optional<ServerAddress> ParseServerAddress(std::string_view text);

}  // namespace zelmora::services::net
