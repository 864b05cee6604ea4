#pragma once
// The two board layouts of online and computer matches (Classic and Mini) as
// scene builders. The root, named "GameGui", carries OnlineTurnController (and
// the room marker GameInitScript); its child "GameSpecific" carries
// OnlineMoveController. Per layout seat (0 bottom-left, the local player's;
// then 1 top-left, 2 top-right, 3 bottom-right) there are an avatar panel
// with name, coins, turn clock and left-the-room marker, a die, an emoji
// bubble, a home lock and four pawns in their base. Layout seat k plays
// board seat k's path; the board picture "LudoBoard" with its home
// backgrounds is turned by the match set-up so that each corner shows the
// colour of the seat sitting there, while squares and pawns stay upright.

#include "core/config/game_enums.h"
#include "engine/scene_object.h"

namespace zelmora {

// Builds the layout of `mode` (Mini for Mini, Classic otherwise) under
// `parent` and returns its root. The match sets itself up when the root's
// components start.
engine::SceneObject& BuildOnlineBoard(engine::SceneObject& parent, MyGameMode mode);

}  // namespace zelmora
