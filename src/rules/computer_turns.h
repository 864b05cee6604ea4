#pragma once
// The computer seats' turns, played on a MatchState from the room's bot
// script as every device plays them: each roll takes the script's next
// value, the move offer picks the pawn, and the turn ends or rolls again as
// the rules say. The script is a ring read after a counter that moves once
// per roll and once per move the computer chose (not for a forced one), so
// every device that plays the same script from the same counter makes the
// same moves.

#include <functional>
#include <utility>
#include <vector>

#include "rules/computer_level.h"
#include "rules/match_state.h"
#include "rules/move_offer.h"

namespace zelmora {

// The room's bot script: dice values and think times in seconds, read as
// rings, and the level the computer seats choose their moves by (Normal
// except in a computer match, whose only player chose it). Only the number
// of think times matters to the board: with none, a computer seat never
// rolls.
struct BotScript {
  std::vector<int> diceValues;
  std::vector<float> delays;
  ComputerLevel level = ComputerLevel::Normal;
};

// The script entry after `counter`, ring-wise; `ring` must not be empty.
template <class T>
const T& NextScriptEntry(const std::vector<T>& ring, int counter) {
  const auto size = static_cast<long long>(ring.size());
  return ring[static_cast<size_t>(((static_cast<long long>(counter) + 1) % size + size) % size)];
}

// Hears an event the computer seats' turns applied, with its result.
using AppliedEvent = std::function<void(const MatchEvent&, const ApplyResult&)>;

// One computer turn of the current seat: `roll()` gives each value (one
// outside 1 … 6 ends the turn), and where the computer chooses among
// several pawns, `choose(pawns, value, normalPick)` returns the index into
// `pawns` (the seat's movable pawns; `normalPick` is Normal's). `applied`,
// when set, hears every event the turn applied. True when the seat finished
// (its finish moved the turn on).
template <class Roll, class Choose>
bool PlayComputerTurnWith(MatchState& state, Roll roll, Choose choose,
                          const AppliedEvent& applied = {}) {
  auto apply = [&](const MatchEvent& event) {
    const ApplyResult result = state.Apply(event);
    if (applied && result.accepted()) applied(event, result);
    return result;
  };
  const int seat = state.current();
  for (;;) {
    const int value = roll();
    const ApplyResult rolled = apply(RollEvent{seat, value});
    if (!rolled.accepted() || rolled.effects.forfeitsTurn || rolled.effects.noMove) return false;

    std::vector<MoveCandidate> movable;
    const std::vector<int> pawns = state.MovablePawns(seat, value);
    for (size_t i = 0; i < pawns.size(); ++i) {
      const PawnId pawn = state.BoardPawn(seat, pawns[i]);
      movable.push_back({static_cast<int>(i), state.position().pathIndex(pawn) != kInBase,
                         MoveScore(state.position(), pawn, value)});
    }
    const OfferDecision decision = DecideMoveOffer(movable, true);
    if (decision.action == OfferAction::NoMovablePawn || decision.pawn < 0) return false;
    const int chosen = decision.action == OfferAction::ComputerChooses
                           ? choose(std::as_const(pawns), value, decision.pawn)
                           : decision.pawn;
    const ApplyResult move = apply(MoveEvent{seat, pawns[chosen], value});
    if (!move.accepted()) return false;
    if (move.effects.allPawnsHome) {
      apply(FinishEvent{seat});
      return true;
    }
    if (!move.effects.rollAgain) return false;
  }
}

// Plays the computer seats from the current turn on until a human seat
// holds the turn or fewer than two seats play. `botCounter` is the script
// counter, moved as the move side moves it. False when the script never ends
// a turn (the turns stop after more than any match has).
// `applied`, when set, hears every event the computer seats' turns applied.
bool PlayComputerTurns(MatchState& state, const BotScript& script, int& botCounter,
                       const AppliedEvent& applied = {});

}  // namespace zelmora
