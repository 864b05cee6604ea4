#pragma once
// The login view: the panel of login choices (guest, Facebook, Google,
// Apple), offered only while no login method is stored on the device.

#include "engine/component.h"
#include "engine/ref.h"
#include "engine/scene_object.h"
#include "platform/view_manager.h"

namespace zelmora {

class LoginViewController : public engine::Component, public platform::IViewEvents {
 public:
  // The message of a login provider this platform does not have.
  static constexpr const char* kProviderMissingMessage =
      "not available on this device. Play as Guest or continue with Facebook.";

  // The panel with the four login buttons.
  engine::Ref<engine::SceneObject> contentLogin;

  // Shows contentLogin if and only if "LoggedType" is not stored.
  void OnViewEnable() override;

  // Each plays the click sound. Guest: hides the panel and asks for a guest
  // login. Facebook: hides the panel and starts a Facebook login that does
  // not link. Google and Apple, which this platform lacks: the panel stays
  // and a popup says so (kProviderMissingMessage).
  void BtnLoginGuestPressed();
  void BtnLoginFacebookPressed();
  void BtnLoginGooglePressed();
  void BtnLoginApplePressed();

  // Shows the choices again (after a cancelled Facebook login).
  void ShowLoginPanel();

 private:
  void HideLoginPanel();
};

}  // namespace zelmora
