#pragma once
// Frame time of one device. Scaled time drives waits, timed calls and tweens;
// a time scale of 0 pauses them while unscaled time goes on.

namespace zelmora::engine {

class Clock {
 public:
  // Starts a frame of `dt` real seconds.
  void Advance(double dt) {
    unscaled_delta_ = dt;
    delta_ = dt * time_scale_;
    unscaled_time_ += dt;
    time_ += delta_;
    ++frame_count_;
  }

  double deltaTime() const { return delta_; }
  double unscaledDeltaTime() const { return unscaled_delta_; }
  // Scaled seconds since start.
  double time() const { return time_; }
  double unscaledTime() const { return unscaled_time_; }
  double timeSinceLevelLoad() const { return time_ - level_load_time_; }
  long frameCount() const { return frame_count_; }

  float timeScale() const { return time_scale_; }
  void SetTimeScale(float scale) { time_scale_ = scale < 0 ? 0 : scale; }
  int targetFrameRate() const { return target_frame_rate_; }
  void SetTargetFrameRate(int fps) { target_frame_rate_ = fps > 0 ? fps : 30; }
  void MarkLevelLoaded() { level_load_time_ = time_; }

 private:
  double delta_ = 0, unscaled_delta_ = 0, time_ = 0, unscaled_time_ = 0, level_load_time_ = 0;
  long frame_count_ = 0;
  float time_scale_ = 1;
  int target_frame_rate_ = 30;
};

}  // namespace zelmora::engine
