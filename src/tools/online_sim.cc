#include "tools/online_sim.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "audio/audio_manager.h"
#include "audio/default_clips.h"
#include "board/match_observer.h"
#include "core/config/settings.h"
#include "core/game_manager.h"
#include "core/my_player_data.h"
#include "engine/headless/headless_device.h"
#include "engine/headless/recording_analytics.h"
#include "engine/image_codec.h"
#include "engine/scene_object.h"
#include "engine/ui.h"
#include "engine/views.h"
#include "match/online/online_turn_controller.h"
#include "online/login_view_controller.h"
#include "online/online_manager.h"
#include "online/player_search_view.h"
#include "online/player_search_view_controller.h"
#include "online/social_login_manager.h"
#include "platform/backend.h"
#include "platform/picture_downloader.h"
#include "platform/room_service.h"
#include "progress/avatar_db.h"
#include "progress/random_name_generator.h"
#include "screens/no_internet_view_controller.h"
#include "screens/ui_manager.h"
#include "server/embedded_server.h"
#include "services/net/net_backend_client.h"
#include "services/net/net_room_client.h"
#include "services/net/network_thread.h"
#include "tools/online/online_login_scene.h"
#include "tools/online/online_match_harness.h"
#include "tools/online/online_seat_driver.h"

namespace zelmora {

const char* ToString(OnlineSimKind kind) {
  switch (kind) {
    case OnlineSimKind::Random:
      return "random";
    case OnlineSimKind::Private:
      return "private";
    case OnlineSimKind::Computer:
      return "computer";
  }
  return "random";
}

namespace {

using Clock = std::chrono::steady_clock;

int64_t WallMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// The backend as the device sees it, keeping what every data write was
// answered: an answer means the server stored the values, so the store must
// still hold them (or a later write) however the server ends.
class RecordingBackend : public platform::Backend {
 public:
  struct Log {
    struct Key {
      AckedKey state;
      std::vector<std::pair<uint64_t, std::string>> pending;  // sequence, value
    };
    std::map<std::string, Key> keys;
    uint64_t sequence = 0;
    int sent = 0, acked = 0, failed = 0;
    // The coins of the latest write that also counted a game played: the
    // balance a match's set-up left after taking the stake.
    int stakeWrites = 0;
    int coinsAfterStake = 0;
  };

  explicit RecordingBackend(std::shared_ptr<platform::Backend> inner) : inner_(std::move(inner)) {}

  const Log& log() const { return *log_; }

  void LoginWithCustomId(const platform::CustomIdLoginRequest& request,
                         platform::BackendCallback<platform::LoginResult> ok,
                         platform::BackendErrorCallback error) override {
    inner_->LoginWithCustomId(request, std::move(ok), std::move(error));
  }
  void LoginWithSocial(const platform::SocialLoginRequest& request,
                       platform::BackendCallback<platform::LoginResult> ok,
                       platform::BackendErrorCallback error) override {
    inner_->LoginWithSocial(request, std::move(ok), std::move(error));
  }
  void LinkSocial(const platform::LinkSocialRequest& request,
                  platform::BackendCallback<platform::EmptyResult> ok,
                  platform::BackendErrorCallback error) override {
    inner_->LinkSocial(request, std::move(ok), std::move(error));
  }
  void GetUserData(const platform::GetUserDataRequest& request,
                   platform::BackendCallback<platform::UserData> ok,
                   platform::BackendErrorCallback error) override {
    inner_->GetUserData(request, std::move(ok), std::move(error));
  }
  void UpdateUserData(const platform::UpdateUserDataRequest& request,
                      platform::BackendCallback<platform::EmptyResult> ok,
                      platform::BackendErrorCallback error) override {
    const uint64_t sequence = ++log_->sequence;
    ++log_->sent;
    for (const auto& [key, value] : request.data)
      log_->keys[key].pending.emplace_back(sequence, value);
    if (request.data.count(MyPlayerData::GamesPlayedKey))
      if (auto coins = request.data.find(MyPlayerData::CoinsKey); coins != request.data.end()) {
        ++log_->stakeWrites;
        log_->coinsAfterStake = std::atoi(coins->second.c_str());
      }
    std::shared_ptr<Log> log = log_;
    std::vector<std::string> keys;
    for (const auto& entry : request.data) keys.push_back(entry.first);
    inner_->UpdateUserData(
        request,
        [log, sequence, keys, ok = std::move(ok)](const platform::EmptyResult& result) {
          ++log->acked;
          for (const std::string& key : keys) {
            Log::Key& entry = log->keys[key];
            auto it = std::find_if(entry.pending.begin(), entry.pending.end(),
                                   [&](const auto& p) { return p.first == sequence; });
            if (it == entry.pending.end()) continue;
            entry.state.acked = true;
            entry.state.value = it->second;
            // Answers come in order: whatever was written before is settled.
            entry.pending.erase(entry.pending.begin(), it + 1);
          }
          if (ok) ok(result);
        },
        [log, error = std::move(error)](const platform::BackendError& failure) {
          // Not answered: the store may or may not hold it, so it stays
          // among the values a later check accepts.
          ++log->failed;
          if (error) error(failure);
        });
  }
  void UpdateDisplayName(const std::string& name, platform::BackendCallback<std::string> ok,
                         platform::BackendErrorCallback error) override {
    inner_->UpdateDisplayName(name, std::move(ok), std::move(error));
  }
  void GetRoomServiceToken(const std::string& app_id, platform::BackendCallback<std::string> ok,
                           platform::BackendErrorCallback error) override {
    inner_->GetRoomServiceToken(app_id, std::move(ok), std::move(error));
  }
  const std::string& PlayerId() const override { return inner_->PlayerId(); }
  bool IsLoggedIn() const override { return inner_->IsLoggedIn(); }

 private:
  std::shared_ptr<platform::Backend> inner_;
  std::shared_ptr<Log> log_ = std::make_shared<Log>();
};

// Counts the room connection's losses and the connections made after them.
class ConnectionCounter : public platform::RoomServiceListener {
 public:
  std::map<std::string, int> disconnects;
  int reconnects = 0;

  void OnDisconnected(platform::DisconnectCause cause) override {
    ++disconnects[platform::ToString(cause)];
    lost_ = true;
  }
  void OnConnectedToMaster() override {
    if (lost_) ++reconnects;
    lost_ = false;
  }

 private:
  bool lost_ = false;
};

// Times the gaps between turn starts and rolls of the running match, in
// device seconds: a turn clock that works never lets one grow much past its
// length.
class TurnGapObserver : public MatchObserver {
 public:
  static constexpr double kReportAbove = 20;  // the turn clock
  static constexpr size_t kMaxListed = 16;

  explicit TurnGapObserver(std::function<double()> now) : now_(std::move(now)) {}

  void Reset() {
    started_ = false;
    turns = 0;
    longest = 0;
    longGaps.clear();
  }
  void OnMatchStart(const MatchStartInfo&) override { Reset(); }
  void OnTurn(int) override {
    ++turns;
    Progress();
  }
  void OnRoll(int, int) override { Progress(); }

  int turns = 0;
  double longest = 0;
  std::vector<TurnGap> longGaps;

 private:
  void Progress() {
    const double now = now_();
    const int64_t wall = WallMs();
    if (started_) {
      const double gap = now - last_;
      longest = std::max(longest, gap);
      if (gap > kReportAbove && longGaps.size() < kMaxListed)
        longGaps.push_back({gap, lastWall_, wall});
    }
    started_ = true;
    last_ = now;
    lastWall_ = wall;
  }

  std::function<double()> now_;
  bool started_ = false;
  double last_ = 0;
  int64_t lastWall_ = 0;
};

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
    app.Set<MatchObserver>(gaps_);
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
    if (auto client = roomClient_.lock()) client->RemoveListener(&connection_);
    headless_.reset();
    // The clients' sockets belong to the network thread: they go first.
    backend_.reset();
    network_.reset();
  }

  engine::AppContext& app() { return headless_->app(); }
  engine::headless::HeadlessDevice& headless() { return *headless_; }

  GameManager& gm() {
    engine::AppContext::Scope scope(app());
    return GameManager::Instance();
  }
  platform::RoomService& rooms() { return *app().Get<platform::RoomService>(); }
  OnlineTurnController* match() {
    return app().scene().GetComponentInChildren<OnlineTurnController>();
  }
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
    else if (now - paced_ > kMostCatchUp)
      paced_ = now;  // far behind: go on from here rather than rush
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
  const RecordingBackend::Log& writes() const { return backend_->log(); }
  const ConnectionCounter& connection() const { return connection_; }
  TurnGapObserver& gaps() { return *gaps_; }

 private:
  const OnlineSimOptions& options_;
  std::string address_;
  std::shared_ptr<PostGate> gate_ = std::make_shared<PostGate>();
  std::shared_ptr<services::net::NetworkThread> network_ =
      std::make_shared<services::net::NetworkThread>();
  std::shared_ptr<RecordingBackend> backend_;
  std::weak_ptr<platform::RoomService> roomClient_;
  ConnectionCounter connection_;
  std::shared_ptr<TurnGapObserver> gaps_;
  std::unique_ptr<engine::headless::HeadlessDevice> headless_;
  static constexpr std::chrono::milliseconds kMostCatchUp{50};
  Clock::time_point paced_;
  double virtualNow_ = 0;
};

// The local seat's place among the finished seats, counting from 1; a seat
// left unranked when the match stopped comes after every ranked one.
int PlaceOf(const OnlineTurnController& game) {
  const auto& order = game.playersFinished;
  for (size_t i = 0; i < order.size(); ++i)
    if (order[i]->id == game.myId) return static_cast<int>(i) + 1;
  return static_cast<int>(order.size()) + 1;
}

void WaitForWallClock(SimDevice& device, int64_t startAtMs) {
  // Frames go on meanwhile: the connection stays alive and answered.
  while (WallMs() < startAtMs) device.Step();
}

// One device's run of matches, one search after another.
class SimRun {
 public:
  SimRun(const OnlineSimOptions& options, SimDevice& device, OnlineSimReport& report)
      : options_(options), device_(device), report_(report) {}

  void Play() {
    for (int i = 0; options_.games == 0 || i < options_.games;) {
      if (Stopping() || (options_.untilMs > 0 && WallMs() >= options_.untilMs)) return;
      OnlineGameResult result;
      result.kind = options_.kind;
      result.stake = options_.stake;
      GameManager& gm = device_.gm();
      result.coinsBefore = gm.myPlayerData->GetCoins();
      if (result.coinsBefore < options_.stake) {
        report_.error = fmt::format("{} coins left, fewer than the stake", result.coinsBefore);
        return;
      }
      const int earningsBefore = gm.myPlayerData->GetTotalEarnings();
      const int stakeWritesBefore = device_.writes().stakeWrites;
      const auto started = Clock::now();
      const std::string search = StartSearch();
      if (search == "nothing") continue;  // a private guest with no room to join yet
      if (!search.empty() || !WaitForMatch(result)) {
        if (!GiveUpSearch(search.empty() ? search_failure_ : search)) return;
        continue;
      }
      ++i;
      result.startMs = WallMs();
      const double deviceStart = device_.virtualNow();
      PlayMatch(result);
      result.deviceSeconds = device_.virtualNow() - deviceStart;
      if (OnlineTurnController* game = device_.match()) Describe(*game, result);
      result.endMs = WallMs();
      result.turns = device_.gaps().turns;
      result.longestGap = device_.gaps().longest;
      result.longGaps = device_.gaps().longGaps;
      const bool home = LeaveMatch(result.finished);
      GameManager& after = device_.gm();
      result.coinsAfter = after.myPlayerData->GetCoins();
      result.prize = after.myPlayerData->GetTotalEarnings() - earningsBefore;
      if (device_.writes().stakeWrites > stakeWritesBefore)
        result.stakeTaken = result.coinsBefore - device_.writes().coinsAfterStake;
      result.wallSeconds = std::chrono::duration<double>(Clock::now() - started).count();
      report_.games.push_back(result);
      {
        engine::AppContext::Scope scope(device_.app());
        device_.app().log().capture().Clear();  // a long run keeps no old lines
      }
      if (!options_.keepGoing) {
        if (!result.finished) {
          report_.error = result.why.empty() ? "a match did not finish in time" : result.why;
          return;
        }
        if (!home) {
          report_.error = "the device did not get back to the menu and the lobby";
          return;
        }
      }
    }
  }

 private:
  bool Stopping() const { return options_.stop && options_.stop->load(); }

  // Starts the search for the next match; empty when under way, "nothing"
  // when a private guest has no room to join yet, else why it could not.
  std::string StartSearch() {
    engine::AppContext::Scope scope(device_.app());
    GameManager& gm = GameManager::Instance();
    OnlineManager* online = gm.onlineManager.get();
    PlayerSearchViewController* waitingRoom = gm.controlAvatars.get();
    if (!online || !waitingRoom) return "no online manager or waiting room";
    gm.mode = options_.mode;
    gm.payoutCoins = options_.stake;
    gm.JoinedByID = false;
    switch (options_.kind) {
      case OnlineSimKind::Random:
        gm.type = MyGameType::OnlineRandom;
        gm.requiredPlayers = options_.players;
        device_.app().scene().GetComponentInChildren<SocialLoginManager>()->startRandomGame();
        return {};
      case OnlineSimKind::Computer:
        gm.type = MyGameType::VsComputer;
        gm.requiredPlayers = options_.players;
        online->CreateGameRoomWithBot();
        waitingRoom->MatchPlayer();
        return {};
      case OnlineSimKind::Private:
        gm.type = MyGameType::Private;
        gm.requiredPlayers = 2;
        if (options_.privateHost) {
          online->CreatePrivateRoom();
          waitingRoom->MatchPlayer();
          return {};
        }
        return JoinPrivateRoom();
    }
    return "unknown kind";
  }

  // The guest's join: the host's latest code, by name (private rooms are
  // never listed).
  std::string JoinPrivateRoom() {
    const std::string code = ReadCode();
    if (code.empty() || code == lastCode_) {
      device_.Advance(0.5);
      return "nothing";
    }
    lastCode_ = code;
    engine::AppContext::Scope scope(device_.app());
    GameManager& gm = GameManager::Instance();
    if (!gm.onlineManager->JoinRoomByCode(code)) return "the host's room could not be asked for";
    if (PlayerSearchViewController* waitingRoom = gm.controlAvatars.get())
      waitingRoom->MatchPlayer();
    return {};
  }

  std::string ReadCode() const {
    std::ifstream in(options_.codeFile);
    std::string code;
    in >> code;
    return code;
  }

  void WriteCode(const std::string& code) const {
    const std::string temporary = options_.codeFile + ".new";
    {
      std::ofstream out(temporary, std::ios::trunc);
      out << code << "\n";
    }
    std::rename(temporary.c_str(), options_.codeFile.c_str());
  }

  // Until the match view opens; the private host publishes its code once
  // the room exists.
  bool WaitForMatch(OnlineGameResult& result) {
    const bool host = options_.kind == OnlineSimKind::Private && options_.privateHost;
    bool published = false;
    const double limit = options_.kind == OnlineSimKind::Private ? 90 : 60;
    const bool started = device_.RunUntil(
        [&] {
          if (host && !published) {
            GameManager& gm = device_.gm();
            if (device_.rooms().InRoom() && gm.privateRoomID && !gm.privateRoomID->empty()) {
              WriteCode(*gm.privateRoomID);
              published = true;
            }
          }
          return device_.match() != nullptr || Stopping();
        },
        limit);
    if (!started || !device_.match()) {
      search_failure_ = Stopping() ? "stopped" : "no match started in time";
      return false;
    }
    if (const platform::RoomSnapshot* room = device_.rooms().CurrentRoom())
      result.room = room->name;
    return true;
  }

  // Cancels the waiting room and goes back to the menu; false when the run
  // should end.
  bool GiveUpSearch(const std::string& why) {
    ++report_.searchesAbandoned[why];
    {
      engine::AppContext::Scope scope(device_.app());
      GameManager& gm = GameManager::Instance();
      if (PlayerSearchViewController* waitingRoom = gm.controlAvatars.get())
        waitingRoom->cancelGameInvoke();
      if (auto& menu = UIManager::Instance().viewMainMenu) menu->Show();
    }
    device_.RunUntil([&] { return device_.InMenu() && !device_.rooms().InRoom(); }, 10);
    if (why == "stopped" || Stopping()) return false;
    if (!options_.keepGoing) {
      report_.error = why == "no match started in time" ? "no match started within a minute" : why;
      return false;
    }
    return true;
  }

  // Plays until the finish window, or gives the match up: out of its room
  // too long (a computer match goes on without it), past the match limit,
  // or told to stop. The game itself may close the match too (a rejoin
  // the room refused).
  void PlayMatch(OnlineGameResult& result) {
    const double end = device_.virtualNow() + options_.matchLimitSeconds;
    const bool needsRoom = options_.kind != OnlineSimKind::Computer;
    Clock::time_point outSince{};
    bool out = false;
    for (;;) {
      OnlineTurnController* game = device_.match();
      if (!game) {
        result.why = "closed by the game";
        return;
      }
      Describe(*game, result);
      if (game->FinishWindowActive) {
        result.finished = true;
        result.why = "finish window";
        return;
      }
      if (Stopping()) {
        result.why = "stopped";
        return;
      }
      if (device_.virtualNow() >= end) {
        result.why = "match limit";
        return;
      }
      const platform::RoomSnapshot* room = device_.rooms().CurrentRoom();
      if (!room) {
        if (!out) outSince = Clock::now();
        out = true;
        if (needsRoom && std::chrono::duration<double>(Clock::now() - outSince).count() >
                             options_.abandonAfterSeconds) {
          result.why = "room lost";
          return;
        }
      } else if (out) {
        out = false;
        if (room->name == result.room) ++result.rejoins;
      }
      device_.Step();
    }
  }

  // The seats and the local place as the match shows them now.
  static void Describe(const OnlineTurnController& game, OnlineGameResult& result) {
    if (result.seatIds.empty() && !game.playerObjects.empty()) {
      result.seats = static_cast<int>(game.playerObjects.size());
      for (const auto& seat : game.playerObjects) result.seatIds.push_back(seat->id);
      std::sort(result.seatIds.begin(), result.seatIds.end());
    }
    if (game.iFinished) result.place = PlaceOf(game);
  }

  // Back to the menu and the lobby: through the finish window's home
  // button, or by leaving the match.
  bool LeaveMatch(bool finished) {
    if (finished) {
      if (!device_.headless().Tap("BtnHome")) return false;
    } else if (OnlineTurnController* game = device_.match()) {
      engine::AppContext::Scope scope(device_.app());
      game->LeaveGame(true);
    }
    if (Stopping()) return device_.RunUntil([&] { return !device_.match(); }, 2);
    // The prize is read after this: a finish still waiting for the room's
    // word is settled first.
    const bool home = device_.RunUntil(
        [&] {
          const OnlineManager* online = device_.gm().onlineManager.get();
          return device_.InMenu() && device_.rooms().InLobby() && !device_.match() &&
                 !(online && online->FinishPaymentPending());
        },
        30);
    device_.Advance(1);
    return home;
  }

  const OnlineSimOptions& options_;
  SimDevice& device_;
  OnlineSimReport& report_;
  std::string lastCode_;
  std::string search_failure_;
};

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
    if (!options.logFile.empty()) device.app().log().AddFileSink(options.logFile);
    device.Step();
    if (!device.headless().Tap("btnGuest") ||
        !device.RunUntil([&] { return device.InMenu(); }, 30)) {
      report.error = "the guest login did not reach the menu";
      return report;
    }
    report.playerId = device.PlayerId();
    if (options.startAtMs > 0) WaitForWallClock(device, options.startAtMs);
    SimRun(options, device, report).Play();
    report.storedCoins = device.ReadStoredCoins();
    const RecordingBackend::Log& writes = device.writes();
    for (const auto& [key, entry] : writes.keys) {
      AckedKey& out = report.acked[key];
      out = entry.state;
      for (const auto& pending : entry.pending) out.later.push_back(pending.second);
    }
    report.writesSent = writes.sent;
    report.writesAcked = writes.acked;
    report.writesFailed = writes.failed;
    report.disconnects = device.connection().disconnects;
    report.reconnects = device.connection().reconnects;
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

std::string OnlineSimReport::FormatJson() const {
  using nlohmann::json;
  std::string out;
  for (size_t i = 0; i < games.size(); ++i) {
    const OnlineGameResult& game = games[i];
    json gaps = json::array();
    for (const TurnGap& gap : game.longGaps) gaps.push_back({gap.seconds, gap.fromMs, gap.toMs});
    const json line = {{"player", playerId},
                       {"game", i + 1},
                       {"room", game.room},
                       {"seat_ids", game.seatIds},
                       {"kind", ToString(game.kind)},
                       {"seats", game.seats},
                       {"stake", game.stake},
                       {"stake_taken", game.stakeTaken},
                       {"place", game.place},
                       {"prize", game.prize},
                       {"finished", game.finished},
                       {"why", game.why},
                       {"coins_before", game.coinsBefore},
                       {"coins_after", game.coinsAfter},
                       {"start_ms", game.startMs},
                       {"end_ms", game.endMs},
                       {"device_seconds", game.deviceSeconds},
                       {"turns", game.turns},
                       {"longest_gap", game.longestGap},
                       {"long_gaps", gaps},
                       {"rejoins", game.rejoins}};
    out += "match-json: " + line.dump() + "\n";
  }
  json keys = json::object();
  for (const auto& [key, entry] : acked)
    keys[key] = {{"acked", entry.acked ? json(entry.value) : json(nullptr)},
                 {"later", entry.later}};
  const json device = {{"player", playerId},
                       {"error", error},
                       {"searches_abandoned", searchesAbandoned},
                       {"disconnects", disconnects},
                       {"reconnects", reconnects},
                       {"writes_sent", writesSent},
                       {"writes_acked", writesAcked},
                       {"writes_failed", writesFailed},
                       {"stored_coins", storedCoins},
                       {"keys", keys}};
  out += "device-json: " + device.dump() + "\n";
  return out;
}

}  // namespace zelmora
