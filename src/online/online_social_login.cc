// OnlineManager, social logins: Facebook login and linking, the Google variant.

#include "core/config/game_config.h"
#include "core/game_manager.h"
#include "engine/app_context.h"
#include "engine/log.h"
#include "engine/message_bus.h"
#include "online/online_manager.h"
#include "online/online_texts.h"
#include "online/social_login_manager.h"
#include "platform/social_login.h"
#include "screens/ui_manager.h"

namespace zelmora {

namespace {

using Changes = MyPlayerData::Changes;
using Self = engine::Ref<OnlineManager>;

// Returns a reference into the GameConfig singleton, so both login requests read the same title ID
// without copying it here.
const std::string& TitleId() {
  return GameConfig::Instance().BackendTitleID();
}

}  // namespace

// Trades the Facebook token already held on the device for a backend login; it opens no Facebook
// dialog itself. A missing token ends in the no-internet notice, a missing backend in a silent
// return.
void OnlineManager::LoginWithFacebook() {
  auto* social = app().Get<platform::SocialLogin>();
  const auto token = social ? social->CurrentAccessToken() : std::nullopt;
  if (!token) {
    engine::LogError("Error logging in player with custom ID: no Facebook access token\n");
    return ShowNoInternet();
  }
  auto* backend = Backend();
  if (!backend) return;
  // The callbacks run after this method may have returned, so each tests this reference before it
  // touches the manager.
  Self self(this);
  backend->LoginWithSocial(
      {TitleId(), token->token, true},
      [self, facebookId = token->user_id](const platform::LoginResult& result) {
        if (!self) return;
        self->LoginStepSucceeded();
        // Must be set before PushExistingFacebookProfile runs, because that method reads the
        // account's data by this ID.
        self->BackendPlayerId = result.player_id;
        if (result.newly_created) {
          self->setInitNewAccountData(true);
          self->Push({{MyPlayerData::AvatarIndexKey, MyPlayerData::FacebookAvatarIndex}});
        } else {
          self->CheckIfFirstTitleLogin(result.player_id, true);
        }
        // The display name does not hold up the Facebook login.
        self->UpdateDisplayName({});
        GameManager& gm = GameManager::Instance();
        // Both branches extend this list. A new account gets the local name at once; an existing
        // one gets only the picture URL here, so that a name already stored is not overwritten.
        Changes push = {{MyPlayerData::LoggedTypeKey, "Facebook"},
                        {MyPlayerData::FacebookIDKey, facebookId}};
        if (result.newly_created) {
          push.emplace_back(MyPlayerData::PlayerNameKey, gm.nameMy);
          push.emplace_back(MyPlayerData::PlayerAvatarUrlKey, gm.avatarMyUrl);
          self->Push(push);
        } else {
          push.emplace_back(MyPlayerData::PlayerAvatarUrlKey, gm.avatarMyUrl);
          self->PushExistingFacebookProfile(push);
        }
        // Stands outside the profile read's callbacks, so a slow or failed read does not hold up
        // the room token.
        self->GetRoomServiceToken();
      },
      [self](const platform::BackendError& error) {
        engine::LogError("Error logging in player with custom ID: " + error.message + "\n" +
                         error.details);
        // The error is logged before this test, so it is recorded even when the manager is gone.
        if (!self) return;
        // A refused token is no network fault: the player logs in again.
        if (error.code == platform::BackendErrorCode::InvalidSocialToken &&
            self->socialLoginManager)
          return self->socialLoginManager->SessionEnded(
              "Facebook did not accept the login. Please log in again.");
        // The retry handed over runs the whole login again, so it reads the access token afresh
        // instead of reusing this one.
        self->LoginStepFailed(error, [self] {
          if (self) self->LoginWithFacebook();
        });
      });
}

// Reads the account first and then settles which name wins. If the backend holds "Ann" and the
// device "Bob", nameMy becomes "Ann" and no name is pushed; if the backend holds none, "Bob" is
// pushed with the Facebook avatar index.
void OnlineManager::PushExistingFacebookProfile(Changes push) {
  auto* backend = Backend();
  if (!backend) return;
  // The push waits for the read: it carries the name only when the account
  // has none yet.
  Self self(this);
  backend->GetUserData(
      {BackendPlayerId, {}},
      [self, push](const platform::UserData& data) mutable {
        if (!self) return;
        GameManager& gm = GameManager::Instance();
        auto stored = data.find(MyPlayerData::PlayerNameKey);
        if (stored == data.end()) {
          push.emplace_back(MyPlayerData::PlayerNameKey, gm.nameMy);
          push.emplace_back(MyPlayerData::AvatarIndexKey, MyPlayerData::FacebookAvatarIndex);
        } else {
          gm.nameMy = stored->second.value;
        }
        self->Push(push);
      },
      [self, push](const platform::BackendError& error) {
        engine::LogError("Data updated error " + error.message);
        // After a failed read it is unknown whether a name is stored, so the list goes out without
        // one, while login type, Facebook ID and picture URL are still saved.
        if (self) self->Push(push);
      });
}

// Ties the Facebook identity to the current account instead of logging in to another. Unlike the
// login, a success pushes the local name without reading the stored one, and a failure offers no
// retry.
void OnlineManager::LinkFacebookAccount() {
  auto* social = app().Get<platform::SocialLogin>();
  const auto token = social ? social->CurrentAccessToken() : std::nullopt;
  if (!token) {
    engine::LogError("Error linking facebook account: no Facebook access token\n");
    return ShowNoInternet();
  }
  auto* backend = Backend();
  if (!backend) return;
  Self self(this);
  backend->LinkSocial(
      {token->token, true},
      [self, facebookId = token->user_id](const platform::EmptyResult&) {
        if (!self) return;
        GameManager& gm = GameManager::Instance();
        // The push carries a new total, not an increase: with 500 coins held and a reward of 100
        // it would send "600".
        const int coins = gm.myPlayerData->GetCoins() + GameConfig::CoinsForLinkToFacebook;
        self->Push({{MyPlayerData::LoggedTypeKey, "Facebook"},
                    {MyPlayerData::FacebookIDKey, facebookId},
                    {MyPlayerData::PlayerAvatarUrlKey, gm.avatarMyUrl},
                    {MyPlayerData::PlayerNameKey, gm.nameMy},
                    {MyPlayerData::AvatarIndexKey, MyPlayerData::FacebookAvatarIndex},
                    {MyPlayerData::CoinsKey, std::to_string(coins)}});
        // The screens that show the player's own picture and name refresh on
        // this message; the coin label is left as it was.
        if (gm.facebookAvatar) gm.avatarMy = gm.facebookAvatar;
        // Sent after avatarMy is replaced, so a listener that reads it gets the new picture.
        self->app().bus().Send("OnPlayerProfileUpdated");
        if (self->socialLoginManager) self->socialLoginManager->HideLinkButton();
        UIManager::Instance().ShowMessage("PopupBtn1", "Account Linked",
                                          "Your account is linked to Facebook: +" +
                                              std::to_string(GameConfig::CoinsForLinkToFacebook) +
                                              " coins.");
      },
      [self](const platform::BackendError& error) {
        engine::LogError("Error linking facebook account: " + error.message + "\n" + error.details);
        if (!self) return;
        // Only an unavailable service counts as a connection problem; other refusals show the
        // backend's own message.
        if (error.code == platform::BackendErrorCode::ServiceUnavailable)
          return self->ShowNoInternet();
        UIManager::Instance().ShowMessage("PopupBtn1", "Link Account",
                                          "The account could not be linked: " + error.message);
      });
}

// Goes through the custom-ID login and needs no social token. A new account gets its starting data
// here, and a failure shows the no-internet notice without a retry.
void OnlineManager::LoginGooglePlay() {
  auto* backend = Backend();
  if (!backend) return;
  Self self(this);
  backend->LoginWithCustomId(
      {TitleId(), "", true, MakeGuestSecret()},
      [self](const platform::LoginResult& result) {
        if (!self) return;
        self->BackendPlayerId = result.player_id;
        if (result.newly_created) {
          Changes part1 = MyPlayerData::InitialUserDataPart1(false);
          // The entries are bound by reference, so the assignments change part1 itself. Only keys
          // already in the list are altered; none is added.
          for (auto& [key, value] : part1) {
            if (key == MyPlayerData::CoinsKey)
              value = std::to_string(GameConfig::initCoinsCountGoogle);
            if (key == MyPlayerData::AvatarIndexKey) value = MyPlayerData::GoogleAvatarIndex;
          }
          // The coin and avatar values have to be replaced before this push, since the second part
          // is sent unchanged.
          self->Push(part1);
          self->Push(MyPlayerData::InitialUserDataPart2());
        } else {
          self->CheckIfFirstTitleLogin(result.player_id, false);
        }
        self->UpdateDisplayName({});
        // The login type is written to the device's preferences here, whereas the Facebook login
        // pushes it to the account data.
        self->app().prefs().SetString(MyPlayerData::LoggedTypePrefKey, "Google");
        self->app().prefs().Save();
        self->GetRoomServiceToken();
      },
      [self](const platform::BackendError& error) {
        engine::LogError("Error logging in player with custom ID:" + error.message);
        if (self) self->ShowNoInternet();
      });
}

}  // namespace zelmora
