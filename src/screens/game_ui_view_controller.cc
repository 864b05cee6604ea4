/*
 * Turns the game chosen in GameManager into a board and takes it down again. Showing the view
 * builds the board under this object and keeps its root and, outside pass-and-play, the component
 * that implements IMatchLeave; hiding uses those two references to end the match. Focus changes
 * act on the room, and a long absence hides the view, so that way out runs through the same
 * teardown.
 */
#include "screens/game_ui_view_controller.h"

#include <string>

#include "audio/audio_manager.h"
#include "core/game_manager.h"
#include "engine/app_context.h"
#include "platform/analytics.h"
#include "platform/room_service.h"
#include "screens/ui_manager.h"

namespace zelmora {

void GameUIViewController::OnViewEnable() {
  auto& audio = AudioManager::Instance();
  audio.pauseGameBG();
  audio.PlaySFX(audio.clipSceneTransition, 1);
  dtAppPaused = app().clock().unscaledTime();

  auto& manager = GameManager::Instance();
  const bool mini = manager.mode == MyGameMode::Mini;
  const bool played = mini || manager.mode == MyGameMode::Classic;
  const bool passPlay = manager.type == MyGameType::PassNPlay;
  const BoardTemplate& board = passPlay
                                   ? (mini ? prfGameViewPassPlayMini : prfGameViewPassPlayClassic)
                                   : (mini ? prfGameViewMini : prfGameViewClassic);
  // Cleared first, so that a pass-and-play match or an empty template leaves no earlier controller
  // for OnViewDisable to call.
  gameGUIController = nullptr;
  if (played && board) {
    engine::SceneObject& built = board(sceneObject());
    gameView = &built;
    if (!passPlay) {
      // Only the root's own components are searched: a template has to put its match controller
      // there, not on a child.
      for (auto& component : built.components())
        if (dynamic_cast<IMatchLeave*>(component.get())) gameGUIController = component.get();
    }
  } else if (played) {
    app().log().Error(std::string("No board template for ") + std::string(ToString(manager.type)) +
                      " " + std::string(ToString(manager.mode)));
  }

  if (auto* analytics = app().Get<platform::IAnalytics>()) {
    analytics->LogEvent("game_start", {{"game_mode", std::string(ToString(manager.mode))},
                                       {"game_type", std::string(ToString(manager.type))},
                                       {"game_bet", std::to_string(manager.payoutCoins)}});
  }

  auto& ui = UIManager::Instance();
  if (ui.viewMainMenu) ui.viewMainMenu->Hide();
  if (ui.viewPlayerSearch) ui.viewPlayerSearch->Hide();
}

void GameUIViewController::OnViewDisable() {
  if (auto* controller = dynamic_cast<IMatchLeave*>(gameGUIController.get())) {
    // Emptied before the call, so LeaveGame runs once even if it leads back here.
    gameGUIController = nullptr;
    controller->LeaveGame(true);
  }
  // The timed call holds its own reference: a new match may fill gameView within the 0.1 s, and
  // only the old board may go.
  engine::Ref<engine::SceneObject> board = gameView;
  gameView = nullptr;
  // Timed calls of this component run while its view is hidden.
  Invoke("RemoveBoard", kBoardRemovalDelay, [board] {
    if (board) board->Destroy();
  });
}

void GameUIViewController::OnApplicationFocus(bool hasFocus) {
  auto* rooms = app().Get<platform::RoomService>();
  const double now = app().clock().unscaledTime();
  if (!hasFocus) {
    dtAppPaused = now;
    if (!rooms || !rooms->IsConnectedAndReady() || !rooms->IsMasterClient()) return;
    const platform::RoomSnapshot* room = rooms->CurrentRoom();
    if (!room) return;
    // With no other active human in the list the loop runs out and the master role stays here.
    for (const platform::RoomPlayer& player : room->players) {
      if (player.actor_number == rooms->LocalActorNumber() || player.is_inactive ||
          player.nickname.find("_BOT") != std::string::npos)
        continue;
      rooms->SetMasterClient(player.actor_number);
      return;
    }
    return;
  }
  if (app().clock().timeSinceLevelLoad() <= kSceneSettleSeconds) return;
  const MyGameType type = GameManager::Instance().type;
  if (type != MyGameType::OnlineRandom && type != MyGameType::Private) return;
  // Focus lost at 100 s and regained at 115 s is exactly the limit and the match goes on; at 116 s
  // the room is left.
  if (now - dtAppPaused <= kBackgroundLimitSeconds) return;
  if (rooms && rooms->InRoom()) rooms->LeaveRoom();
  auto& ui = UIManager::Instance();
  if (ui.viewMainMenu) ui.viewMainMenu->Show();
  ui.ShowPopupGameDisconnected();
  if (ui.viewGame) ui.viewGame->Hide();
}

}  // namespace zelmora
