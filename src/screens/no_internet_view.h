#pragma once
// Builds the no-internet view ("viewNoInternet"): a dimmed full screen that
// blocks the game, with a card saying the device is offline and the button
// "BtnRetry" wired to the NoInternetViewController.

#include "engine/scene_object.h"
#include "screens/no_internet_view_controller.h"

namespace zelmora {

// Builds the view (hidden) and its always-active holder "NoInternet" under
// `parent`. Returns the controller, which registers itself when it starts.
NoInternetViewController& BuildNoInternetView(engine::SceneObject& parent);

}  // namespace zelmora
