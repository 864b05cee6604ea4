#include "tools/turn_gap_observer.h"

#include <algorithm>
#include <utility>

#include "tools/wall_clock.h"

namespace zelmora {

void TurnGapObserver::Reset() {
  started_ = false;
  turns = 0;
  longest = 0;
  longGaps.clear();
}

void TurnGapObserver::OnTurn(int) {
  ++turns;
  Progress();
}

void TurnGapObserver::Progress() {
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

}  // namespace zelmora
