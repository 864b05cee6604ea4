/*
 * Forwards each request from the screens to the manager that does the work. Managers are looked up
 * again at every call and no pointer is kept, so a manager replaced between calls is picked up.
 * Where a lookup can come back empty, the call ends early or returns a neutral value such as false
 * or an empty string.
 */
#include "app/live_screen_links.h"

#include "core/game_manager.h"
#include "engine/log.h"
#include "engine/scene_object.h"
#include "online/online_manager.h"
#include "online/player_search_view_controller.h"
#include "online/social_login_manager.h"
#include "progress/rewards/daily_rewards_interface.h"
#include "progress/rewards/fortune_wheel_manager.h"
#include "progress/rewards/iap_manager.h"
#include "progress/rewards/player_xp_manager.h"

namespace zelmora {

namespace {

// Logs the missing manager under the caller's name but still returns null, so every caller has to
// test the result.
OnlineManager* Online(const char* operation) {
  OnlineManager* online = GameManager::Instance().onlineManager.get();
  if (!online) engine::LogError(std::string(operation) + ": no online manager");
  return online;
}

}  // namespace

void LiveScreenLinks::CreatePrivateRoom() {
  if (OnlineManager* online = Online("CreatePrivateRoom")) online->CreatePrivateRoom();
}

void LiveScreenLinks::CreateGameRoomWithBot() {
  if (OnlineManager* online = Online("CreateGameRoomWithBot")) online->CreateGameRoomWithBot();
}

void LiveScreenLinks::StartRandomGame() {
  if (SocialLoginManager* socialLogin = GameManager::Instance().socialLoginManager.get())
    socialLogin->startRandomGame();
  else
    engine::LogError("StartRandomGame: no Facebook manager");
}

bool LiveScreenLinks::JoinRoomByCode(const std::string& code) {
  OnlineManager* online = Online("JoinRoomByCode");
  // False also covers a device without an online manager, so the caller cannot tell that case from
  // a failed join except by the log.
  return online && online->JoinRoomByCode(code);
}

void LiveScreenLinks::ClearOnlineReady() {
  // Skips the logging lookup on purpose of being quiet: without a manager there is no flag to
  // clear.
  if (OnlineManager* online = GameManager::Instance().onlineManager.get()) online->imReady = false;
}

std::string LiveScreenLinks::BackendPlayerId() {
  OnlineManager* online = Online("BackendPlayerId");
  return online ? online->BackendPlayerId : std::string();
}

void LiveScreenLinks::LinkSocialAccount() {
  if (SocialLoginManager* social = GameManager::Instance().socialLoginManager.get())
    social->FBLinkAccount();
  else
    engine::LogError("LinkSocialAccount: no social login manager");
}

void LiveScreenLinks::DestroyOnlineManagers() {
  GameManager& game = GameManager::Instance();
  // Each manager is tested by itself, so a missing one does not keep the other from being
  // destroyed.
  if (OnlineManager* online = game.onlineManager.get()) online->destroy();
  if (SocialLoginManager* socialLogin = game.socialLoginManager.get()) socialLogin->destroy();
}

void LiveScreenLinks::MatchPlayer() {
  GameManager& game = GameManager::Instance();
  PlayerSearchViewController* search =
      game.matchPlayerObject ? game.matchPlayerObject->GetComponent<PlayerSearchViewController>()
                             : nullptr;
  // The fallback also serves when the match player object exists but carries no search controller.
  if (!search) search = game.controlAvatars.get();
  if (search)
    search->MatchPlayer();
  else
    engine::LogError("MatchPlayer: no waiting room in the scene");
}

bool LiveScreenLinks::IsLevelRewardPending() {
  return PlayerXPManager::Instance().GetRewardAvailable();
}

void LiveScreenLinks::ShowLevelRewardPopup() {
  PlayerXPManager::Instance().ShowUIPopupReward();
}

float LiveScreenLinks::LevelFillAmount() {
  return PlayerXPManager::Instance().GetImageFillAmount();
}

void LiveScreenLinks::SetupWheelTimerMainMenu() {
  if (FortuneWheelManager* wheel = FortuneWheelManager::Find()) wheel->SetupTimerMainMenu();
}

bool LiveScreenLinks::RefreshDailyRewards() {
  DailyRewardsInterface* daily = DailyRewardsInterface::Find();
  if (!daily) return false;
  // The refresh has to come before the flag is read, or the answer would be the state from before
  // it.
  daily->UpdateUI();
  return daily->readyToClaim;
}

std::vector<CoinStorePack> LiveScreenLinks::CoinPacks() {
  std::vector<CoinStorePack> packs;
  const auto& products = IAPManager::Instance().products;
  // A pack carries its position in the product list, so products[2] goes out with index 2.
  // BuyProductConsume takes a product index, so filtering or sorting here must keep these numbers.
  for (size_t i = 0; i < products.size(); ++i)
    packs.push_back({static_cast<int>(i), products[i].coins, products[i].price});
  return packs;
}

void LiveScreenLinks::BuyProductConsume(int productIndex) {
  IAPManager::Instance().BuyProductConsume(productIndex);
}

}  // namespace zelmora
