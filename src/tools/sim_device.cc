#include "tools/sim_device.h"

#include <fmt/format.h>

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <thread>
#include <utility>

#include "core/my_player_data.h"
#include "engine/headless/recording_analytics.h"
#include "engine/scene_object.h"
#include "engine/views.h"
#include "match/online/online_turn_controller.h"
#include "online/player_search_view.h"
#include "platform/picture_downloader.h"
#include "screens/no_internet_view_controller.h"
#include "screens/ui_manager.h"
#include "services/net/net_backend_client.h"
#include "services/net/net_room_client.h"
#include "tools/online/online_login_scene.h"
#include "tools/online/online_match_harness.h"
#include "tools/online/online_seat_driver.h"
#include "tools/wall_clock.h"

namespace zelmora {

namespace {

// A guest has no social picture; anything asked for fails at once.
class NoPictures : public platform::PictureDownloader {
 public:
  explicit NoPictures(engine::AppContext& app) : app_(app) {}
  void Download(const std::string&,
                std::function<void(const platform::DownloadResult&)> done) override {
    app_.Post([done = std::move(done)] {
      platform::DownloadResult result;
      result.error = "no pictures in the simulator";
      done(result);
    });
  }

 private:
  engine::AppContext& app_;
};

// The login scene the online managers expect, then the match view, the
// finish window and the person at the local seat.
void BuildSimScene(engine::SceneObject& scene, uint64_t driverSeed) {
  OnlineLoginScene login = BuildOnlineLoginScene(scene);
  engine::SceneObject& canvas = login.canvas;
  UIManager& ui = login.ui;

  BuildPlayerSearchView(canvas);
  engine::SceneObject& noInternet = canvas.CreateChild("NoInternet");
  auto& noInternetController = noInternet.AddComponent<NoInternetViewController>();
  noInternetController.thisView = &AddNamedView(noInternet, "viewNoInternet");

  BuildOnlineMatchScene(scene);
  scene.CreateChild("SeatDriver").AddComponent<OnlineSeatDriver>(SeatPolicy::Smart, driverSeed);
  ui.viewLogin->Show();
}

}  // namespace

SimDevice::SimDevice(const OnlineSimOptions& options, std::string address)
    : options_(options), address_(std::move(address)) {
  headless_ = std::make_unique<engine::headless::HeadlessDevice>(fmt::format("sim{}", options.seed),
                                                                 options.seed);
  engine::AppContext& app = headless_->app();
  // A seed replays its device, account included: the device id comes from
  // the seeded generator, so the guest's secret comes from the seed too.
  app.prefs().SetString(MyPlayerData::GuestSecretPrefKey,
                        fmt::format("zelmora-sim-{}-guest-secret", options.seed));
  gate_->app = &app;
  std::shared_ptr<PostGate> gate = gate_;
  services::net::MainThreadPost post = [gate](std::function<void()> task) {
    gate->Post(std::move(task));
  };
  const services::LogSink log = services::MakeStderrLogSink("net");
  services::net::NetRoomClientOptions rooms;
  rooms.server = address_;
  rooms.name = app.name();
  auto roomClient = std::make_shared<services::net::NetRoomClient>(network_, rooms, post, log);
  roomClient->AddListener(&connection_);
  roomClient_ = roomClient;
  app.Set<platform::RoomService>(roomClient);
  services::net::NetBackendOptions backend;
  backend.server = address_;
  backend_ = std::make_shared<RecordingBackend>(
      std::make_shared<services::net::NetBackendClient>(network_, backend, post, log));
  app.Set<platform::Backend>(backend_);
  gaps_ = std::make_shared<TurnGapObserver>([this] { return virtualNow_; });
  if (options.tracePath.empty()) {
    app.Set<MatchObserver>(gaps_);
  } else {
    // The run's trace starts empty, as the simulator's does.
    std::ofstream(options.tracePath, std::ios::binary | std::ios::trunc);
    trace_ = std::make_unique<MatchTrace>(app.clock(), options.seed, &traceText_);
    observers_ = std::make_shared<ObserverPair>(*gaps_, *trace_);
    app.Set<MatchObserver>(observers_);
  }
  app.Set<platform::SocialLogin>(std::make_shared<services::net::NetSocialLogin>(
      network_, backend, post, app.name(), "Simulated Player", log));
  app.Set<platform::PictureDownloader>(std::make_shared<NoPictures>(app));
  app.Set<platform::IAnalytics>(std::make_shared<engine::headless::RecordingAnalytics>());
  const uint64_t driverSeed = options.seed * 7919 + 13;
  app.SetSceneBuilder(
      [driverSeed](engine::SceneObject& scene) { BuildSimScene(scene, driverSeed); });
  app.LoadScene();
  paced_ = Clock::now();
}

bool SimDevice::FlushTrace() {
  if (options_.tracePath.empty() || traceText_.empty()) return true;
  std::ofstream out(options_.tracePath, std::ios::binary | std::ios::app);
  out << traceText_;
  traceText_.clear();
  return static_cast<bool>(out.flush());
}

OnlineTurnController* SimDevice::match() {
  return app().scene().GetComponentInChildren<OnlineTurnController>();
}

SimDevice::~SimDevice() {
  // Nothing from the network reaches the app once it starts going down.
  gate_->Close();
  if (auto client = roomClient_.lock()) client->RemoveListener(&connection_);
  headless_.reset();
  // The clients' sockets belong to the network thread: they go first.
  backend_.reset();
  network_.reset();
}

GameManager& SimDevice::gm() {
  engine::AppContext::Scope scope(app());
  return GameManager::Instance();
}

bool SimDevice::InMenu() {
  engine::AppContext::Scope scope(app());
  const auto& menu = UIManager::Instance().viewMainMenu;
  return menu && menu->isShown() && menu->sceneObject().activeInHierarchy();
}

void SimDevice::Step() {
  headless_->Step(options_.frameSeconds);
  virtualNow_ += options_.frameSeconds;
  // Real time outside a match, so that the waiting room's five seconds
  // stay long enough for another device to join.
  const double speed = match() ? options_.speed : 1.0;
  paced_ += std::chrono::duration_cast<Clock::duration>(
      std::chrono::duration<double>(options_.frameSeconds / speed));
  const auto now = Clock::now();
  if (paced_ > now)
    std::this_thread::sleep_until(paced_);
  else if (now - paced_ > kMostCatchUp)
    paced_ = now;  // far behind: go on from here rather than rush
}

bool SimDevice::RunUntil(const std::function<bool()>& done, double limit) {
  const double end = virtualNow_ + limit;
  while (virtualNow_ < end) {
    if (done()) return true;
    Step();
  }
  return done();
}

void SimDevice::Advance(double seconds) {
  const double end = virtualNow_ + seconds;
  while (virtualNow_ < end) Step();
}

int SimDevice::ReadStoredCoins() {
  bool answered = false;
  int coins = -1;
  platform::GetUserDataRequest request;
  request.keys = {MyPlayerData::CoinsKey};
  backend_->GetUserData(
      request,
      [&](const platform::UserData& data) {
        answered = true;
        if (auto it = data.find(MyPlayerData::CoinsKey); it != data.end())
          coins = std::atoi(it->second.value.c_str());
      },
      [&](const platform::BackendError&) { answered = true; });
  RunUntil([&] { return answered; }, 20);
  return coins;
}

void WaitForWallClock(SimDevice& device, int64_t startAtMs) {
  // Frames go on meanwhile: the connection stays alive and answered.
  while (WallMs() < startAtMs) device.Step();
}

}  // namespace zelmora
