/*
 * Builds the objects of a login screen under a given scene: audio clips, avatars, name lists, the
 * managers, and a canvas with the login view and its two buttons. The order matters, since later
 * steps use objects made earlier. The buttons are registered with the SocialLoginManager, but
 * their presses go to the LoginViewController.
 */
#include "tools/online/online_login_scene.h"

#include "audio/audio_manager.h"
#include "audio/default_clips.h"
#include "online/login_view_controller.h"
#include "online/online_manager.h"
#include "online/social_login_manager.h"
#include "progress/avatar_db.h"
#include "progress/random_name_generator.h"
#include "screens/ui_manager.h"

namespace zelmora {

// The name is given twice, to the child object and to the view component on it.
engine::View& AddNamedView(engine::SceneObject& parent, const std::string& name) {
  return parent.CreateChild(name).AddComponent<engine::View>(name);
}

engine::Button& AddNamedButton(engine::SceneObject& parent, const std::string& name,
                               std::function<void()> onClick) {
  engine::Button& button = parent.CreateChild(name).AddComponent<engine::Button>();
  button.onClick.AddListener(std::move(onClick));
  return button;
}

OnlineLoginScene BuildOnlineLoginScene(engine::SceneObject& scene) {
  SetDefaultClips(AudioManager::Instance());
  auto& avatars = scene.CreateChild("AvatarDB").AddComponent<AvatarDB>();
  // Eight generated 64 by 64 pictures named avatar0 to avatar7, so no image files are needed.
  for (int i = 0; i < 8; ++i)
    avatars.avatars.push_back(engine::MakePicture("avatar" + std::to_string(i), 64, 64));
  auto& names = scene.CreateChild("RandomNameGenerator").AddComponent<RandomNameGenerator>();
  // Both lists begin with a header row. The names vary in shape: some have one word, some two, and
  // one has blanks around it.
  names.csvIndianMale = "name,gender,race\nAarav Kumar,m,indian\nVivaan,m,indian\n";
  names.csvIndianFemale = "name,gender,race\n  Diya Shah ,f,indian\nAnaya,f,indian\n";

  engine::SceneObject& canvas = scene.CreateChild("Canvas");
  UIManager& ui = canvas.AddComponent<UIManager>();
  // The SocialLoginManager finds the OnlineManager, so it comes first.
  scene.CreateChild("OnlineManager").AddComponent<OnlineManager>();
  auto& socialLogin = scene.CreateChild("SocialLoginManager").AddComponent<SocialLoginManager>();

  engine::SceneObject& loginObject = canvas.CreateChild("viewLogin");
  auto& login = loginObject.AddComponent<LoginViewController>();
  // The view sits on the same object as the login controller, while the buttons go under the
  // content object below it.
  ui.viewLogin = &loginObject.AddComponent<engine::View>("viewLogin");
  engine::SceneObject& content = loginObject.CreateChild("contentLogin");
  login.contentLogin = &content;
  // The click handlers live on in the buttons after this function returns, so each captures its
  // own copy of this reference by value and not the local by address.
  engine::Ref<LoginViewController> loginRef(&login);
  socialLogin.guestLoginButton =
      &AddNamedButton(content, "btnGuest", [loginRef] { loginRef->BtnLoginGuestPressed(); });
  socialLogin.facebookLoginButton =
      &AddNamedButton(content, "btnFacebook", [loginRef] { loginRef->BtnLoginFacebookPressed(); });
  return {canvas, ui, login, content};
}

}  // namespace zelmora
