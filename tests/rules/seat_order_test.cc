// The seat order of online matches that every device and the game server
// build from what the room knows.

#include "rules/seat_order.h"

#include <gtest/gtest.h>

namespace zelmora {
namespace {

using Ids = std::vector<std::string>;

TEST(SeatOrder, IdsInByteOrderWhateverTheJoinOrder) {
  struct Case {
    Ids given;
    Ids seats;
  };
  // Byte order puts capitals before the underscore and the underscore before small letters, hence
  // Amy, _BOT0, zed. Empty ids are dropped. The cut to four comes before sorting: "a" arrives
  // fifth and is left out although it would sort first.
  const Case cases[] = {
      {{"b", "a"}, {"a", "b"}},
      {{"zed", "_BOT1", "Amy", "_BOT0"}, {"Amy", "_BOT0", "_BOT1", "zed"}},
      {{"p2", "", "p1"}, {"p1", "p2"}},
      // A fifth id (a joiner let in just before the close) takes no seat.
      {{"e", "d", "c", "b", "a"}, {"b", "c", "d", "e"}},
      {{}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(OnlineSeatOrder(c.given), c.seats);
}

TEST(SeatOrder, BoardSeatsFirstSeatAndBoard) {
  // Two players sit opposite each other, so seat 1 goes to board seat 2; with three or four the
  // numbers stay the same. A seat outside the match or an unsupported number of seats gives -1.
  EXPECT_EQ(OnlineBoardSeat(1, 2), 2);
  EXPECT_EQ(OnlineBoardSeat(2, 3), 2);
  EXPECT_EQ(OnlineBoardSeat(3, 4), 3);
  for (auto [seat, seats] : {std::pair{2, 2}, {-1, 3}, {0, 5}, {0, 0}})
    EXPECT_EQ(OnlineBoardSeat(seat, seats), -1);
  EXPECT_EQ(OnlineFirstSeat(2, 3), 2);
  // A first seat outside the match falls back to 0.
  EXPECT_EQ(OnlineFirstSeat(3, 3), 0);
  EXPECT_EQ(OnlineFirstSeat(-1, 3), 0);
  // The board name must match exactly, including case, and other text means Mini. For filters the
  // fallback is the other way round, to Classic.
  EXPECT_EQ(OnlineBoardOf("Classic"), BoardKind::Classic);
  for (const char* text : {"Mini", "Master", "classic", ""})
    EXPECT_EQ(OnlineBoardOf(text), BoardKind::Mini) << text;
  EXPECT_EQ(OnlineBoardOfFilter("MiniVsComputer0"), BoardKind::Mini);
  for (const char* filter : {"ClassicOnlineRandom500", "MasterOnlineRandom0", ""})
    EXPECT_EQ(OnlineBoardOfFilter(filter), BoardKind::Classic) << filter;
}

TEST(SeatOrder, TheMatchSetUpFromTheRoom) {
  // Both the first seat and the statuses apply after sorting: seat 1 is ann, and zoe, listed as
  // out, still keeps her seat.
  const MatchSetup setup =
      OnlineMatchSetup(BoardKind::Classic, {"zoe", "_BOT0", "ann"}, 1, TurnOrder::Strict, {"zoe"});
  ASSERT_EQ(setup.seats.size(), 3u);
  EXPECT_EQ(setup.seats[0], (MatchSeat{"_BOT0", SeatKind::Computer, 0, SeatStatus::Playing}));
  EXPECT_EQ(setup.seats[1], (MatchSeat{"ann", SeatKind::Human, 1, SeatStatus::Playing}));
  EXPECT_EQ(setup.seats[2], (MatchSeat{"zoe", SeatKind::Human, 2, SeatStatus::Out}));
  EXPECT_EQ(setup.firstSeat, 1);
  EXPECT_EQ(setup.turnOrder, TurnOrder::Strict);
}

}  // namespace
}  // namespace zelmora
