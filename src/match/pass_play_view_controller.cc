#include "match/pass_play_view_controller.h"

#include <string>

#include "audio/audio_manager.h"
#include "core/game_manager.h"
#include "engine/app_context.h"
#include "engine/scene_builder.h"
#include "engine/views.h"
// Only the online manager's roomOwner field is touched; none of its code runs here.
#include "online/online_manager.h"
#include "progress/avatar_db.h"
#include "screens/ui_manager.h"

namespace zelmora {

using engine::Color;
using engine::SceneObject;
using engine::Vec2;

void PassPlayViewController::OnViewEnable() {
  isInitDone = false;
  auto& audio = AudioManager::Instance();
  audio.PlaySFX(audio.clipSceneTransition, 1);
  for (size_t i = 0; i < inputFieldPlayersName.size(); ++i)
    if (inputFieldPlayersName[i])
      inputFieldPlayersName[i]->SetText("Player " + std::to_string(i + 1));
  BtnUpdateUIForPlayers(2);
  SetGameModeToClassic();
  isInitDone = true;
}

void PassPlayViewController::BtnUpdateUIForPlayers(int playerNo) {
  playerNoSelected = playerNo;
  for (size_t i = 0; i < inputFieldPlayersName.size(); ++i)
    if (inputFieldPlayersName[i])
      inputFieldPlayersName[i]->sceneObject().SetActive(static_cast<int>(i) < playerNo);
  if (isInitDone) AudioManager::Instance().OnButtonClick();
}

void PassPlayViewController::SetGameModeToClassic() {
  SelectMode(false);
}

void PassPlayViewController::SetGameModeToMini() {
  SelectMode(true);
}

void PassPlayViewController::SelectMode(bool mini) {
  if (gameModeClassicSelected) gameModeClassicSelected->SetActive(!mini);
  if (gameModeMiniSelected) gameModeMiniSelected->SetActive(mini);
  GameManager::Instance().mode = mini ? MyGameMode::Mini : MyGameMode::Classic;
  if (isInitDone) AudioManager::Instance().OnButtonClick();
}

void PassPlayViewController::StartGame() {
  AudioManager::Instance().OnGameStart();
  auto& manager = GameManager::Instance();
  manager.type = MyGameType::PassNPlay;
  manager.requiredPlayers = playerNoSelected;
  manager.currentPlayersCount = playerNoSelected;
  manager.opponentsAvatars.clear();
  manager.opponentsIDs.clear();
  manager.opponentsNames.clear();
  for (int i = 0; i < playerNoSelected; ++i) {
    manager.opponentsAvatars.push_back(AvatarDB::Instance().GetRandomAvatar());
    manager.opponentsIDs.push_back("_HUM" + std::to_string(i));
    const auto& input = i < static_cast<int>(inputFieldPlayersName.size())
                            ? inputFieldPlayersName[i]
                            : engine::Ref<engine::InputField>();
    manager.opponentsNames.push_back(input ? input->text() : std::string());
  }
  manager.roomOwner = true;
  if (manager.onlineManager) manager.onlineManager->roomOwner = true;
  manager.firstPlayerInGame = 0;
  auto& ui = UIManager::Instance();
  if (ui.viewGame) ui.viewGame->Show();
  if (ui.viewPassPlay) ui.viewPassPlay->Hide();
}

namespace {

SceneObject& Box(SceneObject& parent, const std::string& name, Vec2 at, Vec2 size, Color color) {
  return engine::AddShape(parent, name, at, size, color, engine::Shape::RoundedRectangle);
}

template <class Fn>
SceneObject& ButtonBox(SceneObject& parent, const std::string& name, Vec2 at, Vec2 size,
                       const std::string& text, Color color, Fn onClick) {
  SceneObject& object = Box(parent, name, at, size, color);
  engine::AddText(object, "Label", {}, size, text, 32, Color{1, 1, 1, 1}).bold = true;
  object.AddComponent<engine::Button>().onClick.AddListener(std::move(onClick));
  return object;
}

}  // namespace

PassPlayViewController& BuildPassPlaySetupView(SceneObject& parent) {
  const Color kPanel = Color::FromRgb(0xf4efe4);
  const Color kChoice = Color::FromRgb(0x3b7dd8);
  const Color kMark = Color::FromRgb(0xe3c23b);
  SceneObject& root = parent.CreateChild("PassPlay");
  root.size = {720, 1280};
  root.color = Color::FromRgb(0x1f3a5a);
  root.AddComponent<engine::Image>();
  auto& view = root.AddComponent<engine::View>("viewPassPlay");
  auto& screen = root.AddComponent<PassPlayViewController>();
  engine::Ref<PassPlayViewController> self(&screen);

  engine::AddText(root, "Title", {0, -520}, {600, 80}, "Pass & Play", 52, Color{1, 1, 1, 1}).bold =
      true;

  SceneObject& panel = Box(root, "Panel", {0, 20}, {640, 900}, kPanel);
  for (int count = 2; count <= 4; ++count) {
    ButtonBox(panel, "Players" + std::to_string(count), {-200.f + 200.f * (count - 2), -360},
              {180, 80}, std::to_string(count) + " Players", kChoice, [self, count] {
                if (self) self->BtnUpdateUIForPlayers(count);
              });
  }
  for (int i = 0; i < 4; ++i) {
    SceneObject& field = Box(panel, "PlayerName" + std::to_string(i), {0, -230.f + 100.f * i},
                             {520, 76}, Color{1, 1, 1, 1});
    auto& input = field.AddComponent<engine::InputField>();
    input.placeholder = "Player " + std::to_string(i + 1);
    input.characterLimit = 16;
    screen.inputFieldPlayersName[i] = &input;
  }
  for (const bool mini : {false, true}) {
    const std::string mode = mini ? "Mini" : "Classic";
    SceneObject& button = ButtonBox(
        panel, "Btn" + mode, {mini ? 140.f : -140.f, 200}, {240, 90}, mode, kChoice, [self, mini] {
          if (!self) return;
          mini ? self->SetGameModeToMini() : self->SetGameModeToClassic();
        });
    SceneObject& mark = Box(button, mode + "Selected", {0, 58}, {200, 10}, kMark);
    (mini ? screen.gameModeMiniSelected : screen.gameModeClassicSelected) = &mark;
  }
  ButtonBox(panel, "BtnStart", {0, 350}, {320, 100}, "Start", Color::FromRgb(0x3bab5a), [self] {
    if (self) self->StartGame();
  });

  UIManager::Instance().viewPassPlay = &view;
  return screen;
}

}  // namespace zelmora
