#pragma once
// A seat's die: three looks (rollable, idle, shadowed), a roll on tap with a
// short animation, then the value shown and handed to the move offer. The
// pass-and-play die forces a six after too many non-sixes and decides its
// value when the roll starts; the animation only delays its display. An
// online die's values come from the game server (a human seat's) or the
// room's bot script (a computer seat's): the local player's die starts
// spinning at the tap and lands on the server's answer.

#include <array>

#include "engine/component.h"
#include "engine/picture.h"
#include "engine/ref.h"
#include "engine/scene_object.h"
#include "engine/ui.h"
#include "rules/dice.h"

namespace zelmora {

class DiceRollAnimation;
class MoveController;

class DiceController : public engine::Component {
 public:
  // Board data.
  std::array<engine::Picture, 6> diceValueSprites;  // faces 1 … 6
  engine::Ref<engine::SceneObject> diceValueObject;
  engine::Ref<engine::SceneObject> diceAnim;  // plays "RollDiceAnimation"
  engine::Ref<engine::SceneObject> arrowObject;
  engine::Ref<engine::SceneObject> notInteractable;  // the shadow
  // The die's tap target, found on the die when it is created.
  engine::Ref<engine::Button> button;
  // The last value rolled or received, 1 … 6.
  int steps = 1;

  // Finds the button and makes it not tappable.
  void Awake() override;

  // Rollable look: shadow hidden, button tappable, arrow and face shown.
  void EnableShot();
  // Idle look: shadow shown over the last value's face, button not
  // tappable, arrow hidden.
  void DisableShot();
  // Shadow shown over the last value's face, arrow hidden; the button keeps
  // its state.
  void EnableDiceShadow();
  // Shadow hidden, arrow and face shown.
  void DisableDiceShadow();

  // A tap on the die (the layout binds it).
  virtual void RollDice() = 0;
  // Starts the roll animation for a known value: dice-roll cue, `steps`
  // stored, face hidden, "RollDiceAnimation" played.
  void RollDiceStart(int steps);
  // End of the roll: shows face `steps`, hides the animation, restarts the
  // seat's clock and runs the move offer when this device is responsible.
  void SetDiceValue();
  // Starts the roll animation before the value is known: the die spins, a
  // whole clip at least, until LandOn gives it its value.
  void SpinUntilLanded();
  // A roll's value `value`: a spinning die shows it when its first clip
  // ends (at once when that has ended already), any other die rolls it
  // (RollDiceStart).
  void LandOn(int value);
  // The spin waits for its value.
  bool Spinning() const { return spinning_; }
  // Stops a spin without a value: the animation is hidden and a value that
  // comes later rolls like any other.
  void StopSpinning();
  // Stops a roll wherever it is, spinning for its value or landing on one:
  // no face is shown and no move offered (the turn went on without it).
  void CancelRoll();

  // The move controller of the match.
  virtual MoveController* moveController() const = 0;

 protected:
  // Whether this device offers the moves of the value shown.
  virtual bool OffersMoves() const = 0;
  // Shows the face of the last value unless a roll is playing.
  void ShowLastFace();
  // Roll start common to both dice: pauses the
  // clock, makes the button not tappable and hides the arrow.
  void BeginRoll();

 private:
  // The roll ends (SetDiceValue) when `animation` finishes playing, or
  // spins on while its value is still to come.
  void ListenTo(DiceRollAnimation& animation);
  void OnAnimationFinished();
  // Plays the roll clip on the animation object (which has one).
  void PlayRollClip();

  engine::Ref<DiceRollAnimation> listenedAnimation_;
  bool spinning_ = false;
  // The spin has played its first clip and goes on for the value.
  bool spunOn_ = false;
};

class PassPlayDiceController : public DiceController {
 public:
  // The pass-and-play match controller, given by the layout.
  engine::Ref<MoveController> passController;

  // Also draws forceSixRollStep in [3, 7).
  void Awake() override;
  void RollDice() override;
  MoveController* moveController() const override { return passController.get(); }

  int forceSixRollStep() const { return die_.forceSixRollStep(); }
  int forceSixCount() const { return die_.forceSixCount(); }

 protected:
  bool OffersMoves() const override { return true; }

 private:
  PassPlayDie die_{3, 0};
};

class GameDiceController : public DiceController {
 public:
  // The move controller, found when created on the layout object
  // "LudoController".
  engine::Ref<MoveController> controller;
  // The die of the local player's seat (layout seat 0). Board data.
  bool isMyDice = false;

  // Also finds the move controller.
  void Awake() override;
  // Only the local player's die reacts: it spins and asks the game server
  // for the roll (MoveController::RequestRoll).
  void RollDice() override;
  // A computer seat's roll with a prepared value.
  void RollDiceBot(int value);
  MoveController* moveController() const override { return controller.get(); }

 protected:
  bool OffersMoves() const override;
};

}  // namespace zelmora
