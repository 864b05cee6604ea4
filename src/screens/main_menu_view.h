#pragma once
// Builds the main menu ("viewMainMenu"): the top bar with the
// player's photo in its level ring, the level number, the coin badge, the
// connection indicator and the settings button; the title; the four ways to
// play; the reward row; the log-out button.
//
// Objects (below the view's "MenuCanvas"): "TopBar/BtnProfile",
// "TopBar/LevelBadge/lblXPLevelNo", "TopBar/CoinBadge/lblCoin",
// "TopBar/CoinBadge/BtnAddCoins", "TopBar/BtnSettings", "TopBar/Ping";
// "Modes/BtnPlayOnline", "Modes/BtnPrivateRoom", "Modes/BtnVsComputer",
// "Modes/BtnPassAndPlay"; "Rewards/BtnSpinWheel", "Rewards/BtnDailyRewards"
// with its badge "Rewards/DailyRewardBadge", "Rewards/BtnFreeCoins",
// "Rewards/BtnCoinShop", the wheel's countdown "Rewards/FreeSpinTimer";
// "BtnSwitchUser".

#include "engine/scene_object.h"
#include "screens/main_menu_view_controller.h"

namespace zelmora {

// Builds the menu under `parent` (hidden) and registers it as
// UIManager.viewMainMenu.
MainMenuViewController& BuildMainMenuView(engine::SceneObject& parent);

}  // namespace zelmora
