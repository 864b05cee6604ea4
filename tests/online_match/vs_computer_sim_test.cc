// The simulator's matches on the in-process services (computer matches, and
// online matches of one device a seat): whole matches to the finish window,
// the same seed giving the same matches whatever the number of threads.

#include <gtest/gtest.h>

#include "tools/simulator.h"

namespace zelmora {
namespace {

// Only the thread count and the match type vary between calls; games, seats and seed stay fixed.
// The tests compare two runs index by index, so they rely on results reaching the callback in the
// same order whatever the number of jobs.
std::vector<MatchResult> Simulate(int jobs, MyGameType type = MyGameType::VsComputer) {
  SimOptions options;
  options.type = type;
  options.games = 4;
  options.players = 4;
  options.seed = 77;
  options.trace = true;
  options.jobs = jobs;
  std::vector<MatchResult> results;
  RunSimulation(options, [&](MatchResult& result) { results.push_back(result); });
  return results;
}

TEST(VsComputerSimulation, MatchesEndAndReplayWhateverTheThreads) {
  const auto one = Simulate(1);
  const auto three = Simulate(3);
  ASSERT_EQ(one.size(), 4u);
  ASSERT_EQ(three.size(), 4u);
  for (size_t i = 0; i < one.size(); ++i) {
    EXPECT_TRUE(one[i].finished) << i;
    EXPECT_EQ(one[i].order.size(), 4u) << i;
    // A floor on the length: two runs that both stopped after a few turns would still have equal
    // traces.
    EXPECT_GT(one[i].rolls, 50) << i;
    EXPECT_EQ(one[i].trace, three[i].trace) << i;
    // The message is evaluated only when the check fails, so front() is not reached on an empty
    // list.
    EXPECT_TRUE(one[i].disagreements.empty()) << one[i].disagreements.front();
    EXPECT_NE(one[i].trace.find("\"type\":\"VsComputer\""), std::string::npos);
  }
  // Matches of one run must differ too; a simulator that played the same match four times would
  // pass every check in the loop.
  EXPECT_NE(one[0].trace, one[1].trace);
}

TEST(VsComputerSimulation, EveryLevelPlaysWholeMatchesOfItsOwn) {
  // Each level starts from seed 31 with the same options, so a difference between two traces can
  // come only from the level.
  auto traces = [](ComputerLevel level) {
    SimOptions options;
    options.type = MyGameType::VsComputer;
    options.games = 2;
    options.seed = 31;
    options.trace = true;
    options.level = level;
    std::vector<std::string> out;
    RunSimulation(options, [&](MatchResult& result) {
      EXPECT_TRUE(result.finished) << ComputerLevelName(level);
      EXPECT_TRUE(result.disagreements.empty()) << result.disagreements.front();
      out.push_back(result.trace);
    });
    return out;
  };
  const auto normal = traces(ComputerLevel::Normal);
  // The same dice, other choices: the matches go otherwise.
  for (ComputerLevel level : {ComputerLevel::Easy, ComputerLevel::Hard}) {
    const auto other = traces(level);
    ASSERT_EQ(other.size(), normal.size());
    for (size_t i = 0; i < other.size(); ++i)
      EXPECT_NE(other[i], normal[i]) << ComputerLevelName(level) << " " << i;
  }
}

TEST(OnlineSimulation, MatchesOfPeopleOnlyEndAndReplayWhateverTheThreads) {
  const auto one = Simulate(1, MyGameType::OnlineRandom);
  const auto two = Simulate(2, MyGameType::OnlineRandom);
  ASSERT_EQ(one.size(), 4u);
  ASSERT_EQ(two.size(), 4u);
  for (size_t i = 0; i < one.size(); ++i) {
    EXPECT_TRUE(one[i].finished) << i;
    EXPECT_EQ(one[i].order.size(), 4u) << i;
    EXPECT_GT(one[i].rolls, 50) << i;
    EXPECT_EQ(one[i].trace, two[i].trace) << i;
    // Here the disagreements need not be empty, as they must for computer matches; they only have
    // to be the same for both thread counts.
    EXPECT_EQ(one[i].disagreements, two[i].disagreements) << i;
    EXPECT_NE(one[i].trace.find("\"type\":\"OnlineRandom\""), std::string::npos);
  }
  EXPECT_NE(one[0].trace, one[1].trace);
}

}  // namespace
}  // namespace zelmora
