#pragma once
// The pure rules of one move: may a pawn move, what its landing does, and how
// the computer scores it. The pawn components gather the inputs from their
// squares and apply the answers; BoardPosition feeds the same functions from
// a whole-board state for the simulator and the tests.

#include <cstdint>
#include <span>

namespace zelmora {

// Path index of a pawn standing in its base.
inline constexpr int kInBase = -1;

// The move rule. May a pawn at `position` (kInBase, or 0 … pathLength − 1)
// move `steps`? From the base only a 6 moves (onto index 0); a pawn on the
// final square never moves; the final square is reached only with the exact
// count. `homeLocked` (the match requires a capture before entering home and
// the seat has none yet) forbids targets inside the last six squares; Classic
// and Mini never set it. A roll outside 1 … 6 or a position off the path
// (malformed input from another device) is answered with false.
bool CanMove(int position, int steps, int pathLength, bool homeLocked = false);

// What a landing needs to know. `occupantSeats` are the seats of the pawns
// already on the landing square before the mover arrived, in arrival order.
struct LandingInput {
  std::span<const int> occupantSeats;
  int moverSeat = 0;
  bool safeSquare = false;
  bool finalSquare = false;
  // The finish is counted on this device: the move was made here, or the
  // current seat is a computer seat. A replayed move is counted by its sender.
  bool countsFinish = true;
  int finishedPawns = 0;  // the mover's seat, before this landing
};

struct LandingOutcome {
  // Bit i set: occupant i is captured and goes back to its base. Apply them
  // from the highest index down, the order in which they are resolved.
  uint64_t capturedMask = 0;
  // A capture, or a counted finish that did not end the seat's game. Add it
  // to the roll-again flag the roll itself may already have set.
  bool rollAgain = false;
  bool pawnFinished = false;  // counted on this device
  bool seatFinished = false;  // the fourth pawn: no roll and no turn pass follow
  int finishedPawns = 0;      // the mover's seat, after this landing

  bool captured(int occupant) const { return (capturedMask >> occupant) & 1u; }
  bool capturedAny() const { return capturedMask != 0; }
};

// Landing resolution. Off a safe square, every pawn of another seat that is
// that seat's only pawn on the square is captured; two pawns of one seat
// share the square with the mover; the mover's own seat is never touched.
// Singles of two seats are both captured, for one extra roll. At most 64
// occupants are considered.
LandingOutcome ResolveLanding(const LandingInput& landing);

// What the computer's score of a move looks at. The destination is the
// square at `position + steps` (index 0 when leaving the base).
struct MoveScoreInput {
  int position = kInBase;
  int steps = 0;
  int pathLength = 0;
  bool standsOnSafe = false;
  bool destinationSafe = false;
  bool destinationHasOwnPawn = false;
  bool destinationHasOpponentPawn = false;
};

// Scores of the rules below, first matching rule wins.
struct MoveScores {
  static constexpr int kLeaveBase = 300;     // in the base with a 6
  static constexpr int kInBaseOther = 0;     // in the base, any other roll
  static constexpr int kReachFinal = 1000;   // exactly onto the final square
  static constexpr int kReachSafety = 400;   // unsafe square to a safe one
  static constexpr int kJoinOwnPawn = 700;   // destination holds an own pawn
  static constexpr int kMeetOpponent = 500;  // destination holds another seat's pawn
  static constexpr int kLeaveSafety = -100;  // stands on a safe square
  static constexpr int kPlain = 0;
};

// The computer's score of a legal move (the caller has checked CanMove).
int MoveScore(const MoveScoreInput& move);

}  // namespace zelmora
