#pragma once
// A whole-board state: where each of the 4 × 4 pawns stands. It feeds the
// pure rules from positions instead of scene objects, for the simulator, the
// computer player and the tests. Seats are the board's seats (0 bottom, then
// in playing order); a seat not in the match simply keeps its pawns in base.

#include <array>
#include <cstdint>
#include <optional>

#include "rules/board.h"
#include "rules/move_rules.h"

namespace zelmora {

struct PawnId {
  int seat = 0;
  int pawn = 0;
  friend bool operator==(PawnId, PawnId) = default;
};

class BoardPosition {
 public:
  // Every pawn in its base. The board must outlive the position.
  explicit BoardPosition(const Board& board) : board_(&board) { index_.fill(kInBase); }

  const Board& board() const { return *board_; }

  // The pawn's path index, kInBase in its base.
  int pathIndex(PawnId pawn) const { return index_[Slot(pawn)]; }
  // Puts a pawn at `pathIndex` (kInBase or 0 … pathLength − 1).
  void Place(PawnId pawn, int pathIndex) { index_[Slot(pawn)] = static_cast<int8_t>(pathIndex); }

  // The square a pawn stands on, or nothing while it is in its base.
  std::optional<SquareId> SquareOf(PawnId pawn) const;
  // Pawns of `seat` on its final square.
  int FinishedPawns(int seat) const;

  friend bool operator==(const BoardPosition& a, const BoardPosition& b) {
    return a.board_ == b.board_ && a.index_ == b.index_;
  }

  // The pawns on `square` other than `except`, in seat and pawn order (a
  // position does not keep the order of arrival). Returns their number.
  int PawnsOn(SquareId square, PawnId except,
              std::array<PawnId, Board::kSeats * Board::kPawnsPerSeat>& pawns) const;

 private:
  static int Slot(PawnId pawn) { return pawn.seat * Board::kPawnsPerSeat + pawn.pawn; }

  const Board* board_;
  std::array<int8_t, Board::kSeats * Board::kPawnsPerSeat> index_;
};

// The move rule for a pawn of the position (no home lock).
bool CanMove(const BoardPosition& position, PawnId pawn, int steps);

// The computer's score of a legal move of the pawn.
int MoveScore(const BoardPosition& position, PawnId pawn, int steps);

// Plays a legal move: moves the pawn, resolves its landing (every finish is
// counted) and sends captured pawns back to their bases. Nothing when the
// move is not legal; the position is then unchanged.
std::optional<LandingOutcome> PlayMove(BoardPosition& position, PawnId pawn, int steps);

}  // namespace zelmora
