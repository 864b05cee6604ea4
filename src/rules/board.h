#pragma once
// Board geometry: the squares of a board, each seat's path over them, and the
// base spots of the pawns. The rules only ever see path indices and square
// ids; positions on screen come from the grid cells through CellCentre.
//
// Both boards are a cross of arms three squares wide on a square grid, built
// from a two-number description (arm length, star distance). The loop runs
// clockwise on screen; seat 0 plays from the bottom arm and seats 1, 2, 3
// follow in playing order (left, top, right), each a quarter turn further.

#include <array>
#include <span>
#include <vector>

namespace zelmora {

// Which board a match is played on; the modes Classic and Mini map onto it.
enum class BoardKind : int { Classic = 0, Mini = 1 };

// A cell of the board's grid: column from the left, row from the top.
struct GridCell {
  int column = 0;
  int row = 0;
  friend bool operator==(GridCell, GridCell) = default;
};

// A point in board coordinates; the unit is named by the function returning it.
struct BoardPoint {
  float x = 0;
  float y = 0;
  friend bool operator==(BoardPoint, BoardPoint) = default;
};

// Board-wide number of a square; the same in every path that passes it.
using SquareId = int;

struct Square {
  GridCell cell;
  bool safe = false;  // no capture happens here
  int homeSeat = -1;  // owner of a home-column or final square; -1 on the shared loop
};

class Board {
 public:
  static constexpr int kSeats = 4;
  static constexpr int kPawnsPerSeat = 4;
  // Each seat's home column (5 squares) and its final square.
  static constexpr int kPrivateSquares = 6;

  // Generates the board of that kind from its grid description.
  explicit Board(BoardKind kind);

  BoardKind kind() const { return kind_; }
  // Cells per side of the square grid (Classic 15, Mini 13).
  int gridSize() const { return grid_size_; }
  // Squares of the shared loop (Classic 52, Mini 44).
  int loopLength() const { return loop_length_; }
  // Squares of every seat's path (Classic 57, Mini 49): the entry square,
  // the rest of the loop but the square just before the entry, the home
  // column and the final square.
  int pathLength() const { return path_length_; }
  // Index of the final square of every path.
  int finalIndex() const { return path_length_ - 1; }
  // First index of a seat's private last six squares.
  int firstPrivateIndex() const { return path_length_ - kPrivateSquares; }

  // Loop squares have the ids 0 … loopLength − 1 in playing order, seat 0's
  // entry square first; then come the private squares, six per seat.
  int squareCount() const { return static_cast<int>(squares_.size()); }
  const Square& square(SquareId id) const { return squares_[id]; }

  // The ids of a seat's path in walking order; `seat` in 0 … 3.
  std::span<const SquareId> path(int seat) const { return paths_[seat]; }
  // The square at `pathIndex` (0 … pathLength − 1) of a seat's path.
  SquareId SquareAt(int seat, int pathIndex) const { return paths_[seat][pathIndex]; }

  // Centre of a grid cell in square units, measured from the board's centre
  // with y growing downwards: multiply by the square size for screen units.
  BoardPoint CellCentre(GridCell cell) const;
  // Spot of pawn `pawn` (0 … 3) of `seat` in its base, in the same units.
  // The base is the corner area next to the seat's entry square.
  BoardPoint BaseSpot(int seat, int pawn) const;

 private:
  BoardKind kind_;
  int grid_size_ = 0;
  int loop_length_ = 0;
  int path_length_ = 0;
  std::vector<Square> squares_;
  std::array<std::vector<SquareId>, kSeats> paths_;
};

}  // namespace zelmora
