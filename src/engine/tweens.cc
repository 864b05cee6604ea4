/*
 * Moves values and timelines forward frame by frame. Update gives each listed tween its new
 * elapsed time through Goto, which waits out the delay, calls Begin once for the start value, then
 * Apply with eased progress, and Complete at the end. A Sequence takes tweens out of the manager's
 * list and drives them through Goto on its own clock. QuietFrames foretells how many frames need
 * no such step, so that a caller can Skip them and then CatchUp. That forecast holds only while
 * its tests and sums match those of Goto and Update.
 */
#include "engine/tweens.h"

#include <tweeny/easing.h>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/pool.h"
#include "engine/scene_object.h"

namespace zelmora::engine {

float Evaluate(Ease ease, float t) {
  using e = tweeny::easing;
  // Progress outside 0..1 is cut off, but the result may still leave that range: the Back curves
  // overshoot.
  t = std::clamp(t, 0.f, 1.f);
  switch (ease) {
    case Ease::Linear:
      return t;
    case Ease::InSine:
      return e::sinusoidalIn.run(t, 0.f, 1.f);
    case Ease::OutSine:
      return e::sinusoidalOut.run(t, 0.f, 1.f);
    case Ease::InOutSine:
      return e::sinusoidalInOut.run(t, 0.f, 1.f);
    case Ease::InQuad:
      return e::quadraticIn.run(t, 0.f, 1.f);
    case Ease::OutQuad:
      return e::quadraticOut.run(t, 0.f, 1.f);
    case Ease::InOutQuad:
      return e::quadraticInOut.run(t, 0.f, 1.f);
    case Ease::OutCubic:
      return e::cubicOut.run(t, 0.f, 1.f);
    case Ease::InOutCubic:
      return e::cubicInOut.run(t, 0.f, 1.f);
    case Ease::OutBack:
      return e::backOut.run(t, 0.f, 1.f);
    case Ease::InOutBack:
      return e::backInOut.run(t, 0.f, 1.f);
    case Ease::Flash:
      // Out and back once: a blink that ends where it began.
      return t < 0.5f ? t * 2 : (1 - t) * 2;
    case Ease::InOutFlash:
      // Each half runs the whole sine curve: t = 0.25 gives 0.5 on the way up, t = 0.75 gives 0.5
      // on the way down.
      return t < 0.5f ? e::sinusoidalInOut.run(t * 2, 0.f, 1.f)
                      : e::sinusoidalInOut.run((1 - t) * 2, 0.f, 1.f);
  }
  return t;
}

double Tween::totalDuration() const {
  if (loops_ < 0) return std::numeric_limits<double>::infinity();
  // The delay counts once, not per loop: delay 1, duration 2 and 3 loops make 7 seconds.
  return delay_ + static_cast<double>(duration_) * loops_;
}

// With `complete` the value jumps to where the tween would have ended and the completion callback
// runs; without it the value stays where it is.
void Tween::Kill(bool complete) {
  if (!alive()) return;
  if (complete) {
    // A tween still in its delay has not read its start value yet, and Apply needs one.
    if (!begun_) {
      begun_ = true;
      Begin();
    }
    // An even number of yoyo loops ends back at the start: 2 loops go out and return, so progress
    // ends at 0.
    const bool back = loop_type_ == LoopType::Yoyo && loops_ > 0 && loops_ % 2 == 0;
    Apply(Evaluate(ease_, back ? 0.f : 1.f));
    Complete();
  }
  killed_ = true;
}

void Tween::Complete() {
  if (completed_) return;
  // Set before the callback runs, so a callback that kills or completes this tween again does not
  // start a second round.
  completed_ = true;
  if (on_complete_) {
    // Moved to a local first, so the function being run does not live in a member that it might
    // replace.
    auto fn = std::move(on_complete_);
    fn();
  }
}

// True when Goto(elapsed) would neither begin, end nor drop the tween. Values may still change in
// a quiet frame; CatchUp applies them later.
bool Tween::Quiet(double elapsed) const {
  if (!alive()) return true;
  // Not quiet, because Goto will mark the tween killed.
  if (has_target_ && !target_) return false;
  if (elapsed < delay_) return true;
  // Past its delay, a tween that has not begun would call Begin, and one without duration would
  // complete.
  if (!begun_ || duration_ <= 0) return false;
  const double total = loops_ < 0 ? std::numeric_limits<double>::infinity()
                                  : static_cast<double>(duration_) * loops_;
  // The same test as Goto's.
  return elapsed - delay_ < total - 1e-6;
}

// Returns how many of the next frames are quiet, at most `limit`. For a begun tween of 1 second
// without delay at elapsed 0 and a dt of 0.25, the fourth frame ends it, so the result is 3.
long Tween::QuietFrames(double dt, long limit) const {
  if (!alive()) return limit;
  if (has_target_ && !target_) return 0;
  // Quiet's tests with the bounds worked out once: frames left in the delay
  // before it begins, or before its end once begun.
  const double total = loops_ < 0 ? std::numeric_limits<double>::infinity()
                                  : static_cast<double>(duration_) * loops_;
  if (begun_ && duration_ <= 0) return 0;
  // Begun and looping forever: it only carries on.
  if (begun_ && loops_ < 0) return limit;
  double elapsed = elapsed_;
  for (long frame = 0; frame < limit; ++frame) {
    // Added up step by step as Update does; a multiplication could round differently and miss the
    // end by a frame.
    elapsed += dt;
    if (elapsed < delay_) continue;
    if (!begun_ || !(elapsed - delay_ < total - 1e-6)) return frame;
  }
  return limit;
}

// Returns true once the tween is over. The time is absolute, counted from the start of the delay.
bool Tween::Goto(double elapsed) {
  if (!alive()) return true;
  // has_target_ tells a tween whose object is gone from one that never had any. It ends without
  // its completion callback.
  if (has_target_ && !target_) {
    killed_ = true;
    return true;
  }
  // Stored during the delay too, since Update adds the next frame time to it.
  elapsed_ = elapsed;
  if (elapsed < delay_) return false;
  if (!begun_) {
    begun_ = true;
    // The start value is read when the delay is over, so changes made to the object until then are
    // taken into account.
    Begin();
  }
  const double local = elapsed - delay_;
  // Goes straight to the end value, whatever the loop count, and keeps the divisions below from
  // dividing by zero.
  if (duration_ <= 0) {
    Apply(Evaluate(ease_, 1.f));
    Complete();
    return true;
  }
  const double total = loops_ < 0 ? std::numeric_limits<double>::infinity()
                                  : static_cast<double>(duration_) * loops_;
  // Frame times summed in floating point fall a hair short of round values.
  if (local >= total - 1e-6) {
    const bool back = loop_type_ == LoopType::Yoyo && loops_ % 2 == 0;
    Apply(Evaluate(ease_, back ? 0.f : 1.f));
    Complete();
    return true;
  }
  const auto loop = static_cast<int64_t>(local / duration_);
  // The whole loops are subtracted in double before narrowing to float, so long-running loops keep
  // their precision.
  float t = static_cast<float>((local - static_cast<double>(loop) * duration_) / duration_);
  // Odd loops run backwards: with duration 2 and local 3.5, loop is 1 and t is 0.75, which turns
  // into 0.25.
  if (loop_type_ == LoopType::Yoyo && loop % 2 == 1) t = 1 - t;
  Apply(Evaluate(ease_, t));
  return false;
}

// Starts `tween` where the timeline now ends. It must still be in the manager's list, because
// TakeIntoSequence hands over nothing for a tween it does not find there.
Sequence& Sequence::Append(Tween& tween) {
  owner_->TakeIntoSequence(tween);
  items_.push_back({end_, std::shared_ptr<Tween>(), nullptr});
  // Find the shared owner of `tween` from the manager's hand-over.
  items_.back().tween = owner_->added_.back();
  owner_->added_.pop_back();
  // Includes the tween's own delay and loops, so an endless tween leaves no finite end to append
  // to.
  end_ += tween.totalDuration();
  duration_ = static_cast<float>(end_);
  return *this;
}

// Adds no item; it only moves the end, so what is appended next starts later.
Sequence& Sequence::AppendInterval(float seconds) {
  end_ += seconds;
  duration_ = static_cast<float>(end_);
  return *this;
}

Sequence& Sequence::AppendCallback(std::function<void()> fn) {
  return InsertCallback(end_, fn);
}

// Places the tween at an absolute time, so it may overlap others.
Sequence& Sequence::Insert(float time, Tween& tween) {
  owner_->TakeIntoSequence(tween);
  items_.push_back({time, owner_->added_.back(), nullptr});
  owner_->added_.pop_back();
  // The end only ever grows: a 1 second tween inserted at 1 leaves an end of 3 as it is.
  end_ = std::max(end_, time + tween.totalDuration());
  duration_ = static_cast<float>(end_);
  return *this;
}

Sequence& Sequence::InsertCallback(float time, std::function<void()> fn) {
  items_.push_back({time, nullptr, std::move(fn)});
  // A callback beyond the end lengthens the timeline up to its time.
  end_ = std::max<double>(end_, time);
  duration_ = static_cast<float>(end_);
  return *this;
}

bool Sequence::Quiet(double elapsed) const {
  // A running timeline may fire a callback or start a tween in any frame.
  return !alive() || elapsed < delay_;
}

// Only frames within the delay count; once the timeline runs, the result is 0.
long Sequence::QuietFrames(double dt, long limit) const {
  if (!alive()) return limit;
  double elapsed = elapsed_;
  for (long frame = 0; frame < limit; ++frame) {
    elapsed += dt;
    if (!Quiet(elapsed)) return frame;
  }
  return limit;
}

bool Sequence::Goto(double elapsed) {
  if (!alive()) return true;
  elapsed_ = elapsed;
  if (elapsed < delay_) return false;
  const double local = elapsed - delay_;
  // An empty timeline has length 0, which would break the division below.
  const double length = std::max(end_, 1e-9);
  const bool endless = loops_ < 0;
  const bool done = !endless && local >= length * loops_ - 1e-6;
  // At the end, the last loop is held at its full length. With length 2 and 3 loops, local 6 gives
  // loop 2 at time 2; plain division would give loop 3 at time 0 and rewind the items.
  const auto loop = done ? loops_ - 1 : static_cast<int64_t>(local / length);
  const double at = done ? length : local - static_cast<double>(loop) * length;
  if (loop != loop_) {
    // A new loop replays the timeline from its start (sequences loop by restart).
    loop_ = loop;
    for (auto& item : items_) {
      item.fired = false;
      if (item.tween) {
        // With begun_ cleared, Begin runs again and reads the start value afresh, so a repeated
        // tween sets out from where the value is now.
        item.tween->begun_ = item.tween->completed_ = false;
        item.tween->elapsed_ = 0;
      }
    }
  }
  // Items run in the order they were added, not by start time, which matters when two write the
  // same value.
  for (auto& item : items_) {
    if (item.tween) {
      if (at >= item.start) item.tween->Goto(at - item.start);
    } else if (!item.fired && at >= item.start) {
      // Marked before the call, so each callback runs at most once per loop.
      item.fired = true;
      if (item.callback) item.callback();
    }
    // A callback or a tween's completion may have killed this sequence; the remaining items are
    // then left alone.
    if (!alive()) return true;
  }
  if (done) {
    Complete();
    return true;
  }
  return false;
}

namespace {

// Animates one value through a getter and a setter: Begin reads the start, and Apply writes a
// blend of start and target.
template <class V>
class ValueTween : public Tween {
 public:
  ValueTween(SceneObject* target, float duration, std::function<V()> get,
             std::function<void(V)> set, V to)
      : Tween(target, duration), get_(std::move(get)), set_(std::move(set)), to_(to) {}

 protected:
  void Begin() override { from_ = get_(); }
  void Apply(float eased) override {
    // The setters made below hold the object by reference, so nothing may be written once it is
    // gone. Kill(true) gets here without the check in Goto.
    if (has_target_ && !target_) return;
    set_(LerpValue(from_, to_, eased));
  }

 private:
  std::function<V()> get_;
  std::function<void(V)> set_;
  V from_{}, to_;
};

template <class V>
std::shared_ptr<ValueTween<V>> MakeValueTween(SceneObject* target, float duration,
                                              std::function<V()> get, std::function<void(V)> set,
                                              V to) {
  // Tweens come from the pool: a match makes and ends tens of thousands.
  return std::allocate_shared<ValueTween<V>>(PoolAllocator<ValueTween<V>>(), target, duration,
                                             std::move(get), std::move(set), to);
}

}  // namespace

template <class T>
Tween& Tweens::Add(std::shared_ptr<T> tween) {
  // Taken before the move empties `tween`; the caller uses it to configure the tween.
  Tween& ref = *tween;
  tweens_.push_back(std::move(tween));
  return ref;
}

// Moves ownership from tweens_ to added_, from where the calling Sequence method takes it at once.
// Update then no longer drives the tween directly.
void Tweens::TakeIntoSequence(Tween& tween) {
  auto it = std::find_if(tweens_.begin(), tweens_.end(),
                         [&](const std::shared_ptr<Tween>& t) { return t.get() == &tween; });
  if (it == tweens_.end()) return;
  tween.owned_by_sequence_ = true;
  // Copied before the erase, so the tween always has an owner.
  added_.push_back(*it);
  tweens_.erase(it);
}

// The pattern of the object tweens below: the lambdas refer to the object directly, and passing it
// as target is what ends the tween when the object goes.
Tween& Tweens::Move(SceneObject& o, Vec2 to, float duration) {
  return Add(MakeValueTween<Vec2>(
      &o, duration, [&o] { return o.position; }, [&o](Vec2 v) { o.position = v; }, to));
}

Tween& Tweens::Scale(SceneObject& o, Vec3 to, float duration) {
  return Add(MakeValueTween<Vec3>(
      &o, duration, [&o] { return o.scale; }, [&o](Vec3 v) { o.scale = v; }, to));
}

Tween& Tweens::Size(SceneObject& o, Vec2 to, float duration) {
  return Add(MakeValueTween<Vec2>(
      &o, duration, [&o] { return o.size; }, [&o](Vec2 v) { o.size = v; }, to));
}

Tween& Tweens::Fade(SceneObject& o, float alpha, float duration) {
  return Add(MakeValueTween<float>(
      &o, duration, [&o] { return o.color.a; }, [&o](float v) { o.color.a = v; }, alpha));
}

// Writes the whole colour, alpha included, so with a Fade on the same object the one that runs
// later in the frame decides the alpha.
Tween& Tweens::ColorTo(SceneObject& o, Color to, float duration) {
  return Add(MakeValueTween<Color>(
      &o, duration, [&o] { return o.color; }, [&o](Color v) { o.color = v; }, to));
}

Tween& Tweens::Rotate(SceneObject& o, float degrees, float duration) {
  return Add(MakeValueTween<float>(
      &o, duration, [&o] { return o.rotation; }, [&o](float v) { o.rotation = v; }, degrees));
}

Tween& Tweens::Float(SceneObject* owner, std::function<float()> get, std::function<void(float)> set,
                     float to, float duration) {
  return Add(MakeValueTween<float>(owner, duration, std::move(get), std::move(set), to));
}

Sequence& Tweens::CreateSequence() {
  auto seq = std::shared_ptr<Sequence>(new Sequence());
  // The sequence needs its manager to take over the tweens added to it.
  seq->owner_ = this;
  Sequence& ref = *seq;
  tweens_.push_back(std::move(seq));
  return ref;
}

// Searches only tweens_, so tweens already taken into a sequence are not found. Returns how many
// were killed.
int Tweens::KillTarget(const SceneObject* target, bool complete) {
  // A tween whose object is gone also holds a null target, so null would match unrelated tweens.
  if (target == nullptr) return 0;
  int killed = 0;
  if (!complete) {
    // No callbacks run: the list stays as it is through the loop.
    for (auto& tween : tweens_) {
      if (tween->alive() && tween->target_.get() == target) {
        tween->Kill();
        ++killed;
      }
    }
    return killed;
  }
  // Completion callbacks may add tweens or take some into a sequence.
  for (auto& tween : std::vector<std::shared_ptr<Tween>>(tweens_)) {
    if (tween->alive() && tween->target_.get() == target) {
      tween->Kill(true);
      ++killed;
    }
  }
  return killed;
}

size_t Tweens::running() const {
  return static_cast<size_t>(
      std::count_if(tweens_.begin(), tweens_.end(), [](const auto& t) { return t->alive(); }));
}

void Tweens::KillAll() {
  // Only sets the flag, without callbacks; the next Update removes the entries.
  for (auto& tween : tweens_) tween->killed_ = true;
}

// Returns how many tweens did more than carry on, by the test in Quiet.
int Tweens::Update(double scaled_dt, double unscaled_dt) {
  if (tweens_.empty()) return 0;
  // Tweens created by callbacks during this update start next frame. The
  // list of this frame's tweens is kept between frames (no allocation); the
  // tweens themselves stay owned by tweens_ or, once taken into a sequence,
  // by that sequence, so the plain pointers stay valid through the loop.
  running_.clear();
  for (auto& tween : tweens_) running_.push_back(tween.get());
  int acted = 0;
  for (Tween* tween : running_) {
    // The callback of an earlier tween may have killed this one in the same frame.
    if (!tween->alive()) continue;
    const double elapsed = tween->elapsed_ + (tween->unscaled_ ? unscaled_dt : scaled_dt);
    // Asked before Goto, which changes the state that Quiet looks at.
    if (!tween->Quiet(elapsed)) ++acted;
    tween->Goto(elapsed);
  }
  // Removal waits until after the loop, because running_ holds plain pointers.
  tweens_.erase(std::remove_if(tweens_.begin(), tweens_.end(),
                               [](const std::shared_ptr<Tween>& t) { return !t->alive(); }),
                tweens_.end());
  return acted;
}

long Tweens::QuietFrames(double scaled_dt, double unscaled_dt, long limit) const {
  for (const auto& tween : tweens_) {
    // Each result becomes the next tween's limit, so the smallest wins: 100 frames cut to 40 by
    // one tween are searched only up to 40 for the next.
    limit = tween->QuietFrames(tween->unscaled_ ? unscaled_dt : scaled_dt, limit);
    if (limit == 0) return 0;
  }
  return limit;
}

// Only moves the clocks; nothing begins, is applied or ends. `frames` should not exceed what
// QuietFrames returned for the same frame times, or a beginning or end would come late.
void Tweens::Skip(double scaled_dt, double unscaled_dt, long frames) {
  // The same sums as Update's, so the frame a tween ends on does not move.
  for (auto& tween : tweens_) {
    if (!tween->alive()) continue;
    const double dt = tween->unscaled_ ? unscaled_dt : scaled_dt;
    for (long frame = 0; frame < frames; ++frame) tween->elapsed_ += dt;
  }
}

// Applies the values that belong to the time Skip has reached. Tweens that have not begun are left
// out, as they have no start value yet.
void Tweens::CatchUp() {
  for (auto& tween : tweens_)
    if (tween->alive() && tween->begun_) tween->Goto(tween->elapsed_);
}

}  // namespace zelmora::engine
