#pragma once
// Serves the room service on one WebSocket connection: the upgrade, then
// frames decoded into requests for the room hub, and the hub's notices
// written back through one write queue. Limits: message size, queued bytes
// (a slow reader is closed), time to authenticate, per-connection rate.

#include "services/net/boost_asio.h"

#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "server/connection_slot.h"
#include "server/shared_state.h"

namespace zelmora::server {

// Takes over a connection whose HTTP session read a WebSocket upgrade
// request. (A client sends no frame before the upgrade is answered, so
// nothing read past the request is lost.)
void StartWebSocketSession(boost::beast::tcp_stream stream,
                           boost::beast::http::request<boost::beast::http::string_body> upgrade,
                           SharedState& state, ConnectionSlot slot);

}  // namespace zelmora::server
