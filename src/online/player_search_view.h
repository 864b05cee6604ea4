#pragma once
// The waiting room's view ("viewPlayerSearch") made in code: the player's
// avatar and name, title, stake, the three panels (random game with its
// countdown, private room with its start button, computer match), the room
// code box with its share button, three opponent slots and the cancel
// button, wired to a PlayerSearchViewController. Scene builders hand it to
// the app scene as the waiting room's builder.

#include "engine/scene_object.h"
#include "online/player_search_view_controller.h"

namespace zelmora {

// Builds the view (hidden) under `parent`, registers it as
// UIManager::viewPlayerSearch and returns its controller, which registers
// itself as GameManager::controlAvatars.
PlayerSearchViewController& BuildPlayerSearchView(engine::SceneObject& parent);

}  // namespace zelmora
