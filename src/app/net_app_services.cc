// The network half of app_services.h.

#include <exception>
#include <optional>
#include <vector>

#include "app/app_services.h"
#include "app/device_gate.h"
#include "app/network_clients.h"
#include "engine/app_context.h"
#include "server/embedded_server.h"
#include "services/net/network_thread.h"

namespace zelmora {

namespace {

class NetworkServices : public AppServices {
 public:
  NetworkServices(std::string address, std::unique_ptr<server::EmbeddedServer> embedded)
      : address_(std::move(address)), embedded_(std::move(embedded)) {}

  ~NetworkServices() override {
    // Clients first (they live in the devices, gone by now), then the
    // thread they did their I/O on, then the server they talked to.
    network_.reset();
    if (embedded_) embedded_->Stop();
  }

  void Connect(engine::AppContext& app, const services::LocalSocialProfile& profile) override {
    ConnectNetworkClients(app, network_, address_, profile);
  }

  std::string Describe() const override {
    return (embedded_ ? "embedded game server " : "game server ") + address_;
  }

 private:
  std::string address_;
  std::unique_ptr<server::EmbeddedServer> embedded_;
  std::shared_ptr<services::net::NetworkThread> network_ =
      std::make_shared<services::net::NetworkThread>();
};

}  // namespace

std::unique_ptr<AppServices> MakeNetworkServices(engine::AppContext& app, const Settings& settings,
                                                 const NetworkServicesOptions& options) {
  if (!settings.server.empty()) {
    if (!services::net::ParseServerAddress(settings.server)) {
      app.log().Error("Game server address \"" + settings.server +
                      "\" is not HOST:PORT (or ws://HOST:PORT)");
      return nullptr;
    }
    return std::make_unique<NetworkServices>(settings.server, nullptr);
  }
  server::EmbeddedServerOptions embedded;
  embedded.data_dir = options.dataDir.string();
  embedded.in_memory = options.inMemory;
  embedded.title_id = settings.backendTitleId;
  embedded.app_id = settings.roomServiceAppId;
  try {
    // The server outlives the device that started it: its lines reach the
    // device's log while the device lives.
    auto gate = DeviceGate::Open(app);
    auto server = std::make_unique<server::EmbeddedServer>(
        embedded, gate->Sink("server", services::LogSeverity::Warning));
    const std::string address = server->Address();
    if (!server->database().empty()) app.log().Info("Game data in " + server->database());
    return std::make_unique<NetworkServices>(address, std::move(server));
  } catch (const std::exception& e) {
    app.log().Error(std::string("Embedded game server not started: ") + e.what());
    return nullptr;
  }
}

}  // namespace zelmora
