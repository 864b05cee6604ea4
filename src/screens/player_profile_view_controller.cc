/*
 * Drives the profile popup: OnEnable fills it from GameManager and subscribes to coin and level
 * messages, and the button handlers switch between the info view, the editors and the picker. A
 * new name passes through two asynchronous steps, the backend display name and then the player
 * record, before the device adopts it. Country and avatar changes go to the player record
 * directly. Callbacks hold a Ref to the controller and test it, as the popup may be gone when they
 * run. ShowOnly hides just the view it is told to, so callers must know which one is visible.
 */
#include "screens/player_profile_view_controller.h"

#include <algorithm>
#include <cctype>

#include "audio/audio_manager.h"
#include "core/game_manager.h"
#include "core/my_player_data.h"
#include "engine/app_context.h"
#include "engine/log.h"
#include "platform/backend.h"
#include "progress/avatar_db.h"
#include "progress/catalog/countries.h"
#include "screens/coin_label.h"
#include "screens/screen_links.h"
#include "screens/ui_manager.h"
#include "screens/view_helpers.h"

namespace zelmora {

namespace {

void Click() {
  AudioManager::Instance().OnButtonClick();
}

// An empty text counts as blank too, since all_of is true for an empty range. The unsigned char
// parameter matters: isspace is undefined for negative values, which bytes of non-ASCII names can
// have where char is signed.
bool IsBlank(const std::string& text) {
  return std::all_of(text.begin(), text.end(),
                     [](unsigned char c) { return std::isspace(c) != 0; });
}

}  // namespace

void PlayerProfileViewController::OnEnable() {
  OnCoinValueChanged();
  OnPlayerXPLevelChanged();
  // The bus keeps these handlers beyond this call, so they capture a Ref and test it before
  // touching the controller.
  engine::Ref<PlayerProfileViewController> self(this);
  auto& bus = app().bus();
  coin_listener_ = bus.AddListener("OnCoinValueChanged", [self](const std::any&) {
    if (self) self->OnCoinValueChanged();
  });
  level_listener_ = bus.AddListener("OnPlayerXPLevelChanged", [self](const std::any&) {
    if (self) self->OnPlayerXPLevelChanged();
  });
  ShowPlayerInfo(0);

  GameManager& game = GameManager::Instance();
  if (dropdownCountry) {
    const auto& countries = CountriesDB::countries();
    dropdownCountry->options.assign(countries.begin(), countries.end());
    // The options must be in place first, because the value is an index into them. Setting it
    // without notification keeps this initial fill from looking like a choice by the player.
    dropdownCountry->SetValueWithoutNotify(CountriesDB::GetIndexOfCountry(game.countryMy));
  }
  const std::string stored = game.myPlayerData->GetAvatarIndex();
  // "fb", "gpgs" or junk are no catalogue index.
  const std::optional<int> index = screens::ParseWholeInt(stored);
  if (stored == MyPlayerData::FacebookAvatarIndex || !index) {
    screens::SetShown(imgAvatarSelected, false);
  } else {
    // A number outside the grid is possible here, for instance from a stored index beyond the
    // current cells; MarkAvatar then hides the mark.
    MarkAvatar(*index);
  }
}

// An id of 0 means no listener. Resetting both ids makes a second call harmless.
void PlayerProfileViewController::OnDestroy() {
  auto& bus = app().bus();
  if (coin_listener_) bus.RemoveListener("OnCoinValueChanged", coin_listener_);
  if (level_listener_) bus.RemoveListener("OnPlayerXPLevelChanged", level_listener_);
  coin_listener_ = level_listener_ = 0;
}

void PlayerProfileViewController::OnCoinValueChanged() {
  screens::SetText(lblCoin, FormatCoinLabel(GameManager::Instance().myPlayerData->GetCoins()));
}

void PlayerProfileViewController::OnPlayerXPLevelChanged() {
  if (imgFillXPLevel) imgFillXPLevel->fillAmount = ScreenLinks::Of(app()).LevelFillAmount();
}

// Index 0 always means the local player here, unlike in the statistics window, which compares with
// myPlayerIndex. Other indices are looked up among the seats, and a missing seat leaves the labels
// as they are.
void PlayerProfileViewController::ShowPlayerInfo(int index) {
  GameManager& game = GameManager::Instance();
  if (index == 0) {
    FillData(game.avatarMy, game.nameMy, *game.myPlayerData);
    return;
  }
  if (const PlayerObject* seat = screens::SeatAt(index))
    FillData(seat->avatar, seat->name, seat->data ? *seat->data : MyPlayerData());
}

void PlayerProfileViewController::ShowPlayerInfo(const engine::Picture& avatarSprite,
                                                 const std::string& name,
                                                 const MyPlayerData& data) {
  Click();
  FillData(avatarSprite, name, data);
}

void PlayerProfileViewController::FillData(const engine::Picture& avatarSprite,
                                           const std::string& name, const MyPlayerData& data) {
  if (avatar) avatar->picture = avatarSprite ? avatarSprite : defaultAvatar;
  screens::SetText(lblPlayername, name);
  screens::SetText(lblCountry, data.GetPlayerCountry());
  const int played = data.GetPlayedGamesCount();
  const int won = data.GetTwoPlayerWins() + data.GetFourPlayerWins();
  screens::SetText(lblGamesPlayed, std::to_string(played));
  screens::SetText(lblCoin, std::to_string(data.GetCoins()));
  screens::SetText(lblGamesWon, std::to_string(won));
  // Lost games are not stored but derived: 10 played with 3 two-player and 1 four-player wins show
  // 4 won and 6 lost.
  screens::SetText(lblGamesLost, std::to_string(played - won));
}

// Affects just the two views passed in. `hidden` must be the view on screen at the moment,
// otherwise that one stays visible together with `shown`.
void PlayerProfileViewController::ShowOnly(const engine::Ref<engine::SceneObject>& shown,
                                           const engine::Ref<engine::SceneObject>& hidden) {
  screens::SetShown(shown, true);
  screens::SetShown(hidden, false);
}

void PlayerProfileViewController::BtnAddCoinPressed() {
  Click();
  UIManager::Instance().ShowCoinStore();
}

void PlayerProfileViewController::BtnEditPlayernamePressed() {
  Click();
  ShowOnly(viewEditPlayername, viewInfo);
}

void PlayerProfileViewController::BtnEditCountryPressed() {
  Click();
  ShowOnly(viewEditCountry, viewInfo);
}

void PlayerProfileViewController::BtnEditPhotoPressed() {
  Click();
  // The picker lies over the info view, which stays visible underneath, so closing it needs no
  // switch back.
  screens::SetShown(viewChangeAvatars, true);
}

void PlayerProfileViewController::BtnCloseAvatarsPressed() {
  Click();
  screens::SetShown(viewChangeAvatars, false);
}

void PlayerProfileViewController::BtnChangeNameCancelPressed() {
  Click();
  ShowOnly(viewInfo, viewEditPlayername);
}

void PlayerProfileViewController::BtnChangeCountryCancelPressed() {
  Click();
  ShowOnly(viewInfo, viewEditCountry);
}

// Starts the name change. A blank name is refused while the editor is still showing, so the error
// appears beside the field. After that the updating view stays up until StoreName's callback or
// NameChangeFailed replaces it.
void PlayerProfileViewController::BtnChangeNameDonePressed() {
  Click();
  const std::string name = lblChangedPlayername ? lblChangedPlayername->text() : std::string();
  screens::SetText(lblError, "");
  if (IsBlank(name)) {
    screens::SetText(lblError, kInvalidName);
    return;
  }
  ShowOnly(viewUpdating, viewEditPlayername);
  // Only the label changes at this point; GameManager's name and the device preference follow once
  // the record has been stored.
  screens::SetText(lblPlayername, name);

  auto* backend = app().Get<platform::Backend>();
  if (!backend) {
    engine::LogError("Title Display name updated error: no backend on this device");
    NameChangeFailed();
    return;
  }
  engine::Ref<PlayerProfileViewController> self(this);
  // StoreName runs only after the backend has accepted the name, so a rejected name never reaches
  // the player record. The name is captured by value because the reply may come after this method
  // has returned.
  backend->UpdateDisplayName(
      ScreenLinks::Of(app()).BackendPlayerId(),
      [self, name](const std::string&) {
        engine::LogInfo("Title Display name updated successfully");
        if (self) self->StoreName(name);
      },
      [self](const platform::BackendError& error) {
        engine::LogError(std::string("Title Display name updated error: ") +
                         platform::ToString(error.code));
        if (self) self->NameChangeFailed();
      });
}

void PlayerProfileViewController::StoreName(const std::string& name) {
  engine::Ref<PlayerProfileViewController> self(this);
  // Fetched now, because the callback may run when the controller no longer exists and app() could
  // not be called on it.
  engine::AppContext* device = &app();
  // The record logs both outcomes; the name is kept on the device even when
  // the popup has closed meanwhile, so device and backend agree.
  GameManager::Instance().myPlayerData->UpdateUserData(
      {{MyPlayerData::PlayerNameKey, name}}, [self, name, device](bool success) {
        if (!success) {
          if (self) self->NameChangeFailed();
          return;
        }
        device->prefs().SetString(MyPlayerData::GuestPlayerNamePrefKey, name);
        device->prefs().Save();
        GameManager::Instance().nameMy = name;
        if (self) self->ShowOnly(self->viewInfo, self->viewUpdating);
      });
}

// Shared end of the failure paths: it swaps the updating view for the editor. The typed text is
// not cleared, so the player can correct it and press Done again.
void PlayerProfileViewController::NameChangeFailed() {
  screens::SetText(lblError, kInvalidName);
  ShowOnly(viewEditPlayername, viewUpdating);
}

void PlayerProfileViewController::BtnChangeCountryDonePressed() {
  Click();
  if (!dropdownCountry || dropdownCountry->options.empty()) return;
  // The empty check above is needed here, since clamp is undefined when its upper bound, -1 for no
  // options, lies below the lower one. With 5 options a value of 7 becomes 4.
  const int value = std::clamp(dropdownCountry->value(), 0,
                               static_cast<int>(dropdownCountry->options.size()) - 1);
  const std::string country = dropdownCountry->options[value];
  ShowOnly(viewUpdating, viewEditCountry);
  GameManager& game = GameManager::Instance();
  // No callback is passed, so unlike a name the country is adopted at once, without waiting for
  // the outcome of the update.
  game.myPlayerData->UpdateUserData({{MyPlayerData::PlayerCountryKey, country}});
  game.countryMy = country;
  screens::SetText(lblCountry, country);
  ShowOnly(viewInfo, viewUpdating);
}

// Moves the single check mark to a cell. A bad index or an empty cell reference hides the mark, so
// it never stays on an avatar that is no longer the chosen one.
void PlayerProfileViewController::MarkAvatar(int index) {
  if (index < 0 || index >= static_cast<int>(cellAvatars.size()) || !cellAvatars[index] ||
      !imgAvatarSelected) {
    screens::SetShown(imgAvatarSelected, false);
    return;
  }
  // As a child of the cell the mark scrolls along with it, and its position counts from the cell.
  // For a cell of 120 that is (46, -46), near the top right corner.
  imgAvatarSelected->SetParent(cellAvatars[index].get());
  imgAvatarSelected->position = {cellAvatars[index]->size.x / 2 - 14,
                                 -cellAvatars[index]->size.y / 2 + 14};
  imgAvatarSelected->SetActive(true);
}

// Applies a tapped avatar at once, with no confirmation step. An index outside the catalogue is
// logged and changes nothing.
void PlayerProfileViewController::SetPlayerAvatarAtIndex(int _index) {
  Click();
  AvatarDB& avatars = AvatarDB::Instance();
  if (_index < 0 || _index >= avatars.GetAvatarsCount()) {
    engine::LogError("No avatar " + std::to_string(_index));
    return;
  }
  MarkAvatar(_index);
  const engine::Picture picture = avatars.GetAvatarAt(_index);
  if (avatar) avatar->picture = picture;
  GameManager& game = GameManager::Instance();
  game.myPlayerData->SetAvatarIndex(_index);
  game.avatarMy = picture;
  game.facebookAvatar = picture;
  // Sent last, so that listeners reading GameManager already find the new picture there.
  app().bus().Send("OnPlayerProfileUpdated");
}

}  // namespace zelmora
