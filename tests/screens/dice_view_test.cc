// What the Dice screen shows for the server's counts: each face's counted
// share beside the rule's share for the same mix of dice, and the line
// under the chart in every case (counts, none yet, too few, no server).

#include <gtest/gtest.h>

#include "rules/dice_rule.h"
#include "screens/dice_view.h"

namespace zelmora::testing {
namespace {

platform::DiceCounts Counts(std::array<int64_t, 6> faces, int64_t human, int64_t computer) {
  platform::DiceCounts counts;
  counts.faces = faces;
  for (int64_t face : faces) counts.rolls += face;
  counts.humanRolls = human;
  counts.computerRolls = computer;
  counts.longestRunWithoutSix = 7;
  return counts;
}

TEST(DiceChart, CountedSharesStandBesideTheRulesShareForTheSameDice) {
  const FaceChances human = StationaryFaces(kOnlineDieRule);
  const FaceChances computer = StationaryFaces(kScriptDieRule);
  const struct {
    int64_t human, computer;
    double humanWeight;
  } mixes[] = {{600, 0, 1.0}, {0, 600, 0.0}, {150, 450, 0.25}};
  for (const auto& mix : mixes) {
    platform::DiceCounts counts = Counts({90, 100, 100, 100, 100, 110}, mix.human, mix.computer);
    counts.pValue = 0.4213;
    const DiceChart chart = ChartOfCounts(counts);
    ASSERT_TRUE(chart.hasCounts);
    double total = 0;
    for (int i = 0; i < 6; ++i) {
      EXPECT_DOUBLE_EQ(chart.counted[i], counts.faces[i] / 600.0) << i;
      EXPECT_NEAR(chart.predicted[i],
                  mix.humanWeight * human[i] + (1 - mix.humanWeight) * computer[i], 1e-12)
          << i;
      total += chart.predicted[i];
    }
    EXPECT_NEAR(total, 1, 1e-9);
    EXPECT_EQ(chart.status,
              "600 rolls counted; longest run without a six: 7.\n"
              "Chi-square test against the rule: p = 0.42.");
  }
  // The rule's forced sixes show: a six is likelier than any other face.
  for (int i = 0; i < 5; ++i) EXPECT_GT(human[5], human[i]);
}

TEST(DiceChart, WithoutUsableCountsTheRuleStandsAloneAndTheLineSaysWhy) {
  platform::DiceCounts few = Counts({1, 0, 0, 0, 0, 0}, 1, 0);
  EXPECT_EQ(ChartOfCounts(few).status,
            "1 roll counted; longest run without a six: 7.\n"
            "Too few rolls yet to test them against the rule.");

  const DiceChart none = ChartOfCounts(platform::DiceCounts{});
  EXPECT_FALSE(none.hasCounts);
  EXPECT_EQ(none.status, "The game server has counted no rolls yet.");
  const DiceChart away = ChartWithoutCounts(UnreachableStatus());
  EXPECT_FALSE(away.hasCounts);
  EXPECT_NE(away.status.find("cannot be reached"), std::string::npos);
  const FaceChances human = StationaryFaces(kOnlineDieRule);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(none.counted[i], 0);
    EXPECT_DOUBLE_EQ(none.predicted[i], human[i]);
    EXPECT_DOUBLE_EQ(away.predicted[i], human[i]);
  }
}

}  // namespace
}  // namespace zelmora::testing
