#pragma once
// One of the server's connection slots, held for as long as the connection
// lives and handed on with it (HTTP session to WebSocket session).

#include "server/shared_state.h"

namespace zelmora::server {

class ConnectionSlot {
 public:
  explicit ConnectionSlot(SharedState* state = nullptr) : state_(state) {}
  ConnectionSlot(ConnectionSlot&& other) noexcept : state_(other.state_) { other.state_ = nullptr; }
  ConnectionSlot& operator=(ConnectionSlot&& other) noexcept {
    std::swap(state_, other.state_);
    return *this;
  }
  ConnectionSlot(const ConnectionSlot&) = delete;
  ConnectionSlot& operator=(const ConnectionSlot&) = delete;
  ~ConnectionSlot() {
    if (state_) state_->ReleaseConnection();
  }

 private:
  SharedState* state_;
};

}  // namespace zelmora::server
