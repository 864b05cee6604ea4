#pragma once
// One of the server's connection slots, held for as long as the connection
// lives and handed on with it (HTTP session to WebSocket session).

#include <string>
#include <utility>

#include "server/shared_state.h"

namespace zelmora::server {

class ConnectionSlot {
 public:
  ConnectionSlot() = default;
  // A slot `state` gave to a client at `address`.
  ConnectionSlot(SharedState* state, std::string address)
      : state_(state), address_(std::move(address)) {}
  ConnectionSlot(ConnectionSlot&& other) noexcept
      : state_(other.state_), address_(std::move(other.address_)) {
    other.state_ = nullptr;
  }
  ConnectionSlot& operator=(ConnectionSlot&& other) noexcept {
    std::swap(state_, other.state_);
    std::swap(address_, other.address_);
    return *this;
  }
  ConnectionSlot(const ConnectionSlot&) = delete;
  ConnectionSlot& operator=(const ConnectionSlot&) = delete;
  ~ConnectionSlot() {
    if (state_) state_->ReleaseConnection(address_);
  }

 private:
  SharedState* state_ = nullptr;
  std::string address_;
};

}  // namespace zelmora::server
