#pragma once
// Builds the fortune wheel from engine widgets: an always-active holder
// carrying the FortuneWheelManager, and under it the view "viewSpinWheel"
// with the wheel, the pointer at the top, the two spin buttons, the coin
// counters, the countdown, the not-enough-coins hint and the prize view.
// Sector k is drawn at the wheel's own angle -(k + 1) * (360 / n) (clockwise
// from the top), so it stands under the pointer when the wheel is turned to
// its stop angle.

#include "engine/scene_object.h"
#include "progress/rewards/fortune_wheel_manager.h"
#include "progress/rewards/reward_assets.h"

namespace zelmora {

// Builds the wheel under `parent` from `settings`, gives every sector the
// action that grants its prize, and registers the view with the UIManager
// as viewSpinWheel. Returns the manager.
FortuneWheelManager& BuildFortuneWheelView(engine::SceneObject& parent,
                                           const FortuneWheelSettings& settings);

}  // namespace zelmora
