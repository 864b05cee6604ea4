#pragma once
// Serves one HTTP connection: keep-alive requests for the backend API,
// /healthz and /metrics, each with header, body and idle limits; a WebSocket
// upgrade on the room-service path is handed to a WebSocket session.
// Backend calls run on `backend` (one thread) so storage writes never stall
// the network threads.

#include "services/net/boost_asio.h"

#include "server/connection_slot.h"
#include "server/shared_state.h"

namespace zelmora::server {

void StartHttpSession(boost::asio::ip::tcp::socket socket, SharedState& state,
                      boost::asio::any_io_executor backend, ConnectionSlot slot);

}  // namespace zelmora::server
