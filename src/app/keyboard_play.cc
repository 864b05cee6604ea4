#include "app/keyboard_play.h"

#include "board/pawn_controller.h"
#include "engine/app_context.h"
#include "engine/input.h"
#include "engine/ui.h"
#include "engine/views.h"
#include "match/pass_play_gui_controller.h"

namespace zelmora {

namespace {

bool Pressable(engine::Button* button) {
  return button && button->interactable && button->isActiveAndEnabled();
}

}  // namespace

PassPlayGUIController* KeyboardPlay::Board() {
  if (!board_ || !board_->isActiveAndEnabled())
    board_ = app().scene().GetComponentInChildren<PassPlayGUIController>();
  return board_.get();
}

void KeyboardPlay::Update() {
  engine::Input& input = app().input();
  const bool roll = input.GetKeyDown(kRollKey);
  int nth = -1;
  for (int k = 0; k < 4; ++k)
    if (input.GetKeyDown(kFirstPawnKey + k)) nth = k;
  if (!roll && nth < 0) return;
  PassPlayGUIController* board = Board();
  // A popup (the finish window, a leave question) takes the keys' place.
  if (!board || board->FinishWindowActive || !app().views().OpenPopups().empty()) return;
  if (roll) Roll(*board);
  if (nth >= 0) Move(*board, nth);
}

bool KeyboardPlay::Roll(PassPlayGUIController& board) {
  for (auto& die : board.PlayersDices) {
    engine::Button* button = die ? die->GetComponentInChildren<engine::Button>() : nullptr;
    if (Pressable(button)) return button->Press();
  }
  return false;
}

bool KeyboardPlay::Move(PassPlayGUIController& board, int nth) {
  const int seat = board.currentPlayerIndex;
  for (const auto& pawns : board.PlayersPawns) {
    for (const auto& pawn : pawns) {
      if (!pawn || pawn->playerIndex != seat || !pawn->sceneObject().activeSelf()) continue;
      if (!Pressable(pawn->button())) continue;
      if (nth-- == 0) return pawn->button()->Press();
    }
  }
  return false;
}

}  // namespace zelmora
