#pragma once
// Several headless devices stepped together with a fixed frame time, plus
// hooks run before each frame (the in-process services tick there).

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/headless/headless_device.h"

namespace zelmora::engine::headless {

class World {
 public:
  explicit World(double frame_seconds = 1.0 / 30) : frame_(frame_seconds) {}

  HeadlessDevice& AddDevice(const std::string& name, uint64_t seed = 1,
                            std::unique_ptr<Preferences> prefs = nullptr);
  HeadlessDevice& device(size_t index) { return *devices_[index]; }
  size_t deviceCount() const { return devices_.size(); }

  // Runs before every frame with the world's time in seconds.
  void OnBeforeFrame(std::function<void(double now)> hook) { hooks_.push_back(std::move(hook)); }

  // One frame on every device, in the order they were added.
  void Step();
  // Steps frames until `seconds` of world time have passed.
  void Advance(double seconds);
  // Steps until `done` holds or `limit` seconds pass; returns whether it held.
  bool RunUntil(const std::function<bool()>& done, double limit);

  double now() const { return now_; }
  double frameSeconds() const { return frame_; }

 private:
  double frame_;
  double now_ = 0;
  long frames_ = 0;
  std::vector<std::unique_ptr<HeadlessDevice>> devices_;
  std::vector<std::function<void(double)>> hooks_;
};

}  // namespace zelmora::engine::headless
