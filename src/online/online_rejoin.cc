// OnlineManager: joining the room of a match under way again after the
// room-service connection was lost.

#include "core/game_manager.h"
#include "engine/app_context.h"
#include "engine/log.h"
#include "engine/scene_object.h"
#include "online/online_manager.h"
#include "screens/game_ui_view_controller.h"
#include "screens/ui_manager.h"

namespace zelmora {

bool OnlineManager::MatchUnderWay() const {
  const GameManager& gm = GameManager::Instance();
  if (!gm.gameSceneStarted || matchRoom_.empty()) return false;
  UIManager& ui = UIManager::Instance();
  auto* host =
      ui.viewGame ? ui.viewGame->sceneObject().GetComponent<GameUIViewController>() : nullptr;
  auto* match = host ? dynamic_cast<IMatchLeave*>(host->gameGUIController.get()) : nullptr;
  return match && !match->MatchOver();
}

void OnlineManager::Rejoin() {
  auto* rooms = Rooms();
  if (!rooms) return;
  if (!MatchUnderWay() && !FinishPaymentPending()) {
    engine::LogInfo("The match ended meanwhile; not rejoining its room");
    rejoining_ = false;
    CloseRejoinPopup();
    rooms->JoinLobby();
    return;
  }
  const std::string& room = finish_ ? finish_->room : matchRoom_;
  engine::LogInfo("Rejoining room " + room);
  if (!rooms->JoinRoom(room)) RejoinFailed("the room service would not take the request");
}

void OnlineManager::RejoinFailed(const std::string& why) {
  engine::LogWarning("Rejoining room " + (finish_ ? finish_->room : matchRoom_) +
                     " failed: " + why);
  rejoining_ = false;
  CloseRejoinPopup();
  if (finish_) {
    SettleFinish(false, "the room no longer takes this device back");
    // The finish window may show a prize the room never confirmed.
    if (!MatchUnderWay()) UIManager::Instance().ShowPopupGameDisconnected();
  }
  const bool computerMatch = GameManager::Instance().type == MyGameType::VsComputer;
  if (auto* rooms = Rooms(); rooms && rooms->IsConnectedAndReady() && !rooms->InRoom())
    rooms->JoinLobby();
  // A computer match is played on this device alone: it goes on without its
  // room, as it always could.
  if (computerMatch || !MatchUnderWay()) return;
  matchRoom_.clear();
  UIManager& ui = UIManager::Instance();
  if (ui.viewMainMenu) ui.viewMainMenu->Show();
  ui.ShowPopupGameDisconnected();
  // Hiding the match view leaves the match (LeaveGame) and removes the board.
  if (ui.viewGame) ui.viewGame->Hide();
}

void OnlineManager::OnApplicationFocus(bool hasFocus) {
  focused_ = hasFocus;
  auto* rooms = Rooms();
  // What the client queued while the device was away goes out first.
  if (hasFocus && rooms) rooms->SendOutgoingCommands();
  if (hasFocus && rejoining_ && rooms && rooms->IsConnectedAndReady() && !rooms->InRoom()) Rejoin();
}

void OnlineManager::CloseRejoinPopup() {
  if (rejoinPopup_ && !rejoinPopup_->closing()) rejoinPopup_->Close();
  rejoinPopup_ = nullptr;
}

}  // namespace zelmora
