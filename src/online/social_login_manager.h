#pragma once
// The social-login manager, over the platform's social-login interface
// (platform::SocialLogin): sets the social SDK up at start-up, dispatches the
// start-up login by the stored login method, performs the Facebook login
// with its read permissions, asks for the player's name and picture address,
// downloads the picture as the player's avatar, then hands over to the
// OnlineManager for the backend login or the linking of a guest account.
// Lives in the login scene beside the OnlineManager. Main thread only.

#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/ref.h"
#include "engine/ui.h"
#include "platform/social_login.h"

namespace zelmora {

class OnlineManager;

class SocialLoginManager : public engine::Component {
 public:
  // Read permissions asked for, in this order.
  static const std::vector<std::string>& ReadPermissions();

  engine::Ref<OnlineManager> onlineManager;
  // A Facebook login completed in this run.
  bool LoggedIn = false;
  // The login view's buttons, made interactive again after a cancelled login.
  engine::Ref<engine::Button> facebookLoginButton;
  engine::Ref<engine::Button> guestLoginButton;
  // The control that links a guest account (placed by the screens; may be
  // absent); hidden once the link succeeded.
  engine::Ref<engine::SceneObject> linkFacebookButton;

  // Logs "FBManager awake", registers as GameManager::socialLoginManager and
  // finds the OnlineManager. Once per run (GameManager::logged): an SDK
  // already set up reports the activation and runs initSession, else the SDK
  // is initialised and runs it when ready ("Failed to Initialize the
  // Facebook SDK" when it is still not ready then). While the SDK's own
  // screens cover the game, the game's time stands still.
  void Awake() override;
  // Logs "FBManager start" and registers again.
  void Start() override;

  // Logs "FbManager init session", then by the stored "LoggedType":
  // "Facebook" takes the kept token when the SDK has none (none kept: the
  // session has ended), asks for the name and the picture (which goes on to
  // the backend) and sets LoggedIn; "Google" only logs "FB Manager Google Login
  // Called"; "Guest" logs in as a guest; anything else waits for the player.
  void initSession();
  // The login view's Facebook button: a login that does not link.
  void FBLoginWithoutLink();
  // A guest's link control: a login that links the Facebook identity to the
  // guest account.
  void FBLinkAccount();
  // After a completed Facebook login, looks for a random match instead;
  // otherwise opens the login dialog with the read permissions.
  void FBLogin();
  // Logged in: keeps the user id, logs the token and its permissions, stores
  // "LoggedType" = "Facebook" and the token, and runs initSession. Cancelled or refused:
  // the login buttons work again, "User cancelled login" is logged and the
  // login panel shows again.
  void AuthCallback(const platform::SocialLoginResult& result);
  // The login view's guest button: a guest login unless Facebook logged in.
  void GuestLogin();
  // Asks for "me?fields=name"; the answer becomes GameManager::nameMy
  // ("My name <name>").
  void callApiToGetName();
  // Asks for the 200x200 picture; logs its address ("My avatar <url>"),
  // starts the download and, without waiting for it, goes on to the backend
  // login or link. An error answer ("Error retreiving image: <error>") ends
  // the session; an answer that is not a JSON object ("JEST NULL") stops the
  // login.
  void getMyProfilePicture();
  // Downloads the picture; it becomes avatarMy and facebookAvatar. A failed
  // download leaves them unset.
  void loadImageMy(const std::string& url);
  // Logs "startRandomGame", opens the waiting room with its back button and
  // looks for a random match.
  void startRandomGame();
  // Destroys this component's object (end of frame).
  void destroy();
  // Hides linkFacebookButton, if any.
  void HideLinkButton();
  // The kept Facebook login is no more (expired, refused, or gone): forgets
  // it and the stored login method, offers the login buttons again and says
  // why in a popup.
  void SessionEnded(const std::string& why);

  // Preference key of the kept access token (user id, token, permissions as
  // JSON), so that a returning player needs no dialog after a restart.
  static constexpr const char* kCredentialPrefKey = "SocialCredential";

 private:
  void OnCoverChanged(bool covering);
  // The login view's panel with the login choices, shown again.
  void ShowLoginPanel();
};

}  // namespace zelmora
