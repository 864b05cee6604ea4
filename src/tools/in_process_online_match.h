#pragma once
// An online match of people only, on the headless engine and the in-process
// services: one device per seat, logged in as guests and gathered in one
// room, each seat played on its own device by the seat driver. The match is
// traced on the first device. Its board does not report its own seat's turn
// ends yet, so the trace's match state disagrees from the first pass on; the
// run's rate and its replay do not depend on that.

#include "tools/simulator.h"

namespace zelmora {

// Plays match `game` of a run (seed options.seed + game) until the first
// device's board ends it, or gives up after options.limitSeconds of
// simulated time.
MatchResult PlayInProcessOnlineMatch(const SimOptions& options, int game);

}  // namespace zelmora
