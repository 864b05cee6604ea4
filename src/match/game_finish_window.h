#pragma once
// How a match controller opens the finish window: the window component on
// the view "viewGameOver" implements this, so the match logic does not
// depend on the screens above it.

#include <memory>
#include <vector>

#include "core/player_object.h"

namespace zelmora {

class IGameFinishWindow {
 public:
  virtual ~IGameFinishWindow() = default;
  // Shows the ranking: `playersFinished` in finishing order, then
  // `otherPlayers` (still playing, not left), and the two prizes.
  virtual void showWindow(const std::vector<std::shared_ptr<PlayerObject>>& playersFinished,
                          const std::vector<std::shared_ptr<PlayerObject>>& otherPlayers,
                          int firstPlacePrize, int secondPlacePrize) = 0;
};

}  // namespace zelmora
