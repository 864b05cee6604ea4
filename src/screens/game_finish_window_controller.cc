/*
 * Shows the result of a finished game and takes the player on from there. BuildGameFinishWindow
 * creates hidden rows and a hidden prize line once and registers the view with UIManager;
 * showWindow then fills them for each result, grants experience and shows the view. Home and Play
 * Again both return through the main menu, and Play Again also presses the menu button of the last
 * game type. Share sends a text with a picture of the screen when the device can take one.
 */
#include "screens/game_finish_window_controller.h"

#include <string>

#include "ads/ads_manager.h"
#include "audio/audio_manager.h"
#include "core/config/game_config.h"
#include "core/game_manager.h"
#include "engine/app_context.h"
#include "platform/room_service.h"
#include "platform/screen_capture.h"
#include "platform/share_sheet.h"
#include "progress/experience_award.h"
#include "screens/main_menu_view_controller.h"
#include "screens/screen_style.h"
#include "screens/ui_manager.h"

namespace zelmora {

using engine::SceneObject;

namespace {
// The middle of the 720 by 1280 window root.
constexpr engine::Vec2 kScreenCentre{360, 640};
// On the panel, which is centred on the screen.
constexpr engine::Vec2 kShareButton{250, -365};
// Indexed by row number, so it needs an entry for each row of the window.
constexpr const char* kPlaces[] = {"1st", "2nd", "3rd", "4th"};
}  // namespace

void GameFinishWindowController::showWindow(
    const std::vector<std::shared_ptr<PlayerObject>>& playersFinished,
    const std::vector<std::shared_ptr<PlayerObject>>& otherPlayers, int firstPlacePrize,
    int secondPlacePrize) {
  // The empty list means nobody left, so no row gets the mark.
  showWindow(playersFinished, otherPlayers, {}, firstPlacePrize, secondPlacePrize);
}

void GameFinishWindowController::showWindow(
    const std::vector<std::shared_ptr<PlayerObject>>& playersFinished,
    const std::vector<std::shared_ptr<PlayerObject>>& otherPlayers,
    const std::vector<std::shared_ptr<PlayerObject>>& playersLeft, int firstPlacePrize,
    int secondPlacePrize) {
  // The window is reused, so the rows of the last result are hidden first; a shorter result would
  // otherwise leave old names standing.
  for (auto& row : CellPlayers)
    if (row) row->SetActive(false);
  if (lblPrizeCoin[0]) lblPrizeCoin[0]->text = std::to_string(firstPlacePrize);
  if (lblPrizeCoin[1]) lblPrizeCoin[1]->text = std::to_string(secondPlacePrize);
  // The line stays if either prize is set, and goes only when both are 0.
  if (prizeRow) prizeRow->SetActive(firstPlacePrize != 0 || secondPlacePrize != 0);

  // The local player's room nickname; none outside the room service.
  std::string nickname;
  if (auto* rooms = app().Get<platform::RoomService>()) nickname = rooms->Nickname();
  // Only the first to finish wins. Without a nickname nobody can be matched, so won is false and
  // the runner-up award is given.
  const bool won =
      !playersFinished.empty() && !nickname.empty() && playersFinished.front()->id == nickname;
  if (auto* award = app().Get<IExperienceAward>()) {
    if (won)
      award->AddOnGameWin();
    else
      award->AddOnGameRunnerUp();
  }

  // Counts on across the three lists: with one finished, two others and one who left, they take
  // row 0, rows 1 and 2, and row 3.
  size_t row = 0;
  for (const auto* list : {&playersFinished, &otherPlayers, &playersLeft}) {
    // Compares addresses, not contents, so an equal or empty list is not mistaken for playersLeft.
    const bool left = list == &playersLeft;
    for (const auto& player : *list) {
      // Leaves only the inner loop; later lists meet the same test at once, so nothing is written
      // past the last row.
      if (row >= CellPlayers.size()) break;
      if (CellPlayers[row]) CellPlayers[row]->SetActive(true);
      if (AvatarsImage[row]) AvatarsImage[row]->picture = player->avatar;
      if (lblNames[row]) lblNames[row]->text = player->name;
      // One who left has no place in the ranking.
      if (lblPlaces[row]) lblPlaces[row]->text = left ? "\u2013" : kPlaces[row];
      // Set both ways, so a mark from an earlier result is cleared when the row is used again.
      if (leftMarks[row]) leftMarks[row]->SetActive(left);
      ++row;
    }
  }
  // Shown last, once every row holds the new result.
  if (thisView) thisView->Show();
}

void GameFinishWindowController::BtnHomePressed() {
  AudioManager::Instance().OnButtonClick();
  auto& ui = UIManager::Instance();
  // The menu comes up before the game and this window are hidden, so there is a view on screen
  // throughout.
  if (ui.viewMainMenu) ui.viewMainMenu->Show();
  AdsManager::Instance().ShowAds();
  if (ui.viewGame) ui.viewGame->Hide();
  if (thisView) thisView->Hide();
}

// Starts the next game as if the player had pressed the button on the main menu, so the menu's own
// steps for each game type apply. If the menu view has no controller, the player simply ends up on
// the menu.
void GameFinishWindowController::BtnReplayPressed() {
  auto& ui = UIManager::Instance();
  if (ui.viewMainMenu) {
    ui.viewMainMenu->Show();
    if (auto* menu = ui.viewMainMenu->sceneObject().GetComponent<MainMenuViewController>()) {
      switch (GameManager::Instance().type) {
        case MyGameType::OnlineRandom:
          menu->BtnOnlineRandomGamePressed();
          break;
        case MyGameType::VsComputer:
          menu->BtnPlayWithComputerPressed();
          break;
        case MyGameType::PassNPlay:
          menu->BtnPassAndPlayPressed();
          break;
        case MyGameType::Private:
          menu->BtnPrivateRoomPressed();
          break;
      }
    }
  }
  AdsManager::Instance().ShowAds();
  if (ui.viewGame) ui.viewGame->Hide();
  if (thisView) thisView->Hide();
}

void GameFinishWindowController::BtnSharePressed() {
  auto* sheet = app().Get<platform::IShareSheet>();
  if (!sheet) {
    engine::LogError("No share sheet on this device");
    return;
  }
  platform::ShareRequest request;
  request.text = GameConfig::Instance().ShareScreenShotText();
  // The share button was the last touch.
  request.anchorX = kScreenCentre.x + kShareButton.x;
  // The button's offset from the panel's middle becomes a screen point: 360 + 250 and 640 - 365
  // give 610, 275.
  request.anchorY = kScreenCentre.y + kShareButton.y;
  // Holds copies of the request and the sheet pointer, because the capture may answer after this
  // method has returned. The sheet itself is not copied and has to exist until then.
  const auto share = [sheet, request](std::vector<uint8_t> png) {
    platform::ShareRequest withPicture = request;
    withPicture.png = std::move(png);
    sheet->Share(withPicture, [](platform::ShareResult result) {
      engine::LogInfo(std::string("Finish window share: ") + platform::ToString(result));
    });
  };
  auto* capture = app().Get<platform::IScreenCapture>();
  if (!capture) {
    engine::LogInfo("No screen picture on this device; sharing the text alone");
    // An empty picture makes this a share of text alone.
    return share({});
  }
  engine::Ref<GameFinishWindowController> self(this);
  // If the window has gone by the time the picture arrives, nothing is shared.
  capture->CaptureScreen([self, share](std::vector<uint8_t> png) {
    if (self) share(std::move(png));
  });
}

int GameFinishWindowController::shownRows() const {
  int rows = 0;
  // Each test counts as 0 or 1; a row that is not set adds nothing.
  for (auto& row : CellPlayers) rows += row && row->activeSelf();
  return rows;
}

// The range is tested before the arrays are indexed, so a row number outside it gives false. A
// hidden row gives false too, whatever its mark says.
bool GameFinishWindowController::rowMarkedLeft(int row) const {
  return row >= 0 && row < kRows && CellPlayers[row] && CellPlayers[row]->activeSelf() &&
         leftMarks[row] && leftMarks[row]->activeSelf();
}

GameFinishWindowController& BuildGameFinishWindow(SceneObject& parent) {
  SceneObject& root = parent.CreateChild("GameOver");
  root.size = {720, 1280};
  // Together with the nearly opaque dark colour this covers the screen and keeps touches from the
  // views beneath.
  root.blocksInput = true;
  root.color = {0.05f, 0.05f, 0.1f, 0.85f};
  root.AddComponent<engine::Image>();
  auto& view = root.AddComponent<engine::View>("viewGameOver");
  auto& window = root.AddComponent<GameFinishWindowController>();
  window.thisView = &view;

  SceneObject& panel = style::AddBox(root, "Panel", {}, {620, 870}, style::kCard, 30);
  style::AddText(panel, "Title", {0, -365}, {560, 70}, "Game Over", 48, style::kInk, true);
  for (int row = 0; row < GameFinishWindowController::kRows; ++row) {
    // Rows are 96 high at a step of 110, so four of them are centred at -215, -105, 5 and 115 with
    // 14 between.
    SceneObject& cell = style::AddBox(panel, "Row" + std::to_string(row), {0, -215.f + 110.f * row},
                                      {560, 96}, row == 0 ? 0xFFE08A : style::kWhite, 18);
    window.lblPlaces[row] =
        &style::AddText(cell, "Place", {-230, 0}, {80, 60}, kPlaces[row], 30, style::kInk, true);
    auto& image = *style::AddBox(cell, "Avatar", {-140, 0}, {76, 76}, style::kWhite, -1)
                       .GetComponent<engine::Image>();
    image.preserveAspect = true;
    // Clear of the "Left" mark; a long name ends in "…".
    engine::Label& name = style::AddText(cell, "Name", {52, 0}, {264, 60}, "", 32, style::kInk,
                                         false, engine::TextAlign::Left);
    // One line only: the label spans x from -80 to 184, and the mark starts at 203.
    name.wrap = false;
    name.ellipsize = true;
    window.lblNames[row] = &name;
    SceneObject& left = style::AddBox(cell, "Left", {238, 0}, {70, 40}, 0x5A5F73, 12);
    style::AddText(left, "Label", {}, left.size, "Left", style::kSmallSize, style::kWhite, true);
    left.SetActive(false);
    window.leftMarks[row] = &left;
    // Rows stay hidden until showWindow has a player for them.
    cell.SetActive(false);
    window.CellPlayers[row] = &cell;
    window.AvatarsImage[row] = &image;
  }

  SceneObject& prizes = style::AddObject(panel, "Prizes", {0, 240}, {560, 80});
  for (int place = 0; place < 2; ++place) {
    // For the first prize the coin is centred at -230 and ends at -213; the amount's box starts at
    // -205.
    const float x = place == 0 ? -140.f : 140.f;
    style::AddText(prizes, std::string("Caption") + kPlaces[place], {x, -22}, {240, 36},
                   std::string(kPlaces[place]) + " prize", style::kSmallSize, style::kMuted, true);
    // The amount starts right of its coin.
    style::AddCoinIcon(prizes, {x - 90, 18}, 34);
    engine::Label& amount =
        style::AddText(prizes, "Prize" + std::to_string(place + 1), {x + 25, 18}, {180, 44}, "0",
                       30, style::kInk, true, engine::TextAlign::Left);
    amount.wrap = false;
    window.lblPrizeCoin[place] = &amount;
  }
  prizes.SetActive(false);
  window.prizeRow = &prizes;

  // The three button callbacks share this Ref and test it, so a click after the window has gone
  // does nothing.
  engine::Ref<GameFinishWindowController> self(&window);
  // Well below the prizes.
  style::AddPillButton(panel, "BtnHome", {-140, 365}, {250, 90}, "Home", style::kSky)
      .onClick.AddListener([self] {
        if (self) self->BtnHomePressed();
      });
  style::AddPillButton(panel, "BtnReplay", {140, 365}, {250, 90}, "Play Again", style::kGreen)
      .onClick.AddListener([self] {
        if (self) self->BtnReplayPressed();
      });
  style::AddRoundButton(panel, "BtnShare", kShareButton, 76, "\u2197", style::kOrange)
      .onClick.AddListener([self] {
        if (self) self->BtnSharePressed();
      });

  // Makes the view reachable for the code that goes through UIManager.
  UIManager::Instance().viewGameOver = &view;
  return window;
}

}  // namespace zelmora
