/*
 * Plays the roll as two tweens of equal length on its own object, a scale and a rotation; the
 * rotation's end closes the play and raises onFinished.
 */
#include "board/dice_roll_animation.h"

#include <string>

#include "engine/app_context.h"
#include "engine/tweens.h"

namespace zelmora {

namespace {
constexpr float kSpinDegrees = 720;
constexpr float kBounceScale = 1.2f;
}  // namespace

void DiceRollAnimation::Play(std::string_view clip) {
  if (clip != kClipName) {
    app().log().Warning("No animation clip named " + std::string(clip));
    return;
  }
  engine::SceneObject& self = sceneObject();
  auto& tweens = app().tweens();
  tweens.KillTarget(&self);
  self.rotation = 0;
  self.scale = {1, 1, 1};
  playing_ = true;
  // Play and Stop both raise the number, so a callback left from play 1 sees 2 and returns without
  // ending the newer play.
  const int generation = ++generation_;
  tweens.Scale(self, {kBounceScale, kBounceScale, 1}, kSeconds).SetEase(engine::Ease::InOutFlash);
  engine::Ref<DiceRollAnimation> self_ref(this);
  tweens.Rotate(self, kSpinDegrees, kSeconds)
      .SetEase(engine::Ease::OutQuad)
      .OnComplete([self_ref, generation] {
        if (!self_ref || self_ref->generation_ != generation) return;
        // Cleared before the event because a listener may call Play from it, as a spinning die
        // does; clearing it afterwards would mark that new play as ended.
        self_ref->playing_ = false;
        self_ref->sceneObject().rotation = 0;
        self_ref->onFinished.Invoke();
      });
}

void DiceRollAnimation::Stop() {
  if (!playing_) return;
  engine::SceneObject& self = sceneObject();
  app().tweens().KillTarget(&self);
  self.rotation = 0;
  self.scale = {1, 1, 1};
  playing_ = false;
  ++generation_;
}

}  // namespace zelmora
