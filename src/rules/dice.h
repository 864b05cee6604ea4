#pragma once
// The two dice and the way they steer chance. A pass-and-play die forces a
// six after too many non-sixes; the online die of the local player also
// forces sixes and never gives two in a row. Both draw from a random source
// passed per call, so the engine's seeded generator (or a scripted one in
// tests) decides every value.

#include <concepts>

namespace zelmora {

// "Random integer in [low, high)" and "random float in [low, high]".
template <class R>
concept RandomSource = requires(R& random, int low, float lowFloat) {
  { random.Range(low, low) } -> std::convertible_to<int>;
  { random.RangeFloat(lowFloat, lowFloat) } -> std::convertible_to<float>;
};

// What both dice count: how many non-sixes in a row they allow before
// forcing a six (`forceSixRollStep`), and how many they have given.
class ForceSixCounter {
 public:
  ForceSixCounter(int forceSixRollStep, int forceSixCount)
      : force_six_roll_step_(forceSixRollStep), force_six_count_(forceSixCount) {}

  int forceSixRollStep() const { return force_six_roll_step_; }
  int forceSixCount() const { return force_six_count_; }

 protected:
  int force_six_roll_step_;
  int force_six_count_;
};

class PassPlayDie : public ForceSixCounter {
 public:
  using ForceSixCounter::ForceSixCounter;

  // A fresh die of a match: it allows 3 to 6 non-sixes in a row at the start.
  template <RandomSource R>
  static PassPlayDie Create(R& random) {
    return PassPlayDie(random.Range(3, 7), 0);
  }

  // One roll, 1 … 6. A natural six, or a roll once `forceSixCount` has
  // reached `forceSixRollStep`, gives 6 and restarts the counter below zero,
  // so a few more non-sixes are allowed after a six than at the start. The
  // restart is drawn uniformly from −6 to −2.
  template <RandomSource R>
  int Roll(R& random) {
    const int drawn = random.Range(1, 7);
    if (drawn == 6 || force_six_count_ >= force_six_roll_step_) {
      force_six_count_ = random.Range(-6, -1);
      return 6;
    }
    ++force_six_count_;
    return drawn;
  }
};

class OnlineDie : public ForceSixCounter {
 public:
  using ForceSixCounter::ForceSixCounter;

  // A fresh die of a match: it allows 2 to 6 non-sixes in a row.
  template <RandomSource R>
  static OnlineDie Create(R& random) {
    return OnlineDie(random.Range(2, 7), 0);
  }

  // The local player's next value, 1 … 6. A six (drawn or forced) restarts
  // the counter at 0 and draws a new step in [2, 7); when the value before
  // was a six too, it is replaced by 2 … 5, so two sixes never follow.
  template <RandomSource R>
  int NextRandomStep(R& random) {
    const int drawn = random.Range(1, 7);
    if (drawn != 6 && force_six_count_ < force_six_roll_step_) {
      ++force_six_count_;
      Remember(drawn);
      return drawn;
    }
    force_six_count_ = 0;
    force_six_roll_step_ = random.Range(2, 7);
    Remember(6);
    if (previous_step2_ != 6) return 6;
    previous_step1_ = random.Range(2, 6);
    return previous_step1_;
  }

  int previousStep1() const { return previous_step1_; }
  int previousStep2() const { return previous_step2_; }

 private:
  void Remember(int value) {
    previous_step2_ = previous_step1_;
    previous_step1_ = value;
  }

  int previous_step1_ = 0;
  int previous_step2_ = 0;
};

}  // namespace zelmora
