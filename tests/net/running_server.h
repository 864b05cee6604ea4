#pragma once
// A zelmora-server on a loopback port for tests that speak the wire protocol
// by hand, and the few calls they all need around it.

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "harness.h"
#include "raw_client.h"

namespace zelmora::net_testing {

struct Running {
  explicit Running(server::ServerConfig config = LoopbackConfig())
      : server(std::move(config), services::LogSink{}) {
    server.Start();
  }
  ~Running() {
    server.Stop();
    server.Wait();
  }
  uint16_t port() const { return server.port(); }
  server::Server server;
};

// True once /metrics shows `line`; the counters move on other threads.
inline bool MetricsShow(uint16_t port, const std::string& line) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < deadline) {
    if (HttpCall(port, http::verb::get, "/metrics").body.find(line) != std::string::npos)
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

inline std::string RoomToken(uint16_t port, const std::string& device,
                             std::string* player = nullptr) {
  auto [ticket, id] = HttpLogin(port, device, kWorldTitle);
  if (player) *player = id;
  const HttpReply r = HttpCall(port, http::verb::post, "/v1/backend/room-token",
                               Json{{"app_id", kWorldApp}}.dump(), ticket);
  return r.json()["result"]["value"];
}

// A raw room connection of a fresh guest, authenticated.
inline std::unique_ptr<RawWebSocket> RawPlayer(uint16_t port, const std::string& device) {
  std::string user;
  const std::string token = RoomToken(port, device, &user);
  auto ws = std::make_unique<RawWebSocket>(port);
  EXPECT_TRUE(ws->Authenticate(user, token)) << device;
  return ws;
}

}  // namespace zelmora::net_testing
