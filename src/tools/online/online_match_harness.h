#pragma once
// Online and computer matches on headless devices and the in-process
// services, for the tests and the simulator: one ServiceHost, devices with
// their own room and backend clients, logged in as guests and gathered in
// one room, a scene with the match view (the two online board templates),
// the finish window and a main menu, and the waiting room's result written
// into each device's GameManager as the matchmaking would. The online
// manager is not needed: the harness counts the ReadyToPlay reports itself,
// as the online manager does.
//
//   OnlineMatchHarness world;
//   world.AddDevice("a", 1); world.AddDevice("b", 2);
//   world.Gather(4);                       // log in, one room of 4
//   world.SetUpMatch(setup);               // two humans, two computer seats
//   world.OpenMatches();                   // every device opens its board
//   world.RunUntil([&] { return world.AllFinished(); }, 3600);

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/config/game_enums.h"
#include "engine/headless/headless_device.h"
#include "platform/room_service.h"
#include "referee/local_referee.h"
#include "rules/computer_level.h"
#include "services/inproc/device_link.h"
#include "services/inproc/inproc_backend_client.h"
#include "services/inproc/inproc_room_client.h"
#include "services/inproc/service_host.h"

namespace zelmora {

class OnlineTurnController;
class OnlineMoveController;

// The device's app as the services see it: the harness's clock, and tasks
// posted to the app's next frame (dropped once the app is gone).
class AppLink : public services::DeviceLink {
 public:
  double NowSeconds() const override { return now; }
  void Post(std::function<void()> task) override {
    if (app) app->Post(std::move(task));
  }
  void PostQuiet(std::function<void()> task) override {
    if (app) app->PostQuiet(std::move(task));
  }
  engine::AppContext* app = nullptr;
  double now = 0;
};

// A seat of the match as the waiting room would have filled it.
struct HarnessSeat {
  int device = -1;  // the device whose player sits here; −1 for a computer seat
  int botSlot = 0;  // a computer seat's waiting-room slot (its id is "_BOT<slot>")
  std::string name;
  int coins = 1000;
};

struct HarnessMatch {
  MyGameType type = MyGameType::OnlineRandom;
  MyGameMode mode = MyGameMode::Classic;
  int stake = 500;
  int first = 0;  // the room's first-player property
  std::vector<HarnessSeat> seats;
  // Per device, the local colour (Blue when missing).
  std::vector<MyGameColor> colors;
  // The bot script every device loads; BotScriptFor when empty.
  std::vector<int> botDiceValues;
  std::vector<float> botDelays;
  // The level the computer seats play (a computer match's set-up choice).
  ComputerLevel level = ComputerLevel::Normal;
  // Each device's record before the match.
  int startCoins = 100000;
};

// A bot script of `length` values and delays drawn from `seed`.
void BotScriptFor(uint64_t seed, float delay, std::vector<int>& values, std::vector<float>& delays,
                  int length = 100);

class OnlineMatchHarness {
 public:
  struct Device {
    std::string name;
    services::DeviceId id = 0;
    AppLink* link = nullptr;  // owned by the harness
    std::unique_ptr<engine::headless::HeadlessDevice> headless;
    std::shared_ptr<services::InProcRoomClient> rooms;
    std::shared_ptr<services::InProcBackendClient> backend;
    std::shared_ptr<platform::RoomServiceListener> readyCounter;
    // A frozen device gets no frames (an app that stopped answering).
    bool frozen = false;

    engine::AppContext& app() { return headless->app(); }
    const std::string& playerId() const { return backend->PlayerId(); }
    // The match controllers of the open board, or null.
    OnlineTurnController* game();
    OnlineMoveController* moves();
  };

  // `seed` seeds the services (new player ids, link jitter).
  explicit OnlineMatchHarness(double frameSeconds = 1.0 / 30, uint64_t seed = 1);
  ~OnlineMatchHarness();
  OnlineMatchHarness(const OnlineMatchHarness&) = delete;
  OnlineMatchHarness& operator=(const OnlineMatchHarness&) = delete;

  Device& AddDevice(const std::string& name, uint64_t seed);
  Device& device(size_t i) { return *devices_[i]; }
  size_t deviceCount() const { return devices_.size(); }
  services::ServiceHost& host() { return *host_; }

  // Logs every device in as a guest, then device 0 creates a room of
  // `maxPlayers` (hidden for a computer match) and the others join it.
  // False when that does not happen within `limit` seconds.
  bool Gather(int maxPlayers, bool visible = true, double limit = 10);
  // Writes the waiting room's result into every device's GameManager and
  // gives each device's player `match.startCoins` coins (record and backend).
  void SetUpMatch(const HarnessMatch& match);
  // Adds a seat driver (see OnlineSeatDriver) to the device.
  void Drive(size_t device, uint64_t seed);
  // Opens the match view on every device (or one), which builds the board.
  void OpenMatches();
  void OpenMatch(size_t device);

  void Step();
  // Time that jumps for every device and the services together: leaves out
  // the coming frames in which no device would do anything and the services
  // have nothing due (see AppContext::QuietFrames), short of `until`
  // seconds, then steps one frame.
  void StepToNextEvent(double until);
  // RunUntil steps with StepToNextEvent.
  void SetTimeJumps(bool jumps) { jumps_ = jumps; }
  // Devices added from now on are unseen (AppContext::SetUnseen) from the
  // start: their scenes are built without pictures.
  void SetUnseen(bool unseen) { unseen_ = unseen; }
  void Advance(double seconds);
  bool RunUntil(const std::function<bool()>& done, double limit);
  double now() const { return now_; }
  double frameSeconds() const { return frame_; }

  // Every device with an open board shows its finish window.
  bool AllFinished();
  // The backend's stored value of `key` for the device's player.
  std::string StoredValue(size_t device, const std::string& key);

 private:
  // Of the coming `limit` frames, how many come before the services have
  // something due.
  long FramesBeforeHostDue(long limit) const;
  // Leaves `frames` frames out on every device that is not frozen.
  void SkipDevices(long frames);

  double frame_;
  double now_ = 0;
  bool jumps_ = false;
  bool unseen_ = false;
  // Links first, then the host, then the devices: destroyed in reverse.
  std::vector<std::unique_ptr<AppLink>> links_;
  std::unique_ptr<services::ServiceHost> host_;
  // Answers the devices' roll requests as the game server does.
  std::unique_ptr<referee::LocalReferee> referee_;
  std::vector<std::unique_ptr<Device>> devices_;
};

// The scene the match flow needs on one device: a main menu view, the match
// view host with the two online board templates, and the finish window.
void BuildOnlineMatchScene(engine::SceneObject& scene);

}  // namespace zelmora
