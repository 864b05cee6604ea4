#pragma once
// What the seat holding the turn sends next when it plays by the rules: ask
// the server for a roll, move its first movable pawn with the roll waiting,
// or end the turn. For the tools and tests that play refereed matches over
// the wire (the load tool, the referee's tests); the players' devices decide
// with their own move offer.

#include "rules/match_state.h"

namespace zelmora::referee {

struct LegalAction {
  enum class Kind { None, Roll, Move, EndTurn };
  Kind kind = Kind::None;
  int seat = -1;
  int pawn = -1;  // a move's pawn
  int value = 0;  // a move's roll
};

// None when the match is over or a computer seat holds the turn (every
// device plays those itself).
LegalAction NextLegalAction(const MatchState& state);

}  // namespace zelmora::referee
