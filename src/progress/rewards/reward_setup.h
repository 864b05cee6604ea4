#pragma once
// Hands the reward assets to the current device's managers; scene builders
// (desktop client, simulator, tests) call it once after loading them. The
// wheel and the daily-rewards view are built with their own builders
// (fortune_wheel_view.h, daily_rewards_view.h).

#include "progress/rewards/reward_assets.h"

namespace zelmora {

// The level tables go to the PlayerXPManager (an XpManager on its object,
// made when it has none), the calendar to the DailyRewardCalendar, the coin
// packs to the IAPManager.
void InstallRewardAssets(const RewardAssets& assets);

}  // namespace zelmora
