#pragma once
// Times the gaps between turn starts and rolls of a simulated device's
// match, and how long the game server takes to answer its roll requests.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "board/match_observer.h"
#include "tools/online_sim.h"

namespace zelmora {

// Times the gaps between turn starts and rolls of the running match, in
// device seconds: a turn clock that works never lets one grow much past its
// length.
class TurnGapObserver : public MatchObserver {
 public:
  static constexpr double kReportAbove = 20;  // the turn clock
  static constexpr size_t kMaxListed = 16;

  explicit TurnGapObserver(std::function<double()> now) : now_(std::move(now)) {}

  // Forgets the turns and gaps counted so far.
  void Reset();
  void OnMatchStart(const MatchStartInfo&) override { Reset(); }
  void OnTurn(int) override;
  void OnRollRequested(int seat) override;
  void OnRoll(int seat, int) override;

  int turns = 0;
  double longest = 0;
  std::vector<TurnGap> longGaps;
  // Wall milliseconds from each roll request to the roll's arrival on the
  // board (the network, the server, and the wait for the next frame).
  std::vector<double> rollAnswerMs;

 private:
  void Progress();

  std::function<double()> now_;
  bool started_ = false;
  double last_ = 0;
  int64_t lastWall_ = 0;
  int requestedSeat_ = -1;
  std::chrono::steady_clock::time_point requestedAt_;
};

}  // namespace zelmora
