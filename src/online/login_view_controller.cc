/*
 * Decides when the login choices are visible and routes each button. The panel depends on whether
 * a login type is stored, which OnlineManager does once a guest login succeeds. Guest and Facebook
 * go on to the SocialLoginManager held by GameManager, while Google and Apple end in a popup.
 */
#include "online/login_view_controller.h"

#include "audio/audio_manager.h"
#include "core/game_manager.h"
#include "core/my_player_data.h"
#include "engine/app_context.h"
#include "online/social_login_manager.h"
#include "screens/ui_manager.h"

namespace zelmora {

void LoginViewController::OnViewEnable() {
  const bool chosen = app().prefs().HasKey(MyPlayerData::LoggedTypePrefKey);
  if (contentLogin) contentLogin->SetActive(!chosen);
}

void LoginViewController::BtnLoginGuestPressed() {
  AudioManager::Instance().OnButtonClick();
  HideLoginPanel();
  if (auto& socialLogin = GameManager::Instance().socialLoginManager) socialLogin->GuestLogin();
}

void LoginViewController::BtnLoginFacebookPressed() {
  AudioManager::Instance().OnButtonClick();
  // Hidden before the login starts, so that a ShowLoginPanel call made during it is not undone
  // here.
  HideLoginPanel();
  if (auto& socialLogin = GameManager::Instance().socialLoginManager)
    socialLogin->FBLoginWithoutLink();
}

void LoginViewController::BtnLoginGooglePressed() {
  AudioManager::Instance().OnButtonClick();
  UIManager::Instance().ShowMessage("PopupBtn1", "Google",
                                    std::string("Google sign-in is ") + kProviderMissingMessage);
}

void LoginViewController::BtnLoginApplePressed() {
  AudioManager::Instance().OnButtonClick();
  UIManager::Instance().ShowMessage(
      "PopupBtn1", "Apple", std::string("Sign in with Apple is ") + kProviderMissingMessage);
}

void LoginViewController::ShowLoginPanel() {
  if (contentLogin) contentLogin->SetActive(true);
}

void LoginViewController::HideLoginPanel() {
  if (contentLogin) contentLogin->SetActive(false);
}

}  // namespace zelmora
