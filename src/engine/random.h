#pragma once
// One seeded generator per device, so every test and simulation replays.

#include <cstdint>
#include <random>

namespace zelmora::engine {

class Random {
 public:
  explicit Random(uint64_t seed = 1) : engine_(seed) {}

  void Seed(uint64_t seed) { engine_.seed(seed); }

  // Uniform integer in [min, max): lower bound included, upper excluded.
  // Returns `min` when the range is empty.
  int Range(int min, int max) {
    if (max <= min) return min;
    return std::uniform_int_distribution<int>(min, max - 1)(engine_);
  }

  // Uniform float in [min, max], both bounds included.
  float RangeFloat(float min, float max) {
    if (max <= min) return min;
    const double unit = static_cast<double>(engine_() >> 11) * (1.0 / 9007199254740991.0);
    return static_cast<float>(min + (max - min) * unit);
  }

  // Uniform float in [0, 1].
  float Value() { return RangeFloat(0.f, 1.f); }

  std::mt19937_64& engine() { return engine_; }

 private:
  std::mt19937_64 engine_;
};

}  // namespace zelmora::engine
