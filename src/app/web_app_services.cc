// The network half of app_services.h for the web build: the clients of the
// configured server (the page's own, which the web client sets) over the
// browser's WebSocket and fetch. No server can be embedded in a page.

#include <emscripten/emscripten.h>

#include "app/app_services.h"
#include "app/network_clients.h"
#include "engine/app_context.h"
#include "services/net/browser_transport.h"
#include "services/net/transport.h"

namespace zelmora {

namespace {

class BrowserServices : public AppServices {
 public:
  explicit BrowserServices(std::string address) : address_(std::move(address)) {}

  void Connect(engine::AppContext& app, const services::LocalSocialProfile& profile) override {
    ConnectNetworkClients(app, transport_, address_, profile);
  }

  std::string Describe() const override { return "game server " + address_ + " (browser)"; }

 private:
  std::string address_;
  // A page under https reaches its server with wss and https too.
  std::shared_ptr<services::net::BrowserTransport> transport_ =
      std::make_shared<services::net::BrowserTransport>(
          emscripten_run_script_int("location.protocol === 'https:' ? 1 : 0") == 1);
};

}  // namespace

std::unique_ptr<AppServices> MakeNetworkServices(engine::AppContext& app, const Settings& settings,
                                                 const NetworkServicesOptions&) {
  if (settings.server.empty() || !services::net::ParseServerAddress(settings.server)) {
    app.log().Error("Game server address \"" + settings.server +
                    "\" is not HOST:PORT (or ws://HOST:PORT)");
    return nullptr;
  }
  return std::make_unique<BrowserServices>(settings.server);
}

}  // namespace zelmora
