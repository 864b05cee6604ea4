#pragma once
// A pawn: a tappable piece that knows its seat and its path, shows where its
// controller's match has it, decides whether it may move from there, walks
// square by square towards the match's square and resolves its landing. The pass-and-play pawn and
// the online pawn share this one implementation; everything in which they differ is a field of
// PawnVariant.

#include <functional>
#include <vector>

#include "core/config/game_enums.h"
#include "engine/component.h"
#include "engine/math.h"
#include "engine/picture.h"
#include "engine/ref.h"
#include "engine/routine.h"
#include "engine/scene_object.h"
#include "engine/ui.h"
#include "rules/board_position.h"
#include "rules/move_rules.h"
#include "rules/square_layout.h"

namespace zelmora {

class LudoPathObjectController;
class MatchState;
class MoveController;
class PlayerObject;

// A scene template: builds one copy under `parent` and returns it.
using Prefab = std::function<engine::SceneObject&(engine::SceneObject& parent)>;

// The differences between the pass-and-play pawn and the online pawn.
struct PawnVariant {
  StackStyle stackStyle;
  // Name of the object carrying the move controller, searched when the pawn
  // is enabled; null when the layout gives the controller.
  const char* controllerObjectName;
  // The pawn registers PlayLocalMove on its own button (else the layout binds it).
  bool bindsOwnButton;
  // PlayLocalMove first tells the other devices ("pawn;seat;steps").
  bool raisesMoveEvent;
  // Highlight(true) on a computer seat's turn hides the ring instead.
  bool noHighlightForComputerSeat;
  // A highlighted pawn sharing a square is drawn at 1.25 × its board scale
  // and returns to it when the highlight goes.
  bool enlargesStackedHighlight;
  // A walk starts from the board scale instead of the current scale.
  bool walksAtBoardScale;
  // A landing first removes the pawn from every square of its path.
  bool leavesWholePathOnLanding;
  // Landing on a safe square plays the safe-star sound (else the home cue).
  bool safeStarSound;
  // A seat's fourth pawn home also plays the final win sound.
  bool winSoundOnSeatFinish;
};

class PawnController : public engine::Component {
 public:
  // Board data.
  std::vector<engine::Ref<LudoPathObjectController>> path;
  int index = 0;  // the pawn's number within its seat
  engine::Ref<engine::SceneObject> dice;
  engine::Ref<engine::SceneObject> highlight;
  Prefab prfFootStep;
  engine::Picture sprPawnBlue, sprPawnYellow, sprPawnGreen, sprPawnRed;
  // The pass-and-play controller given by the layout; the online pawn finds
  // its own when enabled.
  engine::Ref<MoveController> controller;

  // State.
  int playerIndex = 0;  // seat index into GameManager.playerObjects
  bool myTurn = false;  // the last move was made on this device, not replayed
  engine::Vec2 initPosition;
  engine::Vec3 inHomeScale{1, 1, 1};
  engine::Vec3 inBoardScale{1, 1, 1};
  float inBoardScaleFactor = 1.5f;
  float singlePathSpeed = 0.3f;
  float MoveToStartPositionSpeed = 0.5f;
  engine::Vec3 pawnScaleUp{0.25f, 0.25f, 1};

  const PawnVariant& variant() const { return variant_; }

  // Where the controller's match has this pawn: its index into `path`,
  // kInBase in its base (also before the match is set up).
  int Position() const;
  bool OnBoard() const { return Position() != kInBase; }
  // The path index the pawn is drawn on, or walking to (kInBase: its base
  // spot). Only the picture: it follows the match.
  int ShownAt() const { return shownAt_; }

  // Records the base spot and scale, makes the pawn not tappable and
  // computes its board scale (Mini 1.5 ×, otherwise 0.75 × the base scale).
  void OnEnable() override;
  // Goes back to the base spot and takes the board scale.
  void OnDisable() override;

  void setPlayerIndex(int index) { playerIndex = index; }
  // Shows the picture of `color` on the child named "Pawn".
  void SetPawnColor(MyGameColor color);

  // The move rule on the match's position; a pawn that may move is
  // highlighted.
  bool CheckIfCanMove(int steps);
  // Makes the pawn tappable with its ring shown, or the reverse.
  void Highlight(bool active);
  // The local move: a tap, or the move offer's own choice.
  void PlayLocalMove();
  // The same move replayed (another device) or played by a computer seat.
  void PlayOtherMove();

  // Walks `steps` squares on from the one it is drawn on: 0.3 s a step, all
  // steps scheduled at once.
  void MoveBySteps(int steps);
  // Leaves the base for square 0 in 0.5 s.
  void GoToStartPosition();
  // Returns to the base spot in 0.5 s.
  void GoToInitPosition();

  // Landing resolution at the end of a walk or of leaving the base.
  void MoveFinished();
  // Waits a second, then asks the controller to pass the turn.
  engine::Routine CheckTurnDelay();

  // Lays out the first `otherCount` pawns of the square at
  // `path[pathIndex]` side by side, at this pawn's board scale.
  void RepositionPawns(int otherCount, int pathIndex);

  // The computer's score of moving `steps`, on the match's position.
  int GetMoveScore(int steps);

  // Removes the pawn from the pawn list of every square of its path.
  void RemovePawnFromOtherPaths();
  // Puts the pawn at `pathIndex` (kInBase: its base spot) at once: no walk,
  // no landing, nothing in flight kept (a board rebuilt from the room's
  // history). Pawns sharing the square are laid out again.
  void PlaceAt(int pathIndex);
  void ResetToHomeOnPlayerDisconnected() { RemovePawnFromOtherPaths(); }

  // The pawn's tap target: the button on the pawn or one of its children,
  // found when the pawn is enabled.
  engine::Button* button() const { return button_.get(); }

  // The square the pawn is drawn on, or null in its base.
  LudoPathObjectController* CurrentSquare() const;
  // The match has the pawn on its final square.
  bool IsFinished() const;

 protected:
  explicit PawnController(const PawnVariant& variant) : variant_(variant) {}

 private:
  // One step of a walk: waits 0.3 s × `step`, then hops and moves from
  // `from` to `to` in `seconds`; the last step resolves the landing.
  engine::Routine MoveDelayed(engine::Vec2 from, engine::Vec2 to, int step, float seconds,
                              bool last, engine::Vec3 restScale);
  void PlayMove(bool local);
  // The pawn a captured entry of the match names, or null.
  static PawnController* PawnOf(const PawnId& pawn);
  // Sends `captured` back to its base for this landing pawn's seat; one
  // that went home already (it had to move first) is left be.
  void SendHome(PawnController& captured, LudoPathObjectController& square);
  // A capture of this pawn is still to be drawn by a walk under way, but
  // the pawn must move now: it goes home at once, so its move starts from
  // the base where the match has it.
  void ReturnHomeNow();
  void ComputeBoardScale();
  MoveController* Controller();
  void EnsureController();

  const PawnVariant& variant_;
  int shownAt_ = kInBase;
  // The pawns (match seat, number) the match captured with this pawn's
  // walk under way; its landing sends them home.
  std::vector<PawnId> capturesOnLanding_;
  // The seat whose walk under way captured this pawn (−1: none).
  int capturedBy_ = -1;
  engine::Ref<engine::Button> button_;
  bool button_bound_ = false;
  bool hint_bound_ = false;
};

// Draws seat `seat`'s pawns at once where `match` has them (a board set up
// part-way, or rebuilt).
void ShowSeatPawns(PlayerObject& player, const MatchState& match, int seat);

class PassPlayPawnController : public PawnController {
 public:
  static const PawnVariant kVariant;
  PassPlayPawnController() : PawnController(kVariant) {}
};

class LudoPawnController : public PawnController {
 public:
  static const PawnVariant kVariant;
  LudoPawnController() : PawnController(kVariant) {}
  // The move controller found on "GameSpecific".
  MoveController* ludoController() const { return controller.get(); }
};

}  // namespace zelmora
