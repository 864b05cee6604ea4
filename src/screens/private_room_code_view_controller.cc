#include "screens/private_room_code_view_controller.h"

#include <optional>

#include "audio/audio_manager.h"
#include "core/game_manager.h"
#include "engine/app_context.h"
#include "engine/log.h"
#include "platform/room_service.h"
#include "screens/match_making_view_controller.h"
#include "screens/screen_links.h"
#include "screens/ui_manager.h"
#include "screens/view_helpers.h"

namespace zelmora {

namespace {

// The room's "pc" lobby property as a stake: an integer, or a text holding
// one; nothing when absent or malformed.
std::optional<int> RoomStake(const platform::RoomInfo& room) {
  const auto it = room.properties.find("pc");
  if (it == room.properties.end()) return std::nullopt;
  if (it->second.IsInt()) return it->second.AsInt();
  return screens::ParseWholeInt(it->second.AsText());
}

}  // namespace

void PrivateRoomCodeViewController::OnViewEnable() {
  if (inputFieldRoomCode) inputFieldRoomCode->SetTextWithoutNotify("");
  screens::SetShown(confirmationText, false);
  if (btnJoinRoom) btnJoinRoom->interactable = false;
  EnableTabCreate(false);
}

void PrivateRoomCodeViewController::EnableTabCreate(bool _adoClick) {
  SelectTab(true, _adoClick);
}

void PrivateRoomCodeViewController::EnableTabJoin(bool _adoClick) {
  SelectTab(false, _adoClick);
}

void PrivateRoomCodeViewController::SelectTab(bool create, bool click) {
  if (click) AudioManager::Instance().OnButtonClick();
  screens::SetShown(contentCreate, create);
  screens::SetShown(contentJoin, !create);
  if (tabBtnCreate) tabBtnCreate->picture = create ? imgSelected : imgNormal;
  if (tabBtnJoin) tabBtnJoin->picture = create ? imgNormal : imgSelected;
}

void PrivateRoomCodeViewController::onValueChanged() {
  const bool complete = inputFieldRoomCode && inputFieldRoomCode->text().size() >= kShortestCode;
  screens::SetShown(confirmationText, !complete);
  if (btnJoinRoom) btnJoinRoom->interactable = complete;
}

void PrivateRoomCodeViewController::BtnCreateRoomPressed() {
  GameManager::Instance().JoinedByID = false;
  if (matchMakingView) matchMakingView->startGame();
}

void PrivateRoomCodeViewController::JoinByRoomID() {
  GameManager& game = GameManager::Instance();
  game.JoinedByID = true;
  game.payoutCoins = 0;
  const std::vector<platform::RoomInfo> rooms = ScreenLinks::Of(app()).LobbyRooms();
  engine::LogInfo("Rooms count: " + std::to_string(rooms.size()));
  if (rooms.empty()) {
    engine::LogInfo("no rooms!");
    ShowFailedDialog();
    return;
  }
  const std::string code = inputFieldRoomCode ? inputFieldRoomCode->text() : std::string();
  for (const platform::RoomInfo& room : rooms) {
    if (room.name != code) continue;
    const std::optional<int> stake = RoomStake(room);
    if (!stake) {
      // Without a stake nothing is joined; the waiting room would wait for
      // a room that never comes.
      engine::LogError("Room " + room.name + " has no stake");
      break;
    }
    game.payoutCoins = *stake;
    if (game.myPlayerData->GetCoins() >= *stake) {
      if (auto* service = app().Get<platform::RoomService>()) service->JoinRoom(room.name);
    }
    if (matchMakingView) matchMakingView->startGame();
    return;
  }
  ShowFailedDialog();
}

void PrivateRoomCodeViewController::ShowFailedDialog() {
  engine::LogError("Private Room Failed");
  UIManager::Instance().ShowPopupNoRoomToJoin();
  if (auto* service = app().Get<platform::RoomService>(); service && service->InRoom())
    service->LeaveRoom();
  ScreenLinks::Of(app()).ClearOnlineReady();
  GameManager::Instance().JoinedByID = false;
}

}  // namespace zelmora
