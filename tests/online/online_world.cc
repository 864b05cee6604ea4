/*
 * Runs several headless game apps in one process against one shared in-process service host, under
 * a simulated clock. A device is first registered with the host through its link. Its app then
 * gets in-process clients for rooms, backend, social login and pictures, and loads its scene. Time
 * moves only in Step, which sets the links' clocks, ticks the host and then runs one frame of each
 * app, so waits such as RunUntil are loops over frames. Code that looks up a singleton needs the
 * right app's Scope open, because each app holds its own managers.
 */
#include "online_world.h"

#include <algorithm>
#include <cmath>

#include "audio/audio_manager.h"
#include "audio/default_clips.h"
#include "core/config/play_options.h"
#include "core/config/reward_table.h"
#include "core/config/settings.h"
#include "engine/headless/recording_analytics.h"
#include "engine/image_codec.h"
#include "engine/scene_object.h"
#include "engine/ui.h"
#include "engine/views.h"
#include "match/online/online_turn_controller.h"
#include "online/login_view_controller.h"
#include "online/player_search_view.h"
#include "progress/avatar_db.h"
#include "progress/random_name_generator.h"
#include "screens/no_internet_view_controller.h"
#include "screens/ui_manager.h"
#include "services/backend/local_social_identity_provider.h"
#include "services/inproc/inproc_backend_client.h"
#include "services/inproc/inproc_room_client.h"
#include "tools/online/online_login_scene.h"
#include "tools/online/online_match_harness.h"
#include "tools/online/online_seat_driver.h"

namespace zelmora::testing {

namespace {

// The room app id comes from the same default settings in both places, so the backend accepts the
// rooms that this host runs.
services::ServiceHostConfig HostConfig() {
  const Settings defaults;
  services::ServiceHostConfig config;
  config.signing_key = "online-test-signing-key-0123456789";
  config.social_signing_key = "online-test-social-key-0123456789";
  config.backend.title_id = defaults.backendTitleId;
  config.backend.room_service_app_ids = {defaults.roomServiceAppId};
  // The game's own rewards, as the app's in-process backend pays them.
  config.backend.rewards = GameRewardRules();
  config.backend.reward_proof_key = "online-test-reward-key-0123456789";
  config.backend.issue_reward_proofs = true;
  config.rooms.app_id = defaults.roomServiceAppId;
  return config;
}

// Counts the match view's openings in the device's slot.
class MatchViewProbe : public engine::Component, public platform::IViewEvents {
 public:
  // The count lives in the app's own slot, not in the component, so OnlineDevice can read it
  // without finding this object, and it starts from zero in a restarted app.
  void OnViewEnable() override { app().GetOrCreate<MatchViewOpenings>().count += 1; }
};

}  // namespace

double AppLink::NowSeconds() const {
  return now;
}

void AppLink::Post(std::function<void()> task) {
  if (app) app->Post(std::move(task));
}

void LocalPictureDownloader::Download(const std::string& url,
                                      std::function<void(const platform::DownloadResult&)> done) {
  requested.push_back(url);
  // The answer is posted as a task, so `done` never runs inside Download itself. The task keeps
  // its own copy of the url because the caller's reference may be gone by then.
  app_.Post([url, done = std::move(done)] {
    platform::DownloadResult result;
    if (auto picture = services::LocalSocialIdentityProvider::RenderPicture(url))
      result.bytes = engine::EncodePng(
          engine::MakePicture(url, picture->width, picture->height, picture->rgba));
    else
      result.error = "404 not found";
    done(result);
  });
}

GameManager& OnlineDevice::gm() {
  // Instance() resolves to the app whose scope is open. The scope closes on return, so the
  // reference can be used afterwards, but a caller whose next call looks up singletons must open a
  // scope of its own.
  engine::AppContext::Scope scope(app());
  return GameManager::Instance();
}

OnlineManager* OnlineDevice::online() {
  return app().scene().GetComponentInChildren<OnlineManager>();
}

SocialLoginManager* OnlineDevice::socialLogin() {
  return app().scene().GetComponentInChildren<SocialLoginManager>();
}

PlayerSearchViewController* OnlineDevice::waitingRoom() {
  return gm().controlAvatars.get();
}

bool OnlineDevice::InMenu() {
  engine::AppContext::Scope scope(app());
  // The shown flag alone is not enough: a shown view under an inactive parent does not count as
  // being in the menu.
  const auto& menu = UIManager::Instance().viewMainMenu;
  return menu && menu->isShown() && menu->sceneObject().activeInHierarchy();
}

platform::RoomService& OnlineDevice::rooms() {
  return *app().Get<platform::RoomService>();
}

OnlineWorld::OnlineWorld() : host(HostConfig(), services::LogSink{}) {}

OnlineWorld::~OnlineWorld() {
  // Apps (and the clients in their slots) go before the host they talk to.
  for (auto& device : devices) {
    // Cleared first, so that a task posted while the app is being torn down is dropped. The
    // members would otherwise go in the wrong order, since `host` is declared after `devices` and
    // is destroyed before them.
    device->link->app = nullptr;
    device->headless.reset();
    device->social.reset();
  }
}

OnlineDevice& OnlineWorld::AddDevice(const std::string& name, uint64_t seed,
                                     const std::string& socialName, SceneBuilder scene) {
  auto device = std::make_unique<OnlineDevice>();
  device->name = name;
  device->seed = seed;
  device->scene = std::move(scene);
  device->link = std::make_unique<AppLink>();
  // A device added late starts at the world's current time, not at zero.
  device->link->now = now_;
  device->id = host.AddDevice(name, *device->link);
  device->social = std::make_shared<services::InProcSocialLogin>(
      host, device->id, services::LocalSocialProfile{"account-" + name, socialName});
  // The vector holds pointers, so the reference returned here and the link known to the host stay
  // valid when more devices are added.
  devices.push_back(std::move(device));
  Install(*devices.back(), nullptr);
  // The players of these matches let a single move play by itself, as the
  // tests were written for (online it is off until a player turns it on).
  SetAutoMoves(devices.back()->app().prefs(), MyGameType::OnlineRandom, true);
  return *devices.back();
}

void OnlineWorld::Restart(OnlineDevice& device) {
  // The preferences belong to the old app, so they are copied out before it is destroyed. A value
  // is either an int or a string; another type would make std::get throw.
  auto prefs = std::make_unique<engine::MemoryPreferences>();
  for (const auto& [key, value] : device.app().prefs().values()) {
    if (const int* number = std::get_if<int>(&value))
      prefs->SetInt(key, *number);
    else
      prefs->SetString(key, std::get<std::string>(value));
  }
  device.link->app = nullptr;
  device.headless.reset();
  // The new app runs on a different but repeatable seed: 7 becomes 1007, then 2007.
  device.seed += 1000;
  Install(device, std::move(prefs));
}

void OnlineWorld::Install(OnlineDevice& device, std::unique_ptr<engine::Preferences> prefs) {
  device.headless = std::make_unique<engine::headless::HeadlessDevice>(device.name, device.seed,
                                                                       std::move(prefs));
  engine::AppContext& app = device.app();
  // The link is connected before the clients are made and the services are set before the scene is
  // loaded, so nothing posted is lost and the scene finds its services. The social login is
  // reused, not made anew.
  device.link->app = &app;
  app.Set<platform::RoomService>(std::make_shared<services::InProcRoomClient>(host, device.id));
  app.Set<platform::Backend>(std::make_shared<services::InProcBackendClient>(host, device.id));
  app.Set<platform::SocialLogin>(device.social);
  device.pictures = std::make_shared<LocalPictureDownloader>(app);
  app.Set<platform::PictureDownloader>(device.pictures);
  app.Set<platform::IAnalytics>(std::make_shared<engine::headless::RecordingAnalytics>());
  app.SetSceneBuilder(device.scene);
  app.LoadScene();
}

void OnlineWorld::Step() {
  now_ += kFrame;
  for (auto& device : devices) device->link->now = now_;
  // Milliseconds are rounded from the total time, not added per frame, so no error builds up: the
  // first three frames tick at 33, 67 and 100.
  host.Tick(std::llround(now_ * 1000));
  for (auto& device : devices) device->headless->Step(kFrame);
}

void OnlineWorld::Advance(double seconds) {
  // The small margin absorbs rounding in the summed frame times. Without it, one second could take
  // 31 frames instead of 30.
  const double end = now_ + seconds - 1e-9;
  while (now_ < end) Step();
}

bool OnlineWorld::RunUntil(const std::function<bool()>& done, double limit) {
  const double end = now_ + limit;
  while (now_ < end) {
    // Tested before the first frame, so a condition that already holds costs no time. The test
    // after the loop covers the last frame.
    if (done()) return true;
    Step();
  }
  return done();
}

std::map<std::string, std::string> OnlineWorld::BackendData(const std::string& playerId) {
  std::map<std::string, std::string> values;
  const auto stored = host.store().ReadUserData(playerId);
  // A player without stored data gives an empty map, on which a test's at("Coins") throws.
  if (stored.value)
    for (const auto& [key, record] : *stored.value) values[key] = record.value;
  return values;
}

void BuildLoginScene(engine::SceneObject& scene) {
  OnlineLoginScene built = BuildOnlineLoginScene(scene);
  engine::SceneObject& canvas = built.canvas;
  UIManager& ui = built.ui;
  engine::SceneObject& content = built.loginContent;
  engine::Ref<LoginViewController> loginRef(&built.login);
  AddNamedButton(content, "btnGoogle", [loginRef] { loginRef->BtnLoginGooglePressed(); });
  AddNamedButton(content, "btnApple", [loginRef] { loginRef->BtnLoginApplePressed(); });

  ui.viewMainMenu = &AddNamedView(canvas, "viewMainMenu");
  BuildPlayerSearchView(canvas);
  engine::SceneObject& game = canvas.CreateChild("viewGame");
  game.AddComponent<MatchViewProbe>();
  ui.viewGame = &game.AddComponent<engine::View>("viewGame");

  engine::SceneObject& noInternet = canvas.CreateChild("NoInternet");
  auto& noInternetController = noInternet.AddComponent<NoInternetViewController>();
  noInternetController.thisView = &AddNamedView(noInternet, "viewNoInternet");

  ui.viewLogin->Show();
}

bool LogInAsGuest(OnlineWorld& world, OnlineDevice& device, double limit) {
  // The scene loads only on the next frame, so the button is not there at once. This wait comes on
  // top of `limit`.
  if (!world.RunUntil([&] { return device.IsShown("btnGuest"); }, 2)) return false;
  device.Tap("btnGuest");
  return world.RunUntil([&] { return device.InMenu(); }, limit);
}

SceneBuilder AppWithMatch(uint64_t driverSeed) {
  // The seed is captured by value because the device keeps the builder and runs it again on each
  // restart, with the same driver seed.
  return [driverSeed](engine::SceneObject& scene) {
    BuildLoginScene(scene);
    BuildOnlineMatchScene(scene);
    scene.CreateChild("SeatDriver").AddComponent<OnlineSeatDriver>(SeatPolicy::Smart, driverSeed);
  };
}

bool AskForRandomMiniMatch(OnlineWorld& world, const std::vector<OnlineDevice*>& devices) {
  for (OnlineDevice* device : devices) {
    GameManager& gm = device->gm();
    gm.type = MyGameType::OnlineRandom;
    gm.mode = MyGameMode::Mini;
    gm.requiredPlayers = 4;
    gm.payoutCoins = 500;
    {
      // The scope closes before the world is stepped, since stepping runs the other devices' apps
      // too.
      engine::AppContext::Scope scope(device->app());
      device->socialLogin()->startRandomGame();
    }
    // The next device asks only once this one is in a room. The 3 s count for each device, and a
    // failure leaves the later ones unasked.
    if (!world.RunUntil([&] { return device->rooms().InRoom(); }, 3)) return false;
  }
  return true;
}

// Null while the scene has no match controller, which tests use to see that a match is gone.
OnlineTurnController* Match(OnlineDevice& device) {
  return device.app().scene().GetComponentInChildren<OnlineTurnController>();
}

int CoinsAfterMatch(const OnlineTurnController& game, int start, int stake) {
  const auto& order = game.playersFinished;
  const std::string& me = game.playerObjects[game.myIndex]->id;
  // The place is the index in the finishing order, so the match must be over. With a start of
  // 2000, a stake of 500 and a first prize of 1000, index 0 gives 2500 and index 2 gives 1500.
  const auto place =
      std::find_if(order.begin(), order.end(), [&](const auto& seat) { return seat->id == me; }) -
      order.begin();
  const int prize = place == 0 ? game.firstPlacePrize : place == 1 ? game.secondPlacePrize : 0;
  return start - stake + prize;
}

}  // namespace zelmora::testing
