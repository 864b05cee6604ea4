#pragma once
// The "PlayerProfile" template: the profile controller on a tall panel with
// its sub-views.
//
// Objects (below the popup's "Panel/Face"): "ViewInfo" with "Avatar",
// "BtnEditPhoto", "lblPlayername", "BtnEditPlayername", "lblCountry",
// "BtnEditCountry", "CoinBadge/lblCoin", "CoinBadge/BtnAddCoins",
// "LevelFill", and the statistics "lblGamesPlayed", "lblGamesWon",
// "lblGamesLost"; "ViewEditPlayername" with "InputPlayername", "lblError",
// "BtnChangeNameDone", "BtnChangeNameCancel"; "ViewEditCountry" with
// "DropdownCountry", "BtnChangeCountryDone", "BtnChangeCountryCancel";
// "ViewUpdating"; "ViewChangeAvatars" with "Avatars/Avatar0" … and
// "BtnCloseAvatars"; the closing button (the popup's only button).

#include "engine/scene_object.h"
#include "engine/views.h"

namespace zelmora {

void BuildPlayerProfilePopup(engine::SceneObject& root, engine::Popup& popup);

}  // namespace zelmora
