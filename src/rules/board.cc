#include "rules/board.h"

namespace zelmora {
namespace {

// The whole geometry follows from two numbers. An arm is three squares wide
// and `armLength` squares long; the grid is 2 × armLength + 3 squares a side.
struct GridDescription {
  int armLength;
  int starStepsAfterEntry;  // the second safe square of each quarter
};

// Classic: the familiar 15 × 15 cross. Mini: 13 × 13, its arms one square
// shorter, so the home column runs one square into the centre and the final
// square sits in a centre corner. Its star keeps the Classic star's place on
// the arm: the third square from the arm's outer end.
GridDescription Describe(BoardKind kind) {
  return kind == BoardKind::Classic ? GridDescription{6, 8} : GridDescription{5, 6};
}

// A quarter turn clockwise on screen (y grows downwards) about the centre cell.
GridCell RotateQuarter(GridCell cell, int centre) {
  const int dx = cell.column - centre, dy = cell.row - centre;
  return {centre - dy, centre + dx};
}

GridCell Rotate(GridCell cell, int centre, int quarterTurns) {
  for (int turn = 0; turn < quarterTurns; ++turn) cell = RotateQuarter(cell, centre);
  return cell;
}

// Seat 0's quarter of the loop, starting at its entry square: up the left
// lane of the bottom arm, one diagonal step onto the lower lane of the left
// arm, out to the left edge, and the two outer squares of that arm. The next
// seat's quarter is this one turned a quarter clockwise.
std::vector<GridCell> FirstQuarter(int armLength, int centre) {
  std::vector<GridCell> cells;
  for (int row = 2 * armLength + 1; row >= centre + 2; --row) cells.push_back({centre - 1, row});
  for (int column = centre - 2; column >= 0; --column) cells.push_back({column, centre + 1});
  cells.push_back({0, centre});
  cells.push_back({0, centre - 1});
  return cells;
}

// Seat 0's private squares: up the middle lane of its arm into the centre,
// bending sideways into a centre corner when the arm is too short to hold
// the home column and the final square.
std::vector<GridCell> FirstHomeRun(int armLength, int centre) {
  std::vector<GridCell> cells;
  for (int row = 2 * armLength + 1; row >= centre + 1; --row) cells.push_back({centre, row});
  cells.push_back({centre - 1, centre + 1});
  cells.resize(Board::kPrivateSquares);
  return cells;
}

}  // namespace

Board::Board(BoardKind kind) : kind_(kind) {
  const GridDescription grid = Describe(kind);
  grid_size_ = 2 * grid.armLength + 3;
  const int centre = grid_size_ / 2;

  const std::vector<GridCell> quarter = FirstQuarter(grid.armLength, centre);
  const std::vector<GridCell> homeRun = FirstHomeRun(grid.armLength, centre);
  const int quarterLength = static_cast<int>(quarter.size());
  loop_length_ = kSeats * quarterLength;
  // A path skips only the loop square just before its own entry.
  path_length_ = loop_length_ - 1 + kPrivateSquares;

  for (int seat = 0; seat < kSeats; ++seat) {
    for (int step = 0; step < quarterLength; ++step) {
      const bool safe = step == 0 || step == grid.starStepsAfterEntry;
      squares_.push_back({Rotate(quarter[step], centre, seat), safe, -1});
    }
  }
  for (int seat = 0; seat < kSeats; ++seat)
    for (const GridCell cell : homeRun)
      squares_.push_back({Rotate(cell, centre, seat), false, seat});

  for (int seat = 0; seat < kSeats; ++seat) {
    std::vector<SquareId>& path = paths_[seat];
    for (int index = 0; index < firstPrivateIndex(); ++index)
      path.push_back((seat * quarterLength + index) % loop_length_);
    for (int index = 0; index < kPrivateSquares; ++index)
      path.push_back(loop_length_ + seat * kPrivateSquares + index);
  }
}

BoardPoint Board::CellCentre(GridCell cell) const {
  const int centre = grid_size_ / 2;
  return {static_cast<float>(cell.column - centre), static_cast<float>(cell.row - centre)};
}

BoardPoint Board::BaseSpot(int seat, int pawn) const {
  // Seat 0's base is the bottom-left corner area (armLength squares a side);
  // its four spots are the centres of that area's quarters, in reading order.
  const float arm = static_cast<float>(Describe(kind_).armLength);
  const float corner = (arm + 3) / 2;  // centre of the area, from the board's centre
  const float offset = arm / 4;
  BoardPoint spot{-corner + (pawn % 2 == 0 ? -offset : offset),
                  corner + (pawn / 2 == 0 ? -offset : offset)};
  for (int turn = 0; turn < seat; ++turn) spot = {-spot.y, spot.x};
  return spot;
}

}  // namespace zelmora
