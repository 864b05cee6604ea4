#pragma once
// The pass-and-play set-up screen (the view "viewPassPlay"): the number of
// players (2 to 4), their names beside the colours they will play, and the
// mode. Starting fills GameManager's seat lists and opens the match view,
// which builds the board. The back button and the back key close it. The
// names, the count and the mode are kept in the stored preferences when the
// screen is left, so the next visit (also Play Again) starts from them.

#include <array>

#include "engine/component.h"
#include "engine/ref.h"
#include "engine/scene_object.h"
#include "engine/ui.h"
#include "platform/view_manager.h"

namespace zelmora {

class PassPlayViewController : public engine::Component, public platform::IViewEvents {
 public:
  // Scene data.
  std::array<engine::Ref<engine::InputField>, 4> inputFieldPlayersName;
  engine::Ref<engine::SceneObject> gameModeClassicSelected;
  engine::Ref<engine::SceneObject> gameModeMiniSelected;
  // The marks of the 2, 3 and 4 player choices.
  std::array<engine::Ref<engine::SceneObject>, 3> playerCountSelected;
  // Beside each name, the colour that seat plays.
  std::array<engine::Ref<engine::SceneObject>, 4> seatColorMarks;

  int playerNoSelected = 2;
  bool isInitDone = false;

  // Stored preferences of the last set-up: the names "PassPlayName0" …
  // "PassPlayName3" (text, possibly empty), the count and the mode (1: Mini).
  static constexpr const char* kNamePrefKeyPrefix = "PassPlayName";
  static constexpr const char* kPlayersPrefKey = "PassPlayPlayers";
  static constexpr const char* kMiniPrefKey = "PassPlayMini";

  void Awake() override { RequestUpdates(); }
  // The back key closes the screen.
  void Update() override;

  // Transition sound, then the names, count and mode of the last set-up;
  // on a first visit "Player 1" … "Player 4", 2 players and Classic.
  void OnViewEnable() override;
  // Shows the first `playerNo` name inputs with their seat colours and marks
  // the choice; a click sound once set up.
  void BtnUpdateUIForPlayers(int playerNo);
  // Click sound; the choices are kept and the screen hides (the main menu
  // is beneath it).
  void BtnBackPressed();
  void SetGameModeToClassic();
  void SetGameModeToMini();
  // Keeps the choices, fills the seat lists from the chosen count and the
  // names as typed, then shows the match view and hides this one.
  void StartGame();

 private:
  void SelectMode(bool mini);
  void RememberChoices();
};

// Builds the set-up view under `parent` (hidden) and registers it as
// UIManager.viewPassPlay. Buttons under "Panel": "Players2" … "Players4",
// "BtnClassic", "BtnMini", "BtnStart"; inputs "PlayerName0" …
// "PlayerName3"; the back button "TopBar/BtnBack".
PassPlayViewController& BuildPassPlaySetupView(engine::SceneObject& parent);

}  // namespace zelmora
