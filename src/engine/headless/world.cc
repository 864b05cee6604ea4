/*
 * Drives the hooks and devices from one frame counter: a step moves the shared clock first, so
 * hooks already see the new time.
 */
#include "engine/headless/world.h"

namespace zelmora::engine::headless {

HeadlessDevice& World::AddDevice(const std::string& name, uint64_t seed,
                                 std::unique_ptr<Preferences> prefs) {
  devices_.push_back(std::make_unique<HeadlessDevice>(name, seed, std::move(prefs)));
  return *devices_.back();
}

void World::Step() {
  ++frames_;
  // Multiplying avoids the drift of adding the frame time again and again.
  now_ = static_cast<double>(frames_) * frame_;
  for (auto& hook : hooks_) hook(now_);
  for (auto& device : devices_) device->Step(frame_);
}

void World::Advance(double seconds) {
  // A millionth of a frame is taken off so that rounding cannot cost an extra step, should now_
  // land a hair below the requested end.
  const double end = now_ + seconds - frame_ * 1e-6;
  while (now_ < end) Step();
}

bool World::RunUntil(const std::function<bool()>& done, double limit) {
  const double end = now_ + limit;
  while (!done()) {
    if (now_ >= end) return false;
    Step();
  }
  return true;
}

}  // namespace zelmora::engine::headless
