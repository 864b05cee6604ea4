#pragma once
// The look of a board, drawn from its geometry with plain shapes: the four
// coloured bases with their pawn spots, the track, each seat's coloured
// entry and home column, stars on the safe squares and the coloured centre,
// in the colours of a board theme.
// Also the seat colours and the dice faces every board layout uses.

#include <array>

#include "core/config/board_theme.h"
#include "core/config/game_enums.h"
#include "engine/app_context.h"
#include "engine/math.h"
#include "engine/picture.h"
#include "engine/scene_object.h"
#include "rules/board.h"

namespace zelmora {

// The colour in which a seat of that colour is drawn outside the board
// (the set-up's swatches): the Classic theme's.
engine::Color SeatColor(MyGameColor color);

// Draws `board` under `parent` (which must be drawn beneath the pieces),
// `squareSize` logical pixels a square and centred on the parent's anchor,
// in the colours of `theme`; `seatColors[k]` colours board seat k.
void BuildBoardArt(engine::SceneObject& parent, const Board& board, float squareSize,
                   const std::array<MyGameColor, Board::kSeats>& seatColors,
                   const BoardTheme& theme);

// The six faces of a die (white with black pips), made once per device.
const std::array<engine::Picture, 6>& DiceFacePictures(engine::AppContext& app);

// The face of a die that has not rolled yet: white with a faint ring and no
// pips, so it reads as no number at all. Made once per device.
const engine::Picture& DiceIdleFacePicture(engine::AppContext& app);

}  // namespace zelmora
