#pragma once
// Headless devices running the login scene on the in-process services: one
// ServiceHost, devices that can be restarted (a new app on the same service
// link, keeping its stored preferences and its social SDK's token), a
// picture download of the local social network's pictures, and the scene
// the online code expects (UIManager views, waiting room, login view, the
// two managers, catalogues).

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/game_manager.h"
#include "engine/headless/headless_device.h"
#include "online/online_manager.h"
#include "online/player_search_view_controller.h"
#include "online/social_login_manager.h"
#include "platform/picture_downloader.h"
#include "referee/local_referee.h"
#include "services/inproc/inproc_social_login.h"
#include "services/inproc/service_host.h"

namespace zelmora {
class OnlineTurnController;
}

namespace zelmora::testing {

// The device's app seen from the services; a removed app drops its tasks.
class AppLink : public services::DeviceLink {
 public:
  double NowSeconds() const override;
  void Post(std::function<void()> task) override;
  engine::AppContext* app = nullptr;
  double now = 0;
};

// Serves the local social network's picture addresses as PNG bytes.
class LocalPictureDownloader : public platform::PictureDownloader {
 public:
  explicit LocalPictureDownloader(engine::AppContext& app) : app_(app) {}
  void Download(const std::string& url,
                std::function<void(const platform::DownloadResult&)> done) override;
  std::vector<std::string> requested;

 private:
  engine::AppContext& app_;
};

// Counts how often the match view started to show on a device.
struct MatchViewOpenings {
  int count = 0;
};

using SceneBuilder = std::function<void(engine::SceneObject& scene)>;

// The scene "LoginSplash" as the online code expects it.
void BuildLoginScene(engine::SceneObject& scene);

struct OnlineDevice {
  std::string name;
  SceneBuilder scene;
  services::DeviceId id = 0;
  uint64_t seed = 1;
  std::unique_ptr<AppLink> link;
  std::unique_ptr<engine::headless::HeadlessDevice> headless;
  std::shared_ptr<services::InProcSocialLogin> social;
  std::shared_ptr<LocalPictureDownloader> pictures;

  engine::AppContext& app() { return headless->app(); }
  // The device's shared state and managers, read in the device's scope.
  GameManager& gm();
  OnlineManager* online();
  SocialLoginManager* socialLogin();
  PlayerSearchViewController* waitingRoom();
  platform::RoomService& rooms();
  bool IsShown(const std::string& path) { return headless->IsShown(path); }
  bool Tap(const std::string& path) { return headless->Tap(path); }
  bool Logged(const std::string& fragment) { return app().log().capture().Contains(fragment); }
  int LogCount(const std::string& fragment) { return app().log().capture().Count(fragment); }
  int matchViewOpenings() { return app().GetOrCreate<MatchViewOpenings>().count; }
  // The main menu view is shown.
  bool InMenu();
};

class OnlineWorld {
 public:
  static constexpr double kFrame = 1.0 / 30;

  OnlineWorld();
  ~OnlineWorld();

  // A device with its own stored preferences and social account
  // ("account<n>", display name `socialName`); its scene loads on the next
  // frame.
  OnlineDevice& AddDevice(const std::string& name, uint64_t seed,
                          const std::string& socialName = "Asha Verma",
                          SceneBuilder scene = BuildLoginScene);
  // A new start of the app: a new app context on the same link, keeping the
  // stored preferences and the social SDK (and so its token).
  void Restart(OnlineDevice& device);

  void Step();
  void Advance(double seconds);
  bool RunUntil(const std::function<bool()>& done, double limit);
  double now() const { return now_; }

  // Stored backend data of a player.
  std::map<std::string, std::string> BackendData(const std::string& playerId);

  // Kept before the host: the host's links must outlive it.
  std::vector<std::unique_ptr<OnlineDevice>> devices;
  services::ServiceHost host;
  // Answers roll requests as the game server does.
  referee::LocalReferee referee{1, host};

 private:
  void Install(OnlineDevice& device, std::unique_ptr<engine::Preferences> prefs);
  double now_ = 0;
};

// Logs the device in as a guest from an empty start (taps the guest button)
// and runs until the main menu shows.
bool LogInAsGuest(OnlineWorld& world, OnlineDevice& device, double limit = 10);

// The login scene with the match view host (the online boards), the finish
// window and a person driver for the local seat.
SceneBuilder AppWithMatch(uint64_t driverSeed);
// Each device asks for a random four-player Mini match for 500 coins and
// gets into a room; false when one does not within 3 s.
bool AskForRandomMiniMatch(OnlineWorld& world, const std::vector<OnlineDevice*>& devices);
// The device's match controller while a match view is up.
OnlineTurnController* Match(OnlineDevice& device);
// The local player's coins after the finished `game` that he started with
// `start` coins: the stake gone and his place's prize paid once.
int CoinsAfterMatch(const OnlineTurnController& game, int start, int stake);

}  // namespace zelmora::testing
