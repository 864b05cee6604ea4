/*
 * Turns key presses into presses of the buttons already on the board. Each frame reads the keys
 * first and searches the scene only when one went down, then rolls, moves or does both on the
 * board that is open. Disabled or hidden buttons are passed over, so the state of the buttons
 * decides what a key may do.
 */
#include "app/keyboard_play.h"

#include <algorithm>
#include <vector>

#include "board/dice_controller.h"
#include "board/pawn_controller.h"
#include "engine/app_context.h"
#include "engine/input.h"
#include "engine/ui.h"
#include "engine/views.h"
#include "match/pass_play_gui_controller.h"
#include "screens/ui_manager.h"

namespace zelmora {

namespace {

bool Pressable(engine::Button* button) {
  return button && button->interactable && button->isActiveAndEnabled();
}

}  // namespace

engine::SceneObject* KeyboardPlay::Board() {
  UIManager& ui = UIManager::Instance();
  const auto shown = [](const engine::Ref<engine::View>& view) {
    return view && view->isShown() && view->sceneObject().activeInHierarchy();
  };
  // A popup or the finish window takes the keys' place.
  if (!shown(ui.viewGame) || shown(ui.viewGameOver) || !app().views().OpenPopups().empty())
    return nullptr;
  if (auto* pass = ui.viewGame->sceneObject().GetComponentInChildren<PassPlayGUIController>())
    if (pass->FinishWindowActive) return nullptr;
  return &ui.viewGame->sceneObject();
}

void KeyboardPlay::Update() {
  engine::Input& input = app().input();
  const bool roll = input.GetKeyDown(kRollKey);
  int nth = -1;
  // With several digits down in one frame the highest wins: 1 and 3 together leave nth at 2.
  for (int k = 0; k < 4; ++k)
    if (input.GetKeyDown(kFirstPawnKey + k)) nth = k;
  if (!roll && nth < 0) return;
  engine::SceneObject* board = Board();
  if (!board) return;
  if (roll) Roll(*board);
  if (nth >= 0) Move(*board, nth);
}

bool KeyboardPlay::Roll(engine::SceneObject& board) {
  std::vector<DiceController*> dice;
  board.GetComponentsInChildren(dice);
  for (DiceController* die : dice) {
    engine::Button* button = die->sceneObject().GetComponentInChildren<engine::Button>();
    if (Pressable(button)) return button->Press();
  }
  return false;
}

bool KeyboardPlay::Move(engine::SceneObject& board, int nth) {
  std::vector<PawnController*> pawns;
  board.GetComponentsInChildren(pawns);
  // Pass and play: the seat whose turn it is; other boards leave only the
  // local player's pawns tappable.
  int seat = -1;
  if (auto* pass = board.GetComponentInChildren<PassPlayGUIController>())
    seat = pass->currentPlayerIndex();
  // Stable, so pawns of one seat keep their order in the scene and a digit's meaning does not
  // shift between presses.
  std::stable_sort(pawns.begin(), pawns.end(),
                   [](const PawnController* a, const PawnController* b) {
                     return a->playerIndex < b->playerIndex;
                   });
  for (PawnController* pawn : pawns) {
    // A seat of -1, when no pass-and-play controller is found, turns this filter off.
    if (seat >= 0 && pawn->playerIndex != seat) continue;
    if (!pawn->sceneObject().activeSelf() || !Pressable(pawn->button())) continue;
    // Counts down over pressable pawns only: key 3 arrives as 2, passes two of them and presses
    // the third. With fewer highlighted, the loop ends and nothing is pressed.
    if (nth-- == 0) return pawn->button()->Press();
  }
  return false;
}

}  // namespace zelmora
