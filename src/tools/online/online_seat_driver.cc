#include "tools/online/online_seat_driver.h"

#include <vector>

#include "board/move_controller.h"
#include "board/pawn_controller.h"
#include "core/game_manager.h"
#include "engine/app_context.h"
#include "engine/scene_object.h"
#include "match/online/online_turn_controller.h"

namespace zelmora {

namespace {

// The object's button, or its child's (a pawn's "Touch"), when it takes taps.
engine::Button* Tappable(const engine::Ref<engine::SceneObject>& object) {
  auto* button = object ? object->GetComponentInChildren<engine::Button>() : nullptr;
  return button && button->interactable && button->isActiveAndEnabled() ? button : nullptr;
}

}  // namespace

void OnlineSeatDriver::Start() {
  StartRoutine(Play());
}

engine::Routine OnlineSeatDriver::Play() {
  engine::Ref<OnlineTurnController> game;
  for (;;) {
    // Looking changes nothing; what it looks for changes only with the
    // device's change count.
    co_await engine::PollNextFrame{};
    if (!game) game = app().scene().GetComponentInChildren<OnlineTurnController>();
    if (!game || game->FinishWindowActive || !game->AllPlayersReady) continue;
    engine::Ref<engine::Button> button(NextTap(*game));
    if (!button) continue;
    co_await engine::WaitSeconds(random_.Range(minDelayTenths, maxDelayTenths + 1) / 10.0);
    // The moment may have passed (the clock ran out): tap only what is still there.
    if (button && button->interactable && button->isActiveAndEnabled() && button->Press()) ++taps_;
  }
}

engine::Button* OnlineSeatDriver::NextTap(OnlineTurnController& game) {
  if (engine::Button* die = Tappable(game.PlayersDices[0])) return die;
  std::vector<PawnController*> highlighted;
  for (const auto& object : game.PlayersPawns[0].objectsArray)
    if (Tappable(object)) highlighted.push_back(object->GetComponent<PawnController>());
  if (highlighted.empty()) return nullptr;
  PawnController* chosen = highlighted.front();
  if (policy_ == SeatPolicy::Random) {
    chosen = highlighted[random_.Range(0, static_cast<int>(highlighted.size()))];
  } else if (policy_ == SeatPolicy::Smart) {
    auto* moves = dynamic_cast<MoveController*>(GameManager::Instance().miniGame);
    const int steps = moves ? moves->steps : 0;
    int best = chosen->GetMoveScore(steps);
    for (PawnController* pawn : highlighted)
      if (const int score = pawn->GetMoveScore(steps); score > best) {
        best = score;
        chosen = pawn;
      }
  }
  return Tappable(engine::Ref<engine::SceneObject>(&chosen->sceneObject()));
}

}  // namespace zelmora
