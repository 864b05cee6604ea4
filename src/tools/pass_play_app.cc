/*
 * Assembles the pass-and-play scene and registers the menu and match views with UIManager, through
 * which the views find one another. The menu's tap handler looks up the set-up view when tapped,
 * not when built, so the menu can be built first. The two boards are handed to the match host as
 * functions rather than built here.
 */
#include "tools/pass_play_app.h"

#include "audio/audio_manager.h"
#include "audio/default_clips.h"
#include "engine/scene_builder.h"
#include "engine/ui.h"
#include "engine/views.h"
#include "match/pass_play_board.h"
#include "match/pass_play_view_controller.h"
#include "screens/game_finish_window_controller.h"
#include "screens/game_ui_view_controller.h"
#include "screens/ui_manager.h"

namespace zelmora {

using engine::Color;
using engine::SceneObject;

namespace {

void BuildMainMenu(SceneObject& scene) {
  SceneObject& root = scene.CreateChild("MainMenu");
  root.size = {720, 1280};
  root.color = Color::FromRgb(0x1f3a5a);
  root.AddComponent<engine::Image>();
  // Of the two views made in this namespace only this one passes true, which goes with the menu
  // being the view shown at the start.
  auto& view = root.AddComponent<engine::View>("viewMainMenu", true);
  UIManager::Instance().viewMainMenu = &view;

  engine::AddText(root, "Title", {0, -300}, {600, 120}, "Zelmora", 80, Color{1, 1, 1, 1}).bold =
      true;
  SceneObject& button = engine::AddShape(root, "BtnPassPlay", {}, {360, 110},
                                         Color::FromRgb(0x3bab5a), engine::Shape::RoundedRectangle);
  engine::AddText(button, "Label", {}, button.size, "Pass & Play", 40, Color{1, 1, 1, 1}).bold =
      true;
  button.AddComponent<engine::Button>().onClick.AddListener([] {
    auto& ui = UIManager::Instance();
    AudioManager::Instance().OnButtonClick();
    // A view that is not registered is skipped, so the tap still plays its sound.
    if (ui.viewPassPlay) ui.viewPassPlay->Show();
    if (ui.viewMainMenu) ui.viewMainMenu->Hide();
  });
}

void BuildMatchView(SceneObject& scene) {
  SceneObject& root = scene.CreateChild("Game");
  root.size = {720, 1280};
  auto& view = root.AddComponent<engine::View>("viewGame");
  auto& host = root.AddComponent<GameUIViewController>();
  host.thisView = &view;
  // Each template builds a board under the parent it is given and returns the board's object. The
  // two differ only in the mode passed on.
  host.prfGameViewPassPlayClassic = [](SceneObject& parent) -> SceneObject& {
    return BuildPassPlayBoard(parent, MyGameMode::Classic);
  };
  host.prfGameViewPassPlayMini = [](SceneObject& parent) -> SceneObject& {
    return BuildPassPlayBoard(parent, MyGameMode::Mini);
  };
  UIManager::Instance().viewGame = &view;
}

}  // namespace

void BuildPassPlayApp(SceneObject& scene) {
  SetDefaultClips(AudioManager::Instance());
  BuildMainMenu(scene);
  BuildPassPlaySetupView(scene);
  BuildMatchView(scene);
  BuildGameFinishWindow(scene);
}

}  // namespace zelmora
