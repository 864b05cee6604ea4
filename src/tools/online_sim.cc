#include "tools/online_sim.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "audio/audio_manager.h"
#include "audio/default_clips.h"
#include "core/config/settings.h"
#include "core/game_manager.h"
#include "engine/headless/headless_device.h"
#include "engine/headless/recording_analytics.h"
#include "engine/image_codec.h"
#include "engine/scene_object.h"
#include "engine/ui.h"
#include "engine/views.h"
#include "match/online/game_gui_controller.h"
#include "online/facebook_manager.h"
#include "online/login_view_controller.h"
#include "online/online_manager.h"
#include "platform/backend.h"
#include "platform/picture_downloader.h"
#include "platform/room_service.h"
#include "progress/avatar_db.h"
#include "progress/my_player_data.h"
#include "progress/random_name_generator.h"
#include "screens/no_internet_view_controller.h"
#include "screens/player_search_view.h"
#include "screens/ui_manager.h"
#include "server/embedded_server.h"
#include "services/net/net_backend_client.h"
#include "services/net/net_room_client.h"
#include "services/net/network_thread.h"
#include "tools/online/online_login_scene.h"
#include "tools/online/online_match_harness.h"
#include "tools/online/online_seat_driver.h"

namespace zelmora {

namespace {

using Clock = std::chrono::steady_clock;

// Network threads post here; once the device is gone their tasks are
// dropped instead of reaching a destroyed app.
struct PostGate {
  std::mutex mutex;
  engine::AppContext* app = nullptr;
  void Post(std::function<void()> task) {
    std::lock_guard lock(mutex);
    if (app) app->Post(std::move(task));
  }
  void Close() {
    std::lock_guard lock(mutex);
    app = nullptr;
  }
};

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

class SimDevice {
 public:
  SimDevice(const OnlineSimOptions& options, std::string address)
      : options_(options), address_(std::move(address)) {
    headless_ = std::make_unique<engine::headless::HeadlessDevice>(
        fmt::format("sim{}", options.seed), options.seed);
    engine::AppContext& app = headless_->app();
    gate_->app = &app;
    std::shared_ptr<PostGate> gate = gate_;
    services::net::MainThreadPost post = [gate](std::function<void()> task) {
      gate->Post(std::move(task));
    };
    const services::LogSink log = services::MakeStderrLogSink("net");
    services::net::NetRoomClientOptions rooms;
    rooms.server = address_;
    rooms.name = app.name();
    app.Set<platform::RoomService>(
        std::make_shared<services::net::NetRoomClient>(network_, rooms, post, log));
    services::net::NetBackendOptions backend;
    backend.server = address_;
    backend_ = std::make_shared<services::net::NetBackendClient>(network_, backend, post, log);
    app.Set<platform::Backend>(backend_);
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

  ~SimDevice() {
    // Nothing from the network reaches the app once it starts going down.
    gate_->Close();
    headless_.reset();
    network_.reset();
  }

  engine::AppContext& app() { return headless_->app(); }
  engine::headless::HeadlessDevice& headless() { return *headless_; }

  GameManager& gm() {
    engine::AppContext::Scope scope(app());
    return GameManager::Instance();
  }
  platform::RoomService& rooms() { return *app().Get<platform::RoomService>(); }
  GameGUIController* match() { return app().scene().GetComponentInChildren<GameGUIController>(); }
  bool InMenu() {
    engine::AppContext::Scope scope(app());
    const auto& menu = UIManager::Instance().viewMainMenu;
    return menu && menu->isShown() && menu->sceneObject().activeInHierarchy();
  }

  // One frame, then a sleep that keeps the device at `speed` times real time.
  void Step() {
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
    else
      paced_ = now;  // behind: go on from here rather than rush
  }

  bool RunUntil(const std::function<bool()>& done, double limit) {
    const double end = virtualNow_ + limit;
    while (virtualNow_ < end) {
      if (done()) return true;
      Step();
    }
    return done();
  }

  void Advance(double seconds) {
    const double end = virtualNow_ + seconds;
    while (virtualNow_ < end) Step();
  }

  // Asks the server for the stored coins. The backend's calls go out in
  // order on one connection, so the answer also means every earlier write
  // was answered.
  int ReadStoredCoins() {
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

  double virtualNow() const { return virtualNow_; }
  const std::string& PlayerId() const { return backend_->PlayerId(); }

 private:
  const OnlineSimOptions& options_;
  std::string address_;
  std::shared_ptr<PostGate> gate_ = std::make_shared<PostGate>();
  std::shared_ptr<services::net::NetworkThread> network_ =
      std::make_shared<services::net::NetworkThread>();
  std::shared_ptr<services::net::NetBackendClient> backend_;
  std::unique_ptr<engine::headless::HeadlessDevice> headless_;
  Clock::time_point paced_;
  double virtualNow_ = 0;
};

// The local seat's place among the finished seats, counting from 1; a seat
// left unranked when the match stopped comes after every ranked one.
int PlaceOf(const GameGUIController& game) {
  const auto& order = game.playersFinished;
  for (size_t i = 0; i < order.size(); ++i)
    if (order[i]->id == game.myId) return static_cast<int>(i) + 1;
  return static_cast<int>(order.size()) + 1;
}

void WaitForWallClock(SimDevice& device, int64_t startAtMs) {
  using namespace std::chrono;
  auto reached = [startAtMs] {
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count() >= startAtMs;
  };
  // Frames go on meanwhile: the connection stays alive and answered.
  while (!reached()) device.Step();
}

}  // namespace

OnlineSimReport RunOnlineSimulation(const OnlineSimOptions& options) {
  OnlineSimReport report;
  std::unique_ptr<server::EmbeddedServer> embedded;
  std::string address = options.server;
  if (address.empty()) {
    const Settings defaults;
    server::EmbeddedServerOptions serverOptions;
    serverOptions.data_dir = options.dataDir;
    serverOptions.in_memory = options.inMemory;
    serverOptions.title_id = defaults.backendTitleId;
    serverOptions.app_id = defaults.roomServiceAppId;
    try {
      embedded = std::make_unique<server::EmbeddedServer>(serverOptions);
    } catch (const std::exception& e) {
      report.error = std::string("the in-process server did not start: ") + e.what();
      return report;
    }
    address = embedded->Address();
  }
  report.server = embedded ? "in-process server " + address : address;

  {
    SimDevice device(options, address);
    device.Step();
    if (!device.headless().Tap("btnGuest") ||
        !device.RunUntil([&] { return device.InMenu(); }, 30)) {
      report.error = "the guest login did not reach the menu";
      return report;
    }
    report.playerId = device.PlayerId();
    if (options.startAtMs > 0) WaitForWallClock(device, options.startAtMs);

    for (int i = 0; i < options.games; ++i) {
      OnlineGameResult result;
      const auto started = Clock::now();
      GameManager& gm = device.gm();
      result.coinsBefore = gm.myPlayerData->GetCoins();
      if (result.coinsBefore < options.stake) {
        report.error = fmt::format("{} coins left, fewer than the stake", result.coinsBefore);
        break;
      }
      gm.type = MyGameType::OnlineRandom;
      gm.mode = options.mode;
      gm.requiredPlayers = 4;
      gm.payoutCoins = options.stake;
      {
        engine::AppContext::Scope scope(device.app());
        device.app().scene().GetComponentInChildren<FacebookManager>()->startRandomGame();
      }
      if (!device.RunUntil([&] { return device.match() != nullptr; }, 60)) {
        report.error = "no match started within a minute";
        break;
      }
      result.finished =
          device.RunUntil([&] { return device.match() && device.match()->FinishWindowActive; },
                          options.matchLimitSeconds);
      if (GameGUIController* game = device.match()) {
        result.seats = static_cast<int>(game->playerObjects.size());
        if (result.finished) result.place = PlaceOf(*game);
      }
      if (!result.finished) {
        report.games.push_back(result);
        report.error = "a match did not finish in time";
        break;
      }
      if (!device.headless().Tap("BtnHome") ||
          !device.RunUntil(
              [&] { return device.InMenu() && device.rooms().InLobby() && !device.match(); }, 30)) {
        report.games.push_back(result);
        report.error = "the device did not get back to the menu and the lobby";
        break;
      }
      device.Advance(1);
      result.coinsAfter = device.gm().myPlayerData->GetCoins();
      result.wallSeconds = std::chrono::duration<double>(Clock::now() - started).count();
      report.games.push_back(result);
    }
    report.storedCoins = device.ReadStoredCoins();
  }
  if (embedded) embedded->Stop();
  return report;
}

std::string OnlineSimReport::Format() const {
  std::string out = fmt::format("server: {}\nplayer: {}\n", server, playerId);
  int finished = 0;
  double wall = 0;
  std::map<int, int> places;
  for (size_t i = 0; i < games.size(); ++i) {
    const OnlineGameResult& game = games[i];
    if (game.finished) {
      ++finished;
      places[game.place] += 1;
    }
    wall += game.wallSeconds;
    out += fmt::format("game {}: {} seats, place {}, coins {} -> {}, {:.1f} s\n", i + 1, game.seats,
                       game.finished ? std::to_string(game.place) : "unfinished", game.coinsBefore,
                       game.coinsAfter, game.wallSeconds);
  }
  out += fmt::format("games: {} finished of {}\nplaces:", finished, games.size());
  for (const auto& [place, count] : places) out += fmt::format(" {}:{}", place, count);
  out += "\n";
  if (!games.empty())
    out += fmt::format("coins: {} -> {}\n", games.front().coinsBefore, games.back().coinsAfter);
  out += fmt::format("stored coins: {}\n", storedCoins);
  if (wall > 0) out += fmt::format("matches per minute: {:.2f}\n", finished * 60 / wall);
  if (!error.empty()) out += "stopped: " + error + "\n";
  return out;
}

}  // namespace zelmora
