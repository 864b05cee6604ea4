#pragma once
// The match controller of a pass-and-play board: two to four people on one
// device. It builds the seats from GameManager's seat lists, runs the turns
// (rollable die and clock, the move offer of MoveController, the turn pass),
// keeps the finishing order and opens the finish window. Every seat is a
// human seat; nothing goes over the network.

#include <array>
#include <memory>
#include <vector>

#include "board/move_controller.h"
#include "board/pawn_controller.h"
#include "core/player_object.h"
#include "engine/ref.h"
#include "engine/routine.h"
#include "engine/scene_object.h"
#include "engine/ui.h"
#include "match/update_player_timer.h"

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

  // State.
  std::vector<std::shared_ptr<PlayerObject>> playerObjects;
  int currentPlayerIndex = 0;
  int ActivePlayersInRoom = 0;
  std::vector<std::shared_ptr<PlayerObject>> playersFinished;
  bool iFinished = false;
  bool FinishWindowActive = false;

  // The layout seat that seat `seat` of a match of `players` uses.
  int LayoutSeatOf(int seat, int players) const;

  // Match set-up when the board starts; the first turn 0.1 s later.
  void Start() override;

  // Turn start: every die idle and shadowed, the current seat's rollable,
  // its clock shown.
  void SetTurn();
  // The next seat after `current` that still plays.
  void setCurrentPlayerIndex(int current);
  // Passes the turn, unless the finish window is open or fewer than two
  // seats still play.
  void SendFinishTurn(PassReason reason = PassReason::Landed) override;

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
  int CurrentSeatIndex() const override { return currentPlayerIndex; }

 private:
  engine::Routine StartFirstTurn();
  UpdatePlayerTimer* CurrentTimer() const;
  void ReportMatchStart();
};

}  // namespace zelmora
