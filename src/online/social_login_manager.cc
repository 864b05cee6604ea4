/*
 * Carries a Facebook login from the SDK to the backend in a chain of callbacks. Awake brings the
 * SDK up and initSession picks the path from the stored login method; a login made in the dialog
 * joins the same path, because AuthCallback stores the method and the token and then calls
 * initSession itself. From there the picture request drives the rest: its answer starts the
 * download and calls the OnlineManager, while the name request only fills in GameManager. Results
 * travel through GameManager and the preferences rather than through return values. SessionEnded
 * is the way back, clearing what was stored and showing the login choices again.
 */
#include "online/social_login_manager.h"

#include <nlohmann/json.hpp>

#include "core/game_manager.h"
#include "engine/app_context.h"
#include "engine/image_codec.h"
#include "engine/log.h"
#include "engine/scene_object.h"
#include "online/login_view_controller.h"
#include "online/online_manager.h"
#include "online/player_search_view_controller.h"
#include "platform/picture_downloader.h"
#include "screens/ui_manager.h"

namespace zelmora {

namespace {

using Self = engine::Ref<SocialLoginManager>;

// Looked up afresh on each call and null when the device has none. The error is logged here, so
// callers only test the pointer.
platform::SocialLogin* Social() {
  auto* social = engine::AppContext::Current().Get<platform::SocialLogin>();
  if (!social) engine::LogError("No social login on this device");
  return social;
}

// The text at "picture" -> "data" -> "url", or null when the answer has none.
const std::string* PictureAddress(const nlohmann::json& answer) {
  const nlohmann::json* node = &answer;
  // Each step is checked before at(), which would throw on a missing key.
  // {"picture":{"data":{"url":"x"}}} ends on the string "x"; {"picture":{}} stops at "data" and
  // gives null.
  for (const char* key : {"picture", "data", "url"}) {
    if (!node->is_object() || !node->contains(key)) return nullptr;
    node = &node->at(key);
  }
  // The pointer leads into `answer`, so it must be used or copied while that object lives.
  return node->is_string() ? node->get_ptr<const std::string*>() : nullptr;
}

// Writes the key names that DecodeCredential reads; change them in both places, or tokens already
// kept no longer read back.
std::string EncodeCredential(const platform::SocialAccessToken& token) {
  return nlohmann::json{
      {"user_id", token.user_id}, {"token", token.token}, {"permissions", token.permissions}}
      .dump();
}

// The kept token, or nothing when there is none or it does not read back.
std::optional<platform::SocialAccessToken> DecodeCredential(const std::string& text) {
  // With exceptions turned off, text that is not JSON gives a discarded value, which fails the
  // is_object test instead of throwing.
  const auto json = nlohmann::json::parse(text, nullptr, false);
  if (!json.is_object() || !json.contains("token") || !json["token"].is_string() ||
      !json.contains("user_id") || !json["user_id"].is_string())
    return std::nullopt;
  platform::SocialAccessToken token;
  token.user_id = json["user_id"].get<std::string>();
  token.token = json["token"].get<std::string>();
  // Permissions are optional: a missing list still gives a usable token, and entries that are not
  // strings are skipped, so ["email", 5] keeps only "email".
  if (json.contains("permissions") && json["permissions"].is_array())
    for (const auto& p : json["permissions"])
      if (p.is_string()) token.permissions.push_back(p.get<std::string>());
  token.json = text;
  return token;
}

}  // namespace

const std::vector<std::string>& SocialLoginManager::ReadPermissions() {
  static const std::vector<std::string> kPermissions = {"public_profile", "email", "user_friends"};
  return kPermissions;
}

void SocialLoginManager::Awake() {
  engine::LogInfo("FBManager awake");
  GameManager& gm = GameManager::Instance();
  gm.socialLoginManager = Self(this);
  onlineManager = engine::Ref<OnlineManager>(app().scene().GetComponentInChildren<OnlineManager>());
  // Registration and the lookup above come before this test, so a component created later in the
  // run still takes over the reference without repeating the start-up login.
  if (gm.logged) return;
  if (auto* social = Social()) {
    if (social->IsInitialized()) {
      social->ActivateApp();
      initSession();
    } else {
      // The SDK may call back after this component is gone, so the callbacks hold a Ref and test
      // it instead of capturing `this`.
      Self self(this);
      social->Init(
          [self] {
            if (!self) return;
            auto* sdk = Social();
            // The callback brings no result, so the SDK itself is asked whether it is ready.
            if (!sdk || !sdk->IsInitialized()) {
              engine::LogError("Failed to Initialize the Facebook SDK");
              return;
            }
            sdk->ActivateApp();
            self->initSession();
          },
          [self](bool covering) {
            if (self) self->OnCoverChanged(covering);
          });
    }
  }
  // Set without waiting for Init to report, so that another Awake in the meantime does not
  // initialise the SDK twice.
  gm.logged = true;
}

void SocialLoginManager::Start() {
  engine::LogInfo("FBManager start");
  GameManager::Instance().socialLoginManager = Self(this);
  // Keeping the screen awake is the desktop window's default; there is no
  // dimming to turn off.
}

void SocialLoginManager::OnCoverChanged(bool covering) {
  app().clock().SetTimeScale(covering ? 0.0f : 1.0f);
}

void SocialLoginManager::initSession() {
  engine::LogInfo("FbManager init session");
  const std::string loggedType = app().prefs().GetString(MyPlayerData::LoggedTypePrefKey);
  if (loggedType == "Facebook") {
    auto* social = Social();
    auto token = social ? social->CurrentAccessToken() : std::nullopt;
    // The SDK's own token comes first; the kept copy is only the fallback, and it is handed to the
    // SDK before the graph requests below are made.
    if (!token && social) {
      token = DecodeCredential(app().prefs().GetString(kCredentialPrefKey));
      if (token) social->RestoreAccessToken(*token);
    }
    if (!token) {
      engine::LogWarning("No Facebook access token; the graph requests will be refused");
      return SessionEnded("Your Facebook login has ended. Please log in again.");
    }
    GameManager::Instance().facebookIDMy = token->user_id;
    callApiToGetName();
    getMyProfilePicture();
    // Set once the requests are sent, not when the backend has answered. From here FBLogin goes to
    // matchmaking instead of the dialog, until SessionEnded clears it.
    LoggedIn = true;
  } else if (loggedType == "Google") {
    engine::LogInfo("FB Manager Google Login Called");
  } else if (loggedType == "Guest") {
    if (onlineManager) onlineManager->Login();
  }
}

// LinkFbAccount has to be set before FBLogin: it is read much later, when the picture answer
// arrives, to choose between LoginWithFacebook and LinkFacebookAccount.
void SocialLoginManager::FBLoginWithoutLink() {
  GameManager::Instance().LinkFbAccount = false;
  FBLogin();
}

void SocialLoginManager::FBLinkAccount() {
  GameManager::Instance().LinkFbAccount = true;
  FBLogin();
}

void SocialLoginManager::FBLogin() {
  if (LoggedIn) {
    if (onlineManager) onlineManager->JoinRoomAndStartGame();
    return;
  }
  auto* social = Social();
  if (!social) return ShowLoginPanel();
  Self self(this);
  social->LogInWithReadPermissions(ReadPermissions(),
                                   [self](const platform::SocialLoginResult& result) {
                                     if (self) self->AuthCallback(result);
                                   });
}

void SocialLoginManager::AuthCallback(const platform::SocialLoginResult& result) {
  if (result.logged_in) {
    auto* social = Social();
    const auto token = social ? social->CurrentAccessToken() : std::nullopt;
    if (!token) {
      engine::LogError("Facebook login without an access token");
      return ShowLoginPanel();
    }
    GameManager::Instance().facebookIDMy = token->user_id;
    engine::LogInfo(token->json);
    for (const std::string& permission : token->permissions) engine::LogInfo(permission);
    // Must be stored before initSession, which reads it back to choose its branch; with "Guest"
    // still there, a finished Facebook login would continue as a guest login.
    app().prefs().SetString(MyPlayerData::LoggedTypePrefKey, "Facebook");
    app().prefs().SetString(kCredentialPrefKey, EncodeCredential(*token));
    app().prefs().Save();
    initSession();
    return;
  }
  if (facebookLoginButton) facebookLoginButton->interactable = true;
  if (guestLoginButton) guestLoginButton->interactable = true;
  if (!result.error.empty()) engine::LogWarning("Facebook login failed: " + result.error);
  engine::LogInfo("User cancelled login");
  ShowLoginPanel();
}

void SocialLoginManager::ShowLoginPanel() {
  if (auto* login = app().scene().GetComponentInChildren<LoginViewController>())
    login->ShowLoginPanel();
}

void SocialLoginManager::GuestLogin() {
  if (!LoggedIn && onlineManager) onlineManager->Login();
}

void SocialLoginManager::callApiToGetName() {
  auto* social = Social();
  if (!social) return;
  // Writes only to GameManager, so it needs no reference to this component. An error here is just
  // logged and, unlike a picture error, does not end the session.
  social->GraphGet("me?fields=name", [](const platform::GraphResult& result) {
    if (!result.error.empty()) {
      engine::LogError("Error retreiving name: " + result.error);
      return;
    }
    auto name = result.result.find("name");
    GameManager::Instance().nameMy = name != result.result.end() ? name->second : "";
    engine::LogInfo("My name " + GameManager::Instance().nameMy);
  });
}

void SocialLoginManager::getMyProfilePicture() {
  auto* social = Social();
  if (!social) return;
  Self self(this);
  social->GraphGet(
      "/me?fields=picture.width(200).height(200)", [self](const platform::GraphResult& result) {
        if (!self) return;
        if (!result.error.empty()) {
          engine::LogError("Error retreiving image: " + result.error);
          // While linking, an error shows only a popup; the kept token and the stored login method
          // are not deleted, as SessionEnded would do.
          if (GameManager::Instance().LinkFbAccount) {
            UIManager::Instance().ShowMessage("PopupBtn1", "Link Account",
                                              "Facebook did not answer. Please try again.");
            return;
          }
          return self->SessionEnded("Facebook did not accept the login. Please log in again.");
        }
        // The address is nested three levels deep, so the raw answer is parsed here, whereas the
        // name is read from the flat result map.
        const auto answer = nlohmann::json::parse(result.raw_json, nullptr, false);
        if (!answer.is_object()) {
          engine::LogError("JEST NULL");
          return;
        }
        engine::LogInfo("nie null");
        const std::string* url = PictureAddress(answer);
        if (!url) {
          engine::LogError("Error retreiving image: the answer has no picture address");
          return;
        }
        GameManager& gm = GameManager::Instance();
        gm.avatarMyUrl = *url;
        engine::LogInfo("My avatar " + gm.avatarMyUrl);
        self->loadImageMy(gm.avatarMyUrl);
        if (!self->onlineManager) return;
        if (gm.LinkFbAccount)
          self->onlineManager->LinkFacebookAccount();
        else
          self->onlineManager->LoginWithFacebook();
      });
}

void SocialLoginManager::loadImageMy(const std::string& url) {
  auto* downloader = app().Get<platform::PictureDownloader>();
  if (!downloader) {
    engine::LogError("No picture download on this device");
    return;
  }
  // `url` is captured by value because the callback can run after the caller's string has gone.
  downloader->Download(url, [url](const platform::DownloadResult& result) {
    engine::Picture picture;
    // Both kinds of failure leave `picture` empty and meet in the one test below. A download that
    // succeeds but brings a web page has no error text, so it is logged as "not an image".
    if (result.error.empty()) picture = engine::DecodeImage(result.bytes, url);
    if (!picture) {
      engine::LogError("Profile picture not loaded from " + url + ": " +
                       (result.error.empty() ? "not an image" : result.error));
      return;
    }
    GameManager& gm = GameManager::Instance();
    gm.avatarMy = picture;
    gm.facebookAvatar = picture;
  });
}

void SocialLoginManager::startRandomGame() {
  engine::LogInfo("startRandomGame");
  GameManager& gm = GameManager::Instance();
  // controlAvatars is filled by the waiting room's own Awake; if that has not happened, the
  // component is looked up on matchPlayerObject.
  PlayerSearchViewController* waitingRoom = gm.controlAvatars.get();
  if (!waitingRoom && gm.matchPlayerObject)
    waitingRoom = gm.matchPlayerObject->GetComponent<PlayerSearchViewController>();
  if (waitingRoom) {
    // MatchPlayer resets the view, so the back button is set after it.
    waitingRoom->MatchPlayer();
    waitingRoom->setBackButton(true);
  }
  if (onlineManager) onlineManager->JoinRoomAndStartGame();
}

void SocialLoginManager::destroy() {
  sceneObject().Destroy();
}

void SocialLoginManager::SessionEnded(const std::string& why) {
  engine::LogWarning("Facebook session ended: " + why);
  LoggedIn = false;
  engine::Preferences& prefs = app().prefs();
  prefs.DeleteKey(kCredentialPrefKey);
  // Only a stored "Facebook" is removed; another method, such as "Guest", stays and is used at the
  // next start.
  if (prefs.GetString(MyPlayerData::LoggedTypePrefKey) == "Facebook")
    prefs.DeleteKey(MyPlayerData::LoggedTypePrefKey);
  prefs.Save();
  if (facebookLoginButton) facebookLoginButton->interactable = true;
  if (guestLoginButton) guestLoginButton->interactable = true;
  ShowLoginPanel();
  UIManager::Instance().ShowMessage("PopupBtn1", "Login", why);
}

void SocialLoginManager::HideLinkButton() {
  if (linkFacebookButton) linkFacebookButton->SetActive(false);
}

}  // namespace zelmora
