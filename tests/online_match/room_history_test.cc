// The match read from a room's history: the live match's rules, applied to
// the cached events in order.

#include "match/online/room_history.h"

#include <gtest/gtest.h>

#include "rules/match_events.h"

namespace zelmora {
namespace {

HistoryEvent Roll(int value, int seat, const std::string& from) {
  return {Code(EnumGame::DiceRoll), EncodeDiceRoll({value, seat}), from};
}
HistoryEvent Move(int pawn, int seat, int value, const std::string& from) {
  return {Code(EnumGame::PawnMove), EncodePawnMove({pawn, seat, value}), from};
}
HistoryEvent Pass(int seat, const std::string& from) {
  return {Code(EnumRoomEvent::NextPlayerTurn), EncodeNextPlayerTurn(seat), from};
}
HistoryEvent Finished(const std::string& id) {
  return {Code(EnumRoomEvent::FinishedGame), EncodeFinishedGame(id), id};
}

MatchState Start(std::vector<MatchSeat> seats) {
  MatchSetup setup;
  setup.seats = std::move(seats);
  return MatchState(setup);
}

TEST(RoomHistory, AppliesTheLiveRulesToTheHistoryAndKeepsARollNotYetMoved) {
  RoomHistory history{Start({{"A", SeatKind::Human, 0}, {"B", SeatKind::Human, 2}}),
                      {true, true},
                      {},
                      {
                          Roll(6, 0, "A"),
                          Move(0, 0, 6, "A"),
                          Roll(3, 0, "A"),
                          Move(0, 0, 3, "A"),
                          Pass(0, "A"),
                          Pass(0, "B"),        // the second announcement of the same turn end
                          Move(1, 1, 4, "B"),  // a pawn in its base cannot move 4
                          Roll(5, 1, "A"),     // not A's seat
                          Roll(6, 1, "B"),
                          Move(2, 1, 6, "B"),
                          Roll(6, 1, "B"),
                      }};
  const HistoryResult r = ApplyRoomHistory(history);
  EXPECT_EQ(r.state.position().pathIndex({0, 0}), 3);
  EXPECT_EQ(r.state.position().pathIndex({2, 2}), 0);
  EXPECT_EQ(r.state.current(), 1);
  EXPECT_EQ(r.state.pendingRoll(), 6);
  EXPECT_EQ(r.state.sixesBefore(), 1);
  EXPECT_EQ(r.skipped.size(), 2u);
}

TEST(RoomHistory, ASeatWhosePlayerLeftIsTakenOutWhenTheNextSeatActs) {
  RoomHistory history{
      Start({{"A", SeatKind::Human, 0}, {"B", SeatKind::Human, 1}, {"C", SeatKind::Human, 2}}),
      {true, false, true},
      {},
      {Roll(6, 0, "A"), Move(0, 0, 6, "A"), Roll(2, 0, "A"), Move(0, 0, 2, "A"), Pass(0, "A"),
       // B left while holding the turn: C rolls next.
       Roll(4, 2, "C"), Pass(2, "C"), Finished("A")}};
  const HistoryResult r = ApplyRoomHistory(history);
  EXPECT_EQ(r.state.seat(1).status, SeatStatus::Out);
  EXPECT_EQ(r.state.finishingOrder(), std::vector<int>{0});
  // A finished holding the turn with one seat left: the match is over and,
  // as live, the turn stays.
  EXPECT_EQ(r.state.current(), 0);
  EXPECT_EQ(r.state.pendingRoll(), 0);
  EXPECT_TRUE(r.skipped.empty());
}

TEST(RoomHistory, ComputerSeatsArePlayedFromTheScriptBetweenTheHumanTurns) {
  // The value after the counter is read: the computer's first turn rolls 6
  // (its last pawn in the base leaves) and 4 (its only pawn on the board
  // moves), its second rolls 1.
  RoomHistory history{Start({{"A", SeatKind::Human, 0}, {"_BOT1", SeatKind::Computer, 2}}),
                      {true, true},
                      {{1, 1, 6, 4, 1, 1, 1}, std::vector<float>(7, 0.25f)},
                      {Roll(2, 0, "A"), Pass(0, "A"), Roll(4, 0, "A"), Pass(0, "A")}};
  const HistoryResult r = ApplyRoomHistory(history);
  EXPECT_EQ(r.state.current(), 0);
  EXPECT_EQ(r.state.PathIndex(1, 3), 5);
  EXPECT_EQ(r.botCounter, 3);
  EXPECT_TRUE(r.skipped.empty());
}

}  // namespace
}  // namespace zelmora
