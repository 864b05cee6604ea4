#pragma once
// Tweens: values of scene objects (position, scale, size, alpha, colour,
// rotation) or any float (sound volume and pitch, fill amounts) changed over
// time with a delay, an easing curve, loops and a completion callback.
// Sequences place tweens, intervals and callbacks on one timeline. A tween
// captures its start value when its delay is over, runs on scaled time unless
// told otherwise, and dies with its target object.
//
//   app.tweens().Move(pawn, {10, 20}, 0.3f).SetEase(Ease::OutSine).OnComplete([] { ... });

#include <functional>
#include <memory>
#include <vector>

#include "engine/math.h"
#include "engine/ref.h"
#include "platform/tweens.h"

namespace zelmora::engine {

class SceneObject;
using platform::Ease;
using platform::LoopType;

// Eased fraction of `t` in [0, 1].
float Evaluate(Ease ease, float t);

class Tween {
 public:
  virtual ~Tween() = default;

  Tween& SetDelay(float seconds) {
    delay_ = seconds;
    return *this;
  }
  Tween& SetEase(Ease ease) {
    ease_ = ease;
    return *this;
  }
  // `loops` < 0 loops forever.
  Tween& SetLoops(int loops, LoopType type = LoopType::Restart) {
    loops_ = loops == 0 ? 1 : loops;
    loop_type_ = type;
    return *this;
  }
  Tween& OnComplete(std::function<void()> fn) {
    on_complete_ = std::move(fn);
    return *this;
  }
  // Runs on real time, ignoring the time scale.
  Tween& SetUnscaled(bool unscaled = true) {
    unscaled_ = unscaled;
    return *this;
  }

  // Stops the tween where it is; with `complete`, jumps to the end first and
  // calls the completion callback.
  void Kill(bool complete = false);
  bool alive() const { return !killed_ && !completed_; }
  float duration() const { return duration_; }
  // Delay plus all loops; infinite for endless loops.
  double totalDuration() const;
  SceneObject* target() const { return target_.get(); }
  // True when moving the tween to `elapsed` would only carry on: still in its
  // delay, or between its start and its end (no start value read, no
  // completion, no callback). Frame skipping leaves such frames out.
  virtual bool Quiet(double elapsed) const;
  // How many of the coming frames of `dt` (up to `limit`) are quiet ones.
  virtual long QuietFrames(double dt, long limit) const;

 protected:
  friend class Tweens;
  friend class Sequence;
  Tween(SceneObject* target, float duration)
      : target_(target), has_target_(target != nullptr), duration_(duration) {}
  // Moves the tween to `elapsed` seconds since it started; true when done.
  virtual bool Goto(double elapsed);
  virtual void Begin() {}
  virtual void Apply(float /*eased*/) {}
  void Complete();

  Ref<SceneObject> target_;
  bool has_target_ = false;
  float duration_;
  float delay_ = 0;
  Ease ease_ = Ease::OutQuad;
  int loops_ = 1;
  LoopType loop_type_ = LoopType::Restart;
  bool unscaled_ = false;
  bool begun_ = false, killed_ = false, completed_ = false, owned_by_sequence_ = false;
  double elapsed_ = 0;
  std::function<void()> on_complete_;
};

class Sequence : public Tween {
 public:
  // Places `tween` after everything appended so far.
  Sequence& Append(Tween& tween);
  Sequence& AppendInterval(float seconds);
  Sequence& AppendCallback(std::function<void()> fn);
  // Places `tween` at `time` seconds from the sequence start.
  Sequence& Insert(float time, Tween& tween);
  Sequence& InsertCallback(float time, std::function<void()> fn);

 private:
  friend class Tweens;
  Sequence() : Tween(nullptr, 0) { ease_ = Ease::Linear; }
  bool Goto(double elapsed) override;
  bool Quiet(double elapsed) const override;
  long QuietFrames(double dt, long limit) const override;
  struct Item {
    double start;
    std::shared_ptr<Tween> tween;  // null for a callback
    std::function<void()> callback;
    bool fired = false;
  };
  class Tweens* owner_ = nullptr;
  std::vector<Item> items_;
  double end_ = 0;
  long long loop_ = 0;
};

class Tweens {
 public:
  Tween& Move(SceneObject& target, Vec2 to, float duration);
  Tween& Scale(SceneObject& target, Vec3 to, float duration);
  Tween& Size(SceneObject& target, Vec2 to, float duration);
  Tween& Fade(SceneObject& target, float alpha, float duration);
  Tween& ColorTo(SceneObject& target, Color to, float duration);
  Tween& Rotate(SceneObject& target, float degrees, float duration);
  // Any float: `get` reads the start value when the tween begins, `set`
  // receives each new value. `owner`, when given, ends the tween with it.
  Tween& Float(SceneObject* owner, std::function<float()> get, std::function<void(float)> set,
               float to, float duration);
  Sequence& CreateSequence();

  // Kills every tween whose target is `target` (and, with `complete`, jumps
  // them to their ends first).
  int KillTarget(const SceneObject* target, bool complete = false);
  void KillAll();
  // Advances every running tween; called once a frame by the app context.
  // Returns how many of them did more than carry on (see Tween::Quiet).
  int Update(double scaled_dt, double unscaled_dt);
  // Time that jumps: how many of the coming frames of these times (up to
  // `limit`) would only carry the tweens on; Skip carries them on through
  // `frames` frames without applying their values, and CatchUp applies them
  // as the last frame left out would have.
  long QuietFrames(double scaled_dt, double unscaled_dt, long limit) const;
  void Skip(double scaled_dt, double unscaled_dt, long frames);
  void CatchUp();
  // Tweens still running (not killed, not complete).
  size_t running() const;

 private:
  friend class Sequence;
  template <class T>
  Tween& Add(std::shared_ptr<T> tween);
  void TakeIntoSequence(Tween& tween);

  std::vector<std::shared_ptr<Tween>> tweens_;
  std::vector<std::shared_ptr<Tween>> added_;
  std::vector<Tween*> running_;  // scratch list of one update
};

}  // namespace zelmora::engine
