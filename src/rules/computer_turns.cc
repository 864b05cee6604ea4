#include "rules/computer_turns.h"

#include "rules/move_offer.h"

namespace zelmora {
namespace {

// More computer turns in a row than any match has means a script that never
// ends a turn.
constexpr int kMaxComputerTurns = 100000;

// One computer turn of the current seat. True when the seat finished (its
// finish moved the turn on).
bool PlayComputerTurn(MatchState& state, const BotScript& script, int& botCounter) {
  const int seat = state.current();
  if (script.delays.empty()) return false;
  for (;;) {
    ++botCounter;
    if (script.diceValues.empty()) return false;
    const int value = NextScriptEntry(script.diceValues, botCounter);
    const ApplyResult roll = state.Apply(RollEvent{seat, value});
    if (!roll.accepted() || roll.effects.forfeitsTurn || roll.effects.noMove) return false;

    std::vector<MoveCandidate> movable;
    const std::vector<int> pawns = state.MovablePawns(seat, value);
    for (size_t i = 0; i < pawns.size(); ++i) {
      const PawnId pawn = state.BoardPawn(seat, pawns[i]);
      movable.push_back({static_cast<int>(i), state.position().pathIndex(pawn) != kInBase,
                         MoveScore(state.position(), pawn, value)});
    }
    const OfferDecision decision = DecideMoveOffer(movable, true);
    if (decision.action == OfferAction::NoMovablePawn || decision.pawn < 0) return false;
    if (decision.action == OfferAction::ComputerChooses) ++botCounter;
    const ApplyResult move = state.Apply(MoveEvent{seat, pawns[decision.pawn], value});
    if (!move.accepted()) return false;
    if (move.effects.allPawnsHome) {
      state.Apply(FinishEvent{seat});
      return true;
    }
    if (!move.effects.rollAgain) return false;
  }
}

}  // namespace

bool PlayComputerTurns(MatchState& state, const BotScript& script, int& botCounter) {
  for (int turns = 0; turns < kMaxComputerTurns; ++turns) {
    const int seat = state.current();
    if (state.PlayingCount() < 2 || !state.Playing(seat) ||
        state.seat(seat).kind != SeatKind::Computer)
      return true;
    if (PlayComputerTurn(state, script, botCounter)) continue;
    if (state.PlayingCount() < 2) return true;
    state.Apply(TurnEndEvent{seat});
  }
  return false;
}

}  // namespace zelmora
