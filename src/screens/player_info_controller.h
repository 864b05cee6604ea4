#pragma once
// The statistics window of one player in a match: avatar, name, total
// earnings, current coins, games won and played, the win rate, and the two-
// and four-player wins. The seat buttons on the board open it for a seat;
// any screen may open it for a player record.

#include <string>

#include "engine/component.h"
#include "engine/picture.h"
#include "engine/ref.h"
#include "engine/scene_object.h"
#include "engine/ui.h"

namespace zelmora {

class MyPlayerData;

class PlayerInfoController : public engine::Component {
 public:
  // Scene references.
  engine::Ref<engine::SceneObject> window;
  engine::Ref<engine::Image> avatar;
  engine::Ref<engine::Label> playername;
  engine::Ref<engine::Label> TotalEarningsValue, CurrentMoneyValue, GamesWonValue, WinRateValue,
      TwoPlayerWinsValue, FourPlayerWinsValue, FourPlayerWinsText, GamesPlayedValue;
  engine::Ref<engine::SceneObject> addFriendButton, editProfileButton;
  // The avatar image's picture when the controller starts.
  engine::Picture defaultAvatar;

  // Takes the default avatar; hides the four-player wins while four-player
  // games are switched off.
  void Start() override;

  // Seat `index` of the running match. The local player's seat
  // (GameManager.myPlayerIndex: 0 in pass-and-play, his place in the sorted
  // seats online) shows his own record and the edit button instead of add
  // friend. A seat that does not exist is logged.
  void ShowPlayerInfo(int index);
  // The seat whose avatar panel is `panel` (a tap on a seat's avatar); a
  // panel no seat uses is logged.
  void ShowPlayerInfoOfPanel(const engine::SceneObject& panel);
  // Any player record, with the add-friend button.
  void ShowPlayerInfo(const engine::Picture& avatarSprite, const std::string& name,
                      const MyPlayerData& data);
  void HideWindow();

  // won * 100 / played rounded to the nearest integer, with "%"; "0%" when
  // either is 0.
  static std::string WinRate(int won, int played);

 private:
  void FillData(const engine::Picture& avatarSprite, const std::string& name,
                const MyPlayerData& data);
};

// Builds the window (hidden) under a holder "PlayerInfo" on `parent`: a
// dimmed backdrop and a card with the values, "BtnAddFriend",
// "BtnEditProfile" (opens the profile popup) and "BtnClose".
PlayerInfoController& BuildPlayerInfoWindow(engine::SceneObject& parent);

}  // namespace zelmora
