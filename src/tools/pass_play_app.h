#pragma once
// The scene of the pass-and-play flow on one device, for the headless
// harness and the simulator: a small main menu, the set-up view, the match
// view host with the two pass-and-play board templates, and the finish
// window, registered with UIManager. The sound manager gets its stand-in
// clips.

#include "engine/scene_object.h"

namespace zelmora {

// Builds the views under `scene`; the main menu is shown, the others hidden.
// Buttons: "MainMenu/BtnPassPlay", then those of the set-up view and the
// finish window ("GameOver/Panel/BtnHome").
void BuildPassPlayApp(engine::SceneObject& scene);

}  // namespace zelmora
