/*
 * Carries a local match's set-up from the stored preferences through the controls into
 * GameManager. The count is held in playerNoSelected, but the mode has no field here: SelectMode
 * writes it straight to GameManager, and RememberChoices reads it back from there. OnViewEnable
 * restores through the same two methods that the buttons reach, with isInitDone false so that they
 * stay silent. BtnBackPressed and StartGame both save before they hide the screen.
 * BuildPassPlaySetupView creates the controls and ties them to these methods.
 */
#include "match/pass_play_view_controller.h"

#include <string>

#include "audio/audio_manager.h"
#include "board/board_art.h"
#include "core/config/game_config.h"
#include "core/game_manager.h"
#include "engine/app_context.h"
#include "engine/input.h"
#include "engine/preferences.h"
#include "engine/views.h"
#include "progress/avatar_db.h"
#include "screens/screen_style.h"
#include "screens/ui_manager.h"

namespace zelmora {

using engine::SceneObject;
using engine::Vec2;

void PassPlayViewController::Update() {
  if (app().input().GetBackKeyDown()) BtnBackPressed();
}

void PassPlayViewController::BtnBackPressed() {
  AudioManager::Instance().OnButtonClick();
  // Typed names live only in the input fields until this call, so it comes before the hide.
  RememberChoices();
  if (auto* view = sceneObject().GetComponent<engine::View>()) view->Hide();
}

void PassPlayViewController::OnViewEnable() {
  // Cleared on every visit, not just the first: the flag is still true from the last one, and the
  // restore below would play two clicks.
  isInitDone = false;
  auto& audio = AudioManager::Instance();
  audio.PlaySFX(audio.clipSceneTransition, 1);
  const engine::Preferences& prefs = app().prefs();
  for (size_t i = 0; i < inputFieldPlayersName.size(); ++i)
    if (inputFieldPlayersName[i])
      inputFieldPlayersName[i]->SetText(prefs.GetString(kNamePrefKeyPrefix + std::to_string(i),
                                                        "Player " + std::to_string(i + 1)));
  // A stored count outside 2 … 4 (a broken file) gives the default.
  const int players = prefs.GetInt(kPlayersPrefKey, 2);
  // The count later sets requiredPlayers and the length of the seat lists, so a bad stored value
  // has to stop here. A stored 7 becomes 2.
  BtnUpdateUIForPlayers(players >= 2 && players <= 4 ? players : 2);
  // Any stored value but 1 gives Classic. This also replaces whatever mode GameManager held before
  // the visit.
  SelectMode(prefs.GetInt(kMiniPrefKey, 0) == 1);
  isInitDone = true;
}

void PassPlayViewController::RememberChoices() {
  engine::Preferences& prefs = app().prefs();
  // Hidden inputs are saved too, so a fourth name survives a match played by two.
  for (size_t i = 0; i < inputFieldPlayersName.size(); ++i)
    if (inputFieldPlayersName[i])
      prefs.SetString(kNamePrefKeyPrefix + std::to_string(i), inputFieldPlayersName[i]->text());
  prefs.SetInt(kPlayersPrefKey, playerNoSelected);
  prefs.SetInt(kMiniPrefKey, GameManager::Instance().mode == MyGameMode::Mini ? 1 : 0);
  prefs.Save();
}

// Takes the count unchecked; the callers here pass 2 to 4. With 3, inputs 0 to 2 show and the mark
// at index 1 lights up, since 1 + 2 == 3. Inputs that get hidden keep their text.
void PassPlayViewController::BtnUpdateUIForPlayers(int playerNo) {
  playerNoSelected = playerNo;
  for (size_t i = 0; i < inputFieldPlayersName.size(); ++i)
    if (inputFieldPlayersName[i])
      inputFieldPlayersName[i]->sceneObject().SetActive(static_cast<int>(i) < playerNo);
  for (size_t i = 0; i < playerCountSelected.size(); ++i)
    if (playerCountSelected[i])
      playerCountSelected[i]->SetActive(static_cast<int>(i) + 2 == playerNo);
  // The colours the board gives the seats: two players sit diagonally.
  for (int seat = 0; seat < static_cast<int>(seatColorMarks.size()); ++seat) {
    if (!seatColorMarks[seat]) continue;
    seatColorMarks[seat]->SetActive(seat < playerNo);
    // Only seat 1 changes colour with the count: it takes layout seat 2 in a match of two and
    // layout seat 1 otherwise. This has to agree with the seat layout the board uses, or a name
    // would stand beside the wrong colour.
    const int layoutSeat = playerNo == 2 && seat == 1 ? 2 : seat;
    seatColorMarks[seat]->color =
        SeatColor(GameConfig::LayoutSeatColor(MyGameColor::Blue, layoutSeat));
  }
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
  // Takes effect at the tap, not at the start of the match, so the mode stays changed after going
  // back as well.
  GameManager::Instance().mode = mini ? MyGameMode::Mini : MyGameMode::Classic;
  if (isInitDone) AudioManager::Instance().OnButtonClick();
}

void PassPlayViewController::StartGame() {
  AudioManager::Instance().OnGameStart();
  RememberChoices();
  auto& manager = GameManager::Instance();
  manager.type = MyGameType::PassNPlay;
  manager.requiredPlayers = playerNoSelected;
  manager.currentPlayersCount = playerNoSelected;
  // The lists are appended to below, so seats of an earlier match would otherwise stay in front.
  // Index i means the same seat in all three.
  manager.opponentsAvatars.clear();
  manager.opponentsIDs.clear();
  manager.opponentsNames.clear();
  for (int i = 0; i < playerNoSelected; ++i) {
    manager.opponentsAvatars.push_back(AvatarDB::Instance().GetRandomAvatar());
    manager.opponentsIDs.push_back("_HUM" + std::to_string(i));
    // The branches differ in value category, so the result is a temporary Ref that the const
    // reference keeps alive for the line below. An index past the inputs gives an empty Ref and
    // thus an empty name.
    const auto& input = i < static_cast<int>(inputFieldPlayersName.size())
                            ? inputFieldPlayersName[i]
                            : engine::Ref<engine::InputField>();
    manager.opponentsNames.push_back(input ? input->text() : std::string());
  }
  manager.roomOwner = true;
  manager.firstPlayerInGame = 0;
  auto& ui = UIManager::Instance();
  // Shown only after the seat lists, count and mode are set, because the match view builds its
  // board from them.
  if (ui.viewGame) ui.viewGame->Show();
  if (ui.viewPassPlay) ui.viewPassPlay->Hide();
}

namespace {

// A caption above a group of choices on a card.
void Caption(SceneObject& panel, const std::string& name, float y, const std::string& text) {
  style::AddText(panel, name, {0, y}, {560, 40}, text, style::kSmallSize, style::kMuted, true);
}

// Besides returning the button, fills `mark`, the controller's own reference, through which the
// selection is shown later. For a 186 x 76 button the mark sits at {81, -32}, as y grows
// downwards.
engine::Button& Choice(SceneObject& panel, const std::string& name, Vec2 at, Vec2 size,
                       const std::string& text, engine::Ref<engine::SceneObject>& mark,
                       std::function<void()> onClick, float fontSize = style::kButtonSize) {
  engine::Button& button = style::AddPillButton(panel, name, at, size, text, style::kSky, fontSize);
  button.onClick.AddListener(std::move(onClick));
  // On the top edge at the right end, clear of the caption.
  mark = &style::AddCheckMark(button.sceneObject(), name + "Selected",
                              {size.x / 2 - 12, -size.y / 2 + 6});
  return button;
}

}  // namespace

PassPlayViewController& BuildPassPlaySetupView(SceneObject& parent) {
  SceneObject& root = style::AddScreen(parent, "PassPlay");
  auto& view = root.AddComponent<engine::View>("viewPassPlay");
  auto& screen = root.AddComponent<PassPlayViewController>();
  // The button callbacks hold this Ref and test it before use, instead of capturing the bare
  // reference.
  engine::Ref<PassPlayViewController> self(&screen);
  SceneObject& bar = style::AddTopBar(root, "Pass & Play", true);
  bar.Find("BtnBack")->GetComponent<engine::Button>()->onClick.AddListener([self] {
    if (self) self->BtnBackPressed();
  });

  // The cards first, the controls over them: every control is a direct
  // child of the panel, where the simulator and the tests look for it.
  SceneObject& panel = style::AddObject(root, "Panel", {0, 40}, {640, 1100});
  style::AddCard(panel, "PlayersCard", {0, -395}, {628, 168});
  style::AddCard(panel, "NamesCard", {0, -88}, {628, 392});
  style::AddCard(panel, "ModeCard", {0, 216}, {628, 168});

  Caption(panel, "PlayersCaption", -452, "Players");
  for (int count = 2; count <= 4; ++count) {
    // Counts 2, 3 and 4 land at x -205, 0 and 205, which leaves 19 between buttons 186 wide. Their
    // marks go to indices 0 to 2, the order BtnUpdateUIForPlayers expects.
    Choice(
        panel, "Players" + std::to_string(count), {-205.f + 205.f * (count - 2), -388}, {186, 76},
        std::to_string(count) + " Players", screen.playerCountSelected[count - 2],
        [self, count] {
          if (self) self->BtnUpdateUIForPlayers(count);
        },
        style::kBodySize);
  }

  Caption(panel, "NamesCaption", -255, "Names");
  for (int i = 0; i < 4; ++i) {
    // Rows at -188, -106, -24 and 58; fields 66 high leave 16 between them.
    const float y = -188.f + 82.f * i;
    // White is only a start value; BtnUpdateUIForPlayers sets the seat's colour when the view
    // opens.
    screen.seatColorMarks[i] =
        &style::AddBox(panel, "Seat" + std::to_string(i), {-250, y}, {46, 46}, style::kWhite, -1);
    SceneObject& field = style::AddBox(panel, "PlayerName" + std::to_string(i), {40, y}, {460, 66},
                                       style::kWhite, 14);
    auto& input = field.AddComponent<engine::InputField>();
    input.placeholder = "Player " + std::to_string(i + 1);
    input.characterLimit = 16;
    screen.inputFieldPlayersName[i] = &input;
  }

  Caption(panel, "ModeCaption", 159, "Mode");
  for (const bool mini : {false, true}) {
    const std::string mode = mini ? "Mini" : "Classic";
    Choice(panel, "Btn" + mode, {mini ? 150.f : -150.f, 224}, {260, 76}, mode,
           mini ? screen.gameModeMiniSelected : screen.gameModeClassicSelected, [self, mini] {
             if (!self) return;
             mini ? self->SetGameModeToMini() : self->SetGameModeToClassic();
           });
  }

  style::AddPillButton(panel, "BtnStart", {0, 400}, {420, 110}, "START", style::kGreen,
                       style::kTitleSize)
      .onClick.AddListener([self] {
        if (self) self->StartGame();
      });

  // StartGame hides the screen through this pointer.
  UIManager::Instance().viewPassPlay = &view;
  return screen;
}

}  // namespace zelmora
