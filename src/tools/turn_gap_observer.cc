/*
 * Turns match callbacks into gaps in device seconds and roll answer times in wall milliseconds;
 * turns and rolls both end in Progress, which measures from the event before.
 */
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
  rollAnswerMs.clear();
  requestedSeat_ = -1;
}

void TurnGapObserver::OnRollRequested(int seat) {
  requestedSeat_ = seat;
  requestedAt_ = std::chrono::steady_clock::now();
}

void TurnGapObserver::OnRoll(int seat, int) {
  // A roll from a seat with no open request is not timed.
  if (seat == requestedSeat_) {
    const auto waited = std::chrono::steady_clock::now() - requestedAt_;
    rollAnswerMs.push_back(std::chrono::duration<double, std::milli>(waited).count());
    requestedSeat_ = -1;
  }
  Progress();
}

void TurnGapObserver::OnTurn(int) {
  ++turns;
  Progress();
}

void TurnGapObserver::Progress() {
  const double now = now_();
  const int64_t wall = WallMs();
  // The first event after a reset only sets the starting point.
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
