#pragma once
// The no-internet view: blocks the game while the device has no network.
// The login shows it when a backend login fails; logging out hides it.
// Header-only: the login and the menus both reach it, from libraries on
// either side of the screens.

#include "core/game_manager.h"
#include "engine/app_context.h"
#include "engine/component.h"
#include "engine/ref.h"
#include "engine/scene_object.h"
#include "engine/views.h"
#include "platform/engine.h"

namespace zelmora {

class NoInternetViewController : public engine::Component {
 public:
  // Its view; taken from its own object when not set with the scene.
  engine::Ref<engine::View> thisView;

  // Registers as GameManager::connectionLost and shows the view when the
  // device reports no network at all.
  void Start() override {
    if (!thisView) thisView = engine::Ref<engine::View>(sceneObject().GetComponent<engine::View>());
    GameManager::Instance().connectionLost = engine::Ref<NoInternetViewController>(this);
    if (!NetworkReachable()) ShowView();
  }
  void ShowView() {
    if (thisView) thisView->Show();
  }
  void HideView() {
    if (thisView) thisView->Hide();
  }
  // Hides the view once a network is reachable, else shows it again.
  void BtnRetryPressed() {
    if (NetworkReachable())
      HideView();
    else
      ShowView();
  }

 private:
  // A device without system services has nothing to ask; it counts as online.
  bool NetworkReachable() const {
    platform::ISystemServices* system = app().system();
    return !system || system->IsNetworkReachable();
  }
};

}  // namespace zelmora
