#include "rules/computer_turns.h"

namespace zelmora {
namespace {

// More computer turns in a row than any match has means a script that never
// ends a turn.
constexpr int kMaxComputerTurns = 100000;

// One computer turn of the current seat. True when the seat finished (its
// finish moved the turn on).
bool PlayComputerTurn(MatchState& state, const BotScript& script, int& botCounter,
                      const AppliedEvent& applied) {
  if (script.delays.empty()) return false;
  return PlayComputerTurnWith(
      state,
      [&] {
        ++botCounter;
        return script.diceValues.empty() ? 0 : NextScriptEntry(script.diceValues, botCounter);
      },
      [&](const std::vector<int>& pawns, int value, int normalPick) {
        ++botCounter;
        if (script.level == ComputerLevel::Normal) return normalPick;
        return ChooseComputerMoveIn(state, state.current(), pawns, value, script.level);
      },
      applied);
}

}  // namespace

bool PlayComputerTurns(MatchState& state, const BotScript& script, int& botCounter,
                       const AppliedEvent& applied) {
  for (int turns = 0; turns < kMaxComputerTurns; ++turns) {
    const int seat = state.current();
    if (state.PlayingCount() < 2 || !state.Playing(seat) ||
        state.seat(seat).kind != SeatKind::Computer)
      return true;
    if (PlayComputerTurn(state, script, botCounter, applied)) continue;
    if (state.PlayingCount() < 2) return true;
    const TurnEndEvent end{seat};
    const ApplyResult result = state.Apply(end);
    if (applied && result.accepted()) applied(end, result);
  }
  return false;
}

}  // namespace zelmora
