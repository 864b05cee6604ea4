/*
 * Chooses the next action from the match state alone, changing nothing, so the caller must apply
 * or send it before asking again.
 */
#include "referee/legal_play.h"

namespace zelmora::referee {

LegalAction NextLegalAction(const MatchState& state) {
  const int seat = state.current();
  if (state.PlayingCount() < 2 || !state.Playing(seat) ||
      state.seat(seat).kind == SeatKind::Computer)
    return {};
  switch (state.phase()) {
    case TurnPhase::Roll:
      return {LegalAction::Kind::Roll, seat};
    case TurnPhase::Move: {
      const std::vector<int> pawns = state.MovablePawns(seat, state.pendingRoll());
      // This also keeps front() below from being called on an empty list.
      if (pawns.empty()) return {LegalAction::Kind::EndTurn, seat};
      return {LegalAction::Kind::Move, seat, pawns.front(), state.pendingRoll()};
    }
    case TurnPhase::End:
      return {LegalAction::Kind::EndTurn, seat};
  }
  return {};
}

}  // namespace zelmora::referee
