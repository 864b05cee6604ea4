#pragma once
// The die's roll animation: the clip "RollDiceAnimation" (a spin with a
// bounce, 0.6 s) on the die's animation object. The die listens to its end
// to show the value.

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
  // Stops a play under way where it is, without onFinished.
  void Stop();
  bool isPlaying() const { return playing_; }

 private:
  bool playing_ = false;
  int generation_ = 0;
};

}  // namespace zelmora
