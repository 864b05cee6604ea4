/*
 * Checks matches played between computer levels, from the text that names the levels to the
 * printed summary. A list is parsed into one level a seat, a single match returns its seats in
 * finishing order, and a series is reported as text. The same levels, board and seed must give the
 * same order again.
 */
#include "tools/level_match.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace zelmora {
namespace {

TEST(LevelList, ParsesTwoToFourLevels) {
  using L = ComputerLevel;
  // A bad entry rejects the whole list instead of being dropped: "hard,,normal" gives nullopt, not
  // two levels.
  const struct {
    const char* text;
    std::optional<std::vector<L>> levels;
  } cases[] = {
      {"hard,normal,normal,normal", std::vector{L::Hard, L::Normal, L::Normal, L::Normal}},
      {"easy,hard", std::vector{L::Easy, L::Hard}},
      {"hard", std::nullopt},
      {"easy,easy,easy,easy,easy", std::nullopt},
      {"hard,,normal", std::nullopt},
      {"hard,normal,", std::nullopt},
      {"hard,strong", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseComputerLevels(c.text), c.levels) << c.text;
}

TEST(LevelMatch, EndsWithEverySeatPlacedAndRepeatsFromItsSeed) {
  const std::vector<ComputerLevel> levels = {ComputerLevel::Hard, ComputerLevel::Normal,
                                             ComputerLevel::Easy};
  for (const BoardKind board : {BoardKind::Classic, BoardKind::Mini}) {
    for (uint64_t seed = 1; seed <= 5; ++seed) {
      std::vector<int> order = PlayLevelMatch(levels, board, seed);
      // Compared before the sort below, which loses the finishing order. Once sorted, {0, 1, 2}
      // shows that each seat was placed exactly once.
      EXPECT_EQ(order, PlayLevelMatch(levels, board, seed)) << seed;
      std::sort(order.begin(), order.end());
      EXPECT_EQ(order, (std::vector<int>{0, 1, 2})) << seed;
    }
  }
}

TEST(LevelMatch, SummaryCountsEveryMatchOnce) {
  const std::vector<ComputerLevel> levels = {ComputerLevel::Normal, ComputerLevel::Normal};
  const std::string summary = RunLevelMatches(levels, BoardKind::Mini, 20, 7);
  EXPECT_NE(summary.find("level matches: 20 (0 unfinished)"), std::string::npos) << summary;
  EXPECT_NE(summary.find("seat 1 normal"), std::string::npos) << summary;
}

}  // namespace
}  // namespace zelmora
