#pragma once
// One sector of the fortune wheel: the prize written on it, its weight in
// the draw and what happens when the wheel stops on it (in the game: the
// prize is granted through FortuneWheelManager::RewardCoins).

#include <string>

#include "engine/ref.h"
#include "engine/ui.h"

namespace zelmora {

struct FortuneWheelSector {
  engine::Ref<engine::Label> ValueTextObject;
  std::string RewardValue = "100";
  int Probability = 100;
  engine::Event<> RewardCallback;
};

}  // namespace zelmora
