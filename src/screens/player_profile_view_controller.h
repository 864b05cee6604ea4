#pragma once
// The "PlayerProfile" popup: the player's avatar, name, country, coins,
// level progress and statistics, and the editors that change the name (at
// the backend), the country (from the country catalogue) and the avatar
// (from the avatar catalogue). Four sub-views replace each other inside the
// popup (information, name editor, country editor, updating); the avatar
// list opens over the information.

#include <memory>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/message_bus.h"
#include "engine/picture.h"
#include "engine/ref.h"
#include "engine/scene_object.h"
#include "engine/ui.h"
#include "engine/views.h"

namespace zelmora {

class MyPlayerData;

class PlayerProfileViewController : public engine::Component {
 public:
  static constexpr const char* kInvalidName = "Invalid Name";

  // Scene references.
  engine::Ref<engine::Popup> thisView;
  engine::Picture defaultAvatar;
  engine::Ref<engine::Image> avatar;
  engine::Ref<engine::Label> lblPlayername, lblCountry, lblCoin;
  engine::Ref<engine::Image> imgFillXPLevel;
  engine::Ref<engine::Label> lblGamesWon, lblGamesPlayed, lblGamesLost;
  engine::Ref<engine::SceneObject> viewInfo, viewEditPlayername, viewEditCountry, viewUpdating,
      viewChangeAvatars;
  // One cell per avatar of the catalogue, in catalogue order.
  std::vector<engine::Ref<engine::SceneObject>> cellAvatars;
  engine::Ref<engine::SceneObject> imgAvatarSelected;
  engine::Ref<engine::InputField> lblChangedPlayername;
  engine::Ref<engine::Label> lblError;
  engine::Ref<engine::Dropdown> dropdownCountry;

  // The popup shows: balance and level fill, the two listeners, the local
  // player's data, the country list with his country selected (without a
  // change event), and the selection mark on his avatar ("fb": none).
  void OnEnable() override;
  // The popup has finished hiding: the listeners go.
  void OnDestroy() override;

  // Every button plays the click sound first.
  void BtnAddCoinPressed();
  void BtnEditPlayernamePressed();
  void BtnEditCountryPressed();
  void BtnEditPhotoPressed();
  // Closes the avatar list over the information.
  void BtnCloseAvatarsPressed();
  // A name of only white space is refused with "Invalid Name". Otherwise the
  // updating view shows the new name at once while the backend sets the
  // title display name and then stores "PlayerName"; when both succeed the
  // name is kept on the device ("GuestPlayerName", GameManager.nameMy) and
  // the information returns; a failure brings the editor back with
  // "Invalid Name".
  void BtnChangeNameDonePressed();
  void BtnChangeNameCancelPressed();
  // Stores the chosen country without waiting for the backend.
  void BtnChangeCountryDonePressed();
  void BtnChangeCountryCancelPressed();
  // Avatar i of the catalogue: mark, picture, stored index, the shared
  // avatar, and "OnPlayerProfileUpdated". The list stays open.
  void SetPlayerAvatarAtIndex(int _index);

  // Fills the popup for seat `index` of the running match (0: the local
  // player).
  void ShowPlayerInfo(int index);
  // Click sound, then fills the popup from the arguments.
  void ShowPlayerInfo(const engine::Picture& avatarSprite, const std::string& name,
                      const MyPlayerData& data);

  void OnCoinValueChanged();
  void OnPlayerXPLevelChanged();

 private:
  void FillData(const engine::Picture& avatarSprite, const std::string& name,
                const MyPlayerData& data);
  void ShowOnly(const engine::Ref<engine::SceneObject>& shown,
                const engine::Ref<engine::SceneObject>& hidden);
  void MarkAvatar(int index);
  // The steps after the title display name was set.
  void StoreName(const std::string& name);
  void NameChangeFailed();

  engine::MessageBus::ListenerId coin_listener_ = 0;
  engine::MessageBus::ListenerId level_listener_ = 0;
};

}  // namespace zelmora
