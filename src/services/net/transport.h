#pragma once
// What the network clients need from a network: a message connection (a
// WebSocket) and HTTP exchanges with one server. Two implementations:
// Boost.Beast on a thread of its own (NetworkThread: desktop, simulator,
// tests) and the browser's WebSocket and fetch on the page's main thread
// (BrowserTransport: the web client). The clients put every result on the
// device's main thread through their post function either way.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelmora::services::net {

// Runs a task on the device's main thread during its next frame, after the
// tasks posted before it (the engine's AppContext::Post, a DeviceLink's
// Post). May be called from a network thread.
using MainThreadPost = std::function<void(std::function<void()>)>;

// Where a server is: "ws://HOST:PORT", "http://HOST:PORT" or "HOST:PORT".
struct ServerAddress {
  std::string host;
  std::string port;
};

// Nothing when `text` names no host and port.
std::optional<ServerAddress> ParseServerAddress(std::string_view text);

// One message connection: connect, the frames of Start first, then those of
// Send in order, keep-alive pings while pinging. The handlers run on the
// transport's own thread, one at a time, and never after Close().
class MessageLink {
 public:
  struct Options {
    ServerAddress address;
    std::string path;  // the WebSocket's target, "/rooms"
    int64_t connect_timeout_ms = 5000;
    int64_t ping_interval_ms = 1000;
    std::function<std::string()> ping_frame;  // the keep-alive frame to send now
  };
  struct Handlers {
    std::function<void(std::string_view text)> message;
    // The connection ended without Close() being asked for.
    std::function<void(std::string reason)> lost;
  };

  virtual ~MessageLink() = default;
  // Connects and sends `first` before anything else.
  virtual void Start(std::vector<std::string> first) = 0;
  virtual void Send(std::string frame) = 0;
  // Closes cleanly once what was sent is out; still connecting: gives up.
  virtual void Close() = 0;
  virtual void SetPinging(bool pinging) = 0;
};

// HTTP requests to one server (POST with a JSON body, or a plain GET),
// answered one after the other in the order they were made.
class HttpChannel {
 public:
  struct Options {
    std::string server;  // as configured, for messages
    std::optional<ServerAddress> address;
    int64_t connect_timeout_ms = 5000;
    int64_t request_timeout_ms = 15000;
  };
  struct Call {
    std::string target;
    std::string bearer;  // empty: no Authorization header
    std::string body;    // JSON
    bool get = false;    // a GET without a body instead of a POST
  };
  struct Reply {
    int status = 0;
    std::string body;
    // Set when no answer came (the server cannot be reached, timed out).
    std::string failure;
  };
  using Done = std::function<void(Reply)>;

  virtual ~HttpChannel() = default;
  // `done` runs on the transport's own thread.
  virtual void Request(Call call, Done done) = 0;
  // Drops what is queued; nothing calls back afterwards.
  virtual void Shutdown() = 0;
};

class Transport {
 public:
  virtual ~Transport() = default;
  virtual std::shared_ptr<MessageLink> OpenLink(MessageLink::Options options,
                                                MessageLink::Handlers handlers) = 0;
  virtual std::shared_ptr<HttpChannel> OpenChannel(HttpChannel::Options options) = 0;
};

}  // namespace zelmora::services::net
