/*
 * Computes where pawns on one square are drawn and how large. LayOutSharedSquare first builds the
 * drawing order, then derives each x from the rank in it, so one order decides both left to right
 * and what overlaps what.
 */
#include "rules/square_layout.h"

#include <deque>

namespace zelmora {
namespace {

constexpr float kPassPlayBandWidth = 50;
constexpr float kOnlineBandWidth = 75;
constexpr float kShrinkPerExtraPawn = 0.05f;

}  // namespace

std::vector<StackPlacement> LayOutSharedSquare(BoardPoint square, std::span<const int> pawnSeats,
                                               int localSeat, StackStyle style) {
  // Visit the pawns in arrival order; one side goes to the front of the
  // drawing order, the other to its back.
  std::deque<int> order;
  for (int pawn = 0; pawn < static_cast<int>(pawnSeats.size()); ++pawn) {
    const bool local = pawnSeats[pawn] == localSeat;
    // Pushing to the front reverses arrival order on that side: for PassPlay, local seat 0 and
    // seats 0, 1, 0, the order becomes 2, 0, 1.
    if (local == (style == StackStyle::PassPlay))
      order.push_front(pawn);
    else
      order.push_back(pawn);
  }

  // Leaving here also keeps the division by `count` away from zero.
  if (order.empty()) return {};
  const float count = static_cast<float>(order.size());
  const float band = style == StackStyle::PassPlay ? kPassPlayBandWidth : kOnlineBandWidth;
  const float spacing = band / count;
  const float factor = 1 - kShrinkPerExtraPawn * count + kShrinkPerExtraPawn;

  std::vector<StackPlacement> placements;
  placements.reserve(order.size());
  for (size_t k = 0; k < order.size(); ++k) {
    // Three Online pawns have a spacing of 25 and stand at −25, 0 and +25 from the centre, each at
    // factor 0.9.
    const float x =
        square.x + spacing * static_cast<float>(k) - 0.5f * spacing * count + 0.5f * spacing;
    placements.push_back({order[k], {x, square.y}, factor});
  }
  return placements;
}

float BoardScaleFactor(BoardKind kind) {
  return kind == BoardKind::Classic ? 0.75f : 1.5f;
}

PawnScale OnBoardScale(PawnScale base, BoardKind kind) {
  const float factor = BoardScaleFactor(kind);
  return {base.x * factor, base.y * factor, base.z};
}

}  // namespace zelmora
