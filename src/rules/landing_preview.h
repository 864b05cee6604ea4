#pragma once
// Where an offered pawn would land, for the hint a player sees before
// choosing: the square, and whether the landing captures, stays safe (a
// safe square or the seat's own home column) or reaches home.

#include <optional>
#include <string>

#include "rules/match_state.h"

namespace zelmora {

struct LandingPreview {
  int pathIndex = 0;  // on the seat's path
  bool captures = false;
  bool safe = false;
  bool home = false;

  friend bool operator==(const LandingPreview&, const LandingPreview&) = default;
};

// The landing of match seat `seat`'s pawn `pawn` moving `steps` in `state`;
// nothing when that move is not allowed (or names no seat or pawn).
std::optional<LandingPreview> PreviewLanding(const MatchState& state, int seat, int pawn,
                                             int steps);

// The hint's word: "Capture!", "Home!", "Safe", or empty for a plain square.
std::string LandingHintText(const LandingPreview& landing);

}  // namespace zelmora
