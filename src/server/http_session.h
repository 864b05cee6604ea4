#pragma once
// Serves one HTTP connection: keep-alive requests for the backend API,
// /healthz and /metrics, each with header, body and idle limits; a WebSocket
// upgrade on the room-service path is handed to a WebSocket session.
// Backend calls run on `backend.logic` (a pool) so storage writes never
// stall the network threads; pictures on `backend.pictures`, so rendering
// one never holds up the backend.

#include "services/net/boost_asio.h"

#include "server/connection_slot.h"
#include "server/shared_state.h"

namespace zelmora::server {

struct BackendExecutors {
  boost::asio::any_io_executor logic;
  boost::asio::any_io_executor pictures;
};

void StartHttpSession(boost::asio::ip::tcp::socket socket, SharedState& state,
                      BackendExecutors backend, ConnectionSlot slot);

}  // namespace zelmora::server
