#pragma once
// A computer match on the headless engine and the in-process services: one
// device whose local seat the seat driver plays, the other seats computer
// players from a fresh bot script, in a hidden room of its own, as the
// computer-match set-up makes it.

#include "tools/simulator.h"

namespace zelmora {

// Plays match `game` of a run (seed options.seed + game) to its finish
// window, or gives up after options.limitSeconds of simulated time.
MatchResult PlayVsComputerMatch(const SimOptions& options, int game);

}  // namespace zelmora
