#pragma once
// The Boost.Beast transport of a device's network clients: an Asio
// io_context run by a thread of its own. The clients only do I/O there;
// every result goes back to the device's main thread through its post
// function.

#include <memory>
#include <thread>

#include "services/net/transport.h"

namespace boost::asio {
class io_context;
}

namespace zelmora::services::net {

class NetworkThread : public Transport {
 public:
  NetworkThread();
  // Stops the io_context and joins the thread; whatever is under way is
  // abandoned (its main-thread tasks are never posted).
  ~NetworkThread() override;

  NetworkThread(const NetworkThread&) = delete;
  NetworkThread& operator=(const NetworkThread&) = delete;

  boost::asio::io_context& io() { return *io_; }

  // A WebSocket over Beast (beast_websocket_link.cc).
  std::shared_ptr<MessageLink> OpenLink(MessageLink::Options options,
                                        MessageLink::Handlers handlers) override;
  // One keep-alive HTTP connection over Beast (beast_http_channel.cc).
  std::shared_ptr<HttpChannel> OpenChannel(HttpChannel::Options options) override;

 private:
  std::unique_ptr<boost::asio::io_context> io_;
  std::thread thread_;
};

}  // namespace zelmora::services::net
