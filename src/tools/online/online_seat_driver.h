#pragma once
// A person playing the local seat of an online or computer board: when the
// local die can be rolled it waits a human-like moment and taps it; when
// pawns of the local seat are highlighted it waits again and taps one. It
// presses the board's real buttons, so the match runs as under fingers.

#include <cstdint>

#include "engine/component.h"
#include "engine/random.h"
#include "engine/ref.h"
#include "engine/routine.h"
#include "engine/ui.h"

namespace zelmora {

class OnlineTurnController;

enum class SeatPolicy {
  First,   // the first highlighted pawn in seat order
  Random,  // any highlighted pawn
  Smart,   // the highlighted pawn with the best move score, first on ties
};

class OnlineSeatDriver : public engine::Component {
 public:
  OnlineSeatDriver(SeatPolicy policy, uint64_t seed) : policy_(policy), random_(seed) {}

  // Waits before each tap, in tenths of a second, both included.
  int minDelayTenths = 3;
  int maxDelayTenths = 12;

  void Start() override;
  int taps() const { return taps_; }

 private:
  engine::Routine Play();
  // The button to tap next: the local die, or a highlighted pawn.
  engine::Button* NextTap(OnlineTurnController& game);

  SeatPolicy policy_;
  engine::Random random_;
  int taps_ = 0;
};

}  // namespace zelmora
