#pragma once
// The landing hint of an offered pawn: while the pointer rests on it (a
// mouse over it, or a finger held on it), a ring on the square it would
// land on with the roll being played, and a word over the ring when that
// landing captures ("Capture!"), reaches home ("Home!") or is safe
// ("Safe"). The pawn's button tells it (Button::onPointed); the rules say
// where the pawn lands (rules/landing_preview.h).
//
// Objects: "LandingHint" beside the pawns, with "Ring" and "Text".

#include <optional>

#include "rules/landing_preview.h"

namespace zelmora {

class PawnController;

// Shows `pawn`'s landing when it is offered for the roll being played;
// hides the hint otherwise. The landing shown, or nothing.
std::optional<LandingPreview> ShowLandingHint(PawnController& pawn);
// Hides the hint of `pawn`'s board.
void HideLandingHint(PawnController& pawn);

}  // namespace zelmora
