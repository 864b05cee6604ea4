#pragma once
// Puts a device's network clients (rooms, backend, social login, the dice
// counts) of one game server in its slots, on any transport: Beast for the
// desktop, the browser's for the web client.

#include <memory>
#include <string>

#include "services/backend/local_social_identity_provider.h"
#include "services/net/transport.h"

namespace zelmora::engine {
class AppContext;
}

namespace zelmora {

// Results reach the device through its gate, never after it is gone.
void ConnectNetworkClients(engine::AppContext& app,
                           std::shared_ptr<services::net::Transport> transport,
                           const std::string& address, const services::LocalSocialProfile& profile);

}  // namespace zelmora
