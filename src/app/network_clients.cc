/*
 * Creates the four network clients of one device and stores each in the device's slot for its
 * platform interface. The clients share one transport and one server address, and hand their
 * results back through a single post function that goes through the device's gate.
 */
#include "app/network_clients.h"

#include "app/device_gate.h"
#include "engine/app_context.h"
#include "platform/backend.h"
#include "platform/dice_stats.h"
#include "platform/room_service.h"
#include "platform/social_login.h"
#include "services/net/net_backend_client.h"
#include "services/net/net_dice_stats.h"
#include "services/net/net_room_client.h"

namespace zelmora {

void ConnectNetworkClients(engine::AppContext& app,
                           std::shared_ptr<services::net::Transport> transport,
                           const std::string& address,
                           const services::LocalSocialProfile& profile) {
  // The lambda below copies this handle, so the gate stays reachable for as long as a copy of the
  // post function exists.
  auto gate = DeviceGate::Open(app);
  // Network threads post through the gate, never to a device already gone.
  services::net::MainThreadPost post = [gate](std::function<void()> task) {
    gate->Post(std::move(task));
  };
  const services::LogSink log = gate->Sink("net", services::LogSeverity::Warning);
  services::net::NetRoomClientOptions rooms;
  rooms.server = address;
  rooms.name = app.name();
  app.Set<platform::RoomService>(
      std::make_shared<services::net::NetRoomClient>(transport, rooms, post, log));
  // One set of options serves the backend, the login and the dice counts; only the room options
  // also carry the app's name.
  services::net::NetBackendOptions backend;
  backend.server = address;
  app.Set<platform::Backend>(
      std::make_shared<services::net::NetBackendClient>(transport, backend, post, log));
  app.Set<platform::SocialLogin>(std::make_shared<services::net::NetSocialLogin>(
      transport, backend, post, profile.account, profile.display_name, log));
  app.Set<platform::DiceStatsSource>(
      std::make_shared<services::net::NetDiceStats>(transport, backend, post));
}

}  // namespace zelmora
