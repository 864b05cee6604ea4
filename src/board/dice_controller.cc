/*
 * Runs a die from tap to shown value. A roll whose value is known goes through RollDiceStart; one
 * still waiting for its value goes through SpinUntilLanded and later LandOn. Both paths end in
 * SetDiceValue, which shows the face and hands the value to the move controller, either when the
 * clip's finish event arrives or directly when there is no clip to wait for. The flag spinning_
 * tells the finish handler whether to play another clip or to show `steps`.
 */
#include "board/dice_controller.h"

#include <string>

#include "audio/audio_manager.h"
#include "board/dice_roll_animation.h"
#include "board/match_observer.h"
#include "board/move_controller.h"
#include "core/game_manager.h"
#include "engine/app_context.h"

namespace zelmora {

namespace {

void SetShown(const engine::Ref<engine::SceneObject>& object, bool shown) {
  if (object) object->SetActive(shown);
}

}  // namespace

void DiceController::Awake() {
  button = sceneObject().GetComponentInChildren<engine::Button>();
  if (button) button->interactable = false;
}

void DiceController::EnableShot() {
  SetShown(notInteractable, false);
  if (button) button->interactable = true;
  SetShown(arrowObject, true);
  SetShown(diceValueObject, true);
}

void DiceController::DisableShot() {
  SetShown(notInteractable, true);
  if (button) button->interactable = false;
  SetShown(arrowObject, false);
  ShowLastFace();
}

void DiceController::EnableDiceShadow() {
  SetShown(notInteractable, true);
  SetShown(arrowObject, false);
  ShowLastFace();
}

void DiceController::ShowLastFace() {
  // A die waiting for its turn still shows what it rolled last, dimmed by
  // its shadow; only the roll animation takes the face's place.
  SetShown(diceValueObject, !(diceAnim && diceAnim->activeSelf()));
}

void DiceController::DisableDiceShadow() {
  SetShown(notInteractable, false);
  SetShown(arrowObject, true);
  SetShown(diceValueObject, true);
}

void DiceController::BeginRoll() {
  if (MoveController* control = moveController()) control->PauseTimers();
  // Goes dead at the start of the roll so that a second tap cannot start another; EnableShot makes
  // it tappable again.
  if (button) button->interactable = false;
  SetShown(arrowObject, false);
}

void DiceController::RollDiceStart(int value) {
  AudioManager::Instance().OnDiceRoll();
  // Must be cleared before the clip plays, or OnAnimationFinished would spin on instead of showing
  // the value.
  spinning_ = false;
  steps = value;
  SetShown(diceValueObject, false);
  if (!diceAnim) {
    // Without an animation the value is shown at once.
    SetDiceValue();
    return;
  }
  PlayRollClip();
}

void DiceController::SpinUntilLanded() {
  AudioManager::Instance().OnDiceRoll();
  spinning_ = true;
  spunOn_ = false;
  SetShown(diceValueObject, false);
  if (diceAnim) PlayRollClip();
}

void DiceController::LandOn(int value) {
  if (!spinning_) {
    RollDiceStart(value);
    return;
  }
  spinning_ = false;
  steps = value;
  // The first clip ends on the value; once the die spins on for it, or has
  // no clip, it shows the value now.
  const bool clipPlaying = listenedAnimation_ && listenedAnimation_->isPlaying();
  // With the 0.6 s clip, a value arriving at 0.2 s returns here and OnAnimationFinished shows it
  // at 0.6 s. One arriving at 0.8 s finds the second clip running with spunOn_ set, so that clip
  // is cut short and the value shows at once.
  if (clipPlaying && !spunOn_) return;
  // Stop raises no finish event, so SetDiceValue runs once, from the call below.
  if (clipPlaying) listenedAnimation_->Stop();
  SetDiceValue();
}

void DiceController::StopSpinning() {
  // A roll that already has its value is left to finish; CancelRoll ends that one too.
  if (!spinning_) return;
  spinning_ = false;
  if (listenedAnimation_) listenedAnimation_->Stop();
  SetShown(diceAnim, false);
}

void DiceController::CancelRoll() {
  spinning_ = false;
  if (listenedAnimation_) listenedAnimation_->Stop();
  SetShown(diceAnim, false);
}

void DiceController::PlayRollClip() {
  diceAnim->SetActive(true);
  auto* animation = diceAnim->GetComponent<DiceRollAnimation>();
  if (!animation) animation = &diceAnim->AddComponent<DiceRollAnimation>();
  ListenTo(*animation);
  animation->Play(DiceRollAnimation::kClipName);
}

void DiceController::ListenTo(DiceRollAnimation& animation) {
  // The listener is added once per animation object. Adding it on each roll would run
  // SetDiceValue, and with it the move offer, several times for one value.
  if (listenedAnimation_.get() == &animation) return;
  listenedAnimation_ = &animation;
  engine::Ref<DiceController> self(this);
  animation.onFinished.AddListener([self] {
    if (self) self->OnAnimationFinished();
  });
}

void DiceController::OnAnimationFinished() {
  // The value is still on its way: the die spins on.
  if (spinning_) {
    spunOn_ = true;
    // If the animation object was hidden meanwhile, no new clip starts, and LandOn then finds none
    // playing and shows the value immediately.
    if (diceAnim && diceAnim->activeSelf()) PlayRollClip();
    return;
  }
  SetDiceValue();
}

void DiceController::SetDiceValue() {
  app().log().Info("Set dice value called");
  // Guards the sprite index below: a 6 reads entry 5, while 0 or 7 would read outside the array.
  if (steps < 1 || steps > 6) {
    app().log().Error("Dice value out of range: " + std::to_string(steps));
    SetShown(diceAnim, false);
    return;
  }
  if (diceValueObject) {
    if (auto* face = diceValueObject->GetComponent<engine::Image>())
      face->picture = diceValueSprites[steps - 1];
    diceValueObject->SetActive(true);
  }
  SetShown(diceAnim, false);
  MoveController* control = moveController();
  if (!control) {
    app().log().Error("Dice has no move controller");
    return;
  }
  // The clock restarts even when this device offers no moves for the roll.
  control->restartTimer();
  if (OffersMoves()) control->HighlightPawnsToMove(steps);
}

void PassPlayDiceController::Awake() {
  DiceController::Awake();
  die_ = PassPlayDie::Create(app().random());
}

void PassPlayDiceController::RollDice() {
  app().log().Info("PassPlay - Roll Dice");
  BeginRoll();
  const int result = die_.Roll(app().random());
  const int seat = passController ? passController->CurrentSeatIndex() : -1;
  if (auto* observer = CurrentMatchObserver()) observer->OnRoll(seat, result);
  // The match must know the roll before RollDiceStart: without an animation object that call
  // reaches the move offer at once, and the offer reads the match's count of earlier sixes.
  if (passController) passController->RecordRoll(seat, result);
  RollDiceStart(result);
  app().log().Info("PassPlay - Value: " + std::to_string(result));
}

void GameDiceController::Awake() {
  DiceController::Awake();
  if (!controller) {
    if (auto* holder = app().scene().FindDescendant("LudoController"))
      controller = holder->GetComponent<MoveController>();
  }
}

void GameDiceController::RollDice() {
  if (!isMyDice) return;
  MoveController* control = moveController();
  BeginRoll();
  app().log().Info("Roll Dice");
  // The spin starts before the request, so an answer passed to LandOn finds spinning_ set even if
  // it comes during the call; otherwise it would start a roll of its own.
  SpinUntilLanded();
  if (control) control->RequestRoll(control->CurrentSeatIndex());
}

void GameDiceController::RollDiceBot(int value) {
  if (MoveController* control = moveController()) control->PauseTimers();
  SetShown(arrowObject, false);
  app().log().Info("Roll Dice bot");
  steps = value;
  const int seat = controller ? controller->CurrentSeatIndex() : -1;
  if (auto* observer = CurrentMatchObserver()) observer->OnRoll(seat, value);
  if (controller) controller->RecordRoll(seat, value);
  RollDiceStart(value);
}

bool GameDiceController::OffersMoves() const {
  // Only the turn holder's own die offers a move: a roll whose animation ends
  // after the turn moved on (the master passed it meanwhile) must not play
  // its value for the next seat.
  const auto& current = GameManager::Instance().currentPlayer;
  if (!current || current->dice.get() != &sceneObject()) return false;
  // The roll of another human's seat is only shown here.
  return isMyDice || current->isBot;
}

}  // namespace zelmora
