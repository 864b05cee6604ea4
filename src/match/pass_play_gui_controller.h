#pragma once
// The match controller of a pass-and-play board: two to four people on one
// device. It builds the seats from GameManager's seat lists, runs the turns
// (rollable die and clock, the move offer of MoveController, the turn pass)
// and opens the finish window. The match itself (whose turn it is, the
// finishing order, who still plays, the pawns) is one MatchState, changed
// only through Apply with every roll, move, pass and finish the board plays;
// the panels, dice and clocks show it. Every seat is a human seat; nothing
// goes over the network.

#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "board/move_controller.h"
#include "board/pawn_controller.h"
#include "core/player_object.h"
#include "engine/ref.h"
#include "engine/routine.h"
#include "engine/scene_object.h"
#include "engine/ui.h"
#include "match/update_player_timer.h"
#include "rules/match_state.h"

namespace zelmora {

class PassPlayGUIController : public MoveController, public ITurnClockHost {
 public:
  static constexpr int kLayoutSeats = 4;

  // Board data: the four layout seats' pieces.
  engine::Ref<engine::Label> lblTitle;
  std::array<engine::Ref<engine::SceneObject>, kLayoutSeats> Players;  // seat panels
  std::array<std::vector<engine::Ref<PawnController>>, kLayoutSeats> PlayersPawns;
  std::array<engine::Ref<engine::SceneObject>, kLayoutSeats> PlayersDices;
  std::array<engine::Ref<engine::SceneObject>, kLayoutSeats> PlayersTimers;
  std::array<engine::Ref<engine::SceneObject>, kLayoutSeats> HomeLockObjects;
  // With two players the second seat sits diagonally opposite.
  bool SecondPlayerOnDiagonal = true;

  // State: the seats (in match seat order) and how far the match's end is.
  std::vector<std::shared_ptr<PlayerObject>> playerObjects;
  bool iFinished = false;
  bool FinishWindowActive = false;

  // The match, from set-up on (two seats at least).
  const std::optional<MatchState>& match() const { return match_; }
  // Whose turn it is (0 without a match).
  int currentPlayerIndex() const { return match_ ? match_->current() : 0; }
  // The seats in the order they took their places.
  std::vector<std::shared_ptr<PlayerObject>> playersFinished() const;

  // The layout seat that seat `seat` of a match of `players` uses.
  int LayoutSeatOf(int seat, int players) const;

  // Match set-up when the board starts; the first turn 0.1 s later.
  void Start() override;

  // Turn start: every die idle and shadowed, the current seat's rollable,
  // its clock shown.
  void SetTurn();
  // Passes the turn to the next seat that still plays, unless the finish
  // window is open or fewer than two seats still play.
  void SendFinishTurn(PassReason reason = PassReason::Landed) override;
  void RecordRoll(int seat, int value) override;
  MatchEffects RecordMove(int seat, int pawn, int value) override;
  const MatchState* LiveMatch() const override { return match_ ? &*match_ : nullptr; }
  // Puts every pawn where `pawns` (by board seat) has them, in the match and
  // on the board, the turn and the seats as they are: a match set up
  // part-way, as tests do.
  void PlacePawns(const BoardPosition& pawns);

  void Unhighlight() override;
  void StartTimer();
  void PauseTimers() override;
  void restartTimer() override;
  void StopTimers();

  // The seat finished: recorded in the finishing order; the next seat plays.
  void SetFinishGame(int playerIndex);
  // Ends the match when at most one seat still plays.
  void CheckPlayersIfShouldFinishGame();
  void StopAndFinishGame();
  // Opens the finish window once: finishers first, then who still plays.
  void ShowGameFinishWindow();
  // The leave control. After the end, without `finishWindow`, only shows
  // the finish window again; otherwise back to the main menu.
  void LeaveGame(bool finishWindow);

  void OnSeatFinished(int seat) override { SetFinishGame(seat); }
  int CurrentSeatIndex() const override { return currentPlayerIndex(); }

 private:
  // Applies `event` (a `what` for the log) to the match. The board plays
  // only what the rules allow, so a refusal is logged as an error and
  // changes nothing.
  ApplyResult Record(const MatchEvent& event, const char* what);
  // Seats still playing (every seat without a match).
  int SeatsPlaying() const;
  // The pass of `seat`'s turn; `ended`: the match moved the turn on already
  // (the seat finished).
  void PassTurnOf(int seat, PassReason reason, bool ended);
  engine::Routine StartFirstTurn();
  UpdatePlayerTimer* CurrentTimer() const;
  void ReportMatchStart();

  std::optional<MatchState> match_;
  // The last timer CurrentTimer found and its object: a turn asks for it
  // several times.
  mutable engine::Ref<engine::SceneObject> timerObject_;
  mutable engine::Ref<UpdatePlayerTimer> timer_;
};

}  // namespace zelmora
