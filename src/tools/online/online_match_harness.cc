/*
 * Plays matches across headless devices and one in-process service host, all driven by a single
 * clock, now_. Devices are added, Gather logs them in and puts them in one room, SetUpMatch writes
 * each device's GameManager, then OpenMatch and RunUntil play it out. A stepped frame ticks the
 * host before the devices, so answers it posts can run in that same frame. The managers reached
 * through Instance() belong to the app whose Scope is open, so work on a device opens one first.
 */
#include "tools/online/online_match_harness.h"

#include <algorithm>
#include <cmath>

#include "audio/audio_manager.h"
#include "audio/default_clips.h"
#include "core/config/play_options.h"
#include "core/config/reward_table.h"
#include "core/game_manager.h"
#include "core/my_player_data.h"
#include "engine/ui.h"
#include "engine/views.h"
#include "match/online/online_board.h"
#include "match/online/online_move_controller.h"
#include "match/online/online_turn_controller.h"
#include "rules/match_events.h"
#include "screens/game_finish_window_controller.h"
#include "screens/game_ui_view_controller.h"
#include "screens/ui_manager.h"
#include "tools/online/online_seat_driver.h"

namespace zelmora {

using engine::SceneObject;

namespace {

constexpr const char* kTitle = "1A2B3";
constexpr const char* kApp = "00000000-0000-4000-8000-0000000000aa";

services::ServiceHostConfig HostConfig(uint64_t seed) {
  services::ServiceHostConfig config;
  config.seed = seed;
  config.backend.seed = seed;
  config.signing_key = "harness-signing-key-0123456789abcdef";
  config.social_signing_key = "harness-social-key-0123456789abcdef";
  config.backend.title_id = kTitle;
  config.backend.room_service_app_ids = {kApp};
  config.backend.rewards = GameRewardRules();
  config.backend.reward_proof_key = "harness-reward-key-0123456789abcdef";
  config.backend.issue_reward_proofs = true;
  config.rooms.app_id = kApp;
  return config;
}

// Counts the other devices' readiness reports, as the online manager does.
class ReadyCounter : public platform::RoomServiceListener {
 public:
  void OnEvent(uint8_t code, const platform::EventPayload&, int) override {
    if (code == Code(EnumRoomEvent::ReadyToPlay)) ++GameManager::Instance().readyPlayersCount;
  }
};

// Slot is a type of its own for each T, so an app holds a separate entry per controller. Only a
// found component is kept: a search before the board is open gives null, and the next call
// searches again.
template <class T>
T* Cached(engine::AppContext& app) {
  struct Slot {
    engine::Ref<T> ref;
  };
  auto& slot = app.GetOrCreate<Slot>();
  if (!slot.ref) slot.ref = app.scene().GetComponentInChildren<T>();
  return slot.ref.get();
}

}  // namespace

void BotScriptFor(uint64_t seed, float delay, std::vector<int>& values, std::vector<float>& delays,
                  int length) {
  engine::Random random(seed);
  values.clear();
  delays.assign(static_cast<size_t>(length), delay);
  for (int i = 0; i < length; ++i) values.push_back(random.Range(1, 7));
}

OnlineTurnController* OnlineMatchHarness::Device::game() {
  return Cached<OnlineTurnController>(app());
}

OnlineMoveController* OnlineMatchHarness::Device::moves() {
  return Cached<OnlineMoveController>(app());
}

// The referee is handed *host_, so host_ must be declared, and thus built, before referee_.
// frameSeconds must be above zero: the loops end only because now_ grows.
OnlineMatchHarness::OnlineMatchHarness(double frameSeconds, uint64_t seed)
    : frame_(frameSeconds),
      host_(std::make_unique<services::ServiceHost>(HostConfig(seed), services::LogSink{})),
      referee_(std::make_unique<referee::LocalReferee>(seed, *host_)) {}

// The listener leaves the room client first, then the clients go while their app still exists,
// then the app itself. Clearing link->app makes later posts through the link do nothing. links_ is
// left to the member destructors, so the links outlive the host that was given references to them.
OnlineMatchHarness::~OnlineMatchHarness() {
  for (auto& device : devices_) {
    device->rooms->RemoveListener(device->readyCounter.get());
    device->rooms.reset();
    device->backend.reset();
    device->headless.reset();
    device->link->app = nullptr;
  }
  devices_.clear();
  host_.reset();
  referee_.reset();
}

// Devices and links sit behind unique_ptr, so the returned reference and the link given to the
// host stay valid as the vectors grow. The link gets the harness's time first, so a device added
// late does not start at 0.
OnlineMatchHarness::Device& OnlineMatchHarness::AddDevice(const std::string& name, uint64_t seed) {
  auto device = std::make_unique<Device>();
  device->name = name;
  links_.push_back(std::make_unique<AppLink>());
  device->link = links_.back().get();
  device->link->now = now_;
  device->id = host_->AddDevice(name, *device->link);
  device->headless = std::make_unique<engine::headless::HeadlessDevice>(name, seed);
  engine::AppContext& app = device->app();
  device->link->app = &app;
  app.SetUnseen(unseen_);
  // A single move plays by itself here too, as in every match the harness
  // plays (online it is off until the player turns it on).
  SetAutoMoves(app.prefs(), MyGameType::OnlineRandom, true);
  device->rooms = std::make_shared<services::InProcRoomClient>(*host_, device->id);
  device->backend = std::make_shared<services::InProcBackendClient>(*host_, device->id);
  device->readyCounter = std::make_shared<ReadyCounter>();
  device->rooms->AddListener(device->readyCounter.get());
  app.Set<platform::RoomService>(device->rooms);
  app.Set<platform::Backend>(device->backend);
  {
    engine::AppContext::Scope scope(app);
    BuildOnlineMatchScene(app.scene());
  }
  devices_.push_back(std::move(device));
  return *devices_.back();
}

// Three waits follow one another: all connected, the room created, everyone inside. Each has the
// full `limit`, so with the default 10 a failure can take about 30 seconds of harness time. At
// least one device must have been added, since device 0 creates the room.
bool OnlineMatchHarness::Gather(int maxPlayers, bool visible, double limit) {
  for (auto& device : devices_) {
    Device* d = device.get();
    d->backend->LoginWithCustomId(
        {kTitle, "device-" + d->name, true, "device-" + d->name + "/guest-secret-0123456789"},
        [d](const platform::LoginResult& login) {
          d->backend->GetRoomServiceToken(
              kApp,
              [d, id = login.player_id](const std::string& token) {
                d->rooms->SetAuthValues({id, {{"username", id}, {"Token", token}}});
                d->rooms->SetNickname(id);
                d->rooms->Connect();
              },
              [d](const platform::BackendError& e) {
                d->app().log().Error("Room token refused: " + e.message);
              });
        },
        [d](const platform::BackendError& e) {
          // A refusal is only logged. Connect is then not called, so the first wait runs out and
          // Gather returns false.
          d->app().log().Error("Login refused: " + e.message);
        });
  }
  auto all = [this](auto test) {
    for (auto& device : devices_)
      if (!test(*device)) return false;
    return true;
  };
  if (!RunUntil([&] { return all([](Device& d) { return d.rooms->IsConnectedAndReady(); }); },
                limit))
    return false;
  platform::RoomOptions options;
  options.max_players = maxPlayers;
  options.is_visible = visible;
  options.player_ttl_ms = 15000;
  devices_[0]->rooms->CreateRoom("", options);
  if (!RunUntil([&] { return devices_[0]->rooms->InRoom(); }, limit)) return false;
  const std::string room = devices_[0]->rooms->CurrentRoom()->name;
  for (size_t i = 1; i < devices_.size(); ++i) devices_[i]->rooms->JoinRoom(room);
  const int count = static_cast<int>(devices_.size());
  if (!RunUntil(
          [&] {
            return all([count](Device& d) {
              return d.rooms->InRoom() && d.rooms->CurrentRoom()->PlayerCount() == count;
            });
          },
          limit))
    return false;
  engine::AppContext::Scope scope(devices_[0]->app());
  GameManager::Instance().roomOwner = true;
  return true;
}

// Runs after Gather, because the opponents' ids come from the logged-in backends, and before the
// boards open, because it sets readyPlayersCount back to 1 and would discard reports already
// counted.
void OnlineMatchHarness::SetUpMatch(const HarnessMatch& match) {
  std::vector<int> values = match.botDiceValues;
  std::vector<float> delays = match.botDelays;
  if (values.empty() || delays.empty()) BotScriptFor(7, 0.25f, values, delays);
  for (size_t d = 0; d < devices_.size(); ++d) {
    Device& device = *devices_[d];
    engine::AppContext::Scope scope(device.app());
    auto& manager = GameManager::Instance();
    manager.type = match.type;
    manager.mode = match.mode;
    manager.gameColor = d < match.colors.size() ? match.colors[d] : MyGameColor::Blue;
    manager.requiredPlayers = static_cast<int>(match.seats.size());
    manager.payoutCoins = match.stake;
    manager.firstPlayerInGame = match.first;
    manager.readyPlayersCount = 1;
    manager.botDiceValues = values;
    manager.botDelays = delays;
    manager.botLevel = match.level;
    manager.opponentsIDs.assign(3, std::nullopt);
    manager.opponentsNames.assign(3, std::nullopt);
    manager.opponentsAvatars.assign(3, nullptr);
    manager.opponentsCoins.assign(3, 0);
    auto fill = [&manager](int slot, const std::string& id, const HarnessSeat& seat) {
      manager.opponentsIDs[slot] = id;
      manager.opponentsNames[slot] = seat.name;
      manager.opponentsCoins[slot] = seat.coins;
    };
    // Computer seats keep their slot on every device; the other players
    // take the free slots in order, as they entered the room.
    for (const HarnessSeat& seat : match.seats)
      if (seat.device < 0) fill(seat.botSlot, "_BOT" + std::to_string(seat.botSlot), seat);
    // Take seats for device 0, a computer in slot 1, device 1 and device 2. Device 0 puts device 1
    // in slot 0 and device 2 in slot 2; device 2 puts device 0 in slot 0 and device 1 in slot 2.
    // Opponents beyond the three slots are left out.
    for (const HarnessSeat& seat : match.seats) {
      if (seat.device < 0 || seat.device == static_cast<int>(d)) continue;
      int slot = 0;
      while (slot < 3 && manager.opponentsIDs[slot]) ++slot;
      if (slot < 3) fill(slot, devices_[seat.device]->playerId(), seat);
    }
    std::string myName = device.name;
    for (const HarnessSeat& seat : match.seats)
      if (seat.device == static_cast<int>(d)) myName = seat.name;

    const std::string coins = std::to_string(match.startCoins);
    MyPlayerData::Changes record{
        {MyPlayerData::CoinsKey, coins},        {MyPlayerData::GamesPlayedKey, "0"},
        {MyPlayerData::TotalEarningsKey, "0"},  {MyPlayerData::TwoPlayerWinsKey, "0"},
        {MyPlayerData::FourPlayerWinsKey, "0"}, {MyPlayerData::PlayerNameKey, myName}};
    platform::UserData data;
    for (const auto& [key, value] : record)
      data[key] = {value, 0, platform::UserDataPermission::Public};
    manager.myPlayerData = std::make_shared<MyPlayerData>(data, true);
    // The match figures are the server's: only the coins and the name are
    // written (a fresh account holds no figures, which read as 0).
    manager.myPlayerData->UpdateUserData(
        {{MyPlayerData::CoinsKey, coins}, {MyPlayerData::PlayerNameKey, myName}});
    manager.nameMy = myName;
  }
}

void OnlineMatchHarness::Drive(size_t device, uint64_t seed) {
  engine::AppContext& app = devices_[device]->app();
  engine::AppContext::Scope scope(app);
  app.scene().CreateChild("SeatDriver").AddComponent<OnlineSeatDriver>(SeatPolicy::Smart, seed);
}

void OnlineMatchHarness::OpenMatch(size_t device) {
  engine::AppContext::Scope scope(devices_[device]->app());
  auto& ui = UIManager::Instance();
  if (ui.viewGame) ui.viewGame->Show();
}

void OnlineMatchHarness::OpenMatches() {
  for (size_t d = 0; d < devices_.size(); ++d) OpenMatch(d);
}

// The milliseconds are rounded from the total time, not added up per frame, so rounding errors do
// not build up: at 30 frames a second the host sees 33, 67, 100. A frozen device's link still
// follows the clock.
void OnlineMatchHarness::Step() {
  now_ += frame_;
  host_->Tick(static_cast<int64_t>(std::llround(now_ * 1000)));
  for (auto& device : devices_) {
    device->link->now = now_;
    if (!device->frozen) device->headless->Step(frame_);
  }
}

// With now_ at 0, frames of 1/30 s and something due at 67 ms, the first frame falls at 33.3 and
// the second at 66.7, which passes 66.5. The result is 1: one frame comes before the due one.
long OnlineMatchHarness::FramesBeforeHostDue(long limit) const {
  // The host ticks at the frame's whole milliseconds, as Step does:
  // llround(at * 1000) >= due, for the positive times here.
  const double due = static_cast<double>(host_->NextDueMs()) - 0.5;
  // Adds frame by frame instead of multiplying, so `at` takes the same values now_ will take in
  // SkipDevices and Step; a last-digit difference could pick another frame.
  double at = now_;
  for (long frame = 0; frame < limit; ++frame) {
    at += frame_;
    if (at * 1000 >= due) return frame;
  }
  return limit;
}

// Does not tick the host, so the caller must know from FramesBeforeHostDue that nothing falls due
// in these frames.
void OnlineMatchHarness::SkipDevices(long frames) {
  for (long frame = 0; frame < frames; ++frame) now_ += frame_;
  for (auto& device : devices_) {
    device->link->now = now_;
    if (!device->frozen) device->app().SkipFrames(frame_, frames);
  }
}

void OnlineMatchHarness::StepToNextEvent(double until) {
  // Keeps one frame back for the step that ends the jump: with 1 s left and frames of 1/30 s,
  // about 29 may be left out. The cap keeps the cast within long's range, and a time already
  // reached gives 0, hence one plain Step.
  const double room = (until - now_) / frame_ - 1;
  long limit = room > 0 ? static_cast<long>(std::min(room, 1e9)) : 0;
  // The frames in which no device would act, planned once: the services'
  // frames within them hand the devices only a keep-alive's answer (quiet)
  // or something they must step for.
  long quiet = limit;
  for (auto& device : devices_)
    if (!device->frozen && quiet > 0) quiet = device->app().QuietFrames(frame_, quiet);
  for (;;) {
    const long host = FramesBeforeHostDue(limit);
    if (host >= quiet) {
      SkipDevices(quiet);
      Step();
      return;
    }
    // The services' frame, in which no device would act: a quiet answer
    // runs in a frame left out, as that frame would have run it first; a
    // device handed anything else steps that frame after all.
    SkipDevices(host);
    now_ += frame_;
    host_->Tick(static_cast<int64_t>(std::llround(now_ * 1000)));
    bool stepped = false;
    for (auto& device : devices_) {
      device->link->now = now_;
      if (device->frozen) continue;
      auto& app = device->app();
      if (app.OnlyQuietPosted()) {
        app.SkipFrames(frame_, 1);
        app.RunQuietPosted();
      } else {
        device->headless->Step(frame_);
        stepped = true;
      }
    }
    // A device that stepped may have new work planned, so the old `quiet` no longer holds and the
    // next call plans afresh.
    if (stepped) return;
    // Counts off the skipped frames and the host's own. From quiet 10 and host 3, six quiet frames
    // remain; if the host then has 8 free frames, those six are skipped and the seventh is
    // stepped. host is below quiet here, so neither count goes under zero.
    quiet -= host + 1;
    limit -= host + 1;
  }
}

void OnlineMatchHarness::Advance(double seconds) {
  // The sum of many frames can fall a hair short of the target; the 1e-9 keeps that from costing
  // one more frame. Time jumps are not used here, even when they are on.
  const double end = now_ + seconds - 1e-9;
  while (now_ < end) Step();
}

// `done` is asked before the time limit, so a condition met by the last frame still counts and one
// already true costs no frame. With jumps on it is asked only after each jump, so a condition on
// time alone may be noticed late.
bool OnlineMatchHarness::RunUntil(const std::function<bool()>& done, double limit) {
  const double end = now_ + limit;
  while (!done()) {
    if (now_ >= end) return false;
    if (jumps_)
      StepToNextEvent(end);
    else
      Step();
  }
  return true;
}

// Frozen devices and those without a board are passed over, but at least one board must count;
// otherwise RunUntil could end before a match had opened.
bool OnlineMatchHarness::AllFinished() {
  bool any = false;
  for (auto& device : devices_) {
    if (device->frozen) continue;
    OnlineTurnController* game = device->game();
    if (!game) continue;
    any = true;
    if (!game->FinishWindowActive) return false;
  }
  return any;
}

// Reads the host's store directly, so no frame has to run. A failed read and a missing key both
// give an empty string.
std::string OnlineMatchHarness::StoredValue(size_t device, const std::string& key) {
  const auto read = host_->store().ReadUserData(devices_[device]->playerId());
  if (!read.value) return {};
  auto it = read.value->find(key);
  return it == read.value->end() ? std::string() : it->second.value;
}

// --- Scene ---------------------------------------------------------------------

void BuildOnlineMatchScene(SceneObject& scene) {
  SetDefaultClips(AudioManager::Instance());
  auto& ui = UIManager::Instance();

  SceneObject& menu = scene.CreateChild("MainMenu");
  menu.size = {720, 1280};
  ui.viewMainMenu = &menu.AddComponent<engine::View>("viewMainMenu");

  SceneObject& game = scene.CreateChild("Game");
  game.size = {720, 1280};
  auto& view = game.AddComponent<engine::View>("viewGame");
  auto& host = game.AddComponent<GameUIViewController>();
  host.thisView = &view;
  // A builder, not a board: the scene has no turn controller until one of the two is called, and
  // Device::game() gives null until then.
  host.prfGameViewClassic = [](SceneObject& parent) -> SceneObject& {
    return BuildOnlineBoard(parent, MyGameMode::Classic);
  };
  host.prfGameViewMini = [](SceneObject& parent) -> SceneObject& {
    return BuildOnlineBoard(parent, MyGameMode::Mini);
  };
  ui.viewGame = &view;
  BuildGameFinishWindow(scene);
}

}  // namespace zelmora
