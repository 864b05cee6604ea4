/*
 * Keeps a drawn pawn in step with the match. A tap, a replay or a computer seat's move goes
 * through PlayMove, which records the move with the controller first and then starts the picture
 * walking. The walk is a set of timed hops, and the last hop's completion calls MoveFinished,
 * which updates the square's pawn list, sends captured pawns home and decides how the turn goes
 * on. Position() is where the match has the pawn and shownAt_ is where it is drawn or heading. The
 * two differ when the picture lags behind the match, and the size of a walk is the gap between
 * them.
 */
#include "board/pawn_controller.h"

#include <algorithm>
#include <string>

#include "audio/audio_manager.h"
#include "board/dice_controller.h"
#include "board/landing_hint.h"
#include "board/ludo_path_object_controller.h"
#include "board/match_observer.h"
#include "board/move_controller.h"
#include "core/game_manager.h"
#include "core/player_object.h"
#include "engine/app_context.h"
#include "engine/tweens.h"
#include "engine/ui.h"
#include "rules/board_position.h"
#include "rules/match_state.h"
#include "rules/move_rules.h"

namespace zelmora {

using engine::Ref;
using engine::Routine;
using engine::Vec2;
using engine::Vec3;

// The null object name makes EnsureController return without a search or an error, so the layout
// has to fill in `controller` itself.
const PawnVariant PassPlayPawnController::kVariant{
    .stackStyle = StackStyle::PassPlay,
    .controllerObjectName = nullptr,
    .bindsOwnButton = true,
    .raisesMoveEvent = false,
    .noHighlightForComputerSeat = false,
    .enlargesStackedHighlight = false,
    .walksAtBoardScale = false,
    .leavesWholePathOnLanding = false,
    .safeStarSound = false,
    .winSoundOnSeatFinish = false,
};

// The button is left to the layout here, while the controller is searched for by name, the reverse
// of the pass-and-play pawn.
const PawnVariant LudoPawnController::kVariant{
    .stackStyle = StackStyle::Online,
    .controllerObjectName = "GameSpecific",
    .bindsOwnButton = false,
    .raisesMoveEvent = true,
    .noHighlightForComputerSeat = true,
    .enlargesStackedHighlight = true,
    .walksAtBoardScale = true,
    .leavesWholePathOnLanding = true,
    .safeStarSound = true,
    .winSoundOnSeatFinish = true,
};

namespace {

constexpr float kStackedHighlightScale = 1.25f;

// Only Mini has its own board size; every other mode falls back to Classic.
BoardKind KindOfMode(MyGameMode mode) {
  return mode == MyGameMode::Mini ? BoardKind::Mini : BoardKind::Classic;
}

Vec3 Scaled(Vec3 scale, float factor) {
  return {scale.x * factor, scale.y * factor, scale.z};
}

}  // namespace

void PawnController::OnEnable() {
  engine::SceneObject& self = sceneObject();
  initPosition = self.position;
  inHomeScale = self.scale;
  if (!button_) button_ = self.GetComponentInChildren<engine::Button>();
  if (auto* button = button_.get()) {
    button->interactable = false;
    // The flag outlives a disable, so enabling the pawn again doesn't add a second listener, which
    // would make one tap play two moves. The lambda holds a Ref and checks it, because the button
    // may fire after the pawn is gone.
    if (variant_.bindsOwnButton && !button_bound_) {
      button_bound_ = true;
      Ref<PawnController> pawn(this);
      button->onClick.AddListener([pawn] {
        if (pawn) pawn->PlayLocalMove();
      });
    }
    if (!hint_bound_) {
      hint_bound_ = true;
      Ref<PawnController> pawn(this);
      button->onPointed.AddListener([pawn](bool on) {
        if (!pawn) return;
        if (on)
          ShowLandingHint(*pawn);
        else
          HideLandingHint(*pawn);
      });
    }
  }
  // Needs the inHomeScale recorded above, since the board scale is derived from it.
  ComputeBoardScale();
  EnsureController();
}

void PawnController::OnDisable() {
  sceneObject().position = initPosition;
  sceneObject().scale = inBoardScale;
}

void PawnController::ComputeBoardScale() {
  const BoardKind kind = KindOfMode(GameManager::Instance().mode);
  inBoardScaleFactor = BoardScaleFactor(kind);
  const PawnScale board = OnBoardScale({inHomeScale.x, inHomeScale.y, inHomeScale.z}, kind);
  inBoardScale = {board.x, board.y, board.z};
}

// A failed search leaves `controller` null, so the next call through Controller() searches again
// and logs again.
void PawnController::EnsureController() {
  if (controller || !variant_.controllerObjectName) return;
  if (auto* holder = app().scene().FindDescendant(variant_.controllerObjectName))
    controller = holder->GetComponent<MoveController>();
  if (!controller)
    app().log().Error(std::string("Pawn found no move controller on ") +
                      variant_.controllerObjectName);
}

// May return null, so callers check the result. Position() and GetMoveScore() read `controller`
// directly and start no search.
MoveController* PawnController::Controller() {
  EnsureController();
  return controller.get();
}

void PawnController::SetPawnColor(MyGameColor color) {
  engine::SceneObject* picture = sceneObject().Find("Pawn");
  auto* image = picture ? picture->GetComponent<engine::Image>() : nullptr;
  if (!image) {
    app().log().Error("Pawn has no picture child named Pawn");
    return;
  }
  switch (color) {
    case MyGameColor::Blue:
      image->picture = sprPawnBlue;
      break;
    case MyGameColor::Yellow:
      image->picture = sprPawnYellow;
      break;
    case MyGameColor::Green:
      image->picture = sprPawnGreen;
      break;
    case MyGameColor::Red:
      image->picture = sprPawnRed;
      break;
  }
}

// Without a live match, or with a seat or pawn number out of range, the pawn counts as being in
// its base, so callers need no separate error case.
int PawnController::Position() const {
  const MatchState* match = controller ? controller->LiveMatch() : nullptr;
  if (!match || playerIndex < 0 || playerIndex >= match->seatCount() || index < 0 ||
      index >= Board::kPawnsPerSeat)
    return kInBase;
  return match->PathIndex(playerIndex, index);
}

// During a walk this is already the destination, because MoveBySteps advances shownAt_ to the end
// while scheduling. The pawn joins that square's list only on landing.
LudoPathObjectController* PawnController::CurrentSquare() const {
  if (shownAt_ < 0 || shownAt_ >= static_cast<int>(path.size())) return nullptr;
  return path[shownAt_].get();
}

// The empty check comes first because an empty path would make the last index −1, which is no
// square.
bool PawnController::IsFinished() const {
  return !path.empty() && Position() == static_cast<int>(path.size()) - 1;
}

// The home lock applies only when the rule is on and the seat exists; otherwise homeLocked stays
// false. A successful check also highlights the pawn, while a failed one leaves an earlier
// highlight as it was.
bool PawnController::CheckIfCanMove(int steps) {
  const auto& manager = GameManager::Instance();
  bool homeLocked = false;
  if (manager.needToKillOpponentToEnterHome && playerIndex >= 0 &&
      playerIndex < static_cast<int>(manager.playerObjects.size()))
    homeLocked = !manager.playerObjects[playerIndex]->canEnterHome;
  const int position = Position();
  if (!CanMove(position, steps, static_cast<int>(path.size()), homeLocked)) return false;
  Highlight(true);
  return true;
}

void PawnController::Highlight(bool active) {
  if (active && variant_.noHighlightForComputerSeat &&
      GameManager::Instance().CurrentSeatIsComputer()) {
    // A computer seat's pawns are never offered to a finger.
    if (button_) button_->interactable = false;
    if (highlight) highlight->SetActive(false);
    return;
  }
  if (button_) button_->interactable = active;
  if (highlight) highlight->SetActive(active);
  if (!active) HideLandingHint(*this);
  // A pawn in its base keeps its scale. Without this test, switching the highlight off would draw
  // it at board scale there.
  if (!variant_.enlargesStackedHighlight || shownAt_ == kInBase) return;
  LudoPathObjectController* square = CurrentSquare();
  // The count includes this pawn, so two means it shares the square with at least one other.
  if (active && square && square->PawnCount() >= 2)
    sceneObject().scale = Scaled(inBoardScale, kStackedHighlightScale);
  else if (!active)
    sceneObject().scale = inBoardScale;
}

void PawnController::PlayLocalMove() {
  MoveController* control = Controller();
  if (!control) return;
  HideLandingHint(*this);
  app().log().Info("Make move button");
  if (variant_.raisesMoveEvent)
    control->RaisePawnMove({index, control->CurrentSeatIndex(), control->steps});
  // MoveFinished tests diceShot together with myTurn to decide whether this device carries the
  // turn on after the landing.
  GameManager::Instance().diceShot = true;
  myTurn = true;
  control->PauseTimers();
  control->Unhighlight();
  PlayMove(true);
}

// With myTurn false, MoveFinished counts a finish and carries the turn on only if the seat is a
// computer's. For another device's move it just restarts the clock.
void PawnController::PlayOtherMove() {
  MoveController* control = Controller();
  if (!control) return;
  myTurn = false;
  control->PauseTimers();
  PlayMove(false);
}

// Gives null for a seat or pawn number out of range and for an empty slot, so callers skip such
// entries.
PawnController* PawnController::PawnOf(const PawnId& id) {
  const auto& seats = GameManager::Instance().playerObjects;
  if (id.seat < 0 || id.seat >= static_cast<int>(seats.size())) return nullptr;
  const auto& pawns = seats[id.seat]->pawns;
  if (id.pawn < 0 || id.pawn >= static_cast<int>(pawns.size()) || !pawns[id.pawn]) return nullptr;
  return pawns[id.pawn]->GetComponent<PawnController>();
}

// Reads `controller` without a check; both callers have already obtained it through Controller()
// and returned on null.
void PawnController::PlayMove(bool local) {
  const int steps = controller->steps;
  // Must run before shownAt_ is read below. The match already has this pawn in its base, and
  // drawing it there makes the move start from the base too.
  if (capturedBy_ >= 0) ReturnHomeNow();
  // The match is updated here, before anything moves on screen, so Position() gives the
  // destination from this line on.
  capturesOnLanding_ = controller->RecordMove(playerIndex, index, steps).captured;
  // Marks each captured pawn as waiting to be sent home. SendHome and ReturnHomeNow both clear the
  // mark, so whichever comes first draws the capture and the other doesn't repeat it.
  for (const PawnId& id : capturesOnLanding_)
    if (PawnController* captured = PawnOf(id)) captured->capturedBy_ = playerIndex;
  // The walk goes from where the pawn is drawn to where the match has it.
  const int from = shownAt_;
  const int to = Position();
  if (auto* observer = CurrentMatchObserver()) observer->OnMove(playerIndex, index, from, to);
  if (from == kInBase && to == 0) {
    GoToStartPosition();
    return;
  }
  if (local) AudioManager::Instance().OnPieceMove();
  // The distance is measured from the picture, not taken from the dice. A pawn drawn on 10 that
  // the match has on 14 walks 4 squares, which also makes up for a picture that was behind.
  MoveBySteps(to - from);
}

void PawnController::MoveBySteps(int steps) {
  const int last = static_cast<int>(path.size()) - 1;
  // With 10 squares the last index is 9: from 7, two steps fit, but three would reach 10 and are
  // refused. A pawn in its base and a walk of zero or fewer steps are refused as well.
  if (shownAt_ < 0 || shownAt_ + steps > last || steps < 1) {
    // The match refused the move: the pawn stays where it is drawn.
    app().log().Error("Pawn cannot walk " + std::to_string(steps) + " from " +
                      std::to_string(shownAt_));
    return;
  }
  engine::SceneObject& self = sceneObject();
  if (variant_.walksAtBoardScale) self.scale = inBoardScale;
  // Has to happen before shownAt_ advances, while CurrentSquare() is still the square being left.
  // The pawns staying behind are laid out again at once.
  if (LudoPathObjectController* square = CurrentSquare()) {
    square->RemovePawn(this);
    RepositionPawns(square->PawnCount(), shownAt_);
  }
  self.SetAsLastSibling();
  // Taken once for the whole walk. Each hop starts by resetting to this scale, so growth left over
  // from the hop before doesn't add up.
  const Vec3 rest = self.scale;
  // All hops are queued in this loop, each with its own delay. At 0.3 s a square, three steps
  // start at 0, 0.3 and 0.6 s and the landing comes at about 0.9 s.
  for (int step = 0; step < steps; ++step) {
    const Vec2 from = path[shownAt_]->sceneObject().position;
    ++shownAt_;
    const Vec2 to = path[shownAt_]->sceneObject().position;
    StartRoutine(MoveDelayed(from, to, step, singlePathSpeed, step == steps - 1, rest));
  }
}

void PawnController::GoToStartPosition() {
  if (path.empty()) return;
  engine::SceneObject& self = sceneObject();
  self.SetAsLastSibling();
  shownAt_ = 0;
  // A pawn sent home had its board scale set to the base scale; it gets the
  // board's size again when it comes back.
  ComputeBoardScale();
  // Outside Mini the pawn leaves at its current scale and gets its board size on landing, when
  // MoveFinished calls RepositionPawns.
  if (GameManager::Instance().mode == MyGameMode::Mini) self.scale = inBoardScale;
  StartRoutine(MoveDelayed(self.position, path[0]->sceneObject().position, 0,
                           MoveToStartPositionSpeed, true, self.scale));
}

// Uses the same hop as a walk, so MoveFinished runs on arrival too. It returns at once there
// because shownAt_ is already kInBase.
void PawnController::GoToInitPosition() {
  engine::SceneObject& self = sceneObject();
  self.SetAsLastSibling();
  shownAt_ = kInBase;
  self.scale = inHomeScale;
  inBoardScale = inHomeScale;
  StartRoutine(
      MoveDelayed(self.position, initPosition, 0, MoveToStartPositionSpeed, true, inHomeScale));
}

Routine PawnController::MoveDelayed(Vec2 from, Vec2 to, int step, float seconds, bool last,
                                    Vec3 restScale) {
  // The delay counts in singlePathSpeed, not in `seconds`. Moves to and from the base, which take
  // longer, pass step 0 and so don't wait.
  if (step > 0) co_await engine::WaitSeconds(singlePathSpeed * step);
  engine::SceneObject& self = sceneObject();
  auto& tweens = app().tweens();
  // The hop: up by pawnScaleUp over the first half, back over the second;
  // one flash-eased tween draws both halves.
  self.scale = restScale;
  tweens.Scale(self, restScale + pawnScaleUp, seconds).SetEase(engine::Ease::InOutFlash);
  auto& move = tweens.Move(self, to, seconds).SetEase(engine::Ease::InOutSine);
  // Only the last hop resolves a landing; squares passed on the way trigger no captures and don't
  // list the pawn.
  if (last) {
    Ref<PawnController> pawn(this);
    move.OnComplete([pawn] {
      if (pawn) pawn->MoveFinished();
    });
  }
  // Footprints are only ever seen.
  if (prfFootStep && self.parent() && !app().unseen()) {
    // The print stays on the spot being left. This is the only use of `from`, as the move tween is
    // given just its target.
    engine::SceneObject& print = prfFootStep(*self.parent());
    print.position = from;
    print.SetAsFirstSibling();
  }
  AudioManager::Instance().OnPieceMove();
}

// The order matters: note who stood on the square, join it, send captured pawns home, lay out
// those that remain, and only then settle the finish and the turn.
void PawnController::MoveFinished() {
  const int length = static_cast<int>(path.size());
  const int position = shownAt_;
  // Ends the landing of a pawn that has just returned to its base.
  if (position < 0 || position >= length) return;
  MoveController* control = Controller();
  if (!control) return;
  auto& manager = GameManager::Instance();
  auto& audio = AudioManager::Instance();

  if (variant_.leavesWholePathOnLanding) RemovePawnFromOtherPaths();
  LudoPathObjectController& square = *path[position];
  square.PawnCount();  // drops pawns destroyed with an earlier board
  // Collected before this pawn is added, in the order of the square's list, which the reverse loop
  // below relies on.
  std::vector<PawnController*> occupants;
  for (auto& pawn : square.pawns)
    if (pawn.get() != this) occupants.push_back(pawn.get());
  square.AddPawn(this);

  // The landing is the pawn's seat's, whoever holds the turn by now: a
  // device replaying a remote walk can hear of that player's finish, and
  // move the turn on, before the walk ends here. Counting the landing for
  // the new holder would give a computer seat a finish or a roll that the
  // other devices never see.
  const auto& current = manager.currentPlayer;
  const bool ownSeat =
      playerIndex >= 0 && playerIndex < static_cast<int>(manager.playerObjects.size());
  // A seat index outside the list falls back to the current player, who then holds the turn by
  // definition.
  const std::shared_ptr<PlayerObject> mover =
      ownSeat ? manager.playerObjects[playerIndex] : current;
  const bool holdsTurn = mover && mover == current;
  // The match decided the captures when the move was applied and counts the
  // pawns home, this one included. A finish is counted where the move was
  // made (here, or a computer seat's); a replayed one by its sender.
  const bool finalSquare = position == length - 1;
  const MatchState* match = control->LiveMatch();
  const int homeNow = match && playerIndex >= 0 && playerIndex < match->seatCount()
                          ? match->FinishedPawns(playerIndex)
                          : 0;
  const bool pawnFinished = finalSquare && (myTurn || (mover && mover->isBot));
  const bool seatFinished = pawnFinished && homeNow >= Board::kPawnsPerSeat;

  if (square.isProtectedPlace) {
    if (variant_.safeStarSound)
      audio.PlaySFX(audio.clipPieceSafeStar, 1);
    else
      audio.OnPieceHome();
  }
  // The captured pawns go home in the order they stood on the square, the
  // last to arrive first; any the board drew elsewhere follow.
  std::vector<PawnController*> captured;
  for (const PawnId& id : capturesOnLanding_)
    if (PawnController* pawn = PawnOf(id)) captured.push_back(pawn);
  // Emptied so that this pawn's next landing doesn't handle the same captures again.
  capturesOnLanding_.clear();
  const auto capturedHere = [&captured](PawnController* pawn) {
    return std::find(captured.begin(), captured.end(), pawn) != captured.end();
  };
  // If A, B and C stood here in that order, and A, C and a pawn D drawn elsewhere were captured,
  // the order home is C, A, D.
  std::vector<PawnController*> homeward;
  for (auto occupant = occupants.rbegin(); occupant != occupants.rend(); ++occupant)
    if (capturedHere(*occupant)) homeward.push_back(*occupant);
  for (PawnController* pawn : captured)
    if (std::find(homeward.begin(), homeward.end(), pawn) == homeward.end())
      homeward.push_back(pawn);
  // A capture opens the home stretch for this seat; CheckIfCanMove reads canEnterHome when that
  // rule is on. It counts even if the captured pawn already went home to make its own move.
  if (!homeward.empty()) {
    if (playerIndex >= 0 && playerIndex < static_cast<int>(manager.playerObjects.size())) {
      auto& seat = *manager.playerObjects[playerIndex];
      seat.canEnterHome = true;
      if (seat.homeLockObjects) seat.homeLockObjects->SetActive(false);
    }
  }
  // Comes before the layout below, so that only pawns staying on the square are given a place.
  for (PawnController* pawn : homeward) SendHome(*pawn, square);
  RepositionPawns(square.PawnCount(), position);

  if (position == length - 1) audio.OnPieceHome();
  if (pawnFinished && mover) {
    app().log().Info("FINISHSSSS");
    // A finished seat leaves through OnSeatFinished, with no further roll or turn pass from here.
    // A finished pawn whose seat still has others to bring home goes on to the turn logic below.
    if (seatFinished) {
      control->OnSeatFinished(ownSeat ? playerIndex : control->CurrentSeatIndex());
      if (variant_.winSoundOnSeatFinish) audio.PlaySFX(audio.clipWinFinal, 1);
      return;
    }
  }

  // The turn moved on during the walk: its new holder's turn and clock are
  // already under way.
  if (!holdsTurn) return;
  // `mover` is not null here, because holdsTurn requires it.
  const bool continuesHere = (myTurn && manager.diceShot) || mover->isBot;
  if (!continuesHere) {
    control->restartTimer();
    return;
  }
  // A further roll starts at once and restarts the clock; otherwise the turn is passed after the
  // delay in CheckTurnDelay.
  if (control->RollsAgain(playerIndex)) {
    if (mover->dice)
      if (auto* die = mover->dice->GetComponent<DiceController>()) control->RollAgain(*die);
    control->restartTimer();
  } else {
    app().log().Info("move finished call finish turn");
    StartRoutine(CheckTurnDelay());
  }
}

void PawnController::SendHome(PawnController& captured, LudoPathObjectController& square) {
  if (captured.capturedBy_ < 0) return;  // it went home to make a move of its own
  captured.capturedBy_ = -1;
  if (auto* observer = CurrentMatchObserver())
    observer->OnCapture(captured.playerIndex, captured.index, playerIndex);
  // Compared before GoToInitPosition, which sets shownAt_ to the base and would make
  // CurrentSquare() null.
  if (captured.CurrentSquare() != &square) {
    // Drawn elsewhere (still walking): nothing of that walk goes on.
    captured.StopAllRoutines();
    app().tweens().KillTarget(&captured.sceneObject());
    captured.RemovePawnFromOtherPaths();
  }
  captured.GoToInitPosition();
  square.RemovePawn(&captured);
  AudioManager::Instance().OnPieceKill();
}

void PawnController::ReturnHomeNow() {
  // Told first, while capturedBy_ still names the capturing seat.
  if (auto* observer = CurrentMatchObserver()) observer->OnCapture(playerIndex, index, capturedBy_);
  capturedBy_ = -1;
  engine::SceneObject& self = sceneObject();
  StopAllRoutines();
  app().tweens().KillTarget(&self);
  RemovePawnFromOtherPaths();
  // Comes before the scale is set, because switching the highlight off may put the pawn at board
  // scale.
  Highlight(false);
  shownAt_ = kInBase;
  self.scale = inHomeScale;
  inBoardScale = inHomeScale;
  self.position = initPosition;
  AudioManager::Instance().OnPieceKill();
}

// Runs as a routine of this pawn, so a StopAllRoutines within that second, as in PlaceAt, cancels
// the pass. The controller is fetched after the wait in case it has gone by then.
Routine PawnController::CheckTurnDelay() {
  co_await engine::WaitSeconds(1);
  if (MoveController* control = Controller()) control->SendFinishTurn(PassReason::Landed);
}

void PawnController::RepositionPawns(int otherCount, int pathIndex) {
  if (otherCount <= 0 || pathIndex < 0 || pathIndex >= static_cast<int>(path.size())) return;
  LudoPathObjectController& square = *path[pathIndex];
  // PawnCount() drops destroyed pawns, so the caller's number is capped to keep the indexing below
  // within the list.
  const int count = std::min(otherCount, square.PawnCount());
  std::vector<int> seats;
  seats.reserve(count);
  for (int i = 0; i < count; ++i) seats.push_back(square.pawns[i]->playerIndex);
  const Vec2 centre = square.sceneObject().position;
  const auto placements = LayOutSharedSquare(
      {centre.x, centre.y}, seats, GameManager::Instance().myPlayerIndex, variant_.stackStyle);
  // placement.pawn indexes `seats`, which was filled in the order of square.pawns, so it indexes
  // that list too. Each pawn becomes the last sibling in turn, so the order of the placements
  // decides the stacking.
  for (const StackPlacement& placement : placements) {
    engine::SceneObject& pawn = square.pawns[placement.pawn]->sceneObject();
    pawn.position = {placement.position.x, placement.position.y};
    // This pawn's board scale is used for everyone on the square: 1.5 with a factor of 0.5 draws
    // each such pawn at 0.75.
    pawn.scale = {inBoardScale.x * placement.scaleFactor, inBoardScale.y * placement.scaleFactor,
                  pawn.scale.z};
    pawn.SetAsLastSibling();
  }
}

// Scores 0 when there is no live match or the seat is out of range.
int PawnController::GetMoveScore(int steps) {
  const MatchState* match = controller ? controller->LiveMatch() : nullptr;
  if (!match || playerIndex < 0 || playerIndex >= match->seatCount()) return 0;
  return MoveScore(match->position(), match->BoardPawn(playerIndex, index), steps);
}

// Cancels routines and tweens before placing anything, so an abandoned walk can't move the pawn
// afterwards. Pending captures on both sides are dropped without being drawn or reported to the
// observer.
void PawnController::PlaceAt(int pathIndex) {
  engine::SceneObject& self = sceneObject();
  capturesOnLanding_.clear();
  capturedBy_ = -1;
  StopAllRoutines();
  app().tweens().KillTarget(&self);
  RemovePawnFromOtherPaths();
  Highlight(false);
  // An index outside the path, or an empty slot in it, puts the pawn in its base.
  if (pathIndex < 0 || pathIndex >= static_cast<int>(path.size()) || !path[pathIndex]) {
    shownAt_ = kInBase;
    self.scale = inHomeScale;
    inBoardScale = inHomeScale;
    self.position = initPosition;
    return;
  }
  shownAt_ = pathIndex;
  // Recomputed because a return to the base overwrites inBoardScale with the base scale.
  ComputeBoardScale();
  self.scale = inBoardScale;
  LudoPathObjectController& square = *path[pathIndex];
  self.position = square.sceneObject().position;
  square.AddPawn(this);
  RepositionPawns(square.PawnCount(), pathIndex);
}

// Goes through the whole path rather than just the drawn square, since shownAt_ may already be
// ahead of the square that still lists the pawn.
void PawnController::RemovePawnFromOtherPaths() {
  for (auto& square : path)
    if (square) square->RemovePawn(this);
}

// The slot number is the pawn's number in the match, so an empty slot is skipped without shifting
// the ones after it.
void ShowSeatPawns(PlayerObject& player, const MatchState& match, int seat) {
  for (size_t p = 0; p < player.pawns.size(); ++p) {
    auto* pawn = player.pawns[p] ? player.pawns[p]->GetComponent<PawnController>() : nullptr;
    if (pawn) pawn->PlaceAt(match.PathIndex(seat, static_cast<int>(p)));
  }
}

}  // namespace zelmora
