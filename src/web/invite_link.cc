/*
 * Waits under the persistent root until the main menu is on screen, then drives the private room
 * screen with the link's code and removes itself. Every update passes the same gates in order:
 * menu active, menu view shown, room listed or the wait used up.
 */
#include "web/invite_link.h"

#include "core/game_manager.h"
#include "engine/app_context.h"
#include "engine/scene_object.h"
#include "engine/ui.h"
#include "engine/views.h"
#include "online/online_manager.h"
#include "screens/main_menu_view_controller.h"
#include "screens/private_room_code_view_controller.h"
#include "screens/ui_manager.h"

namespace zelmora::web {

namespace {
constexpr double kListedWaitSeconds = 15;
}

void InviteJoin::Update() {
  // Found in the scene, not through the singletons: asking for them before
  // the scene is built would make them.
  auto* mainMenu = app().scene().GetComponentInChildren<MainMenuViewController>();
  if (!mainMenu || !mainMenu->sceneObject().activeInHierarchy()) return;
  const auto& menu = UIManager::Instance().viewMainMenu;
  if (!menu || !menu->isShown() || !menu->sceneObject().activeInHierarchy()) return;
  GameManager& gm = GameManager::Instance();
  bool listed = false;
  if (gm.onlineManager)
    for (const auto& room : gm.onlineManager->rooms) listed = listed || room.name == code;
  // Reached only past the menu checks, so time spent before the menu shows does not use up the
  // wait.
  listedWait_ += app().clock().unscaledDeltaTime();
  if (!listed && listedWait_ < kListedWaitSeconds) return;
  mainMenu->BtnPrivateRoomPressed();
  if (auto* screen = app().scene().GetComponentInChildren<PrivateRoomCodeViewController>()) {
    screen->EnableTabJoin(false);
    if (screen->inputFieldRoomCode) screen->inputFieldRoomCode->SetText(code);
    screen->onValueChanged();
    screen->JoinByRoomID();
    app().log().Info("Invite link: joining private room " + code);
  }
  // Goes after one try, whether or not the screen was found, so the join is not repeated on later
  // frames.
  sceneObject().Destroy();
}

void JoinRoomAfterLogin(engine::AppContext& app, const std::string& code) {
  app.persistentRoot().CreateChild("InviteJoin").AddComponent<InviteJoin>().code = code;
}

}  // namespace zelmora::web
