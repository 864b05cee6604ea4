/*
 * Builds the menu views under one parent and registers the popup builders by name, so that callers
 * need a single call to set up the screens.
 */
#include "screens/menu_screens.h"

#include "engine/app_context.h"
#include "screens/coin_store_view_controller.h"
#include "screens/dice_view.h"
#include "screens/gameplay_view.h"
#include "screens/main_menu_view.h"
#include "screens/match_making_view.h"
#include "screens/player_profile_view.h"
#include "screens/private_room_view.h"
#include "screens/settings_view_controller.h"
#include "screens/tutorial_view.h"

namespace zelmora {

// Only the builder functions are handed over here; the names are the keys for the popups, so a
// renamed one must change wherever it is requested.
void RegisterScreenPopups(engine::ViewManager& views) {
  views.RegisterPopup("Settings", BuildSettingsPopup);
  views.RegisterPopup("CoinStore", BuildCoinStorePopup);
  views.RegisterPopup("PlayerProfile", BuildPlayerProfilePopup);
  views.RegisterPopup("Dice", BuildDicePopup);
  views.RegisterPopup("Gameplay", BuildGameplayPopup);
  views.RegisterPopup("Rules", BuildRulesPopup);
  views.RegisterPopup("Tutorial", BuildTutorialPopup);
}

// The returned pointers do not own the controllers, which are components of objects in the scene.
MenuScreens BuildMenuScreens(engine::SceneObject& views) {
  MenuScreens screens;
  screens.mainMenu = &BuildMainMenuView(views);
  screens.matchMaking = &BuildMatchMakingView(views);
  screens.privateRoom = &BuildPrivateRoomView(views);
  RegisterScreenPopups(views.app().views());
  return screens;
}

}  // namespace zelmora
