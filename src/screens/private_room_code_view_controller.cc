/*
 * Switches the private room screen between its two tabs and turns the typed code into a join. Both
 * ways in end at the set-up controller's startGame, with JoinedByID set beforehand to tell a join
 * from a new room. A refused join never reaches startGame and goes through ShowFailedDialog, which
 * undoes the room state.
 */
#include "screens/private_room_code_view_controller.h"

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

void PrivateRoomCodeViewController::OnViewEnable() {
  // Set without notifying, because onValueChanged would find the empty text too short and show the
  // hint.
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
  // Seven characters keep the hint up and the button disabled, eight release both. Without an
  // input field the code counts as incomplete.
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
  // A missing input field yields an empty code, which takes the same path as a typed one.
  const std::string code = inputFieldRoomCode ? inputFieldRoomCode->text() : std::string();
  // The room is asked for by its code (private rooms are never listed); its
  // stake is checked once the player is in it.
  if (!ScreenLinks::Of(app()).JoinRoomByCode(code)) {
    ShowFailedDialog();
    return;
  }
  game.JoinedByID = true;
  if (matchMakingView) matchMakingView->startGame();
}

void PrivateRoomCodeViewController::ShowFailedDialog() {
  engine::LogError("Private Room Failed");
  UIManager::Instance().ShowPopupNoRoomToJoin();
  // The refusal may come with or without a room entered, so leaving depends on InRoom.
  if (auto* service = app().Get<platform::RoomService>(); service && service->InRoom())
    service->LeaveRoom();
  ScreenLinks::Of(app()).ClearOnlineReady();
  GameManager::Instance().JoinedByID = false;
}

}  // namespace zelmora
