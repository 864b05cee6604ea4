#include "rules/move_offer.h"

#include <gtest/gtest.h>

#include <vector>

#include "rules/board_position.h"

namespace zelmora {
namespace {

TEST(ThreeSixes, TheThirdSixForfeitsAndOtherRollsReset) {
  struct Case {
    int steps, sixesBefore;
    SixesCount expected;
  };
  const Case cases[] = {
      {6, 0, {true, 1, false}},  {6, 1, {true, 2, false}},  {6, 2, {false, 3, true}},
      {4, 2, {false, 0, false}}, {1, 0, {false, 0, false}},
  };
  for (const Case& c : cases) {
    const SixesCount result = CountSixes(c.steps, c.sixesBefore);
    EXPECT_EQ(result.rollAgain, c.expected.rollAgain) << c.steps << " after " << c.sixesBefore;
    EXPECT_EQ(result.sixesInRow, c.expected.sixesInRow) << c.steps << " after " << c.sixesBefore;
    EXPECT_EQ(result.forfeitsTurn, c.expected.forfeitsTurn)
        << c.steps << " after " << c.sixesBefore;
  }
}

// The offer as a match controller builds it: the seat's movable pawns in
// pawn order, each scored.
std::vector<MoveCandidate> Candidates(const BoardPosition& position, int seat, int steps) {
  std::vector<MoveCandidate> movable;
  for (int pawn = 0; pawn < Board::kPawnsPerSeat; ++pawn) {
    const PawnId id{seat, pawn};
    if (!CanMove(position, id, steps)) continue;
    movable.push_back({pawn, position.pathIndex(id) != kInBase, MoveScore(position, id, steps)});
  }
  return movable;
}

class MoveOffer : public ::testing::Test {
 protected:
  OfferDecision Offer(int steps, bool computer) {
    return DecideMoveOffer(Candidates(position, 0, steps), computer);
  }
  Board board{BoardKind::Classic};
  BoardPosition position{board};
};

TEST_F(MoveOffer, MovesByItselfWhenThereIsNoRealChoice) {
  // A 6 with all four pawns in the base: the last pawn leaves, also for a computer.
  for (const bool computer : {false, true}) {
    const OfferDecision decision = Offer(6, computer);
    EXPECT_EQ(decision.action, OfferAction::AllInBaseLeaves);
    EXPECT_EQ(decision.pawn, 3);
  }
  // One pawn on the board and a 3: it moves without a tap.
  position.Place({0, 1}, 10);
  EXPECT_EQ(Offer(3, false).action, OfferAction::OnlyPawnMoves);
  EXPECT_EQ(Offer(3, false).pawn, 1);
  // The same pawn and a 6: all four may move, a human taps.
  EXPECT_EQ(Candidates(position, 0, 6).size(), 4u);
  EXPECT_EQ(Offer(6, false).action, OfferAction::WaitForTap);
  EXPECT_EQ(Offer(6, false).pawn, -1);
}

TEST_F(MoveOffer, NoMovablePawnPassesTheTurn) {
  EXPECT_EQ(Offer(4, false).action, OfferAction::NoMovablePawn);
  position.Place({0, 0}, board.finalIndex());
  position.Place({0, 1}, board.finalIndex() - 2);
  EXPECT_EQ(Offer(5, true).action, OfferAction::NoMovablePawn);
}

TEST_F(MoveOffer, ComputerPrefersFinishingThenTheFirstOfEqualScores) {
  // Pawn 0 can finish with a 3; pawn 2 can capture a lone opponent.
  position.Place({0, 0}, board.finalIndex() - 3);
  position.Place({0, 2}, 20);
  position.Place({1, 0}, 23 - 13);  // seat 1's index of seat 0's square 23
  ASSERT_EQ(board.SquareAt(1, 10), board.SquareAt(0, 23));
  OfferDecision decision = Offer(3, true);
  EXPECT_EQ(decision.action, OfferAction::ComputerChooses);
  EXPECT_EQ(decision.pawn, 0) << "1000 beats 500";

  // Two plain moves score the same: the first in pawn order moves.
  position.Place({0, 0}, 30);
  position.Place({1, 0}, kInBase);
  decision = Offer(3, true);
  EXPECT_EQ(decision.pawn, 0);
}

TEST_F(MoveOffer, ComputerPrefersAPlainMoveToLeavingSafety) {
  position.Place({0, 0}, 8);   // the star, a safe square
  position.Place({0, 1}, 20);  // an unsafe square, the move stays unsafe
  const std::vector<MoveCandidate> movable = Candidates(position, 0, 2);
  ASSERT_EQ(movable.size(), 2u);
  EXPECT_EQ(movable[0].score, MoveScores::kLeaveSafety);
  EXPECT_EQ(movable[1].score, MoveScores::kPlain);
  EXPECT_EQ(DecideMoveOffer(movable, true).pawn, 1);
}

}  // namespace
}  // namespace zelmora
