#pragma once
// Builds the private room screen ("viewPrivateRoom"): the two tabs, the
// create tab with the set-up controls of its own set-up controller and the
// "BtnCreateRoom" button, and the join tab with the code input
// "InputRoomCode", the hint "CodeHint" and "BtnJoinRoom".
//
// Objects (below the view): "TabCreate", "TabJoin", "ContentCreate",
// "ContentJoin", "TopBar/BtnBack"; the set-up controls as on the set-up
// screen (match_making_view.h) below "ContentCreate".

#include "engine/scene_object.h"
#include "screens/private_room_code_view_controller.h"

namespace zelmora {

// Builds the screen under `parent` (hidden) and registers it as
// UIManager.viewPrivateRoom.
PrivateRoomCodeViewController& BuildPrivateRoomView(engine::SceneObject& parent);

}  // namespace zelmora
