#include "screens/game_finish_window_controller.h"

#include <string>

#include "ads/ads_manager.h"
#include "audio/audio_manager.h"
#include "engine/app_context.h"
#include "engine/scene_builder.h"
#include "platform/room_service.h"
#include "progress/experience_award.h"
#include "screens/ui_manager.h"

namespace zelmora {

using engine::SceneObject;

void GameFinishWindowController::showWindow(
    const std::vector<std::shared_ptr<PlayerObject>>& playersFinished,
    const std::vector<std::shared_ptr<PlayerObject>>& otherPlayers, int firstPlacePrize,
    int secondPlacePrize) {
  for (auto& row : CellPlayers)
    if (row) row->SetActive(false);
  if (lblPrizeCoin[0]) lblPrizeCoin[0]->text = std::to_string(firstPlacePrize);
  if (lblPrizeCoin[1]) lblPrizeCoin[1]->text = std::to_string(secondPlacePrize);

  // The local player's room nickname; none outside the room service.
  std::string nickname;
  if (auto* rooms = app().Get<platform::RoomService>()) nickname = rooms->Nickname();
  const bool won =
      !playersFinished.empty() && !nickname.empty() && playersFinished.front()->id == nickname;
  if (auto* award = app().Get<IExperienceAward>()) {
    if (won)
      award->AddOnGameWin();
    else
      award->AddOnGameRunnerUp();
  }

  size_t row = 0;
  for (const auto& list : {playersFinished, otherPlayers}) {
    for (const auto& player : list) {
      if (row >= CellPlayers.size()) break;
      if (CellPlayers[row]) CellPlayers[row]->SetActive(true);
      if (AvatarsImage[row]) AvatarsImage[row]->picture = player->avatar;
      if (lblNames[row]) lblNames[row]->text = player->name;
      ++row;
    }
  }
  if (thisView) thisView->Show();
}

void GameFinishWindowController::BtnHomePressed() {
  AudioManager::Instance().OnButtonClick();
  auto& ui = UIManager::Instance();
  if (ui.viewMainMenu) ui.viewMainMenu->Show();
  AdsManager::Instance().ShowAds();
  if (ui.viewGame) ui.viewGame->Hide();
  if (thisView) thisView->Hide();
}

int GameFinishWindowController::shownRows() const {
  int rows = 0;
  for (auto& row : CellPlayers) rows += row && row->activeSelf();
  return rows;
}

GameFinishWindowController& BuildGameFinishWindow(SceneObject& parent) {
  static constexpr const char* kPlaces[] = {"1st", "2nd", "3rd", "4th"};
  SceneObject& root = parent.CreateChild("GameOver");
  root.size = {720, 1280};
  root.blocksInput = true;
  root.color = {0.05f, 0.05f, 0.1f, 0.85f};
  root.AddComponent<engine::Image>();
  auto& view = root.AddComponent<engine::View>("viewGameOver");
  auto& window = root.AddComponent<GameFinishWindowController>();
  window.thisView = &view;

  SceneObject& panel =
      engine::AddShape(root, "Panel", {}, {620, 760}, engine::Color::FromRgb(0xf4efe4),
                       engine::Shape::RoundedRectangle);
  engine::AddText(panel, "Title", {0, -320}, {560, 70}, "Game Over", 48).bold = true;
  for (int row = 0; row < GameFinishWindowController::kRows; ++row) {
    SceneObject& cell = engine::AddShape(
        panel, "Row" + std::to_string(row), {0, -200.f + 110.f * row}, {560, 96},
        engine::Color::FromRgb(row == 0 ? 0xffe08a : 0xffffff), engine::Shape::RoundedRectangle);
    engine::AddText(cell, "Place", {-230, 0}, {80, 60}, kPlaces[row], 30).bold = true;
    auto& image = *engine::AddShape(cell, "Avatar", {-140, 0}, {76, 76}, engine::Color{1, 1, 1, 1},
                                    engine::Shape::Circle)
                       .GetComponent<engine::Image>();
    image.preserveAspect = true;
    engine::Label& name = engine::AddText(cell, "Name", {90, 0}, {340, 60}, "", 32);
    name.align = engine::TextAlign::Left;
    cell.SetActive(false);
    window.CellPlayers[row] = &cell;
    window.AvatarsImage[row] = &image;
    window.lblNames[row] = &name;
  }
  window.lblPrizeCoin[0] = &engine::AddText(panel, "Prize1", {-130, 250}, {240, 50}, "0", 30);
  window.lblPrizeCoin[1] = &engine::AddText(panel, "Prize2", {130, 250}, {240, 50}, "0", 30);

  SceneObject& home =
      engine::AddShape(panel, "BtnHome", {0, 330}, {260, 84}, engine::Color::FromRgb(0x3bab5a),
                       engine::Shape::RoundedRectangle);
  engine::AddText(home, "Label", {}, {260, 84}, "Home", 36).bold = true;
  engine::Ref<GameFinishWindowController> self(&window);
  home.AddComponent<engine::Button>().onClick.AddListener([self] {
    if (self) self->BtnHomePressed();
  });

  UIManager::Instance().viewGameOver = &view;
  return window;
}

}  // namespace zelmora
