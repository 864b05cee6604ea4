// The board rebuilt from a room's history: the receivers' rules of the live
// match, applied to the cached events in order.

#include "match/online/match_replay.h"

#include <gtest/gtest.h>

#include "rules/match_events.h"

namespace zelmora {
namespace {

ReplayEvent Roll(int value, int seat, const std::string& from) {
  return {Code(EnumGame::DiceRoll), EncodeDiceRoll({value, seat}), from};
}
ReplayEvent Move(int pawn, int seat, int value, const std::string& from) {
  return {Code(EnumGame::PawnMove), EncodePawnMove({pawn, seat, value}), from};
}
ReplayEvent Pass(int seat, const std::string& from) {
  return {Code(EnumRoomEvent::NextPlayerTurn), EncodeNextPlayerTurn(seat), from};
}
ReplayEvent Finished(const std::string& id) {
  return {Code(EnumRoomEvent::FinishedGame), EncodeFinishedGame(id), id};
}

TEST(MatchReplay, AppliesTheLiveRulesToTheHistoryAndKeepsARollNotYetMoved) {
  const Board board(BoardKind::Classic);
  ReplayInput input;
  input.seats = {{"A"}, {"B"}};
  input.layoutSeats = {0, 2};
  input.events = {
      Roll(6, 0, "A"),    Move(0, 0, 6, "A"), Roll(3, 0, "A"), Move(0, 0, 3, "A"),
      Pass(0, "A"),       Pass(0, "B"),  // the second announcement of the same turn end
      Move(1, 1, 4, "B"),                // a pawn in its base cannot move 4
      Roll(5, 1, "A"),                   // not A's seat
      Roll(6, 1, "B"),    Move(2, 1, 6, "B"), Roll(6, 1, "B"),
  };
  const ReplayResult r = ReplayMatch(board, input);
  EXPECT_EQ(r.position.pathIndex({0, 0}), 3);
  EXPECT_EQ(r.position.pathIndex({2, 2}), 0);
  EXPECT_EQ(r.current, 1);
  EXPECT_EQ(r.pendingRoll, 6);
  EXPECT_EQ(r.sixesBefore, 1);
  EXPECT_EQ(r.skipped.size(), 2u);
}

TEST(MatchReplay, ASeatWhosePlayerLeftIsTakenOutWhenTheNextSeatActs) {
  const Board board(BoardKind::Classic);
  ReplayInput input;
  input.seats = {{"A"}, {"B", false, false}, {"C"}};
  input.layoutSeats = {0, 1, 2};
  input.events = {Roll(6, 0, "A"), Move(0, 0, 6, "A"), Roll(2, 0, "A"), Move(0, 0, 2, "A"),
                  Pass(0, "A"),
                  // B left while holding the turn: C rolls next.
                  Roll(4, 2, "C"), Pass(2, "C"), Finished("A")};
  const ReplayResult r = ReplayMatch(board, input);
  EXPECT_TRUE(r.out[1]);
  EXPECT_EQ(r.finished, std::vector<int>{0});
  // A finished holding the turn with one seat left: the match is over and,
  // as live, the turn stays.
  EXPECT_EQ(r.current, 0);
  EXPECT_EQ(r.pendingRoll, 0);
  EXPECT_TRUE(r.skipped.empty());
}

}  // namespace
}  // namespace zelmora
