/*
 * Checks a board's geometry through its lookups: a seat and a path index give a square id, and the
 * id gives the cell, the safe flag and the home seat. The parameterized tests state rules for both
 * board kinds and mostly take their sizes from the board itself. The last test pins sizes and
 * cells to literal numbers, so a board that is consistent but of the wrong shape still fails.
 */
#include "rules/board.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <utility>

namespace zelmora {
namespace {

class BoardGeometry : public ::testing::TestWithParam<BoardKind> {
 protected:
  // GoogleTest sets the parameter before it constructs the fixture, so GetParam() already works in
  // a member initializer.
  Board board{GetParam()};
};

TEST_P(BoardGeometry, EveryPathIsAConnectedWalkFromEntryToFinal) {
  for (int seat = 0; seat < Board::kSeats; ++seat) {
    const auto path = board.path(seat);
    ASSERT_EQ(static_cast<int>(path.size()), board.pathLength());
    // A set drops repeated ids, so equal sizes mean the path visits no square twice.
    EXPECT_EQ(std::set<SquareId>(path.begin(), path.end()).size(), path.size()) << "seat " << seat;
    for (size_t i = 1; i < path.size(); ++i) {
      const GridCell from = board.square(path[i - 1]).cell, to = board.square(path[i]).cell;
      // Taking the larger gap lets a diagonal step count as 1. Classic needs that: from (6, 13) at
      // index 0 to (2, 8) at index 8 is 4 columns and 5 rows, too far for 8 straight steps.
      const int distance = std::max(std::abs(from.column - to.column), std::abs(from.row - to.row));
      EXPECT_EQ(distance, 1) << "seat " << seat << " step " << i;
    }
    EXPECT_TRUE(board.square(path.front()).safe) << "the entry square is safe";
  }
}

TEST_P(BoardGeometry, LoopIsSharedAndLastSixSquaresArePrivate) {
  std::vector<int> pathsThrough(board.squareCount(), 0);
  for (int seat = 0; seat < Board::kSeats; ++seat) {
    const auto path = board.path(seat);
    for (int index = 0; index < board.pathLength(); ++index) {
      const Square& square = board.square(path[index]);
      // Counted by square id, because seats reach the same loop square at different path indices.
      ++pathsThrough[path[index]];
      if (index < board.firstPrivateIndex()) {
        EXPECT_LT(path[index], board.loopLength());
        EXPECT_EQ(square.homeSeat, -1);
      } else {
        EXPECT_EQ(square.homeSeat, seat) << "seat " << seat << " index " << index;
      }
    }
  }
  // A loop square lies on every path but one seat's: the square just before
  // that seat's entry. Private squares lie on exactly one path.
  int skipped = 0;
  // On Classic each seat walks 51 of the 52 loop squares. That makes 4 * 51 = 204 visits: 48
  // squares seen four times and 4 seen three times. Two seats skipping the same square would leave
  // it a count of 2, which fails in the last branch.
  for (SquareId id = 0; id < board.squareCount(); ++id) {
    if (id >= board.loopLength())
      EXPECT_EQ(pathsThrough[id], 1) << "square " << id;
    else if (pathsThrough[id] == 3)
      ++skipped;
    else
      EXPECT_EQ(pathsThrough[id], 4) << "square " << id;
  }
  EXPECT_EQ(skipped, Board::kSeats);
}

TEST_P(BoardGeometry, SquaresSitOnDistinctCellsOfTheGrid) {
  std::set<std::pair<int, int>> cells;
  for (SquareId id = 0; id < board.squareCount(); ++id) {
    const GridCell cell = board.square(id).cell;
    EXPECT_TRUE(cell.column >= 0 && cell.column < board.gridSize() && cell.row >= 0 &&
                cell.row < board.gridSize())
        << "square " << id;
    EXPECT_TRUE(cells.insert({cell.column, cell.row}).second) << "square " << id;
  }
  // Base spots lie on the grid but on no square.
  const float half = static_cast<float>(board.gridSize()) / 2;
  for (int seat = 0; seat < Board::kSeats; ++seat) {
    for (int pawn = 0; pawn < Board::kPawnsPerSeat; ++pawn) {
      const BoardPoint spot = board.BaseSpot(seat, pawn);
      EXPECT_LT(std::abs(spot.x), half);
      EXPECT_LT(std::abs(spot.y), half);
      for (SquareId id = 0; id < board.squareCount(); ++id) {
        const BoardPoint centre = board.CellCentre(board.square(id).cell);
        // Cells are one unit wide, so a gap of at least 1 on either axis keeps a unit square
        // around the spot clear of the board square.
        EXPECT_GE(std::max(std::abs(centre.x - spot.x), std::abs(centre.y - spot.y)), 1.f);
      }
    }
  }
}

TEST_P(BoardGeometry, SafeSquaresAreTheEntriesAndTheStars) {
  std::set<SquareId> safe;
  for (SquareId id = 0; id < board.squareCount(); ++id)
    if (board.square(id).safe) safe.insert(id);
  const int starIndex = GetParam() == BoardKind::Classic ? 8 : 6;
  std::set<SquareId> expected;
  for (int seat = 0; seat < Board::kSeats; ++seat) {
    expected.insert(board.SquareAt(seat, 0));
    expected.insert(board.SquareAt(seat, starIndex));
  }
  EXPECT_EQ(safe, expected);
  // A star that fell on another seat's entry would shrink both sets alike and still compare equal;
  // the count of 4 entries plus 4 stars catches it.
  EXPECT_EQ(safe.size(), 8u);
}

TEST_P(BoardGeometry, EachSeatIsTheFirstTurnedAQuarterFurther) {
  const int centre = board.gridSize() / 2;
  for (int seat = 1; seat < Board::kSeats; ++seat) {
    for (int index = 0; index < board.pathLength(); ++index) {
      const GridCell previous = board.square(board.SquareAt(seat - 1, index)).cell;
      const GridCell cell = board.square(board.SquareAt(seat, index)).cell;
      // A quarter turn about the centre cell, clockwise on screen because rows grow downwards.
      // With Classic's centre at 7, seat 0's entry (6, 13) becomes (7 - 6, 7 - 1) = (1, 6), which
      // is seat 1's entry.
      const GridCell turned{centre - (previous.row - centre), centre + (previous.column - centre)};
      EXPECT_EQ(cell, turned) << "seat " << seat << " index " << index;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(BothBoards, BoardGeometry,
                         ::testing::Values(BoardKind::Classic, BoardKind::Mini),
                         [](const auto& info) {
                           return info.param == BoardKind::Classic ? "Classic" : "Mini";
                         });

TEST(BoardLandmarks, ClassicIsTheFamiliarCrossAndMiniIsClearlyShorter) {
  const Board classic(BoardKind::Classic), mini(BoardKind::Mini);
  EXPECT_EQ(classic.gridSize(), 15);
  EXPECT_EQ(classic.loopLength(), 52);
  EXPECT_EQ(classic.pathLength(), 57);
  EXPECT_EQ(classic.squareCount(), 52 + 24);
  EXPECT_EQ(mini.gridSize(), 13);
  EXPECT_EQ(mini.loopLength(), 44);
  EXPECT_EQ(mini.pathLength(), 49);

  const auto cellOf = [](const Board& board, int seat, int index) {
    return board.square(board.SquareAt(seat, index)).cell;
  };
  // Classic, bottom seat: entry beside its base, star on the left arm, the
  // last shared square at the bottom end, the home column up the middle.
  EXPECT_EQ(cellOf(classic, 0, 0), (GridCell{6, 13}));
  EXPECT_EQ(cellOf(classic, 0, 8), (GridCell{2, 8}));
  EXPECT_EQ(cellOf(classic, 0, 50), (GridCell{7, 14}));
  EXPECT_EQ(cellOf(classic, 0, 51), (GridCell{7, 13}));
  EXPECT_EQ(cellOf(classic, 0, 56), (GridCell{7, 8}));
  EXPECT_EQ(cellOf(classic, 1, 0), (GridCell{1, 6}));
  // Mini: four home-column squares in the arm, the fifth in the centre, and
  // the final square bent into a centre corner.
  EXPECT_EQ(cellOf(mini, 0, 0), (GridCell{5, 11}));
  EXPECT_EQ(cellOf(mini, 0, 6), (GridCell{2, 7}));
  EXPECT_EQ(cellOf(mini, 0, 47), (GridCell{6, 7}));
  EXPECT_EQ(cellOf(mini, 0, 48), (GridCell{5, 7}));
  // Board coordinates: square units from the centre, y downwards.
  EXPECT_EQ(classic.CellCentre({6, 13}), (BoardPoint{-1, 6}));
}

}  // namespace
}  // namespace zelmora
