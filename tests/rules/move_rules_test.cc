/*
 * Checks the rules for moving, landing and scoring as plain functions of numbers and flags,
 * without a match or board object. Each table row states a complete input and its expected result,
 * and the failure message names the row or its values. The home lock is checked by single calls on
 * either side of its boundary.
 */
#include "rules/move_rules.h"

#include <gtest/gtest.h>

#include <vector>

namespace zelmora {
namespace {

// Indices run from 0 to 56, so kPath - 1 is home.
constexpr int kPath = 57;  // a Classic path

TEST(MoveRule, BoundariesOfBaseFinalAndOvershoot) {
  struct Case {
    int position, steps;
    bool expected;
  };
  // From the base only a 6 works. Home must be hit exactly: from 54 a 2 reaches 56, while a 3
  // would reach 57 and is refused. A pawn already on 56 cannot move at all.
  const Case cases[] = {
      {kInBase, 1, false},
      {kInBase, 5, false},
      {kInBase, 6, true},
      {kPath - 3, 1, true},
      {kPath - 3, 2, true},
      {kPath - 3, 3, false},
      {kPath - 3, 6, false},
      {kPath - 1, 1, false},
      {kPath - 1, 6, false},
      {0, 6, true},
      {kPath - 7, 6, true},
      // Malformed input (a hostile or broken roll, a position off the path).
      {10, 0, false},
      {10, -3, false},
      {10, 7, false},
      {-2, 6, false},
      {kPath, 1, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CanMove(c.position, c.steps, kPath), c.expected)
        << "position " << c.position << " steps " << c.steps;
}

TEST(MoveRule, HomeLockKeepsPawnsOutOfTheLastSixSquares) {
  // With the lock on, index 47 plus 3 is 50, the last one allowed; plus 4 is 51, the first of the
  // six locked indices, 51 to 56. The same step passes with the lock off, and leaving the base is
  // not affected.
  EXPECT_TRUE(CanMove(kPath - 10, 3, kPath, true));   // onto index L − 7, still shared
  EXPECT_FALSE(CanMove(kPath - 10, 4, kPath, true));  // onto index L − 6
  EXPECT_TRUE(CanMove(kPath - 10, 4, kPath, false));
  EXPECT_TRUE(CanMove(kInBase, 6, kPath, true));
}

struct LandingCase {
  const char* name;
  std::vector<int> occupants;  // seats, in arrival order; the mover is seat 0
  // Rows fill these fields by position and leave out the trailing ones, so changing their order or
  // defaults silently changes the cases.
  bool safe = false, final = false, counts = true;
  int finishedBefore = 0;
  // Bit i stands for occupants[i], not for seat i. With occupants {2, 1, 2} the mask 0b010 takes
  // the middle pawn, seat 1's single, and leaves seat 2's pair.
  uint64_t captured = 0;
  bool rollAgain = false, pawnFinished = false, seatFinished = false;
};

TEST(Landing, CapturesExtraRollsAndFinishes) {
  const LandingCase cases[] = {
      {"empty square", {}},
      {"single opponent", {1}, false, false, true, 0, 0b1, true},
      {"pair of one opponent shares", {2, 2}},
      {"singles of two opponents", {1, 3}, false, false, true, 0, 0b11, true},
      {"safe square spares the opponent", {1}, true},
      {"own pawn untouched, opponent taken", {0, 1}, false, false, true, 0, 0b10, true},
      {"pair stays, single of another seat goes", {2, 1, 2}, false, false, true, 0, 0b010, true},
      {"own pair and opponent pair", {0, 2, 0, 2}},
      {"third pawn home rolls again", {}, false, true, true, 2, 0, true, true},
      {"fourth pawn home ends the seat's game", {}, false, true, true, 3, 0, false, true, true},
      {"replayed finish is not counted", {}, false, true, false, 2},
  };
  for (const LandingCase& c : cases) {
    LandingInput input;
    input.occupantSeats = c.occupants;
    input.moverSeat = 0;
    input.safeSquare = c.safe;
    input.finalSquare = c.final;
    input.countsFinish = c.counts;
    input.finishedPawns = c.finishedBefore;
    const LandingOutcome outcome = ResolveLanding(input);
    EXPECT_EQ(outcome.capturedMask, c.captured) << c.name;
    EXPECT_EQ(outcome.rollAgain, c.rollAgain) << c.name;
    EXPECT_EQ(outcome.pawnFinished, c.pawnFinished) << c.name;
    EXPECT_EQ(outcome.seatFinished, c.seatFinished) << c.name;
    // The total grows only when the finish counts: the replayed finish starts with 2 and must
    // still report 2.
    EXPECT_EQ(outcome.finishedPawns, c.finishedBefore + (c.pawnFinished ? 1 : 0)) << c.name;
  }
}

TEST(MoveScore, FirstMatchingRuleWins) {
  struct Case {
    const char* name;
    MoveScoreInput move;
    int expected;
  };
  // Order decides, not the highest score: reaching safety gives 400 even when the move also joins
  // an own pawn, which alone gives 700. Joining in turn comes before meeting an opponent. Going
  // exactly home, 53 + 3 = 56, comes ahead of leaving safety.
  const Case cases[] = {
      {"leave the base with a 6", {kInBase, 6, kPath}, 300},
      {"in the base otherwise", {kInBase, 2, kPath}, 0},
      {"exactly home, even from safety", {kPath - 4, 3, kPath, true, false, true, true}, 1000},
      {"unsafe to safe beats joining", {10, 4, kPath, false, true, true, false}, 400},
      {"join an own pawn", {10, 4, kPath, false, false, true, true}, 700},
      {"meet an opponent", {10, 4, kPath, false, false, false, true}, 500},
      {"safe to safe onto an opponent", {0, 8, kPath, true, true, false, true}, 500},
      {"leave safety", {8, 2, kPath, true}, -100},
      {"plain", {10, 2, kPath}, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(MoveScore(c.move), c.expected) << c.name;
}

}  // namespace
}  // namespace zelmora
