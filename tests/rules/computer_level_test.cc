#include "rules/computer_level.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace zelmora {
namespace {

// Seat 0's pawns and one opponent seat's, on the Classic board. Seat 1's
// path starts a quarter of the loop after seat 0's, so the helper places
// its pawns by seat 0's indices to keep the cases readable.
class Levels : public ::testing::Test {
 protected:
  // Seat 1's path index of seat 0's loop square at `index`.
  int ForSeat1(int index) const {
    const int loop = board.loopLength();
    return (index - loop / Board::kSeats + loop) % loop;
  }
  Board board{BoardKind::Classic};
};

struct Case {
  std::string name;
  std::vector<std::pair<int, int>> own;  // seat 0: pawn, path index
  std::vector<int> opponent;             // seat 1's pawns, by seat 0's loop index
  std::vector<int> movable;              // seat 0's pawns, seat order
  int steps = 0;
  int easy = 0, normal = 0, hard = 0;  // the chosen index into movable
};

TEST_F(Levels, ChooseTheClearMoves) {
  // Classic, seat 0: index 0 and 8 are safe, 50 is the last loop square,
  // 56 the final square.
  const std::vector<Case> cases = {
      // Pawn 0 at 10 captures seat 1's single pawn at 14; pawn 1 just walks.
      {"capture over a plain step", {{0, 10}, {1, 30}}, {14}, {0, 1}, 4, 1, 0, 0},
      // A six: pawn 1 leaves the base, or pawn 0 walks on from 30.
      {"leave the base on a six", {{0, 30}}, {}, {0, 1}, 6, 0, 1, 1},
      // Pawn 1 at 53 reaches the final square with a 3; pawn 0 walks.
      {"home with the exact count", {{0, 20}, {1, 53}}, {}, {0, 1}, 3, 0, 1, 1},
      // Both steps are plain for the score, but 25 + 5 = 30 stops right in
      // front of seat 1's pawn at 29; pawn 1 from 44 lands where none reaches.
      {"out of reach over in front of a pawn", {{0, 25}, {1, 44}}, {29}, {0, 1}, 5, 0, 0, 1},
  };
  const std::vector<int> opponents = {1};
  for (const Case& c : cases) {
    BoardPosition position(board);
    for (const auto& [pawn, index] : c.own) position.Place({0, pawn}, index);
    for (size_t pawn = 0; pawn < c.opponent.size(); ++pawn)
      position.Place({1, static_cast<int>(pawn)}, ForSeat1(c.opponent[pawn]));
    const std::pair<ComputerLevel, int> expected[] = {{ComputerLevel::Easy, c.easy},
                                                      {ComputerLevel::Normal, c.normal},
                                                      {ComputerLevel::Hard, c.hard}};
    for (const auto& [level, index] : expected)
      EXPECT_EQ(ChooseComputerMove(position, 0, c.movable, c.steps, opponents, level), index)
          << c.name << ", " << ComputerLevelName(level);
  }
}

TEST_F(Levels, HardCountsAnOpponentsSixAndItsNextRoll) {
  // Pawn 0 may leave the safe square 21 for 25, 8 ahead of seat 1's pawn at
  // 17 (a six and a two reach it), or pawn 1 step from 40 to 44, where
  // nothing reaches; one roll alone reaches neither. Seat 1's other pawns
  // are home, so its six has nothing better to do.
  BoardPosition position(board);
  position.Place({0, 0}, 21);
  position.Place({0, 1}, 40);
  position.Place({1, 0}, ForSeat1(17));
  for (int pawn = 1; pawn < Board::kPawnsPerSeat; ++pawn)
    position.Place({1, pawn}, board.finalIndex());
  const std::vector<int> movable = {0, 1}, opponents = {1};
  EXPECT_EQ(ChooseComputerMove(position, 0, movable, 4, opponents, ComputerLevel::Hard), 1);
}

TEST(ComputerLevelNames, ReadBackAndRejectOthers) {
  for (const ComputerLevel level :
       {ComputerLevel::Easy, ComputerLevel::Normal, ComputerLevel::Hard})
    EXPECT_EQ(ParseComputerLevel(ComputerLevelName(level)), level);
  for (const char* other : {"", "Hard", "medium", "hard "})
    EXPECT_EQ(ParseComputerLevel(other), std::nullopt) << other;
}

}  // namespace
}  // namespace zelmora
