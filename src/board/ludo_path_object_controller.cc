/*
 * Keeps the list of pawns standing on one square, in order of arrival, through references that
 * turn null when a pawn is destroyed.
 */
#include "board/ludo_path_object_controller.h"

#include <algorithm>

#include "board/pawn_controller.h"
#include "engine/scene_object.h"
#include "engine/ui.h"

namespace zelmora {

void LudoPathObjectController::Awake() {
  if (auto* marker = sceneObject().GetComponent<engine::Image>()) marker->SetEnabled(false);
}

void LudoPathObjectController::AddPawn(PawnController* pawn) {
  // Keeps each pawn in the list once, so PawnCount does not count it twice and a single RemovePawn
  // takes it off.
  if (!pawn || Contains(pawn)) return;
  pawns.emplace_back(pawn);
}

void LudoPathObjectController::RemovePawn(PawnController* pawn) {
  auto it = std::find(pawns.begin(), pawns.end(), pawn);
  if (it != pawns.end()) pawns.erase(it);
}

bool LudoPathObjectController::Contains(const PawnController* pawn) const {
  return std::any_of(pawns.begin(), pawns.end(),
                     [pawn](const engine::Ref<PawnController>& p) { return p.get() == pawn; });
}

int LudoPathObjectController::PawnCount() {
  // A pawn destroyed with its board never leaves its square by itself.
  std::erase_if(pawns, [](const engine::Ref<PawnController>& p) { return !p; });
  return static_cast<int>(pawns.size());
}

}  // namespace zelmora
