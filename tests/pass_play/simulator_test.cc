// The simulator: the same seed gives the same matches byte for byte, on one
// thread or several, and every trace agrees with the pure rules replayed
// from its own lines.

#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "rules/board.h"
#include "rules/board_position.h"
#include "tools/match_trace.h"
#include "tools/simulator.h"

namespace zelmora::testing {
namespace {

using nlohmann::json;

// Collects the results in the order the callback hands them over. The tests index this list by
// game, so that order must be game order for any number of jobs, and callback calls must not
// overlap, as push_back is not guarded here.
std::vector<MatchResult> RunAll(SimOptions options) {
  std::vector<MatchResult> results;
  RunSimulation(options, [&](MatchResult& result) { results.push_back(std::move(result)); });
  return results;
}

std::string Summary(const SimOptions& options, const std::vector<MatchResult>& results) {
  SimSummary summary;
  for (auto& result : results) summary.Add(result, options.players);
  return summary.Format(options);
}

// Only the number of jobs changes between the first two runs, so a difference in a trace can come
// only from the threads.
TEST(SimulatorTest, SameSeedSameMatchesWhateverTheThreads) {
  SimOptions options;
  options.games = 6;
  options.players = 3;
  options.seed = 42;
  options.trace = true;
  const auto alone = RunAll(options);
  options.jobs = 3;
  const auto threaded = RunAll(options);
  ASSERT_EQ(alone.size(), threaded.size());
  for (size_t game = 0; game < alone.size(); ++game) {
    EXPECT_TRUE(alone[game].finished);
    EXPECT_EQ(alone[game].seed, 42u + game);
    EXPECT_EQ(alone[game].trace, threaded[game].trace) << "game " << game;
  }
  // Both summaries are formatted with the same options, so only the results can make the texts
  // differ.
  EXPECT_EQ(Summary(options, alone), Summary(options, threaded));
  // Match i of a run is the match of seed S + i on its own.
  options.seed = 45;
  // The earlier run started at seed 42, so its game 3 used 42 + 3 = 45 and must equal this single
  // game. The last check makes sure that different seeds do give different traces, without which
  // the equalities would prove little.
  options.games = 1;
  EXPECT_EQ(RunAll(options)[0].trace, alone[3].trace);
  EXPECT_NE(alone[0].trace, alone[1].trace);
}

// Replays a trace on a BoardPosition with the pure rules and checks every
// line against them: moves are legal and go where the roll says, captures
// and finishes are the ones the landing gives, turns pass for their reason.
void CheckTraceAgainstRules(const std::string& trace) {
  // The ASSERT checks return from this function only; the calling test carries on after it.
  std::istringstream lines(trace);
  std::string line;
  ASSERT_TRUE(std::getline(lines, line));
  const json header = json::parse(line);
  ASSERT_EQ(header["ev"], "match");
  const Board board(header["mode"] == "Mini" ? BoardKind::Mini : BoardKind::Classic);
  const int seats = static_cast<int>(header["seats"].size());
  // Trace seats are numbered by player, rules seats by board corner. The header's paths link the
  // two: each seat's path is compared with the board's paths, and -1 left over means that none
  // matched.
  std::vector<int> boardSeat(seats, -1);
  for (int seat = 0; seat < seats; ++seat) {
    const auto path = header["paths"][seat].get<std::vector<int>>();
    for (int k = 0; k < Board::kSeats; ++k)
      if (std::equal(path.begin(), path.end(), board.path(k).begin(), board.path(k).end()))
        boardSeat[seat] = k;
    ASSERT_GE(boardSeat[seat], 0) << "seat " << seat << "'s path is no board path";
  }

  BoardPosition position(board);
  int turnSeat = -1, roll = 0, sixes = 0;
  // A move fills this with the pawns it sent home and each capture line removes one. It must be
  // empty at the next move or turn, so a capture that the trace left out is noticed there.
  std::map<std::pair<int, int>, bool> expectedCaptures;  // (seat, pawn)
  bool rollAgain = false, moved = false;
  std::vector<int> finished;
  double lastTime = 0;
  while (std::getline(lines, line)) {
    const json event = json::parse(line);
    const std::string ev = event["ev"];
    const double t = event["t"];
    EXPECT_GE(t, lastTime) << line;
    lastTime = t;
    if (ev == "turn") {
      EXPECT_TRUE(expectedCaptures.empty()) << line;
      turnSeat = event["seat"];
      sixes = 0;
      moved = false;
    } else if (ev == "roll") {
      EXPECT_EQ(event["seat"], turnSeat) << line;
      roll = event["value"];
      // Counts sixes in a row within one turn: 6, 6, 6 gives 3, while 6, 6, 4 goes back to 0. A
      // new turn also clears it.
      sixes = roll == 6 ? sixes + 1 : 0;
      moved = false;
    } else if (ev == "move") {
      EXPECT_TRUE(expectedCaptures.empty()) << line;
      const int seat = event["seat"];
      EXPECT_EQ(seat, turnSeat) << line;
      const PawnId pawn{boardSeat[seat], event["pawn"]};
      EXPECT_EQ(event["from"], position.pathIndex(pawn)) << line;
      // A pawn leaving its base goes to index 0 whatever the roll's value; any other pawn advances
      // by the roll, so 12 with a roll of 5 gives 17.
      EXPECT_EQ(event["to"],
                position.pathIndex(pawn) == kInBase ? 0 : position.pathIndex(pawn) + roll)
          << line;
      // PlayMove changes the position in place, so a copy is kept to find out which pawns the move
      // sent home.
      BoardPosition before = position;
      const auto outcome = PlayMove(position, pawn, roll);
      ASSERT_TRUE(outcome.has_value()) << "illegal move: " << line;
      for (int s = 0; s < seats; ++s)
        for (int p = 0; p < Board::kPawnsPerSeat; ++p) {
          // A pawn other than the mover that was out before and is in its base now was captured.
          // It is stored under its trace seat, because that is the number capture lines carry.
          const PawnId other{boardSeat[s], p};
          if (!(other == pawn) && before.pathIndex(other) != kInBase &&
              position.pathIndex(other) == kInBase)
            expectedCaptures[{s, p}] = true;
        }
      rollAgain = roll == 6 || outcome->rollAgain;
      moved = true;
    } else if (ev == "capture") {
      EXPECT_EQ(event["by"], turnSeat) << line;
      // Erasing returns 1 only for a capture that is still expected, so an invented capture and a
      // repeated one both fail.
      EXPECT_EQ(expectedCaptures.erase({event["seat"], event["pawn"]}), 1u) << line;
    } else if (ev == "finish") {
      const int seat = event["seat"];
      EXPECT_EQ(position.FinishedPawns(boardSeat[seat]), 4) << line;
      finished.push_back(seat);
      // The seat is added first, so the list's size is its place, counted from 1.
      EXPECT_EQ(event["place"], static_cast<int>(finished.size())) << line;
    } else if (ev == "pass") {
      EXPECT_EQ(event["seat"], turnSeat) << line;
      const std::string reason = event["reason"];
      if (reason == "third-six") {
        EXPECT_EQ(sixes, 3) << line;
      } else if (reason == "no-move") {
        // The turn may pass for want of a move only if the last roll moves none of the seat's four
        // pawns.
        for (int p = 0; p < Board::kPawnsPerSeat; ++p)
          EXPECT_FALSE(CanMove(position, {boardSeat[turnSeat], p}, roll)) << line;
      } else if (reason == "landed") {
        EXPECT_TRUE(moved) << line;
        // A landing normally passes the turn only if no further roll was earned. A seat that has
        // just brought its last pawn home is the exception: it passes even after a six.
        const bool seatDone = !finished.empty() && finished.back() == turnSeat;
        EXPECT_TRUE(!rollAgain || seatDone) << line;
      }
    } else if (ev == "end") {
      const auto order = event["order"].get<std::vector<int>>();
      ASSERT_EQ(static_cast<int>(order.size()), seats);
      // Only the finished seats are compared, as a prefix of the order. The order has one entry
      // more, the seat that was left when the match ended.
      EXPECT_TRUE(std::equal(finished.begin(), finished.end(), order.begin()));
      EXPECT_EQ(static_cast<int>(finished.size()), seats - 1);
      EXPECT_FALSE(std::getline(lines, line)) << "lines after the end";
      return;
    }
  }
  // Reached only when the lines run out before an "end" event, so a trace that was cut short
  // cannot pass.
  ADD_FAILURE() << "the trace has no end";
}

TEST(SimulatorTest, TracesAgreeWithTheRules) {
  struct Case {
    int players;
    MyGameMode mode;
    PlayPolicy policy;
  };
  // Between them the cases use two, three and four seats, both boards and three policies, so seat
  // mapping and captures are replayed under different conditions.
  const Case cases[] = {{2, MyGameMode::Classic, PlayPolicy::First},
                        {3, MyGameMode::Mini, PlayPolicy::Random},
                        {4, MyGameMode::Classic, PlayPolicy::Smart},
                        {4, MyGameMode::Mini, PlayPolicy::Smart}};
  for (const Case& c : cases) {
    SimOptions options;
    options.players = c.players;
    options.mode = c.mode;
    options.policy = c.policy;
    options.seed = 7;
    options.trace = true;
    const MatchResult result = PlayMatch(options, 0);
    SCOPED_TRACE(std::to_string(c.players) + " players, " + std::string(ToString(c.mode)));
    ASSERT_TRUE(result.finished);
    CheckTraceAgainstRules(result.trace);
    // The streamed message is evaluated only when the expectation fails, so front() is not called
    // on an empty list.
    EXPECT_TRUE(result.disagreements.empty()) << result.disagreements.front();
  }
}

// Calls the observer methods by hand, first with a legal opening and then with events that break
// the rules, and reads back what was recorded.
TEST(SimulatorTest, TheTraceListsWhatTheMatchStateRefuses) {
  const engine::Clock clock;
  MatchTrace trace(clock, 1, nullptr);
  const Board board(BoardKind::Classic);
  MatchStartInfo start{"PassNPlay", "Classic", {{"a", "A"}, {"b", "B"}}, 0, {}, {}};
  // Two players take board corners 0 and 2, and the trace learns this only from the paths given in
  // the start info.
  for (int seat : {0, 2}) {
    const auto path = board.path(seat);
    start.paths.emplace_back(path.begin(), path.end());
  }
  trace.OnMatchStart(start);
  trace.OnTurn(0);
  trace.OnRoll(0, 6);
  // Pawn 1 of seat 0 leaves its base on the six: -1 stands for the base and 0 is the first square
  // of its path.
  trace.OnMove(0, 1, -1, 0);
  EXPECT_TRUE(trace.disagreements().empty());
  trace.OnRoll(1, 3);        // not seat 1's turn
  trace.OnMove(0, 2, 0, 4);  // no roll to play, and pawn 2 is in its base
  trace.OnCapture(1, 0, 0);  // nothing was captured
  // Three bad calls give four entries, because the move in the middle is wrong on two counts.
  ASSERT_EQ(trace.disagreements().size(), 4u);
  EXPECT_NE(trace.disagreements()[0].find("roll by a seat not holding the turn"),
            std::string::npos);
}

}  // namespace
}  // namespace zelmora::testing
