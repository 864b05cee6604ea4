#pragma once
// The square markers of a board layout, generated from the board geometry:
// one LudoPathObjectController per square, placed at its cell, flagged safe
// from the board data and numbered with its board-wide id.

#include <vector>

#include "board/ludo_path_object_controller.h"
#include "engine/ref.h"
#include "engine/scene_object.h"
#include "rules/board.h"

namespace zelmora {

struct BoardSquares {
  // Indexed by square id.
  std::vector<engine::Ref<LudoPathObjectController>> byId;

  // The squares of `seat`'s path in walking order.
  std::vector<engine::Ref<LudoPathObjectController>> PathOf(const Board& board, int seat) const;
};

// Creates the square markers of `board` under `layer`, `squareSize` logical
// pixels a square, centred on the layer's anchor. The pawns' layer must have
// the same place and size (or be the same object).
BoardSquares BuildSquares(engine::SceneObject& layer, const Board& board, float squareSize);

// Where `point` (square units from the board's centre) lies in such a layer.
engine::Vec2 BoardToLocal(BoardPoint point, float squareSize);

}  // namespace zelmora
