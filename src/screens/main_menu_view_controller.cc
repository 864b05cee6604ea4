/*
 * Keeps the main menu in step with the player's data and sends each button to its view or popup.
 * Showing the view first reads coins, level and profile afresh, then listens on the event bus and
 * to the daily reward service; hiding or destroying it stops the listening, so changes made
 * meanwhile are picked up at the next showing. Game buttons leave their choice in GameManager for
 * the views that follow. Coins from videos go through the server, and switching the user wipes the
 * local state before the scene is loaded again.
 */
#include "screens/main_menu_view_controller.h"

#include "ads/ads_manager.h"
#include "audio/audio_manager.h"
#include "core/config/game_config.h"
#include "core/game_manager.h"
#include "core/my_player_data.h"
#include "engine/app_context.h"
#include "engine/log.h"
#include "platform/backend.h"
#include "platform/room_service.h"
#include "screens/coin_label.h"
#include "screens/no_internet_view_controller.h"
#include "screens/screen_links.h"
#include "screens/server_reward.h"
#include "screens/ui_manager.h"
#include "screens/view_helpers.h"

namespace zelmora {

namespace {

// A name without a popup is passed over silently.
void ShowPopup(const char* name) {
  if (engine::Popup* popup = engine::AppContext::Current().views().GetPopup(name)) popup->Show();
}

}  // namespace

void MainMenuViewController::Awake() {
  // Only a fallback: the menu's builder may set thisView itself, and a view already set is kept.
  if (!thisView) thisView = engine::Ref<engine::View>(sceneObject().GetComponent<engine::View>());
}

void MainMenuViewController::OnViewEnable() {
  AudioManager& audio = AudioManager::Instance();
  audio.PlaySFX(audio.clipSceneTransition, 1);
  OnCoinValueChanged();
  OnPlayerXPLevelChanged();
  SetupView();

  // Makes a second enabling without a disabling in between harmless: the old ids would be
  // overwritten and their listeners could no longer be removed.
  RemoveListeners();
  // The callbacks can outlive this component, so each one checks the reference before using it.
  engine::Ref<MainMenuViewController> self(this);
  auto& bus = app().bus();
  profile_listener_ = bus.AddListener("OnPlayerProfileUpdated", [self](const std::any&) {
    if (self) self->OnPlayerProfileUpdated();
  });
  coin_listener_ = bus.AddListener("OnCoinValueChanged", [self](const std::any&) {
    if (self) self->OnCoinValueChanged();
  });
  level_listener_ = bus.AddListener("OnPlayerXPLevelChanged", [self](const std::any&) {
    if (self) self->OnPlayerXPLevelChanged();
  });

  // A waiting reward lights the badge in any case, but the daily view opens by itself only when a
  // rewarded video is ready too.
  if (ScreenLinks::Of(app()).RefreshDailyRewards()) {
    screens::SetShown(dailyRewardAvailable, true);
    if (AdsManager::Instance().isRewaredVideoReady())
      screens::ShowView(viewDailyRewards, "viewDailyRewards");
  } else {
    screens::SetShown(dailyRewardAvailable, false);
  }

  if (auto* timing = app().Get<platform::IDailyRewardTiming>()) {
    // The service is remembered along with the id, because an id means something only to the
    // service that gave it out.
    claim_source_ = timing;
    claim_listener_ = timing->AddClaimListener([self](int /*day*/) {
      if (self) self->OnDailyRewardClaimed();
    });
  }

  // Checked first, so music that is already playing is not started over.
  if (!audio.isGameBGPlaying()) audio.playGameBG();
}

void MainMenuViewController::OnViewDisable() {
  RemoveListeners();
}

void MainMenuViewController::OnDestroy() {
  RemoveListeners();
}

// An id of 0 stands for "not listening". The ids are reset at the end, so the call can be
// repeated, as happens when the view is hidden and then destroyed.
void MainMenuViewController::RemoveListeners() {
  auto& bus = app().bus();
  if (profile_listener_) bus.RemoveListener("OnPlayerProfileUpdated", profile_listener_);
  if (coin_listener_) bus.RemoveListener("OnCoinValueChanged", coin_listener_);
  if (level_listener_) bus.RemoveListener("OnPlayerXPLevelChanged", level_listener_);
  profile_listener_ = coin_listener_ = level_listener_ = 0;
  // The service may have been replaced meanwhile; only the one listened to
  // knows the id.
  if (claim_source_ && claim_source_ == app().Get<platform::IDailyRewardTiming>())
    claim_source_->RemoveClaimListener(claim_listener_);
  claim_source_ = nullptr;
  claim_listener_ = 0;
}

void MainMenuViewController::SetupView() {
  GameManager& game = GameManager::Instance();
  game.matchPlayerObject = matchPlayer;
  // Reset at each showing of the menu, so a room joined by its id earlier does not mark the next
  // match.
  game.JoinedByID = false;

  auto& prefs = app().prefs();
  const int played = prefs.GetInt(MyPlayerData::GamesPlayedPrefKey, 1);
  if (played % kRatingPeriod == 0 && prefs.GetInt(kGameRatedPrefKey, 0) == 0)
    prefs.SetInt(MyPlayerData::GamesPlayedPrefKey, played + 1);

  ScreenLinks::Of(app()).SetupWheelTimerMainMenu();
  OnPlayerProfileUpdated();
}

void MainMenuViewController::OnApplicationFocus(bool hasFocus) {
  if (hasFocus) ReconnectToRoomService();
}

// The flag is the reverse of the focus one: false means that the app is running again.
void MainMenuViewController::OnApplicationPause(bool paused) {
  if (!paused) ReconnectToRoomService();
}

// Takes one step per call: without a ready connection it only connects, and the lobby is joined by
// a call that finds the connection ready. A device in a room is left alone, so returning to a
// running match does not pull it out.
void MainMenuViewController::ReconnectToRoomService() {
  auto* rooms = app().Get<platform::RoomService>();
  if (!rooms) return;
  if (!rooms->IsConnectedAndReady()) {
    engine::LogInfo("Reconnecting to the room service");
    rooms->Connect();
  } else if (!rooms->InLobby() && !rooms->InRoom()) {
    rooms->JoinLobby();
  }
}

// Sets the type alone and leaves the mode as it was; the computer game below sets both, with Mini
// as its mode.
void MainMenuViewController::BtnOnlineRandomGamePressed() {
  GameManager::Instance().type = MyGameType::OnlineRandom;
  screens::ShowView(UIManager::Instance().viewMatchMaking, "viewMatchMaking");
}

void MainMenuViewController::BtnPlayWithComputerPressed() {
  GameManager& game = GameManager::Instance();
  game.mode = MyGameMode::Mini;
  game.type = MyGameType::VsComputer;
  screens::ShowView(UIManager::Instance().viewMatchMaking, "viewMatchMaking");
}

void MainMenuViewController::BtnPassAndPlayPressed() {
  screens::ShowView(UIManager::Instance().viewPassPlay, "viewPassPlay");
}

void MainMenuViewController::BtnPrivateRoomPressed() {
  GameManager::Instance().type = MyGameType::Private;
  screens::ShowView(UIManager::Instance().viewPrivateRoom, "viewPrivateRoom");
}

void MainMenuViewController::BtnSettingsPressed() {
  AudioManager::Instance().OnButtonClick();
  ShowPopup("Settings");
}

void MainMenuViewController::BtnCoinShopPressed() {
  AudioManager::Instance().OnButtonClick();
  ShowPopup("CoinStore");
}

void MainMenuViewController::BtnShowProfilePressed() {
  AudioManager::Instance().OnButtonClick();
  ShowPopup("PlayerProfile");
}

void MainMenuViewController::BtnSpinWheelPressed() {
  AudioManager::Instance().OnButtonClick();
  screens::ShowView(UIManager::Instance().viewSpinWheel, "viewSpinWheel");
}

void MainMenuViewController::BtnDailyRewardsPressed() {
  AudioManager::Instance().OnButtonClick();
  screens::ShowView(viewDailyRewards, "viewDailyRewards");
}

// Without a ready video the player gets a popup and nothing is played. Otherwise the outcome
// arrives later through the callback, and is dropped if this component is gone by then.
void MainMenuViewController::BtnFreeVideoCoinsPressed() {
  AudioManager::Instance().OnButtonClick();
  AdsManager& ads = AdsManager::Instance();
  if (!ads.isRewaredVideoReady()) {
    UIManager::Instance().ShowPopupFreeVideoAdsNotAvailable();
    return;
  }
  engine::Ref<MainMenuViewController> self(this);
  ads.ShowRewaredVideo([self](bool completed) {
    if (self) self->OnFreeVideoCoinsCompleted(completed);
  });
}

// A video broken off ends at the popup, with no claim sent.
void MainMenuViewController::OnFreeVideoCoinsCompleted(bool completed) {
  UIManager& ui = UIManager::Instance();
  if (!completed) {
    ui.ShowPopupFreeVideoAdsNotCompleted();
    return;
  }
  // The server pays the video's coins for its completion token, once.
  platform::ClaimRewardRequest request;
  request.kind = platform::RewardKind::RewardedVideo;
  // The popup shows the amount in the server's answer, not one worked out here. The callback
  // captures nothing of the menu, so it still works once the menu is gone.
  ClaimServerRewardWithVideo(request, [](const platform::RewardResult& result) {
    UIManager::Instance().ShowPopupFreeVideoAdsCompleted(static_cast<int>(result.coins));
    LandServerBalance(result);
    AudioManager::Instance().OnCoinBonusReward();
  });
}

// A Facebook account can be reached again, so a plain confirmation is enough. A guest account is
// lost with the switch, so that popup names the coins at stake and offers linking as a way to keep
// them.
void MainMenuViewController::BtnSwitchUserPressed() {
  AudioManager::Instance().OnButtonClick();
  engine::Ref<MainMenuViewController> self(this);
  const auto doSwitch = [self] {
    if (self) self->switchUser();
  };
  if (app().prefs().GetString(MyPlayerData::LoggedTypePrefKey) == "Facebook") {
    engine::AskToConfirm(app(), "Switch User?", "You can log in with Facebook again at any time.",
                         "Switch", doSwitch);
    return;
  }
  engine::Popup* popup = app().views().GetPopup("PopupBtn3");
  if (!popup) return switchUser();
  const int coins = GameManager::Instance().myPlayerData->GetCoins();
  popup->SetTexts({"Switch User?", "This guest account and its " + std::to_string(coins) +
                                       " coins cannot be reached again. Link it to "
                                       "Facebook to keep it."});
  popup->SetButtonTexts({"Switch", "Link", "Cancel"});
  // The indices follow the button texts: 0 is "Switch", 1 is "Link"; "Cancel" at 2 is given no
  // callback here.
  popup->SetButtonCallback(0, doSwitch);
  engine::AppContext& device = app();
  popup->SetButtonCallback(1, [&device] { ScreenLinks::Of(device).LinkSocialAccount(); });
  popup->Show();
}

// Closes the online side first, then clears what is stored on the device and in memory, and loads
// the scene last so that it starts without the old account's data.
void MainMenuViewController::switchUser() {
  engine::AppContext& device = app();
  GameManager& game = GameManager::Instance();
  ScreenLinks::Of(device).DestroyOnlineManagers();
  if (game.connectionLost) game.connectionLost->HideView();
  // The menu takes its photo from here, so the next user must not find the old one.
  game.avatarMy = nullptr;
  if (auto* rooms = device.Get<platform::RoomService>()) rooms->Disconnect();
  // The ticket of this account dies with the switch: nobody can use it after.
  if (auto* backend = device.Get<platform::Backend>(); backend && backend->IsLoggedIn())
    backend->Logout({}, [](const platform::BackendError& error) {
      engine::LogWarning("Logout refused: " + error.message);
    });
  // Deletes the preferences as a whole: besides the login type, the games played and the auto-move
  // choices go too.
  device.prefs().DeleteAll();
  device.prefs().Save();
  game.resetAllData();
  engine::LogInfo("Loading scene LoginSplash");
  device.LoadScene();
}

void MainMenuViewController::OnCoinValueChanged() {
  screens::SetText(lblCoin, FormatCoinLabel(GameManager::Instance().myPlayerData->GetCoins()));
}

// Also called when the menu is shown, so a level reached during a match brings up its reward popup
// on the return to the menu.
void MainMenuViewController::OnPlayerXPLevelChanged() {
  ScreenLinks& links = ScreenLinks::Of(app());
  if (links.IsLevelRewardPending()) links.ShowLevelRewardPopup();
  if (imgFillXPLevel) imgFillXPLevel->fillAmount = links.LevelFillAmount();
  screens::SetText(lblXPLevelNo,
                   std::to_string(GameManager::Instance().myPlayerData->GetPlayerXPLevel()));
}

void MainMenuViewController::OnPlayerProfileUpdated() {
  if (imgPlayerPhoto) imgPlayerPhoto->picture = GameManager::Instance().avatarMy;
}

// The badge goes out whichever day was claimed; the next showing of the menu decides afresh
// whether it is lit.
void MainMenuViewController::OnDailyRewardClaimed() {
  screens::SetShown(dailyRewardAvailable, false);
}

}  // namespace zelmora
