#pragma once
// The die's roll animation and its end-of-animation hook. The animation
// object of a die carries both: DiceRollAnimation plays the clip
// "RollDiceAnimation" (a spin with a bounce, 0.6 s), and when it ends the
// hook DiceController2 hands over to the die (SetDiceValue).

#include <string_view>

#include "engine/component.h"
#include "engine/ref.h"
#include "engine/scene_object.h"
#include "engine/ui.h"

namespace zelmora {

class DiceRollAnimation : public engine::Component {
 public:
  static constexpr std::string_view kClipName = "RollDiceAnimation";
  static constexpr float kSeconds = 0.6f;

  // Raised when a play reaches its end.
  engine::Event<> onFinished;

  // Plays `clip` from its start (a play under way starts over). An unknown
  // clip name is logged and nothing plays.
  void Play(std::string_view clip);
  bool isPlaying() const { return playing_; }

 private:
  bool playing_ = false;
  int generation_ = 0;
};

class DiceController2 : public engine::Component {
 public:
  // The die whose roll this animation shows. Board data.
  engine::Ref<engine::SceneObject> mainDice;

  // Listens to the animation on its own object (adding one when missing).
  void Awake() override;
  // Shows the rolled value: SetDiceValue on the pass-and-play die when the
  // match is PassNPlay, on the online die otherwise.
  void FinishAnim();
};

}  // namespace zelmora
