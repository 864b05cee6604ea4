#include "rules/dice.h"

#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <utility>

namespace zelmora {
namespace {

// Hands out scripted integers and checks each lies in the range asked for.
class ScriptedRandom {
 public:
  explicit ScriptedRandom(std::deque<int> values) : values_(std::move(values)) {}
  int Range(int low, int high) {
    EXPECT_FALSE(values_.empty()) << "unscripted draw in [" << low << ", " << high << ")";
    if (values_.empty()) return low;
    const int value = values_.front();
    values_.pop_front();
    EXPECT_GE(value, low);
    EXPECT_LT(value, high);
    return value;
  }
  float RangeFloat(float low, float) { return low; }
  bool exhausted() const { return values_.empty(); }

 private:
  std::deque<int> values_;
};

class SeededRandom {
 public:
  explicit SeededRandom(unsigned seed) : engine_(seed) {}
  int Range(int low, int high) {
    return std::uniform_int_distribution<int>(low, high - 1)(engine_);
  }
  float RangeFloat(float low, float high) {
    return std::uniform_real_distribution<float>(low, high)(engine_);
  }

 private:
  std::mt19937 engine_;
};

static_assert(RandomSource<ScriptedRandom> && RandomSource<SeededRandom>);

TEST(PassPlayDie, ForcesASixAfterItsStepOfNonSixes) {
  ScriptedRandom random({4, /*rolls*/ 1, 2, 3, 2, /*restart*/ -4});
  PassPlayDie die = PassPlayDie::Create(random);
  EXPECT_EQ(die.forceSixRollStep(), 4);
  PassPlayDie stepThree(3, 0);
  EXPECT_EQ(stepThree.Roll(random), 1);
  EXPECT_EQ(stepThree.Roll(random), 2);
  EXPECT_EQ(stepThree.Roll(random), 3);
  EXPECT_EQ(stepThree.Roll(random), 6) << "the fourth roll is forced";
  EXPECT_EQ(stepThree.forceSixCount(), -4);
  EXPECT_TRUE(random.exhausted());
}

TEST(PassPlayDie, AllowsMoreNonSixesAfterASixThanAtTheStart) {
  ScriptedRandom random({6, -5});
  PassPlayDie die(3, 1);
  EXPECT_EQ(die.Roll(random), 6);
  EXPECT_EQ(die.forceSixCount(), -5);

  // Over many seeded matches: never more non-sixes in a row than the step at
  // the start, never more than the step plus six after a six.
  for (unsigned seed = 1; seed <= 200; ++seed) {
    SeededRandom seeded(seed);
    PassPlayDie match = PassPlayDie::Create(seeded);
    const int step = match.forceSixRollStep();
    ASSERT_TRUE(step >= 3 && step <= 6);
    int run = 0;
    bool sawSix = false;
    for (int roll = 0; roll < 300; ++roll) {
      const int value = match.Roll(seeded);
      ASSERT_TRUE(value >= 1 && value <= 6);
      if (value == 6) {
        ASSERT_GE(match.forceSixCount(), -6);
        ASSERT_LE(match.forceSixCount(), -2);
        sawSix = true;
        run = 0;
      } else {
        ++run;
        ASSERT_LE(run, sawSix ? step + 6 : step) << "seed " << seed;
      }
    }
  }
}

TEST(OnlineDie, ForcesASixWhenTheCounterReachesTheStep) {
  ScriptedRandom random({1, 2, /*forced*/ 3, /*new step*/ 5});
  OnlineDie die(2, 0);
  EXPECT_EQ(die.NextRandomStep(random), 1);
  EXPECT_EQ(die.NextRandomStep(random), 2);
  EXPECT_EQ(die.NextRandomStep(random), 6);
  EXPECT_EQ(die.forceSixCount(), 0);
  EXPECT_EQ(die.forceSixRollStep(), 5);
  EXPECT_TRUE(random.exhausted());
}

TEST(OnlineDie, NeverGivesTwoSixesInARow) {
  ScriptedRandom random({6, 3, 6, 2, 5});
  OnlineDie die(6, 0);
  EXPECT_EQ(die.NextRandomStep(random), 6);
  EXPECT_EQ(die.NextRandomStep(random), 5) << "a drawn six after a six is replaced";
  EXPECT_EQ(die.previousStep1(), 5);
  EXPECT_EQ(die.forceSixCount(), 0) << "the counter restarts although the six was replaced";
  EXPECT_EQ(die.forceSixRollStep(), 2);
  EXPECT_TRUE(random.exhausted());

  for (unsigned seed = 1; seed <= 50; ++seed) {
    SeededRandom seeded(seed);
    OnlineDie match = OnlineDie::Create(seeded);
    int previous = 0, run = 0;
    for (int roll = 0; roll < 2000; ++roll) {
      const int value = match.NextRandomStep(seeded);
      ASSERT_TRUE(value >= 1 && value <= 6);
      ASSERT_FALSE(value == 6 && previous == 6) << "seed " << seed << " roll " << roll;
      run = value == 6 ? 0 : run + 1;
      // At most the step (6 at most) after a six, one more after a replaced one.
      ASSERT_LE(run, 7) << "seed " << seed;
      previous = value;
    }
  }
}

// The die the game server rolls for a human seat, roll after roll as a
// match draws it: its counter restarts on every six (drawn, forced or
// replaced) and never passes its step.
TEST(OnlineDie, RestartsItsCounterOnEveryDrawnSixAndStaysWithinItsStep) {
  SeededRandom seeded(7);
  OnlineDie die = OnlineDie::Create(seeded);
  int previous = 0, replaced = 0;
  for (int roll = 0; roll < 3000; ++roll) {
    const int value = die.NextRandomStep(seeded);
    ASSERT_GE(value, 1);
    ASSERT_LE(value, 6);
    EXPECT_FALSE(previous == 6 && value == 6);
    if (value == 6) {
      EXPECT_EQ(die.forceSixCount(), 0);
    }
    if (previous == 6 && die.forceSixCount() == 0) {
      // The six was drawn or forced and replaced by 2 … 5; the counter still restarts.
      EXPECT_GE(value, 2);
      EXPECT_LE(value, 5);
      ++replaced;
    }
    EXPECT_LE(die.forceSixCount(), die.forceSixRollStep());
    previous = value;
  }
  EXPECT_GT(replaced, 0);
}

}  // namespace
}  // namespace zelmora
