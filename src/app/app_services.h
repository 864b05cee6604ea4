#pragma once
// The online services a host gives its devices: the room service, the
// backend and the local social login. Either in process (one ServiceHost in
// memory on the devices' clocks: tests, the simulator, throw-away runs) or
// over the network to a game server: the configured one, or a server
// started inside the process on 127.0.0.1 that keeps its database in the
// data folder. The host keeps the object for the whole run, longer than
// any device it serves.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "core/config/settings.h"
#include "services/backend/local_social_identity_provider.h"

namespace zelmora::engine {
class AppContext;
}

namespace zelmora::services {
class ServiceHost;
}

namespace zelmora {

class AppServices {
 public:
  virtual ~AppServices() = default;
  // Puts the device's clients in its slots (platform::RoomService, Backend,
  // SocialLogin); `profile` is the local social account its Facebook login
  // uses.
  virtual void Connect(engine::AppContext& app, const services::LocalSocialProfile& profile) = 0;
  // For the log: "in-process services", "game server ws://127.0.0.1:PORT".
  virtual std::string Describe() const = 0;
  // The in-process host, or null.
  virtual services::ServiceHost* host() { return nullptr; }
};

// A fresh in-memory ServiceHost for the installation's ids. Each connected
// device advances it with its own clock once a frame.
std::unique_ptr<AppServices> MakeInProcessServices(const Settings& settings, uint64_t seed);

struct NetworkServicesOptions {
  // Where an embedded server keeps its database and key; empty: its default
  // ($XDG_DATA_HOME/zelmora).
  std::filesystem::path dataDir;
  // The embedded server keeps nothing on disk.
  bool inMemory = false;
};

// Clients of `settings.server`, or of an embedded server started now when no
// server is configured. Null, with the reason logged on `app`, when the
// address does not parse or the embedded server cannot start. `app` also
// receives the embedded server's warnings while it lives.
std::unique_ptr<AppServices> MakeNetworkServices(engine::AppContext& app, const Settings& settings,
                                                 const NetworkServicesOptions& options);

}  // namespace zelmora
