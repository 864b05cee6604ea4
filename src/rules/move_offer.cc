/*
 * Both functions are pure and keep no count of their own: the caller carries the sixes from one
 * roll to the next. The offer is settled by a chain of tests in which the first match wins.
 */
#include "rules/move_offer.h"

#include <algorithm>

namespace zelmora {
namespace {

constexpr int kSix = 6;
constexpr int kSixesThatForfeit = 3;

}  // namespace

SixesCount CountSixes(int steps, int sixesInRow) {
  if (steps != kSix) return {false, 0, false};
  const int sixes = sixesInRow + 1;
  // After two sixes a third gives 3 here; the count comes back as 3, not cleared.
  if (sixes >= kSixesThatForfeit) return {false, sixes, true};
  return {true, sixes, false};
}

OfferDecision DecideMoveOffer(std::span<const MoveCandidate> movable, bool computerSeat) {
  if (movable.empty()) return {OfferAction::NoMovablePawn, -1};
  const bool anyOnBoard =
      std::any_of(movable.begin(), movable.end(), [](const MoveCandidate& c) { return c.onBoard; });
  // Tested before the single-pawn case, so a lone pawn in its base gets this action.
  if (!anyOnBoard) return {OfferAction::AllInBaseLeaves, movable.back().pawn};
  if (movable.size() == 1) return {OfferAction::OnlyPawnMoves, movable.front().pawn};
  if (!computerSeat) return {OfferAction::WaitForTap, -1};

  const MoveCandidate* best = &movable.front();
  for (const MoveCandidate& candidate : movable)
    if (candidate.score > best->score) best = &candidate;
  return {OfferAction::ComputerChooses, best->pawn};
}

}  // namespace zelmora
