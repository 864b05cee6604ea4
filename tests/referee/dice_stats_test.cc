// The server's dice keep the stated rule, and the statistics see any die
// that does not: the rule's chain predicts what the game's own dice code
// shows, honest dice pass the tests against the rule and between seats,
// and loaded dice fail them.

#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "engine/random.h"
#include "referee/dice_stats.h"
#include "referee/room_dice.h"
#include "rules/bot_script.h"
#include "rules/dice.h"

namespace zelmora::referee {
namespace {

using services::RoomKind;

// Rolls of many short matches (a fresh die each), as the server sees them.
// `load` may change a value the die gave, as a cheating server would.
DiceTally MatchesOf(uint64_t seed, int matches, int rollsPerMatch,
                    const std::function<int(int, engine::Random&)>& load = {}) {
  DiceStats stats;
  engine::Random random(seed);
  for (int m = 0; m < matches; ++m) {
    OnlineDie die = OnlineDie::Create(random);
    int run = 0;
    for (int r = 0; r < rollsPerMatch; ++r) {
      const DieRegime regime =
          RegimeOf(die.forceSixCount(), die.forceSixRollStep(), die.previousStep1() == 6);
      int value = die.NextRandomStep(random);
      if (load) value = load(value, random);
      run = value == 6 ? 0 : run + 1;
      stats.Record(RoomKind::Random, SeatKind::Human, m % 4, regime, value, run);
    }
  }
  return stats.Tally(RoomKind::Random, SeatKind::Human);
}

TEST(DiceRule, TheChainPredictsWhatTheGamesDiceShow) {
  struct Case {
    const char* what;
    SixRule rule;
    std::function<int(engine::Random&)> next;
  };
  OnlineDie online(0, 0);
  ScriptDie script;
  engine::Random random(7);
  online = OnlineDie::Create(random);
  script.Reset(random);
  const Case cases[] = {
      {"a human seat's online die", kOnlineDieRule,
       [&](engine::Random& r) { return online.NextRandomStep(r); }},
      {"the computer seats' script die", kScriptDieRule,
       [&](engine::Random& r) { return script.NextRandomStep(r); }},
  };
  constexpr int kRolls = 600'000;
  for (const Case& c : cases) {
    const FaceChances predicted = StationaryFaces(c.rule);
    double sum = 0;
    for (double p : predicted) sum += p;
    EXPECT_NEAR(sum, 1, 1e-9) << c.what;
    std::array<int, 6> seen{};
    for (int i = 0; i < kRolls; ++i) ++seen[c.next(random) - 1];
    for (int f = 0; f < 6; ++f) {
      const double share = static_cast<double>(seen[f]) / kRolls;
      // Five standard errors of a share near 1/6 over 600,000 rolls.
      EXPECT_NEAR(share, predicted[f], 0.0025) << c.what << ", face " << f + 1;
    }
  }
  // Not uniform: the forced six and the no-two-sixes rule move the shares.
  EXPECT_GT(StationaryFaces(kOnlineDieRule)[5], 0.2);
  EXPECT_GT(StationaryFaces(kScriptDieRule)[5], StationaryFaces(kOnlineDieRule)[5]);
}

TEST(DiceStats, HonestDicePassAndLoadedOnesFail) {
  constexpr int kMatches = 2000, kRolls = 60;
  const DiceTally honest = MatchesOf(11, kMatches, kRolls);
  const ChiSquare fair = TestAgainstRule(honest);
  ASSERT_TRUE(fair.pValue);
  EXPECT_EQ(fair.degreesOfFreedom, 5);
  EXPECT_GT(*fair.pValue, 1e-3) << fair.statistic;
  // A run without a six is at most an allowance (6) after a replaced six.
  EXPECT_LE(honest.longestRunWithoutSix, 7);
  EXPECT_GE(honest.longestRunWithoutSix, 6);

  struct Case {
    const char* what;
    std::function<int(int, engine::Random&)> load;
  };
  const Case cases[] = {
      {"a 1 turned into a 6 one time in ten",
       [](int v, engine::Random& r) { return v == 1 && r.Range(0, 10) == 0 ? 6 : v; }},
      {"a 6 turned into a 5 one time in twenty",
       [](int v, engine::Random& r) { return v == 6 && r.Range(0, 20) == 0 ? 5 : v; }},
      {"a plain uniform die", [](int, engine::Random& r) { return r.Range(1, 7); }},
  };
  for (const Case& c : cases) {
    const ChiSquare test = TestAgainstRule(MatchesOf(11, kMatches, kRolls, c.load));
    ASSERT_TRUE(test.pValue) << c.what;
    EXPECT_LT(*test.pValue, 1e-6) << c.what << ": " << test.statistic;
  }
}

TEST(DiceStats, NoSeatIsFavouredAndALoadedSeatShows) {
  std::vector<DiceTally> seats;
  for (uint64_t seat = 0; seat < 4; ++seat) seats.push_back(MatchesOf(20 + seat, 500, 60));
  const ChiSquare even = TestBetween(seats);
  ASSERT_TRUE(even.pValue);
  EXPECT_EQ(even.degreesOfFreedom, 15);
  EXPECT_GT(*even.pValue, 1e-3) << even.statistic;
  seats[2] = MatchesOf(
      22, 500, 60, [](int v, engine::Random& r) { return v == 2 && r.Range(0, 5) == 0 ? 3 : v; });
  const ChiSquare favoured = TestBetween(seats);
  ASSERT_TRUE(favoured.pValue);
  EXPECT_LT(*favoured.pValue, 1e-6) << favoured.statistic;
  // Too few rolls give no p-value rather than a misleading one.
  EXPECT_FALSE(TestAgainstRule(MatchesOf(1, 1, 10)).pValue);
}

TEST(DiceStats, ThePValueIsTheChiSquareTail) {
  EXPECT_NEAR(ChiSquarePValue(11.0705, 5), 0.05, 1e-4);
  EXPECT_NEAR(ChiSquarePValue(0, 5), 1, 1e-12);
  EXPECT_EQ(ChiSquarePValue(INFINITY, 5), 0);
}

}  // namespace
}  // namespace zelmora::referee
