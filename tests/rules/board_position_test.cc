#include "rules/board_position.h"

#include <gtest/gtest.h>

#include <bit>
#include <set>
#include <span>
#include <vector>

#include "rules/move_offer.h"

namespace zelmora {
namespace {

class Position : public ::testing::Test {
 protected:
  // Seat `seat`'s path index of seat 0's loop square at `index`.
  int SameSquareFor(int seat, int index) const {
    return (index - seat * (board.loopLength() / Board::kSeats) + board.loopLength()) %
           board.loopLength();
  }
  Board board{BoardKind::Classic};
  BoardPosition position{board};
};

TEST_F(Position, CapturedPawnsGoBackToTheirBase) {
  position.Place({0, 0}, 20);
  position.Place({1, 2}, SameSquareFor(1, 23));
  position.Place({3, 1}, SameSquareFor(3, 23));
  position.Place({2, 0}, SameSquareFor(2, 27));
  position.Place({2, 3}, SameSquareFor(2, 27));

  const auto outcome = PlayMove(position, {0, 0}, 3);
  ASSERT_TRUE(outcome.has_value());
  EXPECT_EQ(outcome->capturedMask, 0b11u);
  EXPECT_TRUE(outcome->rollAgain);
  EXPECT_EQ(position.pathIndex({0, 0}), 23);
  EXPECT_EQ(position.pathIndex({1, 2}), kInBase);
  EXPECT_EQ(position.pathIndex({3, 1}), kInBase);

  // A pair of one seat is not captured; the three share the square.
  const auto shared = PlayMove(position, {0, 0}, 4);
  ASSERT_TRUE(shared.has_value());
  EXPECT_FALSE(shared->capturedAny());
  EXPECT_FALSE(shared->rollAgain);
  std::array<PawnId, 16> there;
  EXPECT_EQ(position.PawnsOn(board.SquareAt(0, 27), {0, 0}, there), 2);
}

TEST_F(Position, IllegalMoveLeavesThePositionAlone) {
  position.Place({0, 0}, board.finalIndex() - 2);
  EXPECT_FALSE(PlayMove(position, {0, 0}, 3).has_value());
  EXPECT_FALSE(PlayMove(position, {0, 1}, 5).has_value());
  EXPECT_EQ(position.pathIndex({0, 0}), board.finalIndex() - 2);
  EXPECT_EQ(position.pathIndex({0, 1}), kInBase);
}

TEST_F(Position, FourthPawnHomeFinishesTheSeat) {
  for (int pawn = 0; pawn < 3; ++pawn) position.Place({0, pawn}, board.finalIndex());
  position.Place({0, 3}, board.finalIndex() - 1);
  const auto outcome = PlayMove(position, {0, 3}, 1);
  ASSERT_TRUE(outcome.has_value());
  EXPECT_TRUE(outcome->seatFinished);
  EXPECT_FALSE(outcome->rollAgain);
  EXPECT_EQ(position.FinishedPawns(0), 4);
}

// Counts the distinct move sequences that play out a fixed list of dice,
// the way a match plays them: the current seat plays each roll, a six (but
// the third in a row), a capture or a pawn reaching home keeps the roll,
// anything else passes it to the next unfinished seat. Pawns of one seat on
// the same index make the same move and count once.
struct Tally {
  uint64_t sequences = 0;
  uint64_t captures = 0;
  uint64_t finishes = 0;
};

int NextSeat(const BoardPosition& position, int seat) {
  for (int step = 1; step <= Board::kSeats; ++step) {
    const int next = (seat + step) % Board::kSeats;
    if (position.FinishedPawns(next) < Board::kPawnsPerSeat) return next;
  }
  return seat;
}

void Walk(const BoardPosition& position, int seat, int sixesInRow, std::span<const int> dice,
          Tally& tally) {
  if (dice.empty()) {
    ++tally.sequences;
    return;
  }
  const int steps = dice.front();
  const std::span<const int> rest = dice.subspan(1);
  const SixesCount sixes = CountSixes(steps, sixesInRow);
  if (sixes.forfeitsTurn) return Walk(position, NextSeat(position, seat), 0, rest, tally);

  std::set<int> played;
  for (int pawn = 0; pawn < Board::kPawnsPerSeat; ++pawn) {
    const PawnId id{seat, pawn};
    if (!CanMove(position, id, steps) || !played.insert(position.pathIndex(id)).second) continue;
    BoardPosition next = position;
    const LandingOutcome outcome = *PlayMove(next, id, steps);
    tally.captures += std::popcount(outcome.capturedMask);
    tally.finishes += outcome.pawnFinished;
    if (!outcome.seatFinished && (sixes.rollAgain || outcome.rollAgain))
      Walk(next, seat, sixes.sixesInRow, rest, tally);
    else
      Walk(next, NextSeat(next, seat), 0, rest, tally);
  }
  if (played.empty()) Walk(position, NextSeat(position, seat), 0, rest, tally);
}

Tally Perft(const BoardPosition& position, std::vector<int> dice) {
  Tally tally;
  Walk(position, 0, 0, dice, tally);
  return tally;
}

TEST_F(Position, PerftFromTheStartCountsByHand) {
  EXPECT_EQ(Perft(position, {5}).sequences, 1u);           // nothing moves, the turn passes
  EXPECT_EQ(Perft(position, {6, 3}).sequences, 1u);        // out, then the only pawn walks
  EXPECT_EQ(Perft(position, {6, 6}).sequences, 2u);        // a second pawn out, or the first on
  EXPECT_EQ(Perft(position, {6, 6, 6, 6}).sequences, 2u);  // the third six passes to seat 1
}

TEST_F(Position, PerftFromFixedPositionsIsPinned) {
  // A crowded Classic middle game: pairs, singles, safe squares and a pawn
  // in a home column.
  position.Place({0, 0}, 4);
  position.Place({0, 1}, 20);
  position.Place({0, 2}, 52);
  position.Place({1, 0}, SameSquareFor(1, 9));
  position.Place({1, 1}, SameSquareFor(1, 23));
  position.Place({1, 2}, SameSquareFor(1, 23));
  position.Place({2, 0}, SameSquareFor(2, 26));
  position.Place({2, 1}, 0);
  position.Place({3, 0}, SameSquareFor(3, 22));
  position.Place({3, 1}, 30);
  const Tally middle = Perft(position, {5, 3, 6, 2, 6, 6, 1, 4, 3, 6, 5, 2});
  EXPECT_EQ(middle.sequences, 24362u);
  EXPECT_EQ(middle.captures, 4274u);
  EXPECT_EQ(middle.finishes, 506u);

  // A Mini end game: pawns one roll from home, a seat about to finish.
  const Board mini(BoardKind::Mini);
  BoardPosition ending(mini);
  for (int pawn = 0; pawn < 3; ++pawn) ending.Place({0, pawn}, mini.finalIndex());
  ending.Place({0, 3}, mini.finalIndex() - 4);
  ending.Place({1, 0}, mini.finalIndex() - 1);
  ending.Place({1, 1}, mini.finalIndex() - 6);
  ending.Place({1, 2}, 40);
  ending.Place({2, 0}, 10);
  ending.Place({2, 1}, 12);
  ending.Place({3, 0}, 3);
  const Tally end = Perft(ending, {4, 1, 6, 5, 1, 3, 2, 6, 6, 4});
  EXPECT_EQ(end.sequences, 998u);
  EXPECT_EQ(end.captures, 69u);
  EXPECT_EQ(end.finishes, 8u);
}

}  // namespace
}  // namespace zelmora
