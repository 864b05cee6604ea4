/*
 * Applies the move rules to a whole position by turning path indices into squares and gathering
 * who stands there. MoveScore and PlayMove take the same route: TargetIndex gives the landing
 * index, SquareAt its square, and PawnsOn the other pawns on it, which become the input of the
 * scoring or landing rules. MoveScore only reads the position, while PlayMove checks legality
 * first and changes the position last.
 */
#include "rules/board_position.h"

namespace zelmora {
namespace {

// The path index a legal move ends on.
int TargetIndex(int pathIndex, int steps) {
  // Leaving the base uses the whole roll and lands on index 0, whatever `steps` is. Otherwise a
  // pawn at 50 with a 6 reaches 56, the final square of a Classic path. The sum is not
  // range-checked, so the move must already be known to be legal.
  return pathIndex == kInBase ? 0 : pathIndex + steps;
}

}  // namespace

std::optional<SquareId> BoardPosition::SquareOf(PawnId pawn) const {
  const int index = pathIndex(pawn);
  if (index == kInBase) return std::nullopt;
  return board_->SquareAt(pawn.seat, index);
}

int BoardPosition::FinishedPawns(int seat) const {
  int finished = 0;
  for (int pawn = 0; pawn < Board::kPawnsPerSeat; ++pawn)
    finished += pathIndex({seat, pawn}) == board_->finalIndex();
  return finished;
}

int BoardPosition::PawnsOn(SquareId square, PawnId except,
                           std::array<PawnId, Board::kSeats * Board::kPawnsPerSeat>& pawns) const {
  int count = 0;
  for (int seat = 0; seat < Board::kSeats; ++seat) {
    for (int pawn = 0; pawn < Board::kPawnsPerSeat; ++pawn) {
      const PawnId other{seat, pawn};
      if (other == except) continue;
      const int index = pathIndex(other);
      // Square ids are compared because seats reach the same loop square at different path
      // indices. The base test comes first since kInBase is no index into a path.
      if (index != kInBase && board_->SquareAt(seat, index) == square) pawns[count++] = other;
    }
  }
  return count;
}

bool CanMove(const BoardPosition& position, PawnId pawn, int steps) {
  return CanMove(position.pathIndex(pawn), steps, position.board().pathLength());
}

int MoveScore(const BoardPosition& position, PawnId pawn, int steps) {
  const Board& board = position.board();
  const int index = position.pathIndex(pawn);
  const SquareId destination = board.SquareAt(pawn.seat, TargetIndex(index, steps));

  MoveScoreInput move{index, steps, board.pathLength()};
  const std::optional<SquareId> standsOn = position.SquareOf(pawn);
  move.standsOnSafe = standsOn && board.square(*standsOn).safe;
  move.destinationSafe = board.square(destination).safe;

  std::array<PawnId, Board::kSeats * Board::kPawnsPerSeat> there;
  const int count = position.PawnsOn(destination, pawn, there);
  for (int i = 0; i < count; ++i) {
    if (there[i].seat == pawn.seat)
      move.destinationHasOwnPawn = true;
    else
      move.destinationHasOpponentPawn = true;
  }
  return MoveScore(move);
}

std::optional<LandingOutcome> PlayMove(BoardPosition& position, PawnId pawn, int steps) {
  if (!CanMove(position, pawn, steps)) return std::nullopt;
  const Board& board = position.board();
  const int target = TargetIndex(position.pathIndex(pawn), steps);
  const SquareId square = board.SquareAt(pawn.seat, target);

  std::array<PawnId, Board::kSeats * Board::kPawnsPerSeat> occupants;
  std::array<int, Board::kSeats * Board::kPawnsPerSeat> seats;
  const int count = position.PawnsOn(square, pawn, occupants);
  // Same order as `occupants`, so captured(i) below speaks of occupants[i].
  for (int i = 0; i < count; ++i) seats[i] = occupants[i].seat;

  LandingInput landing;
  landing.occupantSeats = std::span<const int>(seats.data(), count);
  landing.moverSeat = pawn.seat;
  landing.safeSquare = board.square(square).safe;
  landing.finalSquare = target == board.finalIndex();
  // Counted before Place, so the moving pawn is not yet among them.
  landing.finishedPawns = position.FinishedPawns(pawn.seat);

  const LandingOutcome outcome = ResolveLanding(landing);
  position.Place(pawn, target);
  for (int i = count - 1; i >= 0; --i)
    if (outcome.captured(i)) position.Place(occupants[i], kInBase);
  return outcome;
}

}  // namespace zelmora
