// The in-process half of app_services.h.

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/app_services.h"
#include "app/device_gate.h"
#include "app/inproc_referee.h"
#include "core/config/reward_table.h"
#include "engine/app_context.h"
#include "engine/component.h"
#include "platform/backend.h"
#include "platform/room_service.h"
#include "platform/social_login.h"
#include "services/inproc/inproc_backend_client.h"
#include "services/inproc/inproc_room_client.h"
#include "services/inproc/inproc_social_login.h"
#include "services/inproc/service_host.h"

namespace zelmora {

namespace {

// The device seen from the host: its clock, and its next frame for tasks.
class GateLink : public services::DeviceLink {
 public:
  explicit GateLink(std::shared_ptr<DeviceGate> gate) : gate_(std::move(gate)) {}
  double NowSeconds() const override { return now; }
  void Post(std::function<void()> task) override { gate_->Post(std::move(task)); }
  double now = 0;

 private:
  std::shared_ptr<DeviceGate> gate_;
};

// Advances the host to the device's time once a frame (the host only ever
// goes forward, so several devices on one host are fine).
class HostClock : public engine::Component {
 public:
  services::ServiceHost* host = nullptr;
  GateLink* link = nullptr;
  void Awake() override { RequestUpdates(); }
  void Update() override {
    link->now = app().clock().unscaledTime();
    const auto ms = static_cast<int64_t>(std::llround(link->now * 1000));
    if (ms > host->now_ms()) host->Tick(ms);
  }
};

class InProcessServices : public AppServices {
 public:
  InProcessServices(const Settings& settings, uint64_t seed)
      : host_(Config(settings, seed), services::LogSink{}),
        referee_(RefereeInProcessRooms(host_, seed)) {}

  void Connect(engine::AppContext& app, const services::LocalSocialProfile& profile) override {
    auto gate = DeviceGate::Open(app);
    links_.push_back(std::make_unique<GateLink>(gate));
    GateLink& link = *links_.back();
    const services::DeviceId device = host_.AddDevice(app.name(), link);
    app.Set<platform::RoomService>(std::make_shared<services::InProcRoomClient>(host_, device));
    app.Set<platform::Backend>(std::make_shared<services::InProcBackendClient>(host_, device));
    app.Set<platform::SocialLogin>(
        std::make_shared<services::InProcSocialLogin>(host_, device, profile));
    auto& clock = app.persistentRoot().CreateChild("ServiceClock").AddComponent<HostClock>();
    clock.link = &link;
    clock.host = &host_;
  }

  std::string Describe() const override { return "in-process services"; }
  services::ServiceHost* host() override { return &host_; }

 private:
  static services::ServiceHostConfig Config(const Settings& settings, uint64_t seed) {
    services::ServiceHostConfig config;
    // In memory for one run: the keys only need to be long enough.
    config.signing_key = fmt::format("in-process-signing-key-{:016x}", seed);
    config.social_signing_key = fmt::format("in-process-social-key-{:016x}", seed);
    config.backend.title_id = settings.backendTitleId;
    config.backend.room_service_app_ids = {settings.roomServiceAppId};
    config.backend.seed = seed;
    // The same table as a server; the local ad network and test store are
    // the in-process backend's own.
    config.backend.rewards = GameRewardRules();
    config.backend.reward_proof_key = fmt::format("in-process-reward-key-{:016x}", seed);
    config.backend.issue_reward_proofs = true;
    config.rooms.app_id = settings.roomServiceAppId;
    config.rooms.seed = seed;
    config.seed = seed;
    return config;
  }

  // Declared before the host: the host keeps pointers to them.
  std::vector<std::unique_ptr<GateLink>> links_;
  services::ServiceHost host_;
  // Answers the devices' roll requests.
  std::shared_ptr<void> referee_;
};

}  // namespace

std::unique_ptr<AppServices> MakeInProcessServices(const Settings& settings, uint64_t seed) {
  return std::make_unique<InProcessServices>(settings, seed);
}

}  // namespace zelmora
