#pragma once
// The move offer after a roll: the three-sixes rule, then what happens with
// the movable pawns (move one by itself, let the computer choose, wait for a
// tap, or pass the turn). Both match controllers run the same two steps:
//
//   sixes = CountSixes(steps, sixesInRow);        // store both fields
//   if (sixes.forfeitsTurn) -> pass the turn in 1 s
//   else collect the movable pawns in seat order -> DecideMoveOffer(...)

#include <span>

namespace zelmora {

struct SixesCount {
  bool rollAgain = false;     // the new roll-again flag
  int sixesInRow = 0;         // the new count of sixes in a row
  bool forfeitsTurn = false;  // the third six: not played, the turn passes
};

// The three-sixes rule for a roll of `steps` after `sixesInRow` sixes of the
// same turn. A 6 earns another roll, unless it is the third in a row; any
// other roll clears the flag and the count.
SixesCount CountSixes(int steps, int sixesInRow);

// A movable pawn of the current seat, as the offer sees it.
struct MoveCandidate {
  int pawn = 0;  // the pawn's number within its seat
  bool onBoard = false;
  int score = 0;  // MoveScore; read only when a computer seat chooses
};

enum class OfferAction {
  NoMovablePawn,    // pause the clock, pass the turn in 1 s
  AllInBaseLeaves,  // "All Pawns At Home": PlayLocalMove on `pawn` at once, even for a computer
                    // seat
  OnlyPawnMoves,    // a human: PlayLocalMove on `pawn`; a computer: PlayOtherMove on it at once
  ComputerChooses,  // the computer's pick is `pawn`: PlayOtherMove after its think time
  WaitForTap,       // a human chooses among the highlighted pawns
};

struct OfferDecision {
  OfferAction action = OfferAction::NoMovablePawn;
  int pawn = -1;  // the pawn to move; -1 for NoMovablePawn and WaitForTap
};

// Decides the offer for the movable pawns of one roll, listed in the seat's
// pawn order. With every movable pawn in its base the last one leaves; a
// single movable pawn moves by itself; otherwise a computer seat takes the
// first pawn with the highest score and a human is asked to tap.
OfferDecision DecideMoveOffer(std::span<const MoveCandidate> movable, bool computerSeat);

}  // namespace zelmora
