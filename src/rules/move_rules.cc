/*
 * Judges a move, resolves its landing and scores it in three functions that share no state. They
 * change nothing on the board: ResolveLanding returns a mask and counts, which the caller applies.
 */
#include "rules/move_rules.h"

#include <algorithm>

namespace zelmora {
namespace {

constexpr int kDieFaces = 6;
constexpr int kMaxOccupants = 64;  // bits of the capture mask
constexpr int kPawnsPerSeat = 4;

}  // namespace

bool CanMove(int position, int steps, int pathLength, bool homeLocked) {
  if (steps < 1 || steps > kDieFaces || position < kInBase || position >= pathLength) return false;
  if (position == kInBase) return steps == kDieFaces;
  const int finalIndex = pathLength - 1;
  if (position == finalIndex) return false;
  const int target = position + steps;
  if (target > finalIndex) return false;
  // With a path of 57 the limit is 50, so targets 51 … 56 are closed.
  if (homeLocked && target > pathLength - 7) return false;
  return true;
}

LandingOutcome ResolveLanding(const LandingInput& landing) {
  LandingOutcome outcome;
  outcome.finishedPawns = landing.finishedPawns;

  if (!landing.safeSquare) {
    // The cap keeps the shift below within the mask's 64 bits; shifting by 64 or more is
    // undefined.
    const int count = std::min(static_cast<int>(landing.occupantSeats.size()), kMaxOccupants);
    const auto seats = landing.occupantSeats.first(count);
    // Captures never change another seat's count on the square, so "the only
    // pawn of its seat" can be decided for every occupant up front.
    for (int occupant = count - 1; occupant >= 0; --occupant) {
      const int seat = seats[occupant];
      if (seat == landing.moverSeat) continue;
      // With mover 0 and occupants of seats 1, 2, 2, only seat 1 counts once, so the mask is 1.
      if (std::count(seats.begin(), seats.end(), seat) == 1)
        outcome.capturedMask |= uint64_t{1} << occupant;
    }
  }
  outcome.rollAgain = outcome.capturedAny();

  if (landing.finalSquare && landing.countsFinish) {
    outcome.pawnFinished = true;
    ++outcome.finishedPawns;
    outcome.seatFinished = outcome.finishedPawns >= kPawnsPerSeat;
    // Going from 2 to 3 pawns home earns a roll; going from 3 to 4 ends the seat's game instead.
    if (!outcome.seatFinished) outcome.rollAgain = true;
  }
  return outcome;
}

int MoveScore(const MoveScoreInput& move) {
  if (move.position == kInBase)
    return move.steps == kDieFaces ? MoveScores::kLeaveBase : MoveScores::kInBaseOther;
  if (move.position + move.steps == move.pathLength - 1) return MoveScores::kReachFinal;
  // The order of the tests matters: reaching a safe square that holds an own pawn scores 400, not
  // 700.
  if (!move.standsOnSafe && move.destinationSafe) return MoveScores::kReachSafety;
  if (move.destinationHasOwnPawn) return MoveScores::kJoinOwnPawn;
  if (move.destinationHasOpponentPawn) return MoveScores::kMeetOpponent;
  if (move.standsOnSafe) return MoveScores::kLeaveSafety;
  return MoveScores::kPlain;
}

}  // namespace zelmora
