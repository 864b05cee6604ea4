#pragma once
// The browser's transport for the network clients (web build only): the
// page's WebSocket (emscripten's websocket.h) and fetch (emscripten_fetch),
// with keep-alive pings and time-outs on the browser's timers. Everything
// runs on the page's one thread, between frames of the main loop, so the
// handlers and replies arrive there and no thread is started.
//
// The server address is the configured one; "ws://" is used for a plain
// page and "wss://" under https (see PageScheme).

#include "services/net/transport.h"

namespace zelmora::services::net {

class BrowserTransport : public Transport {
 public:
  // `secure`: the page came over https, so the server is reached with wss/https.
  explicit BrowserTransport(bool secure = false) : secure_(secure) {}

  std::shared_ptr<MessageLink> OpenLink(MessageLink::Options options,
                                        MessageLink::Handlers handlers) override;
  std::shared_ptr<HttpChannel> OpenChannel(HttpChannel::Options options) override;

 private:
  bool secure_;
};

}  // namespace zelmora::services::net
