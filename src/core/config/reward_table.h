#pragma once
// The game's reward table as the server pays it: the fortune wheel, the
// daily calendar and the coin packs from the same files under
// assets/progress/ that the client shows (built into the program, so a
// server needs no assets folder), with the fixed rewards of GameConfig.

#include "services/backend/reward_rules.h"

namespace zelmora {

// The shipped table. A file that does not parse leaves its part empty (that
// reward is then refused as not available), which the tests catch.
services::RewardRules GameRewardRules();

}  // namespace zelmora
