#pragma once
// The two pass-and-play board layouts (Classic and Mini) as scene builders:
// the board picture, its squares, four pawn sets in their bases, four seat
// panels with avatar, name and turn clock, four dice, four home locks, the
// title and a leave control, wired to one PassPlayGUIController. The
// pass-and-play boards are not turned: layout seat k is board seat k, drawn
// in the colours a player who chose Blue sees.

#include "core/config/game_enums.h"
#include "engine/scene_object.h"

namespace zelmora {

class PassPlayGUIController;

// Builds the layout of `mode` (Mini for Mini, Classic otherwise) under
// `parent` and returns its root, named "PassPlayBoard", which carries the
// match controller. The match starts when the root's components start.
engine::SceneObject& BuildPassPlayBoard(engine::SceneObject& parent, MyGameMode mode);

}  // namespace zelmora
