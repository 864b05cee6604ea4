#pragma once
// Builds the daily-rewards view from engine widgets: an always-active holder
// "DailyRewards" carrying the DailyRewardsInterface, and under it the view
// "viewDailyRewards" with one cell per calendar day, the status line, the
// claim, double-by-video and close buttons, the panel announcing a granted
// reward and the debug controls (shown only with `debug`).

#include "engine/scene_object.h"
#include "progress/rewards/daily_rewards_interface.h"

namespace zelmora {

// Builds the view under `parent` with `days` cells. Returns the controller.
DailyRewardsInterface& BuildDailyRewardsView(engine::SceneObject& parent, int days,
                                             bool debug = false);

}  // namespace zelmora
