#pragma once
// The private room screen (the view "viewPrivateRoom"): a Create tab, where
// the set-up controller placed on this screen opens a new private room, and
// a Join tab, where the player types a friend's 8-digit code. Joining looks
// the code up in the lobby's room list, takes the room's stake and hands
// over to the set-up controller's start and the waiting room.
//
// Put it on the view's own object before the View component.

#include <string>

#include "engine/component.h"
#include "engine/picture.h"
#include "engine/ref.h"
#include "engine/scene_object.h"
#include "engine/ui.h"
#include "platform/view_manager.h"

namespace zelmora {

class MatchMakingViewController;

class PrivateRoomCodeViewController : public engine::Component, public platform::IViewEvents {
 public:
  // The shortest complete code: more than seven characters.
  static constexpr size_t kShortestCode = 8;

  // Scene references.
  engine::Ref<MatchMakingViewController> matchMakingView;
  engine::Ref<engine::InputField> inputFieldRoomCode;
  engine::Ref<engine::Button> btnJoinRoom;
  engine::Ref<engine::SceneObject> confirmationText;  // may be absent
  engine::Ref<engine::SceneObject> contentCreate, contentJoin;
  engine::Ref<engine::Image> tabBtnCreate, tabBtnJoin;
  engine::Picture imgSelected, imgNormal;

  // Empty code, no hint, join disabled, the Create tab without a sound.
  void OnViewEnable() override;

  // Shows one tab's content and marks its tab; a click sound with `_adoClick`.
  void EnableTabCreate(bool _adoClick);
  void EnableTabJoin(bool _adoClick);
  // On every edit of the code: the join button is enabled and the hint
  // hidden once the text has 8 or more characters (any characters).
  void onValueChanged();

  // The create tab's start: a new room, so a stale join by code is
  // forgotten before the set-up controller starts.
  void BtnCreateRoomPressed();
  // Looks the typed code up in the lobby's rooms; a listed room with a
  // stake is joined when the coins cover it, then the set-up controller
  // starts (the no-coins popup or the waiting room). No room, or a room
  // without a stake: ShowFailedDialog.
  void JoinByRoomID();

 private:
  // "Private Room Failed": the "Room not found" popup, the room left, the
  // ready flag and JoinedByID cleared.
  void ShowFailedDialog();
  void SelectTab(bool create, bool click);
};

}  // namespace zelmora
