/*
 * Turns the board's geometry into scene objects: BuildSquares makes one marker for each square id,
 * and PathOf later maps a seat's list of ids back to those markers.
 */
#include "board/board_pieces.h"

#include <string>

#include "engine/ui.h"

namespace zelmora {

engine::Vec2 BoardToLocal(BoardPoint point, float squareSize) {
  // With a squareSize of 40, the point (1.5, -2) lies at (60, -80).
  return {point.x * squareSize, point.y * squareSize};
}

BoardSquares BuildSquares(engine::SceneObject& layer, const Board& board, float squareSize) {
  BoardSquares squares;
  squares.byId.reserve(board.squareCount());
  for (SquareId id = 0; id < board.squareCount(); ++id) {
    const Square& data = board.square(id);
    engine::SceneObject& marker = layer.CreateChild("Square" + std::to_string(id));
    marker.position = BoardToLocal(board.CellCentre(data.cell), squareSize);
    marker.size = {squareSize, squareSize};
    marker.AddComponent<engine::Image>();  // the marker picture, hidden in play
    auto& square = marker.AddComponent<LudoPathObjectController>();
    square.isProtectedPlace = data.safe;
    square.squareId = id;
    // Ids run from 0 without gaps, so appending in loop order makes the index equal the id;
    // PathOf's lookup by id depends on it.
    squares.byId.emplace_back(&square);
  }
  return squares;
}

std::vector<engine::Ref<LudoPathObjectController>> BoardSquares::PathOf(const Board& board,
                                                                        int seat) const {
  std::vector<engine::Ref<LudoPathObjectController>> path;
  for (SquareId id : board.path(seat)) path.push_back(byId[id]);
  return path;
}

}  // namespace zelmora
