#pragma once
// The main menu (the view "viewMainMenu"): the player's coins, level and
// photo, the four ways to play and the side screens (settings, coin shop,
// profile, fortune wheel, daily rewards, free coins for a video), log out,
// and the room-service reconnection when the app returns to the foreground.
// The labels follow the message bus while the view is shown.
//
// Put it on the view's own object before the View component.

#include <string>

#include "engine/component.h"
#include "engine/message_bus.h"
#include "engine/ref.h"
#include "engine/scene_object.h"
#include "engine/ui.h"
#include "engine/views.h"
#include "platform/daily_reward_timing.h"
#include "platform/view_manager.h"

namespace zelmora {

class MainMenuViewController : public engine::Component, public platform::IViewEvents {
 public:
  // Stored preference of the rating bookkeeping: whether the player rated
  // the game (default 0). The match count is MyPlayerData::GamesPlayedPrefKey.
  static constexpr const char* kGameRatedPrefKey = "GameRated";
  // Every this many matches the counter is stepped past the multiple while
  // the game is not rated.
  static constexpr int kRatingPeriod = 8;

  // Scene references.
  engine::Ref<engine::View> thisView;  // its own view when not set
  engine::Ref<engine::View> viewDailyRewards;
  engine::Ref<engine::SceneObject> dailyRewardAvailable;
  engine::Ref<engine::Image> imgPlayerPhoto;
  engine::Ref<engine::Image> imgFillXPLevel;
  engine::Ref<engine::Label> lblXPLevelNo;
  engine::Ref<engine::Label> lblCoin;
  // The waiting room's screen object, back button and canvas.
  engine::Ref<engine::SceneObject> matchPlayer;
  engine::Ref<engine::SceneObject> backButtonMatchPlayers;
  engine::Ref<engine::SceneObject> MatchPlayersCanvas;

  void Awake() override;

  // The view starts to show: transition sound, labels, shared references,
  // the rating counter, the wheel countdown, the photo, message listeners,
  // the daily-reward badge (and the daily-rewards view when a video is
  // ready too), the claim listener and the music.
  void OnViewEnable() override;
  // The view has finished hiding: every listener is removed.
  void OnViewDisable() override;
  void OnDestroy() override;

  // Back in the foreground: reconnects to the room service when it is not
  // connected and ready, else joins the lobby when outside lobby and room.
  void OnApplicationFocus(bool hasFocus) override;
  void OnApplicationPause(bool paused) override;

  // The four ways to play.
  void BtnOnlineRandomGamePressed();
  void BtnPlayWithComputerPressed();
  void BtnPassAndPlayPressed();
  void BtnPrivateRoomPressed();
  // Side screens; each plays the click sound first.
  void BtnSettingsPressed();
  void BtnCoinShopPressed();
  void BtnShowProfilePressed();
  void BtnSpinWheelPressed();
  void BtnDailyRewardsPressed();
  // Without a ready rewarded video: the "No Free Coins" popup. Else shows
  // one; OnFreeVideoCoinsCompleted hears the result.
  void BtnFreeVideoCoinsPressed();
  // A watched video adds rewardForVideoAd coins with the bonus sound and a
  // popup; an unfinished one only says so.
  void OnFreeVideoCoinsCompleted(bool completed);

  // Log out: destroys the online managers, hides the no-internet view,
  // clears the avatar, disconnects, deletes every stored preference, resets
  // the shared state and loads the scene again (the login starts anew).
  void switchUser();
  // Switch User asks first. A guest hears that the account and its coins
  // cannot be reached again, and may link it to Facebook instead ("Switch",
  // "Link", "Cancel"); a Facebook player can log in again ("Switch",
  // "Cancel").
  void BtnSwitchUserPressed();

  // Message-bus handlers.
  void OnCoinValueChanged();
  // A pending level-up reward opens its popup; then the fill and number.
  void OnPlayerXPLevelChanged();
  void OnPlayerProfileUpdated();
  // The daily-reward service reports a claim: the badge hides.
  void OnDailyRewardClaimed();

 private:
  void SetupView();
  void RemoveListeners();
  void ReconnectToRoomService();

  engine::MessageBus::ListenerId profile_listener_ = 0;
  engine::MessageBus::ListenerId coin_listener_ = 0;
  engine::MessageBus::ListenerId level_listener_ = 0;
  platform::IDailyRewardTiming::ListenerId claim_listener_ = 0;
  platform::IDailyRewardTiming* claim_source_ = nullptr;
};

}  // namespace zelmora
