/*
 * Checks where pawns sharing a square are drawn, in which order and at what size, and how a pawn's
 * scale follows the board. LayOutSharedSquare returns placements in drawing order, and two helpers
 * reduce them to horizontal offsets and pawn indices for comparison. The play style decides
 * whether local pawns end up underneath or on top.
 */
#include "rules/square_layout.h"

#include <gtest/gtest.h>

#include <vector>

namespace zelmora {
namespace {

// Away from the origin, so a layout that ignored the square's position would show up in the
// offsets.
constexpr BoardPoint kSquare{100, 40};
constexpr int kLocal = 0;

std::vector<float> Xs(const std::vector<StackPlacement>& placements) {
  std::vector<float> xs;
  for (const StackPlacement& p : placements) xs.push_back(p.position.x - kSquare.x);
  return xs;
}

// The numbers are indices into the seats passed in, not seat numbers; the last one is drawn on
// top.
std::vector<int> Order(const std::vector<StackPlacement>& placements) {
  std::vector<int> order;
  for (const StackPlacement& p : placements) order.push_back(p.pawn);
  return order;
}

TEST(SharedSquare, TwoPassPlayPawnsSpreadOverFifty) {
  const std::vector<int> seats{2, kLocal};
  const auto placements = LayOutSharedSquare(kSquare, seats, kLocal, StackStyle::PassPlay);
  // The width of 50 is split into two slots of 25 with a pawn in the middle of each, hence 12.5 to
  // either side.
  EXPECT_EQ(Xs(placements), (std::vector<float>{-12.5f, 12.5f}));
  EXPECT_EQ(Order(placements), (std::vector<int>{1, 0})) << "the local pawn first, underneath";
  for (const StackPlacement& p : placements) {
    EXPECT_FLOAT_EQ(p.scaleFactor, 0.95f);
    EXPECT_EQ(p.position.y, kSquare.y);
  }
}

TEST(SharedSquare, FourOnlinePawnsSpreadOverSeventyFive) {
  const std::vector<int> seats{1, kLocal, 3, kLocal};
  const auto placements = LayOutSharedSquare(kSquare, seats, kLocal, StackStyle::Online);
  // Four slots of 75 / 4 = 18.75 put the first pawn at -37.5 + 9.375 = -28.125.
  EXPECT_EQ(Xs(placements), (std::vector<float>{-28.125f, -9.375f, 9.375f, 28.125f}));
  // Others go to the front in turn, local pawns to the back: drawn last, on top.
  EXPECT_EQ(Order(placements), (std::vector<int>{2, 0, 1, 3}));
  for (const StackPlacement& p : placements) EXPECT_FLOAT_EQ(p.scaleFactor, 0.85f);

  const auto passPlay = LayOutSharedSquare(kSquare, seats, kLocal, StackStyle::PassPlay);
  // Pass-and-play swaps the ends: others go to the back and local pawns to the front. Taking the
  // seats in turn gives 0, then 1 0, then 1 0 2, then 3 1 0 2.
  EXPECT_EQ(Order(passPlay), (std::vector<int>{3, 1, 0, 2}));
}

TEST(SharedSquare, TheLastPawnLeftReturnsToTheCentreAtFullScale) {
  const std::vector<int> remaining{3};
  const auto placements = LayOutSharedSquare(kSquare, remaining, kLocal, StackStyle::Online);
  ASSERT_EQ(placements.size(), 1u);
  // A single pawn gets neither an offset nor the shrinking of a shared square, so nothing remains
  // of the earlier stack.
  EXPECT_EQ(placements[0].position, kSquare);
  EXPECT_EQ(placements[0].scaleFactor, 1.f);
  EXPECT_TRUE(LayOutSharedSquare(kSquare, {}, kLocal, StackStyle::PassPlay).empty());
}

TEST(PawnScale, BoardScaleDependsOnTheBoardAndKeepsDepth) {
  const PawnScale base{2, 2, 1};
  // Classic multiplies width and height by 0.75 and Mini by 1.5, while the third component stays
  // at 1.
  EXPECT_EQ(OnBoardScale(base, BoardKind::Classic), (PawnScale{1.5f, 1.5f, 1}));
  EXPECT_EQ(OnBoardScale(base, BoardKind::Mini), (PawnScale{3, 3, 1}));
}

}  // namespace
}  // namespace zelmora
