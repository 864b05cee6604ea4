#pragma once
// The no-internet view: blocks the game while the device has no network.
// The login shows it when a backend login fails; logging out hides it.
// Header-only: the login and the menus both reach it, from libraries on
// either side of the screens.

#include "core/game_manager.h"
#include "engine/app_context.h"
#include "engine/component.h"
#include "engine/message_bus.h"
#include "engine/ref.h"
#include "engine/scene_object.h"
#include "engine/views.h"
#include "platform/engine.h"

namespace zelmora {

// Sent by the no-internet view's Retry; the login retries its failed step.
inline constexpr const char* kRetryConnectionMessage = "OnRetryConnection";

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
  // With a network, hides the view and asks a failed login step to run
  // again now (failing again shows the view again); without one, shows the
  // view again.
  void BtnRetryPressed() {
    if (!NetworkReachable()) return ShowView();
    HideView();
    app().bus().Send(kRetryConnectionMessage);
  }

 private:
  // A device without system services has nothing to ask; it counts as online.
  bool NetworkReachable() const {
    platform::ISystemServices* system = app().system();
    return !system || system->IsNetworkReachable();
  }
};

}  // namespace zelmora
