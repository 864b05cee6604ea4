#pragma once
// A simulated online device: its network clients, recorders and pacing.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "core/game_manager.h"
#include "engine/app_context.h"
#include "engine/headless/headless_device.h"
#include "platform/room_service.h"
#include "services/net/network_thread.h"
#include "tools/connection_counter.h"
#include "tools/match_trace.h"
#include "tools/observer_pair.h"
#include "tools/online_sim.h"
#include "tools/recording_backend.h"
#include "tools/turn_gap_observer.h"

namespace zelmora {

class OnlineTurnController;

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

// One guest device over the network clients against a game server, on
// the wall clock (frames of the options' frame time, faster in a match).
class SimDevice {
 public:
  SimDevice(const OnlineSimOptions& options, std::string address);

  ~SimDevice();

  engine::AppContext& app() { return headless_->app(); }
  engine::headless::HeadlessDevice& headless() { return *headless_; }

  GameManager& gm();
  platform::RoomService& rooms() { return *app().Get<platform::RoomService>(); }
  // The open match board, or null.
  OnlineTurnController* match();
  bool InMenu();

  // One frame, then a sleep that keeps the device at `speed` times real time.
  void Step();

  // Steps until `done` holds or `limit` device seconds passed; returns done().
  bool RunUntil(const std::function<bool()>& done, double limit);
  // Steps for `seconds` device seconds.
  void Advance(double seconds);

  // Asks the server for the stored coins. The backend's calls go out in
  // order on one connection, so the answer also means every earlier write
  // was answered.
  int ReadStoredCoins();

  double virtualNow() const { return virtualNow_; }
  const std::string& PlayerId() const { return backend_->PlayerId(); }
  const RecordingBackend::Log& writes() const { return backend_->log(); }
  const ConnectionCounter& connection() const { return connection_; }
  TurnGapObserver& gaps() { return *gaps_; }
  // Appends what the trace holds (the matches since the last call) to the
  // options' trace file; nothing without one. False when writing failed.
  bool FlushTrace();

 private:
  using Clock = std::chrono::steady_clock;

  const OnlineSimOptions& options_;
  std::string address_;
  std::shared_ptr<PostGate> gate_ = std::make_shared<PostGate>();
  std::shared_ptr<services::net::NetworkThread> network_ =
      std::make_shared<services::net::NetworkThread>();
  std::shared_ptr<RecordingBackend> backend_;
  std::weak_ptr<platform::RoomService> roomClient_;
  ConnectionCounter connection_;
  std::shared_ptr<TurnGapObserver> gaps_;
  // With a trace file: the match trace beside the gaps, and its lines.
  std::string traceText_;
  std::unique_ptr<MatchTrace> trace_;
  std::shared_ptr<ObserverPair> observers_;
  std::unique_ptr<engine::headless::HeadlessDevice> headless_;
  static constexpr std::chrono::milliseconds kMostCatchUp{50};
  Clock::time_point paced_;
  double virtualNow_ = 0;
};

// Steps `device` until the wall clock reaches `startAtMs` (epoch ms).
void WaitForWallClock(SimDevice& device, int64_t startAtMs);

}  // namespace zelmora
