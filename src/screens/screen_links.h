#pragma once
// What the menu screens ask of the game parts that are built on top of the
// screens library: the online manager and the social login manager (rooms,
// the random-game start, log out), the waiting room, the experience levels,
// the fortune wheel, the daily-rewards view and the store. Those parts use
// the screens (popups, coin label), so the screens reach them through this
// one seam instead of including them.
//
// The app installs the live links on each device (AppContext slot
// ScreenLinks). A device without them gets this base class, whose every
// operation logs "<operation>: not linked" as a warning and does nothing, so
// a scene with a missing part stays usable.

#include <string>
#include <vector>

#include "platform/room_types.h"

namespace zelmora::engine {
class AppContext;
}

namespace zelmora {

// One coin pack as the coin store shows it.
struct CoinStorePack {
  int productIndex = 0;  // index into the store catalogue
  int coins = 0;
  int price = 0;  // in rupees
};

class ScreenLinks {
 public:
  virtual ~ScreenLinks() = default;

  // The device's links, creating the unlinked base on first use.
  static ScreenLinks& Of(engine::AppContext& app);

  // --- Online manager and social login manager ---
  // Creates a private room under a new code (OnlineManager.CreatePrivateRoom).
  virtual void CreatePrivateRoom();
  // Creates a hidden room filled with computer players.
  virtual void CreateGameRoomWithBot();
  // The random-game start: prepares the waiting room with its cancel button,
  // then joins or creates a random room (SocialLoginManager.startRandomGame).
  virtual void StartRandomGame();
  // Joins the private room of that code (OnlineManager.JoinRoomByCode);
  // false when no request could be sent.
  virtual bool JoinRoomByCode(const std::string& code);
  // Clears the online manager's ready flag.
  virtual void ClearOnlineReady();
  // The player's backend id (his title display name), empty before login.
  virtual std::string BackendPlayerId();
  // Log out, first step: destroys the online manager and the social login
  // manager.
  virtual void DestroyOnlineManagers();
  // Links the guest account to Facebook (SocialLoginManager.FBLinkAccount).
  virtual void LinkSocialAccount();

  // --- Waiting room ---
  // Prepares and shows the waiting room (PlayerSearchViewController.
  // MatchPlayer on GameManager.matchPlayerObject).
  virtual void MatchPlayer();

  // --- Experience, fortune wheel, daily rewards ---
  // Whether a level-up reward waits to be claimed.
  virtual bool IsLevelRewardPending();
  // Shows the "RewardXPLevelUp" popup for the pending reward.
  virtual void ShowLevelRewardPopup();
  // Progress within the current level, 0..1.
  virtual float LevelFillAmount();
  // Lets the fortune wheel set up the main menu's free-spin countdown.
  virtual void SetupWheelTimerMainMenu();
  // Refreshes the daily-rewards view (DailyRewardsInterface.UpdateUI) and
  // returns whether a reward is ready to claim.
  virtual bool RefreshDailyRewards();

  // --- Store ---
  // The packs of the store catalogue, in catalogue order.
  virtual std::vector<CoinStorePack> CoinPacks();
  // Asks the store service to buy the consumable product at `productIndex`
  // of the store catalogue (IAPManager.BuyProductConsume).
  virtual void BuyProductConsume(int productIndex);

 private:
  static void Missing(const char* operation);
};

}  // namespace zelmora
