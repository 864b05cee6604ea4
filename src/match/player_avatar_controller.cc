/*
 * Shows a seat whose player is gone: leaving clears Active and alters the frame, being away
 * changes only the picture's alpha.
 */
#include "match/player_avatar_controller.h"

namespace zelmora {

void PlayerAvatarController::PlayerLeftRoom() {
  // A finished seat keeps its texts and Active flag.
  if (finished) return;
  if (PlayerLeftRoomAudio) PlayerLeftRoomAudio->Play();
  Active = false;
  if (Name) Name->text.clear();
  if (Coins) Coins->text.clear();
  if (MainObject) MainObject->scale = {0.8f, 0.8f, MainObject->scale.z};
  if (leftRoomObject) leftRoomObject->SetActive(true);
}

void PlayerAvatarController::SetAway(bool away) {
  away_ = away;
  if (Avatar) Avatar->sceneObject().color.a = away ? kAwayAlpha : 1.f;
}

}  // namespace zelmora
