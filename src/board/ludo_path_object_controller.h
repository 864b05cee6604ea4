#pragma once
// A square of the board: a marker object at the square's place that knows
// which pawns stand on it and whether it is safe. Squares and pawns lie in
// the same frame (layers of equal place and size, or one object), so a
// square's position is directly where a pawn standing on it goes.

#include <vector>

#include "engine/component.h"
#include "engine/ref.h"
#include "rules/board.h"

namespace zelmora {

class PawnController;

class LudoPathObjectController : public engine::Component {
 public:
  // The pawns on the square, in the order they arrived.
  std::vector<engine::Ref<PawnController>> pawns;
  // Safe square: no capture happens here. Board data.
  bool isProtectedPlace = false;
  // Board-wide id of the square (the same in every path through it); −1
  // when the board data gives none.
  SquareId squareId = -1;

  // Hides the square's own marker picture: markers are invisible in play.
  void Awake() override;

  // Appends `pawn` unless it is already on the square.
  void AddPawn(PawnController* pawn);
  // Removes `pawn` if it is on the square; otherwise nothing.
  void RemovePawn(PawnController* pawn);
  // Whether `pawn` stands on the square.
  bool Contains(const PawnController* pawn) const;
  // The number of pawns on the square (destroyed ones are dropped first).
  int PawnCount();
};

}  // namespace zelmora
