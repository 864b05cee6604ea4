#include "rules/computer_level.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace zelmora {
namespace {

constexpr int kDieFaces = 6;
// A pawn out of its base cost a six, and a pawn home can no longer be
// captured: both weigh more than their squares. The weights were tuned with
// zelmora-sim --levels.
constexpr int kOutOfBaseBonus = 30;
constexpr int kHomeBonus = 12;
// How many sixes in a row of an opponent the look-ahead follows: a six
// moves again, so a pawn 7 … 12 squares ahead is in reach too.
constexpr int kSixesFollowed = 2;

int SeatProgress(const BoardPosition& position, int seat) {
  const int finalIndex = position.board().pathLength() - 1;
  int progress = 0;
  for (int pawn = 0; pawn < Board::kPawnsPerSeat; ++pawn) {
    const int index = position.pathIndex({seat, pawn});
    if (index == kInBase) continue;
    progress += index + kOutOfBaseBonus + (index == finalIndex ? kHomeBonus : 0);
  }
  return progress;
}

// The expected loss of value for `seat` from `opponent`'s next roll: over
// the six values, the opponent's reply that leaves `seat` worst off (none
// when it cannot move), following its sixes `sixes` more times.
double ExpectedReplyLoss(const BoardPosition& position, int seat, int opponent,
                         std::span<const int> opponents, int valueBefore, int sixes) {
  double total = 0;
  for (int steps = 1; steps <= kDieFaces; ++steps) {
    double worst = valueBefore;
    for (int pawn = 0; pawn < Board::kPawnsPerSeat; ++pawn) {
      if (!CanMove(position, {opponent, pawn}, steps)) continue;
      BoardPosition after = position;
      PlayMove(after, {opponent, pawn}, steps);
      const int value = PositionValue(after, seat, opponents);
      double reply = value;
      if (steps == kDieFaces && sixes > 0)
        reply -= ExpectedReplyLoss(after, seat, opponent, opponents, value, sixes - 1);
      worst = std::min(worst, reply);
    }
    total += valueBefore - worst;
  }
  return total / kDieFaces;
}

// The first of `movable` with the highest (or, `lowest`, the lowest) move score.
int FirstByScore(const BoardPosition& position, int seat, std::span<const int> movable, int steps,
                 bool lowest) {
  int chosen = 0;
  int best = MoveScore(position, {seat, movable[0]}, steps);
  for (size_t i = 1; i < movable.size(); ++i) {
    const int score = MoveScore(position, {seat, movable[i]}, steps);
    if (lowest ? score < best : score > best) {
      best = score;
      chosen = static_cast<int>(i);
    }
  }
  return chosen;
}

// Hard's choice: the move whose position, less the expected harm of every
// opponent's next roll, is worth most; the first of equals.
int LookAhead(const BoardPosition& position, int seat, std::span<const int> movable, int steps,
              std::span<const int> opponents) {
  int chosen = 0;
  double best = -std::numeric_limits<double>::infinity();
  for (size_t i = 0; i < movable.size(); ++i) {
    BoardPosition after = position;
    if (!PlayMove(after, {seat, movable[i]}, steps)) continue;
    const int value = PositionValue(after, seat, opponents);
    double expected = value;
    for (const int opponent : opponents)
      expected -= ExpectedReplyLoss(after, seat, opponent, opponents, value, kSixesFollowed);
    if (expected > best) {
      best = expected;
      chosen = static_cast<int>(i);
    }
  }
  return chosen;
}

}  // namespace

std::string_view ComputerLevelName(ComputerLevel level) {
  switch (level) {
    case ComputerLevel::Easy:
      return "easy";
    case ComputerLevel::Hard:
      return "hard";
    case ComputerLevel::Normal:
      break;
  }
  return "normal";
}

std::optional<ComputerLevel> ParseComputerLevel(std::string_view name) {
  for (const ComputerLevel level :
       {ComputerLevel::Easy, ComputerLevel::Normal, ComputerLevel::Hard})
    if (name == ComputerLevelName(level)) return level;
  return std::nullopt;
}

int PositionValue(const BoardPosition& position, int seat, std::span<const int> opponents) {
  int value = SeatProgress(position, seat);
  for (const int opponent : opponents) value -= SeatProgress(position, opponent);
  return value;
}

int ChooseComputerMove(const BoardPosition& position, int seat, std::span<const int> movable,
                       int steps, std::span<const int> opponents, ComputerLevel level) {
  if (movable.size() < 2) return 0;
  switch (level) {
    case ComputerLevel::Easy:
      return FirstByScore(position, seat, movable, steps, true);
    case ComputerLevel::Hard:
      return LookAhead(position, seat, movable, steps, opponents);
    case ComputerLevel::Normal:
      break;
  }
  return FirstByScore(position, seat, movable, steps, false);
}

}  // namespace zelmora

namespace zelmora {

int ChooseComputerMoveIn(const MatchState& state, int seat, std::span<const int> pawns, int steps,
                         ComputerLevel level) {
  std::vector<int> opponents;
  for (int other = 0; other < state.seatCount(); ++other)
    if (other != seat && state.Playing(other)) opponents.push_back(state.seat(other).boardSeat);
  return ChooseComputerMove(state.position(), state.seat(seat).boardSeat, pawns, steps, opponents,
                            level);
}

ComputerLevel ComputerLevelOrNormal(std::string_view name) {
  return ParseComputerLevel(name).value_or(ComputerLevel::Normal);
}

}  // namespace zelmora
