#pragma once
// Times the gaps between turn starts and rolls of a simulated device's match.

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
  void OnRoll(int, int) override { Progress(); }

  int turns = 0;
  double longest = 0;
  std::vector<TurnGap> longGaps;

 private:
  void Progress();

  std::function<double()> now_;
  bool started_ = false;
  double last_ = 0;
  int64_t lastWall_ = 0;
};

}  // namespace zelmora
