/*
 * Copies loaded reward data into the managers that use it, replacing their lists whole, so a
 * repeated call overwrites and empty assets clear.
 */
#include "progress/rewards/reward_setup.h"

#include "progress/rewards/daily_reward_calendar.h"
#include "progress/rewards/iap_manager.h"
#include "progress/rewards/player_xp_manager.h"

namespace zelmora {

void InstallRewardAssets(const RewardAssets& assets) {
  PlayerXPManager& xp = PlayerXPManager::Instance();
  if (!xp.xpData) {
    // A component already on the object is reused, avoiding a second table.
    XpManager* table = xp.sceneObject().GetComponent<XpManager>();
    xp.xpData = table ? table : &xp.sceneObject().AddComponent<XpManager>();
  }
  xp.xpData->XPGroupList = assets.levelTables;
  DailyRewardCalendar::Instance().rewards = assets.dailyRewards;
  IAPManager::Instance().products = assets.coinPacks;
}

}  // namespace zelmora
