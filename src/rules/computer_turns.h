#pragma once
// The computer seats' turns, played on a MatchState from the room's bot
// script as every device plays them: each roll takes the script's next
// value, the move offer picks the pawn, and the turn ends or rolls again as
// the rules say. The script is a ring read after a counter that moves once
// per roll and once per move the computer chose (not for a forced one), so
// every device that plays the same script from the same counter makes the
// same moves.

#include <vector>

#include "rules/match_state.h"

namespace zelmora {

// The room's bot script: dice values and think times in seconds, read as
// rings. Only the number of think times matters to the board: with none, a
// computer seat never rolls.
struct BotScript {
  std::vector<int> diceValues;
  std::vector<float> delays;
};

// The script entry after `counter`, ring-wise; `ring` must not be empty.
template <class T>
const T& NextScriptEntry(const std::vector<T>& ring, int counter) {
  const auto size = static_cast<long long>(ring.size());
  return ring[static_cast<size_t>(((static_cast<long long>(counter) + 1) % size + size) % size)];
}

// Plays the computer seats from the current turn on until a human seat
// holds the turn or fewer than two seats play. `botCounter` is the script
// counter, moved as the move side moves it. False when the script never ends
// a turn (the turns stop after more than any match has).
bool PlayComputerTurns(MatchState& state, const BotScript& script, int& botCounter);

}  // namespace zelmora
