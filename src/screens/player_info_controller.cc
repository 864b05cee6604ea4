/*
 * Fills and shows the statistics window for one player. A seat index, a tapped avatar panel or a
 * loose player record each lead to FillData, which writes the labels; the entry points differ in
 * where the data comes from and which action button they show. The local player's values come from
 * GameManager, other players' from their seat objects. The builder below creates the objects and
 * must set the references before the window can show anything.
 */
#include "screens/player_info_controller.h"

#include <cmath>

#include "audio/audio_manager.h"
#include "core/config/game_config.h"
#include "core/game_manager.h"
#include "core/my_player_data.h"
#include "engine/app_context.h"
#include "engine/log.h"
#include "screens/screen_style.h"
#include "screens/view_helpers.h"

namespace zelmora {

void PlayerInfoController::Start() {
  // Has to be read before FillData first replaces the picture, since FillData falls back to it for
  // players without an avatar of their own.
  if (avatar) defaultAvatar = avatar->picture;
  if (!GameConfig::isFourPlayerModeEnabled) {
    screens::SetShown(FourPlayerWinsValue, false);
    screens::SetShown(FourPlayerWinsText, false);
  }
}

std::string PlayerInfoController::WinRate(int won, int played) {
  // The zero check also keeps the division below from dividing by zero. The 100.0 makes the
  // arithmetic floating point, and lround rounds halves up here: 2 wins of 3 give "67%", 1 of 8 is
  // 12.5 and gives "13%".
  if (won == 0 || played == 0) return "0%";
  return std::to_string(std::lround(won * 100.0 / played)) + "%";
}

void PlayerInfoController::ShowPlayerInfo(int index) {
  GameManager& game = GameManager::Instance();
  // The local player is handled before the seat lookup because his picture, name and record are
  // read from GameManager, so this branch works even when there is no seat object for him.
  if (index == game.myPlayerIndex) {
    screens::SetShown(window, true);
    screens::SetShown(addFriendButton, false);
    screens::SetShown(editProfileButton, true);
    FillData(game.avatarMy, game.nameMy, *game.myPlayerData);
    return;
  }
  const PlayerObject* seat = screens::SeatAt(index);
  // Leaves before the window is touched: an unknown seat neither opens it nor changes what an open
  // window shows.
  if (!seat) return;
  screens::SetShown(window, true);
  screens::SetShown(addFriendButton, true);
  screens::SetShown(editProfileButton, false);
  // A seat whose data never arrived shows zeros.
  FillData(seat->avatar, seat->name, seat->data ? *seat->data : MyPlayerData());
}

// Finds the seat by comparing object addresses, not names, and skips empty entries. The position
// in the list is the seat index, so handing it to ShowPlayerInfo(int) also gives the local
// player's panel the edit button.
void PlayerInfoController::ShowPlayerInfoOfPanel(const engine::SceneObject& panel) {
  const auto& seats = GameManager::Instance().playerObjects;
  for (size_t i = 0; i < seats.size(); ++i)
    if (seats[i] && seats[i]->AvatarObject.get() == &panel)
      return ShowPlayerInfo(static_cast<int>(i));
  engine::LogError("No seat sits at " + panel.path());
}

void PlayerInfoController::ShowPlayerInfo(const engine::Picture& avatarSprite,
                                          const std::string& name, const MyPlayerData& data) {
  screens::SetShown(window, true);
  screens::SetShown(addFriendButton, true);
  FillData(avatarSprite, name, data);
}

void PlayerInfoController::HideWindow() {
  screens::SetShown(window, false);
}

void PlayerInfoController::FillData(const engine::Picture& avatarSprite, const std::string& name,
                                    const MyPlayerData& data) {
  if (avatar) avatar->picture = avatarSprite ? avatarSprite : defaultAvatar;
  screens::SetText(playername, name);
  const int played = data.GetPlayedGamesCount();
  // The total includes four-player wins even when Start has hidden their row, so games won can
  // exceed the two-player wins on display.
  const int won = data.GetTwoPlayerWins() + data.GetFourPlayerWins();
  screens::SetText(TotalEarningsValue, std::to_string(data.GetTotalEarnings()));
  screens::SetText(GamesPlayedValue, std::to_string(played));
  screens::SetText(CurrentMoneyValue, std::to_string(data.GetCoins()));
  screens::SetText(GamesWonValue, std::to_string(won));
  screens::SetText(WinRateValue, WinRate(won, played));
  screens::SetText(TwoPlayerWinsValue, std::to_string(data.GetTwoPlayerWins()));
  screens::SetText(FourPlayerWinsValue, std::to_string(data.GetFourPlayerWins()));
}

namespace {

using engine::SceneObject;

// Adds one caption and value pair and returns the value label for the controller to fill. Rows are
// 62 apart, starting at -120: row 0 sits at y -120 and row 6 at 252. Even rows get a stripe behind
// them. `captionObject` is for a caller that must reach the caption later, as the four-player row
// does so that Start can hide it.
engine::Ref<engine::Label> Row(SceneObject& card, const std::string& name, int row,
                               const std::string& caption, SceneObject** captionObject = nullptr) {
  const float y = -120.f + 62.f * row;
  if (row % 2 == 0) style::AddBox(card, name + "Stripe", {0, y}, {540, 56}, 0xEADFC8, 16);
  engine::Label& text =
      style::AddText(card, name + "Caption", {-110, y}, {300, 50}, caption, style::kBodySize - 2,
                     style::kMuted, true, engine::TextAlign::Left);
  if (captionObject) *captionObject = &text.sceneObject();
  return &style::AddText(card, name, {170, y}, {200, 50}, "0", style::kBodySize, style::kInk, true,
                         engine::TextAlign::Right);
}

}  // namespace

PlayerInfoController& BuildPlayerInfoWindow(SceneObject& parent) {
  SceneObject& holder = style::AddObject(parent, "PlayerInfo", {}, parent.size);
  // The controller belongs to the holder rather than the window, so hiding the window does not
  // switch off the controller's own object.
  auto& info = holder.AddComponent<PlayerInfoController>();
  SceneObject& window = style::AddObject(holder, "Window", {}, parent.size);
  window.blocksInput = true;
  style::AddBox(window, "Dim", {}, window.size, 0x000000, 0, 0.6f);
  info.window = &window;
  SceneObject& card = style::AddCard(window, "Card", {0, 0}, {600, 900});
  SceneObject& photo = style::AddBox(card, "Avatar", {0, -330}, {150, 150}, style::kWhite, -1);
  info.avatar = photo.GetComponent<engine::Image>();
  // One line; the longest names end in "…".
  engine::Label& name = style::AddText(card, "Name", {0, -220}, {560, 56}, "", style::kHeadingSize,
                                       style::kInk, true);
  name.wrap = false;
  name.ellipsize = true;
  info.playername = &name;
  info.TotalEarningsValue = Row(card, "TotalEarningsValue", 0, "Total earnings");
  info.CurrentMoneyValue = Row(card, "CurrentMoneyValue", 1, "Coins");
  info.GamesPlayedValue = Row(card, "GamesPlayedValue", 2, "Games played");
  info.GamesWonValue = Row(card, "GamesWonValue", 3, "Games won");
  info.WinRateValue = Row(card, "WinRateValue", 4, "Win rate");
  info.TwoPlayerWinsValue = Row(card, "TwoPlayerWinsValue", 5, "2 player wins");
  SceneObject* fourCaption = nullptr;
  info.FourPlayerWinsValue = Row(card, "FourPlayerWinsValue", 6, "4 player wins", &fourCaption);
  info.FourPlayerWinsText = fourCaption->GetComponent<engine::Label>();

  engine::Button& add =
      style::AddPillButton(card, "BtnAddFriend", {-135, 340}, {240, 76}, "Add Friend", style::kSky);
  add.onClick.AddListener([] { AudioManager::Instance().OnButtonClick(); });
  info.addFriendButton = &add.sceneObject();
  // Shares its position with the add-friend button, so the two must not be visible together;
  // ShowPlayerInfo(int) sets both whenever it opens the window.
  engine::Button& edit = style::AddPillButton(card, "BtnEditProfile", {-135, 340}, {240, 76},
                                              "Edit Profile", style::kOrange);
  edit.onClick.AddListener([] {
    AudioManager::Instance().OnButtonClick();
    auto& app = engine::AppContext::Current();
    // Looked up at press time, so this window does not depend on the popup existing when it is
    // built. If there is none, the press just makes the click sound.
    if (engine::Popup* popup = app.views().GetPopup("PlayerProfile")) popup->Show();
  });
  info.editProfileButton = &edit.sceneObject();
  screens::Bind(
      style::AddPillButton(card, "BtnClose", {135, 340}, {240, 76}, "Close", style::kGreen), info,
      [](PlayerInfoController& c) {
        AudioManager::Instance().OnButtonClick();
        c.HideWindow();
      });
  window.SetActive(false);
  return info;
}

}  // namespace zelmora
