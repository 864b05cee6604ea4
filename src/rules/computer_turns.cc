#include "rules/computer_turns.h"

namespace zelmora {
namespace {

// More computer turns in a row than any match has means a script that never
// ends a turn.
constexpr int kMaxComputerTurns = 100000;

// One computer turn of the current seat. True when the seat finished (its
// finish moved the turn on).
bool PlayComputerTurn(MatchState& state, const BotScript& script, int& botCounter) {
  if (script.delays.empty()) return false;
  return PlayComputerTurnWith(
      state,
      [&] {
        ++botCounter;
        return script.diceValues.empty() ? 0 : NextScriptEntry(script.diceValues, botCounter);
      },
      [&](const std::vector<int>&, int, int normalPick) {
        ++botCounter;
        return normalPick;
      });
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
