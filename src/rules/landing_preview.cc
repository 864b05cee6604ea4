/*
 * Tries a move on a copy of the match's position and reads the landing from the result, so the
 * match itself stays unchanged; the hint text then reduces that landing to one word.
 */
#include "rules/landing_preview.h"

namespace zelmora {

std::optional<LandingPreview> PreviewLanding(const MatchState& state, int seat, int pawn,
                                             int steps) {
  if (seat < 0 || seat >= state.seatCount() || pawn < 0 || pawn >= Board::kPawnsPerSeat)
    return std::nullopt;
  const PawnId id = state.BoardPawn(seat, pawn);
  if (!CanMove(state.position(), id, steps)) return std::nullopt;
  BoardPosition after = state.position();
  const std::optional<LandingOutcome> outcome = PlayMove(after, id, steps);
  if (!outcome) return std::nullopt;
  const Board& board = state.board();
  LandingPreview preview;
  preview.pathIndex = after.pathIndex(id);
  preview.captures = outcome->capturedAny();
  preview.home = preview.pathIndex == board.finalIndex();
  // The index test comes first, so a square is looked up only on the shared part of the path.
  preview.safe = preview.pathIndex >= board.firstPrivateIndex() ||
                 board.square(board.SquareAt(id.seat, preview.pathIndex)).safe;
  return preview;
}

std::string LandingHintText(const LandingPreview& landing) {
  // The order is the priority: a landing that both captures and is safe reads "Capture!".
  if (landing.captures) return "Capture!";
  if (landing.home) return "Home!";
  if (landing.safe) return "Safe";
  return "";
}

}  // namespace zelmora
