#pragma once
// "A player as a person plays": on every turn of a pass-and-play board it
// waits a human-like moment, taps the rollable die, and when pawns are
// highlighted waits again and taps one of them. It presses the real buttons
// of the board, so the whole match runs as it would under fingers.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/component.h"
#include "engine/random.h"
#include "engine/ref.h"
#include "engine/ui.h"

namespace zelmora {

class PassPlayGUIController;
class PawnController;

enum class PlayPolicy {
  First,   // the first highlighted pawn in the seat's order
  Random,  // any highlighted pawn
  Smart,   // the highlighted pawn with the best move score (first on ties)
};

std::optional<PlayPolicy> ParsePlayPolicy(std::string_view text);

class PersonDriver : public engine::Component {
 public:
  PersonDriver(PlayPolicy policy, uint64_t seed) : policy_(policy), random_(seed) {}

  // Human-like waits before each tap, in tenths of a second (inclusive).
  int minDelayTenths = 3;
  int maxDelayTenths = 12;

  void Awake() override { RequestUpdates(); }
  // Looks at the board once a frame, or taps what it decided to tap.
  void Update() override;
  // Looking changes nothing on the board, so only a due tap acts.
  bool UpdateActs() override;
  // Quiet until the decided tap is due. A look the coming frame would make
  // is made now: nothing before this Update in that frame changes the board
  // (see AppContext::QuietFrames).
  long QuietFrames(const engine::Clock& clock, double dt, long limit) override;

  int taps() const { return taps_; }

 private:
  // What a person sees of a board: its dice and its pawns, looked up once.
  struct Pawn {
    PawnController* pawn;
    engine::Button* button;
  };
  PassPlayGUIController* Board();
  engine::Button* ChoosePawn(PassPlayGUIController& board);
  // Looks at the board at scaled time `now` unless nothing changed since the
  // last look, and decides the next tap.
  void Look(double now);
  void Schedule(engine::Button* button, double now);
  // The decided tap is not due yet at scaled time `now`.
  bool Waiting(double now) const { return now + 1e-6 < due_; }

  PlayPolicy policy_;
  engine::Random random_;
  engine::Ref<PassPlayGUIController> board_;
  std::vector<engine::Button*> dice_;
  std::vector<Pawn> pawns_;
  // The pawns of each seat, grouped once the match has set its seats up.
  std::vector<std::vector<Pawn>> seatPawns_;
  std::vector<PawnController*> highlighted_;
  engine::Ref<engine::Button> pending_;
  double due_ = 0;
  // The device's change count when the last look found nothing to tap.
  uint64_t lookedAt_ = ~uint64_t{0};
  int taps_ = 0;
};

}  // namespace zelmora
