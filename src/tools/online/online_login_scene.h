#pragma once
// The login scene the online managers expect, built in code for headless
// devices (tests and the simulator): stand-in catalogues, the UI manager on
// "Canvas", the online and social-login managers, and the login view with
// its guest and Facebook buttons. Callers add the views they need under the
// returned canvas.

#include <functional>
#include <string>

#include "engine/scene_object.h"
#include "engine/ui.h"
#include "engine/views.h"

namespace zelmora {

class UIManager;
class LoginViewController;

struct OnlineLoginScene {
  engine::SceneObject& canvas;
  UIManager& ui;
  LoginViewController& login;
  engine::SceneObject& loginContent;  // the login view's buttons live here
};

// Builds the pieces above under `scene` (default clips set on the audio
// manager first). The login view is registered but not shown yet.
OnlineLoginScene BuildOnlineLoginScene(engine::SceneObject& scene);

// A child of `parent` named `name` carrying a view of the same name.
engine::View& AddNamedView(engine::SceneObject& parent, const std::string& name);
// A child of `parent` named `name` with a button calling `onClick`.
engine::Button& AddNamedButton(engine::SceneObject& parent, const std::string& name,
                               std::function<void()> onClick);

}  // namespace zelmora
