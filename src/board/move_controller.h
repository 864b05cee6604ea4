#pragma once
// The move controller of a match: the state of the roll being played and the
// move offer run after every roll this device is responsible for. Both match
// controllers (pass-and-play and online) derive from it; the pawns and dice
// of the board reach their controller only through this class, so the rules
// of a roll, a move and a landing exist once for both.

#include <string>
#include <vector>

#include "board/match_observer.h"
#include "engine/component.h"
#include "engine/ref.h"
#include "engine/routine.h"
#include "engine/scene_object.h"
#include "rules/match_events.h"
#include "rules/match_state.h"

namespace zelmora {

class DiceController;
class PawnController;

class MoveController : public engine::Component {
 public:
  // The value being played.
  int steps = 0;
  // The movable pawns of the current roll, in the seat's pawn order.
  std::vector<engine::Ref<PawnController>> movablePawns;
  // Position in the ring of computer think times (GameManager.botDelays).
  int botCounter = 0;
  // The match view; delayed turn passes are only scheduled while it is set.
  engine::Ref<engine::SceneObject> GameGui;
  // The online offer logs each movable pawn it finds ("Possible Pawns
  // available <count so far>").
  bool logsPossiblePawns = false;

  // The move offer for a roll of `steps` by the current seat
  // (GameManager.currentPlayer), which the match has already: restarts the
  // clock, applies the three-sixes rule to the sixes the match counted before
  // it, highlights the movable pawns and then moves
  // one by itself, lets a computer seat choose, waits for a tap, or passes
  // the turn a second later. A player's only move moves by itself when
  // auto-move is on for the match's kind (core/config/play_options.h).
  void HighlightPawnsToMove(int steps);

  // Passes the turn now (SendFinishTurn).
  void PassTurn(PassReason reason);

  // Plays `pawn`'s move with PlayOtherMove; with `delay`, first waits the next
  // computer think time of the ring and advances it.
  engine::Routine movePawn(engine::Ref<PawnController> pawn, bool delay);

  // Turn control of the match controller. SendFinishTurn passes the turn to
  // the next seat (ignored once the match is over); `reason` only feeds the
  // match observer.
  virtual void SendFinishTurn(PassReason reason = PassReason::Landed) = 0;
  // Pause and restart the current seat's turn clock.
  virtual void PauseTimers() = 0;
  virtual void restartTimer() = 0;
  // Removes the highlight from every pawn of the board.
  virtual void Unhighlight() = 0;
  // Seat `seat`'s fourth pawn reached its final square. The seat is named
  // because the turn may already have moved on when its walk ends.
  virtual void OnSeatFinished(int seat) = 0;
  // The seat whose turn it is (the number sent with rolls and moves).
  virtual int CurrentSeatIndex() const = 0;
  // The current seat rolls again with `die`: it becomes rollable.
  virtual void RollAgain(DiceController& die);

  // The match this board shows, whose pawns the move offer and the walks
  // read; null before set-up.
  virtual const MatchState* LiveMatch() const { return nullptr; }
  // `seat` holds the turn and rolls again: its six, a capture or a pawn
  // home earned it, as the match applied them.
  bool RollsAgain(int seat) const;

  // A roll of `value` by `seat` and a move of `seat`'s pawn `pawn` by
  // `value`, as they start on this board: the match controller records them
  // in its match. A move answers what the match made of it (its captures
  // are the ones the landing sends home); nothing when the match refused it.
  virtual void RecordRoll(int /*seat*/, int /*value*/) {}
  virtual MatchEffects RecordMove(int /*seat*/, int /*pawn*/, int /*value*/) { return {}; }

  // A computer seat chooses among its movable pawns `pawns` (pawn numbers)
  // for a roll of `value`: the index into `pawns`. `normalPick` is the
  // move score's choice, which every device makes for online computer seats.
  virtual int ChooseComputerPawn(const std::vector<int>& /*pawns*/, int /*value*/, int normalPick) {
    return normalPick;
  }

  // Online seams: the local player's roll, asked of the game server for
  // `seat` (its answer lands on the die spinning meanwhile), and a local
  // pawn move, for the other devices of the room. Pass-and-play sends
  // nothing.
  virtual void RequestRoll(int /*seat*/) {}
  virtual void RaisePawnMove(const PawnMoveEvent& /*move*/) {}

 protected:
  // Schedules PassTurn one second ahead while GameGui is set.
  void PassTurnInOneSecond(PassReason reason);
};

}  // namespace zelmora
