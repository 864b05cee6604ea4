#pragma once
// The screens of this library in one call, as the app and the tests build
// them: the main menu, the game set-up and the private room screen under
// `views`, and the popup templates "Settings", "CoinStore" and
// "PlayerProfile" (replacing the catalogue's placeholders).

#include "engine/scene_object.h"
#include "engine/views.h"

namespace zelmora {

class MainMenuViewController;
class MatchMakingViewController;
class PrivateRoomCodeViewController;

struct MenuScreens {
  MainMenuViewController* mainMenu = nullptr;
  MatchMakingViewController* matchMaking = nullptr;
  PrivateRoomCodeViewController* privateRoom = nullptr;
};

// Registers the three popup templates with `views`.
void RegisterScreenPopups(engine::ViewManager& views);

// Builds the three views (hidden) under `views` and registers the popups.
MenuScreens BuildMenuScreens(engine::SceneObject& views);

}  // namespace zelmora
