#pragma once
// A computer match on the headless engine and the in-process services: one
// device whose local seat the seat driver plays, the other seats computer
// players from a fresh bot script, in a hidden room of its own, as the
// computer-match set-up makes it.

#include "tools/simulator.h"

namespace zelmora {

class MatchTrace;
class OnlineMatchHarness;

// Opens the matches of `world`'s set-up devices and runs them until `trace`
// ends or `limitSeconds` of simulated time pass, then the finish window's
// own frame; fills `result` from the trace.
void PlayOpenedMatches(OnlineMatchHarness& world, const MatchTrace& trace, double limitSeconds,
                       MatchResult& result);

// Plays match `game` of a run (seed options.seed + game) to its finish
// window, or gives up after options.limitSeconds of simulated time.
MatchResult PlayVsComputerMatch(const SimOptions& options, int game);

}  // namespace zelmora
