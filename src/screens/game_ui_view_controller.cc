#include "screens/game_ui_view_controller.h"

#include <string>

#include "audio/audio_manager.h"
#include "core/game_manager.h"
#include "engine/app_context.h"
#include "platform/analytics.h"
#include "screens/ui_manager.h"

namespace zelmora {

void GameUIViewController::OnViewEnable() {
  auto& audio = AudioManager::Instance();
  audio.pauseGameBG();
  audio.PlaySFX(audio.clipSceneTransition, 1);
  dtAppPaused = std::chrono::system_clock::now();

  auto& manager = GameManager::Instance();
  const bool mini = manager.mode == MyGameMode::Mini;
  const bool played = mini || manager.mode == MyGameMode::Classic;
  const bool passPlay = manager.type == MyGameType::PassNPlay;
  const BoardTemplate& board = passPlay
                                   ? (mini ? prfGameViewPassPlayMini : prfGameViewPassPlayClassic)
                                   : (mini ? prfGameViewMini : prfGameViewClassic);
  gameGUIController = nullptr;
  if (played && board) {
    engine::SceneObject& built = board(sceneObject());
    gameView = &built;
    if (!passPlay) {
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
    gameGUIController = nullptr;
    controller->LeaveGame(true);
  }
  engine::Ref<engine::SceneObject> board = gameView;
  gameView = nullptr;
  // Timed calls of this component run while its view is hidden.
  Invoke("RemoveBoard", kBoardRemovalDelay, [board] {
    if (board) board->Destroy();
  });
}

void GameUIViewController::OnApplicationFocus(bool hasFocus) {
  if (!hasFocus) dtAppPaused = std::chrono::system_clock::now();
}

}  // namespace zelmora
